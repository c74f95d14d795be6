/*
 * Prints a picture on the printer chosen in the print-setup dialog, or on the default printer when
 * none was chosen. PrinterChoice keeps the DEVMODE and DEVNAMES blocks the dialog returns and
 * builds a printer DC from them. FitOnPage scales the picture to the printable area and centres it
 * on the page. PrintBitmap makes a bottom-up DIB copy, 8-bit with a colour cube for palette
 * devices and 24-bit otherwise, and stretches it onto one page. It can add a caption under the
 * picture.
 */
#include "print_bitmap.h"

#include <win32/commdlg.h>
#include <win32/gdi.h>
#include <win32/memory.h>
#include <win32/printing.h>
#include <win32_owners/owner.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace archive {

namespace {

struct DcTraits {
    using Handle = HDC;
    static bool empty(HDC h) { return h == nullptr; }
    static HDC none() { return nullptr; }
    // DeleteDC is the Win32 release for a DC made by CreateDCA or by PrintDlgA with PD_RETURNDC.
    static void close(HDC h) { DeleteDC(h); }
};
using UniqueDc = win32_owners::Owner<DcTraits>;

struct PaletteTraits {
    using Handle = HPALETTE;
    static bool empty(HPALETTE h) { return h == nullptr; }
    static HPALETTE none() { return nullptr; }
    static void close(HPALETTE h) { DeleteObject(h); }
};
using UniquePalette = win32_owners::Owner<PaletteTraits>;

// A string at `offset` characters into a DEVNAMES block of `size` bytes.
std::string devnames_string(const char* block, SIZE_T size, WORD offset) {
    // DEVNAMES offsets count characters, which are bytes for the ANSI block. An offset at or past
    // the block's end gives an empty name rather than reading outside the block.
    if (offset >= size) {
        return {};
    }
    // strnlen stops at the block's end, so a name without a terminator is cut there rather than
    // read past.
    return std::string(block + offset, strnlen(block + offset, size - offset));
}

// A device-independent picture with its header and colour table.
struct Dib {
    std::vector<std::uint8_t> info; // BITMAPINFOHEADER and the colour table
    std::vector<std::uint8_t> bits; // rows bottom-up, each padded to 4 bytes
    std::vector<PALETTEENTRY> palette;
    const BITMAPINFO* header() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

std::size_t padded(std::size_t bytes) {
    // DIB rows must start on 4-byte boundaries. For example, 15 bytes pad to 16, and 12 stay 12.
    return (bytes + 3) / 4 * 4;
}

BITMAPINFOHEADER header_of(const Picture& p, int bits, DWORD colours) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = p.width;
    // A positive height marks the DIB as bottom-up, which matches the row order the copies below
    // use.
    h.biHeight = p.height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    // 0 here means the 24-bit copy has no colour table. The 8-bit copy passes its 216 entries.
    h.biClrUsed = colours;
    return h;
}

// The working copy in 24 bits.
Dib dib24(const Picture& p) {
    Dib d;
    const BITMAPINFOHEADER h = header_of(p, 24, 0);
    d.info.resize(sizeof h);
    std::memcpy(d.info.data(), &h, sizeof h);
    // For width 5, a row has 15 bytes and a stride of 16. The extra byte stays 0 from the assign
    // below.
    const std::size_t row = std::size_t(p.width) * 3;
    const std::size_t stride = padded(row);
    d.bits.assign(stride * std::size_t(p.height), 0);
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(d.bits.data() + std::size_t(p.height - 1 - y) * stride,
                    p.bgr.data() + std::size_t(y) * row, row);
    }
    return d;
}

