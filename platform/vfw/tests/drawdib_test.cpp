// DrawDib into a Qt image, pixel by pixel, for every depth the station draws.
#include "platform/paint_dc.h"
#include "vfw/drawdib.h"
#include "win32/gdi.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A 3 x 2 picture as shown (row 0 on top), one colour per pixel.
const std::array<std::array<QRgb, 3>, 2> kPicture = {{
    {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
    {qRgb(255, 255, 255), qRgb(8, 16, 24), qRgb(128, 64, 32)},
}};

// Checks DrawDibDraw pixel by pixel against the colours a Dib records. make_dib encodes one 3 x 2
// picture at 8, 16, 24 or 32 bits, stored top-down or bottom-up, and stores the colour each pixel
// should show after drawing. draw opens a DrawDib handle, paints through a platform::PaintDC over
// a QImage that canvas has filled with qRgb(1, 2, 3), then closes the handle. The parameterised
// tests draw the picture at full size, doubled at an offset, cut to one pixel, and into a GDI DIB
// section. Further tests cover uneven nearest-pixel scaling and inputs that must be refused
// without touching the canvas.
struct Dib {
    std::vector<BYTE> info; // header (+ colour table)
    std::vector<BYTE> bits;
    std::array<std::array<QRgb, 3>, 2> expected;
    const BITMAPINFOHEADER* header() const {
        return reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    }
};

// The picture stored at `bits` per pixel, rows padded to 4 bytes, bottom-up unless `top_down`.
Dib make_dib(WORD bits, bool top_down) {
    Dib d;
    // A negative height marks a top-down picture. h is copied into info only at the end, after the
    // 8-bit case has set biClrUsed.
    BITMAPINFOHEADER h{sizeof(h), 3, top_down ? -2 : 2, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    d.info.resize(sizeof(h));
    // Bytes per row rounded up to a multiple of 4 for three pixels: 8 bits gives (24 + 31) / 32 *
    // 4 = 4, 16 gives 8, and 24 and 32 both give 12.
    const std::size_t stride = (3 * bits + 31) / 32 * 4;
    // Every byte not written below keeps 0xEE: row padding, and the fourth byte of each pixel at
    // 32 bits.
    d.bits.assign(stride * 2, 0xEE);
    std::vector<RGBQUAD> table;
    for (int y = 0; y < 2; ++y) {
        // Row y as shown is stored at row y when top-down and at row 1 - y when bottom-up.
        BYTE* row = d.bits.data() + stride * (top_down ? y : 1 - y);
        for (int x = 0; x < 3; ++x) {
            const QRgb c = kPicture[y][x];
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            switch (bits) {
            case 8:
                // A table in reverse order, so a drawing that ignores it shows.
                table.insert(table.begin(), RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g),
                                                    static_cast<BYTE>(r), 0});
                // Only a placeholder: the real index is known once the table is complete and is
                // written in the second pass.
                row[x] = 0; // fixed below
                d.expected[y][x] = c;
                break;
            case 16: {
                // Keeps each channel's top five bits in a 5-5-5 word with red in bits 10 to 14,
                // stored low byte first; (8, 16, 24) gives (1 << 10) | (2 << 5) | 3 = 1091.
                const unsigned w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                row[2 * x] = static_cast<BYTE>(w);
                row[2 * x + 1] = static_cast<BYTE>(w >> 8);
                // Widens five bits back to eight by copying their top three bits into the low
                // bits: 255 -> 31 -> 248 | 7 = 255, and 128 -> 16 -> 128 | 4 = 132.
                const auto e = [](int v) { return ((v >> 3) << 3) | ((v >> 3) >> 2); };
                d.expected[y][x] = qRgb(e(r), e(g), e(b));
                break;
            }
            default:
                // 24 and 32 bits both store blue, green and red at byte x * bits / 8. The expected
                // colour never depends on the fourth byte that 32 bits leaves at 0xEE.
                row[x * bits / 8] = static_cast<BYTE>(b);
                row[x * bits / 8 + 1] = static_cast<BYTE>(g);
                row[x * bits / 8 + 2] = static_cast<BYTE>(r);
                d.expected[y][x] = c;
            }
        }
    }
    if (bits == 8) {
        // Six entries, pixel (x, y) uses entry 5 - (y * 3 + x).
        for (int y = 0; y < 2; ++y) {
            BYTE* row = d.bits.data() + stride * (top_down ? y : 1 - y);
            for (int x = 0; x < 3; ++x) {
                // Each colour was inserted at the front of the table, so pixel (0, 0), added
                // first, ends at entry 5 and pixel (2, 1) ends at entry 0.
                row[x] = static_cast<BYTE>(5 - (y * 3 + x));
            }
        }
        // The six table entries go right after the header in info, where DrawDibDraw finds them
        // through the header pointer.
        h.biClrUsed = 6;
        d.info.resize(sizeof(h) + table.size() * sizeof(RGBQUAD));
        std::memcpy(d.info.data() + sizeof(h), table.data(), table.size() * sizeof(RGBQUAD));
    }
    std::memcpy(d.info.data(), &h, sizeof(h));
    return d;
}

