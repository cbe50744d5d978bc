// The application object and its error reporting.
#include "Application.h"

#include <QMessageBox>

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

void ShowTitledMessage(const QString &text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
