// A peer written from the packet tables alone against a real station process: it links up,
// subscribes to a camera, reads a prepared archive through every request mode, switches a
// control monitor; then sends every kind of malformed packet, each split at random points, and
// floods the station while not reading what it sends back. The station stays up, still answers
// and its resident memory does not grow with what it is sent.
#include "network_peers.h"

#include "archive/archive_context.h"
#include "archive/archive_writer.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace nettest;
using tolm_test::ReadText;
using wire::Bytes;
using wire::Packet;
using wire::Put16;
using wire::Put32;

constexpr int kArchiveFrames = 6;

// Frames 0..5 of cameras 1..6 in the station's archive (its default settings: cyclic, in the
// program folder), 8-bit bitmaps.
void PrepareArchive(const fs::path& program) {
    archive::ArchiveState state;
    archive::ArchiveContext ctx(state);
    ctx.program_dir = program.string();
    ctx.settings.dirs[0] = program.string();
    const int w = 32;
    const int h = 16;
    for (int i = 0; i < kArchiveFrames; ++i) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h),
                                         static_cast<std::uint8_t>(40 * i));
        archive::ArchFrame frame;
        frame.pixels = pixels;
        frame.width = w;
        frame.height = h;
        frame.bits_per_pixel = 8;
        frame.jpeg = false;
        frame.camera = i + 1;
        frame.manual = true;
        ASSERT_EQ(archive::ArchWriteFrame(ctx, frame), archive::kWritten);
    }
}

// A bitmap information header as a camera frame carries it: w x h at `bits` bits per pixel.
Bytes InfoHeader(int w, int h, int bits, std::size_t size = 40) {
    Bytes out;
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h);
    Put16(out, 1);
    Put16(out, bits);
    out.resize(size, 0);
    return out;
}

