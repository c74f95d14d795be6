// The converted picture shared by the windows of one frame: the same pixels as a conversion of
// its own, one conversion per frame, and never a stale picture.
#include "live/shared_picture.h"

#include <gtest/gtest.h>
#include <pixaro/colorspace.h>

#include <cstdint>
#include <vector>

namespace live_test {
namespace {

using station::FrameFormat;
using station::SharedPicture;

constexpr int kW = 16;
constexpr int kH = 6;

// Bytes that differ from pixel to pixel, shifted by `seed`.
std::vector<std::uint8_t> frame_bytes(std::size_t n, int seed) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(i * 37 + static_cast<std::size_t>(seed) * 11);
    }
    return b;
}

// The BGRX picture of `pixels` converted as a window did on its own.
std::vector<std::uint8_t> own_conversion(const FrameFormat& f,
                                         const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> bgrx(std::size_t(f.Width) * f.Height * 4);
    if (f.SubformatMarker == station::kSubformatYuy2) {
        EXPECT_EQ(ColorspaceConv(bgrx.data(), pixels.data(), f.Width, f.Height, pixaro::BGRX,
                                 pixaro::YUY2),
                  1);
    } else {
        std::vector<std::uint8_t> yuy2(std::size_t(f.Width) * f.Height * 2);
        EXPECT_EQ(ColorspaceConv(yuy2.data(), pixels.data(), f.Width, f.Height, pixaro::YUY2,
                                 pixaro::BTYUV),
                  1);
        EXPECT_EQ(
            ColorspaceConv(bgrx.data(), yuy2.data(), f.Width, f.Height, pixaro::BGRX, pixaro::YUY2),
            1);
    }
    return bgrx;
}

std::vector<std::uint8_t> picture(const std::uint8_t* p, const FrameFormat& f) {
    return p == nullptr ? std::vector<std::uint8_t>()
                        : std::vector<std::uint8_t>(p, p + std::size_t(f.Width) * f.Height * 4);
}

class SharedPictureByFormat : public ::testing::TestWithParam<int> {};

TEST_P(SharedPictureByFormat, WindowsOfOneFrameShareItsPixelsButNeverStaleOnes) {
    const FrameFormat f{kW, kH, 16, GetParam()};
    const std::size_t bytes = std::size_t(kW) * kH *
                              (GetParam() == station::kSubformatYuy2 ? 2 : 12) /
                              (GetParam() == station::kSubformatYuy2 ? 1 : 8);
    std::vector<std::uint8_t> pixels = frame_bytes(bytes, 1);
    const std::vector<std::uint8_t> first = own_conversion(f, pixels);
    SharedPicture shared;
    {
        const SharedPicture::Frame frame(shared);
        EXPECT_EQ(picture(shared.Bgrx(f, pixels), f), first);
        // The second window of the frame takes the first one's picture: bytes changed behind
        // the sharing's back are not looked at again.
        pixels[0] ^= 0xFF;
        EXPECT_EQ(picture(shared.Bgrx(f, pixels), f), first);
        // Marks burnt in: converted again.
        shared.PixelsChanged();
        EXPECT_EQ(picture(shared.Bgrx(f, pixels), f), own_conversion(f, pixels));
    }
    // The next frame in the same buffer, within its own sharing and without.
    pixels = frame_bytes(bytes, 2);
    {
        const SharedPicture::Frame frame(shared);
        EXPECT_EQ(picture(shared.Bgrx(f, pixels), f), own_conversion(f, pixels));
    }
    pixels = frame_bytes(bytes, 3);
    EXPECT_EQ(picture(shared.Bgrx(f, pixels), f), own_conversion(f, pixels));
    pixels = frame_bytes(bytes, 4);
    EXPECT_EQ(picture(shared.Bgrx(f, pixels), f), own_conversion(f, pixels));
    // Another format of the same bytes within one frame is converted for itself.
    {
        const SharedPicture::Frame frame(shared);
        ASSERT_NE(shared.Bgrx(f, pixels), nullptr);
        const FrameFormat half{kW, kH / 2, 16, GetParam()};
        const std::vector<std::uint8_t> head(pixels.begin(),
                                             pixels.begin() + static_cast<long>(bytes / 2));
        EXPECT_EQ(picture(shared.Bgrx(half, pixels), half), own_conversion(half, head));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SharedPictureByFormat,
                         ::testing::Values(station::kSubformatYuy2, station::kSubformatPacked411));

TEST(SharedPicture, WhatCannotBeConvertedIsNotDrawn) {
    SharedPicture shared;
    const SharedPicture::Frame frame(shared);
    const std::vector<std::uint8_t> pixels(64 * 4 * 4, 0x80);
    EXPECT_EQ(shared.Bgrx(FrameFormat{16, 4, 24, 0}, pixels), nullptr) << "not a YUV format";
    EXPECT_EQ(shared.Bgrx(FrameFormat{16, 4, 16, station::kSubformatRgb555}, pixels), nullptr);
    EXPECT_EQ(shared.Bgrx(FrameFormat{15, 4, 16, station::kSubformatYuy2}, pixels), nullptr)
        << "an odd width";
    ASSERT_NE(shared.Bgrx(FrameFormat{16, 4, 16, station::kSubformatYuy2}, pixels), nullptr);
    EXPECT_EQ(shared.Bgrx(FrameFormat{15, 4, 16, station::kSubformatYuy2}, pixels), nullptr)
        << "after a picture that was shared";
}

} // namespace
} // namespace live_test
