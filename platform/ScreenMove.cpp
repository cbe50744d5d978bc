// The fixed window's size across screens of different ratios. See docs/workarounds.md, entry W16.
#include "ScreenMove.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

void KeepFixedSizesAcrossScreens() {
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        const QSize fixed = window->minimumSize();
        if (fixed != window->maximumSize() || fixed.isEmpty())
            continue;
        // After the screen change has run its course (the window's logical size taken from its
        // device size at the new ratio), the window is sized again in logical pixels; Qt then
        // asks the X server for the device size of the new ratio, and lays the window out anew.
        QObject::connect(window, &QWindow::screenChanged, window, [window, fixed] {
            QMetaObject::invokeMethod(
                window,
                [window, fixed] {
                    if (window->size() != fixed)
                        window->resize(fixed);
                },
                Qt::QueuedConnection);
        });
    }
}
