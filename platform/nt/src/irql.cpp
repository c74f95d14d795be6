// Interrupt request levels per thread, bug checks and spin locks.
#include "kernel.h"

#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <time.h>

namespace platform::nt {

BugCheck::BugCheck(ULONG c, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4,
                   const std::string& what)
    : std::runtime_error(what), code(c), parameters{p1, p2, p3, p4} {}

namespace {
std::mutex handler_mutex;
BugCheckHandler handler;
} // namespace

void set_bugcheck_handler(BugCheckHandler h) {
    std::lock_guard lock(handler_mutex);
    handler = std::move(h);
}

void throw_on_bugcheck() {
    set_bugcheck_handler([](const BugCheck& b) { throw b; });
}

} // namespace platform::nt

namespace tolm_nt {
namespace {
thread_local KIRQL current_level = PASSIVE_LEVEL;

// The spin-lock hold of this thread (locks nest; the outermost one counts).
struct Hold {
    int depth = 0;
    ULONGLONG start = 0; // tick at the outermost acquire
    ULONGLONG seen = 0;  // latest tick the holder read
    ULONGLONG stalled_us = 0;
    std::uint64_t waited_cpu_us = 0; // CPU time spent spinning for further locks meanwhile
    rusage usage_start{};            // the thread's usage (and CPU time) at the outermost acquire
    const char* routine = nullptr;
    ULONG_PTR lock = 0;
};
thread_local Hold hold;

// An overlong hold found at its outermost release, reported once the level is back down.
struct Overlong {
    ULONGLONG ms = 0;
    ULONG_PTR lock = 0;
    std::string what;
};
thread_local Overlong overlong;

// One millisecond on the manual clock (busy waits move it deterministically); on the real
// clock a generous bound, so a thread the host preempted is not taken for a busy wait.
ULONGLONG hold_bound_ms() {
    return platform::clock::is_manual() ? 1 : 100;
}
// CPU time this thread has run, in microseconds. On the real clock a hold is measured in it as
// well, so a holder the host descheduled (a busy machine) is not taken for one that busy waits.
std::uint64_t thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000u + std::uint64_t(t.tv_nsec) / 1000u;
}

rusage thread_usage() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u;
}
std::uint64_t microseconds(const timeval& t) {
    return std::uint64_t(t.tv_sec) * 1000000u + std::uint64_t(t.tv_usec);
}
// The CPU time of a usage; it may lag the thread clock by up to a scheduler tick, which only
// lengthens a measured hold by that much.
std::uint64_t usage_cpu_us(const rusage& u) {
    return microseconds(u.ru_utime) + microseconds(u.ru_stime);
}
std::int64_t ms_between(const timeval& a, const timeval& b) {
    return (std::int64_t(microseconds(b)) - std::int64_t(microseconds(a))) / 1000;
}

// How long the outermost hold lasted: the ticks the holder saw plus its stalls; on the real
// clock no more than the CPU time it ran plus its stalls (a stall may sleep), less what it spun
// waiting for another lock (a holder the host descheduled; that holder is measured on its own).
ULONGLONG held_ms(const Hold& h) {
    const ULONGLONG seen = (h.seen - h.start) + h.stalled_us / 1000;
    if (platform::clock::is_manual()) {
        return seen;
    }
    const std::uint64_t now = thread_cpu_us();
    const std::uint64_t start = usage_cpu_us(h.usage_start);
    const std::uint64_t cpu = now > start ? now - start : 0;
    const std::uint64_t own = cpu > h.waited_cpu_us ? cpu - h.waited_cpu_us : 0;
    const ULONGLONG ran = (own + h.stalled_us) / 1000;
    return seen < ran ? seen : ran;
}

