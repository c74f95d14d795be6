// Printer device contexts: CreateDCA opens the sink's print target for the printer, the job and
// page calls, the capabilities and escapes answer from the target's page, and pictures and text
// go to the target. The target is called outside the table's lock (it may run the window
// system).
#include "gdi_table.h"
#include "platform/ui_sink.h"
#include "win32/errors.h"
#include "win32/printing.h"

#include <cstring>
#include <string>

namespace gdi = platform::gdi;

namespace {

// The printer context `dc` under the lock; null (ERROR_INVALID_HANDLE) for any other.
gdi::Context* printer_of(gdi::Table& t, HDC dc) {
    gdi::Context* c = gdi::context_of(t, dc);
    if (c == nullptr || !c->printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return c;
}

// Rows are padded to whole 32-bit words. Width 3 at 24 bits is 72 bits, which rounds to 3 words,
// or 12 bytes. Width 10 at 1 bit takes one word, 4 bytes.
int row_bytes(int width, int bits) {
    return int((std::int64_t(width) * bits + 31) / 32 * 4);
}

// The pixels of the source rectangle of a device-independent picture, top row first; false for
// a picture layout this platform does not take.
bool read_dib(const BITMAPINFO& info, const void* bits, int x_src, int y_src, int width, int height,
              platform::PrintPicture& out) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int bpp = h.biBitCount;
    // Only uncompressed, single-plane pictures of the listed depths are taken. Width must be from
    // 1 to 32768 and height nonzero within ±32768, which bounds the row and buffer sizes worked
    // out below.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biWidth > 32768 || h.biHeight == 0 || h.biHeight > 32768 ||
        h.biHeight < -32768 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
        return false;
    }
    const int pic_w = h.biWidth;
    const int pic_h = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool top_down = h.biHeight < 0;
    // The source rectangle must lie wholly inside the picture. It is compared as x_src > pic_w -
    // width so that x_src + width is never formed.
    if (x_src < 0 || y_src < 0 || width <= 0 || height <= 0 || x_src > pic_w - width ||
        y_src > pic_h - height) {
        return false;
    }
    // biClrUsed 0 means a full table of 1 << bpp colours, and more than that is refused. An index
    // at or beyond colours reads as black.
    unsigned colours = 0;
    if (bpp <= 8) {
        colours = h.biClrUsed != 0 ? h.biClrUsed : 1u << bpp;
        if (colours > (1u << bpp)) {
            return false;
        }
    }
    // The colour table starts biSize bytes after the header's start, so a larger header is stepped
    // over.
    const RGBQUAD* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(&info) + h.biSize);
    const auto* base = static_cast<const std::uint8_t*>(bits);
    const std::size_t stride = std::size_t(row_bytes(pic_w, bpp));
    out.width = width;
    out.height = height;
    out.source_bits = bpp;
    out.bgrx.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    // The source rectangle's y counts from the bottom row of a bottom-up picture.
    const int first_top = top_down ? y_src : pic_h - y_src - height;
    for (int y = 0; y < height; ++y) {
        const int top_row = first_top + y;
        const int stored = top_down ? top_row : pic_h - 1 - top_row;
        const std::uint8_t* row = base + std::size_t(stored) * stride;
        std::uint8_t* dst = out.bgrx.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, dst += 4) {
            const int sx = x_src + x;
            if (bpp <= 8) {
                // Packed pixels put the leftmost in the high bits. At 4 bits, sx 2 reads the high
                // nibble of byte 1 (shift 4) and sx 3 its low nibble (shift 0).
                const int per_byte = 8 / bpp;
                const unsigned byte = row[sx / per_byte];
                const unsigned shift = unsigned(8 - bpp * (sx % per_byte + 1));
                const unsigned index = (byte >> shift) & ((1u << bpp) - 1);
                const RGBQUAD q = index < colours ? table[index] : RGBQUAD{0, 0, 0, 0};
                dst[0] = q.rgbBlue;
                dst[1] = q.rgbGreen;
                dst[2] = q.rgbRed;
            } else if (bpp == 16) {
                // Pixels are little-endian 5-5-5 with the top bit unused. Each 5-bit part widens
                // by repeating its top bits, so 31 gives 255 and 16 gives 132.
                const unsigned v = unsigned(row[sx * 2]) | unsigned(row[sx * 2 + 1]) << 8;
                const unsigned b5 = v & 31, g5 = (v >> 5) & 31, r5 = (v >> 10) & 31;
                dst[0] = std::uint8_t(b5 << 3 | b5 >> 2);
                dst[1] = std::uint8_t(g5 << 3 | g5 >> 2);
                dst[2] = std::uint8_t(r5 << 3 | r5 >> 2);
            } else {
                // 24- and 32-bit pixels store blue, green, red first. A fourth byte is dropped,
                // and the output's X byte stays 0 from the assign above.
                const std::uint8_t* p = row + std::size_t(sx) * std::size_t(bpp / 8);
                dst[0] = p[0];
                dst[1] = p[1];
                dst[2] = p[2];
            }
        }
    }
    return true;
}

} // namespace

