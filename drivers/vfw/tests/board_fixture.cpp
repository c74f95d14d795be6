#include "board_fixture.h"

#include "machine/camera_code.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace capdrv_test {
namespace {

// What the video-stream callback saw.
struct Frames {
    std::mutex mutex;
    int width = 0, height = 0;
    machine::ColorFormat format{};
    int count = 0;
    int black_luma = -1;
};
Frames g_frames;

LRESULT CALLBACK on_frame(HWND, LPVIDEOHDR h) {
    std::lock_guard lock(g_frames.mutex);
    take_ready_frames(h, [&] {
        // Cell 1 of the code strip (black), in the middle of its band.
        const int x = g_frames.width * 25 / 100;
        const int y = g_frames.height * 9 / 100;
        g_frames.black_luma = machine::pixel_luma(h->lpData, g_frames.width, g_frames.height,
                                                  g_frames.format, true, x, y);
        ++g_frames.count;
    });
    return TRUE;
}

} // namespace

SteppedBoard::SteppedBoard() {
    install_kernel_image(TARVO_IMAGE_PATH);
    install_copy("tarvovfw0.dll", 0);
    register_slot(0, "tarvovfw0.dll");
}

OnBoard::~OnBoard() {
    if (window_ != nullptr) {
        capCaptureStop(window_);
        capDriverDisconnect(window_);
        DestroyWindow(window_);
    }
}

HWND OnBoard::connect() {
    window_ = capCreateCaptureWindowA("capture", 0, 0, 0, 160, 120, nullptr, 0);
    EXPECT_TRUE(capDriverConnect(window_, 0));
    return window_;
}

void SteppedBoard::route_camera(int chip, int camera) {
    const std::uint32_t byte =
        16u * static_cast<std::uint32_t>(chip - 1) + static_cast<std::uint32_t>(camera - 1);
    hw().write_register(1, 0x110, (0x4Cu << 24) | (byte << 16) | 0x80u);
    hw().write_register(1, 0x100, 1u << 8);
    ASSERT_EQ(hw().capture_route(1, chip), camera);
}

void SteppedBoard::stream_without_file(HWND w, CAPVIDEOCALLBACK on_frame) {
    ASSERT_TRUE(capSetCallbackOnVideoStream(w, on_frame));
    CAPTUREPARMS parms{};
    ASSERT_TRUE(capCaptureGetSetup(w, &parms, sizeof parms));
    parms.wNumVideoRequested = 4;
    parms.fYield = FALSE;
    parms.dwRequestMicroSecPerFrame = 40000;
    ASSERT_TRUE(capCaptureSetSetup(w, &parms, sizeof parms));
    ASSERT_TRUE(capCaptureSequenceNoFile(w));
}

void OnBoard::start_capture() {
    BITMAPINFOHEADER format{};
    ASSERT_EQ(capGetVideoFormat(window_, &format, sizeof format), sizeof format);
    {
        std::lock_guard lock(g_frames.mutex);
        g_frames.width = format.biWidth;
        g_frames.height = format.biHeight;
        g_frames.format =
            format.biBitCount == 24 ? machine::ColorFormat(1) : machine::ColorFormat(0);
        g_frames.count = 0;
        g_frames.black_luma = -1;
    }
    stream_without_file(window_, on_frame);
}

int OnBoard::step_frames(int frames) {
    int target = 0;
    {
        std::lock_guard lock(g_frames.mutex);
        target = g_frames.count + frames;
    }
    for (int field = 0; field < 400; ++field) {
        {
            std::lock_guard lock(g_frames.mutex);
            if (g_frames.count >= target) {
                return g_frames.black_luma;
            }
        }
        hw().step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(g_frames.mutex);
    return g_frames.count >= target ? g_frames.black_luma : -1;
}

} // namespace capdrv_test
