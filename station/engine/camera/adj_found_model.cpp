/*
 * Implements the dialog model without widgets. Each handler checks its input, mirrors it into the
 * shown controls `c_` and writes it straight into the camera window, which is looked up afresh
 * through the slot. FormShow must run first: it loads the controls from the window, takes the undo
 * copy and the point backup, and marks the dialog note as open for this slot. The first
 * Timer1Timer tick then sets `ready_`, and after that `used` counts changes and writes log lines.
 * OK only settles the sound-file text and logs, Cancel writes the undo copy back, and FormDestroy
 * logs the closing and releases the dialog note.
 */
#include "adj_found_model.h"

#include "adj_found_lines.h"
#include "access/rights.h"
#include "base/dialog_log.h"

#include <win32/dialogs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace station {

namespace L = adj_found_lines;

namespace {

constexpr UINT kBeep = 0xFFFF;
constexpr int kGridRows = 50;
constexpr int kGridColumns = 80;
constexpr int kCameraItems = kCameraCount;
constexpr int kDefaultSaturation = 128;
constexpr int kDefaultHue = 0;

void beep() {
    MessageBeep(kBeep);
}

// An empty string passes, so callers must handle empty text themselves; EditChange and ChSelect
// both do.
bool all_digits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

} // namespace

// snprintf bounds the write to the 32-byte buffer, so a value too large for it comes back
// truncated rather than overflowing.
std::string OneDecimalText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Writes 50 x 80 = 4000 points row by row, so PointX and PointY need room for 4000 entries; any
// earlier points are replaced.
void StandardPointGrid(DetectionFields& d) {
    d.PointCount = 0;
    for (int i = 1; i <= kGridRows; ++i) {
        for (int j = 1; j <= kGridColumns; ++j) {
            const auto k = static_cast<std::size_t>(d.PointCount);
            // Columns are 12.5 apart and truncated: j = 1 gives 6, j = 2 gives 18 (18.5 cut), j =
            // 80 gives 993.
            d.PointX[k] = static_cast<std::int32_t>((j - 1) * 12.5 + 6);
            // Rows are 20 apart: i = 1 gives 11, i = 50 gives 991.
            d.PointY[k] = 20 * i - 9;
            ++d.PointCount;
        }
    }
}

// Each rule holds the longest text allowed, the least and greatest value, and the text put back
// when the edit is emptied or refused.
const AdjFoundModel::EditRule& AdjFoundModel::RuleOf(Edit e) {
    static constexpr EditRule kRules[] = {
        {2, 1, 8, "1"},    // OutputPinEd
        {2, 0, 1, "0"},    // StateEd
        {2, 0, 60, "0"},   // AlarmOutputTimeEd
        {2, 1, 16, "1"},   // AlarmInputNumberEd
        {2, 0, 1, "0"},    // AlarmInputStateEd
        {4, 5, 3600, "5"}, // MinimizeTimeEd
    };
    // The table is indexed by the Edit value, so its rows must stay in the enum's order (row 5 is
    // MinimizeTime: up to 4 digits, 5..3600, "5").
    return kRules[static_cast<std::size_t>(e)];
}

// Until load runs, every edit's last accepted text is its rule's empty text, so a refused paste
// still has something to fall back to.
AdjFoundModel::AdjFoundModel(Ports ports, std::int32_t slot)
    : ports_(std::move(ports)), slot_(slot) {
    for (std::size_t i = 0; i < edit_text_.size(); ++i) {
        edit_text_[i] = RuleOf(static_cast<Edit>(i)).Empty;
    }
}

// Returns null once the slot no longer holds a window; every handler checks for this and then
// leaves the window alone.
ChanelWindow* AdjFoundModel::Window() const {
    return ports_.Slots.Used(slot_);
}

std::string AdjFoundModel::Caption() const {
    return Lang()[L::kSettings];
}

// Item i reads as input i + 1, matching CamIndex = CamNumber - 1.
std::vector<std::string> AdjFoundModel::CamItems() const {
    std::vector<std::string> items;
    for (int n = 1; n <= kCameraItems; ++n) {
        items.push_back(Lang()[L::kInput] + " " + std::to_string(n));
    }
    return items;
}

std::vector<std::string> AdjFoundModel::RemItems() const {
    // Item 0 is this station and item n is remote station n, so the list has kRemoteStationCount +
    // 1 entries and the index equals RemNumber.
    std::vector<std::string> items{Lang()[L::kThisStation]};
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        items.push_back(Lang()[L::kStation] + " " + std::to_string(n));
    }
    return items;
}

