// Kernel support layer: pool, strings, registry keys, PCI configuration and the slot walk,
// resource requests, memory ranges and views, lock objects, interrupts.
#include "ddk.h"

namespace ddk {

// Every block carries kPoolTag; the result is null when the pool is exhausted.
PVOID allocate(POOL_TYPE type, SIZE_T bytes) {
    return ExAllocatePoolWithTag(type, bytes, kPoolTag);
}

// A null block is ignored. Blocks must come from ddk::allocate because the free checks the tag.
void release(PVOID block) {
    if (block != nullptr) {
        ExFreePoolWithTag(block, kPoolTag);
    }
}

// ---- Counted strings ----------------------------------------------------------------------------
KString::~KString() {
    clear();
}

// Only a buffer this object allocated is freed; one it merely points at is left alone. Afterwards
// the string is empty with no buffer.
void KString::clear() {
    if (owned_) {
        release(string_.Buffer);
    }
    string_ = UNICODE_STRING{0, 0, nullptr};
    owned_ = false;
}

// Capacity is in bytes. Below 2 the string stays empty with no buffer and the call still succeeds.
// The buffer is zeroed, so it is terminated from the start.
NTSTATUS KString::allocate(USHORT capacity) {
    clear();
    if (capacity < 2) {
        return STATUS_SUCCESS;
    }
    auto* buffer = static_cast<PWSTR>(ddk::allocate(PagedPool, capacity));
    if (buffer == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    RtlZeroMemory(buffer, capacity);
    string_ = UNICODE_STRING{0, capacity, buffer};
    owned_ = true;
    return STATUS_SUCCESS;
}

NTSTATUS KString::copy(PCUNICODE_STRING source) {
    // One more character for a terminating zero.
    const NTSTATUS status = allocate(static_cast<USHORT>(source->Length + sizeof(WCHAR)));
    if (!NT_SUCCESS(status)) {
        return status;
    }
    return append(source);
}

NTSTATUS KString::copy(PCWSTR source) {
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, source);
    return copy(&s);
}

NTSTATUS KString::append(PCUNICODE_STRING text) {
    if (string_.Length + text->Length + sizeof(WCHAR) > string_.MaximumLength) {
        // Grow, keeping room for a terminating zero.
        const ULONG wanted = string_.Length + text->Length + 64u;
        if (wanted > 0xFFFE) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        auto* buffer = static_cast<PWSTR>(ddk::allocate(PagedPool, wanted));
        if (buffer == nullptr) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        RtlZeroMemory(buffer, wanted);
        if (string_.Length != 0) {
            RtlCopyMemory(buffer, string_.Buffer, string_.Length);
        }
        // The old text is copied and its length saved before clear(), because clear() frees the
        // old buffer and empties the string.
        const USHORT length = string_.Length;
        clear();
        string_ = UNICODE_STRING{length, static_cast<USHORT>(wanted), buffer};
        owned_ = true;
    }
    RtlCopyMemory(reinterpret_cast<char*>(string_.Buffer) + string_.Length, text->Buffer,
                  text->Length);
    string_.Length = static_cast<USHORT>(string_.Length + text->Length);
    // The size check above guarantees room for this terminator.
    string_.Buffer[string_.Length / sizeof(WCHAR)] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS KString::append(PCWSTR text) {
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, text);
    return append(&s);
}

NTSTATUS KString::append_all(std::initializer_list<PCWSTR> parts) {
    for (PCWSTR part : parts) {
        const NTSTATUS status = append(part);
        if (!NT_SUCCESS(status)) {
            return status;
        }
    }
    return STATUS_SUCCESS;
}

// The result has at least `digits` characters, zero-padded on the left, and never more than 8. For
// example, 0x1A with 4 digits builds "A1", pads it to "A100" and reverses it to "001A".
NTSTATUS KString::append_hex(ULONG value, ULONG digits) {
    if (digits < 1 || digits > 8) {
        return STATUS_INVALID_PARAMETER;
    }
    WCHAR text[9];
    int n = 0;
    WCHAR reversed[8];
    do {
        const ULONG d = value & 0xF;
        reversed[n++] = static_cast<WCHAR>(d < 10 ? L'0' + d : L'A' + d - 10);
        value >>= 4;
    } while (value != 0 && n < 8);
    while (static_cast<ULONG>(n) < digits) {
        reversed[n++] = L'0';
    }
    for (int i = 0; i < n; ++i) {
        text[i] = reversed[n - 1 - i];
    }
    text[n] = 0;
    return append(text);
}

// A ULONG has at most 10 decimal digits. The do-while makes 0 produce "0".
NTSTATUS KString::append_decimal(ULONG value) {
    WCHAR text[11];
    WCHAR reversed[10];
    int n = 0;
    do {
        reversed[n++] = static_cast<WCHAR>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i) {
        text[i] = reversed[n - 1 - i];
    }
    text[n] = 0;
    return append(text);
}

// Counts characters up to the terminating zero; the text must be terminated.
ULONG wide_length(PCWSTR text) {
    ULONG n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// Hex uses as few digits as the value needs: base L"X" with unit 10 gives "XA", or "X10" in
// decimal.
NTSTATUS name_with_unit(KString& out, PCWSTR base, ULONG unit, bool hex) {
    NTSTATUS status = out.copy(base);
    if (NT_SUCCESS(status)) {
        status = hex ? out.append_hex(unit, 1) : out.append_decimal(unit);
    }
    return status;
}

// ---- Registry keys ------------------------------------------------------------------------------
namespace {
PCWSTR root_path(RegRoot root) {
    switch (root) {
    case RegRoot::Absolute:
        // An Absolute root adds nothing, so the path must already be a full registry path.
        return L"";
    case RegRoot::Services:
        return L"\\Registry\\Machine\\System\\CurrentControlSet\\Services";
    case RegRoot::Control:
        return L"\\Registry\\Machine\\System\\CurrentControlSet\\Control";
    case RegRoot::CurrentVersion:
        return L"\\Registry\\Machine\\Software\\Microsoft\\Windows NT\\CurrentVersion";
    case RegRoot::DeviceMap:
        return L"\\REGISTRY\\Machine\\HARDWARE\\DEVICEMAP";
    case RegRoot::User:
        return L"\\Registry\\User";
    }
    return L"";
}
} // namespace

NTSTATUS KRegistryKey::full_path(RegRoot root, PCUNICODE_STRING path, KString& out) {
    NTSTATUS status = out.copy(root_path(root));
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // Exactly one backslash joins root and path, added only when neither side has one. Services
    // plus "Foo" gives "...\Services\Foo".
    const bool root_slash =
        out.get()->Length != 0 && out.get()->Buffer[out.get()->Length / sizeof(WCHAR) - 1] == L'\\';
    const bool path_slash = path->Length != 0 && path->Buffer[0] == L'\\';
    if (root != RegRoot::Absolute && !root_slash && !path_slash) {
        status = out.append(L"\\");
    }
    return NT_SUCCESS(status) ? out.append(path) : status;
}

NTSTATUS KRegistryKey::open(RegRoot root, PCUNICODE_STRING path, ACCESS_MASK access) {
    // Any earlier handle is closed first. On failure the handle stays null and status_ keeps the
    // code.
    close();
    KString full;
    NTSTATUS status = full_path(root, path, full);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, full.get(), OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE,
                               nullptr, nullptr);
    status_ = ZwOpenKey(&handle_, access, &attributes);
    if (!NT_SUCCESS(status_)) {
        handle_ = nullptr;
    }
    return status_;
}

NTSTATUS KRegistryKey::create(RegRoot root, PCUNICODE_STRING path) {
    close();
    KString full;
    NTSTATUS status = full_path(root, path, full);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // Level by level: every prefix that ends before a backslash, then the whole path.
    PUNICODE_STRING s = full.get();
    const USHORT chars = static_cast<USHORT>(s->Length / sizeof(WCHAR));
    const USHORT skip = static_cast<USHORT>(wide_length(L"\\Registry\\Machine\\"));
    // Scanning starts at the length of "\Registry\Machine\". For "\Registry\Machine\System\A" that
    // creates "\Registry\Machine\System", then the whole path.
    for (USHORT i = skip; i <= chars; ++i) {
        if (i != chars && s->Buffer[i] != L'\\') {
            continue;
        }
        if (i == chars && s->Buffer[i - 1] == L'\\') {
            break; // a closing backslash names no further level
        }
        // Each level reuses the full string's buffer, cut short by Length, so no copy is made.
        UNICODE_STRING level{static_cast<USHORT>(i * sizeof(WCHAR)), s->MaximumLength, s->Buffer};
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &level, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE,
                                   nullptr, nullptr);
        HANDLE h = nullptr;
        ULONG disposition = 0;
        status = ZwCreateKey(&h, KEY_ALL_ACCESS, &attributes, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             &disposition);
        if (!NT_SUCCESS(status)) {
            status_ = status;
            return status;
        }
        // Each new level's handle replaces the previous one, so the key ends up holding the
        // deepest level.
        if (handle_ != nullptr) {
            ZwClose(handle_);
        }
        handle_ = h;
    }
    status_ = STATUS_SUCCESS;
    return status_;
}

