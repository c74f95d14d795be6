/*
 * Runs the recording viewer: it reads frames from the local archive, or posts requests on the link
 * of a remote station and takes its answers, and it decides which run timer goes on next. Buttons
 * set a request flag and then either read locally through read_then or post through post_remote.
 * Tick sends each timer to its handler, and these step, play, time out or bisect. Remote answers
 * enter TakeArchiveAnswer, which shows the record and passes it to continue_run. continue_run
 * picks the next timer from the request flags, the timers still on and whether the answer's
 * Position equals ReqPosition. The time search is a state machine in search_ (WaitFirst, WaitLast,
 * Bisect, WaitMid): locally each stage runs at once, and remotely it resumes on the answer or on
 * the ReqTimer time-out.
 */
#include "view_model.h"

#include "view_time.h"

#include "access/rights.h"
#include "archive/archive_search.h"
#include "archive/archive_writer.h"
#include "network/rem_station.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace station {

namespace {

// Indices into host_.Lang, the language table the captions, filter items and notices are taken
// from.
constexpr int kLineInput = 118;
constexpr int kLineStation = 170;
constexpr int kLineThisStation = 171;
constexpr int kLineRemoteArchive = 180;
constexpr int kLineRemoteNotCleared = 181;
constexpr int kLineClearQuestion = 182;
constexpr int kLineAttention = 156;
constexpr int kLineWait = 165;
constexpr int kLineClearing = 166;

// A percent as the progress bar takes it: NaN gives 0, the rest is held in 0..100.
double HeldPercent(double percent) {
    // std::clamp gives back a NaN unchanged, because every comparison with it is false, so NaN is
    // caught first. Other values are clamped: -5 gives 0 and 250 gives 100.
    if (std::isnan(percent)) {
        return 0;
    }
    return std::clamp(percent, 0.0, 100.0);
}

} // namespace

// FormCreate runs at construction, so the time-out, zoom intervals and clear button are set before
// the first show.
ViewModel::ViewModel(ViewHost host) : host_(std::move(host)) {
    FormCreate();
}

// Armed counts each off-to-on change, so switching a timer on that is already on is not counted as
// a new start.
void ViewModel::set_timer(ViewTimer t, bool on) {
    ViewTimerState& s = timers_[index(t)];
    if (on && !s.On) {
        ++s.Armed;
    }
    s.On = on;
}

// Changing the interval of a running timer counts as a new start. A timer that is off only stores
// the value.
void ViewModel::set_interval(ViewTimer t, int ms) {
    ViewTimerState& s = timers_[index(t)];
    if (s.On && s.Interval != ms) {
        ++s.Armed;
    }
    s.Interval = ms;
}

// continue_run checks these flags in a fixed order, so they are always cleared together.
void ViewModel::clear_requests() {
    EndRequest = StartRequest = JumpRequest = ReloadRequest = SearchRequest = 0;
}

// Every start of a run disables the clear button before the timer goes on.
void ViewModel::run_timer(ViewTimer t) {
    StartAnyPlay();
    set_timer(t, true);
}

// Changed is optional. It fires after each answer and after a clear that ran from a notice
// callback.
void ViewModel::changed() {
    if (Changed) {
        Changed();
    }
}

// Built anew for each read, so a change in FiltrBoxClickCheck takes effect on the next read.
archive::ArchFilters ViewModel::filters() const {
    archive::ArchFilters f;
    f.request = host_.RequestFiltr;
    f.alarm = host_.AlarmFiltr;
    f.system = host_.SystemFiltr;
    return f;
}

// Station 0 is this station and gets its text line. Remote stations show their number.
std::string ViewModel::Label5Text() const {
    return ViewStation == 0 ? host_.Lang[kLineThisStation] : std::to_string(ViewStation);
}

// The System list has this station first, then stations 1..kRemoteStationCount. Every other list
// has one item per camera 1..kCameraCount.
std::vector<std::string> ViewModel::FilterItems(FilterList list) const {
    std::vector<std::string> items;
    if (list == FilterList::System) {
        items.push_back(host_.Lang[kLineThisStation]);
        for (int n = 1; n <= kRemoteStationCount; ++n) {
            items.push_back(host_.Lang[kLineStation] + " " + std::to_string(n));
        }
        return items;
    }
    for (int c = 1; c <= kCameraCount; ++c) {
        items.push_back(host_.Lang[kLineInput] + " " + std::to_string(c));
    }
    return items;
}

