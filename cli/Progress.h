// A progress bar on a terminal: steps done, rate and time left, redrawn a
// few times per second. The step loop pays one test per step; the clock is
// read only every progressCheckInterval steps.
#pragma once

#include <chrono>
#include <ostream>

namespace tervalo::cli {

inline constexpr long progressCheckInterval = 8192;  // steps between two looks at the clock
inline constexpr std::chrono::milliseconds progressRedrawInterval{250};

class ProgressBar {
public:
    // `totalSteps` 0 when the length of the run is not known in advance; a
    // disabled bar draws nothing.
    ProgressBar(std::ostream& out, long totalSteps, bool enabled,
                std::chrono::milliseconds redrawInterval = progressRedrawInterval);

    void update(long stepsDone) {
        if (enabled_ && stepsDone % progressCheckInterval == 0) {
            redraw(stepsDone, false);
        }
    }

    // Removes the bar from the terminal line.
    void finish();

private:
    void redraw(long stepsDone, bool force);

    using Clock = std::chrono::steady_clock;

    std::ostream& out_;                         // the terminal
    long totalSteps_;                           // 0 when unknown
    bool enabled_;                              // drawing at all
    std::chrono::milliseconds redrawInterval_;  // least time between two drawings
    bool drawn_ = false;                        // the line holds a bar to clear
    Clock::time_point start_;                   // when the run began
    Clock::time_point lastDraw_;                // when the bar was last drawn
};

}  // namespace tervalo::cli
