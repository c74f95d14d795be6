// The visible part of the viewer's picture that print and export take: its size, where it is
// taken from, the field picture doubled in height, and no picture where nothing is visible.
#include "archive/visible_part.h"

#include "viewer_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace archive::test {
namespace {

TEST(VisiblePart, SizeAndSourceByZoomAndPan) {
    struct Case {
        int w, h;
        PictureView view;
        int out_w, out_h;
        int src_x, src_y; // source pixel of the part's top left corner
        int rows_per_source_row;
    } cases[] = {
        {640, 480, {1.0, 320, 240}, 640, 480, 0, 0, 1},
        {640, 480, {2.0, 320, 240}, 320, 240, 160, 120, 1}, // half size, centred on the pan
        {640, 480, {2.0, 480, 300}, 320, 240, 320, 180, 1},
        {640, 480, {1.5, 320, 240}, 426, 320, 107, 80, 1},
        {640, 480, {4.0, 80, 60}, 160, 120, 0, 0, 1},
        {768, 576, {2.0, 384, 288}, 384, 288, 192, 144, 1},
        {768, 288, {1.0, 384, 144}, 768, 576, 0, 0, 2}, // one field: doubled in height
        {768, 288, {2.0, 384, 144}, 384, 288, 192, 72, 2},
        {768, 288, {3.0, 300, 100}, 256, 192, 172, 52, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.view.Zoom << " pan "
                                        << c.view.PanX << "," << c.view.PanY);
        const auto part = VisiblePart(PlacePicture(c.w, c.h), c.view);
        ASSERT_TRUE(part.has_value());
        ASSERT_EQ(part->width, c.out_w);
        ASSERT_EQ(part->height, c.out_h);
        // Every pixel one to one across, each source row `rows_per_source_row` times down.
        for (int y : {0, 1, 2, 3, c.out_h / 2, c.out_h - 1}) {
            for (int x : {0, 1, c.out_w / 2, c.out_w - 1}) {
                EXPECT_EQ(PixelAt(*part, x, y),
                          PlaceColour(c.src_x + x, c.src_y + y / c.rows_per_source_row))
                    << x << "," << y;
            }
        }
    }
}

TEST(VisiblePart, SourceOutsideThePictureReadsBlack) {
    // Panned past the top left corner: 40 columns and 20 rows lie outside.
    const auto part = VisiblePart(PlacePicture(640, 480), {2.0, 120, 100});
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(PixelAt(*part, 39, 50), 0u);
    EXPECT_EQ(PixelAt(*part, 50, 19), 0u);
    EXPECT_EQ(PixelAt(*part, 40, 20), PlaceColour(0, 0));
}

TEST(VisiblePart, NothingWhereNoPixelWouldBeVisible) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int w, h;
        PictureView view;
    } cases[] = {
        {3, 3, {4.0, 1, 1}},     // smaller than the zoom: trunc(3 / 4) = 0
        {640, 1, {2.0, 320, 0}}, // one row at zoom 2
        {640, 480, {0.0, 0, 0}},   {640, 480, {-1.0, 0, 0}},  {640, 480, {nan, 0, 0}},
        {640, 480, {inf, 0, 0}},   {640, 480, {1e-9, 0, 0}}, // a part beyond any picture size
        {640, 480, {1.0, nan, 0}}, {640, 480, {1.0, 0, inf}}, {0, 0, {1.0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(VisiblePart(PlacePicture(c.w, c.h), c.view).has_value())
            << c.w << "x" << c.h << " zoom " << c.view.Zoom;
    }
    // A picture whose pixels are missing.
    Picture broken = PlacePicture(10, 10);
    broken.bgr.resize(5);
    EXPECT_FALSE(VisiblePart(broken, {1.0, 5, 5}).has_value());
    // A pan far away gives a black part, not an overflow.
    const auto far = VisiblePart(PlacePicture(64, 64), {1.0, 1e300, -1e300});
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(PixelAt(*far, 10, 10), 0u);
}

} // namespace
} // namespace archive::test
