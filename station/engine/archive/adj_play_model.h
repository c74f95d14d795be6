// The playback settings dialog (TAdjPlayForm) without widgets: two scroll bars that set the
// viewer's play interval (1..1000 ms) and the JPEG export quality (1..100) live; no OK or
// Cancel. A new interval reaches the viewer's two play timers at once, so a running play
// changes speed from the next frame on.
#pragma once

#include "base/base_state.h"

#include <cstdint>
#include <functional>
#include <string>

namespace station {

class AdjPlayModel {
public:
    static constexpr int kIntervalMin = 1;
    static constexpr int kIntervalMax = 1000;
    static constexpr int kQualityMin = 1;
    static constexpr int kQualityMax = 100;

    // `play_interval` and `jpeg_quality` are the shared settings the dialog edits in place;
    // `set_play_timers` (may be empty) sets the interval of the viewer's PlayTimer and
    // PlayRewTimer.
    AdjPlayModel(const BaseState& base, std::int32_t& play_interval, std::int32_t& jpeg_quality,
                 std::function<void(std::int32_t)> set_play_timers);

    const LanguageList& Lang() const { return base_.LangList; }
    // Language line 100; the group boxes 101 and 102, Label1 103.
    std::string Caption() const;

    // FormShow: the values at opening kept, the opening line.
    void FormShow();
    // The values the scroll bars and their labels show, held in their ranges.
    int Interval() const;
    int Quality() const;

    // Interval moved: PlayInterval and the viewer's play timers.
    void IntervalChange(int position);
    // ScrollBar1 moved: JpegQuality.
    void QualityChange(int position);

    // FormClose: the changes line when a value differs from the opening.
    void FormClose();
    // FormDestroy (however the dialog goes): the closing line.
    void FormDestroy();

private:
    const BaseState& base_;
    std::int32_t& play_interval_;
    std::int32_t& jpeg_quality_;
    std::function<void(std::int32_t)> set_play_timers_;
    std::int32_t interval_backup_ = 0;
    std::int32_t quality_backup_ = 0;
};

} // namespace station
