// The window as it stands after start-up: geometry, captions, colours, fonts, phase, focus,
// counters, the first layout on the board, and the error box at the event loop's boundary.
#include "BoardInvariants.h"
#include "Checked.h"
#include "DarkPixels.h"
#include "Picture.h"
#include "StyleImages.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#if __has_include(<link.h>)
#include <link.h>
#endif

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr QRgb Lime = 0x00FF00, Aqua = 0x00FFFF, Teal = 0x008080, Black = 0;

class Startup : public ::testing::Test {
protected:
    TWindow window;
    TFormVorbik &form = window.form();
};

TEST_F(Startup, FixedFrameAndGeometry) {
    EXPECT_EQ(form.size(), QSize(663, 481));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.pos(), QPoint(192, 107));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // a window of its own, not a dialog

    struct Placed {
        QWidget *widget;
        QRect rect;
    };
    const Placed placed[] = {
        {form.PanelTop, {0, 0, 663, 57}},         {form.ImageBamen, {0, 57, 663, 357}},
        {form.PanelBottom, {0, 414, 663, 67}},    {form.ButtonExit, {576, 8, 75, 41}},
        {form.RadioGroupSize, {24, 9, 121, 41}},  {form.ButtonSet, {176, 8, 105, 41}},
        {form.ButtonBegin, {296, 8, 105, 41}},    {form.ButtonEnd, {416, 8, 105, 41}},
        {form.PanelAru, {24, 8, 217, 25}},        {form.LabelAru, {128, 1, 33, 23}},
        {form.PanelNai, {24, 40, 217, 25}},       {form.LabelNai, {128, 1, 33, 23}},
        {form.PanelArudarou, {256, 8, 313, 25}},  {form.LabelArudarou, {232, 1, 33, 23}},
        {form.PanelNaidarou, {256, 40, 313, 25}},
    };
    for (const auto &[widget, rect] : placed)
        EXPECT_EQ(widget->geometry(), rect) << widget->objectName().toStdString();
    EXPECT_EQ(form.ImageBamen->Canvas().size(), QSize(663, 357));
    // WindowClientSize counts the panels' heights as constants of its own: they must be the
    // form's, fixed (minimum and maximum alike), for the size to be the window's.
    for (const auto &[panel, height] : {std::pair{form.PanelTop, PanelTopHeight},
                                        std::pair{form.PanelBottom, PanelBottomHeight}}) {
        EXPECT_EQ(panel->minimumHeight(), height) << panel->objectName().toStdString();
        EXPECT_EQ(panel->maximumHeight(), height) << panel->objectName().toStdString();
    }
    // The screens are checked for the window before it is made, at the size WindowClientSize
    // gives: no item of the size choice may change the window's size.
    for (QAbstractButton *item :
         {form.RadioGroupSizeItem0, form.RadioGroupSizeItem1, form.RadioGroupSizeItem2}) {
        item->click();
        EXPECT_EQ(form.size(), WindowClientSize()) << item->objectName().toStdString();
    }
}

TEST_F(Startup, CaptionsAsStored) {
    const QString ideographic(QChar(0x3000));
    EXPECT_EQ(form.windowTitle(), ideographic.repeated(31) + "パズルゲーム" + ideographic + "ゾボ");
    EXPECT_EQ(QApplication::applicationDisplayName(), "ゾボ");

    EXPECT_EQ(form.ButtonExit->text(), "終了(&X)");
    EXPECT_EQ(form.ButtonSet->text(), "ゾボセット(&S)");
    EXPECT_EQ(form.ButtonBegin->text(), "ゲーム開始(&B)");
    EXPECT_EQ(form.ButtonEnd->text(), "ゲーム終了(&E)");
    EXPECT_EQ(form.RadioGroupSize->title(), "サイズ");
    QStringList items;
    for (auto *item : form.RadioGroupSize->findChildren<QRadioButton *>())
        items << item->text() + (item->isChecked() ? "*" : "");
    EXPECT_EQ(items, (QStringList{"小", "中", "大*"}));
    EXPECT_EQ(form.ItemIndex(), 2);

    const QString five = ideographic.repeated(5);
    EXPECT_EQ(form.PanelAru->text(), "ゾボがある区画" + ideographic + "あと" + five + "個     ");
    EXPECT_EQ(form.PanelNai->text(), "ゾボがない区画" + ideographic + "あと" + five + "個     ");
    EXPECT_EQ(form.PanelArudarou->text(), "ゾボがある区画を開く（右クリック）  あと           回");
    EXPECT_EQ(form.PanelNaidarou->text(),
              "ゾボがない区画を開く（左クリック）  " + ideographic.repeated(10));
}

