/*
 * Starts one station process whose links all lead to in-process wire peers, and returns only once
 * every link is up in both directions. The peers are made first so that their listening ports can
 * be written into the station's settings. The station then connects out to each peer, and all
 * peers are pumped until each has accepted. Only then does each peer connect back. Any failure
 * returns a message and leaves what was already made in `s` for the caller to destroy.
 */
#include "network_peers.h"

#include <algorithm>

namespace station::nettest {

std::string StartWithPeers(PeersOfStation& s, int count, const std::filesystem::path& dir,
                           const std::filesystem::path& err, std::chrono::milliseconds limit,
                           const PeerStationSetup& setup) {
    const std::vector<int> ports = FreePorts(1);
    if (ports.empty()) {
        return "no free port";
    }
    std::vector<int> peer_ports;
    for (int i = 0; i < count; ++i) {
        // Every peer is built with the station's port; its own listening port is read back
        // afterwards, and a value of zero or less means it could not listen.
        s.peers.push_back(std::make_unique<wire::WirePeer>(ports[0]));
        s.all.push_back(s.peers.back().get());
        if (s.peers.back()->Port() <= 0) {
            return "a peer could not listen";
        }
        peer_ports.push_back(s.peers.back()->Port());
    }
    const Station folders = Prepare(dir, "", ports[0], peer_ports, setup.machine_ini);
    if (setup.before_start) {
        setup.before_start(folders);
    }
    s.station =
        std::make_unique<test::StationProcess>(folders.program, folders.root, err, 0, setup.env);
    if (!s.station->started()) {
        return "the station did not start";
    }
    // The deadline covers only the wait for accepts, and the loop also gives up early if the
    // station process has exited.
    const auto end = std::chrono::steady_clock::now() + limit;
    const auto accepted = [&] {
        return std::all_of(s.peers.begin(), s.peers.end(),
                           [](const auto& p) { return p->Accepted(); });
    };
    while (!accepted()) {
        if (std::chrono::steady_clock::now() > end || !s.station->running()) {
            return "the station's links did not all connect";
        }
        wire::PumpAll(s.all, std::chrono::milliseconds(50));
    }
    for (auto& p : s.peers) {
        if (!p->ConnectOut(std::chrono::milliseconds(0))) {
            return "a peer could not connect to the station";
        }
    }
    // The binding packets arrive apart from what follows.
    wire::PumpAll(s.all, std::chrono::milliseconds(300));
    return {};
}

} // namespace station::nettest
