// The machine: PCI bus routing, register access by physical address, interrupt delivery, field
// timing (stepped or free-running), the speaker ports and the test controls.
#include "machine/machine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "board.h"
#include "chip.h"
#include "fault_log.h"
#include "physical_memory.h"
#include "platform/clock.h"
#include "records.h"
#include "register_view.h"
#include "speaker.h"

namespace machine {
namespace {

// Boards occupy consecutive PCI device numbers starting here, so board index b answers at device
// kBoardSlot + b with one function per chip.
constexpr unsigned kBoardSlot = 8;
// Device number that answers with the second bridge header, but only when the configuration says
// the bridge is fitted.
constexpr unsigned kBridgeSlot = 0x1E;
// Number of consecutive deliveries on one line that clear no pending bit while the line stays
// asserted, after which deliver() stops serving that line.
constexpr int kStormLimit = 1000;

// Process-wide counter that gives each Machine a distinct serial starting at 1; it is atomic so
// machines built on different threads never share a value.
std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Per-thread guards against re-entry: a handler or engine that calls back into the machine on the
// same thread gets an early return instead of a nested deliver() or pump(), while other threads
// keep their own flags.
thread_local bool t_delivering = false;
thread_local bool t_pumping = false;

// Builds a 256-byte PCI configuration header that is all zero apart from the fixed bytes below,
// with the device ID at 0x02..0x03 and dword50 at 0x50..0x53, both stored low byte first.
std::array<std::uint8_t, 256> bridge_header(std::uint16_t device, std::uint32_t dword50) {
    std::array<std::uint8_t, 256> c{};
    c[0x00] = 0x86;
    c[0x01] = 0x80;
    c[0x02] = std::uint8_t(device);
    c[0x03] = std::uint8_t(device >> 8);
    c[0x04] = 0x06;
    c[0x07] = 0x02;
    c[0x0B] = 0x06; // class 0x060000: host bridge
    for (int i = 0; i < 4; ++i) {
        c[0x50 + unsigned(i)] = std::uint8_t(dword50 >> (8 * i));
    }
    return c;
}

// Formats a label followed by the value as eight hex digits for fault details; snprintf truncates
// anything past 63 characters.
std::string hex(const char* what, std::uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%08X", what, value);
    return text;
}

} // namespace

struct Machine::Impl {
    // Chips are numbered from 1 across all boards in board order, and a board's chip configs past
    // kMaxChipsPerBoard are dropped, so chip_at() and chip() must apply the same cap to agree on
    // numbering.
    explicit Impl(MachineConfig c)
        : config(std::move(c)), schedule(config.schedule, platform::clock::now()),
          records(config.record_log) {
        int number = 1;
        for (std::size_t b = 0; b < config.boards.size(); ++b) {
            boards.push_back(std::make_unique<Board>(int(b), config.boards[b], config, log));
            Board& board = *boards.back();
            const auto& chip_configs = config.boards[b].chips;
            for (std::size_t i = 0; i < chip_configs.size() && i < kMaxChipsPerBoard; ++i) {
                chips.push_back(std::make_unique<Chip>(number++, board, int(i), chip_configs[i],
                                                       chip_configs.size() >= 2, config, memory,
                                                       log));
            }
        }
        // Device 0 always answers with the host header; its dword at 0x50 starts at zero.
        host = bridge_header(0x7FFF, 0);
        bridge = bridge_header(0x244E, config.bridge_dword50);
        // Configured faults are applied only after every board and chip exists, and entries naming
        // a chip or board that does not exist are skipped because chip() and board() return null.
        for (const auto& n : config.faults.i2c_nack) {
            if (Chip* c = chip(n.chip)) {
                c->inject_nack(n.count);
            }
        }
        for (int h : config.faults.i2c_hang) {
            if (Chip* c = chip(h)) {
                c->inject_hang();
            }
        }
        for (int b : config.faults.crosspoint_readback) {
            if (Board* bd = board(b)) {
                bd->set_readback_mismatch(true);
            }
        }
        for (const auto& e : config.faults.error_bits) {
            if (Chip* c = chip(e.chip)) {
                c->inject_at_next_field(e.bits);
            }
        }
    }