// System breaks out of the switch to the final return.
std::vector<bool> ViewModel::FilterChecks(FilterList list) const {
    switch (list) {
    case FilterList::Alarm:
        return std::vector<bool>(host_.AlarmFiltr.begin(), host_.AlarmFiltr.end());
    case FilterList::Request:
        return std::vector<bool>(host_.RequestFiltr.begin(), host_.RequestFiltr.end());
    case FilterList::System:
        break;
    }
    return std::vector<bool>(host_.SystemFiltr.begin(), host_.SystemFiltr.end());
}

// ---- Life cycle ----

void ViewModel::FormCreate() {
    ViewStation = 0;
    JumpPercent = 0;
    clear_requests();
    // The request time-out is set once here. The tests expect 10000 ms.
    set_interval(ViewTimer::ReqTimer, kReqTimeoutMs);
    Controls.CLRButEnabled = RightGranted(host_.QuerryStatus, kRightClearArchive);
    set_interval(ViewTimer::ZoomPlus, kZoomTickMs);
    set_interval(ViewTimer::ZoomMinus, kZoomTickMs);
}

void ViewModel::FormShow() {
    Positions.visible = true;
    JumpPercent = 0;
    clear_requests();
    // The last picture size starts at 1 x 1, so the first rescale of the pan in show_record
    // divides by 1, not by 0, and a pan of 0 stays 0.
    ZoomFactor = kZoomMin;
    PanX = PanY = 0;
    LastPicWidth = LastPicHeight = 1;
    Controls.Label1Red = false;
    // The play intervals stay at 1 ms until a play button sets host_.PlayInterval.
    set_interval(ViewTimer::PlayTimer, 1);
    set_interval(ViewTimer::PlayRewTimer, 1);
    CurPosition = 0;
    // A remote station is asked for its last frame (mode 2, flagged as an end request). Locally
    // the last position is read, and PlayRew1Timer steps back when nothing is shown.
    if (remote()) {
        EndRequest = 1;
        GetRemCurrentImage(2);
    } else {
        GetLastPosition();
        GetCurrentImage();
        not_shown_then(ViewTimer::PlayRew1Timer);
    }
    ImageReShow();
}

void ViewModel::FormHide() {
    set_timer(ViewTimer::ZoomPlus, false);
    set_timer(ViewTimer::ZoomMinus, false);
    // Stopping also ends a search and clears the request flags, so an answer that arrives after
    // hiding finds nothing to continue.
    StopAllPlay();
    if (host_.FreeAdjPlay) {
        host_.FreeAdjPlay();
    }
    Positions.visible = false;
}

// ---- Reading ----

void ViewModel::set_time(double time) {
    // A time the pickers cannot show (a remote station's, or a broken record) leaves the time
    // and the pickers as they are.
    if (!PickerTime(time)) {
        return;
    }
    // The date is the whole part and the time of day the fraction: 45000.25 gives date 45000 and
    // time 0.25.
    CurTime = time;
    Controls.DTP2Date = std::floor(time);
    Controls.DTP1Time = time - std::floor(time);
}

// Three forms. A record that carries a station number names it. A remote caption gives the input
// line and the camera number. A local record gives the camera's name.
std::string ViewModel::caption(const archive::FrameRecord& record, bool remoteCaption) const {
    const std::string time = DateTimeText(record.time);
    const std::string camera = std::to_string(record.camera);
    if (record.station > 0) {
        return time + " " + std::to_string(record.station) + " : " + host_.Lang[kLineInput] + " " +
               camera;
    }
    if (remoteCaption) {
        return time + " " + host_.Lang[kLineInput] + " " + camera;
    }
    // A camera outside 1..16 has no name: its number stands.
    if (record.camera < 1 || record.camera > kCameraCount) {
        return time + " " + camera;
    }
    // CamNames is indexed by the camera number itself, 1..kCameraCount.
    return time + " " + host_.CamNames[static_cast<std::size_t>(record.camera)];
}

