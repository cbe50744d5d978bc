// The main window: its controls come from the stored form, whose names it takes over as its
// own members; its handlers run the board operations and switch the window between its setup
// and play phases.
//
// The form's names are romanised Japanese: Bamen "the board" (ImageBamen), Aru "there is" (the
// mines left: PanelAru, LabelAru), Nai "there is not" (the mine-free cells left), Arudarou "there
// would be" (the right clicks left), Naidarou "there would not be" (the left click's legend).
// VorbikU is this unit, the window's form and handlers; VorbikP is the program.
#pragma once

#include "Phase.h"
#include "TImage.h"
#include "ui_VorbikU.h"

#include <QSize>
#include <QWidget>

#include <array>

class QButtonGroup;
class QMessageBox;

class TFormVorbik : public QWidget, public Ui::TFormVorbik {
    Q_OBJECT
public:
    // Builds the window from its stored form and runs FormCreate; the window stays hidden.
    TFormVorbik();
    ~TFormVorbik() override;

    // The selected item of the size choice: 0 "小", 1 "中", 2 "大".
    int ItemIndex() const;

    // Sets the captions of LabelAru, LabelNai and LabelArudarou at once, and their accessible
    // names once the handler that shows them has returned (see PublishCounterNames).
    void SetCounters(const QString &minesLeft, const QString &safeLeft, const QString &marksLeft);

    // Gives the window's accessible name the phase: "パズルゲーム　ゾボ：ゲーム中" in play,
    // "パズルゲーム　ゾボ：準備中" in setup. A screen reader says it when the window takes the
    // focus or is activated; Orca 43 does not say the change itself, as Qt 6.4 sends the change
    // of a name without the new name.
    void ShowPhase(TPhase phase);

    // The control that takes the input of one row of the phase table.
    QWidget *Control(TControl control) const;

    // The box of the end messages, made at its first use and kept for the window's life: a long
    // session ends thousands of games, and a box made anew for each is work and memory spent
    // again every time.
    QMessageBox &EndBox();

public slots:
    void ButtonExitClick();
    void FormCreate();
    void RadioGroupSizeClick();
    void ButtonSetClick();
    void ButtonEndClick();
    void ButtonBeginClick();
    void ImageBamenMouseDown(Qt::MouseButton Button, int X, int Y);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Text on the fixed lime and aqua panels in black where the scheme's text colour would not
    // stand out on them.
    void KeepPanelTextReadable();

    // Completes the counters' stored accessible names with their values. A cascade shows the
    // counters once for every cell it opens; the names change once, with the values the player
    // is left with, so that a screen reader is told of each change once.
    void PublishCounterNames();

    QButtonGroup *sizeItems;
    // The controls of the phase table, by TControl.
    std::array<QWidget *, ControlCount> controls{};
    QMessageBox *endBox = nullptr;
    // The counters' accessible names as stored, which SetCounters completes with their values.
    std::array<QString, 3> counterNames;
    bool counterNamesQueued = false;
    // The window's accessible name as stored, which ShowPhase completes with the phase.
    QString windowName;
};

// The one window: set by its constructor before FormCreate runs and cleared when it goes, so
// that everything FormCreate and the board operations call can reach the controls.
extern TFormVorbik *FormVorbik;

// The fixed heights of the stored form's two panels, for WindowClientSize. The form alone places
// them; the window tests hold these to it.
constexpr int PanelTopHeight = 57;
constexpr int PanelBottomHeight = 67;

// The window's client size in logical pixels, 663 x 481, as SetupWindow fixes it: the board
// image between the stored form's two panels. The size choice changes the board's level, never
// the window, so this is the only size the window takes; it is known before the window is made,
// for the checks of the screens that come first.
QSize WindowClientSize();

// Fixes the window's size and frame so that the board image is exactly 663 x 357, and sets the
// window font's name. Called only by FormCreate.
void SetupWindow();

// Creates the board image's bitmap (its first use) and gives it the board font. Called only by
// FormCreate, after SetupWindow.
void SetupBoardFont();
