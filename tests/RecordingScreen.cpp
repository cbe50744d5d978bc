// The recording stand-in for board/Screen.h.
#include "RecordingScreen.h"

#include "Board.h"
#include "Screen.h"

#include <algorithm>

// Keeps a log of the drawing calls instead of drawing: the screen functions append one entry each
// through Record, in call order, with the mine, safe-cell and mark counters as they stood then.
// Entries pile up until ClearScreenCalls; the query functions only read them.
std::vector<TScreenCall> ScreenCalls;

void ClearScreenCalls() {
    ScreenCalls.clear();
}

namespace {
// Row and column stay 0 for calls that concern no single cell, so read them only where the kind is
// Cell.
void Record(TScreenCall::Kind kind, std::uint8_t row = 0, std::uint8_t column = 0,
            std::string text = {}) {
    ScreenCalls.push_back({kind, row, column, MinesLeft, SafeLeft, MarksLeft, std::move(text)});
}
} // namespace

std::vector<std::pair<int, int>> DrawnCells() {
    std::vector<std::pair<int, int>> cells;
    for (const auto &call : ScreenCalls)
        if (call.kind == TScreenCall::Cell)
            cells.emplace_back(call.row, call.column);
    return cells;
}

std::size_t CountCalls(TScreenCall::Kind kind) {
    return static_cast<std::size_t>(std::count_if(
        ScreenCalls.begin(), ScreenCalls.end(), [kind](const auto &c) { return c.kind == kind; }));
}

void DrawCell(std::uint8_t row, std::uint8_t column) {
    Record(TScreenCall::Cell, row, column);
}
void DrawBoard() {
    Record(TScreenCall::FullBoard);
}
void ShowCounts() {
    Record(TScreenCall::Counts);
}
void ShowMessage(std::string_view text) {
    Record(TScreenCall::Message, 0, 0, std::string(text));
}
void EnterSetupPhase() {
    Record(TScreenCall::SetupPhase);
}