std::string AdjFoundModel::ThresholdText() const {
    // Maps 0..255 onto percent: 255 shows "100.0%", 128 shows "50.2%".
    return OneDecimalText(c_.Threshold / 2.55) + "%";
}

std::string AdjFoundModel::SigmaText() const {
    // The bar holds ten times the factor: position 25 shows "2.5".
    return OneDecimalText(c_.SigmaPos / 10.0);
}

std::string AdjFoundModel::ObjectSizeText() const {
    // Tenths of a percent: 125 shows "12.5%".
    return OneDecimalText(c_.ObjectSize / 10.0) + "%";
}

std::string AdjFoundModel::title(const ChanelWindow& w) const {
    return Lang()[L::kSettings] + " : " + w.Caption();
}

std::string AdjFoundModel::group_text(int group, int control) const {
    return Lang()[group] + ", " + Lang()[control];
}

// Before the first timer tick this does nothing, so the control events raised while the form loads
// never mark a change. With empty text it marks the change but logs no line.
void AdjFoundModel::used(const std::string& logText) {
    if (!ready_) {
        return;
    }
    modified_ = true;
    if (!logText.empty()) {
        LogDialogButton(ports_.Base, logText);
    }
}

// ---- Showing, timer, OK, Cancel, destruction ----

void AdjFoundModel::load(const ChanelWindow& w) {
    // Every value is clamped into its control's range, so an out-of-range window field is shown at
    // the nearest limit without being written back.
    const DetectionFields& d = w.Detection;
    c_.PointStep = std::clamp(w.PointStep, 1, 1000);
    c_.Threshold = std::clamp(d.Threshold, 0, 255);
    // Rounded, so that a factor of k / 10 shows as k (its double times 10 can lie just below).
    c_.SigmaPos = static_cast<int>(std::clamp(std::lround(d.SigmaFactor * 10.0), 0L, 1000L));
    c_.ObjectSize = std::clamp(d.ObjectSize, 1, 1000);
    c_.ObjectPoints = std::clamp(d.ObjectPoints, 1, 1000);
    c_.FindFrames = std::clamp(d.FindFrames, 1, 100);
    // Any stored mode other than 1 is shown as the percent mode.
    c_.SigmaMode = d.SigmaMode == 1 ? 1 : 0;
    c_.ShowPoints = w.ShowPoints != 0;
    c_.ShowZone = w.ShowZone != 0;
    c_.ShowObject = w.ShowObject != 0;
    c_.LiveVideo = w.LiveVideo != 0;
    c_.UseInput = w.UseInput != 0;
    c_.InputNumberText = std::to_string(w.AlarmInputNumber);
    c_.InputStateText = std::to_string(w.AlarmInputState);

    c_.WriteOnAlarm = w.WriteOnAlarm != 0;
    c_.WriteInterval = std::clamp(w.WriteInterval, 0, 60000);
    c_.WriteJpeg = w.WriteJpeg != 0;
    c_.WriteQuality = std::clamp(w.WriteQuality, 1, 100);
    c_.UseSound = w.UseSound != 0;
    c_.UseSpeaker = w.UseSpeaker == 1;
    c_.SoundFile = w.SoundFile;
    // Records the sound-file name the window already holds, so OK can tell whether the edit has
    // text that has not been written yet.
    sound_file_taken_ = w.SoundFile;
    c_.QualitySound = w.QualitySound != 0;
    c_.UseOutput = w.UseOutput != 0;
    c_.OutputPinText = std::to_string(w.OutputPin);
    c_.StateText = std::to_string(w.OutputState);
    c_.OutputTimeText = std::to_string(w.AlarmOutputTime);
    c_.UseMinimize = w.UseMinimize != 0;
    c_.MinimizeTimeText = std::to_string(w.MinimizeTime);
    c_.AlarmMon = w.AlarmMon != 0;
    for (std::size_t m = 0; m < c_.AlarmMonNumber.size(); ++m) {
        c_.AlarmMonNumber[m] = w.AlarmMonNumber[m] != 0;
    }
    c_.NetJpeg = w.NetJpeg != 0;
    c_.NetQuality = std::clamp(w.NetQuality, 1, 100);
    c_.UseRemAlarm = w.UseRemAlarm != 0;

    // CamNumber 1 maps to index 0; a number outside 1..kCameraItems lands on the first or last
    // item.
    c_.CamIndex = std::clamp(w.CamNumber - 1, 0, kCameraItems - 1);
    c_.RemIndex = std::clamp(w.RemNumber, 0, kRemoteStationCount);
    // Depends on `any_board_`, which FormShow sets before calling load; with no board present the
    // board text is empty.
    c_.ChText = any_board_ ? std::to_string(w.ChNumber) : std::string();

    // The order must match the Edit enum, because EditChange indexes this array by the Edit value.
    // A refused paste then puts back the window's loaded value.
    edit_text_ = {c_.OutputPinText,   c_.StateText,      c_.OutputTimeText,
                  c_.InputNumberText, c_.InputStateText, c_.MinimizeTimeText};
    apply_enabling();
}

