// HAL and memory over the machine: PCI configuration, slot resources, register mappings,
// memory descriptor lists, the physical-memory section and port access.
#include <ntddk.h>

#include <driver_kit.h>

#include "nt_fixture.h"

#include "platform/ports.h"
#include "platform/register_view.h"
#include "platform/registry_store.h"
#include "win32/errors.h"

#include <conio.h>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace {

using nt_test::KernelTest;

constexpr ULONG kChipSlot = 8; // board 1, function 0: device 8

// Packs a device and function number into the ULONG slot form the Hal bus calls take, zeroing the
// reserved bits through AsULONG first; under the WDK layout of five device bits then three
// function bits, slot(8, 1) is 8 + (1 << 5) = 40.
ULONG slot(ULONG device, ULONG function) {
    PCI_SLOT_NUMBER s;
    s.u.AsULONG = 0;
    s.u.bits.DeviceNumber = device;
    s.u.bits.FunctionNumber = function;
    return s.u.AsULONG;
}

using HalMemory = KernelTest;

TEST_F(HalMemory, BusDataAnswersPresentEmptyAndMissing) {
    PCI_COMMON_CONFIG config;
    // A present device returns every byte asked for, here the 64-byte standard PCI header.
    EXPECT_EQ(HalGetBusData(PCIConfiguration, 0, slot(kChipSlot, 0), &config, 64), 64u);
    EXPECT_EQ(config.VendorID, 0x109E);
    EXPECT_EQ(config.DeviceID, 0x036E);
    EXPECT_EQ(config.u.type0.InterruptLine, 11);
    std::memset(&config, 0, sizeof config);
    // An empty slot answers only 2 bytes, the vendor ID, and that reads as PCI_INVALID_VENDORID so
    // a caller can tell the slot is empty; a missing bus or a Cmos request returns 0 bytes.
    EXPECT_EQ(HalGetBusData(PCIConfiguration, 0, slot(3, 0), &config, 64), 2u) << "empty slot";
    EXPECT_EQ(config.VendorID, PCI_INVALID_VENDORID);
    EXPECT_EQ(HalGetBusData(PCIConfiguration, 1, slot(0, 0), &config, 64), 0u) << "no bus 1";
    EXPECT_EQ(HalGetBusData(Cmos, 0, 0, &config, 64), 0u);

    // Writes 0 to the byte at offset 0x0D through the by-offset call, then reads it back into a
    // byte that starts at 0xFF, so a read that left the buffer untouched would fail.
    UCHAR latency = 0;
    EXPECT_EQ(HalSetBusDataByOffset(PCIConfiguration, 0, slot(kChipSlot, 0), &latency, 0x0D, 1),
              1u);
    UCHAR back = 0xFF;
    EXPECT_EQ(HalGetBusDataByOffset(PCIConfiguration, 0, slot(kChipSlot, 0), &back, 0x0D, 1), 1u);
    EXPECT_EQ(back, 0);
}