// What the report says of an overlong hold: where the time went.
std::string hold_detail(const Hold& h) {
    std::string d = "ticks seen " + std::to_string(h.seen - h.start) + ", stalled " +
                    std::to_string(h.stalled_us / 1000) + " ms";
    if (!platform::clock::is_manual()) {
        const rusage now = thread_usage();
        d += ", ran: user " + std::to_string(ms_between(h.usage_start.ru_utime, now.ru_utime)) +
             " ms, system " + std::to_string(ms_between(h.usage_start.ru_stime, now.ru_stime)) +
             " ms, spinning for other locks " + std::to_string(h.waited_cpu_us / 1000) +
             " ms, page faults " +
             std::to_string((now.ru_minflt - h.usage_start.ru_minflt) +
                            (now.ru_majflt - h.usage_start.ru_majflt)) +
             ", preempted " + std::to_string(now.ru_nivcsw - h.usage_start.ru_nivcsw) + " times";
    }
    return d;
}

// A per-thread owner tag for spin-lock words.
thread_local char owner_tag;
ULONG_PTR my_tag() {
    return reinterpret_cast<ULONG_PTR>(&owner_tag) | 1;
}
} // namespace

KIRQL irql() {
    return current_level;
}

void set_irql(KIRQL level) {
    const KIRQL old = current_level;
    current_level = level;
    if (level == PASSIVE_LEVEL) {
        hold.depth = 0; // no spin lock is held at passive level (one a bug check left behind)
    }
    if (level < old) {
        run_masked_interrupts();
    }
}

void bug_check(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4,
               const std::string& what) {
    char text[160];
    std::snprintf(text, sizeof text, "STOP 0x%08X (0x%llX, 0x%llX, 0x%llX, 0x%llX) ", code,
                  static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2),
                  static_cast<unsigned long long>(p3), static_cast<unsigned long long>(p4));
    const platform::nt::BugCheck check(code, p1, p2, p3, p4, text + what);
    platform::nt::BugCheckHandler h;
    {
        std::lock_guard lock(platform::nt::handler_mutex);
        h = platform::nt::handler;
    }
    if (h) {
        h(check);
    }
    std::fprintf(stderr, "*** %s\n", check.what());
    std::abort();
}

void require_irql_at_most(KIRQL level, const char* routine) {
    if (current_level > level) {
        bug_check(IRQL_NOT_LESS_OR_EQUAL, current_level, level, 0, 0,
                  std::string(routine) + " called above its level");
    }
}

void require_irql_at_least(KIRQL level, const char* routine) {
    if (current_level < level) {
        bug_check(IRQL_NOT_GREATER_OR_EQUAL, current_level, level, 0, 0,
                  std::string(routine) + " called below its level");
    }
}

void lock_word(PKSPIN_LOCK lock, const char* routine) {
    const ULONG_PTR me = my_tag();
    if (__atomic_load_n(lock, __ATOMIC_RELAXED) == me) {
        bug_check(SPIN_LOCK_ALREADY_OWNED, reinterpret_cast<ULONG_PTR>(lock), 0, 0, 0,
                  std::string(routine) + ": spin lock already owned by this thread");
    }
    // A nested acquire that has to wait notes the CPU time it spins.
    std::uint64_t spin_start_us = 0;
    for (unsigned spins = 0;; ++spins) {
        ULONG_PTR expected = 0;
        if (__atomic_compare_exchange_n(lock, &expected, me, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED)) {
            if (hold.depth++ == 0) {
                hold.start = hold.seen = platform::clock::now();
                hold.stalled_us = 0;
                hold.waited_cpu_us = 0;
                hold.usage_start = platform::clock::is_manual() ? rusage{} : thread_usage();
                hold.routine = routine;
                hold.lock = reinterpret_cast<ULONG_PTR>(lock);
            } else if (spin_start_us != 0) {
                hold.waited_cpu_us += thread_cpu_us() - spin_start_us;
            }
            return;
        }
        if (spins == 0 && hold.depth > 0 && !platform::clock::is_manual()) {
            spin_start_us = thread_cpu_us() | 1;
        }
        if (spins > 64) {
            std::this_thread::yield();
        }
    }
}