    // Chip numbers are 1-based; 0, negatives and numbers past the last chip give null rather than
    // an error.
    Chip* chip(int number) const {
        return number >= 1 && number <= int(chips.size()) ? chips[std::size_t(number - 1)].get()
                                                          : nullptr;
    }
    Board* board(int number) const {
        return number >= 1 && number <= int(boards.size()) ? boards[std::size_t(number - 1)].get()
                                                           : nullptr;
    }
    // Maps a PCI device/function pair to a chip by adding up the capped chip counts of the earlier
    // boards; for example, with two boards of two chips each, device kBoardSlot+1 function 1 gives
    // 1 + 2 + 1 = chip 4.
    Chip* chip_at(unsigned device, unsigned function) const {
        if (device < kBoardSlot || device - kBoardSlot >= boards.size()) {
            return nullptr;
        }
        int number = 1;
        for (unsigned b = 0; b < device - kBoardSlot; ++b) {
            number += int(std::min<std::size_t>(config.boards[b].chips.size(), kMaxChipsPerBoard));
        }
        const std::size_t on_board = std::min<std::size_t>(
            config.boards[device - kBoardSlot].chips.size(), kMaxChipsPerBoard);
        // Functions past the last chip on that board read as empty slots.
        return function < on_board ? chip(number + int(function)) : nullptr;
    }
    // Returns a pointer into the stored header arrays, so pci_write changes what later reads
    // return; only function 0 exists for either header.
    std::uint8_t* bridge_at(unsigned device, unsigned function) {
        if (function != 0) {
            return nullptr;
        }
        if (device == 0) {
            return host.data();
        }
        if (device == kBridgeSlot && config.bridge_fitted) {
            return bridge.data();
        }
        return nullptr;
    }
    // Matches on the 4 KiB-aligned part of the address, so any offset inside a chip's BAR0 page
    // finds that chip; the first chip in number order whose bar0 matches wins.
    Chip* chip_by_address(PhysAddr phys) const {
        for (const auto& c : chips) {
            if ((phys & 0xFFFFF000u) == c->bar0()) {
                return c.get();
            }
        }
        return nullptr;
    }

    // Called with the machine mutex held; a chip with memory space disabled reads as all ones, as
    // an unclaimed PCI access would.
    std::uint32_t reg_read(Chip& c, std::uint32_t offset, unsigned width) {
        if (!c.memory_enabled()) {
            log.record(FaultKind::RegisterMemoryOff, c.number(), c.fields(), 0, offset,
                       "register read with memory space off");
            return 0xFFFFFFFF;
        }
        // A wrong-width or misaligned read is logged but still served from the aligned dword; for
        // example a 2-byte read at 0x102 reads 0x100, shifts right by 16 and masks with 0xFFFF.
        if (width != 4 || (offset & 3)) {
            log.record(FaultKind::RegisterWidth, c.number(), c.fields(), 0, offset,
                       std::to_string(width) + "-byte register read");
            const std::uint32_t v = c.read(offset & ~3u, platform::clock::now());
            const std::uint32_t shifted = v >> (8 * (offset & 3));
            // Widths of 4 or more skip the mask because (1u << 32) would be undefined; a
            // misaligned 4-byte read then gets zeros in its top bytes from the shift.
            return width >= 4 ? shifted : shifted & ((1u << (8 * width)) - 1);
        }
        return c.read(offset, platform::clock::now());
    }
    // Unlike reads, writes that are not whole aligned dwords are logged and dropped without
    // touching the chip.
    void reg_write(Chip& c, std::uint32_t offset, std::uint32_t value, unsigned width) {
        if (!c.memory_enabled()) {
            log.record(FaultKind::RegisterMemoryOff, c.number(), c.fields(), 0, offset,
                       "register write with memory space off");
            return;
        }
        if (width != 4 || (offset & 3)) {
            log.record(FaultKind::RegisterWidth, c.number(), c.fields(), 0, offset,
                       std::to_string(width) + "-byte register write ignored");
            return;
        }
        c.write(offset, value, platform::clock::now());
    }

    // ---- interrupts
    struct Handler {
        // Positive id handed out by attach_interrupt, used by detach_interrupt to find the entry.
        int id;
        unsigned line;
        InterruptHandler fn;
    };
    // Per-line storm state: count is consecutive no-progress deliveries, and signature holds the
    // pending values seen when the line was blocked.
    struct Storm {
        int count = 0;
        bool blocked = false;
        std::vector<std::uint32_t> signature;
    };
    // Pending values of every chip on the line, in chip order, so two snapshots taken around a
    // delivery can be compared element by element.
    std::vector<std::uint32_t> pending_on(unsigned line) const {
        std::vector<std::uint32_t> out;
        for (const auto& c : chips) {
            if (c->interrupt_line() == line) {
                out.push_back(c->pending());
            }
        }
        return out;
    }
    bool asserted(unsigned line) const {
        for (const auto& c : chips) {
            if (c->interrupt_line() == line && c->irq_asserted()) {
                return true;
            }
        }
        return false;
    }