NTSTATUS KRegistryKey::query_dword(PCWSTR name, ULONG& value) {
    if (handle_ == nullptr) {
        return STATUS_INVALID_HANDLE;
    }
    UNICODE_STRING n;
    RtlInitUnicodeString(&n, name);
    // The buffer holds exactly one DWORD of data, so a longer value fails in ZwQueryValueKey. On
    // any failure `value` is left untouched.
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)];
    ULONG result = 0;
    const NTSTATUS status =
        ZwQueryValueKey(handle_, &n, KeyValuePartialInformation, buffer, sizeof buffer, &result);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    const auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
    if (info->Type != REG_DWORD || info->DataLength != sizeof(ULONG)) {
        return STATUS_OBJECT_TYPE_MISMATCH;
    }
    RtlCopyMemory(&value, info->Data, sizeof value);
    return STATUS_SUCCESS;
}

NTSTATUS KRegistryKey::set_dword(PCWSTR name, ULONG value) {
    if (handle_ == nullptr) {
        return STATUS_INVALID_HANDLE;
    }
    UNICODE_STRING n;
    RtlInitUnicodeString(&n, name);
    return ZwSetValueKey(handle_, &n, 0, REG_DWORD, &value, sizeof value);
}

void KRegistryKey::close() {
    if (handle_ != nullptr) {
        ZwClose(handle_);
        handle_ = nullptr;
    }
}