// The copy in 8 bits for a palette printer: each colour to the nearest of a 6 x 6 x 6 cube.
Dib dib8(const Picture& p) {
    constexpr int kLevels = 6;
    constexpr int kStep = 51;
    Dib d;
    std::vector<RGBQUAD> table;
    for (int r = 0; r < kLevels; ++r) {
        for (int g = 0; g < kLevels; ++g) {
            for (int b = 0; b < kLevels; ++b) {
                // The DIB table (RGBQUAD) stores blue, green, red, while the logical palette
                // (PALETTEENTRY) stores red, green, blue. The two are filled in their own orders
                // so both describe the same colour at each index. The levels are 0, 51, ..., 255.
                table.push_back(RGBQUAD{BYTE(b * kStep), BYTE(g * kStep), BYTE(r * kStep), 0});
                d.palette.push_back(
                    PALETTEENTRY{BYTE(r * kStep), BYTE(g * kStep), BYTE(b * kStep), 0});
            }
        }
    }
    const BITMAPINFOHEADER h = header_of(p, 8, DWORD(table.size()));
    d.info.resize(sizeof h + table.size() * sizeof(RGBQUAD));
    std::memcpy(d.info.data(), &h, sizeof h);
    std::memcpy(d.info.data() + sizeof h, table.data(), table.size() * sizeof(RGBQUAD));
    const std::size_t stride = padded(std::size_t(p.width));
    d.bits.assign(stride * std::size_t(p.height), 0);
    // Rounds to the nearest level. For example, 200 gives (200 + 25) / 51 = 4, which is 204, and
    // 255 gives 5.
    const auto level = [](std::uint8_t v) { return (v + kStep / 2) / kStep; };
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* src = p.bgr.data() + std::size_t(y) * std::size_t(p.width) * 3;
        std::uint8_t* dst = d.bits.data() + std::size_t(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x, src += 3) {
            // The source is blue, green, red, so src[2] is red. The index (r*6 + g)*6 + b matches
            // the loop order that built the table, red outermost and blue innermost.
            dst[x] =
                std::uint8_t((level(src[2]) * kLevels + level(src[1])) * kLevels + level(src[0]));
        }
    }
    return d;
}

// GETPRINTINGOFFSET where the driver has it and reports at least 1; else the page origin.
POINT printing_offset(HDC dc) {
    const std::int32_t code = GETPRINTINGOFFSET;
    POINT offset{};
    // QUERYESCSUPPORT first checks that the driver knows GETPRINTINGOFFSET, and only then is the
    // escape itself sent.
    if (Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr) > 0 &&
        Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) >= 1) {
        return offset;
    }
    return POINT{0, 0};
}

} // namespace

// The blocks are the ones PrintDlgA returned, so this object frees them.
PrinterChoice::~PrinterChoice() {
    if (dev_mode_ != nullptr) {
        GlobalFree(dev_mode_);
    }
    if (dev_names_ != nullptr) {
        GlobalFree(dev_names_);
    }
}

bool PrinterChoice::Setup(HWND owner) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    // Passing the kept blocks opens the dialog on the earlier choice.
    pd.hDevMode = dev_mode_;
    pd.hDevNames = dev_names_;
    pd.Flags = PD_PRINTSETUP;
    const BOOL ok = PrintDlgA(&pd);
    // The dialog may have replaced the records either way.
    dev_mode_ = pd.hDevMode;
    dev_names_ = pd.hDevNames;
    return ok != FALSE;
}

HDC PrinterChoice::CreatePrinterDC() const {
    // With no choice made, PD_RETURNDEFAULT gets the default printer's DC without showing a
    // dialog. The blocks it also returns are freed at once, since only the DC is kept.
    if (dev_names_ == nullptr) {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
        if (!PrintDlgA(&pd)) {
            return nullptr;
        }
        GlobalFree(pd.hDevMode);
        GlobalFree(pd.hDevNames);
        return pd.hDC;
    }
    // The names are copied into strings while the block is locked, so the unlock can come before
    // CreateDCA.
    const auto* block = static_cast<const char*>(GlobalLock(dev_names_));
    if (block == nullptr) {
        return nullptr;
    }
    const SIZE_T size = GlobalSize(dev_names_);
    std::string driver, device, output;
    if (size >= sizeof(DEVNAMES)) {
        DEVNAMES names;
        // DEVNAMES is copied out rather than read in place. The size check above makes sure the
        // block holds the whole header.
        std::memcpy(&names, block, sizeof names);
        driver = devnames_string(block, size, names.wDriverOffset);
        device = devnames_string(block, size, names.wDeviceOffset);
        output = devnames_string(block, size, names.wOutputOffset);
    }
    GlobalUnlock(dev_names_);
    const DEVMODEA* mode = nullptr;
    // A block too small for a DEVMODEA is not passed. The null mode then leaves the driver's own
    // settings.
    if (dev_mode_ != nullptr && GlobalSize(dev_mode_) >= sizeof(DEVMODEA)) {
        mode = static_cast<const DEVMODEA*>(GlobalLock(dev_mode_));
    }
    HDC dc = CreateDCA(driver.c_str(), device.c_str(), output.c_str(), mode);
    // The mode stays locked until CreateDCA has read it.
    if (mode != nullptr) {
        GlobalUnlock(dev_mode_);
    }
    return dc;
}

