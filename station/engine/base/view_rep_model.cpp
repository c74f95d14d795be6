/*
 * Builds the viewer's state from the program folder. FormShow lists each "*.rpt" file name as a
 * dotted day, sorts the list, picks the last day and reads its file. ChooseDay and CategoryClick
 * change the chosen day or one category box and read the file again, so the shown lines follow
 * both. read_report turns the dotted day back into a file name, splits the file into lines and
 * keeps those of a ticked category, each without its first three characters.
 */
#include "view_rep_model.h"

#include "dialog_log.h"
#include "program_dir.h"
#include "work_log.h"
#include "work_log_lines.h"

#include <win32/files.h>
#include <win32_owners/find_handle.h>

#include <algorithm>

namespace station {

namespace {

// Characters [from, from + count) of `s`, as far as they exist.
std::string piece(const std::string& s, std::size_t from, std::size_t count) {
    // A start at or past the end gives an empty string instead of the exception substr would throw
    // for a start past the end; a count past the end is cut short by substr itself.
    return from < s.size() ? s.substr(from, count) : std::string();
}

// The category of a log line: its first two characters as 2..6, or 0.
int line_category(const std::string& line) {
    // Only "02" to "06" count: "6 10:00:02 ..." (one digit) and "07 ..." give 0, which Category
    // rejects because it is below kFirstCategory, so such lines are never shown.
    if (line.size() < 2 || line[0] != '0' || line[1] < '2' || line[1] > '6') {
        return 0;
    }
    return line[1] - '0';
}

} // namespace

ViewRepModel::ViewRepModel(const BaseState& base) : base_(base) {}

std::string ViewRepModel::Caption() const {
    return base_.LangList[work_log_lines::kViewerCaption];
}

void ViewRepModel::FormShow() {
    WriteReport(base_, kDialogLogCategory, base_.LangList[work_log_lines::kViewerOpened]);
    days_.clear();
    day_.clear();
    lines_.clear();
    WIN32_FIND_DATAA entry{};
    const win32_owners::FindHandle search(
        FindFirstFileA(ProgramFile(base_, "*.rpt").c_str(), &entry));
    if (search) {
        do {
            const std::string name = entry.cFileName;
            // Names are cut by position: "20261209.rpt" gives "2026.12.09", and "1notadate.rpt"
            // gives "1not.ad.at".
            days_.push_back(piece(name, 0, 4) + "." + piece(name, 4, 2) + "." + piece(name, 6, 2));
        } while (FindNextFileA(search.get(), &entry));
    }
    // Sorting the strings puts dotted dates in date order, so the back is the newest day; other
    // names sort among them by character, "1not..." before "2026...".
    std::sort(days_.begin(), days_.end());
    if (!days_.empty()) {
        day_ = days_.back();
        read_report();
    }
}

void ViewRepModel::FormClose() {
    WriteReport(base_, kDialogLogCategory, base_.LangList[work_log_lines::kViewerClosed]);
}

void ViewRepModel::ChooseDay(int index) {
    // The negative check comes first so the cast to size_t cannot turn -1 into a huge
    // valid-looking index.
    if (index < 0 || static_cast<std::size_t>(index) >= days_.size()) {
        return;
    }
    day_ = days_[static_cast<std::size_t>(index)];
    read_report();
}

bool ViewRepModel::Category(int category) const {
    if (category < kFirstCategory || category > kLastCategory) {
        return false;
    }
    // Box n is kept at index n - 2: C2 is index 0, C6 index 4.
    return categories_[static_cast<std::size_t>(category - kFirstCategory)];
}

void ViewRepModel::CategoryClick(int category, bool on) {
    if (category < kFirstCategory || category > kLastCategory) {
        return;
    }
    categories_[static_cast<std::size_t>(category - kFirstCategory)] = on;
    // The lines are rebuilt from the file on each click, because lines of unticked categories were
    // never kept.
    read_report();
}

void ViewRepModel::read_report() {
    lines_.clear();
    if (day_.empty()) {
        return;
    }
    // Drops the dots at positions 4 and 7: "2026.12.09" becomes "20261209.rpt", while "1not.ad.at"
    // becomes "1notadat.rpt".
    const std::string name = piece(day_, 0, 4) + piece(day_, 5, 2) + piece(day_, 8, 2) + ".rpt";
    const auto bytes = ReadProgramFile(base_, name);
    // A file that cannot be read leaves the list empty.
    if (!bytes) {
        return;
    }
    const std::string text(bytes->begin(), bytes->end());
    std::size_t at = 0;
    while (at < text.size()) {
        // Splits on LF and then strips one trailing CR, so CR LF and LF files both work; a last
        // line without LF runs to the end of the text.
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Moving past the last LF ends the loop; an empty file gives no line, while an empty line
        // gives "" of category 0.
        at = end + 1;
        if (Category(line_category(line))) {
            // Keeps the text from index 3 on: "05 10:00:01 board" shows as "10:00:01 board", and a
            // bare "02" shows as an empty line.
            lines_.push_back(piece(line, 3, std::string::npos));
        }
    }
}

} // namespace station