// Failures to open or set are dropped without a report.
void write_dword_value(PCUNICODE_STRING key_path, PCWSTR name, ULONG value) {
    KRegistryKey key;
    if (NT_SUCCESS(key.open(RegRoot::Absolute, key_path, KEY_ALL_ACCESS))) {
        key.set_dword(name, value);
    }
}

// ---- PCI configuration --------------------------------------------------------------------------
ULONG pci_read(const PciLocation& at, ULONG offset, PVOID data, ULONG length) {
    // Returns the bytes transferred; 0 means there is no such bus. at.slot carries a
    // PCI_SLOT_NUMBER as a ULONG.
    return HalGetBusDataByOffset(PCIConfiguration, at.bus, static_cast<ULONG>(at.slot), data,
                                 offset, length);
}

ULONG pci_write(const PciLocation& at, ULONG offset, PVOID data, ULONG length) {
    return HalSetBusDataByOffset(PCIConfiguration, at.bus, static_cast<ULONG>(at.slot), data,
                                 offset, length);
}

USHORT pci_read_command(const PciLocation& at) {
    USHORT command = 0;
    // Standard PCI header offsets are used here and below: the command register at 4, BARs from
    // 0x10 in steps of 4, the interrupt line at 0x3C.
    pci_read(at, 4, &command, sizeof command);
    return command;
}

void pci_write_command(const PciLocation& at, USHORT command) {
    pci_write(at, 4, &command, sizeof command);
}

ULONG pci_read_bar(const PciLocation& at, ULONG index) {
    ULONG bar = 0;
    pci_read(at, 16 + 4 * index, &bar, sizeof bar);
    return bar;
}

UCHAR pci_read_interrupt_line(const PciLocation& at) {
    UCHAR line = 0;
    pci_read(at, 0x3C, &line, sizeof line);
    return line;
}

void PciWalk::advance(bool whole_device) {
    // Whole-device mode skips the remaining functions. After function 7, or the last device of a
    // bus, the walk moves to function 0 of the next device or bus.
    if (!whole_device && function_ < PCI_MAX_FUNCTION - 1) {
        ++function_;
        return;
    }
    function_ = 0;
    if (++device_ == PCI_MAX_DEVICES) {
        device_ = 0;
        ++bus_;
    }
}

