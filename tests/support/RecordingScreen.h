// A stand-in for the window side of the board operations (board/Screen.h): it records every
// outward call, with the counters as they were at that moment, so that tests can check what
// was drawn and in which order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRecordedCall {
    enum Kind { Cell, FullBoard, Counts, Message, SetupPhase, PlayPhase } kind;
    std::uint8_t row = 0, column = 0; // for Cell
    std::uint16_t minesLeft = 0, safeLeft = 0, marksLeft = 0;
    std::string text; // for Message

    bool operator==(const TRecordedCall &) const = default;
};

// The calls recorded since the last Clear.
extern std::vector<TRecordedCall> RecordedCalls;
void ClearRecordedCalls();

// The cells drawn, in order, as (row, column) pairs.
std::vector<std::pair<int, int>> DrawnCells();
// How many calls of one kind were recorded.
std::size_t CountCalls(TRecordedCall::Kind kind);
