// The picture's layout in its panel, the click pan, the zone frame and the search midpoint.
#include "viewer/view_layout.h"
#include "viewer/view_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace station {
namespace {

struct LayoutCase {
    const char* name;
    int w, h, pw, ph;
    double zoom, panX, panY;
    ImageRect image;
    double panXAfter, panYAfter;
};

TEST(ImageReShow, LaysThePictureOutByZoomAndPanHeldInsideThePanel) {
    const LayoutCase cases[] = {
        // At 1.0 the picture fills the panel whatever the pan centre, which becomes the middle.
        {"fills at 1.0", 384, 288, 400, 300, 1.0, 0, 0, {0, 0, 400, 300}, 192, 144},
        {"centre at 1.0", 384, 288, 400, 300, 1.0, 192, 144, {0, 0, 400, 300}, 192, 144},
        // Zoomed on the centre: half the extra size on each side, the pan stays.
        {"centred at 2.0", 384, 288, 400, 300, 2.0, 192, 144, {-200, -150, 800, 600}, 192, 144},
        // Near the right and bottom edges: held there, the pan moves to the column and row now
        // under the panel centre.
        {"right edge", 384, 288, 400, 300, 2.0, 380, 280, {-400, -300, 800, 600}, 288, 216},
        // Near the left and top edges.
        {"left edge", 384, 288, 400, 300, 2.0, 5, 3, {0, 0, 800, 600}, 96, 72},
        {"4.0 odd panel", 768, 288, 401, 301, 4.0, 700, 10, {-1203, 0, 1604, 1204}, 672, 36},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        double panX = c.panX, panY = c.panY;
        ImageRect image;
        LayOutImage(c.w, c.h, c.pw, c.ph, c.zoom, panX, panY, image);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(panX, c.panXAfter);
        EXPECT_EQ(panY, c.panYAfter);
        // The next redraw (next frame, zoom tick) keeps the picture where it is.
        ImageRect again;
        LayOutImage(c.w, c.h, c.pw, c.ph, c.zoom, panX, panY, again);
        EXPECT_EQ(again, image);
    }
}

TEST(ImageReShow, NothingWithoutAPicture) {
    double panX = 7, panY = 9;
    ImageRect image{1, 2, 3, 4};
    LayOutImage(0, 288, 400, 300, 2.0, panX, panY, image);
    LayOutImage(384, -1, 400, 300, 2.0, panX, panY, image);
    EXPECT_EQ(image, (ImageRect{1, 2, 3, 4}));
    EXPECT_EQ(panX, 7);
}

TEST(ImageReShow, AClickNearTheRightEdgeAlignsThePictureThere) {
    double panX = 0, panY = 0;
    ImageRect image;
    LayOutImage(384, 288, 400, 300, 2.0, panX, panY, image);
    PanAtClick(795, 300, 384, 288, image, panX, panY);
    EXPECT_EQ(panX, 381);
    EXPECT_EQ(panY, 144);
    LayOutImage(384, 288, 400, 300, 2.0, panX, panY, image);
    EXPECT_EQ(image.Left + image.Width, 400);
    EXPECT_EQ(panX, 288);
}

// Red pixels of a picture as (x, y) pairs.
std::vector<std::pair<int, int>> RedPixels(const archive::Picture& p) {
    std::vector<std::pair<int, int>> red;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::size_t at = (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3;
            if (p.bgr[at + 2] == 255 && p.bgr[at] == 0) {
                red.emplace_back(x, y);
            }
        }
    }
    return red;
}

archive::Picture Grey(int w, int h) {
    return {w, h, std::vector<std::uint8_t>(std::size_t(w * h * 3), 0x40)};
}

TEST(ZoneFrame, TwoPixelsWideAroundTheZone) {
    archive::Picture p = Grey(100, 50);
    archive::FrameRecord r;
    r.zone_x = 500;
    r.zone_y = 500;
    r.zone_size = 200; // half 100: x 40..60, y 20..30, right and bottom exclusive
    DrawZoneFrame(p, r);
    const auto red = RedPixels(p);
    auto has = [&red](int x, int y) {
        return std::find(red.begin(), red.end(), std::make_pair(x, y)) != red.end();
    };
    EXPECT_TRUE(has(40, 20));
    EXPECT_TRUE(has(41, 21));
    EXPECT_TRUE(has(59, 29));
    EXPECT_TRUE(has(58, 28));
    EXPECT_TRUE(has(50, 20));
    EXPECT_FALSE(has(60, 25));
    EXPECT_FALSE(has(42, 22));
    EXPECT_FALSE(has(39, 20));
    // Outer ring 2 * (20 + 10) - 4, inner 2 * (18 + 8) - 4.
    EXPECT_EQ(red.size(), 56u + 48u);
}

TEST(ZoneFrame, AnyRecordValuesStayInsideThePicture) {
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    const std::int32_t values[][3] = {{big, big, big}, {small, small, small}, {big, small, big},
                                      {0, 0, big},     {500, 500, -400},      {-5000, 500, 1000},
                                      {999, 999, 10}};
    for (const auto& v : values) {
        archive::Picture p = Grey(17, 9);
        archive::FrameRecord r;
        r.zone_x = v[0];
        r.zone_y = v[1];
        r.zone_size = v[2];
        DrawZoneFrame(p, r);
        EXPECT_EQ(p.bgr.size(), 17u * 9u * 3u);
    }
    // The whole picture as the zone: framed along its edges, the last column and row excluded
    // as the rectangle's right and bottom are held at W - 1 and H - 1.
    archive::Picture p = Grey(10, 6);
    archive::FrameRecord r;
    r.zone_x = 500;
    r.zone_y = 500;
    r.zone_size = big;
    DrawZoneFrame(p, r);
    const auto red = RedPixels(p);
    EXPECT_NE(std::find(red.begin(), red.end(), std::make_pair(0, 0)), red.end());
    EXPECT_NE(std::find(red.begin(), red.end(), std::make_pair(8, 4)), red.end());
    EXPECT_EQ(std::find(red.begin(), red.end(), std::make_pair(9, 5)), red.end());
}

TEST(SearchMidpoint, TruncatesWithoutOverflow) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Midpoint(0, 9), 4);
    EXPECT_EQ(Midpoint(3, 5), 4);
    EXPECT_EQ(Midpoint(-3, -4), -3);
    EXPECT_EQ(Midpoint(-1, 2), 0);
    EXPECT_EQ(Midpoint(max, max), max);
    EXPECT_EQ(Midpoint(max - 1, max), max - 1);
    EXPECT_EQ(Midpoint(min, min), min);
    EXPECT_EQ(Midpoint(min, max), 0);
    EXPECT_EQ(Midpoint(min + 1, min), min + 1);
}

TEST(ViewTime, CaptionTextAndPickerRange) {
    const double t = DaysOf(2026, 12, 10) + (13 * 3600 + 5 * 60 + 9) / 86400.0 + 0.25 / 86400;
    EXPECT_EQ(DateTimeText(t), "10.12.2026 13:05:09");
    const CivilTime c = CivilOf(t);
    EXPECT_EQ(c.millisecond, 250);
    EXPECT_EQ(DateTimeText(DaysOf(1900, 1, 1)), "01.01.1900 0:00:00");
    EXPECT_TRUE(PickerTime(DaysOf(9999, 12, 31) + 0.999));
    EXPECT_FALSE(PickerTime(DaysOf(10000, 1, 1)));
    EXPECT_FALSE(PickerTime(1.5));
    EXPECT_FALSE(PickerTime(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(PickerTime(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(DateTimeText(-1e300), "");
}

} // namespace
} // namespace station
