/*
 * Test-side implementation of a remote station speaking the station's wire format. The Put and
 * record functions build little-endian records that Packet wraps in a 12-byte header. WirePeer
 * keeps three non-blocking sockets: a listening socket, the station's link accepted from it, and
 * its own connection out to the station. PumpAll polls the sockets of every peer, hands readable
 * ones to OnReadable (accept, or read then Parse), and then lets each peer's Tick send due
 * subscriptions and keep-alives. Send and SendSplit pump while they wait and block Tick meanwhile,
 * so no other record lands inside their bytes; ConnectOut needs the incoming link to be accepted
 * first.
 */
#include "wire_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace wire {

namespace {

using Clock = std::chrono::steady_clock;

// Resets the descriptor to -1, so repeated calls do nothing and PollFds and the other checks see
// the socket as closed.
void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// TCP_NODELAY as well, so the small records (a 14-byte keep-alive packet) go out at once and are
// not held back to be merged.
void non_blocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Port 0 lets bind pick a free port; the constructor then reads it back.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Assembles the bytes low first and sign-extends from the top bit of the last byte: {0xFE, 0xFF}
// with 2 bytes gives 0xFFFE, bit 15 is set, so the result is -2. The sync word therefore comes
// back negative, which is why Parse compares it as uint32_t.
std::int64_t get_le(const std::uint8_t* p, int bytes) {
    std::uint64_t u = 0;
    for (int i = 0; i < bytes; ++i) {
        u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    if (bytes < 8 && (u >> (8 * bytes - 1)) != 0) {
        u |= ~std::uint64_t{0} << (8 * bytes); // sign
    }
    return static_cast<std::int64_t>(u);
}

} // namespace

// Keeps only the low 16 bits, so -2 is written as FE FF.
void Put16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Takes int64 so 0xA5A5A5A5u passes without narrowing; only the low four bytes are written.
void Put32(Bytes& out, std::int64_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void Put64(Bytes& out, std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// The IEEE bits of `v`, written as one 64-bit little-endian integer.
void PutDouble(Bytes& out, double v) {
    Put64(out, std::bit_cast<std::int64_t>(v));
}

// The length counts the header too: a packet holding only a keep-alive is 12 + 2 = 14, the least
// that Parse accepts.
Bytes Packet(int port, const Bytes& records) {
    Bytes out;
    Put32(out, 12 + static_cast<std::int64_t>(records.size()));
    Put32(out, 0xA5A5A5A5u);
    Put32(out, port);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes KeepAlive() {
    Bytes out;
    Put16(out, 0);
    return out;
}

// Type 1 and five fields, 12 bytes; Parse skips the 10 that follow a type 1.
Bytes Subscription(int camera, int board, int wanted, int jpeg, int quality) {
    Bytes out;
    for (const int v : {1, camera, board, wanted, jpeg, quality}) {
        Put16(out, v);
    }
    return out;
}

// 2 + 8 + 8 + 2 bytes, then 53 filter bytes all set to 1: 73 in all, matching the 71 bytes Parse
// skips after a type 3.
Bytes ArchRequest(std::int64_t position, double percent, int mode) {
    Bytes out;
    Put16(out, 3);
    Put64(out, position);
    PutDouble(out, percent);
    Put16(out, mode);
    out.insert(out.end(), 16 + 16 + 21, 1); // request, alarm and system filters
    return out;
}

Bytes MonitorSwitch(int camera, int monitor) {
    Bytes out;
    for (const int v : {5, camera, monitor}) {
        Put16(out, v);
    }
    return out;
}

// The fields after the type are camera, board, 0, jpeg and 80, then the name's 16-bit length at
// offset 10, which is where Parse reads it.
Bytes CameraFrame(int camera, int board, int jpeg, const Bytes& name, const Bytes& header,
                  const Bytes& picture) {
    Bytes out;
    for (const int v : {2, camera, board, 0, jpeg, 80}) {
        Put16(out, v);
    }
    Put16(out, static_cast<int>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    Put32(out, static_cast<std::int64_t>(header.size()));
    out.insert(out.end(), header.begin(), header.end());
    Put32(out, static_cast<std::int64_t>(picture.size()));
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

// Binding to port 0 and reading the port back with getsockname gives a free port. On any failure
// listen_fd_ is -1 and port_ stays 0, so PollFds offers nothing to accept on.
WirePeer::WirePeer(int station_port) : station_port_(station_port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_fd_, 4) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close_fd(listen_fd_);
        return;
    }
    non_blocking(listen_fd_);
    port_ = ntohs(a.sin_port);
}

WirePeer::~WirePeer() {
    close_fd(out_fd_);
    close_fd(in_fd_);
    close_fd(listen_fd_);
}

// Closes an earlier outgoing connection first, so calling this again after the station dropped it
// reconnects. The connect blocks; the socket is made non-blocking only after it. The binding
// packet carries just a keep-alive because its records are not taken.
bool WirePeer::ConnectOut(std::chrono::milliseconds settle) {
    if (in_fd_ < 0) {
        return false;
    }
    close_fd(out_fd_);
    out_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(station_port_);
    if (out_fd_ < 0 || ::connect(out_fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close_fd(out_fd_);
        return false;
    }
    non_blocking(out_fd_);
    if (!Send(Packet(port_, KeepAlive()))) {
        return false;
    }
    Pump(*this, settle);
    return true;
}

// A full socket buffer (EAGAIN) pumps for 2 ms and retries. The loop also ends when a pump closes
// out_fd_ or the limit passes; the result is true only if every byte went. Tick stays quiet
// throughout because sending_ is set.
bool WirePeer::Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    sending_ = true;
    std::size_t sent = 0;
    while (sent < bytes.size() && out_fd_ >= 0) {
        const ssize_t n = ::send(out_fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
            Clock::now() > end) {
            break;
        }
        // Meanwhile keep reading the station's link, so neither side waits for the other.
        Pump(*this, std::chrono::milliseconds(2));
    }
    sending_ = false;
    return sent == bytes.size();
}

// Cut points split the span: size 10 with cuts 3 and 7 sends [0,3), [3,7), [7,10). Up to
// max_pieces - 1 cuts are drawn and duplicates are merged, so there are at most max_pieces pieces.
// Size 1 gives one piece; size 0 leaves only cut 0, sends nothing and returns true.
bool WirePeer::SendSplit(std::span<const std::uint8_t> bytes, std::mt19937& rng, int max_pieces) {
    std::vector<std::size_t> cuts{0, bytes.size()};
    std::uniform_int_distribution<std::size_t> at(1, bytes.size() > 1 ? bytes.size() - 1 : 1);
    std::uniform_int_distribution<int> count(1, std::max(1, max_pieces - 1));
    for (int i = count(rng); i > 0 && bytes.size() > 1; --i) {
        cuts.push_back(at(rng));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // No keep-alive or subscription goes out between the pieces.
    ++splitting_;
    bool ok = true;
    // Stops at the first piece that fails.
    for (std::size_t i = 0; ok && i + 1 < cuts.size(); ++i) {
        ok = Send(bytes.subspan(cuts[i], cuts[i + 1] - cuts[i]));
        Pump(*this, std::chrono::milliseconds(3));
    }
    --splitting_;
    return ok;
}

// Only queues the pair; the type 1 record goes out on a later Tick. Subscribing again replaces
// jpeg and quality.
void WirePeer::Subscribe(int board, int camera, bool jpeg, int quality) {
    subscriptions_[{board, camera}] = {jpeg, quality};
    resubscribe_.emplace_back(board, camera);
}

// The listening socket is polled only while no link is accepted, so one incoming link at a time.
// in_fd_ is skipped after StopReading, which lets the station's sending back up.
std::vector<int> WirePeer::PollFds() const {
    std::vector<int> fds;
    if (in_fd_ < 0 && listen_fd_ >= 0) {
        fds.push_back(listen_fd_);
    }
    if (in_fd_ >= 0 && reading_) {
        fds.push_back(in_fd_);
    }
    if (out_fd_ >= 0) {
        fds.push_back(out_fd_); // the station's close
    }
    return fds;
}

void WirePeer::OnReadable(int fd) {
    if (fd == listen_fd_) {
        const int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
            non_blocking(c);
            in_fd_ = c;
        }
        return;
    }
    // At most 64 reads of 64 KiB per call, so one busy socket cannot hold the loop; EAGAIN ends it
    // earlier.
    std::uint8_t chunk[65536];
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // The station closed this side: the link is gone until it reconnects.
            if (fd == in_fd_) {
                close_fd(in_fd_);
                in_buf_.clear();
            } else {
                close_fd(out_fd_);
            }
            return;
        }
        if (n < 0) {
            break;
        }
        // Bytes read from out_fd_ are dropped; only the station's link is counted and parsed.
        if (fd == in_fd_) {
            bytes_in += static_cast<std::uint64_t>(n);
            in_buf_.insert(in_buf_.end(), chunk, chunk + n);
        }
    }
    if (fd == in_fd_) {
        Parse();
    }
}

// The station's stream holds whole packets back to back.
void WirePeer::Parse() {
    // `at` walks whole packets; a partial packet stays at the front of in_buf_ until more bytes
    // arrive.
    std::size_t at = 0;
    while (in_buf_.size() - at >= 12) {
        const std::uint8_t* p = in_buf_.data() + at;
        const std::int64_t length = get_le(p, 4);
        // A wrong sync word or a length under 14 sets broken and discards everything buffered.
        if (static_cast<std::uint32_t>(get_le(p + 4, 4)) != 0xA5A5A5A5u || length < 14) {
            broken = true;
            in_buf_.clear();
            return;
        }
        if (in_buf_.size() - at < static_cast<std::size_t>(length)) {
            break;
        }
        ++packets_in;
        const std::uint8_t* end = p + length;
        const std::uint8_t* r = p + 12;
        // Rejects negative counts as well as counts that run past the packet's end.
        const auto need = [&](std::int64_t n) { return n >= 0 && end - r >= n; };
        while (r < end && !broken) {
            if (!need(2)) {
                broken = true;
                break;
            }
            const int type = static_cast<int>(get_le(r, 2));
            r += 2;
            if (type == 0) {
                continue;
            }
            // Types 1, 3 and 5 are skipped by the sizes that Subscription, ArchRequest and
            // MonitorSwitch write; an unknown type or a short record sets broken, which ends this
            // packet. Later packets are still read.
            if (type == 1 && need(10)) {
                r += 10;
            } else if (type == 3 && need(8 + 8 + 2 + 16 + 16 + 21)) {
                r += 8 + 8 + 2 + 16 + 16 + 21;
            } else if (type == 5 && need(4)) {
                r += 4;
            } else if (type == 2 && need(12)) {
                // Offsets after the type: camera 0, board 2, jpeg 6, name length 10.
                Frame f;
                f.camera = static_cast<int>(get_le(r, 2));
                f.board = static_cast<int>(get_le(r + 2, 2));
                f.jpeg = static_cast<int>(get_le(r + 6, 2));
                const std::int64_t name = get_le(r + 10, 2);
                r += 12;
                if (!need(name + 4)) {
                    broken = true;
                    break;
                }
                r += name;
                const std::int64_t header = get_le(r, 4);
                r += 4;
                // The header must hold at least 12 bytes, since width and height are read at its
                // offsets 4 and 8.
                if (!need(header + 4) || header < 12) {
                    broken = true;
                    break;
                }
                f.width = static_cast<int>(get_le(r + 4, 4));
                f.height = static_cast<int>(get_le(r + 8, 4));
                r += header;
                const std::int64_t picture = get_le(r, 4);
                r += 4;
                if (!need(picture)) {
                    broken = true;
                    break;
                }
                r += picture;
                f.picture_bytes = static_cast<std::size_t>(picture);
                ++frames_in;
                frame_bytes_in += f.picture_bytes;
                ++frames[{f.board, f.camera}];
                if (keep_frames) {
                    last_frames.push_back(f);
                }
                // Each frame of a subscribed pair queues a new type 1 record.
                if (subscriptions_.count({f.board, f.camera}) != 0) {
                    resubscribe_.emplace_back(f.board, f.camera);
                }
            } else if (type == 4 && need(10)) {
                // Code (2 bytes) and position (8); codes 0 and -2 carry 65 more bytes with the
                // camera at offset 37, and code 0 adds a 4-byte picture length and the picture.
                Answer a;
                a.code = static_cast<int>(get_le(r, 2));
                a.position = get_le(r + 2, 8);
                r += 10;
                if (a.code == 0 || a.code == -2) {
                    if (!need(8 + 57)) {
                        broken = true;
                        break;
                    }
                    a.camera = static_cast<int>(get_le(r + 8 + 29, 4));
                    r += 8 + 57;
                }
                if (a.code == 0) {
                    if (!need(4) || !need(4 + get_le(r, 4))) {
                        broken = true;
                        break;
                    }
                    a.picture_bytes = static_cast<std::size_t>(get_le(r, 4));
                    r += 4 + a.picture_bytes;
                }
                answers.push_back(a);
            } else {
                broken = true;
            }
        }
        at += static_cast<std::size_t>(length);
    }
    // Drops only the whole packets parsed.
    in_buf_.erase(in_buf_.begin(), in_buf_.begin() + static_cast<std::ptrdiff_t>(at));
}

// Nothing is sent without an outgoing connection, or while Send or SendSplit is partway through
// their bytes.
void WirePeer::Tick(Clock::time_point now) {
    if (out_fd_ < 0 || sending_ || splitting_ > 0) {
        return;
    }
    Bytes records;
    for (const auto& [key, when] : requested_) {
        // A pair whose last record went out more than 2 s ago, with no frame queuing it since, is
        // asked for again.
        if (now - when > std::chrono::seconds(2)) {
            resubscribe_.push_back(key);
        }
    }
    if (!resubscribe_.empty()) {
        // Sorted and made unique, so each pair gets one record per packet even if several frames
        // queued it.
        std::sort(resubscribe_.begin(), resubscribe_.end());
        resubscribe_.erase(std::unique(resubscribe_.begin(), resubscribe_.end()),
                           resubscribe_.end());
        for (const auto& [board, camera] : resubscribe_) {
            const auto& [jpeg, quality] = subscriptions_[{board, camera}];
            const Bytes r = Subscription(camera, board, 1, jpeg ? 1 : 0, quality);
            records.insert(records.end(), r.begin(), r.end());
            requested_[{board, camera}] = now;
        }
        resubscribe_.clear();
    }
    // last_keepalive_ starts at the clock's epoch, so the first Tick always adds a keep-alive.
    if (now - last_keepalive_ > std::chrono::seconds(1)) {
        Put16(records, 0);
        last_keepalive_ = now;
    }
    if (!records.empty()) {
        const Bytes packet = Packet(port_, records);
        std::size_t sent = 0;
        // Small: the station reads its connections on every pass.
        while (sent < packet.size()) {
            const ssize_t n =
                ::send(out_fd_, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
            // EAGAIN waits up to 50 ms for room; any other failure closes out_fd_ and drops the
            // records. requested_ was already stamped, so they are resent 2 s later.
            if (n <= 0) {
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    pollfd w{out_fd_, POLLOUT, 0};
                    ::poll(&w, 1, 50);
                    continue;
                }
                close_fd(out_fd_);
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
}

// A do-while, so a span of 0 still makes one pass. Each poll waits at most 20 ms, so Tick runs
// about every 20 ms. Hang-up and error events also count as readable, and OnReadable's recv then
// sees the close.
void PumpAll(std::span<WirePeer* const> peers, std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    do {
        std::vector<pollfd> fds;
        std::vector<WirePeer*> owners;
        for (WirePeer* peer : peers) {
            for (const int fd : peer->PollFds()) {
                fds.push_back({fd, POLLIN, 0});
                owners.push_back(peer);
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        const int wait = static_cast<int>(std::clamp<long long>(left, 0, 20));
        if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        } else if (::poll(fds.data(), fds.size(), wait) > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents != 0) {
                    owners[i]->OnReadable(fds[i].fd);
                }
            }
        }
        const auto now = Clock::now();
        for (WirePeer* peer : peers) {
            peer->Tick(now);
        }
    } while (Clock::now() < end);
}

// For a line such as "VmRSS:   12345 kB", stol skips the spaces and stops at " kB", giving 12345.
// A missing file or line gives -1.
long ResidentKib(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The process name can hold spaces or ')', so fields are counted from the last ')'. Skipping
// fields 3 to 13 leaves utime and stime (fields 14 and 15) in clock ticks: 250 ticks at 100 per
// second gives 2.5 s. An unreadable file leaves the text empty, so the result is -1.
double CpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(paren + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) { // fields 3..13
        fields >> skip;
    }
    long long utime = 0;
    long long stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace wire
