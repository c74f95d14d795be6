// Memory descriptor lists: describing, locking and mapping buffers, and the address checks behind
// them.
#include "nt/io.h"
#include "nt/seh.h"
#include "win32/memory.h"

#include "kernel.h"
#include "pool.h"

#include "machine/machine.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>
#include <map>
#include <mutex>

namespace tolm_nt {

// Refuses a null start, accepts any zero length after that, and refuses a range whose end wraps
// past the top of the address space. Otherwise every region the range touches must be committed
// and carry one of the listed protections. For example, a write request over a read-write region
// followed by a read-only one fails on the second region.
bool range_accessible(const void* address, std::size_t length, bool write) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    if (start == 0) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    const std::uintptr_t end = start + length;
    if (end < start) {
        return false;
    }
    // Region by region, as the process's address space reports them.
    for (std::uintptr_t covered = start; covered < end;) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<LPCVOID>(covered), &region, sizeof region) !=
                sizeof region ||
            region.State != MEM_COMMIT) {
            return false;
        }
        const DWORD p = region.Protect;
        const bool writable =
            p == PAGE_READWRITE || p == PAGE_EXECUTE_READWRITE || p == PAGE_WRITECOPY;
        const bool readable = writable || p == PAGE_READONLY || p == PAGE_EXECUTE_READ;
        if (!readable || (write && !writable)) {
            return false;
        }
        covered = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

// The process id is cached; the after-fork child handler stores the child's own id, so the
// process_vm calls below still target this process after a fork.
int own_pid() {
    static std::atomic<int> pid{[] {
        pthread_atfork(nullptr, nullptr, [] { pid.store(getpid(), std::memory_order_relaxed); });
        return static_cast<int>(getpid());
    }()};
    return pid.load(std::memory_order_relaxed);
}

namespace {

// The top of the calling thread's stack, read once per thread; 0 when unknown.
std::uintptr_t stack_top() {
    // Computed once per thread; 0 when the thread's attributes cannot be read, which makes
    // on_own_stack refuse every range.
    thread_local const std::uintptr_t top = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) {
            return std::uintptr_t{0};
        }
        void* base = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
        pthread_attr_destroy(&attr);
        return known ? reinterpret_cast<std::uintptr_t>(base) + size : std::uintptr_t{0};
    }();
    return top;
}

// The range lies in the live part of the calling thread's stack (between this frame and the
// stack's top): mapped, readable and writable, so a plain copy cannot fault. Most requests pass
// their buffers on the caller's stack; this spares them the checked copy's system call.
[[gnu::noinline]] bool on_own_stack(const void* address, std::size_t length) {
    // The address of this local marks the current frame; being noinline keeps it below the
    // caller's frames. The length test is written as a difference so start plus length cannot
    // overflow: with top 0x7000, start 0x6F00 and length 0x100, 0x100 <= 0x100 passes.
    const int here = 0;
    const auto low = reinterpret_cast<std::uintptr_t>(&here);
    const std::uintptr_t top = stack_top();
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    return top != 0 && start > low && start < top && length <= top - start;
}

} // namespace

// A zero length succeeds even for a null pointer. process_vm_readv on this process reports an
// unreadable source as an error instead of faulting, and a short count returns false. Only ENOSYS
// or EPERM fall back to checking the regions, then doing a plain copy; any other failure returns
// false.
bool copy_from_user(void* kernel, const void* user, std::size_t length) {
    if (length == 0) {
        return true;
    }
    if (user == nullptr) {
        return false;
    }
    if (on_own_stack(user, length)) {
        std::memcpy(kernel, user, length);
        return true;
    }
    iovec local{kernel, length};
    iovec remote{const_cast<void*>(user), length};
    const ssize_t n = process_vm_readv(own_pid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(length)) {
        return true;
    }
    if (n < 0 && (errno == ENOSYS || errno == EPERM)) { // not allowed here: check, then copy
        if (!range_accessible(user, length, false)) {
            return false;
        }
        std::memcpy(kernel, user, length);
        return true;
    }
    return false;
}

