// Printer device contexts over the recorder: the job, the page, capabilities and escapes,
// pictures of every layout and text.
#include "platform/gdi_recorder.h"
#include "platform/ui_recorder.h"
#include "win32/errors.h"
#include "win32/printing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

using platform::UiRecorder;

namespace {

// Each test gets a fresh UiRecorder, installed as the UI sink by ScopedUiSink for the test's
// lifetime. recorder is declared before scope so that it exists when scope is built from it.
// Printers are registered on it, and finished jobs are read back from it.
struct PrinterFixture : ::testing::Test {
    std::shared_ptr<UiRecorder> recorder = std::make_shared<UiRecorder>();
    platform::ScopedUiSink scope{recorder};

    // The printer is registered under name with its page before CreateDCA looks it up. The DEVMODE
    // sets only the orientation, and landscape swaps width and height: a 400 x 600 page reports
    // HORZRES 600.
    HDC open(const char* name, platform::PrintPage page, bool landscape = false) {
        recorder->add_printer(name, page);
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_ORIENTATION;
        mode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        return CreateDCA(nullptr, name, nullptr, &mode);
    }
};

// QUERYESCSUPPORT takes the escape code as a 4-byte input and returns a positive value only when
// that escape is supported, 0 otherwise.
int escape_supported(HDC dc, std::int32_t code) {
    return Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr);
}

} // namespace

TEST_F(PrinterFixture, CapabilitiesAndThePrintingOffsetEscape) {
    // The page is 400 x 600 at 150 dpi horizontally, with a printing offset of (12, 20). The
    // escape and palette flags are the ones flipped later through page.offset_escape and
    // page.palette.
    platform::PrintPage page{400, 600, 150, 150, true, {12, 20}, false};
    HDC dc = open("P", page);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 400);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_GT(escape_supported(dc, GETPRINTINGOFFSET), 0);
    EXPECT_EQ(escape_supported(dc, 4242), 0);
    POINT offset{};
    EXPECT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    EXPECT_EQ(offset.x, 12);
    EXPECT_EQ(offset.y, 20);
    EXPECT_TRUE(DeleteDC(dc));

    page.offset_escape = false;
    page.palette = true;
    dc = open("Q", page, true);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 600);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    EXPECT_EQ(escape_supported(dc, GETPRINTINGOFFSET), 0);
    // With the escape off, the call returns 0 and the offset is not the point of the check.
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    EXPECT_TRUE(DeleteDC(dc));

    // No such printer.
    EXPECT_EQ(CreateDCA(nullptr, "Nowhere", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(PrinterFixture, AJobOfOnePageWithPicturesOfEveryDepthAndText) {
    HDC dc = open("P", platform::PrintPage{100, 80});
    DOCINFOA doc{sizeof(DOCINFOA), "frame", nullptr, nullptr, 0};
    // StartPage before StartDocA fails with SP_ERROR.
    EXPECT_EQ(StartPage(dc), SP_ERROR); // no job yet
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);

    // A 2 x 2 picture of 24 bits, bottom-up: the bottom row red, blue; the top row green, white.
    struct {
        // The height is positive, so rows are stored bottom-up. Each BI_RGB pixel is blue, green,
        // red, and a row of 2 x 3 = 6 bytes is padded to 8 for the 4-byte row alignment.
        BITMAPINFOHEADER h;
    } info24{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
    const std::uint8_t rows24[] = {0, 0,   255, 255, 0,   0,   0, 0, // bottom row, padded to 8
                                   0, 255, 0,   255, 255, 255, 0, 0};
    // Two source pixels fill a 20 x 20 area from (10, 10), so each source pixel covers 10 x 10.
    // The return value is the number of scan lines, 2.
    EXPECT_EQ(StretchDIBits(dc, 10, 10, 20, 20, 0, 0, 2, 2, rows24,
                            reinterpret_cast<const BITMAPINFO*>(&info24), DIB_RGB_COLORS, SRCCOPY),
              2);
    // The same picture as 8 bits with a colour table, top-down.
    struct {
        // The height of -2 makes rows top-down. RGBQUAD entries are blue, green, red, reserved, so
        // indices 0 to 3 are green, white, red and blue. Each row of two indices is padded to 4
        // bytes.
        BITMAPINFOHEADER h;
        RGBQUAD colours[4];
    } info8{{sizeof(BITMAPINFOHEADER), 2, -2, 1, 8, BI_RGB, 0, 0, 0, 4, 0},
            {{0, 255, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}}};
    const std::uint8_t rows8[] = {0, 1, 0, 0, 2, 3, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 50, 10, 2, 2, 0, 0, 2, 2, rows8,
                            reinterpret_cast<const BITMAPINFO*>(&info8), DIB_RGB_COLORS, SRCCOPY),
              2);
    // A source rectangle outside the picture and a raster operation other than a copy fail.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 1, 0, 2, 2, rows8,
                            reinterpret_cast<const BITMAPINFO*>(&info8), DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, rows8,
                            reinterpret_cast<const BITMAPINFO*>(&info8), DIB_RGB_COLORS, 0),
              0);
    // A count of 8 takes only the first 8 bytes, so the recorded text stops after " and".
    EXPECT_TRUE(TextOutA(dc, 10, 30, "\xC4\xE0\xF2\xE0 and more", 8));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));

    const auto jobs = recorder->print_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].ended);
    EXPECT_FALSE(jobs[0].aborted);
    EXPECT_EQ(jobs[0].document, "frame");
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    const platform::PrintedPage& page = jobs[0].pages[0];
    ASSERT_EQ(page.pictures.size(), 2u);
    EXPECT_EQ(page.pictures[0].source_bits, 24);
    EXPECT_EQ(page.pictures[1].source_bits, 8);
    // The right edge is 10 + 20 = 30.
    EXPECT_EQ(page.pictures[0].dest.right, 30);
    // Each picture: green, white over red, blue; the 24-bit one stretched to 20 x 20.
    for (auto [x, y, w] : {std::tuple{10, 10, 10}, std::tuple{50, 10, 1}}) {
        EXPECT_EQ(page.rgb(x, y), 0x00FF00u);
        EXPECT_EQ(page.rgb(x + w, y), 0xFFFFFFu);
        EXPECT_EQ(page.rgb(x, y + w), 0xFF0000u);
        EXPECT_EQ(page.rgb(x + w, y + w), 0x0000FFu);
    }
    EXPECT_EQ(page.rgb(9, 9), 0xFFFFFFu); // untouched paper
    // (99, 79) is the last pixel of the 100 x 80 page.
    EXPECT_EQ(page.rgb(99, 79), 0xFFFFFFu);
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].text, "\xC4\xE0\xF2\xE0 and");
    EXPECT_EQ(page.texts[0].x, 10);
    EXPECT_EQ(page.texts[0].y, 30);
}