// Derives each control's enabled state from the loaded values. Some handlers update the same flags
// one at a time, so the two must keep the same rules.
void AdjFoundModel::apply_enabling() {
    c_.ThresholdOn = c_.SigmaMode == 0;
    c_.SigmaOn = c_.SigmaMode == 1;
    c_.WriteQualityOn = c_.WriteJpeg;
    c_.SoundChoiceOn = c_.UseSound;
    c_.SoundFileOn = c_.UseSound && !c_.UseSpeaker;
    c_.OutputOn = c_.UseOutput;
    c_.MinimizeOn = c_.UseMinimize;
    c_.AlarmMonNumberOn = c_.AlarmMon;
    c_.NetQualityOn = c_.NetJpeg;
    c_.InputOn = c_.UseInput;
}

// The order matters: the boards are found before load needs them, and ready_ stays false so that
// nothing in the loading counts as a change.
void AdjFoundModel::FormShow() {
    any_board_ = std::any_of(ports_.ChipPresent.begin(), ports_.ChipPresent.end(),
                             [](bool present) { return present; });
    modified_ = false;
    ready_ = false;
    c_.ChItems.clear();
    for (int k = 1; k <= kChipCount; ++k) {
        if (ports_.ChipPresent[static_cast<std::size_t>(k - 1)]) {
            c_.ChItems.push_back(std::to_string(k));
        }
    }
    InitBright();

    // With no status source the level is 0, and all three source selectors stay disabled.
    const int status = ports_.AccessStatus ? ports_.AccessStatus() : 0;
    const bool right11 = RightGranted(ports_.AccessRight, kRightCameraSelect);
    const bool sources = status == 1 || (status == 2 && right11);
    c_.CamSelectOn = sources;
    c_.RemSelectOn = sources;
    c_.ChSelectOn = sources && any_board_;

    // The dialog note is claimed before the window check, so the note belongs to this slot even
    // when the window is already gone; FormDestroy releases it.
    ports_.Dialog = AdjFoundState{true, slot_, false};
    shown_ = true;
    ChanelWindow* w = Window();
    if (w == nullptr) {
        return;
    }
    // load also resets every edit's last accepted text and the enabling flags.
    load(*w);

    const DetectionFields& d = w->Detection;
    Undo& u = undo_;
    u.AlarmMonNumber = w->AlarmMonNumber;
    u.AlarmMon = w->AlarmMon;
    u.CamNumber = w->CamNumber;
    u.RemNumber = w->RemNumber;
    u.ChNumber = w->ChNumber;
    u.RemCaptionBase = w->RemCaptionBase;
    u.UseRemAlarm = w->UseRemAlarm;
    u.UseMinimize = w->UseMinimize;
    u.MinimizeTime = w->MinimizeTime;
    u.SpareFlag = w->SpareFlag;
    u.LiveVideo = w->LiveVideo;
    u.WriteJpeg = w->WriteJpeg;
    u.WriteQuality = w->WriteQuality;
    u.NetJpeg = w->NetJpeg;
    u.NetQuality = w->NetQuality;
    u.PointStep = w->PointStep;
    u.WriteOnAlarm = w->WriteOnAlarm;
    u.UseHold = w->UseHold;
    u.ShowPoints = w->ShowPoints;
    u.ShowZone = w->ShowZone;
    u.ShowObject = w->ShowObject;
    u.WriteInterval = w->WriteInterval;
    u.HoldTime = w->HoldTime;
    u.QualitySound = w->QualitySound;
    u.SoundFile = w->SoundFile;
    u.SigmaMode = d.SigmaMode;
    u.Threshold = d.Threshold;
    u.SigmaFactor = d.SigmaFactor;
    u.ObjectPoints = d.ObjectPoints;
    u.FindFrames = d.FindFrames;
    u.ObjectSize = d.ObjectSize;
    u.UseSound = w->UseSound;
    u.UseSpeaker = w->UseSpeaker;
    // Only up to kMaxDetectionPoints points are saved, and Cancel restores this clamped count.
    u.PointCount = std::clamp(d.PointCount, 0, kMaxDetectionPoints);
    u.UseOutput = w->UseOutput;
    u.OutputPin = w->OutputPin;
    u.OutputState = w->OutputState;
    u.AlarmOutputTime = w->AlarmOutputTime;
    u.UseInput = w->UseInput;
    u.AlarmInputNumber = w->AlarmInputNumber;
    u.AlarmInputState = w->AlarmInputState;
    // The backup stores pairs: entry 2k is PointX[k] and entry 2k + 1 is PointY[k].
    point_backup_.clear();
    for (std::int32_t k = 0; k < u.PointCount; ++k) {
        point_backup_.push_back(d.PointX[static_cast<std::size_t>(k)]);
        point_backup_.push_back(d.PointY[static_cast<std::size_t>(k)]);
    }
    LogDialogOpened(ports_.Base, title(*w));
}

