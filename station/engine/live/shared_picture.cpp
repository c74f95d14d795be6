/*
 * Hands out the BGRX picture of a 16-bit YUY2 or packed 4:1:1 frame. It keeps the last
 * conversion's key (source pointer, byte count, width, height, subformat) and returns the stored
 * picture again only while a `Frame` is open and nothing has cleared `valid_`. Every failure
 * returns null and leaves nothing reusable.
 */
#include "shared_picture.h"

#include <pixaro/colorspace.h>

namespace station {

const std::uint8_t* SharedPicture::Bgrx(const FrameFormat& f,
                                        std::span<const std::uint8_t> pixels) {
    // The byte count and dimensions are compared as well as the pointer, so a buffer reused with
    // another format is converted again.
    if (sharing_ && valid_ && source_ == pixels.data() && size_ == pixels.size() &&
        format_.Width == f.Width && format_.Height == f.Height &&
        format_.SubformatMarker == f.SubformatMarker) {
        return bgrx_.data();
    }
    // Cleared before any early return, so a failed or refused conversion never leaves an earlier
    // picture to be taken for these bytes.
    valid_ = false;
    const auto w = static_cast<std::size_t>(f.Width);
    const auto h = static_cast<std::size_t>(f.Height);
    if (f.BitCount != 16) {
        return nullptr;
    }
    // A conversion that succeeds writes every byte of its output.
    bgrx_.resize(w * h * 4);
    bool converted = false;
    if (f.SubformatMarker == kSubformatYuy2) {
        converted = ColorspaceConv(bgrx_.data(), pixels.data(), f.Width, f.Height, pixaro::BGRX,
                                   pixaro::YUY2) != 0;
    } else if (f.SubformatMarker == kSubformatPacked411) {
        // Packed 4:1:1 goes through a YUY2 intermediate in `yuy2_`. Any other marker leaves
        // `converted` false and returns null.
        yuy2_.resize(w * h * 2);
        converted = ColorspaceConv(yuy2_.data(), pixels.data(), f.Width, f.Height, pixaro::YUY2,
                                   pixaro::BTYUV) != 0 &&
                    ColorspaceConv(bgrx_.data(), yuy2_.data(), f.Width, f.Height, pixaro::BGRX,
                                   pixaro::YUY2) != 0;
    }
    if (!converted) {
        return nullptr;
    }
    source_ = pixels.data();
    size_ = pixels.size();
    format_ = f;
    // Outside a `Frame` this stores false, so the next call converts again even for the same
    // bytes.
    valid_ = sharing_;
    return bgrx_.data();
}

} // namespace station
