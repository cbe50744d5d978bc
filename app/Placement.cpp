// The window's placement on its screen.
#include "Placement.h"

#include "Application.h"

#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The position along one axis: kept when [stored, stored + length) lies inside
// [first, first + extent), else the nearest that does, or `first` when it cannot.
int FitAxis(int stored, int length, int first, int extent) {
    if (length > extent)
        return first;
    return std::clamp(stored, first, first + extent - length);
}

// Fits the window into its screen's available area when it is first shown: the show event comes
// before the window is mapped, and by then its size is fixed.
class TFirstShowPlacement : public QObject {
public:
    TFirstShowPlacement(QWidget &window, QPoint position) : QObject(&window), stored(position) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched == parent())
            TApplication::Guard([&] {
                auto &window = static_cast<QWidget &>(*watched);
                window.removeEventFilter(this);
                if (const QScreen *screen = window.screen())
                    window.move(FitIntoArea(stored, window.frameGeometry().size(),
                                            screen->availableGeometry()));
                deleteLater();
            });
        return false;
    }

private:
    QPoint stored;
};

} // namespace

QPoint FitIntoArea(QPoint stored, QSize size, QRect area) {
    return {FitAxis(stored.x(), size.width(), area.left(), area.width()),
            FitAxis(stored.y(), size.height(), area.top(), area.height())};
}

void PlaceOnScreen(QWidget &window, QPoint stored) {
    window.move(stored);
    new TFirstShowPlacement(window, stored);
}
