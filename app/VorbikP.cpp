// The program: starts the application with the main window and runs its event loop.
#include "Application.h"
#include "Faces.h"
#include "Session.h"
#include "StyleImages.h"
#include "VorbikU.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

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

// The phases of a run: before the application object, after it, before the first window, after
// the event loop; what each does on the platform is the platform wing's (platform/Session.h).
int main(int argc, char *argv[]) {
    TPlatformSession platform;
    TApplication Application(argc, argv);
    platform.ApplicationMade();
    // Ties the window to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral(VORBIK_APP_ID));
    Application.setWindowIcon(WindowIcon());
    InstallFontSubstitutes();
    platform.BeforeFirstWindow(WindowClientSize());
    PreloadStyleImages();
    int code = 0;
    {
        TFormVorbik form;
        form.show();
        platform.WindowShown();
        code = TApplication::exec();
    }
    return platform.EventLoopEnded(code);
}
