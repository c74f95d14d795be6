/*
 * Reads, reports and puts back the PCI host bridge value through the board-control library, and
 * does nothing (or only logs that there is no bridge) while board control is off. Read captures
 * BridgeValue, and no other function changes it, so it stays the start value. ReportAndFix and
 * ApplyFix write either that value with bits 1 and 2 (mask 6) set or the value itself. Restore
 * compares the bridge's current value with it at shut-down and writes it back. Every write is
 * logged in category 5 with the value as eight hex digits.
 */
#include "host_bridge.h"

#include "base/base_state.h"
#include "base/language_lines.h"
#include "base/work_log.h"

#include <cstdio>
#include <string>

namespace station {
namespace {

constexpr int kHardwareCategory = 5;
constexpr DWORD kPciFixBits = 6;

void log_value(const BaseState& base, int line, DWORD value) {
    // Eight hex digits and the terminator fill the nine bytes; for example 0x16 is logged as
    // 00000016.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(value));
    WriteReport(base, kHardwareCategory, base.LangList[line] + " " + hex);
}

} // namespace

void HostBridge::Read(const BoardLibrary& library) {
    if (!library.BoardControlOn()) {
        return;
    }
    BridgePresent = library.Table().TarvoIsBridge() != 0;
    if (BridgePresent) {
        BridgeValue = library.Table().TarvoReadBridgePCIInfo();
    }
}

void HostBridge::ReportAndFix(const BaseState& base, const BoardLibrary& library, bool pci_fix) {
    if (!BridgePresent || !library.BoardControlOn()) {
        WriteReport(base, kHardwareCategory, base.LangList[kLineNoHostBridge]);
        return;
    }
    log_value(base, kLineHostBridgeFound, BridgeValue);
    // Only a value with both bits already set is skipped: 0x10 & 6 = 0, so 0x10 is written as
    // 0x16, while 0x16 & 6 = 6 writes nothing.
    if (pci_fix && (BridgeValue & kPciFixBits) != kPciFixBits) {
        const DWORD fixed = BridgeValue | kPciFixBits;
        library.Table().TarvoWriteBridgePCIInfo(fixed);
        log_value(base, kLineHostBridgeWritten, fixed);
    }
}

void HostBridge::ApplyFix(const BaseState& base, const BoardLibrary& library, bool pci_fix) const {
    // A start value that already has both bits never needs a write in either direction, so the
    // dialog does nothing then.
    if (!BridgePresent || !library.BoardControlOn() || (BridgeValue & kPciFixBits) == kPciFixBits) {
        return;
    }
    if (pci_fix) {
        const DWORD fixed = BridgeValue | kPciFixBits;
        library.Table().TarvoWriteBridgePCIInfo(fixed);
        log_value(base, kLineHostBridgeWritten, fixed);
    } else {
        // Without the fix the start value is written back, undoing a fix written earlier from the
        // dialog.
        library.Table().TarvoWriteBridgePCIInfo(BridgeValue);
        log_value(base, kLineHostBridgeRestored, BridgeValue);
    }
}

void HostBridge::Restore(const BaseState& base, const BoardLibrary& library) {
    if (!BridgePresent || !library.BoardControlOn()) {
        return;
    }
    // Reads the bridge again, so a bridge already holding the start value is neither written nor
    // logged.
    if (library.Table().TarvoReadBridgePCIInfo() != BridgeValue) {
        library.Table().TarvoWriteBridgePCIInfo(BridgeValue);
        log_value(base, kLineHostBridgeRestored, BridgeValue);
    }
}

} // namespace station