// The first tick starts change tracking. Every tick refreshes the point count, since the mouse can
// add and remove points while the dialog is open.
void AdjFoundModel::Timer1Timer() {
    ready_ = true;
    if (const ChanelWindow* w = Window()) {
        c_.PointCountText = std::to_string(w->Detection.PointCount);
    }
}

void AdjFoundModel::PageChanged(int page) {
    // Touches the note only while it belongs to this slot. Page index 3 is the fourth page.
    if (ports_.Dialog.OpenFor(slot_)) {
        ports_.Dialog.ShowsPicturePage = page == 3;
    }
}

void AdjFoundModel::OKBtnClick() {
    // A sound-file name typed and confirmed with OK is taken as when the edit loses focus.
    if (c_.SoundFile != sound_file_taken_) {
        Edit1Exit();
    }
    // Edit1Exit calls used first, so a pending sound-file name has already set modified_ by the
    // time it is tested here. Everything else was written to the window when its handler ran.
    const ChanelWindow* w = Window();
    if (w != nullptr && modified_) {
        LogDialogChanged(ports_.Base, title(*w));
    }
}

// Puts back every field saved in FormShow and leaves the rest of the window as it is.
void AdjFoundModel::CancelBtnClick() {
    ChanelWindow* w = Window();
    // Without a completed FormShow the undo copy holds only defaults, so Cancel writes nothing.
    if (w == nullptr || !shown_) {
        return;
    }
    const Undo& u = undo_;
    DetectionFields& d = w->Detection;
    w->AlarmMonNumber = u.AlarmMonNumber;
    w->AlarmMon = u.AlarmMon;
    w->CamNumber = u.CamNumber;
    w->RemNumber = u.RemNumber;
    w->ChNumber = u.ChNumber;
    w->RemCaptionBase = u.RemCaptionBase;
    w->UseRemAlarm = u.UseRemAlarm;
    w->UseMinimize = u.UseMinimize;
    w->MinimizeTime = u.MinimizeTime;
    w->SpareFlag = u.SpareFlag;
    w->LiveVideo = u.LiveVideo;
    w->WriteJpeg = u.WriteJpeg;
    w->WriteQuality = u.WriteQuality;
    w->NetJpeg = u.NetJpeg;
    w->NetQuality = u.NetQuality;
    w->PointStep = u.PointStep;
    w->WriteOnAlarm = u.WriteOnAlarm;
    w->UseHold = u.UseHold;
    w->ShowPoints = u.ShowPoints;
    w->ShowZone = u.ShowZone;
    w->ShowObject = u.ShowObject;
    w->WriteInterval = u.WriteInterval;
    w->HoldTime = u.HoldTime;
    w->QualitySound = u.QualitySound;
    w->SoundFile = u.SoundFile;
    d.SigmaMode = u.SigmaMode;
    d.Threshold = u.Threshold;
    d.SigmaFactor = u.SigmaFactor;
    d.ObjectPoints = u.ObjectPoints;
    d.FindFrames = u.FindFrames;
    d.ObjectSize = u.ObjectSize;
    w->UseSound = u.UseSound;
    w->UseSpeaker = u.UseSpeaker;
    w->UseOutput = u.UseOutput;
    w->OutputPin = u.OutputPin;
    w->OutputState = u.OutputState;
    w->AlarmOutputTime = u.AlarmOutputTime;
    w->UseInput = u.UseInput;
    w->AlarmInputNumber = u.AlarmInputNumber;
    w->AlarmInputState = u.AlarmInputState;
    // A rectangle drag in progress ends without effect.
    w->AreaAdd = 0;
    w->AreaRemove = 0;
    // The count and the coordinates come back together, which also undoes B1 (grid) and B2 (count
    // set to 0).
    d.PointCount = u.PointCount;
    for (std::int32_t k = 0; k < u.PointCount; ++k) {
        const auto at = static_cast<std::size_t>(k) * 2;
        d.PointX[static_cast<std::size_t>(k)] = point_backup_[at];
        d.PointY[static_cast<std::size_t>(k)] = point_backup_[at + 1];
    }
    // The caption follows the restored camera and station.
    if (ChanelPainter* p = w->Painter()) {
        p->RefreshCaption();
        p->Repaint();
    }
    // Only a cancelled dialog that had changes logs both lines: the change first, then the cancel.
    if (modified_) {
        LogDialogChanged(ports_.Base, title(*w));
        LogDialogCancelled(ports_.Base);
    }
}

