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
    // The stream's descriptor table, known from the first callback.
    const TARVO_FRAME_DESCRIPTOR* table = nullptr;
    // Frames captured at or before this time are handed back uncounted.
    std::uint32_t since = 0;
    int count = 0;
    int black_luma = -1;
};
Frames g_frames;

// The mean luma of a 7 x 7 block in the middle of cell 1 of the code strip (black), so that the
// sensor noise of single pixels does not count.
int black_cell_luma(const void* picture) {
    const int cx = g_frames.width * 25 / 100;
    const int cy = g_frames.height * 9 / 100;
    int sum = 0;
    for (int y = cy - 3; y <= cy + 3; ++y) {
        for (int x = cx - 3; x <= cx + 3; ++x) {
            sum += machine::pixel_luma(picture, g_frames.width, g_frames.height, g_frames.format,
                                       true, x, y);
        }
    }
    return (sum + 24) / 49;
}

// Whether the callback has taken every frame the chip finished (true before the first one).
bool all_taken() {
    if (g_frames.table == nullptr) {
        return true;
    }
    for (DWORD i = 0; i < TARVO_MAX_BUFFERS; ++i) {
        if (__atomic_load_n(&g_frames.table[i].ready, __ATOMIC_ACQUIRE) != 0) {
            return false;
        }
    }
    return true;
}

LRESULT CALLBACK on_frame(HWND, LPVIDEOHDR h) {
    std::lock_guard lock(g_frames.mutex);
    if (h->dwReserved[3] != 0) {
        g_frames.table = reinterpret_cast<const TARVO_FRAME_DESCRIPTOR*>(h->dwReserved[3]);
    }
    take_ready_frames(h, [&](const TARVO_FRAME_DESCRIPTOR& d) {
        if (static_cast<std::int32_t>(d.timeMs - g_frames.since) <= 0) {
            return;
        }
        g_frames.black_luma = black_cell_luma(h->lpData);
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
    std::lock_guard lock(g_frames.mutex);
    g_frames.table = nullptr; // its view went with the driver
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
        g_frames.table = nullptr;
        g_frames.since = now_ms();
        g_frames.count = 0;
        g_frames.black_luma = -1;
    }
    stream_without_file(window_, on_frame);
}

int OnBoard::step_frames(int frames) {
    {
        // Every field stepped from here on is captured after this time.
        std::lock_guard lock(g_frames.mutex);
        g_frames.since = now_ms();
        g_frames.count = 0;
        g_frames.black_luma = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        bool step = false;
        {
            std::lock_guard lock(g_frames.mutex);
            if (g_frames.count >= frames) {
                return g_frames.black_luma;
            }
            // The next field only once the callback has taken every finished frame: the
            // machine's time moves no faster than the capture keeps up, and the ring never
            // holds.
            step = all_taken();
        }
        if (step) {
            hw().step();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(g_frames.mutex);
    return g_frames.count >= frames ? g_frames.black_luma : -1;
}

} // namespace capdrv_test
