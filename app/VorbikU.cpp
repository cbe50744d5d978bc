// The main window, its handlers, and the program's implementation of the board operations'
// outward calls (board/Screen.h), all of which reach the window through FormVorbik.
#include "VorbikU.h"

#include "Application.h"
#include "Board.h"
#include "Checked.h"
#include "Handlers.h"
#include "Placement.h"
#include "Screen.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>

TFormVorbik *FormVorbik = nullptr;

TFormVorbik::TFormVorbik() {
    FormVorbik = this;
    setupUi(this);
    counterNames = {LabelAru->accessibleName(), LabelNai->accessibleName(),
                    LabelArudarou->accessibleName()};

    PlaceOnScreen(*this, {192, 107}); // the stored screen position, kept within the screen

    // The stored font is 12 pixels high, a height the form file can only give in points. The
    // form stores the font under the name SetupWindow gives it already: building the form
    // measures the size choice's caption, and a name replaced before the window is shown would
    // load a face (and its fallbacks) that nothing ever draws.
    QFont stored = font();
    stored.setPixelSize(12);
    setFont(stored);

    sizeItems = new QButtonGroup(this);
    sizeItems->addButton(RadioGroupSizeItem0, 0);
    sizeItems->addButton(RadioGroupSizeItem1, 1);
    sizeItems->addButton(RadioGroupSizeItem2, 2);

    // Every handler runs under the error boundary. The size choice runs its handler only when
    // the selected item changes.
    TApplication::Connect(sizeItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        UpdateSizeTabStop();
        if (checked)
            RadioGroupSizeClick();
    });
    TApplication::Connect(ButtonExit, &QPushButton::clicked, this, &TFormVorbik::ButtonExitClick);
    TApplication::Connect(ButtonSet, &QPushButton::clicked, this, &TFormVorbik::ButtonSetClick);
    TApplication::Connect(ButtonEnd, &QPushButton::clicked, this, &TFormVorbik::ButtonEndClick);
    TApplication::Connect(ButtonBegin, &QPushButton::clicked, this, &TFormVorbik::ButtonBeginClick);
    TApplication::Connect(ImageBamen, &TImage::MouseDown, this, &TFormVorbik::ImageBamenMouseDown);

    // The keyboard: accelerators at once, the size choice as one tab stop.
    UpdateSizeTabStop();
    for (QPushButton *control : {ButtonExit, ButtonSet, ButtonBegin, ButtonEnd})
        control->installEventFilter(this);
    for (QAbstractButton *item : sizeItems->buttons())
        item->installEventFilter(this);
    KeepPanelTextReadable();
    // Task bars show the application title, not the long caption.
    setWindowIconText(ApplicationTitle);

    TApplication::Guard([this] { FormCreate(); });
}

TFormVorbik::~TFormVorbik() {
    if (FormVorbik == this)
        FormVorbik = nullptr;
}

int TFormVorbik::ItemIndex() const {
    return sizeItems->checkedId();
}

void TFormVorbik::UpdateSizeTabStop() {
    for (QAbstractButton *item : sizeItems->buttons())
        item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TFormVorbik::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button)
        return false;
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        // Qt animates the click and runs it a tenth of a second later, dropping a second press
        // meanwhile; the handler runs at once instead, before the next input.
        button->click();
        return true;
    }
    if (event->type() == QEvent::KeyPress && sizeItems->id(button) >= 0) {
        // An arrow key moves to the neighbouring item, round from either end to the other, and
        // selects it.
        int step = 0;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            return false;
        }
        const int count = static_cast<int>(sizeItems->buttons().size());
        if (QAbstractButton *next =
                sizeItems->button((sizeItems->id(button) + step + count) % count)) {
            next->setFocus(Qt::TabFocusReason);
            next->click();
        }
        return true;
    }
    return false;
}

void TFormVorbik::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        KeepPanelTextReadable();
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
    for (std::size_t i = 0; i < counterNames.size(); ++i) {
        // A cascade shows the counters once per cell, and mostly only one of them changes.
        if (labels[i]->text() == *texts[i])
            continue;
        labels[i]->setText(*texts[i]);
        // A label with an accessible name of its own no longer exposes its text, so the value
        // follows the counter's name; the change of name tells a screen reader.
        labels[i]->setAccessibleName(counterNames[i] + u'：' + *texts[i]);
    }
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
    image.Canvas();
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

// The board operations' outward calls. With no window (none made yet, or gone) there is
// nothing to show them on.

void DrawCell(std::uint8_t row, std::uint8_t column) {
    if (FormVorbik)
        FormVorbik->ImageBamen->DrawCell(row, column);
}

void DrawBoard() {
    if (FormVorbik)
        FormVorbik->ImageBamen->DrawBoard();
}

void ShowCounts() {
    if (FormVorbik)
        FormVorbik->SetCounters(QString::number(MinesLeft), QString::number(SafeLeft),
                                QString::number(MarksLeft));
}

void ShowMessage(std::string_view text) {
    ShowTitledMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

namespace {

// The phase is the Enabled state of four controls; both switches set all four, in this order.
// A focused control that is disabled leaves no other control focused: the focus rests on the
// window itself until Tab or a click moves it.
void SwitchPhase(bool play) {
    if (!FormVorbik)
        return;
    TFormVorbik &form = *FormVorbik;
    if (QWidget *focused = form.focusWidget();
        play && focused &&
        (form.RadioGroupSize->isAncestorOf(focused) || focused == form.ButtonSet ||
         focused == form.ButtonBegin))
        form.setFocus(Qt::OtherFocusReason);
    form.ImageBamen->setEnabled(play);
    form.RadioGroupSize->setEnabled(!play);
    form.ButtonSet->setEnabled(!play);
    form.ButtonBegin->setEnabled(!play);
}

} // namespace

void EnterSetupPhase() {
    SwitchPhase(false);
}

void EnterPlayPhase() {
    SwitchPhase(true);
}
