// Resident memory over long play: the real window plays 10,000 games (or as many as the argument
// says), each started, lost on its first mine and ended with the end message closed at once, then
// a fresh layout. Run on the platform Qt is given (scripts/bench: xcb under Xvfb). Prints the
// resident and the anonymous memory after 100 games (the warm-up) and after all of them, and the
// growth between the two (target: under 1 MB).
#include "Application.h"
#include "Board.h"
#include "Display.h"
#include "Faces.h"
#include "VorbikU.h"

#include <QAbstractButton>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in KiB (VmRSS, RssAnon).
long StatusKiB(const std::string &field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The first mine of the area, as a pixel of the board image.
QPoint FirstMine() {
    for (int row = AreaTop; row <= AreaBottom; ++row)
        for (int column = AreaLeft; column <= AreaRight; ++column)
            if (Board[row][column].Mine)
                return {column * CellSize + CellSize / 2, row * CellSize + CellSize / 2};
    return {-1, -1};
}

struct TMemory {
    long resident, anonymous;
};

TMemory Memory() {
    return {StatusKiB("VmRSS"), StatusKiB("RssAnon")};
}

} // namespace

int main(int argc, char **argv) {
    // Qt's notes (one for every box on some platforms) would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    TApplication application(argc, argv);
    const int Games = argc > 1 ? std::atoi(argv[1]) : 10000;
    constexpr int WarmUp = 100;
    InstallFontSubstitutes();
    TFormVorbik form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    // Closes each end message as soon as it is shown.
    int closed = 0;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            if (box->isVisible()) {
                box->button(QMessageBox::Ok)->click();
                ++closed;
            }
    });
    closer.start();

    TMemory warm{};
    for (int game = 1; game <= Games; ++game) {
        form.ButtonBeginClick();
        const QPoint mine = FirstMine();
        form.ImageBamenMouseDown(Qt::LeftButton, mine.x(), mine.y());
        form.ButtonSetClick();
        QCoreApplication::processEvents();
        if (game == WarmUp)
            warm = Memory();
    }
    const TMemory end = Memory();
    if (closed != Games) {
        std::fprintf(stderr, "%d end messages closed of %d games\n", closed, Games);
        return 1;
    }
    std::printf("after %5d games: resident %6ld KiB, anonymous %6ld KiB\n", WarmUp, warm.resident,
                warm.anonymous);
    std::printf("after %5d games: resident %6ld KiB, anonymous %6ld KiB\n", Games, end.resident,
                end.anonymous);
    std::printf("growth after the warm-up: resident %ld KiB, anonymous %ld KiB (target < 1024)\n",
                end.resident - warm.resident, end.anonymous - warm.anonymous);
    return 0;
}