// Guarded so that a second call logs nothing and leaves the note alone.
void AdjFoundModel::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (const ChanelWindow* w = Window()) {
        LogDialogClosed(ports_.Base, title(*w));
    }
    // The note is cleared only while it still names this slot, so another dialog's note is kept.
    if (ports_.Dialog.OpenFor(slot_)) {
        ports_.Dialog = AdjFoundState{};
    }
}

// ---- Handlers ----

void AdjFoundModel::CheckClick(Check check, bool on) {
    // Each case logs its control's label, mirrors the check in `c_` and stores 1 or 0 in the
    // window's byte field.
    ChanelWindow* w = nullptr;
    const auto bit = static_cast<std::uint8_t>(on ? 1 : 0);
    switch (check) {
    case Check::ShowPoints:
        used(Lang()[L::kShowPoints]);
        c_.ShowPoints = on;
        if ((w = Window()) != nullptr) {
            w->ShowPoints = bit;
        }
        return;
    case Check::ShowZone:
        used(Lang()[L::kShowZone]);
        c_.ShowZone = on;
        if ((w = Window()) != nullptr) {
            w->ShowZone = bit;
        }
        return;
    case Check::ShowObject:
        used(Lang()[L::kShowObject]);
        c_.ShowObject = on;
        if ((w = Window()) != nullptr) {
            w->ShowObject = bit;
        }
        return;
    case Check::LiveVideo:
        used(Lang()[L::kLiveVideo]);
        c_.LiveVideo = on;
        if ((w = Window()) != nullptr) {
            w->LiveVideo = bit;
        }
        return;
    case Check::UseInput:
        used(Lang()[L::kUseInput]);
        c_.UseInput = on;
        if ((w = Window()) != nullptr) {
            w->UseInput = bit;
            c_.InputOn = on;
        }
        return;
    case Check::WriteOnAlarm:
        used(group_text(L::kRecordGroup, L::kUse));
        c_.WriteOnAlarm = on;
        if ((w = Window()) != nullptr) {
            w->WriteOnAlarm = bit;
        }
        return;
    case Check::WriteJpeg:
        used(group_text(L::kRecordGroup, L::kCompression));
        c_.WriteJpeg = on;
        if ((w = Window()) != nullptr) {
            w->WriteJpeg = bit;
            c_.WriteQualityOn = on;
        }
        return;
    case Check::UseSound:
        used(group_text(L::kSoundGroup, L::kUseSound));
        c_.UseSound = on;
        if ((w = Window()) != nullptr) {
            w->UseSound = bit;
            c_.SoundChoiceOn = on;
            // The file-name edit is enabled only when sound is on and the window uses the sound
            // card (UseSpeaker 0).
            c_.SoundFileOn = on && w->UseSpeaker == 0;
        }
        return;
    case Check::QualitySound:
        used(group_text(L::kSoundGroup, L::kQualitySound));
        c_.QualitySound = on;
        if ((w = Window()) != nullptr) {
            w->QualitySound = bit;
        }
        return;
    case Check::UseOutput:
        used(group_text(L::kOutputGroup, L::kUseOutput));
        c_.UseOutput = on;
        if ((w = Window()) != nullptr) {
            w->UseOutput = bit;
            c_.OutputOn = on;
        }
        return;
    case Check::UseMinimize:
        used(Lang()[L::kUseMinimize]);
        c_.UseMinimize = on;
        if ((w = Window()) != nullptr) {
            w->UseMinimize = bit;
            c_.MinimizeOn = on;
        }
        return;
    case Check::AlarmMon:
        used(Lang()[L::kUseMonitors]);
        c_.AlarmMon = on;
        c_.AlarmMonNumberOn = on;
        if ((w = Window()) != nullptr) {
            w->AlarmMon = bit;
        }
        return;
    case Check::NetJpeg:
        used(group_text(L::kPictureGroup, L::kCompression));
        c_.NetJpeg = on;
        if ((w = Window()) != nullptr) {
            w->NetJpeg = bit;
            c_.NetQualityOn = on;
        }
        return;
    case Check::UseRemAlarm:
        used(Lang()[L::kRemAlarmGroup]);
        c_.UseRemAlarm = on;
        if ((w = Window()) != nullptr) {
            w->UseRemAlarm = bit;
        }
        return;
    }
}

