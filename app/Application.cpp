// The application object and its error reporting.
#include "Application.h"

#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

#include <stdexcept>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
    // The window caption already ends with the title, so Qt appends nothing to it.
    setApplicationDisplayName(ApplicationTitle);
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

// The message box, made at its first use and kept while its parent lives (moved to each new
// active window): a long session ends thousands of games, and a box made anew for each, with its
// standard button, is work and memory spent again every time.
QPointer<QMessageBox> SharedBox;

QMessageBox *MakeBox(QWidget *parent) {
    auto *box =
        new QMessageBox(QMessageBox::NoIcon, ApplicationTitle, QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // A plain OK button, whatever icon the style or the desktop's theme gives standard buttons.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    return box;
}

} // namespace

void ShowTitledMessage(const QString &text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QWidget *const active = QApplication::activeWindow();
    // A box shown while the shared one is open (an error raised under it) is a box of its own.
    if (SharedBox && SharedBox->isVisible()) {
        const std::unique_ptr<QMessageBox> box(MakeBox(active));
        box->setText(shown);
        box->exec();
        return;
    }
    // Just after it closed, the box itself may still be the active window: it keeps its parent.
    if (SharedBox && active != SharedBox && SharedBox->parentWidget() != active)
        SharedBox->setParent(active, SharedBox->windowFlags());
    if (!SharedBox) {
        SharedBox = MakeBox(active);
        // A box without a parent to delete it goes when the event loop ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, SharedBox, [] { delete SharedBox; });
    }
    SharedBox->setText(shown);
    SharedBox->exec();
}