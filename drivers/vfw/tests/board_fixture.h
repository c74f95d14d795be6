// The real kernel driver on the virtual board in stepped mode, one board of four chips, the
// driver copy 0 in slot 0 (SteppedBoard), and a capture window that can stream (OnBoard): the
// luma of the code strip's black cell in the last frame it got (the camera number code,
// machine/camera_code.h).
#pragma once

#include "driver_fixture.h"

#include "stepped_machine.h"

#include "machine/machine.h"
#include "tarvo/tarvo_ioctl.h"

#include <cstdint>
#include <mutex>

namespace capdrv_test {

// Takes the frames of a video-stream callback's header as the station takes them: from the
// descriptor table that the header's fourth reserved word points at, each ready descriptor of
// the header's buffer given to `take` and then handed back to the driver.
template <typename Take> void take_ready_frames(LPVIDEOHDR h, Take take) {
    auto* table = reinterpret_cast<TARVO_FRAME_DESCRIPTOR*>(h->dwReserved[3]);
    if (table == nullptr) {
        return;
    }
    for (DWORD i = 0; i < TARVO_MAX_BUFFERS; ++i) {
        if (table[i].buffer != reinterpret_cast<std::uintptr_t>(h->lpData) ||
            __atomic_load_n(&table[i].ready, __ATOMIC_ACQUIRE) == 0) {
            continue;
        }
        take(static_cast<const TARVO_FRAME_DESCRIPTOR&>(table[i]));
        table[i].error = 0;
        __atomic_store_n(&table[i].ready, 0u, __ATOMIC_RELEASE);
    }
}

// The real kernel driver image and the driver copy 0 in slot 0, over a stepped machine of one
// board of four chips.
class SteppedBoard : public DriverFixture {
protected:
    SteppedBoard();
    machine::Machine& hw() { return machine_.hw(); }
    // The machine's clock, on which the descriptors' capture times run.
    std::uint32_t now_ms() const { return machine_.clock().now(); }
    // Routes crosspoint input `camera` to capture output `chip` (1-4) through chip 1's I2C bus.
    void route_camera(int chip, int camera);
    // Streams window `w` without a file into `on_frame`: four buffers, no yield, 40 ms a frame.
    static void stream_without_file(HWND w, CAPVIDEOCALLBACK on_frame);

private:
    tolm_test::SteppedMachine machine_{tolm_test::BoardsOf({4})};
};

class OnBoard : public SteppedBoard {
protected:
    ~OnBoard() override;

    // A capture window connected to slot 0.
    HWND connect();
    // Routes crosspoint input `camera` to chip 1's capture output (its connector 2).
    void route_camera(int camera) { SteppedBoard::route_camera(1, camera); }
    // Starts a capture without file on the window; frames are counted and measured.
    void start_capture();
    // Steps fields until `frames` frames captured after the call arrived (or a limit); answers
    // the luma of the black code cell in the last one, -1 when none came. Frames captured
    // before, which may still wait in their buffers when the chip's settings change, are
    // handed back uncounted.
    int step_frames(int frames);

    HWND window_ = nullptr;
};

} // namespace capdrv_test