// The bar scales the held percent to kPB1Max. The tests expect 37.5 to give 375.
void ViewModel::show_record(std::int32_t code, const archive::FrameRecord& record, double percent,
                            archive::Picture* picture, bool remoteCaption) {
    Record = record;
    Controls.PB1Visible = true;
    Controls.PB1Position = static_cast<int>(kPB1Max * HeldPercent(percent) / 100);
    Controls.Label1Red = record.alarm != 0;
    set_time(record.time);
    Controls.SearchBoxVisible = true;
    Controls.ArchiveEmpty = false;
    // A filtered-out frame updates the time and the bar but keeps the old image and caption, and
    // it shows the search label instead.
    if (code == archive::kFilteredOut) {
        Controls.SearchLabelVisible = true;
        return;
    }
    Controls.Label1Visible = true;
    Controls.SearchLabelVisible = false;
    if (picture != nullptr) {
        // The picture is moved in, so the caller's picture is left moved-from. The zone frame is
        // drawn only on alarm records, and ImageRevision marks that the image changed.
        Image = std::move(*picture);
        if (record.alarm != 0) {
            DrawZoneFrame(Image, record);
        }
        ++ImageRevision;
    }
    Controls.Label1Text = caption(record, remoteCaption);
    Controls.Image1Visible = true;
    const int w = Image.width;
    const int h = Image.height;
    if (w > 0 && h > 0) {
        // The pan centre is scaled to the new size: PanX 8 on a width of 16 becomes 16 on a width
        // of 32.
        if (w != LastPicWidth || h != LastPicHeight) {
            PanX = w * PanX / LastPicWidth;
            PanY = h * PanY / LastPicHeight;
        }
        LastPicWidth = w;
        LastPicHeight = h;
    }
    ImageReShow();
}

void ViewModel::show_nothing() {
    Controls.Image1Visible = false;
    Controls.Label1Visible = false;
    Controls.PB1Visible = false;
    Controls.SearchBoxVisible = false;
    Controls.SearchLabelVisible = true;
    Controls.ArchiveEmpty = true;
}

// ArchiveError counts as nothing read. last_read_ keeps the raw code for step_moved. Codes other
// than found, filtered-out and nothing-read return kNothingRead and leave the display unchanged.
std::int32_t ViewModel::GetCurrentImage() {
    archive::Picture picture;
    archive::FrameRecord record;
    double percent = 0;
    std::int32_t r = archive::kNothingRead;
    try {
        const archive::ArchiveContext ctx = host_.Archive();
        r = ctx.settings.cyclic
                ? archive::ArchReadCyclic(ctx, CurPosition, filters(), &picture, &record, &percent)
                : archive::ArchReadLinear(ctx, CurPosition, filters(), &picture, &record, &percent);
    } catch (const archive::ArchiveError&) {
        r = archive::kNothingRead;
    }
    last_read_ = r;
    switch (r) {
    case archive::kFilteredOut:
    case archive::kFound:
        show_record(r, record, percent, &picture, false);
        return r;
    case archive::kNothingRead:
        show_nothing();
        return r;
    default:
        return archive::kNothingRead;
    }
}

// ReqPosition records what was asked for, so continue_run can tell whether the answer moved.
// Without a link nothing is sent and the ReqTimer times the request out. The modes the tests show:
// 0 reload or start, 1 next, -1 previous, 2 end, 3 jump by percent.
void ViewModel::GetRemCurrentImage(std::int16_t mode) {
    ReqPosition = CurPosition;
    if (RemStation* link = host_.Link ? host_.Link(ViewStation) : nullptr) {
        link->ArchRequestPercent = JumpPercent;
        link->ArchRequestPos = CurPosition;
        link->ArchRequestMode = mode;
        link->ArchRequestPending = 1;
    }
    StartAnyPlay();
    Controls.SearchLabelVisible = true;
    Controls.ArchiveEmpty = false;
    set_timer(ViewTimer::ReqTimer, true);
}

namespace {
// When the archive throws, position keeps its value, and step_moved then treats the step as not
// moved.
template <typename Step> void Move(const ViewHost& host, std::int64_t& position, Step step) {
    try {
        position = step(host.Archive(), position);
    } catch (const archive::ArchiveError&) {
        // The program folder cannot be entered: the position stays.
    }
}
} // namespace

