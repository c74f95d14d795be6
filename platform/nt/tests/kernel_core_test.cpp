// Kernel core: levels and spin locks, pool, deferred calls, time, request completion and the
// kernel registry calls.
#include <ntddk.h>

#include "nt_fixture.h"

#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using nt_test::KernelTest;
using platform::nt::BugCheck;

// Runs f and returns the code of a BugCheck it throws, or 0 when it returns normally; other
// exceptions pass through, and every expectation here reads 0 as no bug check.
ULONG bug_check_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const BugCheck& b) {
        return b.code;
    }
    return 0;
}

class KernelCore : public KernelTest {
protected:
    // Lowers the level after each test, so a test that bug-checked at a raised level does not
    // leave the next one raised.
    ~KernelCore() override {
        if (KeGetCurrentIrql() != PASSIVE_LEVEL) {
            KeLowerIrql(PASSIVE_LEVEL);
        }
    }
};

TEST_F(KernelCore, LevelAndSpinLockRulesAreEnforced) {
    struct Case {
        const char* what;
        std::function<void()> run;
        ULONG code;
    };
    KSPIN_LOCK lock;
    // Each case re-initialises the shared lock, since an earlier case may have left it held.
    const std::vector<Case> cases = {
        {"spin lock above dispatch level",
         [&] {
             KeInitializeSpinLock(&lock);
             KIRQL old;
             // Taking the lock sets DISPATCH_LEVEL; from HIGH_LEVEL that is a drop, and it is
             // reported as IRQL_NOT_LESS_OR_EQUAL.
             KeRaiseIrql(HIGH_LEVEL, &old);
             KeAcquireSpinLock(&lock, &old);
         },
         IRQL_NOT_LESS_OR_EQUAL},
        {"spin lock taken twice by one thread",
         [&] {
             KeInitializeSpinLock(&lock);
             KIRQL old;
             KeAcquireSpinLock(&lock, &old);
             KeAcquireSpinLock(&lock, &old);
         },
         SPIN_LOCK_ALREADY_OWNED},
        {"release of a lock not held",
         [&] {
             KeInitializeSpinLock(&lock);
             KIRQL old;
             // Raised to DISPATCH_LEVEL first, so the release fails on ownership and not on the
             // level.
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             KeReleaseSpinLock(&lock, old);
         },
         SPIN_LOCK_NOT_OWNED},
        {"lowering to a higher level", [&] { KeLowerIrql(DISPATCH_LEVEL); },
         IRQL_NOT_LESS_OR_EQUAL},
        {"delay at dispatch level",
         [&] {
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             LARGE_INTEGER t;
             // -10000 is a relative 1 ms in 100-ns units; a wait at DISPATCH_LEVEL bug checks
             // whatever its length.
             t.QuadPart = -10000;
             KeDelayExecutionThread(KernelMode, FALSE, &t);
         },
         IRQL_NOT_LESS_OR_EQUAL},
        {"paged pool at dispatch level",
         [&] {
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             ExAllocatePoolWithTag(PagedPool, 16, 0x74736554);
         },
         IRQL_NOT_LESS_OR_EQUAL},
        {"pageable code at dispatch level",
         [&] {
             // The first PAGED_CODE runs at PASSIVE_LEVEL and passes; only the second, after the
             // raise, bug checks.
             PAGED_CODE();
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             PAGED_CODE();
         },
         IRQL_NOT_LESS_OR_EQUAL},
        {"device creation at dispatch level",
         [&] {
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             DRIVER_OBJECT driver{};
             PDEVICE_OBJECT device;
             IoCreateDevice(&driver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
         },
         IRQL_NOT_LESS_OR_EQUAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bug_check_of(c.run), c.code) << c.what;
        // A case may end at a raised level, so the level is put back before the next case.
        KeLowerIrql(PASSIVE_LEVEL);
    }
}

TEST_F(KernelCore, SpinLockExcludesOtherThreadsAndRestoresTheLevel) {
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    long counter = 0;
    // Each thread takes the lock 20000 times, at DISPATCH_LEVEL while it holds it and back at
    // PASSIVE_LEVEL afterwards; counter is a plain long, so the total of 2 * 20000 = 40000 holds
    // only if the lock keeps the threads apart.
    const auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            KIRQL old;
            KeAcquireSpinLock(&lock, &old);
            EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
            ++counter;
            KeReleaseSpinLock(&lock, old);
        }
        EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

// Spin locks and an interrupt's synchronisation are for a few instructions: a holder that busy
// waits a millisecond (reading the time or stalling) is caught when it lets go, with the lock
// free and the level back where it was.
TEST_F(KernelCore, BusyWaitUnderALockIsCaught) {
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    // Spins on KeQueryTickCount until ms ticks have passed; the loop ends only because each tick
    // read moves the manual clock, as TimeFollowsThePlatformClock shows.
    const auto busy_wait_ms = [](ULONG ms) {
        LARGE_INTEGER start, now;
        KeQueryTickCount(&start);
        do {
            KeQueryTickCount(&now);
        } while (static_cast<ULONG>(now.QuadPart - start.QuadPart) < ms);
    };
    const auto under_spin_lock = [&](const std::function<void()>& body) {
        KIRQL old;
        KeAcquireSpinLock(&lock, &old);
        body();
        KeReleaseSpinLock(&lock, old);
    };
    // An empty hold is not reported; a 1 ms busy wait is reported at release as
    // DRIVER_VERIFIER_DETECTED_VIOLATION.
    EXPECT_EQ(bug_check_of([&] { under_spin_lock([] {}); }), 0u);
    EXPECT_EQ(bug_check_of([&] { under_spin_lock([&] { busy_wait_ms(1); }); }),
              ULONG(DRIVER_VERIFIER_DETECTED_VIOLATION));
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    EXPECT_EQ(lock, 0u) << "released before the report";
    // A 1000 µs stall is the same millisecond and is caught; a 50 µs stall stays under the bound.
    EXPECT_EQ(bug_check_of([&] { under_spin_lock([] { KeStallExecutionProcessor(1000); }); }),
              ULONG(DRIVER_VERIFIER_DETECTED_VIOLATION));
    EXPECT_EQ(bug_check_of([&] { under_spin_lock([] { KeStallExecutionProcessor(50); }); }), 0u);

    PKINTERRUPT interrupt = nullptr;
    // Connects vector 0x30 + 11 at level 10, level sensitive and shared; the service routine
    // claims nothing, as this test raises no interrupt.
    ASSERT_EQ(IoConnectInterrupt(
                  &interrupt, [](PKINTERRUPT, PVOID) -> BOOLEAN { return FALSE; }, nullptr, nullptr,
                  0x30 + 11, 10, 10, LevelSensitive, TRUE, 1, FALSE),
              STATUS_SUCCESS);
    // The synchronise routine is a captureless lambda passed as a function pointer, so it reads
    // its duration from this static instead of a capture.
    static ULONG wait_ms;
    const auto synchronized_wait = [&](ULONG ms) {
        wait_ms = ms;
        return bug_check_of([&] {
            KeSynchronizeExecution(
                interrupt,
                [](PVOID) -> BOOLEAN {
                    LARGE_INTEGER start, now;
                    KeQueryTickCount(&start);
                    do {
                        KeQueryTickCount(&now);
                    } while (static_cast<ULONG>(now.QuadPart - start.QuadPart) < wait_ms);
                    return TRUE;
                },
                nullptr);
        });
    };
    // A 0 ms routine returns at once and is not reported; 1 ms under the interrupt's lock is
    // reported.
    EXPECT_EQ(synchronized_wait(0), 0u);
    EXPECT_EQ(synchronized_wait(1), ULONG(DRIVER_VERIFIER_DETECTED_VIOLATION));
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    IoDisconnectInterrupt(interrupt);
}

// An interrupt that arrived during an overlong synchronised routine is serviced as the level
// drops, before the report: the report still names the routine that held the lock too long.
TEST_F(KernelCore, AnOverlongHoldIsReportedAsItselfWhenAMaskedInterruptRunsFirst) {
    // hw and serviced are static for the same reason: the service and synchronise routines are
    // captureless lambdas.
    static machine::Machine* hw;
    static int serviced;
    hw = &m();
    serviced = 0;
    // The vector connected below is 0x30 + line, the chip's own line.
    const unsigned line = m().chip_interrupt_line(1);
    PKINTERRUPT interrupt = nullptr;
    ASSERT_EQ(IoConnectInterrupt(
                  &interrupt,
                  [](PKINTERRUPT, PVOID) -> BOOLEAN {
                      ++serviced;
                      hw->write_register(1, 0x104, 0); // interrupt mask: the line drops
                      return TRUE;
                  },
                  nullptr, nullptr, 0x30 + line, 10, 10, LevelSensitive, TRUE, 1, FALSE),
              STATUS_SUCCESS);
    // Sets bit 12 in chip 1's error bits; the line rises only once the routine below sets the same
    // bit in register 0x104.
    m().inject_error_bits(1, 1u << 12);
    std::string what;
    // -1 marks a routine that never ran.
    int serviced_inside = -1;
    // On a thread of its own: the report is thrown from inside the machine's delivery.
    std::thread([&] {
        try {
            KeSynchronizeExecution(
                interrupt,
                [](PVOID context) -> BOOLEAN {
                    // The line rises while the routine holds the interrupt's level, so the service
                    // routine cannot run yet; serviced is copied here to show it is still 0.
                    hw->write_register(1, 0x104, 1u << 12); // the line rises, masked here
                    *static_cast<int*>(context) = serviced;
                    // Two ticks exceed the 1 ms bound and give the "held for 2 ms" report.
                    LARGE_INTEGER start, now;
                    KeQueryTickCount(&start);
                    do {
                        KeQueryTickCount(&now);
                    } while (now.QuadPart - start.QuadPart < 2);
                    return TRUE;
                },
                &serviced_inside);
        } catch (const BugCheck& b) {
            what = b.what();
        }
    }).join();
    EXPECT_EQ(serviced_inside, 0) << "the interrupt ran inside the synchronised routine";
    EXPECT_EQ(serviced, 1) << "the masked interrupt ran as the level dropped";
    EXPECT_NE(what.find("KeSynchronizeExecution: lock held for 2 ms"), std::string::npos) << what;
    IoDisconnectInterrupt(interrupt);
}

// CPU time the calling thread has run.
std::chrono::milliseconds ThreadCpuTime() {
    timespec t{};
    // Reads the calling thread's CPU clock, not wall time.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds times 1000 plus nanoseconds / 1000000, dropping any part below a millisecond.
    return std::chrono::milliseconds(std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

// On the real clock a busy machine may deschedule a lock holder for longer than the bound: only
// the time it ran counts, so a holder that was kept off the processor is not a busy wait, while
// one that spins on the time is still caught. The spinner spins until it has run that long too:
// on a loaded machine 150 ms of ticks may hold far less of its own time.
TEST(KernelRealClock, APreemptedHolderIsNotTakenForABusyWait) {
    // Runs without the fixture and needs a clock that moves on its own; throw_on_bugcheck makes
    // bug checks throw, so bug_check_of can catch them.
    ASSERT_FALSE(platform::clock::is_manual());
    platform::nt::throw_on_bugcheck();
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    // With spin false the holder sleeps ms on each pass, so ticks go by while it uses almost no
    // CPU; with spin true it loops until both ms ticks and ms of its own CPU time have passed.
    const auto hold_for = [&](ULONG ms, bool spin) {
        return bug_check_of([&] {
            KIRQL old;
            KeAcquireSpinLock(&lock, &old);
            const auto ran_from = ThreadCpuTime();
            LARGE_INTEGER start, now;
            KeQueryTickCount(&start);
            do {
                if (!spin) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                }
                KeQueryTickCount(&now);
            } while (static_cast<ULONG>(now.QuadPart - start.QuadPart) < ms ||
                     (spin && ThreadCpuTime() - ran_from < std::chrono::milliseconds(ms)));
            KeReleaseSpinLock(&lock, old);
        });
    };
    // 150 ms asleep under the lock is not reported; 150 ms spent spinning is.
    EXPECT_EQ(hold_for(150, false), 0u);
    EXPECT_EQ(hold_for(150, true), ULONG(DRIVER_VERIFIER_DETECTED_VIOLATION));
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    // The lock is free again after the report.
    EXPECT_EQ(lock, 0u);
}

TEST_F(KernelCore, PoolBlocksCarryTagsAndWrongFreesAreCaught) {
    const ULONG ddk = 0x206B6444; // "Ddk "
    void* a = ExAllocatePoolWithTag(NonPagedPool, 100, ddk);
    // Allocated under the same tag, so it counts toward ddk's usage along with a.
    void* b = ExAllocatePoolWithTag(NonPagedPoolCacheAligned, 5000, ddk);
    void* c = ExAllocatePoolWithTag(PagedPool, 7, 0x74736554);
    ASSERT_TRUE(a && b && c);
    // New blocks are filled with 0x5A, so code that reads pool before writing it sees that byte
    // and not 0.
    EXPECT_EQ(static_cast<unsigned char*>(a)[0], 0x5A) << "fresh pool is not zeroed";
    EXPECT_NE(MmGetPhysicalAddress(b).QuadPart, 0) << "non-paged pool is physical memory";
    bool found = false;
    // pool_usage groups blocks by tag: a and b make 2 blocks and 100 + 5000 = 5100 bytes, and c,
    // under another tag, is left out.
    for (const auto& u : platform::nt::pool_usage()) {
        if (u.tag == ddk) {
            found = true;
            EXPECT_EQ(u.blocks, 2u);
            EXPECT_EQ(u.bytes, 5100u);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(platform::nt::tag_text(ddk), "Ddk ");
    EXPECT_EQ(ULONG(' kdD'), ddk) << "a tag written as drivers write it";
    // A free with a tag the block was not allocated with is BAD_POOL_CALLER, as are freeing a
    // stack address and freeing a block twice.
    EXPECT_EQ(bug_check_of([&] { ExFreePoolWithTag(a, 0x57726E67); }), BAD_POOL_CALLER);
    int not_pool = 0;
    EXPECT_EQ(bug_check_of([&] { ExFreePool(&not_pool); }), BAD_POOL_CALLER);
    ExFreePoolWithTag(a, ddk);
    ExFreePool(b);
    ExFreePool(c);
    EXPECT_EQ(bug_check_of([&] { ExFreePool(c); }), BAD_POOL_CALLER) << "double free";

    PHYSICAL_ADDRESS highest;
    highest.QuadPart = 0xFFFFFFFFll;
    void* contiguous = MmAllocateContiguousMemory(3 * PAGE_SIZE, highest);
    void* noncached = MmAllocateNonCachedMemory(PAGE_SIZE);
    ASSERT_TRUE(contiguous && noncached);
    // The third page of contiguous memory must lie exactly two pages above the first in physical
    // memory.
    EXPECT_EQ(MmGetPhysicalAddress(static_cast<char*>(contiguous) + 2 * PAGE_SIZE).QuadPart,
              MmGetPhysicalAddress(contiguous).QuadPart + 2 * PAGE_SIZE);
    // Non-cached memory is not pool, so ExFreePool on it bug checks; it is returned through
    // MmFreeNonCachedMemory with its size.
    EXPECT_EQ(bug_check_of([&] { ExFreePool(noncached); }), BAD_POOL_CALLER) << "wrong kind";
    MmFreeNonCachedMemory(noncached, PAGE_SIZE);
    MmFreeContiguousMemory(contiguous);

    // With these arguments the test expects the first allocation to pass, the second to return
    // null and the third to pass again.
    platform::nt::inject_fault(platform::nt::Fault::PoolAllocation, 0, 1, 1);
    void* first = ExAllocatePoolWithTag(NonPagedPool, 8, ddk);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 8, ddk), nullptr);
    void* third = ExAllocatePoolWithTag(NonPagedPool, 8, ddk);
    EXPECT_NE(third, nullptr);
    ExFreePool(first);
    ExFreePool(third);
}

// What record_dpc saw on its last run; runs counts the calls.
struct DpcSeen {
    int runs = 0;
    KIRQL level = 0;
    PVOID context = nullptr;
    PVOID argument1 = nullptr;
};

// The DpcSeen arrives as the first system argument given to KeInsertQueueDpc, while context is the
// value given to KeInitializeDpc; the routine stores both along with the level it ran at.
VOID NTAPI record_dpc(PKDPC, PVOID context, PVOID a1, PVOID) {
    auto* seen = static_cast<DpcSeen*>(a1);
    ++seen->runs;
    seen->level = KeGetCurrentIrql();
    seen->context = context;
    seen->argument1 = a1;
}

TEST_F(KernelCore, DpcQueuesOnceAndRunsAtDispatchLevelWhenDrained) {
    DpcSeen seen;
    KDPC dpc;
    int context = 0;
    KeInitializeDpc(&dpc, record_dpc, &context);
    // A DPC already in the queue is not queued twice; once it is removed, a second remove fails
    // and there is nothing to drain, so it never ran.
    EXPECT_TRUE(KeInsertQueueDpc(&dpc, &seen, nullptr));
    EXPECT_FALSE(KeInsertQueueDpc(&dpc, &seen, nullptr)) << "already queued";
    EXPECT_TRUE(KeRemoveQueueDpc(&dpc));
    EXPECT_FALSE(KeRemoveQueueDpc(&dpc));
    EXPECT_EQ(platform::nt::drain_deferred(), 0u);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_TRUE(KeInsertQueueDpc(&dpc, &seen, nullptr));
    EXPECT_EQ(platform::nt::queued_deferred(), 1u);
    // drain_deferred returns how many calls ran; the DPC ran at DISPATCH_LEVEL and the level is
    // back at PASSIVE_LEVEL afterwards.
    EXPECT_EQ(platform::nt::drain_deferred(), 1u);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.level, DISPATCH_LEVEL);
    EXPECT_EQ(seen.context, &context);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    EXPECT_TRUE(KeInsertQueueDpc(&dpc, &seen, nullptr)) << "can be queued again after it ran";
    platform::nt::drain_deferred();
    EXPECT_EQ(seen.runs, 2);
}

TEST_F(KernelCore, DeferredCallsRunOnTheKernelThreadInThreadMode) {
    // In Thread mode work items run on a kernel thread without drain_deferred; the mode is set
    // back to Manual at the end so later tests drain by hand.
    platform::nt::set_deferred_mode(platform::nt::DeferredMode::Thread);
    std::atomic<int> runs{0};
    WORK_QUEUE_ITEM item;
    ExInitializeWorkItem(
        &item,
        [](PVOID p) {
            EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
            static_cast<std::atomic<int>*>(p)->fetch_add(1);
        },
        &runs);
    ExQueueWorkItem(&item, DelayedWorkQueue);
    // Polls for up to about 2 seconds and stops early once the item has run.
    for (int i = 0; i < 2000 && runs.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(runs.load(), 1);
    platform::nt::set_deferred_mode(platform::nt::DeferredMode::Manual);
}

TEST_F(KernelCore, TimeFollowsThePlatformClock) {
    // 10000 units of 100 ns make each tick 1 ms, so setting the clock to 5000 gives a tick count
    // of 5000.
    EXPECT_EQ(KeQueryTimeIncrement(), 10000u);
    platform::clock::set(5000);
    LARGE_INTEGER t;
    KeQueryTickCount(&t);
    EXPECT_EQ(t.LowPart, 5000u);
    LARGE_INTEGER delay;
    // A negative value is relative, in 100-ns units: -300000 is 30 ms, and on the manual clock the
    // delay itself moves the clock 30 ticks, from 5000 to 5030.
    delay.QuadPart = -30 * 10000; // 30 ms
    EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &delay), STATUS_SUCCESS);
    EXPECT_EQ(platform::clock::now(), 5030u);

    // The 64-bit count goes on across the 32-bit wrap.
    KeQueryTickCount(&t);
    const LONG high = t.HighPart;
    // 0xFFFFFFF0 + 0x20 = 0x100000010, so the low part becomes 0x10 and the high part goes up by
    // one.
    platform::clock::set(0xFFFFFFF0u);
    KeQueryTickCount(&t);
    platform::clock::advance(0x20);
    KeQueryTickCount(&t);
    EXPECT_EQ(t.HighPart, high + 1);
    EXPECT_EQ(t.LowPart, 0x10u);

    // A timed wait on an event ends on the manual clock's deadline, or at once when signalled.
    KEVENT event;
    KeInitializeEvent(&event, SynchronizationEvent, FALSE);
    LARGE_INTEGER wait;
    wait.QuadPart = -50 * 10000;
    // The ticker moves the clock 100 ms in 10 steps while the wait runs, so the 50 ms deadline
    // passes and the wait times out.
    std::thread ticker([] {
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform::clock::advance(10);
        }
    });
    const std::uint32_t before = platform::clock::now();
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &wait), STATUS_TIMEOUT);
    EXPECT_GE(platform::clock::now() - before, 50u);
    ticker.join();
    // A signalled event ends the wait at once; as a synchronization event it is reset by the wait
    // that takes it.
    KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &wait), STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateEvent(&event), 0) << "a synchronization event resets when taken";

    // A busy wait on the manual clock moves it.
    LARGE_INTEGER start, now;
    // Each tick read moves the manual clock, so this loop ends; the clock was already past 0x10
    // after the wrap, and two more ticks keep it at 0x12 or beyond.
    KeQueryTickCount(&start);
    do {
        KeQueryTickCount(&now);
    } while (now.QuadPart - start.QuadPart < 2);
    EXPECT_GE(platform::clock::now(), 0x12u);
}

