// Pictures for the viewer's export and print tests: every pixel tells its place (blue the low
// byte of x, green the low byte of y, red the high bits of both), and reading a pixel back.
#pragma once

#include "archive/jpeg_picture.h"

#include <cstdint>

namespace archive::test {

inline Picture PlacePicture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bgr.resize(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.bgr.data() + (std::size_t(y) * std::size_t(width) + x) * 3;
            px[0] = std::uint8_t(x);
            px[1] = std::uint8_t(y);
            px[2] = std::uint8_t((x >> 8) | (y >> 8) << 4);
        }
    }
    return p;
}

// 0xRRGGBB of a pixel.
inline std::uint32_t PixelAt(const Picture& p, int x, int y) {
    const std::uint8_t* px = p.bgr.data() + (std::size_t(y) * std::size_t(p.width) + x) * 3;
    return std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0];
}

// The pixel PlacePicture has at (x, y).
inline std::uint32_t PlaceColour(int x, int y) {
    return std::uint32_t((x >> 8) | (y >> 8) << 4) << 16 | std::uint32_t(y & 255) << 8 |
           std::uint32_t(x & 255);
}

} // namespace archive::test
