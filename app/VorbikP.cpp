// The program: starts the application with the main window and runs its event loop.
#include "Application.h"
#include "Display.h"
#include "VorbikU.h"

#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>

namespace {

// The main icon, compiled in: a pixmap made from the array itself, with no image file to read
// and no image-format plugins to search.
#include "icons/vorbik.xpm"
// Its other sizes, as pixel arrays (windowIconPictures).
#include "WindowIcons.h"

// The game prints nothing: Qt's notes about its surroundings (a missing runtime folder, a
// theme) and its debug output are turned off by logging rules. QT_LOGGING_RULES, which Qt
// applies after them, turns a level back on ("*.debug=true", or "*=true" for all). Critical
// and fatal messages still reach standard error.
void QuietQtMessages() {
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}

// The window icon at every size of the icon theme: the XPM at 32 x 32, the others wrapped
// around their compiled-in pixels, so that nothing is decoded or read to make them.
QIcon WindowIcon() {
    QIcon icon{QPixmap(vorbik)};
    for (const auto &[size, pixels] : windowIconPictures)
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(pixels), size,
                                                 size, QImage::Format_ARGB32_Premultiplied)));
    return icon;
}

} // namespace

int main(int argc, char *argv[]) {
    QuietQtMessages();
    TApplication Application(argc, argv);
    // Ties the window to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral(VORBIK_APP_ID));
    Application.setWindowIcon(WindowIcon());
    InstallFontSubstitutes();
    TFormVorbik form;
    form.show();
    return TApplication::exec();
}