TEST_F(KernelCore, RequestsCompleteExactlyOnce) {
    // One stack location, the one IoCallDriver would use.
    PIRP irp = IoAllocateIrp(1, FALSE);
    ASSERT_NE(irp, nullptr);
    irp->IoStatus.Status = STATUS_SUCCESS;
    // Completing the same request a second time is MULTIPLE_IRP_COMPLETE_REQUESTS.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    EXPECT_EQ(bug_check_of([&] { IoCompleteRequest(irp, IO_NO_INCREMENT); }),
              MULTIPLE_IRP_COMPLETE_REQUESTS);
    IoFreeIrp(irp);

    irp = IoAllocateIrp(1, FALSE);
    // Completing with STATUS_PENDING still in the status gives the same code.
    irp->IoStatus.Status = STATUS_PENDING;
    EXPECT_EQ(bug_check_of([&] { IoCompleteRequest(irp, IO_NO_INCREMENT); }),
              MULTIPLE_IRP_COMPLETE_REQUESTS);
    irp->IoStatus.Status = STATUS_SUCCESS;
    // A request whose cancel routine is still set may not be completed; the expected code is 0x48.
    IoSetCancelRoutine(irp, [](PDEVICE_OBJECT, PIRP) {});
    EXPECT_EQ(bug_check_of([&] { IoCompleteRequest(irp, IO_NO_INCREMENT); }), 0x48u)
        << "completed with a cancel routine set";
    IoFreeIrp(irp);
}

