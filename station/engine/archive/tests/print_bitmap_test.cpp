// Picture printing: the fit on the page as a table (every placement inside the printable area,
// the documented placement wherever that one fits), and whole jobs on recorded printers: the
// picture where the fit puts it, the caption under its lower left corner, 8 bits on a palette
// printer, the printer chosen in the set-up dialog, and nothing printed without a picture.
#include "archive/print_bitmap.h"

#include "viewer_picture.h"

#include <platform/ui_recorder.h>

#include <gtest/gtest.h>

namespace archive::test {
namespace {

using platform::PrintPage;

// The documented rule: fit by the page's orientation alone.
PrintPlacement DocumentedFit(int w, int h, int page_w, int page_h, int ox, int oy) {
    const int avail_w = page_w - 2 * ox, avail_h = page_h - 2 * oy;
    PrintPlacement p;
    if ((avail_h >= avail_w && w >= h) || (avail_h < avail_w && w > h)) {
        p = {ox, 0, avail_w, int(std::int64_t(h) * avail_w / w)};
        p.Y = page_h / 2 - p.Height / 2;
    } else {
        p = {0, oy, int(std::int64_t(w) * avail_h / h), avail_h};
        p.X = page_w / 2 - p.Width / 2;
    }
    return p;
}

TEST(FitOnPage, PictureTimesOrientationTimesOffset) {
    struct Case {
        int w, h, page_w, page_h, ox, oy;
        PrintPlacement expected;
    } cases[] = {
        // 4:3 on a portrait page: the width.
        {640, 480, 2400, 3300, 0, 0, {0, 750, 2400, 1800}},
        {640, 480, 2400, 3300, 50, 40, {50, 788, 2300, 1725}},
        // 4:3 on a landscape page: the documented width fit would be 2475 high on 2400; the
        // height fits.
        {640, 480, 3300, 2400, 0, 0, {50, 0, 3200, 2400}},
        {640, 480, 3300, 2400, 50, 40, {104, 40, 3093, 2320}},
        // A field picture as printed (768 x 576) likewise.
        {768, 576, 3300, 2400, 25, 25, {84, 25, 3133, 2350}},
        // Square: the width on a portrait page, the height on a landscape one.
        {500, 500, 2400, 3300, 0, 0, {0, 450, 2400, 2400}},
        {500, 500, 3300, 2400, 0, 0, {450, 0, 2400, 2400}},
        // Portrait picture: the height.
        {300, 600, 2400, 3300, 0, 0, {375, 0, 1650, 3300}},
        {300, 600, 3300, 2400, 10, 10, {1055, 10, 1190, 2380}},
        // Very wide: the width on either page.
        {1000, 200, 3300, 2400, 0, 0, {0, 870, 3300, 660}},
        {1000, 200, 2400, 3300, 0, 0, {0, 1410, 2400, 480}},
        // Odd page sizes: the centring halves truncate.
        {640, 480, 2401, 3301, 13, 17, {13, 760, 2375, 1781}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.page_w << "x"
                                        << c.page_h << " offset " << c.ox << "," << c.oy);
        const auto p = FitOnPage(c.w, c.h, c.page_w, c.page_h, c.ox, c.oy);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(*p, c.expected);
        // Inside the printable area.
        EXPECT_GE(p->X, c.ox);
        EXPECT_GE(p->Y, c.oy);
        EXPECT_LE(p->X + p->Width, c.page_w - c.ox);
        EXPECT_LE(p->Y + p->Height, c.page_h - c.oy);
        // The documented placement wherever it stays inside.
        const PrintPlacement d = DocumentedFit(c.w, c.h, c.page_w, c.page_h, c.ox, c.oy);
        if (d.X >= c.ox && d.Y >= c.oy && d.X + d.Width <= c.page_w - c.ox &&
            d.Y + d.Height <= c.page_h - c.oy) {
            EXPECT_EQ(*p, d);
        }
    }
}

TEST(FitOnPage, NothingWithoutPixels) {
    EXPECT_FALSE(FitOnPage(0, 480, 2400, 3300, 0, 0));
    EXPECT_FALSE(FitOnPage(640, -1, 2400, 3300, 0, 0));
    EXPECT_FALSE(FitOnPage(640, 480, 100, 100, 50, 0)); // no printable width
    EXPECT_FALSE(FitOnPage(640, 480, 0, 0, 0, 0));
    EXPECT_FALSE(FitOnPage(100000, 1, 100, 100, 0, 0)); // less than a pixel high
}

class Printing : public ::testing::Test {
protected:
    std::shared_ptr<platform::UiRecorder> recorder_ = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink_{recorder_};
    PrinterChoice printer_;
};

TEST_F(Printing, AJobOfOnePageByOrientationOffsetAndPalette) {
    // A portrait page of 600 x 800 at 75 dpi; landscape swaps its sides and offsets.
    struct Case {
        const char* printer;
        PrintPage page;
        bool landscape;
        int w, h;
        PrintPlacement expected;
        int bits;
    } cases[] = {
        {"plain", {600, 800, 75, 75, true, {0, 0}, false}, false, 64, 48, {0, 175, 600, 450}, 24},
        {"offset",
         {600, 800, 75, 75, true, {20, 30}, false},
         false,
         64,
         48,
         {20, 190, 560, 420},
         24},
        // A driver without the escape prints from the page origin.
        {"no-escape",
         {600, 800, 75, 75, false, {20, 30}, false},
         false,
         64,
         48,
         {0, 175, 600, 450},
         24},
        {"landscape",
         {600, 800, 75, 75, true, {20, 30}, false},
         true,
         64,
         48,
         {30, 23, 740, 555},
         24},
        {"palette", {600, 800, 75, 75, true, {0, 0}, true}, false, 48, 64, {0, 0, 600, 800}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        recorder_->add_printer(c.printer, c.page);
        recorder_->answer_printer_setup(platform::PrinterSettings{c.printer, c.landscape});
        ASSERT_TRUE(printer_.Setup(nullptr));
        const Picture picture = PlacePicture(c.w, c.h);
        const std::size_t jobs_before = recorder_->print_jobs().size();
        ASSERT_TRUE(PrintBitmap(printer_, picture, "10.12.2026 18:05:09", true));

        const auto jobs = recorder_->print_jobs();
        ASSERT_EQ(jobs.size(), jobs_before + 1);
        const platform::PrintJob& job = jobs.back();
        EXPECT_EQ(job.printer.name, c.printer);
        EXPECT_EQ(job.printer.landscape, c.landscape);
        EXPECT_TRUE(job.ended);
        ASSERT_EQ(job.pages.size(), 1u);
        const platform::PrintedPage& page = job.pages[0];
        ASSERT_EQ(page.pictures.size(), 1u);
        const auto& drawn = page.pictures[0];
        EXPECT_EQ(drawn.dest.left, c.expected.X);
        EXPECT_EQ(drawn.dest.top, c.expected.Y);
        EXPECT_EQ(drawn.dest.right, c.expected.X + c.expected.Width);
        EXPECT_EQ(drawn.dest.bottom, c.expected.Y + c.expected.Height);
        EXPECT_EQ(drawn.width, c.w);
        EXPECT_EQ(drawn.height, c.h);
        EXPECT_EQ(drawn.source_bits, c.bits);
        // The whole picture is there, the right way up; paper around it.
        const auto colour_at = [&](int x, int y) {
            // The centre of the picture pixel's cell on the page.
            return page.rgb(c.expected.X + (2 * x + 1) * c.expected.Width / (2 * c.w),
                            c.expected.Y + (2 * y + 1) * c.expected.Height / (2 * c.h));
        };
        if (c.bits == 24) {
            EXPECT_EQ(colour_at(0, 0), PlaceColour(0, 0));
            EXPECT_EQ(colour_at(c.w - 1, c.h - 1), PlaceColour(c.w - 1, c.h - 1));
            EXPECT_EQ(colour_at(10, 30), PlaceColour(10, 30));
        } else {
            // The 8-bit copy: each channel to the nearest of six levels.
            EXPECT_EQ(colour_at(0, 0), 0x000000u);
            EXPECT_EQ(colour_at(47, 63), 0x003333u); // (47, 63, 0): 51, 51, 0
        }
        if (c.expected.Y > 0) {
            EXPECT_EQ(page.rgb(c.expected.X + 5, c.expected.Y - 1), 0xFFFFFFu);
        }
        ASSERT_EQ(page.texts.size(), 1u);
        EXPECT_EQ(page.texts[0].text, "10.12.2026 18:05:09");
        EXPECT_EQ(page.texts[0].x, c.expected.X);
        EXPECT_EQ(page.texts[0].y, c.expected.Y + c.expected.Height);
    }
}

TEST_F(Printing, TheDefaultPrinterUntilOneIsChosenAndNoCaptionWhenOff) {
    recorder_->add_printer("first", PrintPage{300, 400});
    recorder_->add_printer("second", PrintPage{300, 400});
    ASSERT_TRUE(PrintBitmap(printer_, PlacePicture(30, 40), "caption", false));
    // Cancelled set-up keeps the choice.
    EXPECT_FALSE(printer_.Setup(nullptr));
    ASSERT_TRUE(PrintBitmap(printer_, PlacePicture(30, 40), "caption", true));
    recorder_->answer_printer_setup(platform::PrinterSettings{"second", false});
    ASSERT_TRUE(printer_.Setup(nullptr));
    recorder_->answer_printer_setup(std::nullopt);
    EXPECT_FALSE(printer_.Setup(nullptr));
    ASSERT_TRUE(PrintBitmap(printer_, PlacePicture(30, 40), "caption", true));

    const auto jobs = recorder_->print_jobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].printer.name, "first");
    EXPECT_TRUE(jobs[0].pages[0].texts.empty());
    EXPECT_EQ(jobs[1].printer.name, "first");
    EXPECT_EQ(jobs[2].printer.name, "second");
    // The set-up dialogs opened on the printer in force.
    const auto setups = recorder_->printer_setups();
    ASSERT_EQ(setups.size(), 3u);
    EXPECT_EQ(setups[0].name, "first");
    EXPECT_EQ(setups[2].name, "second");
}

TEST_F(Printing, NothingIsPrintedWithoutAPictureOrAPrinter) {
    EXPECT_FALSE(PrintBitmap(printer_, PlacePicture(30, 40), "x", true)); // no printer
    recorder_->add_printer("p", PrintPage{300, 400});
    EXPECT_FALSE(PrintBitmap(printer_, Picture{}, "x", true));
    // Zoom 4 on a 3 x 3 picture: no part to print.
    EXPECT_FALSE(PrintVisiblePart(printer_, PlacePicture(3, 3), {4.0, 1, 1}, "x"));
    // A printable area of nothing (offsets of half the page).
    recorder_->add_printer("margins", PrintPage{300, 400, 75, 75, true, {150, 10}, false});
    recorder_->answer_printer_setup(platform::PrinterSettings{"margins", false});
    ASSERT_TRUE(printer_.Setup(nullptr));
    EXPECT_FALSE(PrintBitmap(printer_, PlacePicture(30, 40), "x", true));
    EXPECT_TRUE(recorder_->print_jobs().empty());
}

TEST_F(Printing, TheVisiblePartWithItsRecordTimeAsCaption) {
    recorder_->add_printer("p", PrintPage{400, 300});
    ASSERT_TRUE(
        PrintVisiblePart(printer_, PlacePicture(640, 480), {2.0, 320, 240}, "15.03.2023 12:00:00"));
    const auto jobs = recorder_->print_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const auto& page = jobs[0].pages[0];
    EXPECT_EQ(page.pictures[0].width, 320);
    EXPECT_EQ(page.pictures[0].height, 240);
    EXPECT_EQ(page.rgb(page.pictures[0].dest.left, page.pictures[0].dest.top),
              PlaceColour(160, 120));
    EXPECT_EQ(page.texts[0].text, "15.03.2023 12:00:00");
}

} // namespace
} // namespace archive::test