TEST_F(PrinterFixture, PalettesAndAJobLeftOpenIsAborted) {
    HDC dc = open("P", platform::PrintPage{10, 10, 300, 300, true, {}, true});
    // LOGPALETTE already holds one PALETTEENTRY, so 3 more make room for 4 entries. The vector
    // zeroes them.
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = 4;
    // live_objects counts GDI objects. The palette adds one, and DeleteObject must bring the count
    // back.
    const std::size_t before = platform::gdi::live_objects();
    HPALETTE palette = CreatePalette(pal);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(platform::gdi::live_objects(), before + 1);
    // The DC starts with a palette already selected, so the first SelectPalette returns a non-null
    // previous palette. Selecting that one back returns ours.
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(RealizePalette(dc), 4u);
    EXPECT_EQ(SelectPalette(dc, old, FALSE), palette);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(platform::gdi::live_objects(), before);

    DOCINFOA doc{sizeof(DOCINFOA), nullptr, nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    // Only one job may be open on a DC, so a second StartDocA fails with SP_ERROR.
    EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR); // one job at a time
    ASSERT_GT(StartPage(dc), 0);
    // Deleting the DC with a page and job still open records the job as aborted, never as ended.
    EXPECT_TRUE(DeleteDC(dc));
    const auto jobs = recorder->print_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].aborted);
    EXPECT_FALSE(jobs[0].ended);
    // Printing calls on a context that is not a printer's fail.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(StartDocA(memory, &doc), SP_ERROR);
    EXPECT_FALSE(TextOutA(memory, 0, 0, "x", 1));
    // A DC that is not a printer's reports 0 for HORZRES.
    EXPECT_EQ(GetDeviceCaps(memory, HORZRES), 0);
    DeleteDC(memory);
}
