// A station's links over fake sockets: the live engine with fake capture and board, an archive
// in a temporary program folder, the manual clock, the listening socket and the viewer.
#pragma once

#include "network_fakes.h"

#include "archive_fixture.h"
#include "live_fakes.h"
#include "manual_clock.h"
#include "network/ipv4.h"
#include "network/packet_assembler.h"
#include "network/rem_stations.h"

#include <gtest/gtest.h>

namespace network_test {

// The frame copy of (board, camera) at `station`: 8-bit 16 x 8, every pixel `value`, pending.
inline void PendingCopyAt(LiveStation& station, int board, int camera, std::uint8_t value) {
    FrameCopy& c = station.Handoff.Chip(board).FrameCopies[static_cast<std::size_t>(camera)];
    c.Header = live_test::BitmapHeader(16, 8, 8);
    c.Pixels.assign(16 * 8, value);
    c.Width = 16;
    c.Height = 8;
    c.Pending = true;
}

// Chip 1 of `station` has a frame of every camera pending, every pixel the camera number.
inline void FramesOfEveryCamera(LiveStation& station) {
    for (int c = 1; c <= kCameraCount; ++c) {
        PendingCopyAt(station, 1, c, static_cast<std::uint8_t>(c));
    }
}

// One of several stations in a test: its own live engine (fake capture and board), settings,
// viewer, listening socket `Server` and links, whose sockets come from `makeSocket`. The
// archive context is shared.
template <typename Server> struct StationSide : live_test::FakeLiveStation {
    StationSide(const archive::ArchiveContext& archive, RemStation::SocketFactory makeSocket)
        : links(RemHost{settings, networkOn, live, archive, viewer}, server,
                std::move(makeSocket)) {
        server.SetEvents(&links);
    }
    ~StationSide() { server.SetEvents(nullptr); }
    StationSide(const StationSide&) = delete;
    StationSide& operator=(const StationSide&) = delete;

    SettingsState settings;
    bool networkOn = true;
    FakeViewer viewer;
    Server server;
    RemStations links;
};

// Two camera windows of a station showing cameras 3 and 9 of remote station 1's chip 1, each
// painting into a fake painter; released when it goes.
struct RemoteWindows {
    explicit RemoteWindows(LiveStation& live) : windows{live.Slots, {}} {
        windows.Add(1, 3, 1, 1, live.WindowContext()).SetPainter(&painters[0]);
        windows.Add(2, 9, 1, 1, live.WindowContext()).SetPainter(&painters[1]);
    }
    ~RemoteWindows() { windows.Clear(); }
    RemoteWindows(const RemoteWindows&) = delete;
    RemoteWindows& operator=(const RemoteWindows&) = delete;

    live_test::WindowSet windows;
    live_test::FakePainter painters[2];
};

// One main-cycle pass of two stations joined by link 1 each: A's windows renew their
// subscriptions to B's chip 1 `cameras`, B has a frame of every camera, both send; then 40 ms.
template <typename Server>
void PassBoth(StationSide<Server>& a, StationSide<Server>& b, const std::vector<int>& cameras,
              bool jpeg, tolm_test::ScopedManualClock& clock) {
    for (const int c : cameras) {
        a.links.RenewSubscription(1, 1, c, jpeg, 90);
    }
    FramesOfEveryCamera(b.live);
    a.links.SendTick(1);
    b.links.SendTick(1);
    clock.advance(40);
}

class NetworkTest : public archive::test::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        settings.ServerPort = 2001;
    }

    // Link n with an address and port, its socket connected to `peer`.
    RemStation& Linked(int n, const std::string& address = "127.0.0.1", int port = 1018) {
        RemStation& r = links.Create(n);
        r.Address = address;
        r.Port = port;
        Ipv4 a = 0;
        ParseIpv4(address, a);
        Sock(n).peer = a;
        r.ReconnectTimerTimer();
        Sock(n).Connected();
        return r;
    }
    FakeClientSocket& Sock(int n) { return static_cast<FakeClientSocket&>(links.Get(n)->Socket()); }

    // The frame copy of (board, camera), 8-bit 16 x 8, pending.
    void PendingCopy(int board, int camera, std::uint8_t value = 0x40) {
        PendingCopyAt(live, board, camera, value);
    }

    // What link n sent, cut into packets and parsed into a record log.
    std::vector<std::string> SentRecords(int n) {
        Recorder r;
        PacketAssembler a;
        a.Feed(Sock(n).sent, [&](std::span<const std::uint8_t> p) { ParsePacket(p, r); });
        return r.log;
    }

    tolm_test::ScopedManualClock clock_{100000};
    StationSide<FakeServer> side{
        ctx, [](ClientSocketEvents& e) { return std::make_unique<FakeClientSocket>(e); }};
    live_test::FakeBoard& board = side.board;
    BaseState& base_ = side.base;
    LiveStation& live = side.live;
    SettingsState& settings = side.settings;
    bool& networkOn = side.networkOn;
    FakeViewer& viewer = side.viewer;
    FakeServer& server = side.server;
    RemStations& links = side.links;
};

} // namespace network_test