bool PciWalk::next(PciLocation& at, USHORT& vendor, USHORT& device) {
    if (started_) {
        // After a present function 0 of a single-function device go to the next device.
        UCHAR header = 0;
        PCI_SLOT_NUMBER slot{};
        slot.u.bits.DeviceNumber = device_;
        slot.u.bits.FunctionNumber = function_;
        // Header-type bit 0x80 at offset 0x0E marks a multi-function device. Without it, functions
        // 1 to 7 of the same device are skipped.
        const bool single =
            function_ == 0 &&
            HalGetBusDataByOffset(PCIConfiguration, bus_, slot.u.AsULONG, &header, 0x0E, 1) == 1 &&
            (header & PCI_MULTIFUNCTION) == 0;
        advance(single);
    }
    started_ = true;
    while (bus_ < 256) {
        PCI_SLOT_NUMBER slot{};
        slot.u.bits.DeviceNumber = device_;
        slot.u.bits.FunctionNumber = function_;
        USHORT ids[2] = {0, 0};
        const ULONG got =
            HalGetBusDataByOffset(PCIConfiguration, bus_, slot.u.AsULONG, ids, 0, sizeof ids);
        // A read of zero bytes means the bus is absent; the walk ends once bus 255 has been
        // passed.
        if (got == 0) { // no such bus
            if (bus_ == 255) {
                return false;
            }
            ++bus_;
            device_ = 0;
            function_ = 0;
            continue;
        }
        if (got < sizeof ids || ids[0] == PCI_INVALID_VENDORID) {
            advance(false); // an empty slot is passed by function
            if (bus_ >= 256) {
                return false;
            }
            continue;
        }
        // The walk's position stays on the match, so the next call resumes from it.
        at.bus = bus_;
        at.slot = static_cast<LONG>(slot.u.AsULONG);
        vendor = ids[0];
        device = ids[1];
        return true;
    }
    return false;
}

// ---- Resource request ---------------------------------------------------------------------------
NTSTATUS KResourceRequest::assign(PDRIVER_OBJECT driver, PDEVICE_OBJECT device,
                                  const PciLocation& at, PCUNICODE_STRING key_path) {
    free_list();
    KRegistryKey key;
    // The key is created, and closed at once, before the HAL assigns resources to this path; a
    // failure here is not checked.
    key.create(RegRoot::Absolute, key_path);
    key.close();
    // Released in every case: an assignment that failed part-way may still hold a claim.
    claimed_ = true;
    const NTSTATUS status =
        HalAssignSlotResources(const_cast<PUNICODE_STRING>(key_path), nullptr, driver, device,
                               PCIBus, at.bus, static_cast<ULONG>(at.slot), &list_);
    if (!NT_SUCCESS(status)) {
        list_ = nullptr;
    }
    return status;
}

void KResourceRequest::release(PDRIVER_OBJECT driver, PDEVICE_OBJECT device) {
    if (claimed_) {
        CM_RESOURCE_LIST empty{};
        BOOLEAN conflict = FALSE;
        // Reporting an empty list drops whatever this device had claimed, before the list itself
        // is freed.
        IoReportResourceUsage(nullptr, driver, nullptr, 0, device, &empty, sizeof empty, FALSE,
                              &conflict);
        claimed_ = false;
    }
    free_list();
}

void KResourceRequest::free_list() {
    if (list_ != nullptr) {
        // The list came from HalAssignSlotResources, so it goes back with ExFreePool rather than
        // release().
        ExFreePool(list_);
        list_ = nullptr;
    }
}

// Returns the n-th descriptor of `type`, counting from 0 across all full descriptors: n = 1 gives
// the second match.
PCM_PARTIAL_RESOURCE_DESCRIPTOR KResourceRequest::find(UCHAR type, ULONG n) const {
    if (list_ == nullptr) {
        return nullptr;
    }
    // The lists are variable-length: walk them by address, not by the declared array bounds.
    auto* full = reinterpret_cast<PUCHAR>(&list_->List[0]);
    for (ULONG f = 0; f < list_->Count; ++f) {
        auto* partial = reinterpret_cast<PCM_PARTIAL_RESOURCE_LIST>(
            full + offsetof(CM_FULL_RESOURCE_DESCRIPTOR, PartialResourceList));
        auto* d = reinterpret_cast<PUCHAR>(partial) +
                  offsetof(CM_PARTIAL_RESOURCE_LIST, PartialDescriptors);
        for (ULONG i = 0; i < partial->Count; ++i, d += sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR)) {
            auto* descriptor = reinterpret_cast<PCM_PARTIAL_RESOURCE_DESCRIPTOR>(d);
            if (descriptor->Type == type && n-- == 0) {
                return descriptor;
            }
        }
        // The next full descriptor starts right after the last partial descriptor of this one.
        full = d;
    }
    return nullptr;
}

