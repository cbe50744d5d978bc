// The program: starts the application with the main window and runs its event loop.
#include "Application.h"
#include "Display.h"
#include "Logging.h"
#include "OnWayland.h"
#include "Platform.h"
#include "StyleImages.h"
#include "Surroundings.h"
#include "Termination.h"
#include "VorbikU.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <optional>

namespace {

// The main icon, compiled in: a pixmap made from the array itself, with no image file to read
// and no image-format plugins to search.
#include "icons/vorbik.xpm"
// Its other sizes, as pixel arrays (windowIconPictures).
#include "WindowIcons.h"

// The window icon at the sizes desktops read from the window (app/CMakeLists.txt says which):
// the XPM at 32 x 32, the others wrapped around their compiled-in pixels, so that nothing is
// decoded or read to make them.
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
    ChoosePlatform();
    // Until the application object stands, a display that cannot be opened is said in one line.
    std::optional<TStartReport> startReport(std::in_place);
    // From here until main returns, a display that goes away is said in one line.
    TLostDisplayReport lostDisplay;
    TApplication Application(argc, argv);
    startReport.reset();
    lostDisplay.PlatformStarted();
    // Without a screen (linuxfb without a framebuffer) Qt's platform stands half made: the game
    // ends at once, as when no platform starts, rather than take it down.
    if (!ScreenFound())
        std::_Exit(1);
    ChooseWaylandClientBuffers();
    // Ties the window to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral(VORBIK_APP_ID));
    Application.setWindowIcon(WindowIcon());
    // A display the game cannot draw at ends it before the first window is made.
    if (!ColourDepthSupported())
        return 1;
    InstallFontSubstitutes();
    CheckJapaneseFaces();
    PreloadStyleImages();
    int code = 0;
    {
        TFormVorbik form;
        form.show();
        QuitOnTermination();
        code = TApplication::exec();
    }
    EndBeforeWaylandTeardown(code);
    return code;
}
