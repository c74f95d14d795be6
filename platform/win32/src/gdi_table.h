// The GDI object table shared by the drawing calls (gdi.cpp) and the printing calls
// (printing.cpp): brushes, bitmaps, palettes and device contexts under one lock.
#pragma once

#include "platform/gdi_recorder.h"
#include "platform/print_target.h"
#include "win32/gdi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::gdi {

struct Context {
    HGDIOBJ brush = nullptr;
    std::vector<Fill> fills;
    bool memory = false;
    HGDIOBJ bitmap = nullptr; // of a memory context: the stock bitmap or its own
    // A printer context: its target, what it reports, the palette selected, the job's state.
    std::shared_ptr<PrintTarget> printer;
    PrintPage page{};
    HGDIOBJ palette = nullptr;
    bool job_open = false;
    bool page_open = false;
};

// A 32-bit device-independent bitmap.
struct Bitmap {
    int width = 0;
    int height = 0;
    bool top_down = false;
    std::size_t stride = 0;
    std::unique_ptr<std::uint8_t[]> bits;
    HDC selected_into = nullptr;
};

struct Table {
    std::mutex mutex;
    std::map<HGDIOBJ, COLORREF> brushes;
    std::map<HGDIOBJ, Bitmap> bitmaps;
    std::map<HGDIOBJ, std::vector<PALETTEENTRY>> palettes;
    std::map<HDC, Context> contexts;
    std::uintptr_t next = 0x30000;
    HGDIOBJ white = nullptr;           // the stock brush every context starts with
    HGDIOBJ stock_bitmap = nullptr;    // the bitmap every memory context starts with
    HGDIOBJ default_palette = nullptr; // the palette every context starts with

    Table() {
        white = add_brush(RGB(255, 255, 255));
        stock_bitmap = reinterpret_cast<HGDIOBJ>(next += 8);
        default_palette = reinterpret_cast<HGDIOBJ>(next += 8);
    }

    HGDIOBJ add_brush(COLORREF colour) {
        const auto h = reinterpret_cast<HGDIOBJ>(next += 8);
        brushes.emplace(h, colour);
        return h;
    }
    HGDIOBJ new_handle() { return reinterpret_cast<HGDIOBJ>(next += 8); }
};

Table& table();

inline Context* context_of(Table& t, HDC dc) {
    const auto it = t.contexts.find(dc);
    return it == t.contexts.end() ? nullptr : &it->second;
}

} // namespace platform::gdi
