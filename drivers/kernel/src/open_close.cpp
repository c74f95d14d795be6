// Open and close: port access for the process, and per open the user views of the
// frame-descriptor table and of the register window.
#include "chip_device.h"

#include <driver_kit.h>

#include <new>

namespace tarvo {
namespace {

// Does nothing when turned off or when no permission map has been prepared. Otherwise it installs
// the driver's map as I/O access map 1 and attaches that map to the process whose thread is
// running the open, so that process gets port access.
void GrantIoPermission(bool enable) {
    DriverState& state = driver_state();
    if (!enable || state.io_permission_map == nullptr) {
        return;
    }
    Ke386SetIoAccessMap(1, reinterpret_cast<PKIO_ACCESS_MAP>(state.io_permission_map));
    Ke386IoSetAccessProcess(IoGetCurrentProcess(), 1);
}

// Undoes Create in reverse order: the user view of the table, then the table lock, then the
// register mapping, then the destructor and the pool block. The pointer must not be used
// afterwards.
void destroy_open(OpenContext* open) {
    if (open->table_user != nullptr) {
        open->table_lock.unmap_user(open->table_user);
        open->table_user = nullptr;
    }
    open->table_lock.free();
    open->registers.unmap();
    open->~OpenContext();
    ddk::release(open);
}

} // namespace

NTSTATUS ChipDevice::Create(PIRP irp) {
    // Create always completes with success. An open without hardware, table or file object gets no
    // context, and Close then has nothing to undo.
    GrantIoPermission(true);
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    if (has_hardware() && chip_->table != nullptr && file != nullptr) {
        void* block = ddk::allocate(NonPagedPool, sizeof(OpenContext));
        if (block != nullptr) {
            auto* open = new (block) OpenContext();
            const ULONG table_bytes = sizeof(TARVO_FRAME_DESCRIPTOR) * kMaxBuffers;
            if (NT_SUCCESS(open->table_lock.create(chip_->table, table_bytes))) {
                open->table_lock.describe_nonpaged();
                PVOID view = open->table_lock.map_user();
                if (view != nullptr) {
                    // The user mapping starts on a page boundary, so the table's offset within its
                    // page is added back. For example, a table at page offset 0x340 ends up at
                    // view + 0x340.
                    open->table_user =
                        static_cast<PUCHAR>(PAGE_ALIGN(view)) + BYTE_OFFSET(chip_->table);
                }
            }
            // Every buffer goes back to the chip.
            for (ULONG i = 0; i < kMaxBuffers; ++i) {
                // The error is cleared before the release store of ready. A reader that acquires
                // ready therefore also sees the cleared error.
                chip_->table[i].error = 0;
                __atomic_store_n(&chip_->table[i].ready, 0u, __ATOMIC_RELEASE);
            }
            // The registers are mapped whether or not the table lock or the user view succeeded.
            open->registers.map(registers_.physical(), registers_.length(), registers_.io_space());
            // FsContext is the only link from the file object to this context, and Close looks for
            // it there.
            file->FsContext = open;
        }
    }
    ddk::complete(irp, STATUS_SUCCESS, 0);
    return STATUS_SUCCESS;
}

NTSTATUS ChipDevice::Close(PIRP irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    if (file != nullptr && file->FsContext != nullptr) {
        destroy_open(static_cast<OpenContext*>(file->FsContext));
        // Cleared so a second close on the same file object finds nothing to free.
        file->FsContext = nullptr;
    }
    ddk::complete(irp, STATUS_SUCCESS, 0);
    return STATUS_SUCCESS;
}

} // namespace tarvo