TEST_F(Startup, ColoursAndTheCounterBoxes) {
    struct Coloured {
        QWidget *widget;
        QRgb colour;
    };
    const Coloured coloured[] = {{form.PanelAru, Lime},      {form.LabelAru, Lime},
                                 {form.PanelNai, Aqua},      {form.LabelNai, Aqua},
                                 {form.PanelArudarou, Lime}, {form.LabelArudarou, Lime},
                                 {form.PanelNaidarou, Aqua}};
    for (const auto &[widget, colour] : coloured) {
        const QImage shown = widget->grab().toImage();
        EXPECT_EQ(shown.pixel(shown.width() / 2, 2) & 0xFFFFFF, colour)
            << widget->objectName().toStdString();
    }
    for (QLabel *label : {form.LabelAru, form.LabelNai, form.LabelArudarou}) {
        EXPECT_TRUE(label->autoFillBackground());
        EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_TRUE(label->text().isEmpty());
    }
    // An empty counter box is a plain box of its colour, with no text drawn in it.
    const QImage box = form.LabelAru->grab().toImage();
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            ASSERT_EQ(box.pixel(x, y) & 0xFFFFFF, Lime);
}

TEST_F(Startup, FontsFallBackToInstalledJapaneseFaces) {
    EXPECT_EQ(form.font().family(), "MS明朝");
    EXPECT_EQ(form.font().pixelSize(), 12);
    for (QWidget *control : std::initializer_list<QWidget *>{form.ButtonExit, form.RadioGroupSize,
                                                             form.PanelAru, form.LabelArudarou})
        EXPECT_EQ(QFontInfo(control->font()).family(), "IPAMincho")
            << control->objectName().toStdString();
}

TEST_F(Startup, SetupPhaseWithTheFocusOnExit) {
    EXPECT_EQ(window.Phase(), TPhase::Setup);
    EXPECT_TRUE(form.ButtonEnd->isEnabled());
    EXPECT_TRUE(form.ButtonExit->isEnabled());
    ASSERT_TRUE(Activate(form));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form.ButtonExit; }));
    // The disabled board takes no press.
    const QImage before = window.Shown();
    window.Press(10, 5, Qt::LeftButton);
    window.Press(10, 5, Qt::RightButton);
    EXPECT_EQ(window.Shown(), before);
    EXPECT_EQ(window.Counters(), "//");
}

TEST_F(Startup, TheFirstLayoutIsShownRevealed) {
    const QImage shown = window.Shown();
    ASSERT_EQ(shown.size(), QSize(663, 357));
    EXPECT_EQ(window.ShownColour(1, 2), Lime);     // the first mine placed
    EXPECT_EQ(window.ShownColour(17, 8), Lime);    // the second
    EXPECT_EQ(window.ShownColour(10, 19), Aqua);   // the centre: a count on aqua
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, Teal); // outside the play area
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, Black);
    EXPECT_EQ(shown.pixel(662, 356) & 0xFFFFFF, Black);
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, Teal);
    // Every cell as the model has it, revealed.
    EXPECT_EQ(window.ShownPicture(), ModelPicture());
    EXPECT_EQ(CheckBoard(TBoardStage::Layout), "");
}

// Under a dark scheme (light text) the captions and counters on the fixed panels and the
// characters on the board stay dark; back under the light scheme all looks as before.
TEST_F(Startup, UnderADarkSchemeThePanelsAndTheBoardStayReadable) {
    form.ButtonSet->click(); // counters in the boxes, every kind of colour on the board
    QLabel *const panels[] = {form.PanelAru,     form.LabelAru,      form.PanelNai,
                              form.LabelNai,     form.PanelArudarou, form.LabelArudarou,
                              form.PanelNaidarou};
    const QPalette light = QApplication::palette();
    std::vector<QImage> before{window.Shown()};
    for (QLabel *panel : panels)
        before.push_back(panel->grab().toImage());

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    QApplication::setPalette(dark);
    for (QLabel *panel : panels)
        EXPECT_GT(DarkPixels(panel->grab().toImage()), 10) << panel->objectName().toStdString();
    const QImage board = window.Shown();
    for (const auto &[row, column] : {std::pair<int, int>{CenterRow, CenterCol}, {1, 1}}) {
        const QImage cell = board.copy(column * CellSize, row * CellSize, CellSize, CellSize);
        EXPECT_GT(DarkPixels(cell), 3) << row << "," << column;
    }

    QApplication::setPalette(light);
    std::vector<QImage> after{window.Shown()};
    for (QLabel *panel : panels)
        after.push_back(panel->grab().toImage());
    EXPECT_TRUE(after == before) << "the light scheme does not look as it did";
}