TEST_F(HalMemory, SlotResourcesDescribeTheWindowAndTheLine) {
    DRIVER_OBJECT driver{};
    DEVICE_OBJECT device{};
    // HalAssignSlotResources allocates the list; each successful call below is followed by
    // ExFreePool on it.
    PCM_RESOURCE_LIST list = nullptr;
    // With no registry path the claim is still taken: device now holds function 1 of the chip
    // slot, and the later call for other runs into that claim.
    ASSERT_EQ(HalAssignSlotResources(nullptr, nullptr, &driver, &device, PCIBus, 0,
                                     slot(kChipSlot, 1), &list),
              STATUS_SUCCESS);
    ASSERT_NE(list, nullptr);
    const CM_PARTIAL_RESOURCE_LIST& partial = list->List[0].PartialResourceList;
    // Two descriptors, memory window first and interrupt second; the checks below index them in
    // that order.
    ASSERT_EQ(partial.Count, 2u);
    EXPECT_EQ(partial.PartialDescriptors[0].Type, CmResourceTypeMemory);
    EXPECT_EQ(partial.PartialDescriptors[0].u.Memory.Start.QuadPart, 0xE0001000ll) << "chip 2";
    EXPECT_EQ(partial.PartialDescriptors[0].u.Memory.Length, 0x1000u);
    EXPECT_EQ(partial.PartialDescriptors[1].Type, CmResourceTypeInterrupt);
    EXPECT_EQ(partial.PartialDescriptors[1].ShareDisposition, CmResourceShareShared);
    EXPECT_EQ(partial.PartialDescriptors[1].Flags, CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE);
    EXPECT_EQ(partial.PartialDescriptors[1].u.Interrupt.Level, 11u);
    ExFreePool(list);

    // Recorded in the key the caller names (which must exist), in the stored 32-bit layout.
    UNICODE_STRING key_path;
    RtlInitUnicodeString(&key_path, u"\\Registry\\Machine\\SOFTWARE\\Claims");
    DEVICE_OBJECT other{};
    // The path names a key that does not exist yet, so the call fails on the key before it reaches
    // the claim check.
    EXPECT_EQ(HalAssignSlotResources(&key_path, nullptr, &driver, &other, PCIBus, 0,
                                     slot(kChipSlot, 1), &list),
              STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(
        platform::registry::create_key(platform::registry::Root::LocalMachine, "SOFTWARE\\Claims"),
        ERROR_SUCCESS);
    // Once the key exists the same call gets as far as the claim, which device already holds.
    EXPECT_EQ(HalAssignSlotResources(&key_path, nullptr, &driver, &other, PCIBus, 0,
                                     slot(kChipSlot, 1), &list),
              STATUS_CONFLICTING_ADDRESSES)
        << "the slot is claimed by the first device";
    // The device that holds the claim may assign again; this call records AssignedResources under
    // the named key.
    ASSERT_EQ(HalAssignSlotResources(&key_path, nullptr, &driver, &device, PCIBus, 0,
                                     slot(kChipSlot, 1), &list),
              STATUS_SUCCESS);
    ExFreePool(list);
    platform::registry::Value stored;
    ASSERT_EQ(platform::registry::query_value(platform::registry::Root::LocalMachine,
                                              "SOFTWARE\\Claims", "AssignedResources", stored),
              ERROR_SUCCESS);
    EXPECT_EQ(stored.type, DWORD(REG_RESOURCE_LIST));
    // The stored value must match byte for byte, so any change in descriptor order, packing or
    // field width fails here; the table is 52 bytes long.
    const std::vector<BYTE> golden = {
        0x01, 0x00, 0x00, 0x00,                         // one full descriptor
        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // PCI, bus 0
        0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, // version, revision, two partial
        0x03, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x00, // memory
        0x00, 0x10, 0x00, 0x00,                                                 // 4 KB
        0x02, 0x03, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, // line 11
        0x01, 0x00, 0x00, 0x00};                                                // affinity
    EXPECT_EQ(stored.data, golden);
    // Releasing the device's claim frees the slot for another device.
    IoReportResourceUsage(nullptr, &driver, nullptr, 0, &device, nullptr, 0, FALSE, nullptr);
    // The release call above passes zero resources for device, which drops its claim, so other now
    // succeeds even without a registry path.
    ASSERT_EQ(HalAssignSlotResources(nullptr, nullptr, &driver, &other, PCIBus, 0,
                                     slot(kChipSlot, 1), &list),
              STATUS_SUCCESS);
    ExFreePool(list);
    // Drops other's claim too, leaving the slot unclaimed.
    IoReportResourceUsage(nullptr, &driver, nullptr, 0, &other, nullptr, 0, FALSE, nullptr);

    KIRQL irql = 0;
    KAFFINITY affinity = 0;
    EXPECT_EQ(HalGetInterruptVector(PCIBus, 0, 11, 11, &irql, &affinity), 0x3Bu);
    EXPECT_GT(irql, DISPATCH_LEVEL);
    EXPECT_EQ(HalGetInterruptVector(PCIBus, 0, 0, 0, &irql, &affinity), 0u);
    ULONG space = 0;
    PHYSICAL_ADDRESS bus_address, translated;
    bus_address.QuadPart = 0xE0000000ll;
    // Translation on the PCI bus returns the bus address unchanged.
    EXPECT_TRUE(HalTranslateBusAddress(PCIBus, 0, bus_address, &space, &translated));
    EXPECT_EQ(translated.QuadPart, bus_address.QuadPart);

    struct Injection {
        platform::nt::Fault fault;
        NTSTATUS status;
    };
    // Each pass injects a fault with its own status just before the call; the call must return
    // that status and leave list null.
    for (const Injection i :
         {Injection{platform::nt::Fault::AssignSlotResources, STATUS_DEVICE_DOES_NOT_EXIST},
          Injection{platform::nt::Fault::AssignSlotResources, STATUS_INSUFFICIENT_RESOURCES}}) {
        platform::nt::inject_fault(i.fault, i.status);
        EXPECT_EQ(HalAssignSlotResources(nullptr, nullptr, &driver, &device, PCIBus, 0,
                                         slot(kChipSlot, 1), &list),
                  i.status);
        EXPECT_EQ(list, nullptr);
    }
    // The other injected faults show the same way: translation returns FALSE and the vector lookup
    // returns 0.
    platform::nt::inject_fault(platform::nt::Fault::TranslateBusAddress);
    EXPECT_FALSE(HalTranslateBusAddress(PCIBus, 0, bus_address, &space, &translated));
    platform::nt::inject_fault(platform::nt::Fault::InterruptVector);
    EXPECT_EQ(HalGetInterruptVector(PCIBus, 0, 11, 11, &irql, &affinity), 0u);
}

TEST_F(HalMemory, MappedRegistersReachTheDevice) {
    USHORT command = 0x0106;
    // Writes 0x0106 to the 16-bit command register at configuration offset 4 of function 0 before
    // the window is used; under PCI, bit 1 of that value turns on memory decoding.
    HalSetBusDataByOffset(PCIConfiguration, 0, slot(kChipSlot, 0), &command, 4, 2);
    PHYSICAL_ADDRESS base;
    base.QuadPart = 0xE0000000ll;
    // Maps one page at 0xE0000000, one page below the window function 1 reported; the
    // read_register(1, ...) checks below show it reaches chip 1's registers.
    auto* regs = static_cast<PULONG>(MmMapIoSpace(base, 0x1000, MmNonCached));
    ASSERT_NE(regs, nullptr);
    // regs is a PULONG, so each byte offset is divided by 4: 0x104 / 4 is 65 ULONGs, which lands
    // on byte 0x104.
    WRITE_REGISTER_ULONG(regs + 0x104 / 4, 0x00000933);
    // Writes through the mapping reach the machine's register, and writes made on the machine side
    // are seen by reads through the mapping, in both directions.
    EXPECT_EQ(m().read_register(1, 0x104), 0x933u);
    m().write_register(1, 0x028, 0x5A); // BRIGHT
    EXPECT_EQ(READ_REGISTER_ULONG(regs + 0x028 / 4), 0x5Au);
    EXPECT_EQ(platform::nt::read_register32(regs + 0x104 / 4), 0x933u);
    EXPECT_EQ(regs[0x104 / 4], 0x933u) << "a plain load reaches the device too";
    regs[0x03C / 4] = 0x21; // HUE
    EXPECT_EQ(m().read_register(1, 0x03C), 0x21u);
    // After unmapping, is_register_window no longer recognises the old address.
    MmUnmapIoSpace(const_cast<ULONG*>(regs), 0x1000);
    EXPECT_FALSE(platform::nt::is_register_window(regs));

    // With MapIoSpace injected, the map call returns null.
    platform::nt::inject_fault(platform::nt::Fault::MapIoSpace);
    EXPECT_EQ(MmMapIoSpace(base, 0x1000, MmNonCached), nullptr);
}

TEST_F(HalMemory, LockedUserPagesAreScatteredAndBadRangesRaise) {
    // Six pages leave room for a buffer that starts 100 bytes in and runs a little over four
    // pages.
    std::vector<unsigned char> storage(6 * PAGE_SIZE);
    unsigned char* buffer = storage.data() + 100;
    // For a buffer that starts 100 bytes into a page, 100 + 4 * 4096 + 50 = 16534 bytes of span
    // round up to the 5 pages the assert below expects.
    const ULONG length = 4 * PAGE_SIZE + 50;
    PMDL mdl = IoAllocateMdl(buffer, length, FALSE, FALSE, nullptr);
    ASSERT_NE(mdl, nullptr);
    NTSTATUS status = STATUS_SUCCESS;
    __try {
        // Probe and lock raises an exception instead of returning a status, so the handler turns
        // the exception code into the status.
        MmProbeAndLockPages(mdl, UserMode, IoWriteAccess);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        status = GetExceptionCode();
    }
    ASSERT_EQ(status, STATUS_SUCCESS);
    const ULONG pages = ADDRESS_AND_SIZE_TO_SPAN_PAGES(buffer, length);
    ASSERT_EQ(pages, 5u);
    bool scattered = false;
    for (ULONG i = 0; i < pages; ++i) {
        // Page 0 is checked at buffer itself, since its page start lies before the described
        // range; every later page is checked at its page start.
        const unsigned char* at =
            i == 0 ? buffer : static_cast<unsigned char*>(PAGE_ALIGN(buffer)) + i * PAGE_SIZE;
        const PHYSICAL_ADDRESS pa = MmGetPhysicalAddress(const_cast<unsigned char*>(at));
        // Each PFN entry must be the frame of its virtual page, and the low PAGE_SHIFT bits of the
        // physical address must equal the byte offset within that page.
        EXPECT_EQ(static_cast<ULONGLONG>(pa.QuadPart) >> PAGE_SHIFT, MmGetMdlPfnArray(mdl)[i]);
        EXPECT_EQ(static_cast<ULONG>(pa.QuadPart) & (PAGE_SIZE - 1), BYTE_OFFSET(at));
        // scattered turns true once any two neighbouring entries are not consecutive frames; a
        // buffer backed by adjacent frames fails the EXPECT below.
        if (i > 0 && MmGetMdlPfnArray(mdl)[i] != MmGetMdlPfnArray(mdl)[i - 1] + 1) {
            scattered = true;
        }
    }
    EXPECT_TRUE(scattered);
    // A user-mode mapping of locked user pages gives back the buffer's own address.
    EXPECT_EQ(MmMapLockedPages(mdl, UserMode), buffer) << "the user mapping is that memory";
    // Freeing an MDL whose pages are still locked bug checks; unlocking first lets the free
    // succeed.
    EXPECT_THROW(IoFreeMdl(mdl), platform::nt::BugCheck) << "freed while locked";
    MmUnlockPages(mdl);
    IoFreeMdl(mdl);

    // Two one-page mappings, one with no access and one read-only, for the probe cases below.
    void* none = mmap(nullptr, PAGE_SIZE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* read_only = mmap(nullptr, PAGE_SIZE, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    struct Case {
        void* address;
        LOCK_OPERATION operation;
        NTSTATUS status;
    };
    // Each case probes 64 bytes: reading a no-access page or writing a read-only page faults,
    // reading a read-only page succeeds, and the low address 0x1000 faults.
    for (const Case c :
         {Case{none, IoReadAccess, STATUS_ACCESS_VIOLATION},
          Case{read_only, IoWriteAccess, STATUS_ACCESS_VIOLATION},
          Case{read_only, IoReadAccess, STATUS_SUCCESS},
          Case{reinterpret_cast<void*>(0x1000), IoReadAccess, STATUS_ACCESS_VIOLATION}}) {
        PMDL bad = IoAllocateMdl(c.address, 64, FALSE, FALSE, nullptr);
        ASSERT_NE(bad, nullptr);
        status = STATUS_SUCCESS;
        __try {
            MmProbeAndLockPages(bad, UserMode, c.operation);
        } __except (EXCEPTION_EXECUTE_HANDLER) {
            status = GetExceptionCode();
        }
        EXPECT_EQ(status, c.status) << c.address;
        // A failed probe leaves nothing locked, so only a successful case is unlocked before its
        // MDL is freed.
        if (NT_SUCCESS(status)) {
            MmUnlockPages(bad);
        }
        IoFreeMdl(bad);
    }
    // The same checks before a driver reads or writes user memory directly.
    auto* edge = static_cast<char*>(
        mmap(nullptr, 2 * PAGE_SIZE, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // The second page of edge loses all access, so a range passes only while it stays inside the
    // first page.
    mprotect(edge + PAGE_SIZE, PAGE_SIZE, PROT_NONE);
    struct Probe {
        void* address;
        SIZE_T length;
        bool write;
        ULONG alignment;
        NTSTATUS status;
    };
    // Eight bytes ending exactly at the first page's end pass, while sixteen from the same start
    // cross into the no-access page and fault; an address 2 bytes into a page fails alignment 4
    // with STATUS_DATATYPE_MISALIGNMENT though the page is readable, and a zero-length probe
    // passes even on a no-access page.
    for (const Probe p :
         {Probe{read_only, 16, false, 4, STATUS_SUCCESS},
          Probe{read_only, 16, true, 4, STATUS_ACCESS_VIOLATION},
          Probe{edge + PAGE_SIZE - 8, 8, false, 1, STATUS_SUCCESS},
          Probe{edge + PAGE_SIZE - 8, 16, false, 1, STATUS_ACCESS_VIOLATION},
          Probe{static_cast<char*>(read_only) + 2, 8, false, 4, STATUS_DATATYPE_MISALIGNMENT},
          Probe{none, 0, true, 4, STATUS_SUCCESS}}) {
        status = STATUS_SUCCESS;
        __try {
            if (p.write) {
                ProbeForWrite(p.address, p.length, p.alignment);
            } else {
                ProbeForRead(p.address, p.length, p.alignment);
            }
        } __except (EXCEPTION_EXECUTE_HANDLER) {
            status = GetExceptionCode();
        }
        EXPECT_EQ(status, p.status) << p.address << " " << p.length;
    }
    munmap(edge, 2 * PAGE_SIZE);
    munmap(none, PAGE_SIZE);
    munmap(read_only, PAGE_SIZE);
}

// Non-paged pool is only virtually contiguous, as on NT: a block of several pages is described
// page by page, and its pages are scattered physically.
// A driver that locks an address from a user request in user mode gets it refused when the
// address is the kernel's: a pool block, its page, contiguous memory. In kernel mode the same
// memory is described.
TEST_F(HalMemory, UserModeLockRefusesKernelAddresses) {
    // Each block is a kernel address the user-mode lock must refuse; the contiguous block spans
    // two pages so that its second page can be a case of its own.
    auto* pool = static_cast<char*>(ExAllocatePoolWithTag(NonPagedPool, 64, 0x74736554));
    auto* paged = static_cast<char*>(ExAllocatePoolWithTag(PagedPool, 64, 0x74736554));
    PHYSICAL_ADDRESS highest;
    highest.QuadPart = 0xFFFFFFFF;
    auto* contiguous = static_cast<char*>(MmAllocateContiguousMemory(2 * PAGE_SIZE, highest));
    std::vector<char> user(256);
    struct Case {
        const char* what;
        void* address;
        KPROCESSOR_MODE mode;
        NTSTATUS status;
    };
    // "rest of its page" is the last 64 bytes of the page holding the pool block, outside the
    // block itself; only the kernel-mode pool case and the user vector are expected to lock.
    const Case cases[] = {
        {"pool block", pool, UserMode, STATUS_ACCESS_VIOLATION},
        {"rest of its page", static_cast<char*>(PAGE_ALIGN(pool)) + PAGE_SIZE - 64, UserMode,
         STATUS_ACCESS_VIOLATION},
        {"paged pool", paged, UserMode, STATUS_ACCESS_VIOLATION},
        {"contiguous memory", contiguous + PAGE_SIZE, UserMode, STATUS_ACCESS_VIOLATION},
        {"pool in kernel mode", pool, KernelMode, STATUS_SUCCESS},
        {"user memory", user.data(), UserMode, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        PMDL mdl = IoAllocateMdl(c.address, 64, FALSE, FALSE, nullptr);
        ASSERT_NE(mdl, nullptr);
        NTSTATUS status = STATUS_SUCCESS;
        __try {
            // Every case asks for write access.
            MmProbeAndLockPages(mdl, c.mode, IoWriteAccess);
        } __except (EXCEPTION_EXECUTE_HANDLER) {
            status = GetExceptionCode();
        }
        EXPECT_EQ(status, c.status) << c.what;
        if (NT_SUCCESS(status)) {
            MmUnlockPages(mdl);
        }
        IoFreeMdl(mdl);
    }
    // Each allocation is freed with the call matching how it was made.
    MmFreeContiguousMemory(contiguous);
    ExFreePool(paged);
    ExFreePool(pool);
}

TEST_F(HalMemory, NonPagedPoolPagesAreScattered) {
    // Three pages, so the MDL holds three PFN entries.
    void* p = ExAllocatePoolWithTag(NonPagedPool, 3 * PAGE_SIZE, 0x74736554);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(BYTE_OFFSET(p), 0u) << "a block of pages starts a page";
    PMDL mdl = IoAllocateMdl(p, 3 * PAGE_SIZE, FALSE, FALSE, nullptr);
    // Fills the PFN array from the block's own pages; each entry must equal the frame of the
    // matching virtual page, and this MDL is freed without MmUnlockPages.
    MmBuildMdlForNonPagedPool(mdl);
    for (ULONG i = 0; i < 3; ++i) {
        EXPECT_EQ(MmGetMdlPfnArray(mdl)[i],
                  ULONG_PTR(MmGetPhysicalAddress(static_cast<char*>(p) + i * PAGE_SIZE).QuadPart >>
                            PAGE_SHIFT));
    }
    // Neither pair of neighbouring frames may be consecutive.
    EXPECT_NE(MmGetMdlPfnArray(mdl)[1], MmGetMdlPfnArray(mdl)[0] + 1);
    EXPECT_NE(MmGetMdlPfnArray(mdl)[2], MmGetMdlPfnArray(mdl)[1] + 1);
    // For a pool MDL the system address is the block itself, not a new mapping.
    EXPECT_EQ(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority), p);
    IoFreeMdl(mdl);
    int stack_value = 0;
    PMDL not_pool = IoAllocateMdl(&stack_value, 4, FALSE, FALSE, nullptr);
    // A stack address is not non-paged pool, so building a pool MDL for it bug checks.
    EXPECT_THROW(MmBuildMdlForNonPagedPool(not_pool), platform::nt::BugCheck);
    IoFreeMdl(not_pool);
    ExFreePool(p);
}

// Small pool blocks share pages, as on NT: a user view of one block maps its whole page, so
// the process sees the blocks beside it and their tags. Only a block of a page of its own
// exposes nothing else.
TEST_F(HalMemory, UserViewOfASmallPoolBlockShowsItsPage) {
    constexpr ULONG kSecretTag = 0x74657353; // "Sset"
    // Both blocks are small enough to share a page, which the assert below requires before the
    // view is examined.
    auto* secret = static_cast<char*>(ExAllocatePoolWithTag(NonPagedPool, 64, kSecretTag));
    auto* shown = static_cast<char*>(ExAllocatePoolWithTag(NonPagedPool, 256, 0x6E776F68));
    ASSERT_TRUE(secret && shown);
    ASSERT_EQ(PAGE_ALIGN(secret), PAGE_ALIGN(shown)) << "small blocks share a page";
    // 18 bytes: the 17 characters of the text and its terminator.
    std::memcpy(secret, "a neighbour's key", 18);
    PMDL mdl = IoAllocateMdl(shown, 256, FALSE, FALSE, nullptr);
    MmBuildMdlForNonPagedPool(mdl);
    // The user view covers whole pages and view points at shown's offset inside its page, so the
    // page is read from PAGE_ALIGN(view).
    auto* view = static_cast<char*>(
        MmMapLockedPagesSpecifyCache(mdl, UserMode, MmCached, nullptr, FALSE, NormalPagePriority));
    ASSERT_NE(view, nullptr);
    const std::string page(static_cast<char*>(PAGE_ALIGN(view)), PAGE_SIZE);
    EXPECT_NE(page.find("a neighbour's key"), std::string::npos);
    // The tag is searched for as its four bytes in memory order, as it sits in the block's header.
    EXPECT_NE(page.find(std::string(reinterpret_cast<const char*>(&kSecretTag), 4)),
              std::string::npos)
        << "the pool header with the tag";
    MmUnmapLockedPages(view, mdl);
    IoFreeMdl(mdl);

    // A block of a full page starts a page of its own, at offset 0 and away from the shared page.
    auto* own = static_cast<char*>(ExAllocatePoolWithTag(NonPagedPool, PAGE_SIZE, 0x6E65774F));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(BYTE_OFFSET(own), 0u);
    EXPECT_NE(PAGE_ALIGN(own), PAGE_ALIGN(secret));
    ExFreePool(own);
    ExFreePool(shown);
    ExFreePool(secret);
}

TEST_F(HalMemory, PhysicalMemorySectionViewsMemoryAndRegisters) {
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"\\Device\\PhysicalMemory");
    OBJECT_ATTRIBUTES oa;
    // oa keeps a pointer to name, so re-initialising name later changes what oa opens.
    InitializeObjectAttributes(&oa, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE section;
    ASSERT_EQ(ZwOpenSection(&section, SECTION_ALL_ACCESS, &oa), STATUS_SUCCESS);

    // A view of memory is that memory.
    auto* pool = static_cast<ULONG*>(ExAllocatePoolWithTag(NonPagedPool, PAGE_SIZE, 0x74736554));
    // The section's offset is a physical address, so this view maps the pool page's own frame.
    LARGE_INTEGER offset = MmGetPhysicalAddress(pool);
    SIZE_T size = PAGE_SIZE;
    PVOID view = nullptr;
    // size goes in as the view size asked for and, through the pointer, comes back as the size
    // mapped.
    ASSERT_EQ(ZwMapViewOfSection(section, NtCurrentProcess(), &view, 0, size, &offset, &size,
                                 ViewShare, 0, PAGE_READWRITE | PAGE_NOCACHE),
              STATUS_SUCCESS);
    // A write through the view lands in the pool block: index 3 of each is the same memory.
    static_cast<ULONG*>(view)[3] = 0x12345678;
    EXPECT_EQ(pool[3], 0x12345678u);
    EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), view), STATUS_SUCCESS);
    // A second unmap of the same view fails, since the view is already gone.
    EXPECT_NE(ZwUnmapViewOfSection(NtCurrentProcess(), view), STATUS_SUCCESS);
    ExFreePool(pool);

    // A view of a register window goes to the device; the offset is rounded to its page.
    USHORT command = 0x0106;
    HalSetBusDataByOffset(PCIConfiguration, 0, slot(kChipSlot, 0), &command, 4, 2);
    // 0xE0000104 is rounded down to its page 0xE0000000 and the size of 4 up to one page; both
    // come back through offset and size, so register 0x104 lies at view + 0x104.
    offset.QuadPart = 0xE0000104ll;
    size = 4;
    view = nullptr;
    ASSERT_EQ(ZwMapViewOfSection(section, NtCurrentProcess(), &view, 0, size, &offset, &size,
                                 ViewShare, 0, PAGE_READWRITE | PAGE_NOCACHE),
              STATUS_SUCCESS);
    EXPECT_EQ(offset.QuadPart, 0xE0000000ll);
    EXPECT_EQ(size, SIZE_T(PAGE_SIZE));
    platform::nt::write_register32(static_cast<char*>(view) + 0x104, 0x100);
    EXPECT_EQ(m().read_register(1, 0x104), 0x100u);
    EXPECT_EQ(ZwUnmapViewOfSection(NtCurrentProcess(), view), STATUS_SUCCESS);

    // The fault makes the next map return STATUS_NO_MEMORY; the call reuses the offset and size
    // left from the previous view.
    platform::nt::inject_fault(platform::nt::Fault::MapViewOfSection, STATUS_NO_MEMORY);
    view = nullptr;
    EXPECT_EQ(ZwMapViewOfSection(section, NtCurrentProcess(), &view, 0, size, &offset, &size,
                                 ViewShare, 0, PAGE_READWRITE),
              STATUS_NO_MEMORY);
    EXPECT_EQ(ZwClose(section), STATUS_SUCCESS);
    // oa still points at name, so this open uses the new name, which does not exist.
    RtlInitUnicodeString(&name, u"\\Device\\Other");
    EXPECT_EQ(ZwOpenSection(&section, SECTION_ALL_ACCESS, &oa), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(HalMemory, IoAccessMapGrantsThePortsToTheProcess) {
    // A zeroed map has no bit set, so no port is denied.
    static KIO_ACCESS_MAP map;
    std::memset(map, 0, sizeof map);
    // Loading map 1 grants nothing until the process selects it.
    ASSERT_TRUE(Ke386SetIoAccessMap(1, &map));
    EXPECT_FALSE(m().io_granted());
    ASSERT_TRUE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 1));
    EXPECT_TRUE(m().io_granted());
    // Port 0x61 is bit 1 of byte 12 (0x61 / 8 = 12, 0x61 % 8 = 1); once that bit is set, selecting
    // map 2 leaves the process without the grant.
    map[0x61 / 8] |= 1u << (0x61 % 8); // deny the speaker control port
    ASSERT_TRUE(Ke386SetIoAccessMap(2, &map));
    ASSERT_TRUE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 2));
    EXPECT_FALSE(m().io_granted());
    // Selecting a map number that was never loaded fails.
    EXPECT_FALSE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 5)) << "map 5 was never loaded";
    // Selecting map 0 succeeds but grants nothing.
    ASSERT_TRUE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 0));
    EXPECT_FALSE(m().io_granted());
}