    // Runs the handlers of every asserted line; true when any ran.
    bool deliver() {
        // A handler that ends up back in deliver() on the same thread returns false here, and the
        // outer loop picks up any lines still asserted.
        if (t_delivering) {
            return false;
        }
        t_delivering = true;
        bool delivered = false;
        for (;;) {
            std::vector<InterruptHandler> fns;
            unsigned line = 0;
            std::vector<std::uint32_t> before;
            {
                // Picks the first asserted chip, in chip order, whose line has handlers and is not
                // blocked; a blocked line is unblocked once its pending values differ from the
                // stored signature.
                std::lock_guard lock(mutex);
                bool found = false;
                for (const auto& c : chips) {
                    const unsigned l = c->interrupt_line();
                    if (!c->irq_asserted()) {
                        continue;
                    }
                    Storm& s = storms[l];
                    if (s.blocked) {
                        if (pending_on(l) == s.signature) {
                            continue;
                        }
                        s.blocked = false;
                        s.count = 0;
                    }
                    for (const Handler& h : handlers) {
                        if (h.line == l) {
                            fns.push_back(h.fn);
                        }
                    }
                    // An asserted line with no handlers is passed over, so a chip on an unattached
                    // line does not stop other lines from being served.
                    if (!fns.empty()) {
                        line = l;
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    break;
                }
                // The handlers are copied out and called after the lock is released, so they can
                // call machine methods that take the mutex; a handler detached in between may
                // still be called once from this copy.
                before = pending_on(line);
            }
            for (auto& fn : fns) {
                fn();
            }
            delivered = true;
            std::lock_guard lock(mutex);
            const std::vector<std::uint32_t> after = pending_on(line);
            bool progress = false;
            // Progress means some handler cleared at least one pending bit on some chip of the
            // line; newly set bits do not count.
            for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
                progress = progress || (before[i] & ~after[i]) != 0;
            }
            Storm& s = storms[line];
            // The count resets whenever a delivery clears a bit or drops the line, so only an
            // unbroken run of kStormLimit useless deliveries blocks it.
            if (progress || !asserted(line)) {
                s.count = 0;
            } else if (++s.count >= kStormLimit) {
                log.record(FaultKind::InterruptStorm, 0, 0, 0, line,
                           "line " + std::to_string(line) + " asserted through 1000 deliveries");
                s.blocked = true;
                s.count = 0;
                s.signature = after;
            }
        }
        // The after-interrupts hook runs once per call, after every line has been served, and is
        // copied under the lock so set_after_interrupts can replace it meanwhile.
        if (delivered) {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex);
                hook = after_interrupts;
            }
            if (hook) {
                hook();
            }
        }
        // The flag is cleared only on normal return.
        t_delivering = false;
        return delivered;
    }

    // Runs the engines and delivers interrupts until nothing can make progress.
    void pump() {
        // Each round first delivers interrupts, then runs every runnable engine under the lock,
        // and the loop stops on the first round in which neither happened.
        if (t_pumping) {
            return;
        }
        t_pumping = true;
        for (;;) {
            const bool delivered = deliver();
            bool ran = false;
            {
                std::lock_guard lock(mutex);
                for (const auto& c : chips) {
                    if (c->runnable()) {
                        c->run();
                        ran = true;
                    }
                }
            }
            if (!ran && !delivered) {
                break;
            }
        }
        t_pumping = false;
    }

    // With a field thread running, the access only sets kick and wakes that thread, which pumps on
    // its own thread; in stepped mode the caller pumps itself, so the effects of the access are
    // complete when it returns.
    void after_access() {
        bool free;
        {
            std::lock_guard lock(mutex);
            free = running;
            if (free) {
                kick = true;
            }
        }
        if (free) {
            wake.notify_all();
        } else {
            pump();
        }
    }

    // ---- time
    Units next_due() const {
        // All ones when there are no chips, which callers treat as nothing due.
        Units t = ~Units(0);
        for (const auto& c : chips) {
            t = std::min(t, c->next_field);
        }
        return t;
    }

    // Runs one field boundary at time t: now_units never moves backwards, and chips whose next
    // field is later than t are left alone.
    void run_field(Units t, bool move_clock) {
        std::vector<Chip*> due;
        Units before = 0;
        {
            std::lock_guard lock(mutex);
            before = now_units;
            now_units = std::max(now_units, t);
        }
        // Only a manual clock is advanced, and only by step(); each time is converted to whole
        // milliseconds separately so fractions carry over, e.g. going from 2.5 ms to 4.1 ms worth
        // of units advances 4 - 2 = 2 ms.
        if (move_clock && platform::clock::is_manual()) {
            platform::clock::advance(std::uint32_t(t / kUnitsPerMs - before / kUnitsPerMs));
        }
        {
            std::lock_guard lock(mutex);
            const std::uint32_t now = platform::clock::now();
            for (const auto& c : chips) {
                if (c->next_field <= t) {
                    c->field_start(now);
                    due.push_back(c.get());
                }
            }
        }
        // Starting every due chip's field, pumping, then ending those fields and pumping again
        // lets engines and handlers act on the field start before the field end happens.
        pump();
        {
            std::lock_guard lock(mutex);
            for (Chip* c : due) {
                c->field_end();
                // The next field moves by exactly one period even when far behind; thread_main
                // does the catch-up jump.
                c->next_field += c->period();
            }
        }
        pump();
    }

    // Free-running: the scheduled faults that came due, the record log.
    void after_field() {
        // Returns at once when nothing is scheduled and recording is off, so the common case takes
        // no lock.
        if (schedule.empty() && !records.on()) {
            return;
        }
        const std::uint32_t now = platform::clock::now();
        bool injected = false;
        // Each scheduled fault that has come due is applied under the lock and then noted in the
        // record log; one pump after all of them serves what they caused.
        for (const ScheduledFault& f : schedule.take_due(now)) {
            {
                std::lock_guard lock(mutex);
                apply(f);
            }
            records.done(now, f);
            injected = true;
        }
        if (injected) {
            pump();
        }
        if (records.on()) {
            MachineSnapshot snapshot;
            {
                std::lock_guard lock(mutex);
                for (const auto& c : chips) {
                    snapshot.fields.push_back(c->fields());
                    snapshot.captured.push_back(c->captured_fields());
                    snapshot.resets.push_back(c->reset_pulses());
                }
                for (const auto& b : boards) {
                    snapshot.relays.push_back(b->relay());
                    snapshot.monitors.push_back({b->monitor_route(1), b->monitor_route(2),
                                                 b->monitor_route(3), b->monitor_route(4)});
                }
                snapshot.faults = log.count();
                const std::vector<Fault>& list = log.list();
                // Only fault-log entries added since the last snapshot are recorded; the min()
                // keeps the start index in range if the log was cleared and is now shorter.
                for (std::size_t i = std::min(faults_written, list.size()); i < list.size(); ++i) {
                    snapshot.new_faults.push_back("chip " + std::to_string(list[i].chip) + " " +
                                                  fault_name(list[i].kind) + ": " + list[i].detail);
                }
                faults_written = list.size();
                const std::vector<Tone>& tones = speaker.tones();
                tones_written = std::min(tones_written, tones.size()); // cleared meanwhile
                snapshot.new_tones.assign(tones.begin() + std::ptrdiff_t(tones_written),
                                          tones.end());
                tones_written = tones.size();
            }
            records.observe(now, snapshot);
        }
    }

    // Chip fault kinds address a chip by number in f.unit; every other kind addresses a board,
    // with Camera setting the 1-based input's connection and anything else setting sensor f.input,
    // both from f.value being non-zero.
    void apply(const ScheduledFault& f) {
        using Kind = ScheduledFault::Kind;
        if (f.kind == Kind::ErrorBits || f.kind == Kind::I2cNack || f.kind == Kind::I2cStuck) {
            if (Chip* c = chip(f.unit)) {
                if (f.kind == Kind::ErrorBits) {
                    c->inject_error_bits(f.value);
                } else if (f.kind == Kind::I2cNack) {
                    c->inject_nack(int(f.value));
                } else {
                    c->inject_stuck();
                }
            }
        } else if (Board* b = board(f.unit)) {
            if (f.kind == Kind::Camera) {
                b->config().cameras[std::size_t(f.input - 1)].connected = f.value != 0;
            } else {
                b->set_sensor(f.input, f.value != 0);
            }
        }
    }

    // Loop of the free-running field thread: it works out how far time has reached in units, runs
    // every field that has come due, and otherwise sleeps until it is woken, kicked or the next
    // field is near.
    void thread_main() {
        using steady = std::chrono::steady_clock;
        bool manual;
        steady::time_point anchor_real;
        std::uint32_t anchor_ms;
        Units anchor_units;
        {
            std::lock_guard lock(mutex);
            manual = start_manual;
            anchor_real = start_real;
            anchor_ms = start_ms;
            anchor_units = now_units;
        }
        for (;;) {
            // When the platform clock switches between manual and real, time is re-anchored at the
            // current values so the target does not jump.
            if (platform::clock::is_manual() != manual) {
                manual = platform::clock::is_manual();
                anchor_real = steady::now();
                anchor_ms = platform::clock::now();
                std::lock_guard lock(mutex);
                anchor_units = now_units;
            }
            Units target;
            if (manual) {
                // The uint32 subtraction keeps working when the millisecond counter wraps between
                // the anchor and now.
                target = anchor_units +
                         Units(std::uint32_t(platform::clock::now() - anchor_ms)) * kUnitsPerMs;
            } else {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now() -
                                                                                     anchor_real)
                                    .count();
                // Real time is turned into units at 3 units per microsecond: nanoseconds times 3
                // divided by 1000.
                target = anchor_units + Units(ns) * 3 / 1000;
            }
            Units due;
            {
                std::lock_guard lock(mutex);
                if (stop_requested) {
                    return;
                }
                // Far behind (a stalled process): drop the missed fields instead of racing.
                for (const auto& c : chips) {
                    // A chip more than ten fields behind jumps straight to the target, so a
                    // process that stalled does not run a burst of fields to catch up.
                    if (c->next_field + 10 * kPalField < target) {
                        c->next_field = target;
                    }
                }
                due = next_due();
            }
            // Runs one field and the scheduled work that follows it, then loops to recompute the
            // target, so several overdue fields are taken one at a time.
            if (due != ~Units(0) && due <= target) {
                run_field(due, false);
                after_field();
                continue;
            }
            std::unique_lock lock(mutex);
            // In manual mode it polls every 2 ms, since nothing signals the thread when another
            // thread advances the manual clock; in real mode it sleeps until the next field is due
            // plus 1 ms, but never longer than 20 ms.
            auto wait = std::chrono::milliseconds(2);
            if (!manual && due != ~Units(0)) {
                wait = std::min(std::chrono::milliseconds(20),
                                std::chrono::milliseconds((due - target) / kUnitsPerMs + 1));
            }
            wake.wait_for(lock, wait, [&] { return stop_requested || kick; });
            if (stop_requested) {
                return;
            }
            // kick is cleared under the lock before pumping, so an access that sets it again
            // during this pump causes one more pump.
            if (kick) {
                kick = false;
                lock.unlock();
                pump();
            }
        }
    }

    // Guards almost all machine state; handlers and hooks are always called with it released.
    mutable std::mutex mutex;
    std::uint64_t serial = next_serial();
    std::mutex join_mutex; // start and stop of the field thread
    // Atomic so stop() can tell whether it is running on the field thread without taking the
    // mutex.
    std::atomic<std::thread::id> field_thread_id{};
    MachineConfig config;
    PhysicalMemory memory;
    FaultLog log;
    Schedule schedule;              // field thread only
    RecordLog records;              // field thread only
    std::size_t faults_written = 0; // entries of the fault log already in the record log
    std::size_t tones_written = 0;  // the speaker's tones already in the record log
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<std::unique_ptr<Chip>> chips;
    // Header bytes served for device 0 and for the bridge slot; pci_write can change bytes
    // 0x50..0x53 of either.
    std::array<std::uint8_t, 256> host{}, bridge{};
    Speaker speaker;
    // Whether port_in and port_out reach the speaker; it starts false, so every port access is
    // logged and refused until it is granted.
    bool granted = false;
    std::vector<Handler> handlers;
    std::function<void()> after_interrupts;
    // Starts at 1 and only counts up, so handler ids are never reused in one machine.
    int next_handler = 1;
    // Keyed by interrupt line; entries are created on first use by operator[].
    std::map<unsigned, Storm> storms;
    Units now_units = 0;
    std::thread thread;
    // Where free-running time starts, taken when start() is called.
    bool start_manual = false;
    std::chrono::steady_clock::time_point start_real;
    std::uint32_t start_ms = 0;
    // True from start() until the field thread's last step; after_access, step and free_running
    // read it to choose between free-running and stepped behaviour.
    bool running = false;
    bool stop_requested = false;
    bool kick = false;
    std::condition_variable wake;
};

