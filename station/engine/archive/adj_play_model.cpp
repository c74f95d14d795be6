/*
 * Edits the shared interval and quality in place: each scroll move is clamped to its range, and a
 * new interval also reaches the play timers at once. FormShow keeps the opening values so
 * FormClose logs a change only when one differs; FormDestroy logs the closing.
 */
#include "adj_play_model.h"

#include "base/dialog_log.h"

#include <algorithm>

namespace station {

namespace {

constexpr int kLineCaption = 100;

} // namespace

AdjPlayModel::AdjPlayModel(const BaseState& base, std::int32_t& play_interval,
                           std::int32_t& jpeg_quality,
                           std::function<void(std::int32_t)> set_play_timers)
    : base_(base), play_interval_(play_interval), jpeg_quality_(jpeg_quality),
      set_play_timers_(std::move(set_play_timers)) {}

std::string AdjPlayModel::Caption() const {
    return base_.LangList[kLineCaption];
}

void AdjPlayModel::FormShow() {
    interval_backup_ = play_interval_;
    quality_backup_ = jpeg_quality_;
    LogDialogOpened(base_, Caption());
}

int AdjPlayModel::Interval() const {
    return std::clamp<int>(play_interval_, kIntervalMin, kIntervalMax);
}

int AdjPlayModel::Quality() const {
    return std::clamp<int>(jpeg_quality_, kQualityMin, kQualityMax);
}

void AdjPlayModel::IntervalChange(int position) {
    // For example, 0 becomes 1 and 5000 becomes 1000; an empty callback is skipped.
    play_interval_ = std::clamp(position, kIntervalMin, kIntervalMax);
    if (set_play_timers_) {
        set_play_timers_(play_interval_);
    }
}

void AdjPlayModel::QualityChange(int position) {
    jpeg_quality_ = std::clamp(position, kQualityMin, kQualityMax);
}

void AdjPlayModel::FormClose() {
    // A value moved away and back again counts as no change.
    if (play_interval_ != interval_backup_ || jpeg_quality_ != quality_backup_) {
        LogDialogChanged(base_, Caption());
    }
}

void AdjPlayModel::FormDestroy() {
    LogDialogClosed(base_, Caption());
}

} // namespace station
