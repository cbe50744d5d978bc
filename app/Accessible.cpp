// The window's roles for screen readers, given through an interface factory of the program's,
// which Qt asks before its own (the factory installed last is asked first).
#include "Accessible.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {

// Qt exposes a plain top-level widget as a filler and a plain frame as a frame, where Orca takes
// the first frame above the focus for its window. See docs/workarounds.md, entry A9.
QAccessibleInterface *WindowRoles(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The game's window: announced by its name when it is activated, and the window that a
    // control's focus is heard in.
    if (className == QLatin1String("TFormVorbik") && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    // A frame that is nothing else (QLabel and the other frames' own classes are asked first):
    // a pane, whatever bevel it draws.
    if (className == QLatin1String("QFrame"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}

} // namespace

void ExposeWindowRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(WindowRoles);
        return true;
    }();
    (void)installed;
}
