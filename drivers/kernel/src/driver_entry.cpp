// Driver entry: the PCI scan, one device per supported chip, bring-up with its registry record,
// teardown and unload.
#include "chip_device.h"

#include <driver_kit.h>

#include <initializer_list>

#include <new>

namespace tarvo {
namespace {

// Vendor and device IDs the scan accepts as chips; kBridge* is the one bridge the second walk
// records.
constexpr USHORT kChipVendor = 0x109E;
constexpr USHORT kChipDevices[] = {0x0350, 0x0351, 0x036E, 0x036F};
constexpr USHORT kBridgeVendor = 0x8086;
constexpr USHORT kBridgeDevice = 0x244E;
constexpr WCHAR kDeviceBase[] = L"TarvoDevice";

// Written as the InstallError value under each device's registry key.
enum InstallError : ULONG {
    kInstallOk = 0,
    kInstallResources = 1002,
    kInstallNoHardware = 1003,
    kInstallInterrupt = 1004,
    kInstallBuffers = 1005,
    kInstallRegisters = 1006,
};

DriverState the_state;

// Holds the devices that came up, in creation order; device_count is both their count and the next
// device number.
ChipDevice* devices[kMaxDevices] = {};
ULONG device_count = 0;

bool supported_chip(USHORT vendor, USHORT device) {
    if (vendor != kChipVendor) {
        return false;
    }
    for (USHORT id : kChipDevices) {
        if (id == device) {
            return true;
        }
    }
    return false;
}

PCWSTR link_prefix() {
    // os_flag is set in DriverEntry from which registry roots hold a Class key.
    return driver_state().os_flag ? L"\\DosDevices\\" : L"\\??\\";
}

BOOLEAN NTAPI interrupt_trampoline(PKINTERRUPT, PVOID context) {
    // The context is the ChipDevice passed to interrupt_.connect in StartHardware.
    return static_cast<ChipDevice*>(context)->ServiceInterrupt() ? TRUE : FALSE;
}

VOID NTAPI dpc_trampoline(PKDPC, PVOID context, PVOID, PVOID) {
    // The context is the ChipDevice given to KeInitializeDpc in StartHardware.
    static_cast<ChipDevice*>(context)->DeferredRestart();
}

// "<registry path>\Devices\<name>\"
NTSTATUS device_key_base(ddk::KString& out, PCWSTR name) {
    NTSTATUS status = out.copy(ddk::KDriver::instance()->registry_path());
    return NT_SUCCESS(status) ? out.append_all({L"\\Devices\\", name, L"\\"}) : status;
}

// "<registry path>\Devices\<name>\<n as one hexadecimal digit>\"
NTSTATUS MakeDeviceRegistryPath(ddk::KString& out, PCWSTR name, ULONG n) {
    NTSTATUS status = device_key_base(out, name);
    if (NT_SUCCESS(status)) {
        // Only the low four bits are kept: device 12 gives "...\TarvoDevice\C\", while devices 3
        // and 19 would both give "3".
        status = out.append_hex(n & 0xF, 1);
    }
    return NT_SUCCESS(status) ? out.append(L"\\") : status;
}

// Creates the device object of device n with its ChipDevice; null when it could not be created.
ChipDevice* create_device(ULONG n, const ddk::PciLocation* location) {
    PDEVICE_OBJECT object = nullptr;
    // The extension is sized for a whole ChipDevice, which is built into it below.
    if (!NT_SUCCESS(ddk::KDevice::create_object(sizeof(ChipDevice), kDeviceBase, n, object))) {
        return nullptr;
    }
    // The returned device may carry a failed status; callers check status() and destroy it
    // themselves.
    auto* device = new (object->DeviceExtension) ChipDevice(object, n, location);
    if (NT_SUCCESS(device->status())) {
        // Link and shutdown registration are only set up for a device whose constructor succeeded.
        device->publish_as(kDeviceBase, n, link_prefix());
    }
    return device;
}

void destroy_all() {
    while (device_count > 0) {
        // Destroys devices newest first and empties each slot.
        DestroyChipDevice(devices[--device_count]);
        devices[device_count] = nullptr;
    }
}

NTSTATUS ScanAndCreateDevices(PUNICODE_STRING registry_path) {
    DriverState& state = driver_state();
    {
        // The scope closes the Parameters key and frees the path string before the PCI walk
        // starts.
        ddk::KString parameters;
        ddk::KRegistryKey key;
        if (NT_SUCCESS(parameters.copy(registry_path)) &&
            NT_SUCCESS(parameters.append(L"\\Parameters")) &&
            NT_SUCCESS(key.open(ddk::RegRoot::Absolute, parameters.get()))) {
            ULONG value = 0;
            if (NT_SUCCESS(key.query_dword(L"BreakOnEntry", value))) {
                // Missing key or value leaves break_on_entry at its default.
                ddk::KDriver::instance()->break_on_entry = value;
            }
        }
    }

    ddk::PciWalk walk;
    ddk::PciLocation at;
    USHORT vendor = 0, id = 0;
    while (walk.next(at, vendor, id)) {
        if (!supported_chip(vendor, id)) {
            continue;
        }
        if (device_count == kMaxDevices) {
            continue; // the tables hold ten chips; further ones are left alone
        }
        // A device destroyed below does not consume its number, so the next chip reuses n.
        const ULONG n = device_count;
        ChipDevice* device = create_device(n, &at);
        if (device == nullptr) {
            destroy_all();
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        const NTSTATUS status = device->status();
        // These two statuses mean no usable chip for this device: it is dropped and the walk goes
        // on.
        if (status == STATUS_DEVICE_DOES_NOT_EXIST || status == STATUS_NO_SUCH_DEVICE) {
            DestroyChipDevice(device);
            state.hardware = 1;
            continue;
        }
        if (!NT_SUCCESS(status)) {
            // Any other failure aborts the load: this device and all earlier ones are destroyed.
            DestroyChipDevice(device);
            destroy_all();
            state.hardware = 0;
            return status;
        }
        devices[device_count++] = device;
        state.hardware = 1;
    }

    // With no chip kept, device 0 is still created without a location, so the driver loads with
    // hardware marked absent.
    if (device_count == 0) {
        state.hardware = 0;
        ChipDevice* device = create_device(0, nullptr);
        if (device == nullptr) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        if (!NT_SUCCESS(device->status())) {
            const NTSTATUS status = device->status();
            DestroyChipDevice(device);
            return status;
        }
        devices[device_count++] = device;
    }

    ddk::PciWalk bridges;
    // A second full walk; when several bridges match, the last one found is kept.
    while (bridges.next(at, vendor, id)) {
        if (vendor == kBridgeVendor && id == kBridgeDevice) {
            state.bridge = at;
            state.bridge_found = 1;
        }
    }
    return STATUS_SUCCESS;
}

VOID NTAPI DriverUnload(PDRIVER_OBJECT) {
    // Devices go first, then the driver object, then the exit list, which stops tracing last.
    destroy_all();
    ddk::KDriver::destroy();
    ddk::run_exit_list();
}

bool key_opens(ddk::RegRoot root, PCWSTR path) {
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, path);
    ddk::KRegistryKey key;
    // The key closes when `key` leaves scope; only whether the open worked is returned.
    return NT_SUCCESS(key.open(root, &s));
}

} // namespace

DriverState& driver_state() {
    return the_state;
}

// ---- ChipDevice construction and bring-up
// ---------------------------------------------------------
ChipDevice::ChipDevice(PDEVICE_OBJECT device, ULONG number, const ddk::PciLocation* location)
    : KDevice(device) {
    DriverState& state = driver_state();
    // Every request queue is set up before any early return, so all are initialised even when the
    // constructor fails.
    for (ddk::RequestQueue& q : queues_) {
        q.initialize(device, StartIo, this);
    }
    // Starts as "no slot"; only a supplied location replaces it below.
    location_ = ddk::PciLocation{0, -1};
    number_ = 0;

    if (number == 0) {
        // Device 0 owns the shared I/O permission map; DestroyChipDevice frees it only for device
        // 0.
        state.io_permission_map = static_cast<PUCHAR>(MmAllocateNonCachedMemory(IOPM_SIZE));
        if (state.io_permission_map == nullptr) {
            status_ = STATUS_INSUFFICIENT_RESOURCES;
            return;
        }
        RtlZeroMemory(state.io_permission_map, IOPM_SIZE);
        // For device 0 with no location or hardware marked absent, construction stops here with
        // success and no chip state.
        if (location == nullptr || state.hardware == 0) {
            return;
        }
    }
    if (location != nullptr) {
        location_ = *location;
    }
    number_ = number;

    void* block = ddk::allocate(NonPagedPool, sizeof(ChipState));
    if (block == nullptr) {
        state.hardware = 0;
        status_ = STATUS_INSUFFICIENT_RESOURCES;
        return;
    }
    chip_ = new (block) ChipState();
    chip_->device_number = number;
    // Registered by number in the driver state; free_chip clears the same slot.
    state.chips[number] = chip_;
    if (location_.slot != -1) {
        ddk::pci_read(location_, 0, chip_->config, sizeof chip_->config);
        // Device ID, revision and interrupt line are taken from config-space offsets 2, 8 and
        // 0x3C.
        RtlCopyMemory(&chip_->device_id, chip_->config + 2, sizeof chip_->device_id);
        chip_->revision = chip_->config[8];
        chip_->interrupt_line = chip_->config[0x3C];
        // Sets the command register; teardown clears its bit of value 2 again.
        ddk::pci_write_command(location_, 0x0106);
    }

    // The resource key uses a decimal number and the value key a hexadecimal digit: for device 12
    // they end in "\TarvoDevice\12" and "\TarvoDevice\C\".
    NTSTATUS status = device_key_base(resource_key_, kDeviceBase);
    if (NT_SUCCESS(status)) {
        status = resource_key_.append_decimal(number);
    }
    if (NT_SUCCESS(status)) {
        status = MakeDeviceRegistryPath(value_key_, kDeviceBase, number);
    }
    if (!NT_SUCCESS(status)) {
        state.hardware = 0;
        status_ = STATUS_INSUFFICIENT_RESOURCES;
        return;
    }
    // Without hardware the device records InstallError 1003 and still succeeds.
    if (state.hardware == 0) {
        write_install_values(kInstallNoHardware, nullptr, nullptr);
        return;
    }
    if (location_.slot == -1) {
        // The scan treats this status as "skip this device".
        status_ = STATUS_NO_SUCH_DEVICE;
        return;
    }
    // Any StartHardware failure marks hardware absent for the devices created after this one.
    status_ = StartHardware();
    if (!NT_SUCCESS(status_)) {
        state.hardware = 0;
    }
    current_ = prestart_answers_ = capturing_ = last_size_ = restart_ = field_ = odd_refresh_ = 0;
}

void ChipDevice::write_install_values(ULONG error, const NTSTATUS* status, const ULONG* line) {
    // InstallError is always written; the status and interrupt line only when the caller passes
    // them. Write failures are ignored.
    ddk::write_dword_value(value_key_.get(), L"InstallError", error);
    if (status != nullptr) {
        ddk::write_dword_value(value_key_.get(), L"ErrorStatus", static_cast<ULONG>(*status));
    }
    if (line != nullptr) {
        ddk::write_dword_value(value_key_.get(), L"InstallInterrupt", *line);
    }
}

NTSTATUS ChipDevice::StartHardware() {
    PDRIVER_OBJECT driver = ddk::KDriver::instance()->system();
    // Bring-up order: resources, register window, interrupt, DPC, chip setup; each failure undoes
    // the earlier steps in reverse.
    NTSTATUS status = resources_.assign(driver, device_, location_, resource_key_.get());
    if (!NT_SUCCESS(status)) {
        write_install_values(kInstallResources, &status, nullptr);
        return status;
    }
    const PCM_PARTIAL_RESOURCE_DESCRIPTOR memory = resources_.find(CmResourceTypeMemory);
    // Without a memory descriptor there is no register window, so the resources are handed back.
    if (memory == nullptr) {
        write_install_values(kInstallRegisters, nullptr, nullptr);
        resources_.release(driver, device_);
        return STATUS_UNSUCCESSFUL;
    }
    status = registers_.map(location_, memory->u.Memory.Start, memory->u.Memory.Length);
    if (!NT_SUCCESS(status)) {
        write_install_values(kInstallRegisters, &status, nullptr);
        registers_.unmap();
        resources_.release(driver, device_);
        return status;
    }
    // The chip code reaches the registers through this pointer; teardown uses it as the sign that
    // the window is mapped.
    chip_->registers = registers_.kernel_address();

    status = interrupt_.connect(resources_, 0, interrupt_trampoline, this);
    if (!NT_SUCCESS(status)) {
        const ULONG line = chip_->interrupt_line;
        write_install_values(kInstallInterrupt, &status, &line);
        registers_.unmap();
        chip_->registers = nullptr;
        interrupt_.disconnect();
        resources_.release(driver, device_);
        return status;
    }
    KeInitializeDpc(&dpc_, dpc_trampoline, this);

    // On failure the resources, window and interrupt stay in place; teardown undoes them when the
    // device is destroyed.
    if (InitChip(*chip_) != 0) {
        write_install_values(kInstallBuffers, nullptr, nullptr);
        return STATUS_UNSUCCESSFUL;
    }
    // Kept for converting tick counts to time.
    tick_increment_ = KeQueryTimeIncrement();
    write_install_values(kInstallOk, nullptr, nullptr);
    return STATUS_SUCCESS;
}

// ---- Teardown
// -------------------------------------------------------------------------------------
void ChipDevice::free_chip() {
    if (chip_ == nullptr) {
        return;
    }
    ChipState& c = *chip_;
    if (c.records != nullptr) {
        for (ULONG i = 0; i < kMaxBuffers; ++i) {
            // Live buffers come from contiguous memory and backups from pool, so each goes back
            // through its own allocator.
            if (c.records[i].live != nullptr) {
                MmFreeContiguousMemory(c.records[i].live);
            }
            ddk::release(c.records[i].backup);
            c.records[i].~BufferRecord();
        }
        ddk::release(c.records);
    }
    ddk::release(c.table);
    ddk::release(c.master);
    // Cleared before the state is destroyed so the driver state never points at freed chip state.
    driver_state().chips[c.device_number] = nullptr;
    c.~ChipState();
    ddk::release(chip_);
    chip_ = nullptr;
}

ChipDevice::~ChipDevice() = default;

void DestroyChipDevice(ChipDevice* device) {
    DriverState& state = driver_state();
    // Only device 0 allocated the I/O permission map.
    if (device->number() == 0 && state.io_permission_map != nullptr) {
        MmFreeNonCachedMemory(state.io_permission_map, IOPM_SIZE);
        state.io_permission_map = nullptr;
    }
    // Teardown must run while the device object still exists; delete_device then runs the
    // destructor and deletes it.
    device->teardown();
    ddk::KDevice::delete_device(device);
}

// Undoes exactly what this device set up, whatever the other devices did.
void ChipDevice::teardown() {
    if (chip_ != nullptr && chip_->registers != nullptr) {
        // Stops DMA and masks and acknowledges every interrupt source before the interrupt is
        // disconnected.
        chip_->clear_bits(GPIO_DMA_CTL, 0xF);
        chip_->write(INT_MASK, 0);
        chip_->write(INT_STAT, 0xFFFFFFFF);
        chip_->write(GPIO_OUT_EN, 0);
    }
    // Off the shared line before the register window goes dark, so the handler never reads a
    // disabled window.
    interrupt_.disconnect();
    // Removes a queued restart; a restart already running is waited for by the next call.
    KeRemoveQueueDpc(&dpc_);
    // A restart already running on another processor still uses the chip state freed below.
    KeFlushQueuedDpcs();
    if (chip_ != nullptr && location_.slot != -1) {
        // Clears the command bit set at bring-up, leaving the other bits as read.
        ddk::pci_write_command(location_, ddk::pci_read_command(location_) & ~USHORT(2));
    }
    // The DMA is stopped once its last instruction is done: buffers of a stream still running
    // can be unlocked safely then.
    if (chip_ != nullptr && chip_->registers != nullptr) {
        WaitForDmaStop();
    }
    // Buffers are unlocked only after the DMA has stopped, then resources, chip state and register
    // window are released.
    unlock_all_buffers();
    resources_.release(ddk::KDriver::instance()->system(), device_);
    free_chip();
    registers_.unmap();
}

} // namespace tarvo

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registry_path) {
    using namespace tarvo;
    // Globals are reset at every load, before anything reads them.
    the_state = DriverState{};
    device_count = 0;
    ddk::trace_start(L"Tarvo: ");
    // Registered first, so every failure path that runs the exit list also stops tracing.
    ddk::add_exit_routine(ddk::trace_stop);

    // True only when Class is missing under Control but present under Services; link_prefix then
    // uses "\DosDevices\".
    driver_state().os_flag =
        !key_opens(ddk::RegRoot::Control, L"Class") && key_opens(ddk::RegRoot::Services, L"Class");

    if (ddk::KDriver::create(driver, registry_path) == nullptr) {
        ddk::run_exit_list();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Only these seven major functions reach route_request; the rest keep the system's default
    // handler.
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE,
                        IRP_MJ_DEVICE_CONTROL, IRP_MJ_SHUTDOWN, IRP_MJ_CLEANUP}) {
        driver->MajorFunction[major] = ddk::route_request;
    }
    driver->DriverUnload = DriverUnload;
    // Set before the scan, because publish reads bit 0 to decide on shutdown registration.
    ddk::KDriver::instance()->flags |= 1;

    const NTSTATUS status = ScanAndCreateDevices(registry_path);
    if (!NT_SUCCESS(status)) {
        // A failed entry gets no unload call, so the driver object and exit list are cleaned up
        // here.
        ddk::KDriver::destroy();
        ddk::run_exit_list();
    }
    return status;
}
