// One real station process serving twenty peers written from the packet tables, each
// subscribed to all sixteen cameras of every chip (half of them as JPEG): every peer gets
// frames of every camera, only well-formed packets, and the station stays up.
#include "network_peers.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace station {
namespace {

using namespace std::chrono_literals;
using namespace nettest;
using tolm_test::ReadText;

constexpr int kPeers = 20;
constexpr int kCameras = 4 * 16;

TEST(NetworkPeers, TwentyPeersGetFramesOfEveryCamera) {
    const tolm_test::TempDir temp("tolm-net20");
    const auto err = temp / "err.txt";
    PeersOfStation linked;
    ASSERT_EQ(StartWithPeers(linked, kPeers, temp / "s", err, 60s), "") << ReadText(err);
    for (std::size_t i = 0; i < linked.peers.size(); ++i) {
        for (int board = 1; board <= 4; ++board) {
            for (int camera = 1; camera <= 16; ++camera) {
                linked.peers[i]->Subscribe(board, camera, (i + camera) % 2 == 0, 60);
            }
        }
    }
    // Every peer has had two frames of each camera.
    const auto served = [&] {
        return std::all_of(linked.peers.begin(), linked.peers.end(), [](const auto& p) {
            return p->frames.size() == static_cast<std::size_t>(kCameras) &&
                   std::all_of(p->frames.begin(), p->frames.end(),
                               [](const auto& f) { return f.second >= 2; });
        });
    };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!served() && std::chrono::steady_clock::now() < end && linked.station->running()) {
        wire::PumpAll(linked.all, 100ms);
    }
    std::string short_of;
    for (std::size_t i = 0; i < linked.peers.size(); ++i) {
        const wire::WirePeer& p = *linked.peers[i];
        EXPECT_FALSE(p.broken) << "peer " << i + 1 << " got bytes that are no packet";
        int cameras = 0;
        for (const auto& [key, count] : p.frames) {
            cameras += count >= 2 ? 1 : 0;
        }
        if (cameras < kCameras) {
            short_of += "peer " + std::to_string(i + 1) + ": " + std::to_string(cameras) +
                        " cameras with two frames\n";
        }
    }
    EXPECT_EQ(short_of, "") << ReadText(err);
    EXPECT_TRUE(linked.station->running()) << ReadText(err);
}

} // namespace
} // namespace station
