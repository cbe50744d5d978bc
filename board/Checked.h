// Range and overflow checking for the game's arithmetic. Board coordinates and area bounds are
// bytes and counters are 16-bit words; a value that leaves its type or declared range raises one
// of the two errors below before anything is changed. The window reports them in a message box.
#pragma once

#include <cstdint>
#include <stdexcept>

// An index outside its declared range, or a result outside its byte or word type.
class RangeError : public std::runtime_error {
public:
    RangeError() : std::runtime_error("範囲チェックエラー") {}
};

// A counter lowered below 0, or a byte incremented past 255.
class OverflowError : public std::runtime_error {
public:
    OverflowError() : std::runtime_error("整数オーバーフロー") {}
};

// The value as a byte; RangeError if it lies outside 0..255.
constexpr std::uint8_t ToByte(int value) {
    if (value < 0 || value > 0xFF)
        throw RangeError();
    return static_cast<std::uint8_t>(value);
}

// The value as a word; RangeError if it lies outside 0..65535.
constexpr std::uint16_t ToWord(long value) {
    if (value < 0 || value > 0xFFFF)
        throw RangeError();
    return static_cast<std::uint16_t>(value);
}

// Lowers a counter by 1; OverflowError, and no change, if it is already 0.
constexpr void Decrement(std::uint16_t &counter) {
    if (counter == 0)
        throw OverflowError();
    --counter;
}

// Raises a byte by 1; OverflowError, and no change, if it is already 255.
constexpr void Increment(std::uint8_t &value) {
    if (value == 0xFF)
        throw OverflowError();
    ++value;
}