// Pixels still at qRgb(1, 2, 3) after a draw are pixels the draw did not touch.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
}

// Returns DrawDibDraw's result. The paint context is destroyed before the handle is closed and
// before the caller reads the image, and the close itself is checked as an expectation.
BOOL draw(QImage& image, const Dib& d, int xd, int yd, int wd, int hd, int xs = 0, int ys = 0,
          int ws = 3, int hs = 2) {
    HDRAWDIB hdd = DrawDibOpen();
    BOOL ok;
    {
        platform::PaintDC dc(image);
        ok = DrawDibDraw(hdd, dc.hdc(), xd, yd, wd, hd, const_cast<BITMAPINFOHEADER*>(d.header()),
                         const_cast<BYTE*>(d.bits.data()), xs, ys, ws, hs, 0);
    }
    EXPECT_TRUE(DrawDibClose(hdd));
    return ok;
}

class DrawDibDepth : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(DrawDibDepth, DrawsEveryPixelScaled) {
    const auto [bits, top_down] = GetParam();
    const Dib d = make_dib(static_cast<WORD>(bits), top_down);

    QImage same = canvas(3, 2);
    ASSERT_TRUE(draw(same, d, 0, 0, 3, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(same.pixel(x, y), d.expected[y][x]) << x << "," << y;
        }
    }

    // Twice the size, at an offset: every source pixel becomes a 2 x 2 block; the rest of the
    // canvas is untouched.
    QImage big = canvas(8, 6);
    // 6 x 4 at (1, 1) from the 3 x 2 source turns each source pixel into a 2 x 2 block, so canvas
    // pixel (4, 3) must show expected[(3 - 1) / 2][(4 - 1) / 2] = expected[1][1].
    ASSERT_TRUE(draw(big, d, 1, 1, 6, 4));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
            const QRgb want = inside ? d.expected[(y - 1) / 2][(x - 1) / 2] : qRgb(1, 2, 3);
            EXPECT_EQ(big.pixel(x, y), want) << x << "," << y;
        }
    }

    // Part of the picture (its right column, bottom row), down to one pixel.
    QImage one = canvas(1, 1);
    // A one-pixel source at (2, 1) with -1 for both destination sizes. The one canvas pixel must
    // show expected[1][2] in both storage orders, so ys counts rows as the picture is shown.
    ASSERT_TRUE(draw(one, d, 0, 0, -1, -1, 2, 1, 1, 1));
    EXPECT_EQ(one.pixel(0, 0), d.expected[1][2]);
}

