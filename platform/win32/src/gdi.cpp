// GDI objects and recording device contexts. Brushes, bitmaps and contexts live in one table
// under one lock; a context records every fill with the colour of the brush used, and a memory
// context paints fills into the pixels of its selected bitmap too.
#include "gdi_table.h"
#include "win32/errors.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::gdi {

Table& table() {
    static Table* t = new Table; // objects may be deleted while the process ends
    return *t;
}

namespace {

// Paints the rectangle into the pixels of the context's own bitmap, cut to the bitmap.
void paint(Table& t, const Context& c, const RECT& r, COLORREF colour) {
    // This runs with t.mutex held by the caller. A context whose bitmap handle is not in bitmaps
    // only records its fills.
    const auto it = t.bitmaps.find(c.bitmap);
    if (it == t.bitmaps.end()) {
        return;
    }
    const Bitmap& b = it->second;
    // This clips to the bitmap. A rectangle wholly outside leaves left >= right or top >= bottom,
    // so the loops do not run.
    const LONG left = std::max<LONG>(r.left, 0);
    const LONG right = std::min<LONG>(r.right, b.width);
    const LONG top = std::max<LONG>(r.top, 0);
    const LONG bottom = std::min<LONG>(r.bottom, b.height);
    // 32-bit BI_RGB pixels are stored as blue, green, red, then an unused byte.
    const std::uint8_t pixel[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    for (LONG y = top; y < bottom; ++y) {
        // Bottom-up bitmaps store the last row first. Example: with height 10, y 0 writes memory
        // row 9.
        const LONG row = b.top_down ? y : b.height - 1 - y;
        std::uint8_t* out = b.bits.get() + std::size_t(row) * b.stride;
        for (LONG x = left; x < right; ++x) {
            std::memcpy(out + std::size_t(x) * 4, pixel, 4);
        }
    }
}

// Records a fill of the rectangle spanned by two corners, in either order, and paints it.
void record(Table& t, Context& c, LONG x1, LONG y1, LONG x2, LONG y2, COLORREF colour) {
    // Example: corners (10, 5) and (4, 8) give left 4, top 5, right 10, bottom 8. Equal
    // coordinates still record an empty fill, which paints nothing.
    RECT r{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    c.fills.push_back(Fill{r, colour});
    paint(t, c, r, colour);
}

} // namespace

HDC create_dc() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Contexts and bitmaps take their handles from the same counter, stepping by 8, so they get
    // distinct values; the handle is a number, not a pointer to anything.
    const auto dc = reinterpret_cast<HDC>(t.next += 8);
    Context c;
    c.brush = t.white;
    t.contexts.emplace(dc, std::move(c));
    return dc;
}

void delete_dc(HDC dc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.contexts.erase(dc);
}

// This returns a copy taken under the lock, so the caller can read it while other threads keep
// drawing; an unknown context gives an empty list.
std::vector<Fill> fills(HDC dc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Context* c = context_of(t, dc);
    return c ? c->fills : std::vector<Fill>{};
}

HGDIOBJ selected_brush(HDC dc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Context* c = context_of(t, dc);
    return c ? c->brush : nullptr;
}

std::size_t live_objects() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.brushes.size() - 1 + t.bitmaps.size() + t.palettes.size();
}

// The pixel pointer stays owned by the table's bitmap and is valid only while that bitmap exists.
// DeleteObject refuses to remove a bitmap that is still selected.
std::optional<Surface> surface(HDC dc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Context* c = context_of(t, dc);
    const auto it = c != nullptr ? t.bitmaps.find(c->bitmap) : t.bitmaps.end();
    if (it == t.bitmaps.end()) {
        return std::nullopt;
    }
    const Bitmap& b = it->second;
    return Surface{b.bits.get(), b.width, b.height, b.stride, b.top_down};
}

} // namespace platform::gdi

namespace gdi = platform::gdi;

