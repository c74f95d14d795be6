/*
 * Edits the station's HrdMap in place: each list selection stores index + 1 in one of eight
 * entries and, when the map changed, tells board control which devices moved by passing the map as
 * it was. FormShow takes the undo copy that OK and Cancel compare with, and Cancel restores it
 * through the same notification. Save records what it wrote in `saved_`, so FormDestroy writes the
 * file only when the map differs from the last write or nothing was written yet.
 */
#include "adj_hard_model.h"

#include "base/dialog_log.h"
#include "settings/settings_files.h"

#include <cstdio>
#include <span>

namespace station {
namespace L = adj_hard_lines;
namespace {

std::vector<std::string> hex_items(std::span<const std::uint8_t> addresses) {
    std::vector<std::string> items;
    for (const std::uint8_t a : addresses) {
        char text[3];
        // Each address is formatted as two upper-case hex digits, e.g. 0x4A gives "4A"; `text`
        // holds the two digits and the terminator.
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(a));
        items.emplace_back(text);
    }
    return items;
}

} // namespace

std::vector<std::string> AdjHardModel::Items(HrdEntry e) {
    switch (e) {
    case HrdEntry::CommAdr:
        return hex_items(kMuxAddresses);
    case HrdEntry::DacAdr:
        return hex_items(kDacAddresses);
    case HrdEntry::SensAdr:
        return hex_items(kSensorAddresses);
    case HrdEntry::UprAdr:
        return hex_items(kRelayAddresses);
    // Channel entries fall through to the board list "1" .. kBoardCount.
    default:
        break;
    }
    std::vector<std::string> boards;
    for (int k = 1; k <= kBoardCount; ++k) {
        boards.push_back(std::to_string(k));
    }
    return boards;
}

std::int32_t& AdjHardModel::entry(HrdEntry e) {
    HrdMapTable& m = settings_.HrdMap;
    switch (e) {
    case HrdEntry::CommAdr:
        return m.CommAdr;
    case HrdEntry::CommChanel:
        return m.CommChanel;
    case HrdEntry::DacAdr:
        return m.DacAdr;
    case HrdEntry::DacChanel:
        return m.DacChanel;
    case HrdEntry::SensAdr:
        return m.SensAdr;
    case HrdEntry::SensChanel:
        return m.SensChanel;
    case HrdEntry::UprAdr:
        return m.UprAdr;
    case HrdEntry::UprChanel:
        // UprChanel breaks to the return below, so every path returns a reference into the map.
        break;
    }
    return m.UprChanel;
}

std::int32_t AdjHardModel::entry(HrdEntry e) const {
    // The const overload reuses the non-const lookup and only reads the result, returning it by
    // value.
    return const_cast<AdjHardModel*>(this)->entry(e);
}

int AdjHardModel::Selected(HrdEntry e) const {
    // Entries are stored 1-based: a stored 3 selects index 2, while 0 or a value beyond the list
    // gives -1.
    const int index = entry(e) - 1;
    return index >= 0 && index < static_cast<int>(Items(e).size()) ? index : -1;
}

void AdjHardModel::FormShow() {
    undo_ = settings_.HrdMap;
    LogDialogOpened(base_, base_.LangList[L::kTitle]);
}

void AdjHardModel::moved_from(const HrdMapTable& before) {
    // Comparing before and after skips the call when nothing changed, e.g. picking the item
    // already selected.
    if (control_ != nullptr && before != settings_.HrdMap) {
        control_->MapChanged(before);
    }
}

void AdjHardModel::Select(HrdEntry e, int index) {
    if (index < 0 || index >= static_cast<int>(Items(e).size())) {
        return;
    }
    // Copied before the write so moved_from can tell board control what the entry held.
    const HrdMapTable before = settings_.HrdMap;
    entry(e) = index + 1;
    moved_from(before);
}

void AdjHardModel::OKBtnClick() {
    if (settings_.HrdMap != undo_) {
        LogDialogChanged(base_, base_.LangList[L::kTitle]);
    }
}

void AdjHardModel::CancelBtnClick() {
    if (settings_.HrdMap != undo_) {
        LogDialogChanged(base_, base_.LangList[L::kTitle]);
        LogDialogCancelled(base_);
    }
    // The map is restored even without a difference; moved_from then sees equal maps and stays
    // silent.
    const HrdMapTable before = settings_.HrdMap;
    settings_.HrdMap = undo_;
    moved_from(before);
}

bool AdjHardModel::Save() {
    if (!SaveHrdIni(base_, settings_)) {
        return false;
    }
    // Only a successful write updates saved_; after a failed one FormDestroy tries again.
    saved_ = settings_.HrdMap;
    return true;
}

bool AdjHardModel::FormDestroy() {
    if (destroyed_) {
        return true;
    }
    destroyed_ = true;
    LogDialogClosed(base_, base_.LangList[L::kTitle]);
    // An empty saved_ (never written) compares unequal, so a dialog closed without saving writes
    // the file; the closing line is logged first, whatever the write returns.
    return saved_ == settings_.HrdMap || Save();
}

} // namespace station
