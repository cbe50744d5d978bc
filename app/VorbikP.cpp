// The program: starts the application with the main window and runs its event loop.
#include "Application.h"
#include "Display.h"
#include "VorbikU.h"

#include <QIcon>
#include <QPixmap>

#include <cstdio>

namespace {

// The main icon, compiled in: a pixmap made from the array itself, with no image file to read
// and no image-format plugins to search.
#include "icons/vorbik.xpm"

// The game prints nothing: Qt's notes about its surroundings (a missing runtime folder, a
// theme) are dropped; only critical and fatal messages reach standard error.
void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[]) {
    qInstallMessageHandler(QuietMessages);
    TApplication Application(argc, argv);
    // Ties the window to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral(VORBIK_APP_ID));
    Application.setWindowIcon(QIcon(QPixmap(vorbik)));
    InstallFontSubstitutes();
    TFormVorbik form;
    form.show();
    return TApplication::exec();
}
