// A remote station written from the packet tables alone, for tests and benchmarks against a
// real station process: its own listening socket (where the station's link connects and sends
// its packets) and a client connection to the station's listening socket (where it sends its
// own). Every byte it sends is written here field by field; it shares no code with the station.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace wire {

using Bytes = std::vector<std::uint8_t>;

// ---- Records and packets, little-endian, as the tables lay them out ----

void Put16(Bytes& out, int v);
void Put32(Bytes& out, std::int64_t v);
void Put64(Bytes& out, std::int64_t v);
void PutDouble(Bytes& out, double v);

// A packet: the 12-byte header (total length, sync word, `port`) and `records` back to back.
Bytes Packet(int port, const Bytes& records);
Bytes KeepAlive();
Bytes Subscription(int camera, int board, int wanted = 1, int jpeg = 0, int quality = 100);
// Archive request with every filter set.
Bytes ArchRequest(std::int64_t position, double percent, int mode);
Bytes MonitorSwitch(int camera, int monitor);
// Camera frame record: the lengths written are those of the bytes given.
Bytes CameraFrame(int camera, int board, int jpeg, const Bytes& name, const Bytes& header,
                  const Bytes& picture);

// What the station sent, record by record.
struct Frame {
    int camera = 0;
    int board = 0;
    int jpeg = 0;
    int width = 0;
    int height = 0;
    std::size_t picture_bytes = 0;
};
struct Answer {
    int code = 0;
    std::int64_t position = 0;
    int camera = 0; // from the frame record (codes 0 and -2)
    std::size_t picture_bytes = 0;
};

class WirePeer {
public:
    // Listens on 127.0.0.1 at a free port; `station_port` is the station's listening port.
    explicit WirePeer(int station_port);
    ~WirePeer();
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    int Port() const { return port_; }
    // The station's link has connected here.
    bool Accepted() const { return in_fd_ >= 0; }
    bool Linked() const { return in_fd_ >= 0 && out_fd_ >= 0; }
    // Once the station's link has connected here: connects to the station and sends a first
    // packet that binds the connection (its records are not taken), then waits `settle` so
    // the next bytes arrive in a later read.
    bool ConnectOut(std::chrono::milliseconds settle = std::chrono::milliseconds(300));

    // Sends all bytes (waiting while the station does not take them, up to `limit`).
    bool Send(std::span<const std::uint8_t> bytes,
              std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The bytes in pieces cut at random points, a pause between pieces so they arrive apart.
    bool SendSplit(std::span<const std::uint8_t> bytes, std::mt19937& rng, int max_pieces);

    // Keeps a subscription to (board, camera): one type 1 record now and a new one after each
    // frame of it (a frame needs a new record), and again after 2 s without a frame (a record
    // in the chunk that bound the connection is not taken).
    void Subscribe(int board, int camera, bool jpeg = false, int quality = 80);
    void StopReading(bool stop) { reading_ = !stop; }

    // Counters of what arrived from the station.
    std::map<std::pair<int, int>, int> frames; // (board, camera) -> frames
    std::vector<Frame> last_frames;            // kept while `keep_frames`
    bool keep_frames = false;
    std::vector<Answer> answers;
    std::uint64_t bytes_in = 0;
    std::uint64_t packets_in = 0;
    std::uint64_t frames_in = 0;
    std::uint64_t frame_bytes_in = 0;
    bool broken = false; // the station sent something that is not a packet

    // Accepts, reads and answers (keep-alives every second, subscriptions) for `span`.
    friend void PumpAll(std::span<WirePeer* const> peers, std::chrono::milliseconds span);

private:
    std::vector<int> PollFds() const;
    void OnReadable(int fd);
    void Parse();
    void Tick(std::chrono::steady_clock::time_point now);

    int station_port_;
    int port_ = 0;
    int listen_fd_ = -1;
    int in_fd_ = -1;  // the station's link, accepted here
    int out_fd_ = -1; // ours, to the station
    bool reading_ = true;
    bool sending_ = false; // inside Send: nothing else goes out meanwhile
    int splitting_ = 0;    // inside SendSplit: likewise between the pieces
    Bytes in_buf_;
    std::vector<std::pair<int, int>> resubscribe_;
    std::map<std::pair<int, int>, std::pair<bool, int>> subscriptions_;
    // When each subscription's last type 1 record went out.
    std::map<std::pair<int, int>, std::chrono::steady_clock::time_point> requested_;
    std::chrono::steady_clock::time_point last_keepalive_{};
};

void PumpAll(std::span<WirePeer* const> peers, std::chrono::milliseconds span);
inline void Pump(WirePeer& peer, std::chrono::milliseconds span) {
    WirePeer* const one[] = {&peer};
    PumpAll(one, span);
}

// The resident memory of process `pid` in KiB (VmRSS of /proc/<pid>/status), -1 when unknown.
long ResidentKib(int pid);
// The CPU time process `pid` has used (user + system), in seconds; -1 when unknown.
double CpuSeconds(int pid);

} // namespace wire