// Mirrors copy_from_user, except that the fallback check requires the destination to be writable.
bool copy_to_user(void* user, const void* kernel, std::size_t length) {
    if (length == 0) {
        return true;
    }
    if (user == nullptr) {
        return false;
    }
    if (on_own_stack(user, length)) {
        std::memcpy(user, kernel, length);
        return true;
    }
    iovec local{const_cast<void*>(kernel), length};
    iovec remote{user, length};
    const ssize_t n = process_vm_writev(own_pid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(length)) {
        return true;
    }
    if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
        if (!range_accessible(user, length, true)) {
            return false;
        }
        std::memcpy(user, kernel, length);
        return true;
    }
    return false;
}

namespace {
// Guards the locks() map, which can be reached from several threads.
std::mutex mdl_mutex;

// A zero length returns before the alignment test, so an empty range passes even when misaligned.
// Failures leave through ExRaiseStatus rather than a return value.
void probe(const void* address, SIZE_T length, ULONG alignment, bool write) {
    if (length == 0) {
        return;
    }
    if (alignment != 0 && reinterpret_cast<ULONG_PTR>(address) % alignment != 0) {
        ExRaiseStatus(STATUS_DATATYPE_MISALIGNMENT);
    }
    if (!range_accessible(address, length, write)) {
        ExRaiseStatus(STATUS_ACCESS_VIOLATION);
    }
}

// Maps each locked list to the id that hw().lock_pages returned. An id of 0 means the pages were
// described in place and need no unlocking.
std::map<PMDL, std::uint32_t>& locks() {
    static std::map<PMDL, std::uint32_t> l;
    return l;
}
} // namespace

} // namespace tolm_nt

using namespace tolm_nt;

