// Hardware abstraction: bus configuration data, resource lists, bus address translation,
// interrupt vectors and register access.
#pragma once

#include "nt/io.h"

// Enumerators start at -1, so Internal is 0, Isa 1 and PCIBus 5, and MaximumInterfaceType comes
// out as 16, the count of real bus kinds from Internal to PNPBus.
typedef enum _INTERFACE_TYPE {
    InterfaceTypeUndefined = -1,
    Internal,
    Isa,
    Eisa,
    MicroChannel,
    TurboChannel,
    PCIBus,
    VMEBus,
    NuBus,
    PCMCIABus,
    CBus,
    MPIBus,
    MPSABus,
    ProcessorInternal,
    InternalPowerBus,
    PNPISABus,
    PNPBus,
    MaximumInterfaceType
} INTERFACE_TYPE,
    *PINTERFACE_TYPE;

// Cmos is 0 and PCIConfiguration is 4, while PCIBus in INTERFACE_TYPE is 5, so the two enums
// cannot stand in for each other: a bus data call given PCIBus names a different configuration
// space. MaximumBusDataType is 12, the count of kinds above it.
typedef enum _BUS_DATA_TYPE {
    ConfigurationSpaceUndefined = -1,
    Cmos,
    EisaConfiguration,
    Pos,
    CbusConfiguration,
    PCIConfiguration,
    VMEConfiguration,
    NuBusConfiguration,
    PCMCIAConfiguration,
    MPIConfiguration,
    MPSAConfiguration,
    PNPISAConfiguration,
    SgiInternalConfiguration,
    MaximumBusDataType
} BUS_DATA_TYPE,
    *PBUS_DATA_TYPE;

// PCI slot number: device in bits 0-4, function in bits 5-7.
typedef struct _PCI_SLOT_NUMBER {
    // The union lets a slot number be built from its fields and then passed as the plain ULONG
    // SlotNumber of the bus data calls; with the layout described above, device 3 function 1 gives
    // 3 + 1 * 32 = 0x23.
    union {
        struct {
            ULONG DeviceNumber : 5;
            ULONG FunctionNumber : 3;
            // 5 + 3 + 24 bits fill exactly the 32 bits of AsULONG.
            ULONG Reserved : 24;
        } bits;
        ULONG AsULONG;
    } u;
} PCI_SLOT_NUMBER, *PPCI_SLOT_NUMBER;

// A type 0 (device) header has six base address registers and a type 1 (bridge) header two, per
// the PCI specification.
#define PCI_TYPE0_ADDRESSES 6
#define PCI_TYPE1_ADDRESSES 2
// A VendorID read back as 0xFFFF means nothing answered at that bus, device and function.
#define PCI_INVALID_VENDORID 0xFFFF
// Bit 7 of HeaderType; only when it is set on function 0 can functions 1 to 7 exist.
#define PCI_MULTIFUNCTION 0x80
// The 64 bytes end exactly where DeviceSpecific begins: 16 bytes of common fields plus 48 bytes of
// the type0 union.
#define PCI_COMMON_HDR_LENGTH 64
// 32 devices and 8 functions match the 5-bit and 3-bit fields of PCI_SLOT_NUMBER, giving 256
// functions per bus.
#define PCI_MAX_DEVICES 32
#define PCI_MAX_FUNCTION 8
// Bits of the Command register; a device decodes I/O or memory accesses, or masters the bus, only
// while the matching bit is set.
#define PCI_ENABLE_IO_SPACE 0x0001
#define PCI_ENABLE_MEMORY_SPACE 0x0002
#define PCI_ENABLE_BUS_MASTER 0x0004

