#include "view_layout.h"

#include <algorithm>

namespace station {

namespace {

// trunc(v) of a real value, held in the int range.
int Trunc(double v) {
    if (!(v > -2147483648.0)) {
        return v != v ? 0 : -2147483647 - 1;
    }
    if (v >= 2147483647.0) {
        return 2147483647;
    }
    return static_cast<int>(v);
}

// One axis: the control's size and place, the pan centre moved back when the picture had to be
// held at an edge of the panel.
void LayOutAxis(int size, int panel, double zoom, double& pan, int& place, int& extent) {
    extent = Trunc(panel * zoom);
    place = -Trunc(extent * pan / size - panel / 2.0);
    bool moved = false;
    if (place > 0) {
        place = 0;
        moved = true;
    }
    if (static_cast<std::int64_t>(place) + extent < panel - 1) {
        place = panel - extent;
        moved = true;
    }
    if (moved && extent > 0) {
        pan = Trunc((panel / 2.0 - place) * size / extent);
    }
}

void SetRed(archive::Picture& p, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
        return;
    }
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                            static_cast<std::size_t>(x)) *
                           3;
    if (at + 2 >= p.bgr.size()) {
        return;
    }
    p.bgr[at] = 0;
    p.bgr[at + 1] = 0;
    p.bgr[at + 2] = 255;
}

// The outline of the rectangle whose right and bottom edges are exclusive.
void FrameRect(archive::Picture& p, std::int64_t x1, std::int64_t y1, std::int64_t x2,
               std::int64_t y2) {
    if (x2 <= x1 || y2 <= y1) {
        return;
    }
    for (std::int64_t x = x1; x < x2; ++x) {
        SetRed(p, x, y1);
        SetRed(p, x, y2 - 1);
    }
    for (std::int64_t y = y1; y < y2; ++y) {
        SetRed(p, x1, y);
        SetRed(p, x2 - 1, y);
    }
}

} // namespace

void LayOutImage(int w, int h, int pw, int ph, double zoom, double& panX, double& panY,
                 ImageRect& image) {
    if (w <= 0 || h <= 0) {
        return;
    }
    LayOutAxis(w, pw, zoom, panX, image.Left, image.Width);
    LayOutAxis(h, ph, zoom, panY, image.Top, image.Height);
}

void PanAtClick(int x, int y, int w, int h, const ImageRect& image, double& panX, double& panY) {
    if (image.Width <= 0 || image.Height <= 0) {
        return;
    }
    panX = Trunc(static_cast<double>(x) * w / image.Width);
    panY = Trunc(static_cast<double>(y) * h / image.Height);
}

void DrawZoneFrame(archive::Picture& picture, const archive::FrameRecord& record) {
    const std::int64_t w = picture.width;
    const std::int64_t h = picture.height;
    if (w <= 0 || h <= 0) {
        return;
    }
    const std::int64_t half = record.zone_size / 2;
    const std::int64_t x = record.zone_x;
    const std::int64_t y = record.zone_y;
    // The products stay far inside 64 bits: per mille values are int32, sides at most 2^31.
    const std::int64_t x1 = std::clamp<std::int64_t>((x - half) * w / 1000, 0, w - 1);
    const std::int64_t y1 = std::clamp<std::int64_t>((y - half) * h / 1000, 0, h - 1);
    const std::int64_t x2 = std::clamp<std::int64_t>((x + half) * w / 1000, 0, w - 1);
    const std::int64_t y2 = std::clamp<std::int64_t>((y + half) * h / 1000, 0, h - 1);
    FrameRect(picture, x1, y1, x2, y2);
    FrameRect(picture, x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

std::int64_t Midpoint(std::int64_t low, std::int64_t high) {
    if ((low < 0) != (high < 0)) {
        return (low + high) / 2; // opposite signs never overflow
    }
    return low / 2 + high / 2 + (low % 2 + high % 2) / 2;
}

} // namespace station
