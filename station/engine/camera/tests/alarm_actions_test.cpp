// The alarm actions as one table: alarm conditions and window settings against the requests,
// the relay, the window state, the remote alarm flag and the archive call of one frame.
#include "camera_fixture.h"

#include "base/language_lines.h"

#include <optional>

namespace camera_test {
namespace {

// The fake sensor word sets bit kInput-1, so input 3 is the value 4.
constexpr int kInput = 3; // the window's sensor input

struct Setup {
    bool detection = false;
    bool inputBit = false; // sensor input kInput set
    int inputState = 1;    // AlarmInputState
    bool useInput = true;
    int remNumber = 0;   // the window shows a remote station's camera
    // RemoteFrame receives this flag as the frame's remote alarm flag.
    int remoteFlag = -1; // -1 a local frame, else a remote frame with this alarm flag
    bool useRemAlarm = true;
    bool writeOnAlarm = true;
    bool writeBtn = false;
};

// What the Writer hook received for one frame.
struct Written {
    bool alarm;
    bool manual;
    int x, y, size;
    bool operator==(const Written&) const = default;
};

struct Expect {
    int mon = 0;
    int sound = 0;
    int output = 0;
    bool restored = false;
    int remFlag = 0;
    std::optional<Written> written;
};

struct Row {
    const char* name;
    Setup in;
    Expect out;
};

// kObject is the zone the detection rows expect from Detect. kWhole is the 500,500,1000 zone
// written for an input or remote alarm without detection.
constexpr Written kObject{true, false, 400, 300, 80};
constexpr Written kWhole{true, false, 500, 500, 1000};

// The Expect values are mon, sound, output, restored, remFlag and written. Remote rows expect mon
// and remFlag 0 even when they alarm, and the manual row expects the object fields of a fresh
// window.
const Row kRows[] = {
    {"quiet", {}, {}},
    {"detection", {.detection = true}, {1, 1, 1, true, 1, kObject}},
    {"input set, active high", {.inputBit = true}, {1, 1, 1, true, 1, kWhole}},
    {"input clear, active low", {.inputState = 0}, {1, 1, 1, true, 1, kWhole}},
    {"input clear, active high", {.inputState = 1}, {}},
    {"input set, active low", {.inputBit = true, .inputState = 0}, {}},
    {"input set, level 2 never alarms", {.inputBit = true, .inputState = 2}, {}},
    {"input clear, level 2 never alarms", {.inputState = 2}, {}},
    {"input not used", {.inputBit = true, .useInput = false}, {}},
    {"remote alarm", {.remNumber = 3, .remoteFlag = 1}, {0, 1, 1, true, 0, kWhole}},
    {"remote alarm not used", {.remNumber = 3, .remoteFlag = 1, .useRemAlarm = false}, {}},
    {"remote frame without its flag", {.remNumber = 3, .remoteFlag = 0}, {}},
    {"remote detection never asks monitors nor flags",
     {.detection = true, .remNumber = 3, .remoteFlag = 0},
     {0, 1, 1, true, 0, kObject}},
    {"remote input never asks monitors nor flags",
     {.inputBit = true, .remNumber = 3, .remoteFlag = 0},
     {0, 1, 1, true, 0, kWhole}},
    {"alarm without recording on alarm",
     {.detection = true, .writeOnAlarm = false},
     {1, 1, 1, true, 1, std::nullopt}},
    {"manual button during an alarm without recording on alarm",
     {.detection = true, .writeOnAlarm = false, .writeBtn = true},
     {1, 1, 1, true, 1, Written{false, true, 400, 300, 80}}},
    {"alarm wins over the manual button",
     {.detection = true, .writeBtn = true},
     {1, 1, 1, true, 1, kObject}},
    {"manual button without alarm",
     {.writeBtn = true},
     {0, 0, 0, false, 0, Written{false, true, 0, 0, 55}}},
};

class AlarmActionsTable : public CameraFixture {};

// Each row builds a fresh window on slot 1 with a minimized painter, so an alarm shows as exactly
// one restore and no minimize.
TEST_F(AlarmActionsTable, OneFrame) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ChanelWindow w(1, live.WindowContext());
        live_test::FakePainter panel;
        panel.minimized = true;
        panel.writeDown = row.in.writeBtn;
        w.SetPainter(&panel);
        w.CamNumber = 5;
        w.ChNumber = 2;
        w.RemNumber = row.in.remNumber;
        w.UseRemAlarm = row.in.useRemAlarm ? 1 : 0;
        w.UseInput = row.in.useInput ? 1 : 0;
        w.AlarmInputNumber = kInput;
        w.AlarmInputState = row.in.inputState;
        w.UseOutput = 1;
        w.UseMinimize = 1;
        w.WriteOnAlarm = row.in.writeOnAlarm ? 1 : 0;
        if (row.in.detection) {
            Detect(w);
        }
        board.sensor = static_cast<std::int16_t>(row.in.inputBit ? 1 << (kInput - 1) : 0);
        // The handoff is shared by all rows, so chip 2's flags are zeroed before each row.
        live.Handoff.Chip(2).RemAlarmFlags.fill(0);
        std::vector<Written> written;
        // The hook checks the camera and station and answers kWritten, so no notice or tone should
        // appear; both are checked after all rows.
        actions.Writer = [&](archive::ArchiveContext&, const archive::ArchFrame& f) {
            written.push_back({f.alarm, f.manual, f.zone_x, f.zone_y, f.zone_size});
            EXPECT_EQ(f.camera, 5);
            EXPECT_EQ(f.station, row.in.remNumber);
            return archive::kWritten;
        };

        if (row.in.remoteFlag < 0) {
            LocalFrame(w);
        } else {
            RemoteFrame(w, row.in.remoteFlag);
        }

        EXPECT_EQ(w.MonRequest, row.out.mon);
        // The test expects MonWait 1 after a remote frame and 0 after a local one.
        EXPECT_EQ(w.MonWait, row.in.remoteFlag < 0 ? 0 : 1);
        EXPECT_EQ(w.SoundRequest, row.out.sound);
        EXPECT_EQ(w.OutputActive, row.out.output);
        EXPECT_EQ(panel.restores, row.out.restored ? 1 : 0);
        EXPECT_EQ(panel.minimizes, 0);
        EXPECT_EQ(live.Handoff.Chip(2).RemAlarmFlags[5], row.out.remFlag);
        EXPECT_EQ(written.size(), row.out.written ? 1u : 0u);
        if (row.out.written && !written.empty()) {
            EXPECT_EQ(written[0], *row.out.written);
        }
        // The painter is detached before the stack panel goes out of scope.
        w.SetPainter(nullptr);
    }
    EXPECT_TRUE(notices.shown.empty());
    EXPECT_TRUE(board.tones.empty());
}

TEST_F(AlarmActionsTable, RemoteFlagsOnlyForCamerasAndChipsThatExist) {
    Detect();
    live.Handoff.Chip(1).RemAlarmFlags.fill(0);
    // Cameras 0 and 17 and chips 0 and 5 each fail one of the range checks, so no flag of any chip
    // may be set.
    for (auto [camera, chip] : {std::pair{0, 1}, {17, 1}, {1, 0}, {1, 5}}) {
        actions.SetRemAlarm(window, camera, chip);
    }
    for (int k = 1; k <= kChipCount; ++k) {
        for (std::int16_t flag : live.Handoff.Chip(k).RemAlarmFlags) {
            EXPECT_EQ(flag, 0);
        }
    }
}

} // namespace
} // namespace camera_test
