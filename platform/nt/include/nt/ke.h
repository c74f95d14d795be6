// Kernel core: interrupt request levels, spin locks, deferred procedure calls, events and waits,
// time, interlocked operations, bug checks, processes and the I/O permission map.
#pragma once

#include "nt/ntstatus.h"

// One byte is enough for the levels 0 to 31 defined below.
typedef UCHAR KIRQL;
typedef KIRQL* PKIRQL;
typedef CCHAR KPROCESSOR_MODE;
// One bit per processor in a pointer-wide mask.
typedef ULONG_PTR KAFFINITY;
typedef KAFFINITY* PKAFFINITY;
typedef LONG KPRIORITY;
// A pointer-wide word; KeInitializeSpinLock must run on it before any acquire.
typedef ULONG_PTR KSPIN_LOCK;
typedef KSPIN_LOCK* PKSPIN_LOCK;

// Levels are ordered, and PASSIVE_LEVEL and LOW_LEVEL are both 0; a call that requires "at most" a
// level bug-checks when the caller is above it.
#define PASSIVE_LEVEL 0
#define LOW_LEVEL 0
#define APC_LEVEL 1
// KeSetEvent and a zero-timeout KeWaitForSingleObject accept callers up to this level, while any
// other wait requires APC_LEVEL or lower.
#define DISPATCH_LEVEL 2
#define PROFILE_LEVEL 27
#define CLOCK_LEVEL 28
#define IPI_LEVEL 29
#define POWER_LEVEL 30
#define HIGH_LEVEL 31

enum _MODE { KernelMode, UserMode, MaximumMode };
typedef enum _MODE MODE;

#define IO_NO_INCREMENT 0
#define IO_VIDEO_INCREMENT 1
#define EVENT_INCREMENT 1

// Bug check codes the stand-in raises for driver faults.
#define IRQL_NOT_LESS_OR_EQUAL 0x0000000A
// Each code is passed as the first argument of KeBugCheckEx when the matching driver error is
// detected.
#define IRQL_NOT_GREATER_OR_EQUAL 0x00000009
#define SPIN_LOCK_ALREADY_OWNED 0x0000000F
#define SPIN_LOCK_NOT_OWNED 0x00000010
#define BAD_POOL_CALLER 0x000000C2
#define MULTIPLE_IRP_COMPLETE_REQUESTS 0x00000044
#define NO_MORE_IRP_STACK_LOCATIONS 0x00000035
#define INVALID_CANCEL_OF_FILE_OPEN 0x000000E8
#define DRIVER_LEFT_LOCKED_PAGES_IN_PROCESS 0x000000CB
#define DRIVER_VERIFIER_DETECTED_VIOLATION 0x000000C4
#define DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS 0x000000CE
#define KMODE_EXCEPTION_NOT_HANDLED 0x0000001E

extern "C" {

// Parameters 1 to 4 carry details specific to the code; PAGED_CODE passes the current IRQL and
// APC_LEVEL. Since it never returns, the call can sit inside the macro's conditional expression.
[[noreturn]] NTKERNELAPI VOID NTAPI KeBugCheckEx(ULONG BugCheckCode, ULONG_PTR Parameter1,
                                                 ULONG_PTR Parameter2, ULONG_PTR Parameter3,
                                                 ULONG_PTR Parameter4);
[[noreturn]] NTKERNELAPI VOID NTAPI KeBugCheck(ULONG BugCheckCode);

// Interrupt request level of the calling thread.
NTKERNELAPI KIRQL NTAPI KeGetCurrentIrql();
// OldIrql receives the previous level so that a later KeLowerIrql can restore it; raises and
// lowers must nest.
NTKERNELAPI VOID NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql);
NTKERNELAPI VOID NTAPI KeLowerIrql(KIRQL NewIrql);
NTKERNELAPI KIRQL NTAPI KeRaiseIrqlToDpcLevel();