Machine::Machine(MachineConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Machine::~Machine() {
    // The field thread is stopped and joined before the register views are removed and the Impl is
    // destroyed.
    stop();
    remove_register_views(*this);
}

const MachineConfig& Machine::config() const {
    return impl_->config;
}

std::uint64_t Machine::serial() const {
    return impl_->serial;
}

int Machine::chip_count() const {
    return int(impl_->chips.size());
}

int Machine::board_count() const {
    return int(impl_->boards.size());
}

// ---- PCI

unsigned Machine::pci_read(unsigned bus, unsigned device, unsigned function, unsigned offset,
                           void* data, unsigned length) {
    // Anything outside bus 0's 32 devices, 8 functions and 256 config bytes transfers nothing and
    // returns 0.
    if (bus != 0 || device > 31 || function > 7 || offset >= 256) {
        return 0;
    }
    // Length is clipped to the end of configuration space; for example offset 0xF0 with length 32
    // transfers 16 bytes.
    length = std::min(length, 256 - offset);
    auto* out = static_cast<std::uint8_t*>(data);
    std::lock_guard lock(impl_->mutex);
    Chip* c = impl_->chip_at(device, function);
    const std::uint8_t* b = impl_->bridge_at(device, function);
    for (unsigned i = 0; i < length; ++i) {
        // A chip slot takes precedence over a header, and slots with neither read 0xFF, as an
        // empty PCI slot does.
        out[i] = c ? c->pci_read(offset + i) : b ? b[offset + i] : 0xFF;
    }
    return length;
}

unsigned Machine::pci_write(unsigned bus, unsigned device, unsigned function, unsigned offset,
                            const void* data, unsigned length) {
    if (bus != 0 || device > 31 || function > 7 || offset >= 256) {
        return 0;
    }
    length = std::min(length, 256 - offset);
    const auto* in = static_cast<const std::uint8_t*>(data);
    {
        std::lock_guard lock(impl_->mutex);
        Chip* c = impl_->chip_at(device, function);
        std::uint8_t* b = impl_->bridge_at(device, function);
        for (unsigned i = 0; i < length; ++i) {
            const unsigned off = offset + i;
            if (c) {
                c->pci_write(off, in[i]);
            } else if (b && off >= 0x50 && off < 0x54) {
                b[off] = in[i];
            }
        }
    }
    impl_->after_access(); // bus mastering may have come back
    return length;
}

// Numbers chips the same way as the constructor, capping each board at four; a chip number past
// the last one gives a default-constructed PciLocation.
PciLocation Machine::chip_location(int chip) const {
    int number = 1;
    for (std::size_t b = 0; b < impl_->config.boards.size(); ++b) {
        const int n = int(std::min<std::size_t>(impl_->config.boards[b].chips.size(), 4));
        if (chip < number + n) {
            return PciLocation{0, kBoardSlot + unsigned(b), unsigned(chip - number)};
        }
        number += n;
    }
    return {};
}

std::optional<PciLocation> Machine::bridge_location() const {
    if (!impl_->config.bridge_fitted) {
        return std::nullopt;
    }
    return PciLocation{0, kBridgeSlot, 0};
}

// ---- memory

MemoryBlock Machine::allocate(std::size_t bytes) {
    // Every memory call holds the machine mutex, the same lock under which engines run, so an
    // engine never sees the allocation map half updated.
    std::lock_guard lock(impl_->mutex);
    return impl_->memory.allocate(bytes);
}

MemoryBlock Machine::allocate_scattered(std::size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    return impl_->memory.allocate_scattered(bytes);
}

void Machine::free(PhysAddr phys) {
    std::lock_guard lock(impl_->mutex);
    impl_->memory.free(phys);
}

LockedPages Machine::lock_pages(void* user, std::size_t length) {
    std::lock_guard lock(impl_->mutex);
    return impl_->memory.lock(user, length);
}

void Machine::unlock_pages(std::uint32_t id) {
    std::lock_guard lock(impl_->mutex);
    // Before the pages go away, every chip whose DMA still touches them is logged, with the first
    // page's address (PFN shifted left by 12) as the fault address; the pages are unlocked anyway.
    const std::vector<std::uint32_t> pfns = impl_->memory.lock_pfns(id);
    const std::uint32_t now = platform::clock::now();
    for (const auto& c : impl_->chips) {
        if (c->dma_holds(pfns, now)) {
            impl_->log.record(FaultKind::UnlockWhileDma, c->number(), c->fields(), 0,
                              pfns.empty() ? 0 : pfns.front() << 12,
                              "pages unlocked while the DMA engine writing to them is enabled or "
                              "still finishing its instruction");
        }
    }
    impl_->memory.unlock(id);
}

std::optional<PhysAddr> Machine::physical_address(const void* host) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->memory.physical_address(host);
}