void ViewModel::GetPositionPlus1() {
    Move(host_, CurPosition, archive::ArchNextPos);
}

void ViewModel::GetPositionMinus1() {
    Move(host_, CurPosition, archive::ArchPrevPos);
}

void ViewModel::GetLastPosition() {
    Move(host_, CurPosition, archive::ArchLastPos);
}

void ViewModel::StartAnyPlay() {
    Controls.Playing = true;
    Controls.CLRButEnabled = false;
}

// Only the run timers stop; the zoom timers do not. The image and caption stay visible only if the
// last result was a frame and not the search label.
void ViewModel::StopAllPlay() {
    for (ViewTimer t : {ViewTimer::SearchTimer, ViewTimer::PlayTimer, ViewTimer::Play1Timer,
                        ViewTimer::PlayRewTimer, ViewTimer::PlayRew1Timer, ViewTimer::ReqTimer}) {
        set_timer(t, false);
    }
    search_ = SearchStage::None;
    clear_requests();
    Controls.Playing = false;
    Controls.CLRButEnabled = RightGranted(host_.QuerryStatus, kRightClearArchive);
    Controls.Image1Visible = !Controls.SearchLabelVisible;
    Controls.Label1Visible = !Controls.SearchLabelVisible;
}

void ViewModel::ImageReShow() {
    LayOutImage(Image.width, Image.height, PanelWidth, PanelHeight, ZoomFactor, PanX, PanY,
                Controls.Image1);
}

// ---- Buttons ----

void ViewModel::not_shown_then(ViewTimer t) {
    // Arms t only when shown() is false, so a read that showed no frame goes on stepping in that
    // direction.
    if (!shown()) {
        run_timer(t);
    }
}

void ViewModel::read_then(ViewTimer t) {
    GetCurrentImage();
    not_shown_then(t);
}

// Returns false for the local archive, so the callers fall through to their local read.
bool ViewModel::post_remote(std::uint8_t& flag, std::int16_t mode) {
    if (!remote()) {
        return false;
    }
    flag = 1;
    GetRemCurrentImage(mode);
    return true;
}

// Locally, a first frame that is filtered out makes Play1Timer step forward until one passes.
void ViewModel::LRewButClick() {
    CurPosition = 0;
    if (post_remote(StartRequest, 0)) {
        return;
    }
    read_then(ViewTimer::Play1Timer);
}

void ViewModel::RRewButClick() {
    if (post_remote(EndRequest, 2)) {
        return;
    }
    GetLastPosition();
    read_then(ViewTimer::PlayRew1Timer);
}

void ViewModel::R1ButClick() {
    run_timer(ViewTimer::Play1Timer);
}

void ViewModel::L1ButClick() {
    run_timer(ViewTimer::PlayRew1Timer);
}

// The interval is stored while the timer is off, so the start below counts only once in Armed.
void ViewModel::RRevButClick() {
    set_interval(ViewTimer::PlayTimer, host_.PlayInterval);
    run_timer(ViewTimer::PlayTimer);
}

void ViewModel::LRevButClick() {
    set_interval(ViewTimer::PlayRewTimer, host_.PlayInterval);
    run_timer(ViewTimer::PlayRewTimer);
}

void ViewModel::StopButClick() {
    StopAllPlay();
}

// Copies as many checks as both sides hold. Extra checks are ignored, and missing ones leave the
// tail as it was. The reload is at the current position.
void ViewModel::FiltrBoxClickCheck(FilterList list, const std::vector<bool>& checks) {
    auto copy = [&checks](auto& table) {
        for (std::size_t i = 0; i < table.size() && i < checks.size(); ++i) {
            table[i] = checks[i];
        }
    };
    switch (list) {
    case FilterList::Alarm:
        copy(host_.AlarmFiltr);
        break;
    case FilterList::Request:
        copy(host_.RequestFiltr);
        break;
    case FilterList::System:
        copy(host_.SystemFiltr);
        break;
    }
    if (post_remote(ReloadRequest, 0)) {
        return;
    }
    read_then(ViewTimer::Play1Timer);
}

