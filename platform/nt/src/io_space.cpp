// Register windows (kernel mappings of I/O space and process views of them), the
// "\Device\PhysicalMemory" section and the register accessors.
#include "nt/hal.h"
#include "nt/zw.h"

#include "kernel.h"
#include "objects.h"
#include "platform/register_view.h"

#include "machine/machine.h"

#include <map>
#include <mutex>
#include <vector>

// ZwUnmapViewOfSection returns this when no recorded window or view starts at the given base.
#define STATUS_NOT_MAPPED_VIEW TOLM_NTSTATUS(0xC0000019)

namespace tolm_nt {
namespace {

// There is one entry per mapping, keyed in windows() by its start address. RAM views are recorded
// too, so that unmapping and per-driver cleanup can find them.
struct Window {
    std::size_t size;       // reserved bytes (whole pages)
    machine::PhysAddr phys; // physical address of the first byte
    bool register_space;    // false: a view of RAM (host memory, not reserved here)
    // unmap_mappings_of matches on this field to release a driver's mappings.
    void* module = nullptr; // the driver that mapped it (null: the kernel or a test)
};

// Guards windows(); it is released before any hw() map or unmap call in release_window.
std::mutex window_mutex;
// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<std::uintptr_t, Window>& windows() {
    static std::map<std::uintptr_t, Window> w;
    return w;
}

// Maps a register window starting at page `phys`: the machine's guarded view, whose loads and
// stores run the register handlers (the accessors below reach them without the trap).
void* reserve_window(machine::PhysAddr phys, std::size_t size, void* module) {
    // When the machine cannot map the range, the result is null and nothing is recorded.
    void* p = hw().map_physical(phys, size);
    if (p == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(window_mutex);
    windows()[reinterpret_cast<std::uintptr_t>(p)] = Window{size, phys, true, module};
    return p;
}

// The window holding `address`: its physical address there, or false.
bool register_at(const volatile void* address, machine::PhysAddr& phys) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::lock_guard lock(window_mutex);
    // Stepping back from upper_bound finds the window with the largest start not above a. With
    // windows at 0x1000 (size 0x2000) and 0x5000, a = 0x2800 lands on 0x1000 and yields that
    // window's phys plus 0x1800.
    auto it = windows().upper_bound(a);
    if (it == windows().begin()) {
        return false;
    }
    --it;
    // RAM views and addresses past the end of the nearest window answer false, so the accessors
    // fall back to plain memory access.
    if (!it->second.register_space || a >= it->first + it->second.size) {
        return false;
    }
    phys = it->second.phys + static_cast<machine::PhysAddr>(a - it->first);
    return true;
}

// Removes the window or view starting at page `base`; false when there is none.
bool release_window(std::uintptr_t base) {
    // The entry is copied and erased under the lock, and the machine unmap runs after the lock is
    // released.
    Window w{};
    {
        std::lock_guard lock(window_mutex);
        const auto it = windows().find(base);
        if (it == windows().end()) {
            return false;
        }
        w = it->second;
        windows().erase(it);
    }
    // RAM views are host memory not reserved here, so only register windows go back to the
    // machine.
    if (w.register_space) {
        hw().unmap_physical(reinterpret_cast<void*>(base));
    }
    return true;
}

} // namespace

// Returns how many mappings were released. A null module matches nothing, so kernel and test
// mappings never go this way. Bases are collected first because release_window takes window_mutex
// itself and erases from the map.
std::size_t unmap_mappings_of(void* module) {
    std::vector<std::uintptr_t> left;
    {
        std::lock_guard lock(window_mutex);
        for (const auto& [base, w] : windows()) {
            if (module != nullptr && w.module == module) {
                left.push_back(base);
            }
        }
    }
    for (std::uintptr_t base : left) {
        release_window(base);
    }
    return left.size();
}