// An object whose events raise the game's errors: the application's last resort reports them.
class Raising : public QObject {
public:
    bool event(QEvent *) override { throw RangeError(); }
};

// The Qt libraries loaded here (Core and Widgets, whose frames lie between the application's
// notify and an object's event handler) that carry no unwind table, through which no exception
// can pass: Debian's armhf builds of Qt have none (readelf -u: "There are no unwind sections").
std::string QtLibrariesWithoutUnwindTables() {
#if !__has_include(<link.h>)
    return {};
#else
#ifdef __arm__
    constexpr unsigned unwindTable = PT_ARM_EXIDX;
#else
    constexpr unsigned unwindTable = PT_GNU_EH_FRAME;
#endif
    struct TFound {
        std::string without;
        unsigned table;
    } found{"", unwindTable};
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            auto &seen = *static_cast<TFound *>(data);
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libQt6Core.so") == std::string::npos &&
                name.find("libQt6Widgets.so") == std::string::npos)
                return 0;
            bool unwinds = false;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                unwinds = unwinds || info->dlpi_phdr[i].p_type == seen.table;
            if (!unwinds)
                seen.without += (seen.without.empty() ? "" : ", ") + name;
            return 0;
        },
        &found);
    return found.without;
#endif
}

// The game's own handlers catch their errors; this last resort can only hold where an exception
// passes through Qt's frames, which Qt documents as undefined and which works where Qt's
// libraries carry unwind tables (amd64, i386, arm64, ppc64el, s390x with Debian's Qt).
TEST_F(Startup, AnErrorWhileAnEventIsDeliveredIsShownInATitledBoxAndPlayGoesOn) {
    if (const std::string without = QtLibrariesWithoutUnwindTables(); !without.empty())
        GTEST_SKIP() << "no exception can pass through Qt's frames here: " << without
                     << " carries no unwind table";
    Raising raising;
    TBoxCloser closer;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&raising, &event);
    ASSERT_TRUE(closer.Closed());
    EXPECT_EQ(closer.Closed()->title, "ゾボ");
    EXPECT_EQ(closer.Closed()->text, "範囲チェックエラー");
    // The window is still there and works.
    form.ButtonBegin->click();
    EXPECT_EQ(window.Phase(), TPhase::Play);
}

// The group-box frame put ready is the very picture that the style's loading by file name
// finds, and it has the pixels of the file as Qt reads it by itself; so has the frame as the
// program reads it where Qt's file is not the one compiled in. The key is Qt's own: a failure
// after a Qt upgrade means that the saving is lost.
TEST(StyleImages, TheGroupBoxFrameIsWhereTheStyleLooksForIt) {
    SCOPED_TRACE("Qt's pixmap cache key: re-check docs/workarounds.md, entry W13");
    if (QApplication::style()->name() != QLatin1String("fusion"))
        GTEST_SKIP() << "the window is not drawn in the Fusion style here";
    QPixmapCache::clear();
    PreloadStyleImages();
    QPixmap preloaded;
    ASSERT_TRUE(QPixmapCache::find(PixmapFileCacheKey(GroupBoxFramePath), &preloaded));
    EXPECT_EQ(QPixmap(GroupBoxFramePath).cacheKey(), preloaded.cacheKey());
    QPixmapCache::clear();
    const QPixmap readByQt(GroupBoxFramePath);
    ASSERT_FALSE(readByQt.isNull());
    EXPECT_EQ(preloaded.toImage(), readByQt.toImage());
    EXPECT_EQ(QPixmap::fromImage(ReadStylePicture(GroupBoxFramePath)).toImage(),
              readByQt.toImage());
}

} // namespace