// A byte-exact image of a function's 256-byte configuration space, so a HalGetBusData read of up
// to 256 bytes lands each field at its register offset; the static_asserts below hold that layout.
typedef struct _PCI_COMMON_CONFIG {
    USHORT VendorID;
    USHORT DeviceID;
    USHORT Command;
    USHORT Status;
    UCHAR RevisionID;
    UCHAR ProgIf;
    UCHAR SubClass;
    UCHAR BaseClass;
    UCHAR CacheLineSize;
    UCHAR LatencyTimer;
    UCHAR HeaderType;
    UCHAR BIST;
    union {
        struct {
            // Starts at offset 0x10, right after the 16 bytes of common fields.
            ULONG BaseAddresses[PCI_TYPE0_ADDRESSES];
            ULONG CIS;
            USHORT SubVendorID;
            USHORT SubSystemID;
            ULONG ROMBaseAddress;
            UCHAR CapabilitiesPtr;
            UCHAR Reserved1[3];
            ULONG Reserved2;
            UCHAR InterruptLine;
            UCHAR InterruptPin;
            UCHAR MinimumGrant;
            UCHAR MaximumLatency;
        } type0;
    } u;
    // 256 - 64 = 192 bytes, from offset 0x40 to the end of configuration space.
    UCHAR DeviceSpecific[192];
} PCI_COMMON_CONFIG, *PPCI_COMMON_CONFIG;
static_assert(sizeof(PCI_COMMON_CONFIG) == 256, "PCI configuration space is 256 bytes");
// 16 bytes of common fields plus 44 bytes of type0 fields before InterruptLine give 60, which is
// 0x3C; adding, removing or resizing any earlier field breaks the build here.
static_assert(offsetof(PCI_COMMON_CONFIG, u.type0.InterruptLine) == 0x3C);

// Resource lists.
#define CmResourceTypeNull 0
// These codes go in CM_PARTIAL_RESOURCE_DESCRIPTOR::Type and decide which member of its union u
// holds valid data, for example Port means u.Port and Interrupt means u.Interrupt.
#define CmResourceTypePort 1
#define CmResourceTypeInterrupt 2
#define CmResourceTypeMemory 3
#define CmResourceTypeDma 4
#define CmResourceTypeDeviceSpecific 5

typedef enum _CM_SHARE_DISPOSITION {
    CmResourceShareUndetermined = 0,
    CmResourceShareDeviceExclusive,
    CmResourceShareDriverExclusive,
    CmResourceShareShared
} CM_SHARE_DISPOSITION;

// Flag values for the descriptor's Flags; 0 and 1 recur with a different meaning for each resource
// type, so Flags can be read only after checking Type.
#define CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE 0
#define CM_RESOURCE_INTERRUPT_LATCHED 1
#define CM_RESOURCE_MEMORY_READ_WRITE 0x0000
#define CM_RESOURCE_MEMORY_READ_ONLY 0x0001
#define CM_RESOURCE_PORT_MEMORY 0x0000
#define CM_RESOURCE_PORT_IO 0x0001

typedef struct _CM_PARTIAL_RESOURCE_DESCRIPTOR {
    UCHAR Type;
    UCHAR ShareDisposition;
    USHORT Flags;
    // Generic, Port and Memory share the Start and Length layout, so code may read u.Generic for
    // any of these three types.
    union {
        struct {
            PHYSICAL_ADDRESS Start;
            ULONG Length;
        } Generic;
        struct {
            PHYSICAL_ADDRESS Start;
            ULONG Length;
        } Port;
        struct {
            ULONG Level;
            ULONG Vector;
            KAFFINITY Affinity;
        } Interrupt;
        struct {
            PHYSICAL_ADDRESS Start;
            ULONG Length;
        } Memory;
        struct {
            ULONG Channel;
            ULONG Port;
            ULONG Reserved1;
        } Dma;
        struct {
            ULONG DataSize;
            ULONG Reserved1;
            ULONG Reserved2;
        } DeviceSpecificData;
    } u;
} CM_PARTIAL_RESOURCE_DESCRIPTOR, *PCM_PARTIAL_RESOURCE_DESCRIPTOR;

// Count descriptors follow the header in memory, although PartialDescriptors is declared with one
// element; a list of n descriptors takes offsetof(PartialDescriptors) plus n descriptors' worth of
// bytes.
typedef struct _CM_PARTIAL_RESOURCE_LIST {
    USHORT Version;
    USHORT Revision;
    ULONG Count;
    CM_PARTIAL_RESOURCE_DESCRIPTOR PartialDescriptors[1];
} CM_PARTIAL_RESOURCE_LIST, *PCM_PARTIAL_RESOURCE_LIST;

typedef struct _CM_FULL_RESOURCE_DESCRIPTOR {
    INTERFACE_TYPE InterfaceType;
    ULONG BusNumber;
    CM_PARTIAL_RESOURCE_LIST PartialResourceList;
} CM_FULL_RESOURCE_DESCRIPTOR, *PCM_FULL_RESOURCE_DESCRIPTOR;

// Each List entry holds a variable-length partial list, so once an entry has more than one partial
// descriptor, List[1] no longer lands on the second entry; walk the entries by each one's real
// size.
typedef struct _CM_RESOURCE_LIST {
    ULONG Count;
    CM_FULL_RESOURCE_DESCRIPTOR List[1];
} CM_RESOURCE_LIST, *PCM_RESOURCE_LIST;

