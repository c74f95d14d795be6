// Kernel support layer: the driver object, the base device class and its request routing, the
// exit list and the trace object.
#include "ddk.h"

#include <new>

namespace ddk {
namespace {

// Set by KDriver::create only after the registry path has been copied, and reset to null by
// destroy, so instance() returns either a fully built driver object or null.
KDriver* the_driver = nullptr;

// Fixed capacity: add_exit_routine ignores any routine beyond the eighth.
constexpr int kMaxExitRoutines = 8;
// Filled from index 0 upward; exit_count is the number of live entries.
void (*exit_routines[kMaxExitRoutines])() = {};
int exit_count = 0;

// The debug message device's three entry points; the first registers a prefix.
struct TraceEntries {
    void(NTAPI* register_prefix)(PCUNICODE_STRING prefix);
    void(NTAPI* deregister_prefix)(PCUNICODE_STRING prefix);
    void(NTAPI* print)(PCUNICODE_STRING prefix, PCSTR text);
};
// Stays all null until a registration succeeds; trace_stop zeroes it again, so stale entry points
// are never kept after stop.
TraceEntries trace_entries{};
KString* trace_prefix = nullptr;
// Control code sent to the debug message device to get its TraceEntries.
constexpr ULONG kTraceGetEntries = 0x222003;

} // namespace

KDriver* KDriver::create(PDRIVER_OBJECT system, PUNICODE_STRING registry_path) {
    // The driver object lives in non-paged pool and is built there with placement new; destroy
    // undoes both steps.
    void* block = allocate(NonPagedPool, sizeof(KDriver));
    if (block == nullptr) {
        return nullptr;
    }
    auto* driver = new (block) KDriver();
    driver->system_ = system;
    // On failure the half-built object is destroyed and freed, and the_driver is left unchanged.
    if (!NT_SUCCESS(driver->path_.copy(registry_path))) {
        driver->~KDriver();
        release(block);
        return nullptr;
    }
    the_driver = driver;
    return driver;
}

KDriver* KDriver::instance() {
    return the_driver;
}

void KDriver::destroy() {
    if (the_driver != nullptr) {
        the_driver->~KDriver();
        release(the_driver);
        the_driver = nullptr;
    }
}

void add_exit_routine(void (*routine)()) {
    // A ninth and later registration is dropped silently, so its routine never runs at unload.
    if (exit_count < kMaxExitRoutines) {
        exit_routines[exit_count++] = routine;
    }
}

void run_exit_list() {
    while (exit_count > 0) {
        // Pre-decrement runs the latest registration first and leaves exit_count at 0, so a second
        // call runs nothing.
        exit_routines[--exit_count]();
    }
}

void trace_start(PCWSTR prefix) {
    UNICODE_STRING name = RTL_CONSTANT_STRING(L"\\Device\\DebugMessageDevice");
    PFILE_OBJECT file = nullptr;
    PDEVICE_OBJECT device = nullptr;
    // Without the debug device, tracing stays off and nothing is allocated.
    if (!NT_SUCCESS(IoGetDeviceObjectPointer(&name, FILE_ALL_ACCESS, &file, &device))) {
        return;
    }
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IO_STATUS_BLOCK io{};
    TraceEntries entries{};
    // The entry points come back in `entries` as the request's output buffer; the event and `io`
    // report completion when the request pends.
    PIRP irp = IoBuildDeviceIoControlRequest(kTraceGetEntries, device, nullptr, 0, &entries,
                                             sizeof entries, TRUE, &event, &io);
    if (irp != nullptr) {
        NTSTATUS status = IoCallDriver(device, irp);
        if (status == STATUS_PENDING) {
            KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
            status = io.Status;
        }
        // Allocated before the status is checked; the else branch gives the block back whenever
        // registration cannot go ahead.
        void* block = allocate(NonPagedPool, sizeof(KString));
        if (NT_SUCCESS(status) && entries.register_prefix != nullptr && block != nullptr) {
            trace_prefix = new (block) KString();
            if (NT_SUCCESS(trace_prefix->copy(prefix))) {
                // The entry points are kept only after the prefix copy succeeds, so trace_stop
                // deregisters only a prefix that was registered.
                trace_entries = entries;
                trace_entries.register_prefix(trace_prefix->get());
            }
        } else {
            release(block);
        }
    }
    // Drops the file-object reference taken by IoGetDeviceObjectPointer; the device pointer is not
    // used after this.
    ObDereferenceObject(file);
}

void trace_stop() {
    if (trace_prefix != nullptr) {
        if (trace_entries.deregister_prefix != nullptr) {
            trace_entries.deregister_prefix(trace_prefix->get());
        }
        trace_prefix->~KString();
        release(trace_prefix);
        trace_prefix = nullptr;
    }
    trace_entries = TraceEntries{};
}

void complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

NTSTATUS NTAPI route_request(PDEVICE_OBJECT device, PIRP irp) {
    // Relies on every device's extension starting with its KDevice object, as create_device builds
    // it there with placement new.
    auto* object = static_cast<KDevice*>(device->DeviceExtension);
    return object->Dispatch(irp);
}

// ---- Base device --------------------------------------------------------------------------------
KDevice::KDevice(PDEVICE_OBJECT device) : device_(device) {}

// Undoes publish: shutdown registration and the symbolic link, each only if it succeeded.
KDevice::~KDevice() {
    if (shutdown_registered_) {
        IoUnregisterShutdownNotification(device_);
    }
    if (link_created_) {
        IoDeleteSymbolicLink(link_.get());
    }
}

NTSTATUS KDevice::create_object(ULONG extension_size, PCWSTR base, ULONG unit,
                                PDEVICE_OBJECT& out) {
    KString name;
    // For base L"TarvoDevice" and unit 2 the name is "\Device\TarvoDevice2", the same name publish
    // later stores in name_.
    NTSTATUS status = name.copy(L"\\Device\\");
    if (NT_SUCCESS(status)) {
        status = name.append(base);
    }
    if (NT_SUCCESS(status)) {
        status = name.append_decimal(unit);
    }
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // `out` is left untouched when building the name fails, and is nulled before the call
    // otherwise.
    out = nullptr;
    status = IoCreateDevice(KDriver::instance()->system(), extension_size, name.get(),
                            FILE_DEVICE_UNKNOWN, 0, FALSE, &out);
    if (NT_SUCCESS(status)) {
        out->Flags |= DO_DIRECT_IO;
    }
    return status;
}

NTSTATUS KDevice::publish(PCWSTR base, ULONG unit, PCWSTR link_prefix) {
    NTSTATUS status = name_.copy(L"\\Device\\");
    if (NT_SUCCESS(status)) {
        status = name_.append(base);
    }
    if (NT_SUCCESS(status)) {
        status = name_.append_decimal(unit);
    }
    if (NT_SUCCESS(status)) {
        status = link_.copy(link_prefix);
    }
    if (NT_SUCCESS(status)) {
        status = link_.append(base);
    }
    if (NT_SUCCESS(status)) {
        status = link_.append_decimal(unit);
    }
    if (NT_SUCCESS(status)) {
        status = IoCreateSymbolicLink(link_.get(), name_.get());
        // The destructor deletes the link only when this flag is set.
        link_created_ = NT_SUCCESS(status);
    }
    // Shutdown registration is tried only when the link exists and bit 0 of the driver flags is
    // set; a registration failure does not change the returned status.
    if (NT_SUCCESS(status) && (KDriver::instance()->flags & 1) != 0) {
        shutdown_registered_ = NT_SUCCESS(IoRegisterShutdownNotification(device_));
    }
    // Cleared on every path, even when the name or link failed, so the device object can still be
    // opened.
    device_->Flags &= ~static_cast<ULONG>(DO_DEVICE_INITIALIZING);
    return status;
}

void KDevice::delete_device(KDevice* device) {
    PDEVICE_OBJECT object = device->device_;
    // Read before the destructor runs: a device built in the extension goes away with
    // IoDeleteDevice, while a pool-built one must be released first.
    const bool in_device = device->marker_ == kMarkerInDevice;
    device->~KDevice();
    if (!in_device) {
        release(device);
    }
    IoDeleteDevice(object);
}

NTSTATUS KDevice::not_implemented(PIRP irp) {
    complete(irp, STATUS_NOT_IMPLEMENTED, 0);
    return STATUS_NOT_IMPLEMENTED;
}

// Looks up the member for the current major function in a table indexed by the major code;
// Default1 and Default2 have no slot, so the table runs straight from Create to PnP.
NTSTATUS KDevice::Dispatch(PIRP irp) {
    using Operation = NTSTATUS (KDevice::*)(PIRP);
    // Major function codes 0 to 27 in order.
    static constexpr Operation kSlots[IRP_MJ_MAXIMUM_FUNCTION + 1] = {
        &KDevice::Create,
        &KDevice::CreateNamedPipe,
        &KDevice::Close,
        &KDevice::Read,
        &KDevice::Write,
        &KDevice::QueryInformation,
        &KDevice::SetInformation,
        &KDevice::QueryEa,
        &KDevice::SetEa,
        &KDevice::FlushBuffers,
        &KDevice::QueryVolumeInformation,
        &KDevice::SetVolumeInformation,
        &KDevice::DirectoryControl,
        &KDevice::FileSystemControl,
        &KDevice::DeviceControl,
        &KDevice::InternalDeviceControl,
        &KDevice::Shutdown,
        &KDevice::LockControl,
        &KDevice::Cleanup,
        &KDevice::CreateMailslot,
        &KDevice::QuerySecurity,
        &KDevice::SetSecurity,
        &KDevice::Power,
        &KDevice::SystemControl,
        &KDevice::DeviceChange,
        &KDevice::QueryQuota,
        &KDevice::SetQuota,
        &KDevice::PnP,
    };
    const UCHAR major = IoGetCurrentIrpStackLocation(irp)->MajorFunction;
    // Codes above the table are completed as not implemented instead of indexing past its end.
    if (major > IRP_MJ_MAXIMUM_FUNCTION) {
        return not_implemented(irp);
    }
    // A virtual call through the member pointer, so a subclass override of the slot runs.
    return (this->*kSlots[major])(irp);
}

} // namespace ddk
