#include "runner/DrawOffSource.h"

#include <algorithm>

namespace tervalo::runner {

void SeriesDrawOff::fillDay(long firstStep, std::span<const double>, std::span<double> flow) {
    const long length = static_cast<long>(flow_.size());
    for (std::size_t i = 0; i < flow.size(); ++i) {
        flow[i] = flow_[static_cast<std::size_t>((firstStep + static_cast<long>(i)) % length)];
    }
}

TappingDrawOff::TappingDrawOff(const loads::TappingOptions& options)
    : schedule_(options), year_(static_cast<std::size_t>(loads::stepsPerYear), 0.0) {}

void TappingDrawOff::fillDay(long firstStep, std::span<const double> coldWater,
                             std::span<double> flow) {
    // A short last day keeps its last cold water for the steps it lacks.
    std::copy(coldWater.begin(), coldWater.end(), coldDay_.begin());
    std::fill(coldDay_.begin() + static_cast<long>(coldWater.size()), coldDay_.end(), coldWater.back());
    const long stepOfYear = firstStep % loads::stepsPerYear;
    schedule_.addDay(static_cast<int>(stepOfYear / loads::stepsPerDay), coldDay_, year_);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        double& held = year_[static_cast<std::size_t>(stepOfYear) + i];
        flow[i] = held;
        held = 0.0;  // yielded: the slot is free for the same day of the next year
    }
}

bool DrawOffSource::readDay() {
    firstStep_ += dayLength_;
    dayStep_ = 0;
    long filled = 0;
    const auto take = [&](const SourceRow& row) {
        const long steps = std::min(row.steps, drawOffDaySteps - filled);
        std::fill_n(inputs_.begin() + filled, steps, row.inputs);
        filled += steps;
    };
    for (const HeldRow& held : rows_) {
        if (filled == drawOffDaySteps) {
            break;
        }
        take(held.row);  // a row from the day before; a lent stretch never outlasts its day
    }
    while (filled < drawOffDaySteps && !innerDone_) {
        HeldRow held;
        if (const std::span<const ExternalInputs> lent = inner_.nextStretch(drawOffDaySteps - filled);
            !lent.empty()) {
            std::copy(lent.begin(), lent.end(), inputs_.begin() + filled);
            filled += static_cast<long>(lent.size());
            held.row.steps = static_cast<long>(lent.size());
            held.lent = true;
        } else if (!inner_.next(held.row, innerStatus_)) {
            innerDone_ = true;
            break;
        } else {
            take(held.row);
        }
        held.where = inner_.where();
        rows_.push_back(std::move(held));
    }
    dayLength_ = filled;
    if (filled == 0) {
        return false;
    }
    for (long step = 0; step < filled; ++step) {
        cold_[static_cast<std::size_t>(step)] = inputs_[static_cast<std::size_t>(step)].coldWaterTemperature;
    }
    profile_.fillDay(firstStep_, std::span<const double>(cold_.data(), static_cast<std::size_t>(filled)),
                     std::span<double>(flow_.data(), static_cast<std::size_t>(filled)));
    for (long step = 0; step < filled; ++step) {
        inputs_[static_cast<std::size_t>(step)].buildingDrawFlow = flow_[static_cast<std::size_t>(step)];
    }
    return true;
}

bool DrawOffSource::next(SourceRow& row, Status& status) {
    if (dayStep_ == dayLength_ && !readDay()) {
        status = innerStatus_;
        return false;
    }
    HeldRow& held = rows_.front();
    row.inputs = inputs_[static_cast<std::size_t>(dayStep_)];
    if (held.started) {
        row.changes.clear();
    } else {
        row.changes = std::move(held.row.changes);
        held.started = true;
    }
    row.steps = 1;
    where_ = held.where;
    if (--held.row.steps == 0) {
        rows_.pop_front();
    }
    ++dayStep_;
    status = Status::success();
    return true;
}

std::span<const ExternalInputs> DrawOffSource::nextStretch(long most) {
    if (dayStep_ == dayLength_ && !readDay()) {
        return {};  // next() tells the end, or the inner source's failure
    }
    HeldRow& held = rows_.front();
    if (!held.lent) {
        return {};
    }
    const long steps = std::min(most, held.row.steps);
    const std::span<const ExternalInputs> stretch(inputs_.data() + dayStep_, static_cast<std::size_t>(steps));
    where_ = held.where;
    held.row.steps -= steps;
    if (held.row.steps == 0) {
        rows_.pop_front();
    }
    dayStep_ += steps;
    return stretch;
}

}  // namespace tervalo::runner