void* Machine::host_address(PhysAddr phys, std::size_t length) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->memory.host_address(phys, length);
}

bool Machine::is_register_space(PhysAddr phys) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->chip_by_address(phys) != nullptr;
}

// Allocated memory is mapped directly; otherwise the range must lie wholly inside one chip's
// register window and be non-empty, and gets a register view.
void* Machine::map_physical(PhysAddr phys, std::size_t length) {
    bool registers;
    {
        std::lock_guard lock(impl_->mutex);
        if (void* host = impl_->memory.host_address(phys, length)) {
            return host;
        }
        Chip* c = impl_->chip_by_address(phys);
        registers = c && (phys - c->bar0()) + length <= kRegisterWindowSize && length > 0;
    }
    if (!registers) {
        return nullptr;
    }
    // The view starts on the page boundary and covers up to the end of the range, and the returned
    // pointer is moved forward by the same in-page offset, so it points at phys itself.
    const PhysAddr page = phys & ~PhysAddr(kPageSize - 1);
    auto* view =
        static_cast<std::uint8_t*>(create_register_view(*this, page, (phys - page) + length));
    return view ? view + (phys - page) : nullptr;
}

void Machine::unmap_physical(void* view) {
    remove_register_view(view);
}

// ---- registers

std::uint32_t Machine::mmio_read(PhysAddr phys, unsigned width) {
    std::lock_guard lock(impl_->mutex);
    Chip* c = impl_->chip_by_address(phys);
    if (!c) {
        impl_->log.record(FaultKind::RegisterOutside, 0, 0, 0, phys, hex("read at", phys));
        // An access that no chip claims reads as all ones of its width, e.g. 0xFF for one byte and
        // 0xFFFF for two.
        return width >= 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1;
    }
    return impl_->reg_read(*c, phys - c->bar0(), width);
}