extern "C" {

// One page frame number follows the header for each page the range spans. If PAGE_SIZE is 0x1000,
// a base at page offset 0xF00 with length 0x200 spans two pages.
SIZE_T NTAPI MmSizeOfMdl(PVOID base, SIZE_T length) {
    return sizeof(MDL) + sizeof(PFN_NUMBER) * ADDRESS_AND_SIZE_TO_SPAN_PAGES(base, length);
}

PMDL NTAPI IoAllocateMdl(PVOID va, ULONG length, BOOLEAN secondary, BOOLEAN, PIRP irp) {
    require_irql_at_most(DISPATCH_LEVEL, "IoAllocateMdl");
    // Besides an empty or oversized buffer, a list whose total size would pass 0x7FFF is refused.
    if (length == 0 || length > 0x7FFFF000u || MmSizeOfMdl(va, length) > 0x7FFF) {
        return nullptr;
    }
    // Taken from non-paged pool under the list tag and charged to the module that called this
    // function.
    auto* mdl = static_cast<PMDL>(allocate_block(BlockKind::Pool, NonPagedPool,
                                                 MmSizeOfMdl(va, length), 0x206C644D /* "Mdl " */,
                                                 module_of(__builtin_return_address(0))));
    if (mdl == nullptr) {
        return nullptr;
    }
    MmInitializeMdl(mdl, va, length);
    // Set after MmInitializeMdl, which would otherwise overwrite the flags.
    mdl->MdlFlags = MDL_ALLOCATED_FIXED_SIZE;
    // A primary list replaces whatever the IRP held. A secondary one is appended to the end of the
    // chain, or becomes its head when the chain is empty.
    if (irp != nullptr) {
        if (!secondary || irp->MdlAddress == nullptr) {
            irp->MdlAddress = mdl;
        } else {
            PMDL last = irp->MdlAddress;
            while (last->Next != nullptr) {
                last = last->Next;
            }
            last->Next = mdl;
        }
    }
    return mdl;
}

VOID NTAPI IoFreeMdl(PMDL mdl) {
    // Pages must be unlocked through MmUnlockPages before the list is freed.
    if (mdl->MdlFlags & MDL_PAGES_LOCKED) {
        bug_check(DRIVER_LEFT_LOCKED_PAGES_IN_PROCESS, reinterpret_cast<ULONG_PTR>(mdl), 0, 0, 0,
                  "IoFreeMdl on a list whose pages are still locked");
    }
    free_block(BlockKind::Pool, mdl, 0, false, "IoFreeMdl");
}

// Storage supplied by the caller must hold at least MmSizeOfMdl bytes; only storage allocated here
// comes from the pool.
PMDL NTAPI MmCreateMdl(PMDL mdl, PVOID base, SIZE_T length) {
    if (mdl == nullptr) {
        mdl = static_cast<PMDL>(allocate_block(BlockKind::Pool, NonPagedPool,
                                               MmSizeOfMdl(base, length), 0x206C644D,
                                               module_of(__builtin_return_address(0))));
        if (mdl == nullptr) {
            return nullptr;
        }
    }
    MmInitializeMdl(mdl, base, length);
    return mdl;
}

// A user-mode request must come at APC level or below, and a kernel-mode one at dispatch level or
// below. Locking an already locked list is a bug check. Write access is required unless the
// operation is IoReadAccess.
VOID NTAPI MmProbeAndLockPages(PMDL mdl, KPROCESSOR_MODE mode, LOCK_OPERATION operation) {
    require_irql_at_most(mode == UserMode ? APC_LEVEL : DISPATCH_LEVEL, "MmProbeAndLockPages");
    if (mdl->MdlFlags & MDL_PAGES_LOCKED) {
        bug_check(DRIVER_VERIFIER_DETECTED_VIOLATION, 0x4000, reinterpret_cast<ULONG_PTR>(mdl), 0,
                  0, "MmProbeAndLockPages on a list already locked");
    }
    void* va = MmGetMdlVirtualAddress(mdl);
    const ULONG length = mdl->ByteCount;
    if (!range_accessible(va, length, operation != IoReadAccess)) {
        ExRaiseStatus(STATUS_ACCESS_VIOLATION);
    }
    // A request from user mode names user memory only: a kernel address in it is refused, as
    // the probe of a user range refuses every address above the user part of the space.
    if (mode == UserMode && is_kernel_memory(va, length)) {
        ExRaiseStatus(STATUS_ACCESS_VIOLATION);
    }
    const ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(va, length);
    PPFN_NUMBER pfn = MmGetMdlPfnArray(mdl);
    std::uint32_t id = 0;
    // Kernel memory that the machine already backs physically is described in place with id 0.
    // Anything else is pinned through hw().lock_pages.
    const bool described = mode == KernelMode && hw().physical_address(va).has_value();
    if (described) { // already physical memory (pool): describe it
        for (ULONG i = 0; i < pages; ++i) {
            // The first page uses the buffer address itself, which lies in the same page as
            // StartVa; later pages step from the page-aligned StartVa.
            const char* p = i == 0 ? static_cast<char*>(va)
                                   : static_cast<char*>(mdl->StartVa) + std::size_t(i) * PAGE_SIZE;
            const auto phys = hw().physical_address(p);
            if (!phys) {
                ExRaiseStatus(STATUS_ACCESS_VIOLATION);
            }
            pfn[i] = *phys >> PAGE_SHIFT;
        }
    } else {
        const machine::LockedPages locked = hw().lock_pages(va, length);
        // A missing id or a short page list releases any partial lock before raising, so no pinned
        // pages are left behind.
        if (locked.id == 0 || locked.pages.size() < pages) {
            if (locked.id != 0) {
                hw().unlock_pages(locked.id);
            }
            ExRaiseStatus(STATUS_ACCESS_VIOLATION);
        }
        for (ULONG i = 0; i < pages; ++i) {
            pfn[i] = locked.pages[i] >> PAGE_SHIFT;
        }
        id = locked.id;
    }
    {
        std::lock_guard lock(mdl_mutex);
        // Both this entry and the flag are needed later: MmUnlockPages checks for both.
        locks()[mdl] = id;
    }
    mdl->MdlFlags |= MDL_PAGES_LOCKED;
    mdl->Process = mode == UserMode ? PsGetCurrentProcess() : nullptr;
}

// The entry is erased under the mutex, so a second unlock of the same list finds nothing and bug
// checks.
VOID NTAPI MmUnlockPages(PMDL mdl) {
    require_irql_at_most(DISPATCH_LEVEL, "MmUnlockPages");
    std::uint32_t id = 0;
    bool found = false;
    {
        std::lock_guard lock(mdl_mutex);
        const auto it = locks().find(mdl);
        if (it != locks().end() && (mdl->MdlFlags & MDL_PAGES_LOCKED)) {
            found = true;
            id = it->second;
            locks().erase(it);
        }
    }
    if (!found) {
        bug_check(DRIVER_VERIFIER_DETECTED_VIOLATION, 0x4001, reinterpret_cast<ULONG_PTR>(mdl), 0,
                  0, "MmUnlockPages on a list that is not locked");
    }
    if (id != 0) {
        hw().unlock_pages(id);
    }
    // Unlocking also drops the system mapping, so the list returns to its unlocked, unmapped
    // state.
    mdl->MdlFlags &= ~static_cast<CSHORT>(MDL_PAGES_LOCKED | MDL_MAPPED_TO_SYSTEM_VA);
    mdl->MappedSystemVa = nullptr;
}

// Every page spanned must already have a physical address, or the first page without one is named
// in the bug check. PAGES_LOCKED is not set here, so MmUnlockPages would refuse this list.
VOID NTAPI MmBuildMdlForNonPagedPool(PMDL mdl) {
    void* va = MmGetMdlVirtualAddress(mdl);
    const ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(va, mdl->ByteCount);
    PPFN_NUMBER pfn = MmGetMdlPfnArray(mdl);
    for (ULONG i = 0; i < pages; ++i) {
        const char* p = i == 0 ? static_cast<char*>(va)
                               : static_cast<char*>(mdl->StartVa) + std::size_t(i) * PAGE_SIZE;
        const auto phys = hw().physical_address(p);
        if (!phys) {
            bug_check(DRIVER_VERIFIER_DETECTED_VIOLATION, 0x4002, reinterpret_cast<ULONG_PTR>(mdl),
                      reinterpret_cast<ULONG_PTR>(p), 0,
                      "MmBuildMdlForNonPagedPool on memory that is not non-paged");
        }
        pfn[i] = *phys >> PAGE_SHIFT;
    }
    mdl->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
    mdl->MappedSystemVa = va;
}

// The caching type, requested address, bug-check flag and priority are ignored. A list must be
// locked or built for non-paged pool first.
PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL mdl, KPROCESSOR_MODE mode, MEMORY_CACHING_TYPE, PVOID,
                                         ULONG, MM_PAGE_PRIORITY) {
    require_irql_at_most(mode == UserMode ? APC_LEVEL : DISPATCH_LEVEL, "MmMapLockedPages");
    if (!(mdl->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL))) {
        bug_check(DRIVER_VERIFIER_DETECTED_VIOLATION, 0x4003, reinterpret_cast<ULONG_PTR>(mdl), 0,
                  0, "MmMapLockedPages on a list that is neither locked nor non-paged");
    }
    // One address space: the pages are mapped where they already are.
    void* va = MmGetMdlVirtualAddress(mdl);
    if (mode == KernelMode) {
        mdl->MappedSystemVa = va;
        // Only a locked list is marked as mapped, so unlocking it later clears the mark; a
        // non-paged pool list just keeps its address.
        if (mdl->MdlFlags & MDL_PAGES_LOCKED) {
            mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
        }
    }
    return va;
}