namespace {

// Returns a byte count rounded up to whole pages, not a page count; with PAGE_SIZE 4096, an offset
// of 0x10 and 0x1000 bytes give (0x1010 + 0xFFF) & ~0xFFF = 0x2000.
std::size_t pages_for(std::uint64_t offset_in_page, std::uint64_t bytes) {
    return static_cast<std::size_t>((offset_in_page + bytes + PAGE_SIZE - 1) &
                                    ~std::uint64_t(PAGE_SIZE - 1));
}

// Holds no state; the handle only has to show it came from ZwOpenSection, which ZwMapViewOfSection
// checks through lookup_handle_as.
class PhysicalMemorySection : public KernelHandleObject {};

// Inside a register window the read goes to the machine's register handler with width sizeof(T);
// anywhere else it is an ordinary volatile load.
template <typename T> T read_at(const volatile void* address) {
    machine::PhysAddr phys;
    if (register_at(address, phys)) {
        return static_cast<T>(hw().mmio_read(phys, sizeof(T)));
    }
    return *static_cast<const volatile T*>(address);
}

// Mirrors read_at: a register store goes to the machine with width sizeof(T), and any other
// address is written as memory.
template <typename T> void write_at(volatile void* address, T value) {
    machine::PhysAddr phys;
    if (register_at(address, phys)) {
        hw().mmio_write(phys, value, sizeof(T));
        return;
    }
    *static_cast<volatile T*>(address) = value;
}

} // namespace
} // namespace tolm_nt

namespace platform::nt {
std::uint32_t read_register32(const volatile void* a) {
    return tolm_nt::read_at<std::uint32_t>(a);
}
std::uint16_t read_register16(const volatile void* a) {
    return tolm_nt::read_at<std::uint16_t>(a);
}
std::uint8_t read_register8(const volatile void* a) {
    return tolm_nt::read_at<std::uint8_t>(a);
}
void write_register32(volatile void* a, std::uint32_t v) {
    tolm_nt::write_at(a, v);
}
void write_register16(volatile void* a, std::uint16_t v) {
    tolm_nt::write_at(a, v);
}
void write_register8(volatile void* a, std::uint8_t v) {
    tolm_nt::write_at(a, v);
}
// True only inside register windows, not inside RAM views.
bool is_register_window(const volatile void* a) {
    machine::PhysAddr phys;
    return tolm_nt::register_at(a, phys);
}
} // namespace platform::nt

using namespace tolm_nt;

extern "C" {

// Zero bytes, negative addresses, addresses above 0xFFFFFFFF and a firing MapIoSpace fault all
// return null.
PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS address, SIZE_T bytes, MEMORY_CACHING_TYPE) {
    require_irql_at_most(DISPATCH_LEVEL, "MmMapIoSpace");
    NTSTATUS ignored;
    if (bytes == 0 || address.QuadPart < 0 || address.QuadPart > 0xFFFFFFFFll ||
        fault_fires(platform::nt::Fault::MapIoSpace, ignored)) {
        return nullptr;
    }
    const auto phys = static_cast<machine::PhysAddr>(address.QuadPart);
    // The window starts on the page boundary and the returned pointer adds back the offset, so
    // phys 0xFEC00010 returns the window base plus 0x10.
    const machine::PhysAddr page = phys & ~machine::PhysAddr(PAGE_SIZE - 1);
    if (hw().is_register_space(phys)) {
        void* base = reserve_window(page, pages_for(phys - page, bytes),
                                    module_of(__builtin_return_address(0)));
        return base == nullptr ? nullptr : static_cast<char*>(base) + (phys - page);
    }
    // RAM is returned as its host address and not recorded, so a later MmUnmapIoSpace finds no
    // window and does nothing.
    return hw().host_address(phys, bytes);
}

VOID NTAPI MmUnmapIoSpace(PVOID base, SIZE_T) {
    // MmMapIoSpace returned the base plus an in-page offset, while windows are keyed by page
    // start, hence the alignment; the whole window is released.
    release_window(reinterpret_cast<std::uintptr_t>(PAGE_ALIGN(base)));
}

UCHAR NTAPI READ_REGISTER_UCHAR(PUCHAR r) {
    return read_at<UCHAR>(r);
}
USHORT NTAPI READ_REGISTER_USHORT(PUSHORT r) {
    return read_at<USHORT>(r);
}
ULONG NTAPI READ_REGISTER_ULONG(PULONG r) {
    return read_at<ULONG>(r);
}
VOID NTAPI WRITE_REGISTER_UCHAR(PUCHAR r, UCHAR v) {
    write_at(r, v);
}
VOID NTAPI WRITE_REGISTER_USHORT(PUSHORT r, USHORT v) {
    write_at(r, v);
}
VOID NTAPI WRITE_REGISTER_ULONG(PULONG r, ULONG v) {
    write_at(r, v);
}
// Each element goes through its own window lookup, so a buffer may span register and non-register
// addresses.
VOID NTAPI READ_REGISTER_BUFFER_ULONG(PULONG r, PULONG buffer, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        buffer[i] = read_at<ULONG>(r + i);
    }
}
VOID NTAPI WRITE_REGISTER_BUFFER_ULONG(PULONG r, PULONG buffer, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        write_at(r + i, buffer[i]);
    }
}