void Machine::mmio_write(PhysAddr phys, std::uint32_t value, unsigned width) {
    {
        std::lock_guard lock(impl_->mutex);
        Chip* c = impl_->chip_by_address(phys);
        if (!c) {
            impl_->log.record(FaultKind::RegisterOutside, 0, 0, 0, phys, hex("write at", phys));
            return;
        }
        impl_->reg_write(*c, phys - c->bar0(), value, width);
    }
    // after_access runs only after a write a chip accepted and after the lock is released, because
    // pumping takes the mutex again.
    impl_->after_access();
}

// Register access by chip number and window offset, without a physical address; a misaligned
// offset is still logged as a width fault by reg_read.
std::uint32_t Machine::read_register(int chip, std::uint32_t offset) {
    std::lock_guard lock(impl_->mutex);
    Chip* c = impl_->chip(chip);
    if (!c || offset >= kRegisterWindowSize) {
        impl_->log.record(FaultKind::RegisterOutside, chip, 0, 0, offset, "outside the window");
        return 0xFFFFFFFF;
    }
    return impl_->reg_read(*c, offset, 4);
}

void Machine::write_register(int chip, std::uint32_t offset, std::uint32_t value) {
    {
        std::lock_guard lock(impl_->mutex);
        Chip* c = impl_->chip(chip);
        if (!c || offset >= kRegisterWindowSize) {
            impl_->log.record(FaultKind::RegisterOutside, chip, 0, 0, offset, "outside the window");
            return;
        }
        impl_->reg_write(*c, offset, value, 4);
    }
    impl_->after_access();
}

// ---- interrupts

int Machine::attach_interrupt(unsigned line, InterruptHandler handler) {
    int id;
    {
        std::lock_guard lock(impl_->mutex);
        id = impl_->next_handler++;
        impl_->handlers.push_back(Impl::Handler{id, line, std::move(handler)});
    }
    // If the line is already asserted, the new handler is called now in stepped mode, or soon on
    // the field thread when free-running.
    impl_->after_access(); // a line already asserted is served now
    return id;
}

