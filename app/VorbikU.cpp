// The main window, its handlers and the window side of the board operations' outward calls.
#include "VorbikU.h"

#include "Application.h"
#include "Board.h"
#include "Checked.h"
#include "Rules.h"
#include "Screen.h"
#include "TImage.h"
#include "ui_VorbikU.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLayout>

TFormVorbik *FormVorbik = nullptr;

TFormVorbik::TFormVorbik() : ui(std::make_unique<Ui::TFormVorbik>()) {
    FormVorbik = this;
    ui->setupUi(this);
    PanelTop = ui->PanelTop;
    PanelBottom = ui->PanelBottom;
    ButtonExit = ui->ButtonExit;
    ImageBamen = ui->ImageBamen;
    RadioGroupSize = ui->RadioGroupSize;
    ButtonSet = ui->ButtonSet;
    ButtonBegin = ui->ButtonBegin;
    ButtonEnd = ui->ButtonEnd;
    PanelAru = ui->PanelAru;
    LabelAru = ui->LabelAru;
    PanelNai = ui->PanelNai;
    LabelNai = ui->LabelNai;
    PanelArudarou = ui->PanelArudarou;
    LabelArudarou = ui->LabelArudarou;
    PanelNaidarou = ui->PanelNaidarou;
    counterNames = {LabelAru->accessibleName(), LabelNai->accessibleName(),
                    LabelArudarou->accessibleName()};

    move(192, 107); // the stored screen position

    // The stored font is 12 pixels high, a height the form file can only give in points.
    QFont stored = font();
    stored.setPixelSize(12);
    setFont(stored);

    sizeItems = new QButtonGroup(this);
    sizeItems->addButton(ui->RadioGroupSizeItem0, 0);
    sizeItems->addButton(ui->RadioGroupSizeItem1, 1);
    sizeItems->addButton(ui->RadioGroupSizeItem2, 2);

    // The size choice runs its handler only when the selected item changes.
    connect(sizeItems, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroupSizeClick();
    });
    connect(ButtonExit, &QPushButton::clicked, this, &TFormVorbik::ButtonExitClick);
    connect(ButtonSet, &QPushButton::clicked, this, &TFormVorbik::ButtonSetClick);
    connect(ButtonEnd, &QPushButton::clicked, this, &TFormVorbik::ButtonEndClick);
    connect(ButtonBegin, &QPushButton::clicked, this, &TFormVorbik::ButtonBeginClick);
    connect(ImageBamen, &TImage::MouseDown, this, &TFormVorbik::ImageBamenMouseDown);
    connect(ImageBamen, &TImage::PixelRatioChanged, this, [] { DrawBoard(); });

    TApplication::Guard([this] { FormCreate(); });
}

TFormVorbik::~TFormVorbik() {
    if (FormVorbik == this)
        FormVorbik = nullptr;
}

int TFormVorbik::ItemIndex() const {
    return sizeItems->checkedId();
}

QImage &TFormVorbik::Canvas() {
    return ImageBamen->Canvas();
}

void TFormVorbik::CanvasChanged(const QRect &area) {
    ImageBamen->CanvasChanged(area);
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

void TFormVorbik::FormCreate() {
    SetupWindow();
    SetupBoardFont(*this);
    SetBoardSize(3);
    PlaceMines();
    DrawBoard();
    EnterSetupPhase();
    ButtonExit->setFocus();
}

void TFormVorbik::ButtonExitClick() {
    close();
}

void TFormVorbik::RadioGroupSizeClick() {
    SetBoardSize(ToByte(ItemIndex() + 1));
    PlaceMines();
    DrawBoard();
}

void TFormVorbik::ButtonSetClick() {
    PlaceMines();
    StartGame();
    DrawBoard();
}

void TFormVorbik::ButtonBeginClick() {
    StartGame();
    DrawBoard();
    ImageBamen->setEnabled(true);
    RadioGroupSize->setEnabled(false);
    ButtonSet->setEnabled(false);
    ButtonBegin->setEnabled(false);
}

void TFormVorbik::ButtonEndClick() {
    FinishGame(false);
}

void TFormVorbik::ImageBamenMouseDown(Qt::MouseButton Button, int X, int Y) {
    TMouseButton button;
    switch (Button) {
    case Qt::LeftButton:
        button = mbLeft;
        break;
    case Qt::RightButton:
        button = mbRight;
        break;
    case Qt::MiddleButton:
        button = mbMiddle;
        break;
    default:
        return;
    }
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    if (CellAtPixel(X, Y, row, column))
        BoardPress(row, column, button);
}

void ShowMessage(std::string_view text) {
    ShowTitledMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void EnterSetupPhase() {
    FormVorbik->ImageBamen->setEnabled(false);
    FormVorbik->RadioGroupSize->setEnabled(true);
    FormVorbik->ButtonSet->setEnabled(true);
    FormVorbik->ButtonBegin->setEnabled(true);
}
