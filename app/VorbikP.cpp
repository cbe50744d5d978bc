// The program: starts the application with the main window and runs its event loop.
#include "Application.h"
#include "Display.h"
#include "VorbikU.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QPixmap>

namespace {

// The main icon, compiled in: a pixmap made from the array itself, with no image file to read
// and no image-format plugins to search.
#include "icons/vorbik.xpm"

// The game prints nothing: Qt's notes about its surroundings (a missing runtime folder, a
// theme) and its debug output are turned off by logging rules. QT_LOGGING_RULES, which Qt
// applies after them, turns a level back on ("*.debug=true", or "*=true" for all). Critical
// and fatal messages still reach standard error.
void QuietQtMessages() {
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}

} // namespace

int main(int argc, char *argv[]) {
    QuietQtMessages();
    TApplication Application(argc, argv);
    // Ties the window to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral(VORBIK_APP_ID));
    Application.setWindowIcon(QIcon(QPixmap(vorbik)));
    InstallFontSubstitutes();
    TFormVorbik form;
    form.show();
    return TApplication::exec();
}
