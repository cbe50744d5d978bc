// Acting at every moment of the game's start-up: a normal start is measured once, and each run
// after it is acted on at a fraction of that span, from before the game connects to after its
// window is shown.
#pragma once

#include "Process.h"

#include <functional>
#include <initializer_list>
#include <string>

class TStartUpMoments {
public:
    // One moment: a fraction of the normal start, and the time after a run's begin it stands for.
    struct TMoment {
        double fraction;
        Clock::duration after;
        // Sleeps until the moment, counted from the run's begin.
        void WaitFrom(Clock::time_point begun) const;
    };

    // Measures a normal start: the time `start` takes to return; whether it says the start
    // showed what it waits for.
    bool Measure(const std::function<bool()> &start);
    Clock::duration Span() const { return span; }

    // Runs `run` at each fraction in turn, under a trace that names it ("killed after 0.25 of
    // the start-up" for `what` "killed after"), and stops at the first run that fails fatally.
    void ForEach(std::initializer_list<double> fractions, const std::string &what,
                 const std::function<void(const TMoment &)> &run) const;

private:
    Clock::duration span{};
};
