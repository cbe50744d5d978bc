// The application object: its title and the one place where an error that reaches the event
// loop is reported. An exception never passes into Qt; the program goes on with the state as it
// was when the error was raised.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <type_traits>

class QMessageBox;
class QWidget;

// The application title: task-bar name and caption of every message box.
inline QString ApplicationTitle() {
    return QStringLiteral("ゾボ");
}

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);

    // The last resort for an exception raised while Qt delivers an event.
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error's message in a box captioned with the application title.
    static void ShowException(const std::exception &error);

    // Runs an action under the reporting: an exception it raises is shown and goes no further.
    template <typename Action> static void Guard(Action &&action) {
        try {
            action();
        } catch (const std::exception &error) {
            ShowException(error);
        } catch (...) {
            ShowUnknownException();
        }
    }

    // The same for an event handler that answers Qt: the action's result, or fallback when it
    // raised an error. Qt's frames are not built to pass an exception on (on some architectures,
    // armhf among them, they cannot), so every handler that Qt calls catches its own.
    template <typename Result, typename Action>
    static Result Guard(Result fallback, Action &&action) {
        Result result = fallback;
        Guard([&] { result = action(); });
        return result;
    }

    // Connects a signal to a handler that runs under Guard, as Qt must not see an exception
    // leave a slot. The handler is a member function of the receiver, taking the signal's
    // arguments or none, or any other callable taking the signal's arguments.
    template <typename Sender, typename Signal, typename Receiver, typename Handler>
    static QMetaObject::Connection Connect(Sender *sender, Signal signal, Receiver *receiver,
                                           Handler handler) {
        return QObject::connect(sender, signal, receiver, [receiver, handler](auto... args) {
            Guard([&] {
                if constexpr (std::is_member_function_pointer_v<Handler>) {
                    if constexpr (std::is_invocable_v<Handler, Receiver *, decltype(args)...>)
                        std::invoke(handler, receiver, args...);
                    else
                        std::invoke(handler, receiver);
                } else {
                    std::invoke(handler, args...);
                }
            });
        });
    }

private:
    static void ShowUnknownException();
};

// A box with one OK button and no icon, captioned with the application title, standing over
// parent (none: the screen).
QMessageBox *MakeTitledBox(QWidget *parent);

// Shows a text in the box, modal, and returns once it is closed. A bare carriage return in the
// text is a line break.
void ShowInBox(QMessageBox &box, const QString &text);

// Shows a text in a titled box of its own over the active window, or over the box that is open
// when one is: an error raised while the end message is shown stands over it and leaves it as it
// was.
void ShowTitledMessage(const QString &text);