// Returns the camera's cell in the chosen picture table. It is null for an invalid camera, for a
// non-picture bar or for a table not supplied. For example, camera 3 gives `table + 2`.
std::int32_t* AdjFoundModel::picture_entry(Bar bar, int camera) const {
    if (!ValidCamera(camera)) {
        return nullptr;
    }
    std::int32_t* table = nullptr;
    switch (bar) {
    case Bar::Bright:
        table = ports_.Picture.Bright;
        break;
    case Bar::Contr:
        table = ports_.Picture.Contr;
        break;
    case Bar::Sat:
        table = ports_.Picture.Sat;
        break;
    case Bar::Hue:
        table = ports_.Picture.Hue;
        break;
    default:
        break;
    }
    return table != nullptr ? table + (camera - 1) : nullptr;
}

void AdjFoundModel::BarChange(Bar bar, int position) {
    // The picture bars neither count as a change nor log; the others count.
    const bool picture =
        bar == Bar::Bright || bar == Bar::Contr || bar == Bar::Sat || bar == Bar::Hue;
    if (!picture) {
        // Non-picture bars count as a change but pass no text, so they log no line.
        used();
    }
    ChanelWindow* w = Window();
    DetectionFields* d = w != nullptr ? &w->Detection : nullptr;
    switch (bar) {
    case Bar::PointStep:
        c_.PointStep = position;
        if (w != nullptr) {
            w->PointStep = position;
        }
        return;
    case Bar::Threshold:
        c_.Threshold = position;
        if (d != nullptr) {
            d->Threshold = position;
        }
        return;
    case Bar::SigmaFactor:
        c_.SigmaPos = position;
        if (d != nullptr) {
            // Position 25 stores a factor of 2.5.
            d->SigmaFactor = position / 10.0;
        }
        return;
    case Bar::ObjectSize:
        c_.ObjectSize = position;
        if (d != nullptr) {
            d->ObjectSize = position;
        }
        return;
    case Bar::ObjectPoints:
        c_.ObjectPoints = position;
        if (d != nullptr) {
            d->ObjectPoints = position;
        }
        return;
    case Bar::FindFrames:
        c_.FindFrames = position;
        if (d != nullptr) {
            d->FindFrames = position;
        }
        return;
    case Bar::WriteInterval:
        c_.WriteInterval = position;
        if (w != nullptr) {
            w->WriteInterval = position;
        }
        return;
    case Bar::WriteQuality:
        c_.WriteQuality = position;
        if (w != nullptr) {
            w->WriteQuality = position;
        }
        return;
    case Bar::NetQuality:
        c_.NetQuality = position;
        if (w != nullptr) {
            w->NetQuality = position;
        }
        return;
    case Bar::Bright:
        c_.Bright = position;
        // The picture cases break instead of returning, so they reach the table write below.
        break;
    case Bar::Contr:
        c_.Contr = position;
        break;
    case Bar::Sat:
        c_.Sat = position;
        break;
    case Bar::Hue:
        c_.Hue = position;
        break;
    }
    if (w != nullptr) {
        // Writes to the window's current camera, so after CamSelect the bars edit the new camera's
        // cell.
        if (std::int32_t* entry = picture_entry(bar, w->CamNumber)) {
            *entry = position;
        }
    }
}

void AdjFoundModel::SigmaModeClick(int mode) {
    used(Lang()[mode == 1 ? L::kSigmaUnits : L::kPercentOfSignal]);
    // Any mode other than 1 is stored as 0, the percent mode.
    c_.SigmaMode = mode == 1 ? 1 : 0;
    if (ChanelWindow* w = Window()) {
        w->Detection.SigmaMode = static_cast<std::uint8_t>(c_.SigmaMode);
        c_.ThresholdOn = c_.SigmaMode == 0;
        c_.SigmaOn = c_.SigmaMode == 1;
    }
}

