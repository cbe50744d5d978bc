// The main window and its handlers, and the set-up procedures FormCreate calls, which reach the
// window through FormVorbik.
#include "VorbikU.h"

#include "Accessible.h"
#include "Application.h"
#include "Board.h"
#include "Checked.h"
#include "Handlers.h"
#include "Keyboard.h"
#include "Placement.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>

TFormVorbik *FormVorbik = nullptr;

TFormVorbik::TFormVorbik() {
    FormVorbik = this;
    ExposeWindowRoles();
    setupUi(this);
    counterNames = {LabelAru->accessibleName(), LabelNai->accessibleName(),
                    LabelArudarou->accessibleName()};
    windowName = accessibleName();

    PlaceOnScreen(*this, {192, 107}); // the stored screen position, kept within the screen

    // The stored font is 12 pixels high, a height the form file can only give in points. The
    // form stores the font under the name SetupWindow gives it already: building the form
    // measures the size choice's caption, and a name replaced before the window is shown would
    // load a face (and its fallbacks) that nothing ever draws.
    QFont stored = font();
    stored.setPixelSize(12);
    setFont(stored);

    controls = {ImageBamen, RadioGroupSize, ButtonSet, ButtonBegin, ButtonEnd, ButtonExit};

    sizeItems = new QButtonGroup(this);
    sizeItems->addButton(RadioGroupSizeItem0, 0);
    sizeItems->addButton(RadioGroupSizeItem1, 1);
    sizeItems->addButton(RadioGroupSizeItem2, 2);

    // The keyboard: accelerators at once, the size choice as one tab stop.
    KeepKeyboardRules(*sizeItems, {ButtonExit, ButtonSet, ButtonBegin, ButtonEnd});

    // Every handler runs under the error boundary. The size choice runs its handler only when
    // the selected item changes.
    TApplication::Connect(sizeItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroupSizeClick();
    });
    TApplication::Connect(ButtonExit, &QPushButton::clicked, this, &TFormVorbik::ButtonExitClick);
    TApplication::Connect(ButtonSet, &QPushButton::clicked, this, &TFormVorbik::ButtonSetClick);
    TApplication::Connect(ButtonEnd, &QPushButton::clicked, this, &TFormVorbik::ButtonEndClick);
    TApplication::Connect(ButtonBegin, &QPushButton::clicked, this, &TFormVorbik::ButtonBeginClick);
    TApplication::Connect(ImageBamen, &TImage::MouseDown, this, &TFormVorbik::ImageBamenMouseDown);

    KeepPanelTextReadable();
    // Task bars show the application title, not the long caption.
    setWindowIconText(ApplicationTitle());

    TApplication::Guard([this] { FormCreate(); });
}

TFormVorbik::~TFormVorbik() {
    if (FormVorbik == this)
        FormVorbik = nullptr;
}

int TFormVorbik::ItemIndex() const {
    return sizeItems->checkedId();
}

QWidget *TFormVorbik::Control(TControl control) const {
    return controls[static_cast<std::size_t>(control)];
}

QMessageBox &TFormVorbik::EndBox() {
    if (!endBox)
        endBox = MakeTitledBox(this);
    return *endBox;
}

void TFormVorbik::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        TApplication::Guard([this] { KeepPanelTextReadable(); });
    QWidget::changeEvent(event);
}

void TFormVorbik::KeepPanelTextReadable() {
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    for (QLabel *panel :
         {PanelAru, LabelAru, PanelNai, LabelNai, PanelArudarou, LabelArudarou, PanelNaidarou}) {
        QPalette palette = panel->palette();
        const QColor shown = ReadableTextOn(palette.color(QPalette::Window).rgb(), text.rgb());
        if (palette.color(QPalette::WindowText) != shown) {
            palette.setColor(QPalette::WindowText, shown);
            panel->setPalette(palette);
        }
    }
}

void TFormVorbik::SetCounters(const QString &minesLeft, const QString &safeLeft,
                              const QString &marksLeft) {
    QLabel *const labels[] = {LabelAru, LabelNai, LabelArudarou};
    const QString *const texts[] = {&minesLeft, &safeLeft, &marksLeft};
    bool changed = false;
    for (std::size_t i = 0; i < counterNames.size(); ++i) {
        // A cascade shows the counters once per cell, and mostly only one of them changes.
        if (labels[i]->text() == *texts[i])
            continue;
        labels[i]->setText(*texts[i]);
        changed = true;
    }
    if (changed && !counterNamesQueued) {
        counterNamesQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { TApplication::Guard([this] { PublishCounterNames(); }); },
            Qt::QueuedConnection);
    }
}

void TFormVorbik::PublishCounterNames() {
    counterNamesQueued = false;
    QLabel *const labels[] = {LabelAru, LabelNai, LabelArudarou};
    for (std::size_t i = 0; i < counterNames.size(); ++i) {
        // A label with an accessible name of its own no longer exposes its text, so the value
        // follows the counter's name; the change of name tells a screen reader.
        const QString name = counterNames[i] + u'：' + labels[i]->text();
        if (labels[i]->accessibleName() != name)
            labels[i]->setAccessibleName(name);
    }
}

void TFormVorbik::ShowPhase(TPhase phase) {
    const QString name =
        windowName + u'：' +
        (phase == TPhase::Play ? QStringLiteral("ゲーム中") : QStringLiteral("準備中"));
    if (accessibleName() != name)
        setAccessibleName(name);
}

QSize WindowClientSize() {
    return {BoardCols * CellSize, PanelTopHeight + BoardRows * CellSize + PanelBottomHeight};
}

void SetupWindow() {
    TFormVorbik &form = *FormVorbik;
    const int clientWidth = BoardCols * CellSize;
    const int clientHeight = ToWord(ToWord(long{form.PanelTop->height()} + BoardRows * CellSize) +
                                    long{form.PanelBottom->height()});
    // A fixed frame: no resizing, no minimise or maximise box, the close box kept.
    form.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form.setFixedSize(clientWidth, clientHeight);
    // Lay the aligned panels and the board out at once, as the board bitmap takes its size next.
    form.layout()->activate();
    QFont font = form.font();
    font.setFamily(QStringLiteral("MS明朝"));
    form.setFont(font);
}

void SetupBoardFont() {
    TImage &image = *FormVorbik->ImageBamen;
    image.CreateBitmap();
    image.Picture().SetFont(MakeBoardFont());
}

void TFormVorbik::FormCreate() {
    SetupWindow();
    SetupBoardFont();
    ShowFirstLayout();
    ButtonExit->setFocus();
}

void TFormVorbik::ButtonExitClick() {
    close();
}

void TFormVorbik::RadioGroupSizeClick() {
    ChangeBoardSize(ToByte(ItemIndex() + 1));
}

void TFormVorbik::ButtonSetClick() {
    SetNewLayout();
}

void TFormVorbik::ButtonBeginClick() {
    BeginGame();
}

void TFormVorbik::ButtonEndClick() {
    FinishGame(false);
}

void TFormVorbik::ImageBamenMouseDown(Qt::MouseButton Button, int X, int Y) {
    switch (Button) {
    case Qt::LeftButton:
        PressBoardPixel(X, Y, mbLeft);
        break;
    case Qt::RightButton:
        PressBoardPixel(X, Y, mbRight);
        break;
    case Qt::MiddleButton:
        PressBoardPixel(X, Y, mbMiddle);
        break;
    default:
        break;
    }
}