// Into the 32-bit bitmap of a GDI memory context, top-down or bottom-up: the same pixels, as GDI
// stores them, cut at the bitmap's edge; the context's fill shows around them.
TEST_P(DrawDibDepth, DrawsIntoTheBitmapOfAMemoryContext) {
    const auto [bits, top_down] = GetParam();
    const Dib d = make_dib(static_cast<WORD>(bits), top_down);
    for (const bool target_top_down : {true, false}) {
        constexpr int kW = 7;
        constexpr int kH = 5;
        const HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kW;
        // A negative height makes the DIB section top-down; both layouts must store the same shown
        // picture.
        info.bmiHeader.biHeight = target_top_down ? -kH : kH;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        const HGDIOBJ stock = SelectObject(dc, bitmap);
        const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        RECT all{0, 0, kW, kH};
        // The fill colour marks every bitmap pixel the draw must leave alone.
        ASSERT_TRUE(FillRect(dc, &all, brush));

        // Twice the size from (2, 2): the last column and row fall outside the bitmap.
        HDRAWDIB hdd = DrawDibOpen();
        // In a 7 x 5 bitmap, destination columns 2 to 7 and rows 2 to 5 overlap only columns 2 to
        // 6 and rows 2 to 4.
        EXPECT_TRUE(DrawDibDraw(hdd, dc, 2, 2, 6, 4, const_cast<BITMAPINFOHEADER*>(d.header()),
                                const_cast<BYTE*>(d.bits.data()), 0, 0, 3, 2, 0));
        EXPECT_TRUE(DrawDibClose(hdd));
        const auto* stored = static_cast<const BYTE*>(pixels);
        for (int y = 0; y < kH; ++y) {
            // A bottom-up bitmap keeps shown row y at stored row kH - 1 - y. Rows are kW * 4
            // bytes, with no padding at 32 bits.
            const BYTE* row = stored + std::size_t(target_top_down ? y : kH - 1 - y) * kW * 4;
            for (int x = 0; x < kW; ++x) {
                const bool inside = x >= 2 && y >= 2;
                const QRgb want = inside ? d.expected[(y - 2) / 2][(x - 2) / 2] : qRgb(1, 2, 3);
                const BYTE* p = row + std::size_t(x) * 4;
                // GDI stores blue, green and red in that order, and the test expects the fourth
                // byte to be 0.
                EXPECT_EQ(qRgb(p[2], p[1], p[0]), want) << x << "," << y;
                EXPECT_EQ(p[3], 0) << x << "," << y;
            }
        }
        // The bitmap is deselected before it is deleted, and the select must hand it back.
        EXPECT_EQ(SelectObject(dc, stock), bitmap);
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_TRUE(DeleteObject(brush));
        EXPECT_TRUE(DeleteDC(dc));
    }
}

// Eight cases, named by depth and storage order, such as 16bitTopDown.
INSTANTIATE_TEST_SUITE_P(Depths, DrawDibDepth,
                         ::testing::Combine(::testing::Values(8, 16, 24, 32), ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "bit" +
                                    (std::get<1>(info.param) ? "TopDown" : "BottomUp");
                         });