void unlock_word(PKSPIN_LOCK lock, const char* routine) {
    if (__atomic_load_n(lock, __ATOMIC_RELAXED) != my_tag()) {
        bug_check(SPIN_LOCK_NOT_OWNED, reinterpret_cast<ULONG_PTR>(lock), 0, 0, 0,
                  std::string(routine) + ": spin lock not owned by this thread");
    }
    __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
    if (hold.depth > 0 && --hold.depth == 0) {
        const ULONGLONG held = held_ms(hold);
        if (held >= hold_bound_ms() && overlong.ms == 0) {
            // Kept with its own routine and lock: lowering the level may run an interrupt's
            // service on this thread before the report.
            overlong.ms = held;
            overlong.lock = hold.lock;
            overlong.what = std::string(hold.routine != nullptr ? hold.routine : "spin lock") +
                            ": lock held for " + std::to_string(held) + " ms (" +
                            hold_detail(hold) +
                            "; busy waiting under a spin lock or an interrupt's synchronisation)";
        }
    }
}

void note_time_seen(ULONGLONG tick) {
    if (hold.depth > 0) {
        // The platform tick is 32 bits: compare in its own width.
        hold.seen = hold.start + std::uint32_t(std::uint32_t(tick) - std::uint32_t(hold.start));
    }
}

void note_stall(ULONG microseconds) {
    if (hold.depth > 0) {
        hold.stalled_us += microseconds;
    }
}

void report_long_hold() {
    if (overlong.ms == 0 || hold.depth > 0) {
        return;
    }
    const Overlong found = std::move(overlong);
    overlong = Overlong{};
    bug_check(DRIVER_VERIFIER_DETECTED_VIOLATION, 0x6000, found.lock, ULONG_PTR(found.ms), 0,
              found.what);
}

} // namespace tolm_nt

using namespace tolm_nt;

extern "C" {

VOID NTAPI KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4) {
    bug_check(code, p1, p2, p3, p4, "raised by a driver");
}

VOID NTAPI KeBugCheck(ULONG code) {
    bug_check(code, 0, 0, 0, 0, "raised by a driver");
}

KIRQL NTAPI KeGetCurrentIrql() {
    return irql();
}

VOID NTAPI KeRaiseIrql(KIRQL new_irql, PKIRQL old_irql) {
    if (new_irql < irql()) {
        bug_check(IRQL_NOT_GREATER_OR_EQUAL, irql(), new_irql, 0, 0,
                  "KeRaiseIrql to a lower level");
    }
    *old_irql = irql();
    set_irql(new_irql);
}

VOID NTAPI KeLowerIrql(KIRQL new_irql) {
    if (new_irql > irql()) {
        bug_check(IRQL_NOT_LESS_OR_EQUAL, irql(), new_irql, 0, 0, "KeLowerIrql to a higher level");
    }
    set_irql(new_irql);
}

KIRQL NTAPI KeRaiseIrqlToDpcLevel() {
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    return old;
}

VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK lock) {
    *lock = 0;
}

VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL old_irql) {
    require_irql_at_most(DISPATCH_LEVEL, "KeAcquireSpinLock");
    const KIRQL old = irql();
    set_irql(DISPATCH_LEVEL);
    lock_word(lock, "KeAcquireSpinLock");
    *old_irql = old;
}

KIRQL NTAPI KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK lock) {
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    return old;
}

VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL new_irql) {
    require_irql_at_least(DISPATCH_LEVEL, "KeReleaseSpinLock");
    unlock_word(lock, "KeReleaseSpinLock");
    KeLowerIrql(new_irql);
    report_long_hold();
}

VOID NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock) {
    require_irql_at_least(DISPATCH_LEVEL, "KeAcquireSpinLockAtDpcLevel");
    lock_word(lock, "KeAcquireSpinLockAtDpcLevel");
}

VOID NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock) {
    require_irql_at_least(DISPATCH_LEVEL, "KeReleaseSpinLockFromDpcLevel");
    unlock_word(lock, "KeReleaseSpinLockFromDpcLevel");
    report_long_hold();
}

} // extern "C"
