// The recording viewer `TViewForm` without widgets: the frame it stands on, in this station's
// archive or a remote station's, stepping and playing both ways, the filters, the archive
// selector, the progress-bar jump, zoom and pan, clearing the archive, and the time search.
// Remote frames are asked for through the links and come back as answers on its viewer port.
// Its timers are flags and intervals the form follows; every wait is such a timer, none pumps
// messages. All on the GUI thread.
#pragma once

#include "view_layout.h"
#include "view_time.h"

#include "archive/archive_context.h"
#include "archive/archive_reader.h"
#include "base/language.h"
#include "base/limits.h"
#include "network/viewer_port.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace station {

class RemStation;

enum class ViewTimer {
    PlayTimer,     // play forwards, PlayInterval or 1 ms
    PlayRewTimer,  // play backwards
    Play1Timer,    // 1 ms: step forwards to the next frame shown
    PlayRew1Timer, // 1 ms: step backwards
    ReqTimer,      // 10000 ms: a remote request unanswered
    SearchTimer,   // 1 ms: one step of the time search
    ZoomPlus,      // 100 ms while the zoom-in button is held
    ZoomMinus,     // 100 ms while the zoom-out button is held
};
inline constexpr int kViewTimerCount = 8;
inline constexpr int kReqTimeoutMs = 10000;
inline constexpr int kZoomTickMs = 100;
inline constexpr int kPB1Max = 1000;

struct ViewTimerState {
    bool On = false;
    int Interval = 1;
    // Counts every start: switched on, or its interval changed while on. A timer stopped and
    // started again within one handler counts too, so the form restarts its timer whenever
    // this moves, not only when it finds its timer stopped.
    std::uint64_t Armed = 0;
};

// The three check lists.
enum class FilterList { Alarm, Request, System };

// The mouse button on `RemBtn`.
enum class RemButton { Left, Right, Other };

// What the viewer uses of the station. Every reference outlives the viewer.
struct ViewHost {
    const LanguageList& Lang;
    // The archive as it stands at each read (layout, folders); its `viewer` is this viewer's
    // positions.
    std::function<archive::ArchiveContext()> Archive;
    std::array<bool, kCameraCount>& RequestFiltr;
    std::array<bool, kCameraCount>& AlarmFiltr;
    std::array<bool, kRemoteStationCount + 1>& SystemFiltr;
    const std::int32_t& PlayInterval;
    const std::array<std::string, kCameraCount + 1>& CamNames; // CP1251
    // Remote station n (1..20), or null while it does not exist.
    std::function<RemStation*(int)> Link;
    // SpeakerOn(frequency), `ms` later SpeakerOff.
    std::function<void(std::uint32_t, std::uint32_t)> Tone;
    std::function<bool(int)> QuerryStatus;
    // The notice window and its freeing.
    std::function<void(const std::string&, const std::string&)> ShowNotice;
    // The notice shown, then `work` run from the window system's loop once the notice is on
    // the screen (a long operation that blocks the loop would otherwise hide it).
    std::function<void(const std::string&, const std::string&, std::function<void()> work)>
        ShowNoticeThen;
    std::function<void()> FreeNotice;
    // After the archive was cleared: the station no longer keeps its crash marker.
    std::function<void()> AfterClear;
    // Frees the playback settings dialog when it is open.
    std::function<void()> FreeAdjPlay;
};

// What the form shows, as the viewer's state sets it.
struct ViewControls {
    bool Image1Visible = false;
    bool Label1Visible = false;
    bool Label1Red = false;
    std::string Label1Text; // CP1251
    bool SearchLabelVisible = false;
    // The notice says that the archive holds nothing readable (rather than that the record
    // under the cursor does not pass the filters).
    bool ArchiveEmpty = false;
    bool PB1Visible = false;
    int PB1Position = 0;
    bool SearchBoxVisible = false;
    // StartAnyPlay disabled the filters, the buttons but Stop and zoom, the file menu, PB1,
    // RemBtn and the search group.
    bool Playing = false;
    bool CLRButEnabled = false;
    // The pickers: DTP2 the date (whole days), DTP1 the time (fraction of a day), kept exactly
    // as the record time they came from.
    double DTP2Date = kPickerFirstDay;
    double DTP1Time = 0;
    ImageRect Image1;
};