void AdjFoundModel::SpeakerClick(bool speaker) {
    used(speaker ? group_text(L::kSoundGroup, L::kSpeaker)
                 : Lang()[L::kSoundGroup] + ", " + L::kSoundCard);
    c_.UseSpeaker = speaker;
    if (ChanelWindow* w = Window()) {
        w->UseSpeaker = speaker ? 1 : 0;
        // Only the sound card plays a file, so the speaker disables the file-name edit.
        c_.SoundFileOn = !speaker;
    }
}

void AdjFoundModel::B1Click() {
    used(Lang()[L::kStandardGrid]);
    if (ChanelWindow* w = Window()) {
        // Replaces all points with the 4000-point grid; Cancel can restore the earlier ones from
        // the backup.
        StandardPointGrid(w->Detection);
    }
}

void AdjFoundModel::B2Click() {
    used(Lang()[L::kDeleteAll]);
    if (ChanelWindow* w = Window()) {
        // Only the count is reset and the coordinates stay in place; the point-count label follows
        // on the next timer tick.
        w->Detection.PointCount = 0;
    }
}

void AdjFoundModel::AlarmMonNumberClick(int item, bool on) {
    used(Lang()[L::kUseMonitors]);
    // The click counts and logs even when the item is out of range; only the write is skipped.
    if (item < 0 || item >= kMonitorCount) {
        return;
    }
    c_.AlarmMonNumber[static_cast<std::size_t>(item)] = on;
    if (ChanelWindow* w = Window()) {
        // Copies all entries from `c_`, so the window always matches every check shown, not just
        // the one clicked.
        for (std::size_t m = 0; m < c_.AlarmMonNumber.size(); ++m) {
            w->AlarmMonNumber[m] = c_.AlarmMonNumber[m] ? 1 : 0;
        }
    }
}

// Backspace ('\b') must pass, or the user could not delete digits.
bool AdjFoundModel::EditKeyPasses(char key) {
    if ((key >= '0' && key <= '9') || key == '\b') {
        return true;
    }
    beep();
    return false;
}

// Returns the text the edit should show. A refused paste returns the last accepted text and writes
// nothing to the window.
std::string AdjFoundModel::EditChange(Edit edit, const std::string& typed) {
    const EditRule& rule = RuleOf(edit);
    std::string& accepted = edit_text_[static_cast<std::size_t>(edit)];
    // Pasted text that is not a number: refused, the edit keeps its last text.
    if (!all_digits(typed) || typed.size() > static_cast<std::size_t>(rule.MaxLength)) {
        used();
        beep();
        return accepted;
    }
    // Empty text passes the check above and is replaced by the rule's empty text inside the loop.
    std::string text = typed;
    // Each pass is one run of the change handler; setting the text runs it again.
    for (;;) {
        // Each pass counts as a change, so one edit can call used several times.
        used();
        if (!text.empty()) {
            const int value = std::stoi(text);
            // The last digit is dropped until the value fits. OutputPin (1..8) typed "9" becomes
            // "", and then its empty text "1".
            if (value > rule.Max) {
                beep();
                text.pop_back();
                continue;
            }
            // For a rule with minimum 1, a typed "0" loses its digit and then becomes the empty
            // text ("1" for OutputPin).
            if (rule.Min == 1 && value <= 0) {
                beep();
                text.pop_back();
                continue;
            }
            // Only MinimizeTime is checked against a minimum above 1: "3" is below 5 and is
            // replaced by "5", while "4000" loses a digit and becomes "400".
            if (edit == Edit::MinimizeTime && value < rule.Min) {
                beep();
                text = rule.Empty;
                continue;
            }
        }
        // The empty text always passes its rule, so the loop ends on the next pass.
        if (text.empty()) {
            beep();
            text = rule.Empty;
            continue;
        }
        break;
    }
    // The value parsed here always lies within the rule's bounds.
    accepted = text;
    const int value = std::stoi(text);
    ChanelWindow* w = Window();
    switch (edit) {
    case Edit::OutputPin:
        c_.OutputPinText = text;
        if (w != nullptr) {
            w->OutputPin = value;
        }
        break;
    case Edit::OutputState:
        c_.StateText = text;
        if (w != nullptr) {
            w->OutputState = value;
        }
        break;
    case Edit::AlarmOutputTime:
        c_.OutputTimeText = text;
        if (w != nullptr) {
            w->AlarmOutputTime = value;
        }
        break;
    case Edit::AlarmInputNumber:
        c_.InputNumberText = text;
        if (w != nullptr) {
            w->AlarmInputNumber = value;
        }
        break;
    case Edit::AlarmInputState:
        c_.InputStateText = text;
        if (w != nullptr) {
            w->AlarmInputState = value;
        }
        break;
    case Edit::MinimizeTime:
        c_.MinimizeTimeText = text;
        if (w != nullptr) {
            w->MinimizeTime = value;
        }
        break;
    }
    return text;
}

