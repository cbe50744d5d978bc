// The application object and its error reporting.
#include "Application.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <stdexcept>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
    // The window caption already ends with the title, so Qt appends nothing to it.
    setApplicationDisplayName(ApplicationTitle());
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
    return true;
}

void TApplication::ShowException(const std::exception &error) {
    ShowTitledMessage(QString::fromUtf8(error.what()));
}

void TApplication::ShowUnknownException() {
    ShowException(std::runtime_error("不明なエラー"));
}

namespace {

// A plain OK button, whatever icon the style or the desktop's theme gives standard buttons. See
// docs/workarounds.md, entry A7.
void PlainOkButton(QMessageBox &box) {
    box.button(QMessageBox::Ok)->setIcon(QIcon());
}

// A bare CR becomes a line break in a message box only by accident of its selectable-text
// style (and a blank in a plain label): the lines are broken at LF, as Qt breaks them. See
// docs/workarounds.md, entry A6.
QString LineBreaksForQt(const QString &text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// The box's description is its text too: Orca 48 presents an alert by its name and
// description, and the label's new text comes to it too late to be read with them. See
// docs/workarounds.md, entry A8.
void DescribeBoxByItsText(QMessageBox &box) {
    box.setAccessibleDescription(box.text());
}

} // namespace

QMessageBox *MakeTitledBox(QWidget *parent) {
    auto *box = new QMessageBox(QMessageBox::NoIcon, ApplicationTitle(), QString(), QMessageBox::Ok,
                                parent);
    box->setTextFormat(Qt::PlainText);
    PlainOkButton(*box);
    return box;
}

void ShowInBox(QMessageBox &box, const QString &text) {
    box.setText(LineBreaksForQt(text));
    DescribeBoxByItsText(box);
    box.exec();
}

void ShowTitledMessage(const QString &text) {
    QWidget *over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box(MakeTitledBox(over));
    ShowInBox(*box, text);
}
