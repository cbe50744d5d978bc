// The application object: its title and the one place where an error that reaches the event
// loop is reported. An exception never passes into Qt; the program goes on with the state as it
// was when the error was raised.
#pragma once

#include <QApplication>

#include <exception>

// The application title: task-bar name and caption of every message box.
inline const QString ApplicationTitle = QStringLiteral("ゾボ");

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error's message in a box captioned with the application title.
    static void ShowException(const std::exception &error);

    // Runs an action outside the event loop (start-up) under the same reporting.
    template <typename Action> static void Guard(Action &&action) {
        try {
            action();
        } catch (const std::exception &error) {
            ShowException(error);
        }
    }
};

// Shows a text in a modal box with one OK button and no icon, captioned with the application
// title. A bare carriage return in the text is a line break.
void ShowTitledMessage(const QString &text);
