// The program's side of the board operations' outward calls (board/Screen.h): each reaches the
// window through FormVorbik. With no window (none made yet, or gone) there is nothing to show
// them on.
#include "Screen.h"

#include "Accessible.h"
#include "Application.h"
#include "Board.h"
#include "Phase.h"
#include "VorbikU.h"

#include <QMessageBox>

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
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (FormVorbik)
        ShowInBox(FormVorbik->EndBox(), shown);
    else
        ShowTitledMessage(shown);
}

namespace {

// A focused control that the phase disables leaves no other control focused: Qt would move the
// focus to the next control in the chain, so the focus is parked on the window itself first,
// until Tab or a click moves it, and a screen reader then announces the window, whose name says
// the phase. Says whether it moved the focus. See docs/workarounds.md, entry A3.
bool ParkFocusOffDisabledControl(TFormVorbik &form, TPhase phase) {
    bool moved = false;
    if (QWidget *focused = form.focusWidget())
        for (TControl control : SwitchedControls)
            if (!Enables(phase, control) && (focused == form.Control(control) ||
                                             form.Control(control)->isAncestorOf(focused))) {
                form.setFocus(Qt::OtherFocusReason);
                moved = true;
            }
    return moved;
}

// Sets the switched controls as the phase table says, in its order. Where the focus stays (on a
// control that stays available, or on the window already), a screen reader says the active
// window's new name; where Qt cannot send the new name, a game begun is announced instead. (A
// game's end shows its box, and the window is announced again when the box closes.)
void SwitchPhase(TPhase phase) {
    if (!FormVorbik)
        return;
    TFormVorbik &form = *FormVorbik;
    // Named first, so that the window's focus below is announced with the new phase.
    form.ShowPhase(phase);
    const bool focusMoved = ParkFocusOffDisabledControl(form, phase);
    for (TControl control : SwitchedControls)
        form.Control(control)->setEnabled(Enables(phase, control));
    if (phase == TPhase::Play && !focusMoved && form.isActiveWindow())
        AnnounceNewNameWhereQtLosesIt(form);
}

} // namespace

void EnterSetupPhase() {
    SwitchPhase(TPhase::Setup);
}

void EnterPlayPhase() {
    SwitchPhase(TPhase::Play);
}