// The time search's waits on a remote archive.
enum class SearchStage { None, WaitFirst, WaitLast, Bisect, WaitMid };

class ViewModel {
public:
    explicit ViewModel(ViewHost host);
    ViewModel(const ViewModel&) = delete;
    ViewModel& operator=(const ViewModel&) = delete;

    // ---- State ----
    // The positions the archive writer shifts when it overwrites frames.
    archive::ViewPositions Positions;
    std::int64_t& CurPosition = Positions.cur_position;
    std::int32_t& ViewStation = Positions.view_station;
    std::int64_t& SearchLowPos = Positions.search_low_pos;
    std::int64_t& SearchHighPos = Positions.search_high_pos;
    std::int64_t& SearchPrevPos = Positions.search_prev_pos;
    double CurTime = 0;
    std::int64_t ReqPosition = 0;
    double JumpPercent = 0;
    std::uint8_t EndRequest = 0;
    std::uint8_t StartRequest = 0;
    std::uint8_t JumpRequest = 0;
    std::uint8_t ReloadRequest = 0;
    std::uint8_t SearchRequest = 0;
    double ZoomFactor = kZoomMin;
    double PanX = 0;
    double PanY = 0;
    std::int32_t LastPicWidth = 1;
    std::int32_t LastPicHeight = 1;
    double SearchTarget = 0;
    double SearchLowTime = 0;
    double SearchHighTime = 0;

    ViewControls Controls;
    // Image1's picture, with the zone frame of an alarm record; its revision counts changes.
    archive::Picture Image;
    std::uint64_t ImageRevision = 0;
    // The record of the frame read last.
    archive::FrameRecord Record;
    int PanelWidth = 0;
    int PanelHeight = 0;

    const ViewTimerState& Timer(ViewTimer t) const { return timers_[index(t)]; }
    bool TimerOn(ViewTimer t) const { return Timer(t).On; }
    SearchStage Search() const { return search_; }
    // Label5: line 171 for this station, else the station's number.
    std::string Label5Text() const;
    // The items of a check list and their checks.
    std::vector<std::string> FilterItems(FilterList list) const;
    std::vector<bool> FilterChecks(FilterList list) const;

    // Called after every change the viewer makes on its own (answers, timers).
    std::function<void()> Changed;

    const LanguageList& Lang() const { return host_.Lang; }

    // The links' port: answers and the filters this station's requests carry.
    ViewerPort& Port() { return port_; }

    // ---- Operations ----
    void FormCreate();
    void FormShow();
    void FormHide();
    std::int32_t GetCurrentImage();
    void GetRemCurrentImage(std::int16_t mode);
    void GetPositionPlus1();
    void GetPositionMinus1();
    void GetLastPosition();
    void StartAnyPlay();
    void StopAllPlay();
    void ImageReShow();

    // ---- Controls ----
    void LRewButClick();
    void RRewButClick();
    void L1ButClick();
    void R1ButClick();
    void LRevButClick();
    void RRevButClick();
    void StopButClick();
    void FiltrBoxClickCheck(FilterList list, const std::vector<bool>& checks);
    void RemBtnMouseDown(RemButton button);
    void PB1MouseDown(int x, int width);
    void Image1Click(int x, int y);
    void Panel2Resize(int width, int height);
    void ZoomInBtnDown();
    void ZoomInBtnUp();
    void ZoomOutBtnDown();
    void ZoomOutBtnUp();
    // CLRBut: a remote archive only gets the notice (true: done); for the local one the form
    // asks the operator (line 182, caption 156) and calls `ClearArchive` on OK.
    bool CLRButClick();
    std::string ClearQuestion() const;
    std::string ClearCaption() const;
    // Two steps: the notice is shown and the controls are off; once the notice is on the
    // screen the archive is cleared (unless the viewer was hidden meanwhile), the viewer reads
    // again and the notice goes.
    void ClearArchive();
    bool Clearing() const { return clearing_; }
    // The access refresh: the clear button by right 3, off while a play runs.
    void SetClearAllowed(bool allowed);
    // The pickers edited by the operator.
    void SetDTP2Date(double days);
    void SetDTP1Time(double dayFraction);
    void SearchBtnClick();
    // The playback settings moved the interval: the two play timers take it at once.
    void SetPlayTimersInterval(std::int32_t ms);