// An id that is not attached is a no-op.
void Machine::detach_interrupt(int id) {
    std::lock_guard lock(impl_->mutex);
    auto& h = impl_->handlers;
    h.erase(std::remove_if(h.begin(), h.end(), [id](const Impl::Handler& x) { return x.id == id; }),
            h.end());
}

bool Machine::line_asserted(unsigned line) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->asserted(line);
}

unsigned Machine::chip_interrupt_line(int chip) const {
    Chip* c = impl_->chip(chip);
    return c ? c->interrupt_line() : 0;
}

void Machine::set_after_interrupts(std::function<void()> hook) {
    std::lock_guard lock(impl_->mutex);
    impl_->after_interrupts = std::move(hook);
}

// Pumps on the calling thread even when free-running; if this thread is already pumping it returns
// at once.
void Machine::deliver_interrupts() {
    impl_->pump();
}

// ---- time

void Machine::start() {
    // join_mutex serialises start and stop, so only one of them can be joining or replacing the
    // thread at a time.
    std::lock_guard join(impl_->join_mutex);
    // A thread that ended after stop() was called from its own handler was never joined; it must
    // be joined here before the std::thread can be assigned again.
    if (impl_->thread.joinable() && !free_running()) {
        impl_->thread.join(); // stopped from one of its own handlers earlier
    }
    std::lock_guard lock(impl_->mutex);
    // A machine with no chips never starts a field thread, and a second start while running does
    // nothing.
    if (impl_->running || impl_->chips.empty()) {
        return;
    }
    impl_->running = true;
    impl_->stop_requested = false;
    // The anchors are taken under the mutex here so the new thread measures time from the moment
    // of start().
    impl_->start_manual = platform::clock::is_manual();
    impl_->start_real = std::chrono::steady_clock::now();
    impl_->start_ms = platform::clock::now();
    impl_->thread = std::thread([this] {
        impl_->field_thread_id = std::this_thread::get_id();
        impl_->thread_main();
        impl_->field_thread_id = std::thread::id();
        std::lock_guard done(impl_->mutex);
        // running is cleared last, under the mutex, so free_running() stays true until the thread
        // has finished its work.
        impl_->running = false;
    });
}

void Machine::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        // A stop is requested only while running; on a stopped machine this just joins any thread
        // left over.
        impl_->stop_requested = impl_->running;
    }
    impl_->wake.notify_all();
    if (std::this_thread::get_id() == impl_->field_thread_id.load()) {
        return; // from a handler on the field thread: the thread ends after this round
    }
    std::lock_guard join(impl_->join_mutex);
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

bool Machine::free_running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

// Steps only when not free-running: it runs the earliest due field and advances a manual clock to
// match, but unlike the field thread it does not run after_field, so scheduled faults and the
// record log are not processed.
void Machine::step() {
    Units due;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->running || impl_->chips.empty()) {
            return;
        }
        due = impl_->next_due();
    }
    impl_->run_field(due, true);
}

// A count of zero or less steps nothing.
void Machine::step_fields(int count) {
    for (int i = 0; i < count; ++i) {
        step();
    }
}

std::uint64_t Machine::field_count(int chip) const {
    std::lock_guard lock(impl_->mutex);
    Chip* c = impl_->chip(chip);
    return c ? c->fields() : 0;
}

// ---- speaker ports

void Machine::set_io_granted(bool granted) {
    std::lock_guard lock(impl_->mutex);
    impl_->granted = granted;
}

bool Machine::io_granted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->granted;
}

// The grant is checked before the port, so an ungranted access is logged as not granted even for a
// port the speaker does not handle.
std::uint8_t Machine::port_in(std::uint16_t port) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->granted) {
        impl_->log.record(FaultKind::PortNotGranted, 0, 0, 0, port, hex("in from port", port));
        return 0xFF;
    }
    if (!Speaker::handles(port)) {
        impl_->log.record(FaultKind::PortUnmodelled, 0, 0, 0, port, hex("in from port", port));
        return 0xFF;
    }
    return impl_->speaker.in(port);
}

void Machine::port_out(std::uint16_t port, std::uint8_t value) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->granted) {
        impl_->log.record(FaultKind::PortNotGranted, 0, 0, value, port, hex("out to port", port));
        return;
    }
    if (!Speaker::handles(port)) {
        impl_->log.record(FaultKind::PortUnmodelled, 0, 0, value, port, hex("out to port", port));
        return;
    }
    impl_->speaker.out(port, value, platform::clock::now());
}

std::vector<Tone> Machine::tones() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->speaker.tones();
}

void Machine::clear_tones() {
    std::lock_guard lock(impl_->mutex);
    impl_->speaker.clear_tones();
}

// ---- board devices

int Machine::capture_route(int board, int output) const {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    return b && output >= 1 && output <= 4 ? b->capture_route(output) : 0;
}

int Machine::monitor_route(int board, int output) const {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    return b && output >= 1 && output <= 4 ? b->monitor_route(output) : 0;
}

