// The worst single press, for counting its instructions under callgrind: the real window built
// headless, a game started on the layout of the largest cascade, then one left press on the
// board and the repaint that follows. Only the press and the repaint are instrumented (run with
// --instr-atstart=no). Prints how many cells the press opened.
#include "Application.h"
#include "Board.h"
#include "Display.h"
#include "Faces.h"
#include "Layouts.h"
#include "TImage.h"
#include "VorbikU.h"

#include <valgrind/callgrind.h>

#include <QCoreApplication>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    InstallFontSubstitutes();
    TFormVorbik form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    const TPress press = SetLargestCascadeLayout();
    form.ButtonBeginClick();
    QCoreApplication::processEvents();
    const int safeBefore = SafeLeft;

    QWindow *window = form.windowHandle();
    const QPoint at = form.ImageBamen->mapTo(
        &form, QPoint(press.column * CellSize + CellSize / 2, press.row * CellSize + CellSize / 2));
    CALLGRIND_START_INSTRUMENTATION;
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    CALLGRIND_STOP_INSTRUMENTATION;
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);

    std::printf("cells opened by the press: %d\n", safeBefore - SafeLeft);
    return safeBefore - SafeLeft > 0 ? 0 : 1;
}