    // ---- Timers ----
    void Tick(ViewTimer t);
    void PlayTimerTimer();
    void PlayRewTimerTimer();
    void Play1TimerTimer();
    void PlayRew1TimerTimer();
    void ReqTimerTimer();
    void SearchTimerTimer();
    void ZoomPlusTimer();
    void ZoomMinusTimer();

    // ---- Answers ----
    void TakeArchiveAnswer(const ArchAnswerRecord& answer, const archive::Picture* picture,
                           bool fromShownStation);

private:
    class Answers : public ViewerPort {
    public:
        explicit Answers(ViewModel& m) : m_(m) {}
        int ViewStation() const override { return m_.ViewStation; }
        archive::ArchFilters RequestFilters() const override { return m_.filters(); }
        void TakeArchiveAnswer(const ArchAnswerRecord& answer, const archive::Picture* picture,
                               bool fromShownStation) override {
            m_.TakeArchiveAnswer(answer, picture, fromShownStation);
        }

    private:
        ViewModel& m_;
    };

    static std::size_t index(ViewTimer t) { return static_cast<std::size_t>(t); }
    void set_timer(ViewTimer t, bool on);
    void set_interval(ViewTimer t, int ms);
    void changed();
    // The five request flags cleared together.
    void clear_requests();
    // StartAnyPlay and timer `t` on.
    void run_timer(ViewTimer t);
    // A zoom timer's step, held in 1.0..4.0; at a limit the timer `held` stops.
    void zoom_by(double step, ViewTimer held);
    archive::ArchFilters filters() const;
    bool remote() const { return ViewStation != 0; }
    bool shown() const { return !Controls.SearchLabelVisible; }
    // Results -2 and 0 on the controls (remote: the caption's form for a station 0 record).
    void show_record(std::int32_t code, const archive::FrameRecord& record, double percent,
                     archive::Picture* picture, bool remoteCaption);
    void show_nothing();
    std::string caption(const archive::FrameRecord& record, bool remoteCaption) const;
    void set_time(double time);
    // Local steps: a position step that did not move ends the run, and a run that ended on a
    // frame not shown turns round with `turn`.
    bool step_moved(std::int64_t before, ViewTimer turn);
    void not_shown_then(ViewTimer t);
    // GetCurrentImage, then `not_shown_then(t)`.
    void read_then(ViewTimer t);
    // Remote: `flag` set and a request of `mode` posted (true); local: false.
    bool post_remote(std::uint8_t& flag, std::int16_t mode);
    // Remote: the next (direction 1) or previous (-1) frame asked for unless an answer is
    // awaited; false on the local archive.
    bool request_next(int direction);
    // Local: one position step; true when it moved (else the run ended or turned round).
    bool local_step(int direction);
    // A tick of PlayTimer / PlayRewTimer, and of Play1Timer / PlayRew1Timer.
    void play_tick(ViewTimer self, int direction);
    void step_tick(int direction);
    void continue_run(std::int16_t code, std::int64_t position);
    // The time search. `search_resume`: a search waiting for an answer takes its next step
    // (answered or timed out); false when no search waits.
    bool search_resume();
    void search_after_first();
    void search_after_last();
    void search_after_mid();
    void search_not_found();
    void search_found();
    // The second step of `ClearArchive`.
    void clear_shown();

    ViewHost host_;
    Answers port_{*this};
    std::array<ViewTimerState, kViewTimerCount> timers_{};
    SearchStage search_ = SearchStage::None;
    bool clearing_ = false;
    std::int32_t last_read_ = archive::kNothingRead;
};

} // namespace station