// Cycles ViewStation through 0..kRemoteStationCount with wrap-around: Left at kRemoteStationCount
// gives 0, Right at 0 gives kRemoteStationCount. Any other button only reloads from position 0.
void ViewModel::RemBtnMouseDown(RemButton button) {
    Controls.Label1Text.clear();
    Controls.Image1Visible = false;
    if (button == RemButton::Left) {
        ViewStation = ViewStation >= kRemoteStationCount ? 0 : ViewStation + 1;
    } else if (button == RemButton::Right) {
        ViewStation = ViewStation <= 0 ? kRemoteStationCount : ViewStation - 1;
    }
    CurPosition = 0;
    if (post_remote(ReloadRequest, 0)) {
        return;
    }
    GetCurrentImage();
}

void ViewModel::PB1MouseDown(int x, int width) {
    if (width <= 0) {
        return;
    }
    // x 25 on a width of 100 gives 25 %. A width of zero or below is ignored above.
    JumpPercent = static_cast<double>(x) * 100 / width;
    if (post_remote(JumpRequest, 3)) {
        return;
    }
    // If the archive throws, the position stays and the frame there is read again.
    try {
        CurPosition = archive::ArchPercentPos(host_.Archive(), CurPosition, JumpPercent);
    } catch (const archive::ArchiveError&) {
    }
    read_then(ViewTimer::Play1Timer);
}

void ViewModel::Image1Click(int x, int y) {
    PanAtClick(x, y, Image.width, Image.height, Controls.Image1, PanX, PanY);
    ImageReShow();
}

void ViewModel::Panel2Resize(int width, int height) {
    PanelWidth = width;
    PanelHeight = height;
    ImageReShow();
}

// At either limit the factor is clamped and the held timer stops, which ends the auto-repeat.
void ViewModel::zoom_by(double step, ViewTimer held) {
    ZoomFactor += step;
    if (ZoomFactor >= kZoomMax || ZoomFactor <= kZoomMin) {
        ZoomFactor = std::clamp(ZoomFactor, kZoomMin, kZoomMax);
        set_timer(held, false);
    }
    ImageReShow();
}

// A press zooms one step at once, then ZoomPlus repeats it every kZoomTickMs until release or the
// limit.
void ViewModel::ZoomInBtnDown() {
    ZoomFactor = std::min(ZoomFactor + kZoomStep, kZoomMax);
    ImageReShow();
    set_timer(ViewTimer::ZoomPlus, true);
}

void ViewModel::ZoomInBtnUp() {
    set_timer(ViewTimer::ZoomPlus, false);
}

void ViewModel::ZoomOutBtnDown() {
    ZoomFactor = std::max(ZoomFactor - kZoomStep, kZoomMin);
    ImageReShow();
    set_timer(ViewTimer::ZoomMinus, true);
}

void ViewModel::ZoomOutBtnUp() {
    set_timer(ViewTimer::ZoomMinus, false);
}

void ViewModel::ZoomPlusTimer() {
    zoom_by(kZoomStep, ViewTimer::ZoomPlus);
}

void ViewModel::ZoomMinusTimer() {
    zoom_by(-kZoomStep, ViewTimer::ZoomMinus);
}

// Returns true while a clear runs or for a remote station (after the notice). It returns false
// only for the local archive when no clear is running.
bool ViewModel::CLRButClick() {
    if (clearing_) {
        return true;
    }
    if (!remote()) {
        return false;
    }
    if (host_.ShowNotice) {
        host_.ShowNotice(host_.Lang[kLineRemoteArchive], host_.Lang[kLineRemoteNotCleared]);
    }
    return true;
}

std::string ViewModel::ClearQuestion() const {
    return host_.Lang[kLineClearQuestion];
}

std::string ViewModel::ClearCaption() const {
    return host_.Lang[kLineAttention];
}

// clearing_ blocks a second clear. With ShowNoticeThen the clear runs in the notice's callback,
// and changed() reports it afterwards.
void ViewModel::ClearArchive() {
    if (clearing_) {
        return;
    }
    clearing_ = true;
    StartAnyPlay();
    if (host_.ShowNoticeThen) {
        host_.ShowNoticeThen(host_.Lang[kLineWait], host_.Lang[kLineClearing], [this] {
            clear_shown();
            changed();
        });
    } else {
        clear_shown();
    }
}