// While the process holds the grant its port I/O reaches the machine's speaker; before it, and
// after each way of losing it, every access is a PortNotGranted fault and the speaker sees
// nothing.
TEST_F(HalMemory, GrantedPortIoReachesTheSpeaker) {
    static KIO_ACCESS_MAP open_map, speaker_denied;
    std::memset(open_map, 0, sizeof open_map);
    std::memset(speaker_denied, 0, sizeof speaker_denied);
    // The same bit as in the previous test: byte 12, bit 1, for port 0x61.
    speaker_denied[0x61 / 8] |= 1u << (0x61 % 8);
    ASSERT_TRUE(Ke386SetIoAccessMap(1, &open_map));
    ASSERT_TRUE(Ke386SetIoAccessMap(2, &speaker_denied));

    // Without the grant every access is a PortNotGranted fault: two writes and one read make
    // exactly three faults, the read returns 0xFF, no tone starts, and refused_port_accesses does
    // not move.
    const auto expect_refused = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::uint64_t refused = platform::refused_port_accesses();
        const std::size_t tones = m().tones().size();
        m().clear_faults();
        _outp(0x61, 3);
        _outp(0x43, 0xB6);
        EXPECT_EQ(_inp(0x61), 0xFF);
        EXPECT_EQ(platform::refused_port_accesses(), refused) << "the machine takes every access";
        EXPECT_EQ(m().tones().size(), tones);
        EXPECT_EQ(m().fault_count(machine::FaultKind::PortNotGranted), 3u);
        EXPECT_EQ(m().fault_count(), 3u);
        m().clear_faults();
    };
    // Re-selects the open map 1, programs the timer and speaker ports, and expects exactly one
    // tone lasting 50 ticks, with no fault and no refused access.
    const auto grant_and_beep = [&] {
        ASSERT_TRUE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 1));
        m().clear_tones();
        const std::uint64_t refused = platform::refused_port_accesses();
        // 0xB6 to port 0x43 sets timer channel 2 to take its divisor low byte first, then high
        // byte, which the two writes to 0x42 supply: 0x53 + 0x02 * 256 = 83 + 512 = 595.
        _outp(0x43, 0xB6);
        _outp(0x42, 0x53); // divisor 595: 2000 Hz
        _outp(0x42, 0x02);
        // Setting the low two bits of 0x61 starts the tone; masking them off with 0xFC after the
        // clock moves 50 ticks stops it, so the tone is no longer sounding and stop_tick -
        // start_tick is 50.
        _outp(0x61, _inp(0x61) | 3);
        EXPECT_EQ(_inp(0x61), 3);
        platform::clock::advance(50);
        _outp(0x61, _inp(0x61) & 0xFC);
        const std::vector<machine::Tone> tones = m().tones();
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_EQ(tones[0].divisor, 595u);
        EXPECT_FALSE(tones[0].sounding);
        EXPECT_EQ(tones[0].stop_tick - tones[0].start_tick, 50u);
        EXPECT_EQ(platform::refused_port_accesses(), refused);
        EXPECT_EQ(m().fault_count(), 0u);
    };

    // The open map is granted again between each loss of the grant, so every refusal is checked
    // against a working grant just before it.
    expect_refused("before the grant");
    grant_and_beep();
    ASSERT_TRUE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 0));
    expect_refused("after map 0");
    grant_and_beep();
    ASSERT_TRUE(Ke386IoSetAccessProcess(PsGetCurrentProcess(), 2));
    expect_refused("after a map that denies the speaker port");
    grant_and_beep();
    platform::nt::reset();
    expect_refused("after a kernel reset");
}

} // namespace