extern "C" {

// The driver name is ignored and a device name is required. Landscape holds only when
// DM_ORIENTATION is set with DMORIENT_LANDSCAPE. The target is opened and its page read before the
// lock. The page is kept in the context so GetDeviceCaps and Escape answer without calling the
// target.
HDC WINAPI CreateDCA(LPCSTR, LPCSTR device, LPCSTR output, const DEVMODEA* init) {
    if (device == nullptr || *device == '\0') {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    platform::PrinterSettings settings;
    settings.name = device;
    settings.output = output != nullptr ? output : "";
    settings.landscape = init != nullptr && (init->dmFields & DM_ORIENTATION) != 0 &&
                         init->dmOrientation == DMORIENT_LANDSCAPE;
    std::shared_ptr<platform::PrintTarget> target = platform::ui_sink()->open_printer(settings);
    if (!target) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    const platform::PrintPage page = target->page();
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    const auto dc = static_cast<HDC>(t.new_handle());
    gdi::Context c;
    c.brush = t.white;
    c.printer = std::move(target);
    c.page = page;
    t.contexts.emplace(dc, std::move(c));
    return dc;
}

// Each job call follows the same order: check under the lock, copy the shared pointer, unlock,
// call the target, and then lock again to record the result. The copy keeps the target alive if
// the context goes away meanwhile. After begin_job the context is looked up again, and the call
// still returns 1 if the context is gone.
int WINAPI StartDocA(HDC dc, const DOCINFOA* info) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        if (c == nullptr || c->job_open) {
            return SP_ERROR;
        }
        printer = c->printer;
    }
    const std::string name = info != nullptr && info->lpszDocName ? info->lpszDocName : "";
    if (!printer->begin_job(name)) {
        return SP_ERROR;
    }
    std::lock_guard lock(t.mutex);
    if (gdi::Context* c = printer_of(t, dc); c != nullptr) {
        c->job_open = true;
        c->page_open = false;
    }
    return 1;
}

int WINAPI StartPage(HDC dc) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        if (c == nullptr || !c->job_open || c->page_open) {
            return SP_ERROR;
        }
        // The flag is set before the target is called, so a second StartPage on this context in
        // the meantime is refused.
        c->page_open = true;
        printer = c->printer;
    }
    return printer->begin_page() ? 1 : SP_ERROR;
}

int WINAPI EndPage(HDC dc) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        // Only an open page is needed here; the job's flag is not checked.
        if (c == nullptr || !c->page_open) {
            return SP_ERROR;
        }
        c->page_open = false;
        printer = c->printer;
    }
    return printer->end_page() ? 1 : SP_ERROR;
}

int WINAPI EndDoc(HDC dc) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    bool page_open = false;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        if (c == nullptr || !c->job_open) {
            return SP_ERROR;
        }
        page_open = c->page_open;
        c->job_open = false;
        c->page_open = false;
        printer = c->printer;
    }
    // A page still open is closed first, so the target sees end_page before end_job.
    if (page_open) {
        printer->end_page();
    }
    return printer->end_job() ? 1 : SP_ERROR;
}

int WINAPI AbortDoc(HDC dc) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        if (c == nullptr || !c->job_open) {
            return SP_ERROR;
        }
        c->job_open = false;
        c->page_open = false;
        printer = c->printer;
    }
    // The context's flags are already cleared, and abort_job reports nothing, so the call returns
    // 1.
    printer->abort_job();
    return 1;
}