// Spin locks. Acquiring raises to DISPATCH_LEVEL.
NTKERNELAPI VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock);
// OldIrql receives the level from before the raise and must be handed back as NewIrql on release;
// the AtDpcLevel pair expects the caller to be at DISPATCH_LEVEL already and leaves the level
// alone.
NTKERNELAPI VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql);
NTKERNELAPI VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql);
NTKERNELAPI VOID NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock);
NTKERNELAPI VOID NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock);
NTKERNELAPI KIRQL NTAPI KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK SpinLock);

} // extern "C"

// Pageable code runs at or below APC_LEVEL.
#define PAGED_CODE()                                                                               \
    ((void)(KeGetCurrentIrql() > APC_LEVEL                                                         \
                ? (KeBugCheckEx(IRQL_NOT_LESS_OR_EQUAL, KeGetCurrentIrql(), APC_LEVEL, 0, 0), 0)   \
                : 0))

// Deferred procedure calls.
struct _KDPC;
// DeferredContext comes from KeInitializeDpc, while the two system arguments come from the
// KeInsertQueueDpc call that queued this run.
typedef VOID NTAPI KDEFERRED_ROUTINE(struct _KDPC* Dpc, PVOID DeferredContext,
                                     PVOID SystemArgument1, PVOID SystemArgument2);
typedef KDEFERRED_ROUTINE* PKDEFERRED_ROUTINE;

typedef enum _KDPC_IMPORTANCE { LowImportance, MediumImportance, HighImportance } KDPC_IMPORTANCE;

typedef struct _KDPC {
    CSHORT Type;
    UCHAR Number;
    UCHAR Importance;
    LIST_ENTRY DpcListEntry;
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
    PVOID DpcData; // non-null while queued
} KDPC, *PKDPC, *PRKDPC;

// Dispatcher objects: events.
typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;
typedef enum _KWAIT_REASON {
    Executive,
    FreePage,
    PageIn,
    PoolAllocation,
    UserRequest = 6
} KWAIT_REASON;

// For events, Type holds the EVENT_TYPE, Size holds sizeof(KEVENT) / sizeof(LONG) and WaitListHead
// is linked to itself; blocked waiters are tracked in the wait list in events.cpp, not here.
typedef struct _DISPATCHER_HEADER {
    UCHAR Type;
    UCHAR Absolute;
    UCHAR Size;
    UCHAR Inserted;
    // Nonzero means signalled; a successful wait on a SynchronizationEvent sets it back to 0,
    // while a NotificationEvent stays signalled until KeResetEvent or KeClearEvent.
    LONG SignalState;
    LIST_ENTRY WaitListHead;
} DISPATCHER_HEADER;

// KeInitializeEvent must run on the event before any set, reset or wait, because waits read
// Header.Type and Header.SignalState.
typedef struct _KEVENT {
    DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

// Interrupt objects are opaque to drivers.
struct _KINTERRUPT;
typedef struct _KINTERRUPT* PKINTERRUPT;
typedef enum _KINTERRUPT_MODE { LevelSensitive, Latched } KINTERRUPT_MODE;
typedef BOOLEAN NTAPI KSERVICE_ROUTINE(PKINTERRUPT Interrupt, PVOID ServiceContext);
typedef KSERVICE_ROUTINE* PKSERVICE_ROUTINE;
typedef BOOLEAN NTAPI KSYNCHRONIZE_ROUTINE(PVOID SynchronizeContext);
typedef KSYNCHRONIZE_ROUTINE* PKSYNCHRONIZE_ROUTINE;

// Processes are opaque.
struct _KPROCESS;
// KPROCESS and EPROCESS name one type, so PKPROCESS and PEPROCESS pointers are interchangeable.
typedef struct _KPROCESS KPROCESS, *PKPROCESS, EPROCESS, *PEPROCESS;
struct _KTHREAD;
typedef struct _KTHREAD KTHREAD, *PKTHREAD, ETHREAD, *PETHREAD;

// The tick count as the clock interrupt keeps it: readers re-read until both high words match.
typedef struct _KSYSTEM_TIME {
    ULONG LowPart;
    LONG High1Time;
    LONG High2Time;
} KSYSTEM_TIME, *PKSYSTEM_TIME;

extern "C" {

NTKERNELAPI VOID NTAPI KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine,
                                       PVOID DeferredContext);
// Returns FALSE when the DPC is already queued, in which case the new system arguments are not
// used.
NTKERNELAPI BOOLEAN NTAPI KeInsertQueueDpc(PRKDPC Dpc, PVOID SystemArgument1,
                                           PVOID SystemArgument2);
NTKERNELAPI BOOLEAN NTAPI KeRemoveQueueDpc(PRKDPC Dpc);
NTKERNELAPI VOID NTAPI KeSetImportanceDpc(PRKDPC Dpc, KDPC_IMPORTANCE Importance);
NTKERNELAPI VOID NTAPI KeFlushQueuedDpcs();

NTKERNELAPI VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State);
// Returns the previous SignalState and wakes only the waits blocked on this event, under the same
// mutex the waits use.
NTKERNELAPI LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait);
NTKERNELAPI LONG NTAPI KeResetEvent(PRKEVENT Event);
NTKERNELAPI VOID NTAPI KeClearEvent(PRKEVENT Event);
NTKERNELAPI LONG NTAPI KeReadStateEvent(PRKEVENT Event);
// Waits on a KEVENT. Timeout: null = for ever, negative = relative in 100 ns units.
NTKERNELAPI NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason,
                                                 KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                                 PLARGE_INTEGER Timeout);