extern "C" {

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    return static_cast<HBRUSH>(t.add_brush(color));
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    // Stock objects report success and stay in place, so they remain usable by every context.
    if (object == t.white || object == t.stock_bitmap || object == t.default_palette) {
        return TRUE;
    }
    if (t.palettes.erase(object) != 0) {
        return TRUE;
    }
    if (const auto b = t.bitmaps.find(object); b != t.bitmaps.end()) {
        // A bitmap still selected into a context cannot be deleted, and this failure leaves the
        // last error unchanged.
        if (b->second.selected_into != nullptr) {
            return FALSE;
        }
        t.bitmaps.erase(b);
        return TRUE;
    }
    // Anything left must be a brush. An unknown handle is the only case here that sets
    // ERROR_INVALID_HANDLE.
    if (t.brushes.erase(object) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    gdi::Context* c = gdi::context_of(t, dc);
    // Selecting the stock bitmap back into a memory context releases the previous bitmap, which is
    // how a caller frees a DIB for DeleteObject.
    if (c != nullptr && c->memory && object == t.stock_bitmap) {
        const HGDIOBJ old = c->bitmap;
        if (const auto b = t.bitmaps.find(old); b != t.bitmaps.end()) {
            b->second.selected_into = nullptr;
        }
        c->bitmap = object;
        return old;
    }
    const auto bitmap = t.bitmaps.find(object);
    // A created bitmap goes only into a memory context, and only when no other context holds it;
    // selecting it again into the same context is allowed.
    if (c != nullptr && bitmap != t.bitmaps.end()) {
        if (!c->memory ||
            (bitmap->second.selected_into != nullptr && bitmap->second.selected_into != dc)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const HGDIOBJ old = c->bitmap;
        // The old bitmap is released before the new one is marked, so a bitmap is held by at most
        // one context.
        if (const auto b = t.bitmaps.find(old); b != t.bitmaps.end()) {
            b->second.selected_into = nullptr;
        }
        bitmap->second.selected_into = dc;
        c->bitmap = object;
        return old;
    }
    // Anything else must be a brush known to the table, so palettes and unknown handles fail here.
    if (c == nullptr || t.brushes.count(object) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const HGDIOBJ old = c->brush;
    c->brush = object;
    return old;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    // A null dc is allowed; otherwise it must be a live context.
    if (dc != nullptr && gdi::context_of(t, dc) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto memory = reinterpret_cast<HDC>(t.next += 8);
    gdi::Context c;
    c.brush = t.white;
    c.memory = true;
    // A memory context starts with the stock bitmap, which SelectObject accepts back later.
    c.bitmap = t.stock_bitmap;
    t.contexts.emplace(memory, std::move(c));
    return memory;
}

BOOL WINAPI DeleteDC(HDC dc) {
    gdi::Table& t = gdi::table();
    std::shared_ptr<platform::PrintTarget> printer;
    bool job_open = false;
    {
        std::lock_guard lock(t.mutex);
        const auto it = t.contexts.find(dc);
        if (it == t.contexts.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Releasing the selected bitmap lets DeleteObject remove it once the context is gone.
        if (const auto b = t.bitmaps.find(it->second.bitmap); b != t.bitmaps.end()) {
            b->second.selected_into = nullptr;
        }
        printer = std::move(it->second.printer);
        job_open = it->second.job_open;
        t.contexts.erase(it);
    }
    // A job left open on a printer context goes unprinted (outside the lock: the target may
    // run the window system).
    if (printer && job_open) {
        printer->abort_job();
    }
    return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    // The out pointer is cleared first, so every failing call leaves it null.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if (dc != nullptr && gdi::context_of(t, dc) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const BITMAPINFOHEADER* h = info != nullptr ? &info->bmiHeader : nullptr;
    // Only 32-bit uncompressed bitmaps up to 32768 pixels each way, without a file-mapping
    // section, are accepted. A zero height is refused.
    if (h == nullptr || h->biSize < sizeof(BITMAPINFOHEADER) || h->biBitCount != 32 ||
        h->biCompression != BI_RGB || h->biPlanes != 1 || h->biWidth <= 0 || h->biWidth > 32768 ||
        h->biHeight == 0 || h->biHeight > 32768 || h->biHeight < -32768 ||
        usage != DIB_RGB_COLORS || section != nullptr || offset != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    gdi::Bitmap b;
    b.width = h->biWidth;
    // A negative height marks a top-down bitmap. Example: biHeight -100 with width 50 gives height
    // 100, top_down set, stride 200 and 20000 bytes.
    b.height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    b.top_down = h->biHeight < 0;
    b.stride = std::size_t(b.width) * 4;
    const std::size_t bytes = b.stride * std::size_t(b.height);
    // The () zero-fills the pixels, and nothrow turns a failed allocation into
    // ERROR_NOT_ENOUGH_MEMORY instead of an exception.
    b.bits.reset(new (std::nothrow) std::uint8_t[bytes]());
    if (!b.bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A handle number is taken only after the allocation has succeeded.
    const auto handle = reinterpret_cast<HGDIOBJ>(t.next += 8);
    if (bits != nullptr) {
        *bits = b.bits.get();
    }
    t.bitmaps.emplace(handle, std::move(b));
    return static_cast<HBITMAP>(handle);
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    gdi::Context* c = gdi::context_of(t, dc);
    if (c == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only the pattern-copy raster operation is supported.
    if (rop != PATCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto brush = t.brushes.find(c->brush);
    // A selected brush that is missing from the table paints white.
    const COLORREF colour = brush != t.brushes.end() ? brush->second : RGB(255, 255, 255);
    // The far corner is summed in 64 bits so x + width cannot overflow int, and record turns a
    // negative width or height around.
    gdi::record(t, *c, x, y, LONG(std::int64_t(x) + width), LONG(std::int64_t(y) + height), colour);
    return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    gdi::Table& t = gdi::table();
    std::lock_guard lock(t.mutex);
    gdi::Context* c = gdi::context_of(t, dc);
    const auto b = t.brushes.find(static_cast<HGDIOBJ>(brush));
    if (c == nullptr || rect == nullptr || b == t.brushes.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Unlike PatBlt, FillRect draws with the brush it is given and leaves the selected brush
    // unchanged. It drops an empty or inverted rectangle while still returning 1.
    if (rect->right > rect->left && rect->bottom > rect->top) {
        c->fills.push_back(gdi::Fill{*rect, b->second});
        gdi::paint(t, *c, *rect, b->second);
    }
    return 1;
}
}
