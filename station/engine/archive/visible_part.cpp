#include "visible_part.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace archive {

namespace {

// A 768 x 288 picture holds one field: its rows are shown, and written, twice.
bool is_field(const Picture& p) {
    return p.width == 768 && p.height == 288;
}

// trunc(v) of a finite value, held where the 64-bit sums below cannot overflow.
std::int64_t trunc64(double v) {
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -1e12, 1e12)));
}

} // namespace

std::optional<Picture> VisiblePart(const Picture& shown, const PictureView& view) {
    const double z = view.Zoom;
    if (!std::isfinite(z) || z <= 0 || !std::isfinite(view.PanX) || !std::isfinite(view.PanY) ||
        shown.width <= 0 || shown.height <= 0 ||
        shown.bgr.size() < std::size_t(shown.width) * std::size_t(shown.height) * 3) {
        return std::nullopt;
    }
    const bool field = is_field(shown);
    const double wd = std::trunc(shown.width / z);
    const double hd = std::trunc(shown.height / z) * (field ? 2 : 1);
    // A zoom larger than a side leaves no pixel: nothing to print or write.
    if (wd < 1 || hd < 1 || wd > kMaxPictureSide || hd > kMaxPictureSide ||
        wd * hd > double(kMaxPicturePixels)) {
        return std::nullopt;
    }
    const int w = int(wd);
    const int h = int(hd);
    const double half_h = field ? h / 4.0 : h / 2.0;
    const std::int64_t left = trunc64(view.PanX - w / 2.0);
    const std::int64_t top = trunc64(view.PanY - half_h);
    const std::int64_t src_w = trunc64(w / 2.0 + view.PanX) - left;
    const std::int64_t src_h = trunc64(half_h + view.PanY) - top;

    Picture out;
    out.width = w;
    out.height = h;
    out.bgr.assign(std::size_t(w) * std::size_t(h) * 3, 0);
    // An empty source rectangle copies nothing: the new picture stays black.
    if (src_w <= 0 || src_h <= 0) {
        return out;
    }
    // Nearest-neighbour stretch of the source rectangle onto the whole picture; source pixels
    // outside the stored picture stay black.
    for (int y = 0; y < h; ++y) {
        const std::int64_t sy = top + std::int64_t(y) * src_h / h;
        if (sy < 0 || sy >= shown.height) {
            continue;
        }
        const std::uint8_t* src = shown.bgr.data() + std::size_t(sy) * std::size_t(shown.width) * 3;
        std::uint8_t* dst = out.bgr.data() + std::size_t(y) * std::size_t(w) * 3;
        for (int x = 0; x < w; ++x) {
            const std::int64_t sx = left + std::int64_t(x) * src_w / w;
            if (sx >= 0 && sx < shown.width) {
                std::memcpy(dst + std::size_t(x) * 3, src + std::size_t(sx) * 3, 3);
            }
        }
    }
    return out;
}

} // namespace archive
