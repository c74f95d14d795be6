// What a printer device context draws on: one print job of pages with pictures and text. The
// user-interface sink opens one for a printer (platform/ui_sink.h); the program's prints with
// the window system, tests use the recorder's (platform/ui_recorder.h), which paints each page
// into an image.
#pragma once

#include "win32/gdi_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A printer as the printer dialogs and CreateDCA name it.
struct PrinterSettings {
    std::string name; // CP1251
    bool landscape = false;
    // The file the set-up dialog's "print to file" named (the output port of the printer's
    // names, CP1251); empty: the printer itself.
    std::string output{};
    bool operator==(const PrinterSettings&) const = default;
};

// What GetDeviceCaps and the escapes answer of a printer.
struct PrintPage {
    int width = 0;  // HORZRES: the printable area in pixels
    int height = 0; // VERTRES
    int dpi_x = 300;
    int dpi_y = 300;
    bool offset_escape = true; // GETPRINTINGOFFSET is supported
    POINT offset{};            // the printable area's offset from the page corner
    bool palette = false;      // RC_PALETTE
};

// A picture handed to the target: rows top first, blue, green, red and a zero byte per pixel,
// converted from a device-independent picture of `source_bits` bits a pixel.
struct PrintPicture {
    int width = 0;
    int height = 0;
    int source_bits = 24;
    std::vector<std::uint8_t> bgrx;
};

class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    virtual PrintPage page() const = 0;
    // `document` is CP1251. False when the job cannot start.
    virtual bool begin_job(std::string_view document) = 0;
    virtual bool begin_page() = 0;
    virtual bool end_page() = 0;
    // False when the job could not be finished.
    virtual bool end_job() = 0;
    virtual void abort_job() = 0;
    // The picture stretched onto `dest` (right and bottom excluded), in page pixels.
    virtual void draw_picture(const RECT& dest, const PrintPicture& picture) = 0;
    // Text (CP1251), its cell's upper left corner at (x, y).
    virtual void draw_text(int x, int y, std::string_view text) = 0;
};

} // namespace platform
