#include "cli/Progress.h"

#include <cstdio>
#include <string>

namespace tervalo::cli {

namespace {

constexpr int barWidth = 30;  // characters between the brackets
constexpr double stepsPerMega = 1e6;

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, long totalSteps, bool enabled,
                         std::chrono::milliseconds redrawInterval)
    : out_(out), totalSteps_(totalSteps), enabled_(enabled), redrawInterval_(redrawInterval),
      start_(Clock::now()), lastDraw_(start_) {}

void ProgressBar::redraw(long stepsDone, bool force) {
    const Clock::time_point now = Clock::now();
    if (!force && now - lastDraw_ < redrawInterval_) {
        return;
    }
    lastDraw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(stepsDone) / seconds : 0.0;
    char line[160];
    if (totalSteps_ > 0) {
        const double done = static_cast<double>(stepsDone) / static_cast<double>(totalSteps_);
        const int filled = static_cast<int>(done * barWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(barWidth, '.');
        const double left = rate > 0.0 ? static_cast<double>(totalSteps_ - stepsDone) / rate : 0.0;
        std::snprintf(line, sizeof line, "\r[%s] %3.0f%%  %ld/%ld steps  %.2f M steps/s  %.1f s left ",
                      bar.c_str(), done * 100.0, stepsDone, totalSteps_, rate / stepsPerMega, left);
    } else {
        std::snprintf(line, sizeof line, "\r%ld steps  %.2f M steps/s ", stepsDone,
                      rate / stepsPerMega);
    }
    out_ << line << std::flush;
    drawn_ = true;
}

void ProgressBar::finish() {
    if (drawn_) {
        // Carriage return, erase to the end of the line.
        out_ << "\r\x1b[K" << std::flush;
        drawn_ = false;
    }
}

}  // namespace tervalo::cli