// ---- Memory range and views ---------------------------------------------------------------------
NTSTATUS KMemoryRange::map(const PciLocation& at, PHYSICAL_ADDRESS bus_address, ULONG length) {
    unmap();
    ULONG space = 0; // memory space
    // Passing space 0 asks for memory space; a nonzero space coming back marks I/O space. The
    // range is mapped uncached either way.
    if (!HalTranslateBusAddress(PCIBus, at.bus, bus_address, &space, &physical_)) {
        return STATUS_UNSUCCESSFUL;
    }
    io_space_ = space != 0;
    length_ = length;
    kernel_ = MmMapIoSpace(physical_, length, MmNonCached);
    return kernel_ != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

void KMemoryRange::unmap() {
    if (kernel_ != nullptr) {
        MmUnmapIoSpace(kernel_, length_);
        kernel_ = nullptr;
    }
}

// The view is mapped into whichever process is current at the call, so it belongs to the caller's
// process. I/O-space ranges are refused.
NTSTATUS KPhysicalView::map(PHYSICAL_ADDRESS physical, ULONG length, bool io_space) {
    unmap();
    if (io_space) {
        return STATUS_CONFLICTING_ADDRESSES;
    }
    UNICODE_STRING name = RTL_CONSTANT_STRING(L"\\Device\\PhysicalMemory");
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    NTSTATUS status = ZwOpenSection(&section_handle_, SECTION_ALL_ACCESS, &attributes);
    if (!NT_SUCCESS(status)) {
        section_handle_ = nullptr;
        return status;
    }
    status = ObReferenceObjectByHandle(section_handle_, SECTION_ALL_ACCESS, nullptr, KernelMode,
                                       &section_, nullptr);
    if (!NT_SUCCESS(status)) {
        section_ = nullptr;
        unmap();
        return status;
    }
    LARGE_INTEGER offset = physical;
    SIZE_T size = length;
    base_ = nullptr;
    status = ZwMapViewOfSection(section_handle_, NtCurrentProcess(), &base_, 0, length, &offset,
                                &size, ViewShare, 0, PAGE_READWRITE | PAGE_NOCACHE);
    if (!NT_SUCCESS(status)) {
        base_ = nullptr;
        unmap();
        return status;
    }
    // ZwMapViewOfSection rounds the offset down, so the user address adds back the difference.
    // Physical 0x1234 mapped from offset 0x0 gives base + 0x1234.
    user_ = reinterpret_cast<ULONG_PTR>(base_) + (physical.QuadPart - offset.QuadPart);
    return STATUS_SUCCESS;
}

// Teardown runs in reverse order: the view, then the object reference, then the handle.
void KPhysicalView::unmap() {
    if (base_ != nullptr) {
        ZwUnmapViewOfSection(NtCurrentProcess(), base_);
        base_ = nullptr;
    }
    user_ = 0;
    if (section_ != nullptr) {
        ObDereferenceObject(section_);
        section_ = nullptr;
    }
    if (section_handle_ != nullptr) {
        ZwClose(section_handle_);
        section_handle_ = nullptr;
    }
}

// ---- Lock objects -------------------------------------------------------------------------------
NTSTATUS KLockObject::create(PVOID address, ULONG length) {
    // This only builds the MDL; the pages are not locked or described until lock() or
    // describe_nonpaged().
    free();
    mdl_ = IoAllocateMdl(address, length, FALSE, FALSE, nullptr);
    return mdl_ != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

// For nonpaged-pool buffers this fills in the page numbers without probing; an MDL already marked
// as pool is left alone.
void KLockObject::describe_nonpaged() {
    if (mdl_ != nullptr && !(mdl_->MdlFlags & MDL_SOURCE_IS_NONPAGED_POOL)) {
        MmBuildMdlForNonPagedPool(mdl_);
    }
}

NTSTATUS KLockObject::lock(LOCK_OPERATION operation, KPROCESSOR_MODE mode) {
    if (mdl_ == nullptr) {
        return STATUS_UNSUCCESSFUL;
    }
    NTSTATUS status = STATUS_SUCCESS;
    // MmProbeAndLockPages raises an exception for a bad range. It is caught here, and then locked_
    // stays false.
    DDK_TRY {
        MmProbeAndLockPages(mdl_, mode, operation);
        locked_ = true;
    }
    DDK_EXCEPT {
        status = STATUS_UNSUCCESSFUL;
    }
    return status;
}

PVOID KLockObject::map_user() {
    PVOID address = nullptr;
    // The pages are mapped into the current process. A failed user-mode mapping raises an
    // exception, which turns into null here.
    DDK_TRY {
        address = MmMapLockedPagesSpecifyCache(mdl_, UserMode, MmCached, nullptr, FALSE,
                                               NormalPagePriority);
    }
    DDK_EXCEPT {
        address = nullptr;
    }
    return address;
}

void KLockObject::unmap_user(PVOID address) {
    if (mdl_ != nullptr && address != nullptr) {
        MmUnmapLockedPages(address, mdl_);
    }
}

PVOID KLockObject::system_address() {
    return mdl_ != nullptr ? MmGetSystemAddressForMdlSafe(mdl_, NormalPagePriority) : nullptr;
}

void KLockObject::unlock() {
    if (locked_) {
        MmUnlockPages(mdl_);
        locked_ = false;
    }
}

void KLockObject::free() {
    unlock();
    if (mdl_ != nullptr) {
        IoFreeMdl(mdl_);
        mdl_ = nullptr;
    }
}

// The MDL's page numbers must be filled, and the address must lie in its range. With StartVa
// 0x10000 and address 0x12345, page 2 is used: a PFN of 0x789 gives 0x789345, truncated to 32
// bits.
ULONG KLockObject::physical(ULONG_PTR address) const {
    const auto start = reinterpret_cast<ULONG_PTR>(mdl_->StartVa);
    const ULONG_PTR page = (address - start) >> PAGE_SHIFT;
    const PPFN_NUMBER pfn = MmGetMdlPfnArray(mdl_);
    return static_cast<ULONG>((pfn[page] << PAGE_SHIFT) | (address & (PAGE_SIZE - 1)));
}

// ---- Interrupt object ---------------------------------------------------------------------------
NTSTATUS KInterrupt::connect(const KResourceRequest& resources, ULONG n, PKSERVICE_ROUTINE routine,
                             PVOID context) {
    // Takes the n-th interrupt descriptor from the assigned resources; a vector of 0 from the HAL
    // counts as failure.
    const PCM_PARTIAL_RESOURCE_DESCRIPTOR d = resources.find(CmResourceTypeInterrupt, n);
    if (d == nullptr) {
        return STATUS_RESOURCE_TYPE_NOT_FOUND;
    }
    KIRQL irql = 0;
    KAFFINITY affinity = 0;
    const ULONG vector = HalGetInterruptVector(PCIBus, 0, d->u.Interrupt.Level,
                                               d->u.Interrupt.Vector, &irql, &affinity);
    if (vector == 0) {
        return STATUS_UNSUCCESSFUL;
    }
    // The latched flag selects edge-triggered mode, otherwise level. The line is shared unless the
    // descriptor asks for device-exclusive use.
    const KINTERRUPT_MODE mode =
        (d->Flags & CM_RESOURCE_INTERRUPT_LATCHED) ? Latched : LevelSensitive;
    const BOOLEAN share = d->ShareDisposition != CmResourceShareDeviceExclusive;
    // The same IRQL serves as both the device IRQL and the synchronize IRQL.
    const NTSTATUS status = IoConnectInterrupt(&object_, routine, context, nullptr, vector, irql,
                                               irql, mode, share, affinity, FALSE);
    if (!NT_SUCCESS(status)) {
        object_ = nullptr;
    }
    return status;
}

void KInterrupt::disconnect() {
    if (object_ != nullptr) {
        IoDisconnectInterrupt(object_);
        object_ = nullptr;
    }
}

BOOLEAN KInterrupt::synchronize(PKSYNCHRONIZE_ROUTINE routine, PVOID context) {
    if (object_ != nullptr) {
        return KeSynchronizeExecution(object_, routine, context);
    }
    // With no interrupt connected, the routine runs directly on the caller's thread and is not
    // serialised with any ISR.
    return routine(context);
}

} // namespace ddk