std::optional<PrintPlacement> FitOnPage(int picture_w, int picture_h, int page_w, int page_h,
                                        int offset_x, int offset_y) {
    // The printing offset is taken off both sides, so the picture gets equal margins.
    const std::int64_t avail_w = std::int64_t(page_w) - 2 * std::int64_t(offset_x);
    const std::int64_t avail_h = std::int64_t(page_h) - 2 * std::int64_t(offset_y);
    if (picture_w <= 0 || picture_h <= 0 || avail_w <= 0 || avail_h <= 0) {
        return std::nullopt;
    }
    PrintPlacement p;
    // Fit to the width exactly when the picture is at least as wide, for its height, as the
    // printable area; so the other side never runs past it.
    if (std::int64_t(picture_w) * avail_h >= std::int64_t(picture_h) * avail_w) {
        p.Width = int(avail_w);
        p.Height = int(std::int64_t(picture_h) * avail_w / picture_w);
        p.X = offset_x;
        p.Y = page_h / 2 - p.Height / 2;
    } else {
        p.Height = int(avail_h);
        p.Width = int(std::int64_t(picture_w) * avail_h / picture_h);
        p.Y = offset_y;
        p.X = page_w / 2 - p.Width / 2;
    }
    // A very thin picture can scale to a zero side. That is reported as no placement.
    if (p.Width <= 0 || p.Height <= 0) {
        return std::nullopt;
    }
    return p;
}

bool PrintBitmap(const PrinterChoice& printer, const Picture& picture, std::string_view caption,
                 bool print_caption) {
    // A picture without pixels prints nothing (and starts no job).
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bgr.size() < std::size_t(picture.width) * std::size_t(picture.height) * 3) {
        return false;
    }
    const UniqueDc dc(printer.CreatePrinterDC());
    if (!dc) {
        return false;
    }
    const int page_w = GetDeviceCaps(dc.get(), HORZRES);
    const int page_h = GetDeviceCaps(dc.get(), VERTRES);
    const POINT offset = printing_offset(dc.get());
    const std::optional<PrintPlacement> place =
        FitOnPage(picture.width, picture.height, page_w, page_h, offset.x, offset.y);
    if (!place) {
        return false;
    }
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "";
    if (StartDocA(dc.get(), &doc) <= 0) {
        return false;
    }
    // A failed page aborts the job that StartDocA opened.
    if (StartPage(dc.get()) <= 0) {
        AbortDoc(dc.get());
        return false;
    }
    const bool palette_device = (GetDeviceCaps(dc.get(), RASTERCAPS) & RC_PALETTE) != 0;
    const Dib copy = palette_device ? dib8(picture) : dib24(picture);
    UniquePalette palette;
    HPALETTE replaced = nullptr;
    if (palette_device) {
        // LOGPALETTE already holds one entry, so the block adds room for only size - 1 more.
        std::vector<std::uint8_t> block(sizeof(LOGPALETTE) +
                                        (copy.palette.size() - 1) * sizeof(PALETTEENTRY));
        auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
        // 0x300 is the version number GDI expects in a LOGPALETTE.
        log->palVersion = 0x300;
        log->palNumEntries = WORD(copy.palette.size());
        std::memcpy(log->palPalEntry, copy.palette.data(),
                    copy.palette.size() * sizeof(PALETTEENTRY));
        palette.reset(CreatePalette(log));
        if (palette) {
            // The palette is selected and realized before drawing so that the 8-bit indices map to
            // the cube's colours on the device.
            replaced = SelectPalette(dc.get(), palette.get(), FALSE);
            RealizePalette(dc.get());
        }
    }
    StretchDIBits(dc.get(), place->X, place->Y, place->Width, place->Height, 0, 0, picture.width,
                  picture.height, copy.bits.data(), copy.header(), DIB_RGB_COLORS, SRCCOPY);
    // The earlier palette goes back into the DC before reset deletes this one. A GDI object should
    // not be deleted while it is still selected.
    if (replaced != nullptr) {
        SelectPalette(dc.get(), replaced, FALSE);
    }
    palette.reset();
    if (print_caption) {
        // The caption starts at the picture's left edge, just below its bottom.
        TextOutA(dc.get(), place->X, place->Y + place->Height, caption.data(), int(caption.size()));
    }
    // EndDoc runs even when EndPage fails, and success needs both.
    const bool page_done = EndPage(dc.get()) > 0;
    return EndDoc(dc.get()) > 0 && page_done;
}

bool PrintVisiblePart(const PrinterChoice& printer, const Picture& shown, const PictureView& view,
                      std::string_view caption) {
    // An empty visible part returns false without starting a print job.
    const std::optional<Picture> part = VisiblePart(shown, view);
    if (!part) {
        return false;
    }
    return PrintBitmap(printer, *part, caption, true);
}

} // namespace archive