// ---- Kernel registry ----------------------------------------------------------------------

NTSTATUS open_or_create(PCWSTR path, HANDLE* key, bool create, ULONG* disposition = nullptr) {
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path);
    OBJECT_ATTRIBUTES oa;
    InitializeObjectAttributes(&oa, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    // Create opens with KEY_ALL_ACCESS and reports through disposition whether the key was new;
    // open asks only for KEY_READ and never creates.
    return create ? ZwCreateKey(key, KEY_ALL_ACCESS, &oa, 0, nullptr, 0, disposition)
                  : ZwOpenKey(key, KEY_READ, &oa);
}

// What a dispatch routine returns must match what it did with the request: complete it (and
// return its status) or mark it pending (and return STATUS_PENDING).
TEST_F(KernelCore, DispatchMustCompleteOrPendWithTheRequestsStatus) {
    DRIVER_OBJECT driver{};
    PDEVICE_OBJECT device = nullptr;
    ASSERT_EQ(IoCreateDevice(&driver, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device),
              STATUS_SUCCESS);
    // pended is static because the dispatch routines are captureless lambdas stored as
    // PDRIVER_DISPATCH.
    static PIRP pended;
    struct Case {
        const char* what;
        PDRIVER_DISPATCH dispatch;
        ULONG bug_check;
    };
    const Case cases[] = {
        {"completes and returns its status",
         [](PDEVICE_OBJECT, PIRP irp) -> NTSTATUS {
             irp->IoStatus.Status = STATUS_INVALID_PARAMETER;
             IoCompleteRequest(irp, IO_NO_INCREMENT);
             return STATUS_INVALID_PARAMETER;
         },
         0},
        {"marks pending and returns STATUS_PENDING",
         [](PDEVICE_OBJECT, PIRP irp) -> NTSTATUS {
             // The pending case keeps the request so the loop can complete it after IoCallDriver
             // returns.
             IoMarkIrpPending(irp);
             pended = irp;
             return STATUS_PENDING;
         },
         0},
        {"returns without completing or pending",
         [](PDEVICE_OBJECT, PIRP irp) -> NTSTATUS {
             irp->IoStatus.Status = STATUS_SUCCESS;
             return STATUS_SUCCESS;
         },
         DRIVER_VERIFIER_DETECTED_VIOLATION},
        {"completes with one status and returns another",
         [](PDEVICE_OBJECT, PIRP irp) -> NTSTATUS {
             irp->IoStatus.Status = STATUS_SUCCESS;
             IoCompleteRequest(irp, IO_NO_INCREMENT);
             return STATUS_UNSUCCESSFUL;
         },
         DRIVER_VERIFIER_DETECTED_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pended = nullptr;
        driver.MajorFunction[IRP_MJ_DEVICE_CONTROL] = c.dispatch;
        PIRP irp = IoAllocateIrp(1, FALSE);
        ASSERT_NE(irp, nullptr);
        // IoCallDriver moves to the next stack location, so the major function is set there.
        IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_DEVICE_CONTROL;
        EXPECT_EQ(bug_check_of([&] { IoCallDriver(device, irp); }), c.bug_check);
        // A pended request is completed here with STATUS_SUCCESS before it is freed.
        if (pended != nullptr) {
            pended->IoStatus.Status = STATUS_SUCCESS;
            IoCompleteRequest(pended, IO_NO_INCREMENT);
        }
        IoFreeIrp(irp);
    }
    IoDeleteDevice(device);
}

TEST_F(KernelCore, RegistryKeysAreCreatedOneLevelAtATime) {
    HANDLE key;
    // Creating a key whose parent NtTest does not exist yet fails; each level has to be created on
    // its own.
    EXPECT_EQ(open_or_create(u"\\Registry\\Machine\\SOFTWARE\\NtTest\\Deep", &key, true),
              STATUS_OBJECT_NAME_NOT_FOUND);
    ULONG disposition = 0;
    ASSERT_EQ(open_or_create(u"\\Registry\\Machine\\SOFTWARE", &key, true), STATUS_SUCCESS);
    ZwClose(key);
    // Names are matched without case: this call creates NtTest as new, and the reopen below with
    // other casing finds the same key.
    ASSERT_EQ(open_or_create(u"\\REGISTRY\\MACHINE\\Software\\NtTest", &key, true, &disposition),
              STATUS_SUCCESS);
    EXPECT_EQ(disposition, ULONG(REG_CREATED_NEW_KEY));
    ZwClose(key);
    ASSERT_EQ(open_or_create(u"\\Registry\\Machine\\SOFTWARE\\NtTest", &key, true, &disposition),
              STATUS_SUCCESS);
    EXPECT_EQ(disposition, ULONG(REG_OPENED_EXISTING_KEY));

    // A subkey relative to the open key, then enumeration.
    UNICODE_STRING sub;
    RtlInitUnicodeString(&sub, u"Child");
    OBJECT_ATTRIBUTES oa;
    // The root directory handle is the open NtTest key, so "Child" is taken relative to it.
    InitializeObjectAttributes(&oa, &sub, OBJ_CASE_INSENSITIVE, key, nullptr);
    HANDLE child;
    ASSERT_EQ(ZwCreateKey(&child, KEY_ALL_ACCESS, &oa, 0, nullptr, 0, nullptr), STATUS_SUCCESS);
    ZwClose(child);
    UCHAR buffer[64];
    ULONG got = 0;
    ASSERT_EQ(ZwEnumerateKey(key, 0, KeyBasicInformation, buffer, sizeof buffer, &got),
              STATUS_SUCCESS);
    auto* info = reinterpret_cast<PKEY_BASIC_INFORMATION>(buffer);
    // NameLength is in bytes: five UTF-16 characters take 10.
    EXPECT_EQ(info->NameLength, 10u);
    EXPECT_EQ(std::u16string(info->Name, 5), u"Child");
    // Index 1 is past the only subkey.
    EXPECT_EQ(ZwEnumerateKey(key, 1, KeyBasicInformation, buffer, sizeof buffer, &got),
              STATUS_NO_MORE_ENTRIES);
    ZwClose(key);
    EXPECT_EQ(open_or_create(u"\\Registry\\Machine\\SOFTWARE\\Missing", &key, false),
              STATUS_OBJECT_NAME_NOT_FOUND);
    // The failed open gave back no handle, so key holds no valid one.
    EXPECT_EQ(ZwClose(key), STATUS_INVALID_HANDLE) << "no handle came back";
}

TEST_F(KernelCore, RegistryValueQueriesFollowTheLengthRules) {
    HANDLE key;
    ASSERT_EQ(open_or_create(u"\\Registry\\Machine\\SOFTWARE", &key, true), STATUS_SUCCESS);
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"Answer");
    ULONG value = 42;
    ASSERT_EQ(ZwSetValueKey(key, &name, 0, REG_DWORD, &value, sizeof value), STATUS_SUCCESS);
    UNICODE_STRING text_name;
    RtlInitUnicodeString(&text_name, u"Text");
    const WCHAR text[] = u"abc";
    ASSERT_EQ(ZwSetValueKey(key, &text_name, 0, REG_SZ, const_cast<WCHAR*>(text), sizeof text),
              STATUS_SUCCESS);

    struct Case {
        ULONG length;
        NTSTATUS status;
    };
    // Data follows three ULONGs (title index, type and data length), so header is 12 and a DWORD
    // value needs 16 bytes.
    const ULONG header = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
    // 11 bytes cannot hold the header, giving STATUS_BUFFER_TOO_SMALL; 14 holds the header and
    // part of the data, giving STATUS_BUFFER_OVERFLOW with the header filled in; 16 holds
    // everything; got reports 16 every time.
    for (const Case c :
         {Case{header - 1, STATUS_BUFFER_TOO_SMALL}, Case{header + 2, STATUS_BUFFER_OVERFLOW},
          Case{header + 4, STATUS_SUCCESS}}) {
        UCHAR buffer[32] = {};
        ULONG got = 0;
        EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, c.length, &got),
                  c.status)
            << c.length;
        EXPECT_EQ(got, header + 4) << "the length needed";
        if (c.status != STATUS_BUFFER_TOO_SMALL) {
            EXPECT_EQ(reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer)->Type,
                      ULONG(REG_DWORD));
        }
        if (c.status == STATUS_SUCCESS) {
            EXPECT_EQ(*reinterpret_cast<ULONG*>(buffer + header), 42u);
        }
    }
    UCHAR buffer[64];
    ULONG got = 0;
    ASSERT_EQ(
        ZwQueryValueKey(key, &text_name, KeyValuePartialInformation, buffer, sizeof buffer, &got),
        STATUS_SUCCESS);
    auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
    // sizeof text is 8 bytes, four UTF-16 units including the terminator, and DataLength reports
    // all 8.
    EXPECT_EQ(info->DataLength, sizeof text) << "UTF-16 with its terminator";
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(info->Data)), u"abc");
    UNICODE_STRING missing;
    RtlInitUnicodeString(&missing, u"Missing");
    EXPECT_EQ(
        ZwQueryValueKey(key, &missing, KeyValuePartialInformation, buffer, sizeof buffer, &got),
        STATUS_OBJECT_NAME_NOT_FOUND);
    ZwClose(key);
}

} // namespace
