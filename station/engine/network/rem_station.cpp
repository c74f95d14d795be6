/*
 * Keeps the link to one remote station: an outgoing client socket that a timer reconnects, one
 * outgoing packet that the main cycle's send step fills and then writes in pieces, and handlers
 * for the records of packets that arrive on the bound incoming connection. The send step starts
 * new records only once the previous packet is fully sent. It adds, in this order, requested
 * camera frames, subscriptions, an archive request, a built archive answer, a monitor switch and a
 * keep-alive. Incoming records set the per-camera tables the send step reads, feed the camera
 * windows, build archive answers and switch monitors. A disconnect or socket error resets every
 * request, drops the open packet and switches the reconnect timer on.
 */
#include "rem_station.h"

#include "ipv4.h"
#include "packet_bytes.h"
#include "archive/archive_encode.h"
#include "archive/archive_search.h"
#include "live/live_station.h"

#include <win32/sysinfo.h>

#include <algorithm>
#include <exception>

namespace station {

namespace {

// Milliseconds since LastReceiveTick after which SendTick closes the link.
constexpr std::uint32_t kSilenceLimit = 10000;
// Milliseconds since the last appended record after which SendTick appends a keep-alive, so the
// link carries traffic while nothing else is sent.
constexpr std::uint32_t kKeepAliveAfter = 2000;

// A decoded JPEG as a camera frame: the header with 24 bits per pixel, rows bottom-up.
void to_bottom_up_24(const archive::Picture& picture, std::vector<std::uint8_t>& header,
                     std::vector<std::uint8_t>& rows) {
    // Bytes 14..15 of a bitmap information header hold its bit count, little-endian; it is forced
    // to 24 because the decoded pixels are 3-byte BGR. The header must already be at least 40
    // bytes long.
    header[14] = 24;
    header[15] = 0;
    // Rows are taken as width * 3 bytes with no padding; for example, width 100 gives 300-byte
    // rows.
    const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
    rows.resize(row * static_cast<std::size_t>(picture.height));
    // Source row y goes to destination row height-1-y. With height 4, row 0 lands in row 3, which
    // turns the top-down decode into bottom-up order.
    for (int y = 0; y < picture.height; ++y) {
        const auto* src = picture.bgr.data() + static_cast<std::size_t>(y) * row;
        std::copy(src, src + row,
                  rows.data() + static_cast<std::size_t>(picture.height - 1 - y) * row);
    }
}

} // namespace

// All three ticks start at the same moment, so the first SendTick sees no silence. The socket is
// made last, with this link as its event receiver.
RemStation::RemStation(int stationNumber, RemHost host, const SocketFactory& makeSocket)
    : StationNumber(stationNumber), host_(host) {
    const std::uint32_t now = GetTickCount();
    LastSendTick = now;
    NowTick = now;
    LastReceiveTick = now;
    ResetRequests();
    socket_ = makeSocket(*this);
}

RemStation::~RemStation() {
    // Cleared first, so that no set_timer reached during teardown calls back into the owner.
    OnTimerChanged = nullptr;
    ResetRequests();
    socket_->Close();
    ReleaseRemoteChannels();
    drop_connections();
    socket_.reset();
    DropPacket();
}

// Clears the requests of both sides: the pending switch and archive request, the subscriptions
// still to send, what the peer asked for, and both quality tables (back to 100). It also frees the
// answer buffer. The loops start at 1 because index 0 of each table is unused.
void RemStation::ResetRequests() {
    MonSwitchPending = 0;
    MonSwitchCamera = 1;
    MonSwitchMonitor = 1;
    ArchRequestPending = 0;
    for (int b = 1; b <= kChipCount; ++b) {
        for (int c = 1; c <= kCameraCount; ++c) {
            Subscribe[b][c] = 0;
            SubscribeJpeg[b][c] = 0;
            PeerWantsFrame[b][c] = 0;
            PeerWantsJpeg[b][c] = 0;
            SubscribeQuality[b][c] = 100;
            PeerQuality[b][c] = 100;
        }
    }
    AnswerStream.clear();
    // Releases the memory of a possibly large archive answer.
    AnswerStream.shrink_to_fit();
    AnswerPending = 0;
}

// Opens a packet only if none is open, so calling it before each record keeps adding to the same
// packet. out_position_ counts the bytes of this packet already sent.
void RemStation::BeginPacket() {
    if (!out_open_) {
        out_packet_ = PacketHeader(host_.Settings.ServerPort);
        out_position_ = 0;
        out_open_ = true;
    }
}

// Bytes are ignored when no packet is open. The length word is rewritten after each append, so the
// header always matches the current size.
void RemStation::AppendToPacket(std::span<const std::uint8_t> bytes) {
    if (!out_open_) {
        return;
    }
    out_packet_.insert(out_packet_.end(), bytes.begin(), bytes.end());
    SetPacketLength(out_packet_);
}

void RemStation::DropPacket() {
    out_packet_.clear();
    out_packet_.shrink_to_fit();
    out_position_ = 0;
    out_open_ = false;
}

bool RemStation::SameStation(const RemStation& other) const {
    Ipv4 a = 0;
    Ipv4 b = 0;
    // A failed parse on either side gives false, so links whose addresses do not parse never count
    // as the same station.
    return ParseIpv4(Address, a) && ParseIpv4(other.Address, b) && a == b && Port == other.Port;
}

void RemStation::ReleaseRemoteChannels() {
    // Every slot is checked. A window whose link is the same station as this one is repainted even
    // when it names another link number.
    for (int s = 1; s <= kSlotCount; ++s) {
        ChanelWindow* w = host_.Live.Slots.Used(s);
        if (w == nullptr || !ValidRemote(w->RemNumber)) {
            continue;
        }
        const RemStation* r = host_.Links->Station(w->RemNumber);
        if (r != nullptr && r->SameStation(*this) && w->Painter() != nullptr) {
            w->Painter()->Repaint();
        }
    }
}

void RemStation::drop_connections() {
    Ipv4 address = 0;
    // Needs BoundPort, so the callers run it before they zero BoundPort.
    if (BoundPort != 0 && ParseIpv4(Address, address)) {
        host_.Links->DropRemConnections(address, BoundPort);
    }
}

void RemStation::set_timer(bool on) {
    ReconnectTimerEnabled = on;
    if (OnTimerChanged) {
        OnTimerChanged();
    }
}

// ---- Reconnect timer ----

void RemStation::ReconnectTimerTimer() {
    // With the network off, the timer does nothing.
    if (!host_.NetworkOn) {
        return;
    }
    Ipv4 address = 0;
    if (!ParseIpv4(Address, address)) {
        // An address that does not parse is cleared, so later ticks stop at the empty check below.
        Address.clear();
        return;
    }
    if (socket_->Active() || Address.empty() || !ValidPort(Port)) {
        return;
    }
    // Off only while the connect runs: its outcome switches the timer on again.
    if (socket_->Open(Address, Port)) {
        set_timer(false);
    }
}

// ---- Client socket events ----

void RemStation::OnLookup() {
    LinkEventFlags[kLinkLookup] = 1;
}

void RemStation::OnConnecting() {
    LinkEventFlags[kLinkConnecting] = 1;
}

void RemStation::OnConnected() {
    LinkEventFlags[kLinkConnected] = 1;
    // The silence limit counts from the connect.
    LastReceiveTick = GetTickCount();
    set_timer(true);
}

void RemStation::OnRead() {
    LinkEventFlags[kLinkRead] = 1;
}

void RemStation::OnWrite() {
    LinkEventFlags[kLinkWrite] = 1;
}

void RemStation::OnDisconnected() {
    LinkEventFlags[kLinkDisconnected] = 1;
    // drop_connections must run before BoundPort is zeroed, because it uses that port to find the
    // incoming connections.
    ResetRequests();
    ReleaseRemoteChannels();
    drop_connections();
    set_timer(true);
    BoundPort = 0;
    DropPacket();
}

void RemStation::OnError(int& errorCode) {
    LinkEventFlags[kLinkError] = 1;
    ResetRequests();
    // Same order as on disconnect: connections are dropped while BoundPort still names them.
    drop_connections();
    BoundPort = 0;
    DropPacket();
    errorCode = 0;
    socket_->Close();
    ReleaseRemoteChannels();
    // A connect that failed before it was connected still needs its retry.
    set_timer(true);
}

// ---- The send step ----

bool RemStation::build_frame(int board, int camera) {
    const FrameCopy& copy =
        host_.Live.Handoff.Chip(board).FrameCopies[static_cast<std::size_t>(camera)];
    CameraFrameRecord r;
    r.Camera = static_cast<std::int16_t>(camera);
    r.Board = static_cast<std::int16_t>(board);
    r.Alarm = host_.Live.Handoff.Chip(board).RemAlarmFlags[static_cast<std::size_t>(camera)];
    r.Jpeg = PeerWantsJpeg[board][camera] != 0 ? 1 : 0;
    r.Quality = PeerQuality[board][camera];
    const std::string& name = host_.Live.Tables.CamNames[static_cast<std::size_t>(camera)];
    // The name is cut to 32767 bytes, the largest positive int16_t; a 40000-byte name sends only
    // its first 32767.
    r.Name = std::span(reinterpret_cast<const std::uint8_t*>(name.data()),
                       std::min<std::size_t>(name.size(), 32767));
    r.Header = copy.Header;
    std::vector<std::uint8_t> jpeg;
    if (r.Jpeg == 1) {
        const FrameFormat f = ParseFrameFormat(copy.Header);
        try {
            // The pixels are encoded at the peer's quality, using the header's subformat and bit
            // count. An encoding exception returns true, so the request is spent.
            archive::EncodeFrame(host_.Archive.state, jpeg, copy.Pixels, copy.Width, r.Quality,
                                 true, f.SubformatMarker, f.BitCount, copy.Height);
        } catch (const std::exception&) {
            return true;
        }
        // The span views the local `jpeg`, which lives until the record has been appended below.
        r.Picture = jpeg;
    } else {
        r.Picture = copy.Pixels;
    }
    // The peer takes no packet above the limit: the frame waits for the next packet.
    const std::size_t open = out_open_ ? out_packet_.size() : kPacketHeaderSize;
    // With no packet open, only the 12-byte header still to be written is counted. A 33554425-byte
    // record then gives 33554437, above 33554432, so the frame waits.
    if (open + CameraFrameSize(r) > static_cast<std::size_t>(kMaxPacketLength)) {
        return false;
    }
    BeginPacket();
    AppendCameraFrame(out_packet_, r);
    SetPacketLength(out_packet_);
    LastSendTick = NowTick;
    return true;
}

void RemStation::append_record(const std::vector<std::uint8_t>& record) {
    BeginPacket();
    AppendToPacket(record);
    LastSendTick = NowTick;
}

void RemStation::SendTick() {
    if (!socket_->Active()) {
        return;
    }
    NowTick = GetTickCount();
    // A stored tick later than now means the 32-bit tick counter wrapped. It is pulled back to
    // now, so the differences below restart from zero.
    if (NowTick < LastSendTick) {
        LastSendTick = NowTick;
    }
    if (NowTick < LastReceiveTick) {
        LastReceiveTick = NowTick;
    }
    if (NowTick - LastReceiveTick > kSilenceLimit) {
        socket_->Close();
        drop_connections();
        ReleaseRemoteChannels();
        return;
    }
    // New records are added only once the previous packet has been fully sent.
    if (!out_open_) {
        // Frames go in board-then-camera order. One that does not fit keeps its PeerWantsFrame
        // flag and is tried with the next packet, while later, smaller frames may still fit.
        for (int b = 1; b <= kChipCount; ++b) {
            for (int c = 1; c <= kCameraCount; ++c) {
                if (PeerWantsFrame[b][c] != 0 &&
                    host_.Live.Handoff.Chip(b).FrameCopies[static_cast<std::size_t>(c)].Pending) {
                    if (build_frame(b, c)) {
                        PeerWantsFrame[b][c] = 0;
                    }
                }
            }
        }
        for (int b = 1; b <= kChipCount; ++b) {
            for (int c = 1; c <= kCameraCount; ++c) {
                // Each raised Subscribe flag becomes one record with Wanted 1 and is then cleared.
                if (Subscribe[b][c] != 0) {
                    SubscriptionRecord r;
                    r.Camera = static_cast<std::int16_t>(c);
                    r.Board = static_cast<std::int16_t>(b);
                    r.Wanted = 1;
                    r.Jpeg = SubscribeJpeg[b][c] != 0 ? 1 : 0;
                    r.Quality = SubscribeQuality[b][c];
                    append_record(EncodeSubscription(r));
                    Subscribe[b][c] = 0;
                }
            }
        }
        if (ArchRequestPending != 0) {
            ArchRequestRecord r;
            r.Position = ArchRequestPos;
            r.Percent = ArchRequestPercent;
            r.Mode = ArchRequestMode;
            // The filters are taken from the viewer at send time.
            r.Filters = host_.Viewer.RequestFilters();
            append_record(EncodeArchRequest(r));
            ArchRequestPending = 0;
        }
        if (AnswerPending != 0) {
            // The answer OnArchRequest built is sent once and released. Clearing AnswerPending
            // lets the next request build a new answer.
            append_record(EncodeArchAnswer(AnswerStream));
            AnswerStream.clear();
            AnswerStream.shrink_to_fit();
            AnswerPending = 0;
        }
        if (MonSwitchPending != 0) {
            append_record(EncodeMonitorSwitch({MonSwitchCamera, MonSwitchMonitor}));
            MonSwitchPending = 0;
        }
        // Each append sets LastSendTick to NowTick, so this fires only when nothing was appended
        // this tick. For example, a last send at 1000 and now 3001 gives 2001, above 2000.
        if (NowTick - LastSendTick > kKeepAliveAfter) {
            append_record(EncodeKeepAlive());
        }
    }
    if (!out_open_) {
        return;
    }
    // Only the unsent rest is offered. A negative result leaves everything for the next tick, a
    // partial send advances the position, and a full send drops the packet.
    const std::size_t left = out_packet_.size() - out_position_;
    const int sent = socket_->SendBuf(out_packet_.data() + out_position_, static_cast<int>(left));
    LinkEventFlags[kLinkWrite] = 1;
    if (sent < 0) {
        return;
    }
    if (static_cast<std::size_t>(sent) >= left) {
        DropPacket();
    } else {
        out_position_ += static_cast<std::size_t>(sent);
    }
}

// ---- Incoming records ----

void RemStation::ParsePacket(std::span<const std::uint8_t> packet) {
    // This link is the sink. The parser has already range-checked the board, camera and monitor
    // numbers it hands on.
    station::ParsePacket(packet, *this);
}

void RemStation::OnSubscription(const SubscriptionRecord& r) {
    // Any Wanted other than 1 cancels the peer's request for this camera.
    PeerWantsFrame[r.Board][r.Camera] = r.Wanted == 1 ? 1 : 0;
    PeerWantsJpeg[r.Board][r.Camera] = r.Jpeg == 1 ? 1 : 0;
    PeerQuality[r.Board][r.Camera] = r.Quality;
}

void RemStation::OnCameraFrame(const CameraFrameRecord& r) {
    // The window in slot s shows this camera of this station.
    const auto showing = [&](int s) -> ChanelWindow* {
        ChanelWindow* w = host_.Live.Slots.Used(s);
        if (w == nullptr || w->CamNumber != r.Camera || w->ChNumber != r.Board ||
            !ValidRemote(w->RemNumber)) {
            return nullptr;
        }
        const RemStation* station = host_.Links->Station(w->RemNumber);
        return station != nullptr && station->SameStation(*this) ? w : nullptr;
    };
    // The picture is decoded only when a window shows it.
    int first = 1;
    // If no slot shows this camera of this station, nothing is decoded.
    while (first <= kSlotCount && showing(first) == nullptr) {
        ++first;
    }
    if (first > kSlotCount) {
        return;
    }
    // The header is copied because to_bottom_up_24 rewrites its bit count.
    std::vector<std::uint8_t> header(r.Header.begin(), r.Header.end());
    std::vector<std::uint8_t> rows;
    if (r.Jpeg == 1) {
        const std::optional<archive::Picture> decoded = archive::decode_jpeg(r.Picture);
        const FrameFormat f = ParseFrameFormat(r.Header);
        // A JPEG that fails to decode, or whose size differs from its header's width and height,
        // is dropped.
        if (!decoded || decoded->width != f.Width || decoded->height != f.Height) {
            return;
        }
        to_bottom_up_24(*decoded, header, rows);
    } else {
        // The windows burn their marks into the pixels they are given.
        rows.assign(r.Picture.begin(), r.Picture.end());
    }
    const std::span<std::uint8_t> picture = rows;
    const std::string name(r.Name.begin(), r.Name.end());
    // Held until the method returns, so it covers every window's TakeRemoteFrame call.
    const SharedPicture::Frame share(host_.Live.Handoff.Pictures);
    // Every window from the first match onward that shows the camera gets the same header and
    // rows, and records when the frame arrived.
    for (int s = first; s <= kSlotCount; ++s) {
        if (ChanelWindow* w = showing(s)) {
            w->SetNewRecPNumOfCam(name);
            w->TakeRemoteFrame(header, picture, r.Alarm);
            w->RemFrameSeen = 1;
            w->RemFrameTick = GetTickCount();
        }
    }
}

archive::ArchiveContext RemStation::archive_now() const {
    // With no CurrentArchive callback, the fixed Archive context is used.
    return host_.CurrentArchive ? host_.CurrentArchive() : host_.Archive;
}

std::int64_t RemStation::received_position(const archive::ArchiveContext& a,
                                           const ArchRequestRecord& r) const {
    // Mode 1 and -1 step to the next or previous position, 2 asks for the last, and 3 goes by
    // percent. Mode -2 gives 0; any other mode keeps the requested position.
    switch (r.Mode) {
    case 1:
        return archive::ArchNextPos(a, r.Position);
    case -1:
        return archive::ArchPrevPos(a, r.Position);
    case 2:
        return archive::ArchLastPos(a, r.Position);
    case 3:
        return archive::ArchPercentPos(a, r.Position, r.Percent);
    case -2:
        return 0;
    default:
        return r.Position;
    }
}

void RemStation::OnArchRequest(const ArchRequestRecord& r) {
    // Mode and filters are stored even while an answer is pending; the request itself is otherwise
    // ignored until that answer is sent.
    ReceivedMode = r.Mode;
    ReceivedFilters = r.Filters;
    if (AnswerPending != 0) {
        return;
    }
    AnswerPending = 1;
    AnswerStream.clear();
    // Set before the archive calls, so that if they throw, the fallback answer carries the
    // requested position.
    ReceivedPos = r.Position;
    try {
        const archive::ArchiveContext a = archive_now();
        ReceivedPos = received_position(a, r);
        if (a.settings.cyclic) {
            archive::ArchAnswerCyclic(a, ReceivedPos, ReceivedFilters, AnswerStream);
        } else {
            archive::ArchAnswerLinear(a, ReceivedPos, ReceivedFilters, AnswerStream);
        }
    } catch (const std::exception&) {
        // Nothing read: the requester gets -1 for the position.
        AnswerStream.clear();
        // The fallback answer is the code followed by the position, written little-endian.
        AppendLe<std::int16_t>(AnswerStream, archive::kNothingRead);
        AppendLe<std::int64_t>(AnswerStream, ReceivedPos);
    }
}

void RemStation::OnArchAnswer(const ArchAnswerRecord& r) {
    // fromShown tells the viewer whether this link is the station it currently shows.
    const int shown = host_.Viewer.ViewStation();
    const RemStation* viewed = ValidRemote(shown) ? host_.Links->Station(shown) : nullptr;
    const bool fromShown = viewed != nullptr && viewed->SameStation(*this);
    // Answers other than found are passed on without a picture.
    if (r.Code != archive::kFound) {
        host_.Viewer.TakeArchiveAnswer(r, nullptr, fromShown);
        return;
    }
    const std::optional<archive::Picture> picture =
        archive::decode_stored_frame(r.Picture, r.Record.jpeg != 0);
    if (!picture) {
        // A stored picture that does not decode becomes a nothing-read answer that keeps the
        // position.
        ArchAnswerRecord failed;
        failed.Code = archive::kNothingRead;
        failed.Position = r.Position;
        host_.Viewer.TakeArchiveAnswer(failed, nullptr, fromShown);
        return;
    }
    host_.Viewer.TakeArchiveAnswer(r, &*picture, fromShown);
}

void RemStation::OnMonitorSwitch(const MonitorSwitchRecord& r) {
    // Only monitors set to manual are switched.
    if (host_.Live.Tables.MonManual[static_cast<std::size_t>(r.Monitor)]) {
        host_.Live.Board.SwitchMonitorMux(r.Monitor, r.Camera);
    }
}

} // namespace station
