#include "StartUpMoments.h"

#include <gtest/gtest.h>

#include <thread>

void TStartUpMoments::TMoment::WaitFrom(Clock::time_point begun) const {
    std::this_thread::sleep_until(begun + after);
}

bool TStartUpMoments::Measure(const std::function<bool()> &start) {
    const auto begun = Clock::now();
    const bool shown = start();
    span = Clock::now() - begun;
    return shown;
}

void TStartUpMoments::ForEach(std::initializer_list<double> fractions, const std::string &what,
                              const std::function<void(const TMoment &)> &run) const {
    for (const double fraction : fractions) {
        SCOPED_TRACE(what + " " + std::to_string(fraction) + " of the start-up");
        run({fraction, std::chrono::duration_cast<Clock::duration>(span * fraction)});
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