// The archive is cleared only while the viewer is visible, and an ArchiveError leaves it as it
// was. StopAllPlay then restores the clear button from the rights.
void ViewModel::clear_shown() {
    clearing_ = false;
    if (Positions.visible) {
        try {
            archive::ArchiveContext ctx = host_.Archive();
            archive::ArchClear(ctx, host_.AfterClear);
        } catch (const archive::ArchiveError&) {
            // The program folder cannot be entered: nothing was cleared.
        }
        CurPosition = 0;
        GetCurrentImage();
    }
    StopAllPlay();
    if (host_.FreeNotice) {
        host_.FreeNotice();
    }
}

// While anything plays, the button stays disabled whatever the rights say.
void ViewModel::SetClearAllowed(bool allowed) {
    Controls.CLRButEnabled = allowed && !Controls.Playing;
}

// A day the pickers cannot show is ignored, as in set_time.
void ViewModel::SetDTP2Date(double days) {
    if (PickerTime(days)) {
        Controls.DTP2Date = std::floor(days);
    }
}

// Only a fraction in [0, 1) is taken, so NaN, infinity and whole days are dropped.
void ViewModel::SetDTP1Time(double dayFraction) {
    if (std::isfinite(dayFraction) && dayFraction >= 0 && dayFraction < 1) {
        Controls.DTP1Time = dayFraction;
    }
}

void ViewModel::SetPlayTimersInterval(std::int32_t ms) {
    set_interval(ViewTimer::PlayTimer, ms);
    set_interval(ViewTimer::PlayRewTimer, ms);
}

// ---- Play timers ----

void ViewModel::Tick(ViewTimer t) {
    // The handlers in the order of `ViewTimer`.
    using Handler = void (ViewModel::*)();
    // Entries must follow the order of ViewTimer. The static_assert checks only their count.
    static constexpr Handler kTicks[] = {
        &ViewModel::PlayTimerTimer,     &ViewModel::PlayRewTimerTimer, &ViewModel::Play1TimerTimer,
        &ViewModel::PlayRew1TimerTimer, &ViewModel::ReqTimerTimer,     &ViewModel::SearchTimerTimer,
        &ViewModel::ZoomPlusTimer,      &ViewModel::ZoomMinusTimer};
    static_assert(std::size(kTicks) == kViewTimerCount);
    (this->*kTicks[index(t)])();
}

// A step that did not move has reached an end. The run stops and, when a frame was readable, turns
// round with a single step in the other direction.
bool ViewModel::step_moved(std::int64_t before, ViewTimer turn) {
    if (CurPosition != before) {
        return true;
    }
    StopAllPlay();
    // An archive with nothing readable (empty, no index) has no frame to turn round to: the
    // run ends instead of running between its ends for ever.
    if (last_read_ != archive::kNothingRead) {
        not_shown_then(turn);
    }
    return false;
}

// Returns true for any remote station, whether or not a request was sent, so the local step never
// runs for it.
bool ViewModel::request_next(int direction) {
    if (!remote()) {
        return false;
    }
    // One request at a time: the tick only asks while no answer is awaited.
    if (!TimerOn(ViewTimer::ReqTimer)) {
        GetRemCurrentImage(static_cast<std::int16_t>(direction));
    }
    return true;
}

bool ViewModel::local_step(int direction) {
    const std::int64_t before = CurPosition;
    direction > 0 ? GetPositionPlus1() : GetPositionMinus1();
    // A forward step that cannot move turns to PlayRew1Timer, and a backward one to Play1Timer.
    return step_moved(before, direction > 0 ? ViewTimer::PlayRew1Timer : ViewTimer::Play1Timer);
}

void ViewModel::play_tick(ViewTimer self, int direction) {
    if (!request_next(direction) && local_step(direction)) {
        const std::int32_t r = GetCurrentImage();
        // A shown frame keeps the play pace. A filtered-out frame drops the interval to 1 ms so
        // filtered frames are skipped quickly.
        set_interval(self, r == archive::kFound ? host_.PlayInterval : 1);
    }
}

void ViewModel::step_tick(int direction) {
    // A single step stops on the first frame found. Filtered-out frames let the timer step on.
    if (!request_next(direction) && local_step(direction) && GetCurrentImage() == archive::kFound) {
        StopAllPlay();
    }
}

void ViewModel::PlayTimerTimer() {
    play_tick(ViewTimer::PlayTimer, 1);
}

