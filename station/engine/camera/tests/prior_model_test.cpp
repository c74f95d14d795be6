#include "camera/prior_model.h"

#include "live/chanel_window.h"
#include "live_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace station {
namespace {

using live_test::FakePainter;
using live_test::WindowSet;

class PriorModelTest : public ::testing::Test {
protected:
    PriorModelTest() {
        for (int c = 1; c <= kCameraCount; ++c) {
            tables.CamNames[static_cast<std::size_t>(c)] = "cam" + std::to_string(c);
        }
        ctx.Tables = &tables;
    }
    // Priorities as a list of the cameras in rows 1..16.
    std::vector<int> order() const {
        std::vector<int> cameras;
        for (int r = 1; r <= kCameraCount; ++r) {
            cameras.push_back(model.CameraAt(r));
        }
        return cameras;
    }

    LiveTables tables;
    ChanelSlots slots;
    ChanelContext ctx;
    PriorModel model{tables, slots};
};

TEST_F(PriorModelTest, MovesSwapPrioritiesAndStopAtTheEnds) {
    const struct {
        const char* what;
        int camera;
        bool up;
        int priority_after;
        int moved_other; // the camera that took the old place, 0 none
    } cases[] = {
        {"up from the top", 1, true, 1, 0},    {"down from the bottom", 16, false, 16, 0},
        {"up from the middle", 5, true, 4, 4}, {"down from the middle", 5, false, 6, 6},
        {"down from the top", 1, false, 2, 2}, {"up from the bottom", 16, true, 15, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tables = LiveTables();
        model.FormShow();
        ASSERT_TRUE(model.SelectRow(c.camera));
        ASSERT_EQ(model.Selected(), c.camera);
        const int old = tables.CamPriority[static_cast<std::size_t>(c.camera)];
        c.up ? model.PriorUpClick() : model.PriorDownClick();
        EXPECT_EQ(tables.CamPriority[static_cast<std::size_t>(c.camera)], c.priority_after);
        EXPECT_EQ(model.Selected(), c.camera);
        EXPECT_EQ(model.RowOf(c.camera), c.priority_after);
        if (c.moved_other != 0) {
            EXPECT_EQ(tables.CamPriority[static_cast<std::size_t>(c.moved_other)], old);
        }
        // Still a permutation.
        std::vector<int> seen = order();
        std::sort(seen.begin(), seen.end());
        for (int r = 1; r <= kCameraCount; ++r) {
            EXPECT_EQ(seen[static_cast<std::size_t>(r - 1)], r);
        }
    }
}

TEST_F(PriorModelTest, ShowSelectsPriorityOneAndTheHighlightFollowsTheCamera) {
    // Camera 3 at priority 5, camera 7 at priority 1.
    std::swap(tables.CamPriority[3], tables.CamPriority[5]);
    std::swap(tables.CamPriority[7], tables.CamPriority[1]);
    model.FormShow();
    EXPECT_EQ(model.Selected(), 7);
    ASSERT_TRUE(model.SelectRow(5));
    EXPECT_EQ(model.Selected(), 3);
    model.PriorUpClick();
    EXPECT_EQ(model.RowOf(3), 4);
    EXPECT_EQ(model.CameraAt(5), 4);
    EXPECT_EQ(model.CameraAt(4), 3);
}

TEST_F(PriorModelTest, RenameReCaptionsLocalAndRemoteWindowsAndCancelRestoresBoth) {
    WindowSet set{slots, {}};
    FakePainter local_painter, remote_painter, other_painter;
    ChanelWindow& local = set.Add(1, 4, 1, 0, ctx);
    ChanelWindow& remote = set.Add(2, 4, 1, 3, ctx);
    ChanelWindow& other = set.Add(5, 9, 1, 0, ctx);
    remote.RemCaptionBase = "Input 4";
    local.SetPainter(&local_painter);
    remote.SetPainter(&remote_painter);
    other.SetPainter(&other_painter);
    // A slot with a window but not in use is not touched.
    slots.ChanelPresent[5] = false;

    model.FormShow();
    ASSERT_TRUE(model.SelectRow(4));
    EXPECT_EQ(model.EditText(), "cam4");
    model.SetEditText("Gate");
    EXPECT_EQ(local.Caption(), "Gate");
    EXPECT_EQ(remote.Caption(), "3 : Input 4");
    EXPECT_EQ(local_painter.captions, 1);
    EXPECT_EQ(remote_painter.captions, 1);
    EXPECT_EQ(other_painter.captions, 0);

    ASSERT_TRUE(model.SelectRow(2));
    model.PriorDownClick();
    model.CancelBtnClick();
    EXPECT_EQ(local.Caption(), "cam4");
    EXPECT_EQ(tables.CamNames[4], "cam4");
    EXPECT_EQ(tables.CamPriority, LiveTables().CamPriority);
    EXPECT_EQ(local_painter.captions, 2);
    EXPECT_EQ(remote_painter.captions, 2);
    set.Clear();
}

TEST_F(PriorModelTest, ATableThatIsNoPermutationIsNeverIndexedByAMissingPriority) {
    // Nobody holds priority 1 or 2; camera 5 holds 40, camera 6 holds 0.
    tables.CamPriority = {0, 3, 3, 4, 5, 40, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    model.FormShow();
    EXPECT_EQ(model.CameraAt(1), 0);
    EXPECT_EQ(model.CameraAt(2), 0);
    EXPECT_FALSE(model.SelectRow(2));
    EXPECT_FALSE(model.SelectRow(0));
    EXPECT_FALSE(model.SelectRow(17));
    // The selection falls back to camera 1 and stays a camera 1..16.
    EXPECT_EQ(model.Selected(), 1);
    // Camera 1 holds 3; up moves it to the free 2 without another camera changing.
    model.PriorUpClick();
    EXPECT_EQ(tables.CamPriority[1], 2);
    EXPECT_EQ(tables.CamPriority[2], 3);
    // Row 5 shows camera 4 (priority 5); camera 5 (priority 40) has no row and is never
    // selected, so its entry is neither moved nor renamed.
    ASSERT_TRUE(model.SelectRow(5));
    EXPECT_EQ(model.Selected(), 4);
    model.SetEditText("renamed");
    EXPECT_EQ(tables.CamNames[4], "renamed");
    EXPECT_EQ(model.RowOf(5), 0);
    EXPECT_EQ(tables.CamPriority[5], 40);
    // Moving camera 4 down to 6: nobody holds 6 (camera 6 holds 0), camera 4 simply takes it.
    model.PriorDownClick();
    EXPECT_EQ(tables.CamPriority[4], 6);
    EXPECT_EQ(tables.CamPriority[5], 40);
    EXPECT_EQ(tables.CamPriority[6], 0);
}

} // namespace
} // namespace station
