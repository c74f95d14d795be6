// A program folder with a synthetic language file (line n reads "Ln"), the log on in every
// category at a fixed time, and the day's log lines without category and time.
#pragma once

#include "program_dir_fixture.h"

#include <string>
#include <vector>

namespace station::test {

class WorkLogDialogTest : public ProgramDirTest {
protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        std::string text;
        for (int n = 0; n < 400; ++n) {
            text += "L" + std::to_string(n) + "\n";
        }
        base_.LangList.SetText(text);
        base_.ReportFlags.fill(true);
        base_.LocalClock = [] { return LocalDateTime{2026, 12, 10, 18, 5, 9, 0}; };
    }

    // Today's log lines without "02 18:05:09 ".
    std::vector<std::string> LogLines() const {
        const std::string all = text("20261210.rpt");
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find("\r\n", at);
            lines.push_back(all.substr(at + 12, end - at - 12));
            at = end + 2;
        }
        return lines;
    }
};

} // namespace station::test