void ViewModel::PlayRewTimerTimer() {
    play_tick(ViewTimer::PlayRewTimer, -1);
}

void ViewModel::Play1TimerTimer() {
    step_tick(1);
}

void ViewModel::PlayRew1TimerTimer() {
    step_tick(-1);
}

// The time-out withdraws the request on every link, not only the shown one, and resets its
// position to CurPosition.
void ViewModel::ReqTimerTimer() {
    set_timer(ViewTimer::ReqTimer, false);
    if (host_.Link) {
        for (int n = 1; n <= kRemoteStationCount; ++n) {
            if (RemStation* link = host_.Link(n)) {
                link->ArchRequestPos = CurPosition;
                link->ArchRequestPending = 0;
            }
        }
    }
    // A search waiting for its answer goes on with the position and time it has.
    if (!search_resume()) {
        StopAllPlay();
    }
}

// ---- Answers ----

void ViewModel::TakeArchiveAnswer(const ArchAnswerRecord& answer, const archive::Picture* picture,
                                  bool fromShownStation) {
    // A nothing-read answer hides the picture from any station. Found and filtered-out answers
    // change the display only from the shown station while ViewStation is valid.
    if (answer.Code == archive::kNothingRead) {
        show_nothing();
    } else if ((answer.Code == archive::kFound || answer.Code == archive::kFilteredOut) &&
               fromShownStation && ValidRemote(ViewStation)) {
        CurPosition = answer.Position;
        archive::Picture copy;
        // Copied because show_record moves the picture in. A filtered-out answer passes no
        // picture.
        if (answer.Code == archive::kFound && picture != nullptr) {
            copy = *picture;
        }
        show_record(answer.Code, answer.Record, answer.Percent,
                    answer.Code == archive::kFound && picture != nullptr ? &copy : nullptr, true);
    }
    // Every answer ends the wait and continues the run, even one that changed nothing on screen.
    set_timer(ViewTimer::ReqTimer, false);
    continue_run(answer.Code, answer.Position);
    changed();
}

// The flags are checked before the timers, so an end, start, jump or reload request decides first.
void ViewModel::continue_run(std::int16_t code, std::int64_t position) {
    // The search's own answers carry it on; nothing else ends it but Stop, hiding or the end.
    if (search_resume()) {
        return;
    }
    const bool found = code == archive::kFound;
    const bool same = ReqPosition == position;
    if (EndRequest != 0) {
        // The end answer is found: stop. The end frame is filtered out: step back to the nearest
        // frame that passes.
        found ? StopAllPlay() : set_timer(ViewTimer::PlayRew1Timer, true);
    } else if (StartRequest != 0) {
        found ? StopAllPlay() : set_timer(ViewTimer::Play1Timer, true);
    } else if (TimerOn(ViewTimer::Play1Timer) || TimerOn(ViewTimer::PlayRew1Timer)) {
        const ViewTimer turn =
            TimerOn(ViewTimer::Play1Timer) ? ViewTimer::PlayRew1Timer : ViewTimer::Play1Timer;
        // For a single step: a found frame stops. A filtered frame at a new position keeps the
        // timer for the next ask. A filtered frame at the same position is an end, so the step
        // turns round.
        if (found || same) {
            StopAllPlay();
        }
        if (!found && same) {
            run_timer(turn);
        }
    } else if (TimerOn(ViewTimer::PlayTimer) || TimerOn(ViewTimer::PlayRewTimer)) {
        const ViewTimer play =
            TimerOn(ViewTimer::PlayTimer) ? ViewTimer::PlayTimer : ViewTimer::PlayRewTimer;
        const ViewTimer turn =
            play == ViewTimer::PlayTimer ? ViewTimer::PlayRew1Timer : ViewTimer::Play1Timer;
        // The same position means play reached an end. A found frame ends idle, and a filtered one
        // turns. The interval is set even after the stop: PlayInterval after a frame, 1 ms after a
        // filtered one.
        if (same) {
            StopAllPlay();
            if (!found) {
                run_timer(turn);
            }
        }
        set_interval(play, found ? host_.PlayInterval : 1);
    } else if (JumpRequest != 0 || ReloadRequest != 0) {
        found ? StopAllPlay() : set_timer(ViewTimer::Play1Timer, true);
    } else if (SearchRequest != 0) {
        StopAllPlay();
    }
}