NTSTATUS NTAPI ZwOpenSection(PHANDLE handle, ACCESS_MASK, POBJECT_ATTRIBUTES attributes) {
    require_irql_at_most(PASSIVE_LEVEL, "ZwOpenSection");
    if (attributes == nullptr || attributes->ObjectName == nullptr) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    // The match ignores case but not the path form: any root directory, or a name other than this
    // one, is not found.
    if (attributes->RootDirectory != nullptr ||
        lower(narrow(attributes->ObjectName)) != "\\device\\physicalmemory") {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    *handle = platform::make_handle(std::make_shared<PhysicalMemorySection>());
    // Records the handle against the calling driver.
    note_handle(*handle, module_of(__builtin_return_address(0)));
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwMapViewOfSection(HANDLE section, HANDLE, PVOID* base, ULONG_PTR, SIZE_T commit,
                                  PLARGE_INTEGER offset, PSIZE_T view_size, SECTION_INHERIT, ULONG,
                                  ULONG) {
    require_irql_at_most(PASSIVE_LEVEL, "ZwMapViewOfSection");
    // The handle is checked before the fault injection, so a bad handle is reported even when a
    // MapViewOfSection fault is armed.
    if (!platform::lookup_handle_as<PhysicalMemorySection>(section)) {
        return STATUS_INVALID_HANDLE;
    }
    NTSTATUS injected;
    if (fault_fires(platform::nt::Fault::MapViewOfSection, injected)) {
        return injected;
    }
    if (offset == nullptr || view_size == nullptr || base == nullptr) {
        return STATUS_INVALID_PARAMETER;
    }
    if (*base != nullptr) {
        return STATUS_CONFLICTING_ADDRESSES; // views go where the kernel puts them
    }
    // A zero *view_size falls back to the commit size; if both are zero the call fails.
    const std::uint64_t bytes = *view_size != 0 ? *view_size : commit;
    // The view must end at or below 4 GiB: an offset of 0xFFFFF000 with 0x1000 bytes is accepted,
    // while 0x1001 bytes is not.
    if (bytes == 0 || offset->QuadPart < 0 ||
        static_cast<std::uint64_t>(offset->QuadPart) + bytes > 0x100000000ull) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto phys = static_cast<machine::PhysAddr>(offset->QuadPart);
    const machine::PhysAddr page = phys & ~machine::PhysAddr(PAGE_SIZE - 1);
    const std::size_t size = pages_for(phys - page, bytes);
    void* view = nullptr;
    void* const module = module_of(__builtin_return_address(0));
    // This tests the page start, whereas MmMapIoSpace tests the exact address.
    if (hw().is_register_space(page)) {
        view = reserve_window(page, size, module);
        if (view == nullptr) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    } else {
        // The RAM view is recorded with register_space false, so ZwUnmapViewOfSection can find it
        // while release_window leaves the host memory alone.
        view = hw().host_address(page, size);
        if (view == nullptr) {
            return STATUS_CONFLICTING_ADDRESSES;
        }
        std::lock_guard lock(window_mutex);
        windows()[reinterpret_cast<std::uintptr_t>(view)] = Window{size, page, false, module};
    }
    *base = view;
    // The outputs are rounded: an offset of 0xA0010 with 0x20 bytes returns offset 0xA0000, a
    // one-page size and a base at that page's start, so the caller adds 0x10 itself.
    offset->QuadPart = page;
    *view_size = size;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwUnmapViewOfSection(HANDLE, PVOID base) {
    require_irql_at_most(PASSIVE_LEVEL, "ZwUnmapViewOfSection");
    // The base must be exactly the view's start; unlike MmUnmapIoSpace, no alignment is applied,
    // so an interior pointer gets STATUS_NOT_MAPPED_VIEW.
    return release_window(reinterpret_cast<std::uintptr_t>(base)) ? STATUS_SUCCESS
                                                                  : STATUS_NOT_MAPPED_VIEW;
}

} // extern "C"
