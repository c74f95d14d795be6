// A station process serving peers written from the packet tables (`wire::WirePeer`): the
// station's links 1..n lead to the n peers, and each peer links back.
#pragma once

#include "network_stations.h"
#include "station_process.h"
#include "wire_peer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace station::nettest {

struct PeersOfStation {
    std::vector<std::unique_ptr<wire::WirePeer>> peers;
    std::vector<wire::WirePeer*> all; // the same, for wire::PumpAll
    std::unique_ptr<test::StationProcess> station;
};

struct PeerStationSetup {
    std::string machine_ini;
    std::vector<std::string> env;
    // Runs on the prepared folders before the station starts.
    std::function<void(const Station&)> before_start;
};

// Prepares the station's folders in `dir`, starts it with its standard error into `err`, and
// waits up to `limit` until every link has connected to its peer and every peer has connected
// back (its first packet binds). Empty on success, else what failed.
std::string StartWithPeers(PeersOfStation& s, int count, const std::filesystem::path& dir,
                           const std::filesystem::path& err, std::chrono::milliseconds limit,
                           const PeerStationSetup& setup = {});

} // namespace station::nettest
