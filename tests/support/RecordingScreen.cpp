// The recording stand-in for board/Screen.h.
#include "RecordingScreen.h"

#include "Board.h"
#include "Screen.h"

#include <algorithm>

std::vector<TRecordedCall> RecordedCalls;

void ClearRecordedCalls() {
    RecordedCalls.clear();
}

namespace {
void Record(TRecordedCall::Kind kind, std::uint8_t row = 0, std::uint8_t column = 0,
            std::string text = {}) {
    RecordedCalls.push_back({kind, row, column, MinesLeft, SafeLeft, MarksLeft, std::move(text)});
}
} // namespace

std::vector<std::pair<int, int>> DrawnCells() {
    std::vector<std::pair<int, int>> cells;
    for (const auto &call : RecordedCalls)
        if (call.kind == TRecordedCall::Cell)
            cells.emplace_back(call.row, call.column);
    return cells;
}

std::size_t CountCalls(TRecordedCall::Kind kind) {
    return static_cast<std::size_t>(
        std::count_if(RecordedCalls.begin(), RecordedCalls.end(),
                      [kind](const auto &c) { return c.kind == kind; }));
}

void DrawCell(std::uint8_t row, std::uint8_t column) {
    Record(TRecordedCall::Cell, row, column);
}
void DrawBoard() {
    Record(TRecordedCall::FullBoard);
}
void ShowCounts() {
    Record(TRecordedCall::Counts);
}
void ShowMessage(std::string_view text) {
    Record(TRecordedCall::Message, 0, 0, std::string(text));
}
void EnterSetupPhase() {
    Record(TRecordedCall::SetupPhase);
}
void EnterPlayPhase() {
    Record(TRecordedCall::PlayPhase);
}
