// DrawDib over Qt: the source rectangle is converted to 32-bit pixels at the destination size
// (nearest neighbour, so every pixel comes from exactly one source pixel) and drawn 1:1, through
// the painter behind a paint context or straight into the bitmap of a GDI memory context.
#include "vfw/drawdib.h"

#include "platform/gdi_recorder.h"
#include "platform/handles.h"
#include "platform/paint_dc.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

class DrawDibObject : public platform::KernelObject {};

// One row of the source converted to 32-bit pixels (blue, green, red, `alpha`): destination
// pixel i shows source pixel cols[i] of the stored row.
void convert_row(const BYTE* row, const int* cols, int n, WORD bits, const RGBQUAD* table,
                 DWORD entries, BYTE alpha, BYTE* out) {
    switch (bits) {
    case 8:
        for (int i = 0; i < n; ++i, out += 4) {
            const BYTE e = row[cols[i]];
            const RGBQUAD c = e < entries ? table[e] : RGBQUAD{0, 0, 0, 0};
            out[0] = c.rgbBlue;
            out[1] = c.rgbGreen;
            out[2] = c.rgbRed;
            out[3] = alpha;
        }
        return;
    case 16:
        for (int i = 0; i < n; ++i, out += 4) {
            const BYTE* p = row + 2 * cols[i];
            const unsigned w = p[0] | (p[1] << 8);
            const auto expand = [](unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); };
            out[0] = expand(w & 31);
            out[1] = expand((w >> 5) & 31);
            out[2] = expand((w >> 10) & 31);
            out[3] = alpha;
        }
        return;
    case 24:
    default: {
        // Whole 32-bit stores (little-endian): blue, green, red, then `alpha`.
        const int step = bits / 8;
        const std::uint32_t top = std::uint32_t{alpha} << 24;
        for (int i = 0; i < n; ++i, out += 4) {
            const BYTE* p = row + step * cols[i];
            const std::uint32_t v =
                p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | top;
            std::memcpy(out, &v, sizeof v);
        }
        return;
    }
    }
}

// Nearest source index of destination index d's centre, for `src` pixels from `first` spread
// over `dst`.
int nearest(int first, int d, int src, int dst) {
    return first + static_cast<int>((2LL * d + 1) * src / (2LL * dst));
}

} // namespace

extern "C" {

HDRAWDIB VFWAPI DrawDibOpen(void) {
    return platform::make_handle(std::make_shared<DrawDibObject>());
}

BOOL VFWAPI DrawDibClose(HDRAWDIB hdd) {
    if (!platform::lookup_handle_as<DrawDibObject>(hdd)) {
        return FALSE;
    }
    return platform::close_handle(hdd) ? TRUE : FALSE;
}

BOOL VFWAPI DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                        LPBITMAPINFOHEADER lpbi, LPVOID lpBits, int xSrc, int ySrc, int dxSrc,
                        int dySrc, UINT) {
    QPainter* painter = platform::painter_of(hdc);
    const std::optional<platform::gdi::Surface> surface =
        painter != nullptr ? std::nullopt : platform::gdi::surface(hdc);
    if (!platform::lookup_handle_as<DrawDibObject>(hdd) || (!painter && !surface) || !lpbi ||
        !lpBits) {
        return FALSE;
    }
    const BITMAPINFOHEADER& h = *lpbi;
    const WORD bits = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32) || h.biWidth <= 0 ||
        h.biWidth > 32768 || h.biHeight == 0 || h.biHeight > 32768 || h.biHeight < -32768) {
        return FALSE;
    }
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool bottom_up = h.biHeight > 0;
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(lpbi) + h.biSize);
    const DWORD entries =
        bits == 8 ? (h.biClrUsed == 0 ? 256 : std::min<DWORD>(h.biClrUsed, 256)) : 0;

    // The source rectangle, cut to the bitmap.
    const int x0 = std::max(xSrc, 0);
    const int y0 = std::max(ySrc, 0);
    const int x1 = std::min(xSrc + dxSrc, width);
    const int y1 = std::min(ySrc + dySrc, height);
    if (x1 <= x0 || y1 <= y0) {
        return FALSE;
    }
    const int sw = x1 - x0;
    const int sh = y1 - y0;
    const int dw = dxDst == -1 ? sw : dxDst;
    const int dh = dyDst == -1 ? sh : dyDst;
    if (dw <= 0 || dh <= 0 || dw > 32768 || dh > 32768) {
        return FALSE;
    }

    // What of the destination is drawn: all of it through a painter, what falls
    // inside the bitmap of a memory context (pixels outside it are never converted).
    int left = 0;
    int top = 0;
    int right = dw;
    int bottom = dh;
    const platform::gdi::Surface target = surface.value_or(platform::gdi::Surface{});
    if (surface) {
        left = std::max(0, -xDst);
        top = std::max(0, -yDst);
        right = std::min(dw, target.width - xDst);
        bottom = std::min(dh, target.height - yDst);
        if (right <= left || bottom <= top) {
            return TRUE;
        }
    }
    std::vector<int> cols(static_cast<std::size_t>(right - left));
    for (int dx = left; dx < right; ++dx) {
        cols[static_cast<std::size_t>(dx - left)] = nearest(x0, dx, sw, dw);
    }
    QImage picture;
    if (painter != nullptr) {
        picture = QImage(dw, dh, QImage::Format_RGB32);
        if (picture.isNull()) {
            return FALSE; // no memory for it
        }
    }
    const auto* base = static_cast<const BYTE*>(lpBits);
    const std::size_t row_bytes = static_cast<std::size_t>(right - left) * 4;
    // A destination row showing the same source row as the one before (a stretch) is a copy
    // of it.
    int previous_sy = -1;
    const BYTE* previous = nullptr;
    for (int dy = top; dy < bottom; ++dy) {
        const int sy = nearest(y0, dy, sh, dh);
        const int stored = bottom_up ? height - 1 - sy : sy;
        const BYTE* row = base + static_cast<std::size_t>(stored) * stride;
        BYTE* out = nullptr;
        if (painter != nullptr) {
            out = picture.scanLine(dy);
        } else {
            const int y = yDst + dy;
            const int line = target.top_down ? y : target.height - 1 - y;
            out = target.bits + static_cast<std::size_t>(line) * target.stride +
                  static_cast<std::size_t>(xDst + left) * 4;
        }
        if (sy == previous_sy) {
            std::memcpy(out, previous, row_bytes);
        } else {
            // Through a painter 0xFFRRGGBB in memory order; into a bitmap as GDI stores 32-bit
            // pixels: blue, green, red, a zero byte.
            convert_row(row, cols.data(), right - left, bits, table, entries,
                        painter != nullptr ? 0xFF : 0, out);
        }
        previous_sy = sy;
        previous = out;
    }
    if (painter != nullptr) {
        painter->drawImage(QPoint(xDst, yDst), picture);
    }
    return TRUE;
}
}
