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

QMessageBox *MakeTitledBox(QWidget *parent) {
    auto *box = new QMessageBox(QMessageBox::NoIcon, ApplicationTitle(), QString(), QMessageBox::Ok,
                                parent);
    box->setTextFormat(Qt::PlainText);
    // A plain OK button, whatever icon the style or the desktop's theme gives standard buttons.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    return box;
}

void ShowInBox(QMessageBox &box, const QString &text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    // The box's description is its text too: Orca 48 presents an alert by its name and
    // description, and the label's new text comes to it too late to be read with them.
    box.setAccessibleDescription(shown);
    box.exec();
}

void ShowTitledMessage(const QString &text) {
    QWidget *over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box(MakeTitledBox(over));
    ShowInBox(*box, text);
}
