/*
 * Turns a camera window's alarm conditions into per-frame actions: monitor and sound requests, the
 * alarm relay, the window's minimize and restore, the remote alarm flag in the chip handoff, and
 * archive writes. Each action rebuilds its conditions through AlarmConditionsOf, so detection,
 * sensor input and remote alarm are judged the same way everywhere. Mon_Control and SetRemAlarm
 * test Local() with a remote flag of 0, while the other actions test Any() with the frame's flag.
 * The timers keep GetTickCount values on the window, and a stored tick above now is reset to now.
 * Save_To_Disk goes through write, which fills an ArchFrame, calls the Writer hook under the
 * archive context and turns any exception into an error tone and kNotWritten.
 */
#include "alarm_actions.h"

#include "base/frame_pixels.h"
#include "base/language_lines.h"
#include "live/frame_handoff.h"
#include "live/live_ports.h"

#include <win32/sysinfo.h>

#include <algorithm>
#include <array>
#include <exception>

namespace station {

namespace {

// The error tone of a failed archive write.
constexpr std::uint32_t kErrorToneHz = 2000;
constexpr std::uint32_t kErrorToneMs = 50;

// Now, with a stored tick above it (the tick wrapped) set to now first.
std::uint32_t now_after_wrap(std::uint32_t& stored) {
    // GetTickCount is a 32-bit millisecond counter that wraps. After a wrap the stored tick
    // exceeds now, so it is pulled down to now and the elapsed time restarts from 0. For example,
    // stored 0xFFFFFF00 and now 0x100 make stored 0x100, and the difference is 0.
    const std::uint32_t now = GetTickCount();
    if (stored > now) {
        stored = now;
    }
    return now;
}

} // namespace

// Nothing is cached: every call reads the window's current detection fields, inputs and the given
// remote flag.
AlarmConditions AlarmConditionsOf(const ChanelWindow& w, int remoteFlag) {
    AlarmConditions c;
    c.Detection = DetectionAlarm(w.Detection);
    c.Input = w.InputAlarm();
    c.Remote = w.RemoteAlarm(remoteFlag);
    return c;
}

void BurnChangedPoints(const ChanelWindow& w, std::span<const std::uint8_t> header,
                       std::span<std::uint8_t> pixels) {
    // The point first, then its neighbours in the order the marks have always been drawn.
    static constexpr std::array<std::array<int, 2>, 9> kMarks{
        {{0, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 0}, {0, 1}, {1, 0}, {0, -1}}};
    const FrameFormat format = ParseFrameFormat(header);
    // The count is clamped to 0..kMaxDetectionPoints, so a negative or oversized ChangedCount
    // never indexes past the ChangedX and ChangedY arrays.
    const std::int32_t count = std::clamp(w.Detection.ChangedCount, 0, kMaxDetectionPoints);
    for (std::int32_t i = 0; i < count; ++i) {
        const int x = w.Detection.ChangedX[static_cast<std::size_t>(i)];
        const int y = w.Detection.ChangedY[static_cast<std::size_t>(i)];
        // Each changed point becomes a 3x3 mark of nine DrawFramePoint calls with offsets -1..1,
        // so a point on the frame edge asks for coordinates just outside it.
        for (const auto& d : kMarks) {
            DrawFramePoint(x + d[0], y + d[1], format, pixels);
        }
    }
    // Pictures is told of a change only when at least one point was drawn.
    if (count > 0 && w.Context().Pictures != nullptr) {
        w.Context().Pictures->PixelsChanged();
    }
}

// Any pending MonWait is cleared on every call. MonRequest is only ever set here, never reset, so
// it stays at 1 until other code clears it.
void AlarmActions::Mon_Control(ChanelWindow& w) {
    if (w.MonWait != 0) {
        w.MonWait = 0;
    }
    if (AlarmConditionsOf(w, 0).Local()) {
        w.MonRequest = 1;
    }
}

// SoundRequest is only set, never cleared. A remote frame's alarm flag counts here because
// remoteFlag is passed through.
void AlarmActions::Zvuk(ChanelWindow& w, int remoteFlag) {
    if (AlarmConditionsOf(w, remoteFlag).Any()) {
        w.SoundRequest = 1;
    }
}

// write copies the header's frame format and the window's JPEG, quality, camera and station
// settings into the frame. alarm and manual are always opposite.
std::int32_t AlarmActions::write(ChanelWindow& w, std::span<const std::uint8_t> header,
                                 std::span<const std::uint8_t> pixels, bool alarm,
                                 const RecordZone& zone) {
    const FrameFormat format = ParseFrameFormat(header);
    archive::ArchFrame frame;
    frame.pixels = pixels;
    frame.width = format.Width;
    frame.height = format.Height;
    frame.bits_per_pixel = format.BitCount;
    frame.marker = format.SubformatMarker;
    frame.jpeg = w.WriteJpeg != 0;
    frame.quality = w.WriteQuality;
    frame.camera = w.CamNumber;
    frame.station = w.RemNumber;
    frame.alarm = alarm;
    frame.manual = !alarm;
    frame.zone_x = zone.X;
    frame.zone_y = zone.Y;
    frame.zone_size = zone.Size;
    try {
        // The context is taken inside the try, so a failure to obtain it ends like a failure of
        // the writer.
        archive::ArchiveContext ctx = archive_.Context();
        return Writer(ctx, frame);
    } catch (const std::exception&) {
        // Any failure of the writer (files, encoding, memory) ends here: the frame is lost,
        // the station goes on.
        board_.Tone(kErrorToneHz, kErrorToneMs);
        return archive::kNotWritten;
    }
}

void AlarmActions::Save_To_Disk(ChanelWindow& w, std::span<const std::uint8_t> header,
                                std::span<std::uint8_t> pixels, int remoteFlag) {
    // WriteTick is stored before the interval check, even when the frame is then skipped.
    w.WriteTick = GetTickCount();
    if (w.LastWriteTick > w.WriteTick) {
        w.LastWriteTick = w.WriteTick;
    }
    // For example, with WriteInterval 1000, LastWriteTick 5000 and WriteTick 5600, the difference
    // 600 is below 1000 and the frame is skipped. With WriteInterval 0 no frame is skipped.
    if (w.WriteTick - w.LastWriteTick < static_cast<std::uint32_t>(w.WriteInterval)) {
        return;
    }
    const AlarmConditions c = AlarmConditionsOf(w, remoteFlag);
    DetectionFields& d = w.Detection;
    std::int32_t result = 0;
    // An alarm write wins over the manual button. Without recording on alarm, the button still
    // writes a manual frame during an alarm.
    if (w.WriteOnAlarm != 0 && c.Any()) {
        RecordZone zone;
        // A detection alarm burns its points into the pixels before the write, so the archived
        // frame carries the marks, and records the object's zone. An input or remote alarm instead
        // resets the object to 500,500 and the window's ZoneSize to 1000 and records that zone.
        if (c.Detection) {
            if (w.ShowPoints != 0) {
                BurnChangedPoints(w, header, pixels);
            }
            zone = {d.ObjectX, d.ObjectY, d.ObjectSize};
        } else {
            d.ObjectX = 500;
            d.ObjectY = 500;
            w.ZoneSize = 1000;
            zone = {d.ObjectX, d.ObjectY, w.ZoneSize};
        }
        result = write(w, header, pixels, true, zone);
    } else if (w.Painter() != nullptr && w.Painter()->WriteButtonDown()) {
        // A manual write uses the object fields as they stand, however old.
        result = write(w, header, pixels, false, {d.ObjectX, d.ObjectY, d.ObjectSize});
    } else {
        return;
    }
    // LastWriteTick advances only on kWritten. After a failure the next frame passes the interval
    // check at once, so the write and the notice repeat each frame until one succeeds.
    if (result == archive::kWritten) {
        w.LastWriteTick = w.WriteTick;
        return;
    }
    // Not written: the notice, and the next frame tries again.
    notices_.ShowNotice(lang_[kLineAttention], lang_[kLineArchiveWriteError]);
}

void AlarmActions::SetAlarmOutputActive(ChanelWindow& w, int remoteFlag) {
    if (w.UseOutput == 0) {
        return;
    }
    // OutputTick is set only when the output turns on, not on later alarm frames, so the hold time
    // counts from the alarm's start. For example, with AlarmOutputTime 10 and an alarm from tick
    // 1000 to 4000, the output goes off on the first quiet frame after tick 11000.
    const std::uint32_t now = now_after_wrap(w.OutputTick);
    if (AlarmConditionsOf(w, remoteFlag).Any()) {
        if (w.OutputActive == 0) {
            w.OutputTick = now;
            w.OutputActive = 1;
        }
        return;
    }
    if (w.OutputActive != 0 &&
        now - w.OutputTick > static_cast<std::uint32_t>(w.AlarmOutputTime) * 1000u) {
        w.OutputActive = 0;
    }
}

void AlarmActions::SetWindowState(ChanelWindow& w, int remoteFlag) {
    if (w.UseMinimize == 0) {
        return;
    }
    // AlarmTick is refreshed on every alarm frame, so the window minimizes MinimizeTime seconds
    // after the last alarm. For example, with MinimizeTime 30 and a last alarm at tick 2000, it
    // minimizes on the first quiet frame after tick 32000.
    const std::uint32_t now = now_after_wrap(w.AlarmTick);
    ChanelPainter* painter = w.Painter();
    if (AlarmConditionsOf(w, remoteFlag).Any()) {
        w.AlarmTick = now;
        // Restore is called only when the window is minimized, so a window already shown is left
        // alone.
        if (painter != nullptr && painter->Minimized()) {
            painter->Restore();
        }
        return;
    }
    if (painter != nullptr && !painter->Minimized() &&
        now - w.AlarmTick > static_cast<std::uint32_t>(w.MinimizeTime) * 1000u) {
        painter->Minimize();
    }
}

void AlarmActions::SetRemAlarm(ChanelWindow& w, int camera, int chip) {
    // The flag is set only with a handoff, a valid camera and chip, and a local alarm. It is set
    // to 1 and never cleared here.
    if (handoff_ != nullptr && ValidCamera(camera) && ValidChip(chip) &&
        AlarmConditionsOf(w, 0).Local()) {
        handoff_->Chip(chip).RemAlarmFlags[static_cast<std::size_t>(camera)] = 1;
    }
}

} // namespace station