PVOID NTAPI MmMapLockedPages(PMDL mdl, KPROCESSOR_MODE mode) {
    // Passes cached, normal-priority defaults to the variant above.
    return MmMapLockedPagesSpecifyCache(mdl, mode, MmCached, nullptr, TRUE, NormalPagePriority);
}

VOID NTAPI MmUnmapLockedPages(PVOID base, PMDL mdl) {
    // Only the address this list was mapped at clears the mark; any other base leaves the list
    // unchanged.
    if (base == mdl->MappedSystemVa && (mdl->MdlFlags & MDL_MAPPED_TO_SYSTEM_VA)) {
        mdl->MdlFlags &= ~static_cast<CSHORT>(MDL_MAPPED_TO_SYSTEM_VA);
    }
}

// Read probes check only readability; volatile is dropped for the region check.
VOID NTAPI ProbeForRead(const volatile VOID* address, SIZE_T length, ULONG alignment) {
    probe(const_cast<const void*>(address), length, alignment, false);
}

// Write probes require every region to be writable.
VOID NTAPI ProbeForWrite(volatile VOID* address, SIZE_T length, ULONG alignment) {
    probe(const_cast<const void*>(address), length, alignment, true);
}

// Valid means the single byte at va is committed and readable; a null address is invalid.
BOOLEAN NTAPI MmIsAddressValid(PVOID va) {
    return range_accessible(va, 1, false) ? TRUE : FALSE;
}

} // extern "C"