// A packet whose length word is `length` whatever the records hold.
Bytes WithLength(Bytes packet, std::int64_t length) {
    for (int i = 0; i < 4; ++i) {
        packet[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return packet;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Every kind of damage the station must survive, each a piece of its incoming stream. Some are
// whole packets that the station must take apart record by record, some are not packets.
std::vector<std::pair<std::string, Bytes>> MalformedCases(int port) {
    const Bytes keep = wire::KeepAlive();
    const Bytes name{'c', 'a', 'm'};
    // A camera frame record with its name length replaced.
    Bytes bad_name = wire::CameraFrame(3, 1, 0, name, InfoHeader(4, 2, 8), Bytes(8, 0x11));
    bad_name[12] = 0xFF;
    bad_name[13] = 0xFF;
    // Header length -1 and 0x7FFFFFFF.
    Bytes bad_header = wire::CameraFrame(3, 1, 0, name, InfoHeader(4, 2, 8), Bytes(8, 0x11));
    std::fill(bad_header.begin() + 14 + 3, bad_header.begin() + 14 + 3 + 4, 0xFF);
    Bytes huge_header = bad_header;
    huge_header[14 + 3 + 3] = 0x7F;
    // Picture length past the packet.
    Bytes long_picture = wire::CameraFrame(3, 1, 0, name, InfoHeader(4, 2, 8), Bytes(8, 0x11));
    long_picture[long_picture.size() - 8 - 4 + 1] = 0x40;
    Bytes answer_bad_jpeg;
    Put16(answer_bad_jpeg, 4);
    Put16(answer_bad_jpeg, 0);
    wire::Put64(answer_bad_jpeg, 0);
    wire::PutDouble(answer_bad_jpeg, 0);
    Bytes record(57, 0);
    record[16] = 1; // JPEG
    answer_bad_jpeg.insert(answer_bad_jpeg.end(), record.begin(), record.end());
    Put32(answer_bad_jpeg, 6);
    answer_bad_jpeg.insert(answer_bad_jpeg.end(), {0xFF, 0xD8, 0xFF, 0xA5, 0xA5, 0xA5});
    // Packed 4:1:1 (marker 2 at offset 24) stores 12 bits a pixel: 8 x 2 needs 24 bytes.
    Bytes packed = InfoHeader(8, 2, 16);
    packed[24] = 2;
    // A JPEG stream whose frame header says 8 x 8, for a 4 x 2 picture.
    const Bytes jpeg_8x8{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08,
                         0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    Bytes junk(3000);
    std::mt19937 rng(7);
    for (std::uint8_t& b : junk) {
        b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xA5 : rng());
    }
    return {
        {"record past the packet's length",
         WithLength(Packet(port, Join({keep, wire::Subscription(3, 1)})), 12 + 2 + 6)},
        {"negative name length", Packet(port, Join({keep, bad_name, keep}))},
        {"negative header length", Packet(port, Join({keep, bad_header}))},
        {"huge header length", Packet(port, Join({keep, huge_header}))},
        {"picture past the packet", Packet(port, Join({keep, long_picture}))},
        {"picture header under 40 bytes",
         Packet(port, wire::CameraFrame(3, 1, 0, name, InfoHeader(4, 2, 8, 12), Bytes(8, 1)))},
        {"raw picture shorter than its format",
         Packet(port, wire::CameraFrame(3, 1, 0, name, InfoHeader(64, 64, 24), Bytes(10, 1)))},
        {"packed 4:1:1 picture short of 12 bits a pixel",
         Packet(port, wire::CameraFrame(3, 1, 0, name, packed, Bytes(23, 1)))},
        {"JPEG of another size than its header",
         Packet(port, wire::CameraFrame(3, 1, 1, name, InfoHeader(4, 2, 24), jpeg_8x8))},
        {"JPEG that is no JPEG",
         Packet(port, wire::CameraFrame(3, 1, 1, name, InfoHeader(4, 2, 24),
                                        {0xFF, 0xD8, 0xFF, 0xD9, 0xA5, 0xA5, 0xA5, 0xA5}))},
        {"subscriptions out of range",
         Packet(port,
                Join({wire::Subscription(0, 1), wire::Subscription(17, 1), wire::Subscription(3, 0),
                      wire::Subscription(3, 5), wire::Subscription(-1, -1)}))},
        {"monitor switches out of range",
         Packet(port, Join({wire::MonitorSwitch(0, 1), wire::MonitorSwitch(17, 2),
                            wire::MonitorSwitch(3, 0), wire::MonitorSwitch(3, 5),
                            wire::MonitorSwitch(-32768, 32767)}))},
        {"archive answer whose picture does not decode", Packet(port, answer_bad_jpeg)},
        {"unknown record type", Packet(port, Join({keep, Bytes{9, 0, 1, 2, 3}, keep}))},
        {"archive request cut short", WithLength(Packet(port, wire::ArchRequest(0, 0, 0)), 30)},
        {"length 0", WithLength(Packet(port, keep), 0)},
        {"length 11", WithLength(Packet(port, keep), 11)},
        {"length 13", WithLength(Packet(port, keep), 13)},
        {"length -1", WithLength(Packet(port, keep), -1)},
        {"length over 32 MiB", WithLength(Packet(port, keep), 32 * 1024 * 1024 + 1)},
        {"junk with sync bytes", junk},
        {"sync word alone", Bytes{0xA5, 0xA5, 0xA5, 0xA5}},
    };
}

class PeerAgainstStation : public ::testing::Test {
protected:
    // Pumps until `done` or `limit`; whether `done`.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            wire::Pump(*peer, 20ms);
        }
        return true;
    }

    // Sends one archive request and waits for its answer.
    wire::Answer Ask(std::int64_t position, double percent, int mode) {
        const std::size_t before = peer->answers.size();
        EXPECT_TRUE(peer->Send(Packet(peer->Port(), wire::ArchRequest(position, percent, mode))));
        if (!PumpUntil([&] { return peer->answers.size() > before; }, 10s)) {
            return {-99, -1, 0, 0};
        }
        return peer->answers[before];
    }

    // Frames of chip 1's camera 3 keep coming.
    bool FramesFlow(int count) {
        const int before = peer->frames[{1, 3}];
        return PumpUntil([&] { return peer->frames[{1, 3}] >= before + count; }, 15s);
    }

    tolm_test::TempDir temp{"tolm-netpeer"};
    PeersOfStation linked;
    wire::WirePeer* peer = nullptr;
};

TEST_F(PeerAgainstStation, SubscribesReadsTheArchiveSwitchesAndSurvivesMalformedFloods) {
    const fs::path err = temp / "s-err.txt";
    PeerStationSetup setup;
    setup.machine_ini = "[machine]\nmonitor_log = monitors.txt\n";
    // Small sanitizer quarantine, so that freed memory is seen as freed.
    setup.env = {"ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=0"};
    fs::path root;
    setup.before_start = [&root](const Station& s) {
        PrepareArchive(s.program);
        root = s.root;
    };
    ASSERT_EQ(StartWithPeers(linked, 1, temp / "s", err, 60s, setup), "") << ReadText(err);
    ASSERT_FALSE(HasFailure());
    peer = linked.peers[0].get();
    test::StationProcess& station = *linked.station;

    peer->Subscribe(1, 3);
    ASSERT_TRUE(FramesFlow(5)) << ReadText(err);

    // The archive through every mode: frame 0, next, previous, last, percent, the position.
    struct Read {
        std::int64_t position;
        double percent;
        int mode;
        int code;
        std::int64_t answered;
        int camera; // 0: not checked
    };
    const Read reads[] = {
        {4, 0, -2, 0, 0, 1}, {0, 0, 1, 0, 1, 2},    {1, 0, 1, 0, 2, 3}, {3, 0, -1, 0, 2, 3},
        {0, 0, 2, 0, 5, 6},  {0, 50, 3, 0, -1, 0},  {4, 0, 0, 0, 4, 5}, {4, 0, 7, 0, 4, 5},
        {6, 0, 0, -1, 6, 0}, {-5, 0, 0, -1, -5, 0},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE("position " + std::to_string(r.position) + " mode " + std::to_string(r.mode));
        const wire::Answer a = Ask(r.position, r.percent, r.mode);
        EXPECT_EQ(a.code, r.code);
        if (r.answered >= 0) {
            EXPECT_EQ(a.position, r.answered);
        }
        if (r.camera > 0) {
            EXPECT_EQ(a.camera, r.camera);
        }
        if (r.code == 0) {
            EXPECT_GT(a.picture_bytes, 32u * 16u);
        }
    }

    // Monitor 3 to camera 5, monitor 1 to camera 16.
    ASSERT_TRUE(peer->Send(
        Packet(peer->Port(), Join({wire::MonitorSwitch(5, 3), wire::MonitorSwitch(16, 1)}))));
    const fs::path monitors = root / "monitors.txt";
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto routes = MonitorRoutes(monitors);
            return routes.count(3) && routes.at(3) == 5 && routes.count(1) && routes.at(1) == 16;
        },
        10s))
        << ReadText(monitors);
    const std::string monitor_log = ReadText(monitors);

    // Every malformed case, split at random points, with a valid packet after each that the
    // station must still take.
    std::mt19937 rng(20261210);
    for (const auto& [what, bytes] : MalformedCases(peer->Port())) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(peer->SendSplit(bytes, rng, 6));
        ASSERT_TRUE(peer->Send(Packet(peer->Port(), wire::KeepAlive())));
        ASSERT_TRUE(station.running()) << ReadText(err);
    }
    // Bad bytes cost at most the packet they hit: the station answers and sends frames.
    EXPECT_EQ(Ask(0, 0, -2).camera, 1) << ReadText(err);
    // The answer came after every case was read: none of them switched a monitor.
    EXPECT_EQ(ReadText(monitors), monitor_log);
    EXPECT_TRUE(FramesFlow(3)) << ReadText(err);

    // Floods while we do not read the station's link: big packets of keep-alives, archive
    // requests and subscriptions to every camera. Memory after a second flood is what it was
    // after the first.
    const auto flood = [&] {
        peer->StopReading(true);
        Bytes big;
        for (int i = 0; i < 512 * 1024 - 6; ++i) {
            Put16(big, 0);
        }
        const Bytes big_packet = Packet(peer->Port(), big);
        Bytes requests;
        for (int i = 0; i < 200; ++i) {
            const Bytes r = wire::ArchRequest(i % kArchiveFrames, 0, 0);
            requests.insert(requests.end(), r.begin(), r.end());
        }
        for (int b = 1; b <= 4; ++b) {
            for (int c = 1; c <= 16; ++c) {
                const Bytes r = wire::Subscription(c, b, 1, c % 2, 50);
                requests.insert(requests.end(), r.begin(), r.end());
            }
        }
        const Bytes request_packet = Packet(peer->Port(), requests);
        long peak = 0;
        for (int i = 0; i < 24; ++i) {
            EXPECT_TRUE(peer->Send(big_packet, 20s));
            for (int k = 0; k < 20; ++k) {
                EXPECT_TRUE(peer->Send(request_packet, 20s));
            }
            peak = std::max(peak, wire::ResidentKib(station.pid()));
        }
        peer->StopReading(false);
        EXPECT_TRUE(FramesFlow(2)) << ReadText(err);
        return std::max(peak, wire::ResidentKib(station.pid()));
    };
    const long before = wire::ResidentKib(station.pid());
    const long first = flood();
    const long second = flood();
    std::printf("station VmRSS: %ld KiB before, peak %ld KiB in the first flood, %ld KiB in the "
                "second\n",
                before, first, second);
    ASSERT_TRUE(station.running()) << ReadText(err);
    EXPECT_LT(first - before, 96 * 1024) << "a flood of 24 MiB grew the station by more";
    EXPECT_LT(second - first, 24 * 1024) << "memory grows with what is sent";
    EXPECT_EQ(Ask(0, 0, 2).camera, kArchiveFrames) << ReadText(err);
    EXPECT_FALSE(peer->broken);
}

} // namespace
} // namespace station