// Uneven scales, up and down, of a 24-bit picture whose every pixel differs: each destination
// pixel shows the source pixel nearest its centre, through a painter and into a memory context
// that cuts the picture at its left and top edges.
TEST(DrawDib, UnevenScalesPickTheNearestSourcePixel) {
    constexpr int kW = 13;
    constexpr int kH = 7;
    // 13 pixels take 39 bytes, which round up to 40 per row.
    constexpr std::size_t kStride = (kW * 3 + 3) / 4 * 4;
    std::vector<BYTE> bits(kStride * kH);
    // Every pixel gets a different colour, and each channel stays within 0 to 255 (x * 19 is at
    // most 228, y * 37 at most 222).
    const auto colour = [](int x, int y) { return qRgb(x * 19, y * 37, (x * 7 + y * 11) % 256); };
    for (int y = 0; y < kH; ++y) {
        BYTE* row = bits.data() + kStride * std::size_t(kH - 1 - y); // bottom-up
        for (int x = 0; x < kW; ++x) {
            row[3 * x] = static_cast<BYTE>(qBlue(colour(x, y)));
            row[3 * x + 1] = static_cast<BYTE>(qGreen(colour(x, y)));
            row[3 * x + 2] = static_cast<BYTE>(qRed(colour(x, y)));
        }
    }
    BITMAPINFOHEADER h{sizeof(h), kW, kH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // The source index whose pixel holds the centre of destination pixel d, floor((d + 0.5) * src
    // / dst). For d = 2, src 13 and dst 5 this gives 65 / 10 = 6.
    const auto nearest = [](int d, int src, int dst) { return (2 * d + 1) * src / (2 * dst); };
    // Both smaller (5 x 3), both larger (31 x 17), and the same width with a greater height (13 x
    // 29).
    for (const auto& [dw, dh] : {std::pair{5, 3}, std::pair{31, 17}, std::pair{13, 29}}) {
        QImage image = canvas(dw, dh);
        HDRAWDIB hdd = DrawDibOpen();
        {
            platform::PaintDC dc(image);
            ASSERT_TRUE(DrawDibDraw(hdd, dc.hdc(), 0, 0, dw, dh, &h, bits.data(), 0, 0, kW, kH, 0));
        }
        const HDC mem = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), dw, -dh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* pixels = nullptr;
        const HBITMAP bitmap = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        const HGDIOBJ stock = SelectObject(mem, bitmap);
        // 0xAB in all four bytes marks pixels the shifted draw must not reach.
        std::memset(pixels, 0xAB, std::size_t(dw) * dh * 4);
        // Drawing at (-2, -1) puts the full-size drawing's pixel (x + 2, y + 1) at bitmap pixel
        // (x, y), which leaves the last two columns and the last row untouched.
        ASSERT_TRUE(DrawDibDraw(hdd, mem, -2, -1, dw, dh, &h, bits.data(), 0, 0, kW, kH, 0));
        EXPECT_TRUE(DrawDibClose(hdd));
        const auto* stored = static_cast<const BYTE*>(pixels);
        for (int y = 0; y < dh; ++y) {
            for (int x = 0; x < dw; ++x) {
                const QRgb want = colour(nearest(x, kW, dw), nearest(y, kH, dh));
                EXPECT_EQ(image.pixel(x, y), want) << dw << "x" << dh << " at " << x << "," << y;
                const BYTE* p = stored + (std::size_t(y) * dw + x) * 4;
                const bool inside = x < dw - 2 && y < dh - 1;
                const QRgb shifted = colour(nearest(x + 2, kW, dw), nearest(y + 1, kH, dh));
                EXPECT_EQ(qRgb(p[2], p[1], p[0]), inside ? shifted : qRgb(0xAB, 0xAB, 0xAB))
                    << dw << "x" << dh << " at " << x << "," << y;
                // The fourth byte is 0 where the draw wrote a pixel and keeps the fill value
                // elsewhere.
                EXPECT_EQ(p[3], inside ? 0 : 0xAB);
            }
        }
        EXPECT_EQ(SelectObject(mem, stock), bitmap);
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_TRUE(DeleteDC(mem));
    }
}

TEST(DrawDib, RefusesWhatItCannotDraw) {
    Dib d = make_dib(24, false);
    QImage image = canvas(3, 2);
    platform::PaintDC dc(image);
    HDRAWDIB hdd = DrawDibOpen();
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
    // Every attempt but one draws the whole 3 x 2 picture at full size; only the source origin or
    // the header changes between cases.
    auto try_draw = [&](HDRAWDIB h, HDC c, int xs = 0, int ys = 0) {
        return DrawDibDraw(h, c, 0, 0, 3, 2, header, d.bits.data(), xs, ys, 3, 2, 0);
    };
    EXPECT_FALSE(try_draw(nullptr, dc.hdc())) << "no DrawDib handle";
    EXPECT_FALSE(try_draw(hdd, nullptr)) << "no device context";
    // A source starting at x = 3 with width 3 runs past the picture's three columns.
    EXPECT_FALSE(try_draw(hdd, dc.hdc(), 3, 0)) << "source rectangle outside the picture";
    header->biCompression = 0x32595559u;
    EXPECT_FALSE(try_draw(hdd, dc.hdc())) << "compressed";
    // Each field is restored after its case, so every refusal has exactly one cause.
    header->biCompression = BI_RGB;
    header->biBitCount = 4;
    EXPECT_FALSE(try_draw(hdd, dc.hdc())) << "4 bits";
    header->biBitCount = 24;
    header->biWidth = 0;
    EXPECT_FALSE(try_draw(hdd, dc.hdc())) << "no width";
    EXPECT_TRUE(DrawDibClose(hdd));
    // A handle that is already closed cannot be closed again.
    EXPECT_FALSE(DrawDibClose(hdd));
    // None of the refused draws may have painted the canvas.
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
}

} // namespace
