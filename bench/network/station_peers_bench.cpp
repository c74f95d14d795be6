// One real station process serving twenty lightweight peers (written from the packet tables,
// all in this process on one poll loop), each subscribed to all sixteen cameras of every chip,
// uncompressed (or JPEG with --jpeg). Prints the frames per second delivered, the station's CPU
// time per frame sent (as measured and net of its CPU while linked but idle), the bytes per
// second, and a memcpy of the same bytes in this process for comparison.
//
// Usage: station_peers_bench [--seconds <n>] [--jpeg]
#include "network_peers.h"

#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPeers = 20;

struct Totals {
    std::uint64_t frames = 0;
    std::uint64_t frame_bytes = 0;
    std::uint64_t bytes = 0;
};

Totals totals(const std::vector<std::unique_ptr<wire::WirePeer>>& peers) {
    Totals t;
    for (const auto& p : peers) {
        t.frames += p->frames_in;
        t.frame_bytes += p->frame_bytes_in;
        t.bytes += p->bytes_in;
    }
    return t;
}

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Copies `bytes` in frame-sized pieces between two buffers; the seconds it took.
double memcpy_seconds(std::uint64_t bytes, std::size_t piece) {
    std::vector<std::uint8_t> from(piece, 0x5A);
    std::vector<std::uint8_t> to(piece);
    const auto start = Clock::now();
    std::uint64_t sum = 0;
    for (std::uint64_t done = 0; done < bytes; done += piece) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece, bytes - done));
        std::memcpy(to.data(), from.data(), n);
        sum += to[n / 2];
        from[0] = static_cast<std::uint8_t>(sum);
    }
    const double s = seconds_since(start);
    return sum == 1 ? s + 1e-12 : s; // keeps the copies
}

} // namespace

int main(int argc, char** argv) {
    int run_seconds = 10;
    bool jpeg = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            run_seconds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--jpeg") {
            jpeg = true;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds <n>] [--jpeg]\n", argv[0]);
            return 2;
        }
    }
    const tolm_test::TempDir temp("tolm-peersbench");
    const fs::path err = temp / "err.txt";
    station::nettest::PeersOfStation linked;
    const std::string failed =
        station::nettest::StartWithPeers(linked, kPeers, temp / "s", err, 60s);
    if (!failed.empty()) {
        std::fprintf(stderr, "%s\n", failed.c_str());
        return 1;
    }
    auto& peers = linked.peers;
    const std::vector<wire::WirePeer*>& all = linked.all;
    station::test::StationProcess& station = *linked.station;
    wire::PumpAll(all, 500ms);

    // The station's CPU while linked and idle (keep-alives only).
    const double idle_cpu_start = wire::CpuSeconds(station.pid());
    const auto idle_start = Clock::now();
    wire::PumpAll(all, 3s);
    const double idle_rate =
        (wire::CpuSeconds(station.pid()) - idle_cpu_start) / seconds_since(idle_start);

    for (auto& p : peers) {
        for (int board = 1; board <= 4; ++board) {
            for (int camera = 1; camera <= 16; ++camera) {
                p->Subscribe(board, camera, jpeg, 80);
            }
        }
    }
    wire::PumpAll(all, 3s); // warm-up
    const Totals t0 = totals(peers);
    const double cpu0 = wire::CpuSeconds(station.pid());
    const auto start = Clock::now();
    wire::PumpAll(all, std::chrono::seconds(run_seconds));
    const double span = seconds_since(start);
    const double cpu = wire::CpuSeconds(station.pid()) - cpu0;
    const Totals t1 = totals(peers);
    const std::uint64_t frames = t1.frames - t0.frames;
    const std::uint64_t bytes = t1.bytes - t0.bytes;
    const bool running = station.running();
    station.kill();
    if (frames == 0 || !running) {
        std::fprintf(stderr, "no frames delivered (station %s)\n", running ? "running" : "ended");
        return 1;
    }
    std::size_t cameras = 0;
    for (const auto& p : peers) {
        cameras = std::max(cameras, p->frames.size());
    }
    const std::size_t piece = static_cast<std::size_t>((t1.frame_bytes - t0.frame_bytes) / frames);
    const double copy = memcpy_seconds(bytes, std::max<std::size_t>(piece, 1));
    const double net_cpu = std::max(0.0, cpu - idle_rate * span);
    std::printf("station_peers %s: %d peers, %zu cameras delivered per peer, %.1f s\n",
                jpeg ? "jpeg" : "raw", kPeers, cameras, span);
    std::printf("frames per second delivered: %.1f\n", static_cast<double>(frames) / span);
    std::printf("bytes per second delivered: %.1f MB/s (%.0f bytes per frame)\n",
                static_cast<double>(bytes) / span / 1e6,
                static_cast<double>(bytes) / static_cast<double>(frames));
    std::printf("station CPU per frame sent: %.1f us (net of its idle %.0f%% CPU: %.1f us)\n",
                cpu / static_cast<double>(frames) * 1e6, idle_rate * 100,
                net_cpu / static_cast<double>(frames) * 1e6);
    std::printf("memcpy of the same bytes: %.1f ms, %.2f us per frame; station CPU / memcpy: "
                "%.1f\n",
                copy * 1e3, copy / static_cast<double>(frames) * 1e6, cpu / copy);
    return 0;
}