// Only the shown text changes here; the window receives it in Edit1Exit.
void AdjFoundModel::SoundFileEdited(const std::string& text) {
    c_.SoundFile = text;
}

// Marks the sound file as written, which is how OKBtnClick decides whether a write is still
// pending.
void AdjFoundModel::Edit1Exit() {
    used();
    sound_file_taken_ = c_.SoundFile;
    if (ChanelWindow* w = Window()) {
        w->SoundFile = c_.SoundFile;
    }
}

// ---- Picture and source page ----

void AdjFoundModel::InitBright() {
    // Reads the cells for the window's current camera, so this must run again after the camera
    // changes.
    const ChanelWindow* w = Window();
    if (w == nullptr) {
        return;
    }
    auto value = [&](Bar bar) {
        const std::int32_t* entry = picture_entry(bar, w->CamNumber);
        // A missing cell shows as 0, and stored values are clamped into the bar's 0..255 range.
        return entry != nullptr ? std::clamp(*entry, 0, 255) : 0;
    };
    c_.Bright = value(Bar::Bright);
    c_.Contr = value(Bar::Contr);
    c_.Sat = value(Bar::Sat);
    c_.Hue = value(Bar::Hue);
}

// Resets only saturation to 128 and hue to 0 for the current camera; brightness and contrast keep
// their values. Like the picture bars, this does not count as a change.
void AdjFoundModel::DefaultBtnClick() {
    const ChanelWindow* w = Window();
    if (w == nullptr) {
        return;
    }
    if (std::int32_t* sat = picture_entry(Bar::Sat, w->CamNumber)) {
        *sat = kDefaultSaturation;
    }
    if (std::int32_t* hue = picture_entry(Bar::Hue, w->CamNumber)) {
        *hue = kDefaultHue;
    }
    // Rereads the bars so that they show the reset values.
    InitBright();
}

// The caption base becomes the input label followed by the camera number; the painter then
// rebuilds and repaints the caption.
void AdjFoundModel::rebuild_caption(ChanelWindow& w) {
    w.RemCaptionBase = Lang()[L::kInput] + " " + std::to_string(w.CamNumber);
    if (ChanelPainter* p = w.Painter()) {
        p->RefreshCaption();
        p->Repaint();
    }
}

// The click counts and logs before the index is checked. The camera number is the index plus 1.
void AdjFoundModel::CamSelect(int index) {
    used(Lang()[L::kCamSelect]);
    if (index < 0 || index >= kCameraItems) {
        return;
    }
    c_.CamIndex = index;
    if (ChanelWindow* w = Window()) {
        w->CamNumber = index + 1;
        rebuild_caption(*w);
        // Before FormShow, InitBright is skipped; FormShow reads the bars itself.
        if (shown_) {
            InitBright();
        }
    }
}

void AdjFoundModel::RemSelect(int index) {
    used(Lang()[L::kRemSelect]);
    // The upper bound is inclusive, because index 0 is this station and the last index is remote
    // station kRemoteStationCount.
    if (index < 0 || index > kRemoteStationCount) {
        return;
    }
    c_.RemIndex = index;
    if (ChanelWindow* w = Window()) {
        w->RemNumber = index;
        rebuild_caption(*w);
    }
}

// Returns the text the selector should show: the accepted board, the window's board, or the typed
// text left unchanged when there is no window.
std::string AdjFoundModel::ChSelect(const std::string& text) {
    ChanelWindow* w = Window();
    // At most two digits keep std::stoi in range. Anything else becomes 0, which fails the board
    // check below.
    const bool number = !text.empty() && text.size() <= 2 && all_digits(text);
    const int board = number ? std::stoi(text) : 0;
    // For example, "3" is taken when board 3 is present; a window already on board 3 is not
    // counted as a change. "x" or an absent board puts back the window's own board.
    if (ValidChip(board) && ports_.ChipPresent[static_cast<std::size_t>(board - 1)]) {
        c_.ChText = std::to_string(board);
        // The list reports the same board again (chosen again, or the edit left): no change.
        if (w != nullptr && w->ChNumber != board) {
            used(Lang()[L::kChSelect]);
            w->ChNumber = board;
        }
    } else if (w != nullptr) {
        // Only a present board is taken: the window keeps its board, the text comes back.
        c_.ChText = std::to_string(w->ChNumber);
    }
    return c_.ChText;
}

} // namespace station
