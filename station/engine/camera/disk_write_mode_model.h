// The disk write mode dialog (TFormDiskWriteMode) without widgets: it edits copies of the
// archive's write mode, disk cache switch, directories and minimum free shares. OK takes them
// over only after the operator agreed that the whole archive is erased, since the archive's
// layout depends on them.
//
// The question box lets timers run, and a configuration load may free the dialog meanwhile: the
// form copies the edits before the box and, after an OK, hands the copy to
// `ApplyDiskWriteMode`, which needs nothing of the dialog.
#pragma once

#include "notice_port.h"
#include "station_archive.h"

#include "base/base_state.h"
#include "settings/settings_state.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace station {

// The dialog's edited copies.
struct DiskWriteEdits {
    bool Cashe = true;  // UseCashe
    bool Cyclic = true; // CyclicWrite
    std::array<std::string, kBufDirCount> Dirs{};
    std::array<std::int32_t, kBufDirCount> MinFree{};
    bool operator==(const DiskWriteEdits&) const = default;
};

class DiskWriteModeModel {
public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = kBufDirCount + 1; // row 0 is the header
    static constexpr std::array<int, kColumns> kColumnWidths{25, 283, 134};
    static constexpr int kDirColumn = 1;
    static constexpr int kShareColumn = 2;

    DiskWriteModeModel(const BaseState& base, const SettingsState& settings);

    const LanguageList& Lang() const { return base_.LangList; }
    std::string Caption() const;

    // FormShow: the opening line; the copies from the settings.
    void FormShow();
    const DiskWriteEdits& Edits() const { return edits_; }

    // RadioButton1 (false) and RadioButton2 (true); CasheCB.
    void CyclicClick(bool cyclic) { edits_.Cyclic = cyclic; }
    void CasheClick(bool on) { edits_.Cashe = on; }

    // DG1: the header, the row numbers, the directories and the shares (CP1251).
    std::string CellText(int column, int row) const;
    // Only the directory and share cells of rows 1..10 are selected and edited.
    static bool Selectable(int column, int row) {
        return row >= 1 && row < kRows && (column == kDirColumn || column == kShareColumn);
    }
    // An edit of a cell's text: a directory is stored as it stands; a share that is empty or
    // outside 1..100 stores 1 with a beep (text that is not a number counts as 10).
    void SetEditText(int column, int row, const std::string& text);

    // OK: every directory given gets its trailing backslash; answers whether anything differs
    // from the settings (a directory that differs only by that backslash does not), so the
    // form must ask before `ApplyDiskWriteMode`. Otherwise the dialog just goes.
    bool OKBtnClick();
    // The question's text and caption.
    std::string Question() const;
    std::string QuestionCaption() const;

    // FormDestroy (however the dialog goes): the closing line.
    void FormDestroy();

private:
    const BaseState& base_;
    const SettingsState& settings_;
    DiskWriteEdits edits_;
};

// Whether two archive directories name the same one, ignoring one trailing backslash of each.
bool SameArchiveDir(const std::string& a, const std::string& b);

// What taking the edits over uses of the station.
struct DiskWriteModePorts {
    const BaseState& Base;
    SettingsState& Settings;
    StationArchive& Archive;
    // The notice shown while the archive is erased and its freeing.
    NoticePort& Notice;
    std::function<void()> FreeNotice;
    // Run once the archive is cleared (the station no longer keeps its crash marker).
    std::function<void()> AfterClear;
};

enum class DiskWriteApplied {
    NotCleared, // the archive could not be erased: nothing taken over
    Applied,
    NotSaved, // taken over, but "bufini.pdt" could not be written
};

// After the operator agreed, two steps: the notice is shown, and once it is on the screen
// `ApplyDiskWriteMode` runs and `done` gets its result. Returns at once.
void StartDiskWriteModeClear(const DiskWriteModePorts& ports, const DiskWriteEdits& edits,
                             std::function<void(DiskWriteApplied)> done);

// The second step, under the notice: the archive of the current layout erased, the notice
// freed; then the edits become the settings, "bufini.pdt" is written at once (an abnormal end
// must not leave the old layout over an archive written in the new one) and the changes line
// of the dialog is written.
DiskWriteApplied ApplyDiskWriteMode(const DiskWriteModePorts& ports, const DiskWriteEdits& edits);

} // namespace station