std::uint8_t Machine::relay_byte(int board) const {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    // A missing board reads 0xFF, the same as a board with every relay off.
    return b ? b->relay() : 0xFF;
}

bool Machine::relay_energised(int board, int relay) const {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    // Relays are active low: relay n is energised when bit n-1 is clear, e.g. a relay byte of 0xFE
    // energises only relay 1.
    return b && relay >= 1 && relay <= 8 && !((b->relay() >> (relay - 1)) & 1);
}

void Machine::set_sensor(int board, int input, bool level) {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    if (b && input >= 1 && input <= kSensorInputs) {
        b->set_sensor(input, level);
    }
}

bool Machine::sensor(int board, int input) const {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    // Sensor n is bit n-1 of the board's sensor byte; a missing board or input out of range reads
    // low.
    return b && input >= 1 && input <= kSensorInputs && ((b->sensors() >> (input - 1)) & 1);
}

int Machine::dac_level(int board, int output) const {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    return b && output >= 1 && output <= 4 ? b->dac_level(output) : 0;
}

unsigned Machine::reset_pulses(int chip) const {
    std::lock_guard lock(impl_->mutex);
    Chip* c = impl_->chip(chip);
    return c ? c->reset_pulses() : 0;
}

// ---- cameras

void Machine::set_camera_connected(int board, int input, bool connected) {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    // Camera changes write straight into the board's config, so later fields on that board use the
    // new setting; inputs out of range are ignored.
    if (b && input >= 1 && input <= kCrosspointInputs) {
        b->config().cameras[std::size_t(input - 1)].connected = connected;
    }
}

void Machine::set_camera_lines(int board, int input, int lines) {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    // Only 625 and 525 lines are accepted; any other count leaves the camera as it was.
    if (b && input >= 1 && input <= kCrosspointInputs && (lines == 625 || lines == 525)) {
        b->config().cameras[std::size_t(input - 1)].lines = lines;
    }
}

void Machine::add_scene_object(int board, int input, const SceneObject& object) {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    if (b && input >= 1 && input <= kCrosspointInputs) {
        b->config().cameras[std::size_t(input - 1)].objects.push_back(object);
    }
}

void Machine::clear_scene_objects(int board, int input) {
    std::lock_guard lock(impl_->mutex);
    Board* b = impl_->board(board);
    if (b && input >= 1 && input <= kCrosspointInputs) {
        b->config().cameras[std::size_t(input - 1)].objects.clear();
    }
}

// ---- faults

std::vector<Fault> Machine::faults() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller can walk it while the machine keeps logging.
    return impl_->log.list();
}

std::size_t Machine::fault_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.count();
}

std::size_t Machine::fault_count(FaultKind kind) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.count(kind);
}

void Machine::clear_faults() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

void Machine::inject_error_bits(int chip, std::uint32_t bits) {
    {
        std::lock_guard lock(impl_->mutex);
        if (Chip* c = impl_->chip(chip)) {
            c->inject_error_bits(bits);
        }
    }
    // This is the only injection followed by after_access, so the engines and interrupts get a
    // pass right after the bits are set.
    impl_->after_access();
}

void Machine::inject_i2c_nack(int chip, int count) {
    std::lock_guard lock(impl_->mutex);
    if (Chip* c = impl_->chip(chip)) {
        c->inject_nack(count);
    }
}

void Machine::inject_i2c_hang(int chip) {
    std::lock_guard lock(impl_->mutex);
    if (Chip* c = impl_->chip(chip)) {
        c->inject_hang();
    }
}

void Machine::inject_i2c_stuck(int chip) {
    std::lock_guard lock(impl_->mutex);
    if (Chip* c = impl_->chip(chip)) {
        c->inject_stuck();
    }
}

void Machine::inject_crosspoint_readback(int board, bool on) {
    std::lock_guard lock(impl_->mutex);
    if (Board* b = impl_->board(board)) {
        b->set_readback_mismatch(on);
    }
}

void Machine::inject_adc_overflow(int chip, bool luma, bool chroma) {
    std::lock_guard lock(impl_->mutex);
    if (Chip* c = impl_->chip(chip)) {
        c->inject_adc_overflow(luma, chroma);
    }
}

// ---- the process's machine

namespace {

std::mutex& slot_mutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<Machine>& slot() {
    static std::unique_ptr<Machine> m;
    return m;
}

} // namespace

// Creates the process's machine on first use from load_config() and starts it free-running; later
// calls return the same machine.
Machine& the_machine() {
    std::lock_guard lock(slot_mutex());
    if (!slot()) {
        slot() = std::make_unique<Machine>(load_config());
        slot()->start();
    }
    return *slot();
}

Machine* current_machine() {
    std::lock_guard lock(slot_mutex());
    return slot().get();
}

// The replaced machine is destroyed after slot_mutex is released, so its field thread, which its
// destructor joins, can still call current_machine without blocking on that lock.
void install_machine(std::unique_ptr<Machine> machine) {
    std::unique_ptr<Machine> old;
    {
        std::lock_guard lock(slot_mutex());
        old = std::move(slot());
        slot() = std::move(machine);
    }
}

} // namespace machine
