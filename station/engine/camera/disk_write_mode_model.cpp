/*
 * Backs the disk write mode dialog without widgets. FormShow copies the archive settings into
 * edits_, the grid reads and edits those copies through CellText and SetEditText, and OKBtnClick
 * normalizes the directories and reports whether anything differs. The settings themselves change
 * only in ApplyDiskWriteMode, which erases the archive first and takes nothing over when erasing
 * throws ArchiveError. StartDiskWriteModeClear runs that step under a visible notice, capturing
 * the ports, a copy of the edits and the callback by value.
 */
#include "disk_write_mode_model.h"

#include "archive/archive_io.h"
#include "archive/archive_writer.h"
#include "base/dialog_log.h"
#include "base/language_lines.h"
#include "settings/settings_files.h"

#include <win32/dialogs.h>

#include <charconv>

namespace station {

namespace {

// Indices into the language list for the grid headers, the question and the erasing notice.
constexpr int kLineDirsHeader = 153;
constexpr int kLineShareHeader = 154;
constexpr int kLineQuestion = 155;
constexpr int kLineWait = 165;
constexpr int kLineClearing = 166;

// Unparsable text maps to this value, so it is stored as 10 rather than rejected.
constexpr std::int32_t kNotANumberShare = 10;

// Removes at most one trailing backslash. "D:\arch\" matches "D:\arch", but "D:\arch\\" does not.
std::string_view without_backslash(std::string_view s) {
    if (!s.empty() && s.back() == '\\') {
        s.remove_suffix(1);
    }
    return s;
}

// The share of an edited text: its value, or 10 when it is not a number; nothing when empty.
std::int32_t share_value(const std::string& text) {
    std::string_view s = text;
    // A leading '+' is stripped because std::from_chars does not accept one. "+25" gives 25, while
    // " 25" or "25%" gives 10.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Parsing into long long lets values beyond int32 be caught and answered with 10 instead of
    // wrapping.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < INT32_MIN ||
        v > INT32_MAX) {
        return kNotANumberShare;
    }
    return static_cast<std::int32_t>(v);
}

} // namespace

bool SameArchiveDir(const std::string& a, const std::string& b) {
    return without_backslash(a) == without_backslash(b);
}

DiskWriteModeModel::DiskWriteModeModel(const BaseState& base, const SettingsState& settings)
    : base_(base), settings_(settings) {}

std::string DiskWriteModeModel::Caption() const {
    return base_.LangList[kLineDiskWriteMode];
}

void DiskWriteModeModel::FormShow() {
    LogDialogOpened(base_, Caption());
    edits_.Cashe = settings_.UseCashe;
    edits_.Cyclic = settings_.CyclicWrite;
    edits_.Dirs = settings_.BufDirs;
    edits_.MinFree = settings_.BufMinFree;
}

std::string DiskWriteModeModel::CellText(int column, int row) const {
    // Row 0 is the header. Rows 1..kRows-1 map to index row-1, and any other row or column gives
    // an empty string.
    if (row == 0) {
        switch (column) {
        case 0:
            return "N";
        case kDirColumn:
            return base_.LangList[kLineDirsHeader];
        case kShareColumn:
            return base_.LangList[kLineShareHeader];
        default:
            return {};
        }
    }
    if (row < 1 || row >= kRows) {
        return {};
    }
    const auto i = static_cast<std::size_t>(row - 1);
    switch (column) {
    case 0:
        return std::to_string(row);
    case kDirColumn:
        return edits_.Dirs[i];
    case kShareColumn:
        return std::to_string(edits_.MinFree[i]);
    default:
        return {};
    }
}

void DiskWriteModeModel::SetEditText(int column, int row, const std::string& text) {
    if (!Selectable(column, row)) {
        return;
    }
    const auto i = static_cast<std::size_t>(row - 1);
    if (column == kDirColumn) {
        edits_.Dirs[i] = text;
        return;
    }
    // Empty text becomes 0 and so stores 1 with a beep. "150" stores 1 with a beep, "abc" stores
    // 10, and "50" stores 50.
    const std::int32_t v = text.empty() ? 0 : share_value(text);
    if (v < 1 || v > 100) {
        MessageBeep(MB_OK);
        edits_.MinFree[i] = 1;
    } else {
        edits_.MinFree[i] = v;
    }
}

// OKBtnClick also changes edits_: the appended backslash stays in the copies later handed to
// ApplyDiskWriteMode. The backslash is added before the short-circuit comparison, so every
// directory is normalized even after changed turns true.
bool DiskWriteModeModel::OKBtnClick() {
    bool changed = edits_.Cyclic != settings_.CyclicWrite || edits_.Cashe != settings_.UseCashe;
    for (std::size_t i = 0; i < edits_.Dirs.size(); ++i) {
        std::string& dir = edits_.Dirs[i];
        if (!dir.empty() && dir.back() != '\\') {
            dir += '\\';
        }
        changed = changed || !SameArchiveDir(dir, settings_.BufDirs[i]) ||
                  edits_.MinFree[i] != settings_.BufMinFree[i];
    }
    return changed;
}

std::string DiskWriteModeModel::Question() const {
    return base_.LangList[kLineQuestion];
}

std::string DiskWriteModeModel::QuestionCaption() const {
    return base_.LangList[kLineAttention];
}

void DiskWriteModeModel::FormDestroy() {
    LogDialogClosed(base_, Caption());
}

void StartDiskWriteModeClear(const DiskWriteModePorts& ports, const DiskWriteEdits& edits,
                             std::function<void(DiskWriteApplied)> done) {
    const LanguageList& lang = ports.Base.LangList;
    ports.Notice.ShowNoticeThen(
        lang[kLineWait], lang[kLineClearing], [ports, edits, done = std::move(done)] {
            const DiskWriteApplied applied = ApplyDiskWriteMode(ports, edits);
            // An empty callback is allowed, and the result is then dropped.
            if (done) {
                done(applied);
            }
        });
}

DiskWriteApplied ApplyDiskWriteMode(const DiskWriteModePorts& ports, const DiskWriteEdits& edits) {
    const LanguageList& lang = ports.Base.LangList;
    bool cleared = true;
    try {
        archive::ArchiveContext ctx = ports.Archive.Context();
        // Only archive::ArchiveError turns into NotCleared.
        archive::ArchClear(ctx, ports.AfterClear);
    } catch (const archive::ArchiveError&) {
        cleared = false;
    }
    // The notice is freed whether or not the archive was erased, before any setting changes.
    if (ports.FreeNotice) {
        ports.FreeNotice();
    }
    if (!cleared) {
        return DiskWriteApplied::NotCleared;
    }
    SettingsState& s = ports.Settings;
    // The settings are replaced before saving, so NotSaved still leaves the new values in memory.
    s.BufDirs = edits.Dirs;
    s.BufMinFree = edits.MinFree;
    s.CyclicWrite = edits.Cyclic;
    s.UseCashe = edits.Cashe;
    const bool saved = SaveBufIni(ports.Base, s);
    LogDialogChanged(ports.Base, lang[kLineDiskWriteMode]);
    return saved ? DiskWriteApplied::Applied : DiskWriteApplied::NotSaved;
}

} // namespace station
