// The window's two phases and which of its controls each lets through. This table is the one
// statement of that rule: the window sets its controls' Enabled state from it, the fuzzer gates
// its actions by it, and the tests read the window's phase back through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

enum class TPhase : std::uint8_t { Setup, Play };

// The controls that take input: the board image, the size choice and the four buttons.
enum class TControl : std::uint8_t { Image, SizeChoice, NewLayout, Start, GiveUp, Exit };

inline constexpr std::size_t ControlCount = 6;

// Which controls each phase enables, by TControl.
inline constexpr std::array<std::array<bool, ControlCount>, 2> PhaseControls{{
    //  board  size   layout start  give up exit
    {false, true, true, true, true, true},   // setup: the board takes no presses
    {true, false, false, false, true, true}, // play: only the board, give up and exit
}};

// The controls a phase switch sets, in the order it sets them; the others are always enabled.
inline constexpr std::array<TControl, 4> SwitchedControls{TControl::Image, TControl::SizeChoice,
                                                          TControl::NewLayout, TControl::Start};

// Whether the control takes input in the phase.
constexpr bool Enables(TPhase phase, TControl control) {
    return PhaseControls[static_cast<std::size_t>(phase)][static_cast<std::size_t>(control)];
}

// The phase whose row matches the Enabled state of every control (read by TControl), if any.
template <typename Enabled> std::optional<TPhase> PhaseOf(Enabled &&enabled) {
    for (TPhase phase : {TPhase::Setup, TPhase::Play}) {
        bool all = true;
        for (std::size_t control = 0; control < ControlCount; ++control)
            all = all && enabled(static_cast<TControl>(control)) ==
                             Enables(phase, static_cast<TControl>(control));
        if (all)
            return phase;
    }
    return std::nullopt;
}

// "setup" or "play", for messages.
constexpr const char *PhaseName(TPhase phase) {
    return phase == TPhase::Play ? "play" : "setup";
}