extern "C" {

// Bus configuration data. PCI: 0 = no such bus; an empty slot answers 2 bytes of
// PCI_INVALID_VENDORID.
NTHALAPI ULONG NTAPI HalGetBusData(BUS_DATA_TYPE BusDataType, ULONG BusNumber, ULONG SlotNumber,
                                   PVOID Buffer, ULONG Length);
// Reads Length bytes from Offset inside the slot's configuration space, for example Offset 0x3C
// with Length 1 for InterruptLine alone.
NTHALAPI ULONG NTAPI HalGetBusDataByOffset(BUS_DATA_TYPE BusDataType, ULONG BusNumber,
                                           ULONG SlotNumber, PVOID Buffer, ULONG Offset,
                                           ULONG Length);
NTHALAPI ULONG NTAPI HalSetBusData(BUS_DATA_TYPE BusDataType, ULONG BusNumber, ULONG SlotNumber,
                                   PVOID Buffer, ULONG Length);
// The write counterpart of HalGetBusDataByOffset, with the same Offset and Length addressing.
NTHALAPI ULONG NTAPI HalSetBusDataByOffset(BUS_DATA_TYPE BusDataType, ULONG BusNumber,
                                           ULONG SlotNumber, PVOID Buffer, ULONG Offset,
                                           ULONG Length);

// Assigns a slot's resources; the list is allocated from pool and freed by the caller
// (ExFreePool). The claim is recorded under HARDWARE\RESOURCEMAP in the registry.
NTHALAPI NTSTATUS NTAPI HalAssignSlotResources(PUNICODE_STRING RegistryPath,
                                               PUNICODE_STRING DriverClassName,
                                               PDRIVER_OBJECT DriverObject,
                                               PDEVICE_OBJECT DeviceObject, INTERFACE_TYPE BusType,
                                               ULONG BusNumber, ULONG SlotNumber,
                                               PCM_RESOURCE_LIST* AllocatedResources);
// Maps a bus-relative address to a system physical address; AddressSpace is both input and output,
// and FALSE means no translation was made.
NTHALAPI BOOLEAN NTAPI HalTranslateBusAddress(INTERFACE_TYPE InterfaceType, ULONG BusNumber,
                                              PHYSICAL_ADDRESS BusAddress, PULONG AddressSpace,
                                              PPHYSICAL_ADDRESS TranslatedAddress);
// Returns the system vector and fills in Irql and Affinity for the bus level and vector given.
NTHALAPI ULONG NTAPI HalGetInterruptVector(INTERFACE_TYPE InterfaceType, ULONG BusNumber,
                                           ULONG BusInterruptLevel, ULONG BusInterruptVector,
                                           PKIRQL Irql, PKAFFINITY Affinity);

// Reports (or, with empty lists, releases) a driver's or a device's resource claim.
NTKERNELAPI NTSTATUS NTAPI IoReportResourceUsage(
    PUNICODE_STRING DriverClassName, PDRIVER_OBJECT DriverObject, PCM_RESOURCE_LIST DriverList,
    ULONG DriverListSize, PDEVICE_OBJECT DeviceObject, PCM_RESOURCE_LIST DeviceList,
    ULONG DeviceListSize, BOOLEAN OverrideConflict, PBOOLEAN ConflictDetected);

// Register access: addresses from MmMapIoSpace reach the device; any other address is memory.
NTHALAPI UCHAR NTAPI READ_REGISTER_UCHAR(PUCHAR Register);
NTHALAPI USHORT NTAPI READ_REGISTER_USHORT(PUSHORT Register);
NTHALAPI ULONG NTAPI READ_REGISTER_ULONG(PULONG Register);
NTHALAPI VOID NTAPI WRITE_REGISTER_UCHAR(PUCHAR Register, UCHAR Value);
NTHALAPI VOID NTAPI WRITE_REGISTER_USHORT(PUSHORT Register, USHORT Value);
NTHALAPI VOID NTAPI WRITE_REGISTER_ULONG(PULONG Register, ULONG Value);
// The register pointer advances by one ULONG per element, so Count 4 touches four consecutive
// registers, not one register four times.
NTHALAPI VOID NTAPI READ_REGISTER_BUFFER_ULONG(PULONG Register, PULONG Buffer, ULONG Count);
NTHALAPI VOID NTAPI WRITE_REGISTER_BUFFER_ULONG(PULONG Register, PULONG Buffer, ULONG Count);

} // extern "C"