// ---- Time search ----

void ViewModel::SearchBtnClick() {
    StartAnyPlay();
    // The target is the picker date plus the picker time. The search starts at position 0.
    SearchTarget = Controls.DTP2Date + Controls.DTP1Time;
    CurPosition = 0;
    if (remote()) {
        search_ = SearchStage::WaitFirst;
        SearchRequest = 1;
        GetRemCurrentImage(0);
        return;
    }
    search_ = SearchStage::WaitFirst;
    GetCurrentImage();
    search_after_first();
}

// Only the three waiting stages resume. Bisect is driven by SearchTimer instead.
bool ViewModel::search_resume() {
    if (search_ != SearchStage::WaitFirst && search_ != SearchStage::WaitLast &&
        search_ != SearchStage::WaitMid) {
        return false;
    }
    clear_requests();
    if (search_ == SearchStage::WaitFirst) {
        search_after_first();
    } else if (search_ == SearchStage::WaitLast) {
        search_after_last();
    } else {
        search_after_mid();
    }
    return true;
}

void ViewModel::search_after_first() {
    SearchLowPos = CurPosition;
    SearchLowTime = CurTime;
    // A target before the first frame cannot be found. The viewer stays on that frame.
    if (SearchTarget < SearchLowTime) {
        return search_not_found();
    }
    search_ = SearchStage::WaitLast;
    // Remotely the last frame is asked for (mode 2) and the search waits in WaitLast.
    if (post_remote(SearchRequest, 2)) {
        return;
    }
    GetLastPosition();
    GetCurrentImage();
    search_after_last();
}

void ViewModel::search_after_last() {
    SearchHighPos = CurPosition;
    SearchHighTime = CurTime;
    // A target after the last frame cannot be found. Otherwise the bisection starts with
    // SearchPrevPos at the low end.
    if (SearchTarget > SearchHighTime) {
        return search_not_found();
    }
    SearchPrevPos = SearchLowPos;
    search_ = SearchStage::Bisect;
    set_timer(ViewTimer::SearchTimer, true);
}

void ViewModel::SearchTimerTimer() {
    set_timer(ViewTimer::SearchTimer, false);
    if (search_ != SearchStage::Bisect) {
        return;
    }
    // While a remote request is still out, the timer re-arms and waits instead of sending a second
    // request.
    if (remote() && TimerOn(ViewTimer::ReqTimer)) {
        set_timer(ViewTimer::SearchTimer, true);
        return;
    }
    CurPosition = Midpoint(SearchLowPos, SearchHighPos);
    if (remote()) {
        search_ = SearchStage::WaitMid;
        SearchRequest = 1;
        GetRemCurrentImage(0);
        return;
    }
    GetCurrentImage();
    search_after_mid();
}

void ViewModel::search_after_mid() {
    // The search ends when a midpoint repeats. With low 4 and high 5, Midpoint gives 4 again. A
    // frame whose time equals the target moves neither bound, so its midpoint also repeats.
    if (CurPosition == SearchPrevPos) {
        return search_found();
    }
    SearchPrevPos = CurPosition;
    if (CurTime < SearchTarget) {
        SearchLowPos = CurPosition;
        SearchLowTime = CurTime;
    } else if (CurTime > SearchTarget) {
        SearchHighPos = CurPosition;
        SearchHighTime = CurTime;
    }
    search_ = SearchStage::Bisect;
    set_timer(ViewTimer::SearchTimer, true);
}

// The search stops on the first or last frame read, with two Tone calls.
void ViewModel::search_not_found() {
    StopAllPlay();
    if (host_.Tone) {
        host_.Tone(300, 200);
        host_.Tone(250, 200);
    }
}

void ViewModel::search_found() {
    StopAllPlay();
    // Locally a found frame that is not shown steps forward to one that is. Four pairs of Tone
    // calls follow, eight in all, as the tests count.
    if (!remote()) {
        not_shown_then(ViewTimer::Play1Timer);
    }
    if (host_.Tone) {
        for (int i = 0; i < 4; ++i) {
            host_.Tone(2000, 50);
            host_.Tone(2500, 50);
        }
    }
}

} // namespace station
