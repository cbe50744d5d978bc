// Window test helpers.
#include "WindowFixture.h"

#include "ModuleData.h"
#include "Picture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Drives the form as a user would and reads back what it shows. Mouse input goes through the
// native window handle, pixels come from grabbing the board widget, and message boxes are answered
// from a timer. That timer works because a modal box runs its own event loop while the code that
// opened it waits. It keeps running after a box is closed, so a later box is closed too and
// replaces the stored text.
TBoxCloser::TBoxCloser(std::function<void(QMessageBox &)> whileOpen) : timer(new QTimer) {
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, whileOpen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        closed = TClosedBox{box->windowTitle(), box->text()};
        if (whileOpen)
            whileOpen(*box);
        // The box must have an OK button, since the result of button() is used unchecked.
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
}

TBoxCloser::~TBoxCloser() {
    // Deleting the timer also drops its connection, whose lambda holds this.
    delete timer;
}

TWindow::TWindow() {
    ResetModuleData();
    window = std::make_unique<TFormVorbik>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
}

TWindow::~TWindow() = default;

void TWindow::Press(int row, int column, Qt::MouseButton button) {
    const QPoint at(column * CellSize + CellSize / 2, row * CellSize + CellSize / 2);
    QWindow *handle = window->windowHandle();
    const QPoint inWindow = window->ImageBamen->mapTo(window.get(), at);
    // Sent to the QWindow, so Qt itself picks the widget under the point and a disabled board
    // ignores the press.
    QTest::mousePress(handle, button, {}, inWindow);
    QTest::mouseRelease(handle, button, {}, inWindow);
}

QImage TWindow::Shown() {
    return window->ImageBamen->grab().toImage();
}

QRgb TWindow::ShownColour(int row, int column) {
    const QImage shown = Shown();
    const qreal ratio = shown.devicePixelRatio();
    // The grab is in device pixels: at ratio 1.5, logical x 30 is read at 45. The mask drops
    // alpha.
    return shown.pixel(qRound(column * CellSize * ratio), qRound(row * CellSize * ratio)) &
           0xFFFFFFu;
}

std::string TWindow::ShownPicture() {
    const QImage shown = Shown();
    const qreal ratio = shown.devicePixelRatio();
    return ::ShownPicture([&](int x, int y) {
        return shown.pixel(qRound(x * ratio), qRound(y * ratio)) & 0xFFFFFFu;
    });
}

QString TWindow::Counters() const {
    // Three empty labels give "//".
    return window->LabelAru->text() + "/" + window->LabelNai->text() + "/" +
           window->LabelArudarou->text();
}

std::optional<TPhase> TWindow::Phase() const {
    return PhaseOf([&](TControl control) { return window->Control(control)->isEnabled(); });
}

bool Activate(QWidget &window) {
    // Asked again until it holds: a box closed just before may still pass the activation on.
    return QTest::qWaitFor([&] {
        if (window.isActiveWindow() && QGuiApplication::focusWindow() == window.windowHandle())
            return true;
        // Activation is asynchronous, so the next poll checks it; on timeout the result is false.
        window.activateWindow();
        return false;
    });
}