// An unknown context answers 0. A printer answers from the page cached at CreateDCA. A paletted
// page reports 8 bits with RC_PALETTE, any other page 24 bits with no raster caps. Unlisted
// indices answer 0.
int WINAPI GetDeviceCaps(HDC dc, int index) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    const gdi::Context* c = gdi::context_of(t, dc);
    if (c == nullptr) {
        return 0;
    }
    if (!c->printer) {
        // A screen or memory context: true colour at 96 pixels an inch.
        switch (index) {
        case BITSPIXEL:
            return 32;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
        }
    }
    switch (index) {
    case HORZRES:
        return c->page.width;
    case VERTRES:
        return c->page.height;
    case BITSPIXEL:
        return c->page.palette ? 8 : 24;
    case RASTERCAPS:
        return c->page.palette ? RC_PALETTE : 0;
    case LOGPIXELSX:
        return c->page.dpi_x;
    case LOGPIXELSY:
        return c->page.dpi_y;
    default:
        return 0;
    }
}

int WINAPI Escape(HDC dc, int escape, int in_size, LPCSTR in, void* out) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    const gdi::Context* c = gdi::context_of(t, dc);
    if (c == nullptr || !c->printer) {
        return 0;
    }
    switch (escape) {
    // The queried code is copied out with memcpy, since `in` need not be aligned. It answers 1 for
    // QUERYESCSUPPORT itself, and for GETPRINTINGOFFSET only when the page offers that escape.
    case QUERYESCSUPPORT: {
        if (in == nullptr || in_size < 4) {
            return 0;
        }
        std::int32_t code = 0;
        std::memcpy(&code, in, sizeof code);
        if (code == QUERYESCSUPPORT) {
            return 1;
        }
        return code == GETPRINTINGOFFSET && c->page.offset_escape ? 1 : 0;
    }
    case GETPRINTINGOFFSET:
        if (!c->page.offset_escape || out == nullptr) {
            return 0;
        }
        // The offset is the cached page's, already swapped for landscape by the recording target;
        // `in` is not read.
        std::memcpy(out, &c->page.offset, sizeof(POINT));
        return 1;
    default:
        return 0;
    }
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    // Version 0x300 and at least one entry are required. The entries are copied, so the caller's
    // LOGPALETTE need not outlive the call.
    if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<PALETTEENTRY> entries(palette->palPalEntry,
                                      palette->palPalEntry + palette->palNumEntries);
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    const HGDIOBJ h = t.new_handle();
    t.palettes.emplace(h, std::move(entries));
    return static_cast<HPALETTE>(h);
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    gdi::Context* c = gdi::context_of(t, dc);
    const auto h = static_cast<HGDIOBJ>(palette);
    // Any context, printer or not, may select the stock default or a palette made by
    // CreatePalette.
    if (c == nullptr || (h != t.default_palette && t.palettes.count(h) == 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A context that never selected one holds null, which is reported as the default palette.
    const HGDIOBJ old = c->palette != nullptr ? c->palette : t.default_palette;
    c->palette = h;
    return static_cast<HPALETTE>(old);
}

UINT WINAPI RealizePalette(HDC dc) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    const gdi::Context* c = gdi::context_of(t, dc);
    if (c == nullptr) {
        return UINT(-1);
    }
    // The default palette has no entry in palettes, so it and a null selection realize 0 entries.
    // An unknown context gives UINT(-1).
    const auto it = t.palettes.find(c->palette);
    return it == t.palettes.end() ? 0 : UINT(it->second.size());
}

// Only printer contexts draw, and only DIB_RGB_COLORS with SRCCOPY. The picture is decoded outside
// the table's lock, and the result is the number of source rows.
int WINAPI StretchDIBits(HDC dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                         int y_src, int src_width, int src_height, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        if (c == nullptr) {
            return 0;
        }
        printer = c->printer;
    }
    platform::PrintPicture picture;
    if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY ||
        dest_width <= 0 || dest_height <= 0 ||
        !read_dib(*info, bits, x_src, y_src, src_width, src_height, picture)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Right and bottom are summed in 64 bits before narrowing to LONG.
    const RECT dest{x_dest, y_dest, LONG(std::int64_t(x_dest) + dest_width),
                    LONG(std::int64_t(y_dest) + dest_height)};
    printer->draw_picture(dest, picture);
    return src_height;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    {
        std::lock_guard lock(t.mutex);
        gdi::Context* c = printer_of(t, dc);
        if (c == nullptr) {
            return FALSE;
        }
        printer = c->printer;
    }
    // length counts bytes. Null text with length 0 prints an empty string, and the context is
    // checked before the arguments.
    if (length < 0 || (text == nullptr && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    printer->draw_text(x, y, std::string_view(text != nullptr ? text : "", std::size_t(length)));
    return TRUE;
}
}