// Runs SynchronizeRoutine under the interrupt's lock at its synchronisation level.
NTKERNELAPI BOOLEAN NTAPI KeSynchronizeExecution(PKINTERRUPT Interrupt,
                                                 PKSYNCHRONIZE_ROUTINE SynchronizeRoutine,
                                                 PVOID SynchronizeContext);

// Time: the tick count runs on the platform clock (one tick per millisecond).
NTKERNELAPI VOID NTAPI KeQueryTickCount(PLARGE_INTEGER TickCount);
// The tick count times this increment gives time in 100 ns units.
NTKERNELAPI ULONG NTAPI KeQueryTimeIncrement();
// In 100 ns units; an absolute wait timeout T is turned into the relative value now - T, so now
// 1,000,000 and T 1,050,000 give -50,000, which is a 5 ms wait.
NTKERNELAPI VOID NTAPI KeQuerySystemTime(PLARGE_INTEGER CurrentTime);
NTKERNELAPI ULONGLONG NTAPI KeQueryInterruptTime();
NTKERNELAPI LARGE_INTEGER NTAPI KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency);
NTKERNELAPI VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds);
// Interval: negative = relative in 100 ns units; positive = absolute system time.
NTKERNELAPI NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                                  PLARGE_INTEGER Interval);

// Each call returns the same single process object, while PsGetCurrentThread returns one object
// per host thread.
NTKERNELAPI PEPROCESS NTAPI PsGetCurrentProcess();
NTKERNELAPI PETHREAD NTAPI PsGetCurrentThread();
NTKERNELAPI HANDLE NTAPI PsGetCurrentProcessId();

} // extern "C"

// Interlocked operations (shared with the user-mode side when both are included).
#ifndef TOLM_INTERLOCKED_DEFINED
#define TOLM_INTERLOCKED_DEFINED
// All of these operations use sequentially consistent ordering. Increment and Decrement return the
// new value: a target of 5 gives 6 after an increment.
inline LONG InterlockedIncrement(LONG volatile* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the add: with a target of 5 and a value of 3, it returns 5 and leaves
// 8.
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// When the exchange fails, the builtin writes the current value into comparand; when it succeeds,
// comparand already equals the old value. Either way the function returns the value from before
// the call: target 7, comparand 7, exchange 9 gives 9 and returns 7, while a target of 8 stays 8
// and returns 8.
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline LONG InterlockedOr(LONG volatile* target, LONG value) {
    return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST);
}
// Returns the old value: a target of 0x0F and a value of 0x3C return 0x0F and leave 0x0C.
inline LONG InterlockedAnd(LONG volatile* target, LONG value) {
    return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Uses the same comparand write-back as InterlockedCompareExchange, so a result equal to comparand
// means the pointer was swapped.
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                               PVOID comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
#endif
