// The 32-bit picture of a YUY2 or packed 4:1:1 frame, converted once for every camera window
// that shows the frame. The hand-off opens a `Frame` around the windows it gives one frame to;
// within it a window takes the picture an earlier window converted from the same bytes, unless
// marks were burnt into them since (`PixelsChanged`). Outside a `Frame` every call converts.
// The buffers are kept from frame to frame.
#pragma once

#include "base/frame_pixels.h"

#include <cstdint>
#include <span>
#include <vector>

namespace station {

class SharedPicture {
public:
    // Sharing for as long as it lives.
    class Frame {
    public:
        explicit Frame(SharedPicture& p) : p_(p) {
            p_.sharing_ = true;
            p_.valid_ = false;
        }
        ~Frame() {
            p_.sharing_ = false;
            p_.valid_ = false;
        }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        SharedPicture& p_;
    };

    // The BGRX rows (bottom-up, width x 4 bytes each) of a 16-bit YUY2 or packed 4:1:1 frame
    // whose bytes hold its picture; null when it cannot be converted.
    const std::uint8_t* Bgrx(const FrameFormat& f, std::span<const std::uint8_t> pixels);

    // The frame's bytes were written to: the next window converts them again.
    void PixelsChanged() { valid_ = false; }

private:
    bool sharing_ = false;
    bool valid_ = false;
    const std::uint8_t* source_ = nullptr;
    std::size_t size_ = 0;
    FrameFormat format_;
    std::vector<std::uint8_t> yuy2_;
    std::vector<std::uint8_t> bgrx_;
};

} // namespace station
