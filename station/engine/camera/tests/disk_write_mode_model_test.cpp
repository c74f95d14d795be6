// The disk write mode dialog's model: the share cells, the changed test (a trailing backslash
// alone is no change), and taking the edits over: the archive written by the station's writer
// erased, the settings applied and "bufini.pdt" written at once; a failed clear takes nothing.
#include "camera/disk_write_mode_model.h"

#include "disk_write_fixture.h"

#include "archive/archive_files.h"
#include "base/dialog_log.h"
#include "settings/settings_files.h"

#include <platform/ui_recorder.h>

#include <filesystem>
#include <optional>

namespace camera_test {
namespace {

// The fixture routes platform UI calls into a recorder so tests can count beeps, and hands the
// model ports whose two callbacks only count how often they run.
class DiskWriteMode : public DiskWriteFixture {
protected:
    // The first callback counts notice releases and the second counts finished clears; the
    // failed-clear test expects the first to run without the second.
    DiskWriteModePorts Ports() {
        return {base,
                settings,
                archive,
                notices,
                [this] { ++notice_frees; },
                [this] { ++after_clears; }};
    }
    // Counts every MessageBeep the recorder has captured since the fixture was built, so tests
    // compare counts taken before and after a step rather than absolute values.
    std::size_t beeps() const {
        std::size_t n = 0;
        for (const auto& c : recorder->calls()) {
            n += c.kind == platform::UiRecorder::Kind::MessageBeep;
        }
        return n;
    }

    // The recorder must be declared before the sink, because members are built in declaration
    // order and the sink takes the recorder when it is constructed.
    std::shared_ptr<platform::UiRecorder> recorder = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink{recorder};
    int notice_frees = 0;
    int after_clears = 0;
};

// Row 0 holds the headings, which come from the fixture's language lines ("L153", "L154"), and
// column 0 holds the row numbers; only rows 1 to 10 of columns 1 and 2 can be selected.
TEST_F(DiskWriteMode, CellsAndTheShareRule) {
    DiskWriteModeModel m(base, settings);
    m.FormShow();
    EXPECT_EQ(m.CellText(0, 0), "N");
    EXPECT_EQ(m.CellText(1, 0), "L153");
    EXPECT_EQ(m.CellText(2, 0), "L154");
    EXPECT_EQ(m.CellText(0, 4), "4");
    EXPECT_EQ(m.CellText(1, 1), base.ProgramDir);
    EXPECT_EQ(m.CellText(2, 10), "10");
    EXPECT_FALSE(DiskWriteModeModel::Selectable(0, 3));
    EXPECT_FALSE(DiskWriteModeModel::Selectable(1, 0));
    EXPECT_TRUE(DiskWriteModeModel::Selectable(1, 1));
    EXPECT_TRUE(DiskWriteModeModel::Selectable(2, 10));
    EXPECT_FALSE(DiskWriteModeModel::Selectable(2, 11));

    struct Case {
        const char* text;
        std::int32_t stored;
        bool beep;
    };
    // Values from 1 to 100 are kept; out-of-range or empty text beeps and stores 1, as "150" does.
    // Text that is not a number, or that overflows, silently stores 10.
    for (const Case& k :
         {Case{"50", 50, false}, Case{"1", 1, false}, Case{"100", 100, false}, Case{"150", 1, true},
          Case{"0", 1, true}, Case{"", 1, true}, Case{"-3", 1, true}, Case{"abc", 10, false},
          Case{"99999999999", 10, false}}) {
        SCOPED_TRACE(k.text);
        const std::size_t before = beeps();
        m.SetEditText(2, 3, k.text);
        EXPECT_EQ(m.Edits().MinFree[2], k.stored);
        EXPECT_EQ(m.CellText(2, 3), std::to_string(k.stored));
        EXPECT_EQ(beeps() > before, k.beep);
    }
    m.SetEditText(1, 2, "D:\\arch");
    EXPECT_EQ(m.Edits().Dirs[1], "D:\\arch");
    // Column 0 cannot be edited, so its number stays "2".
    m.SetEditText(0, 2, "x"); // not an editable cell
    EXPECT_EQ(m.CellText(0, 2), "2");
    // Nothing reaches the settings before OK.
    EXPECT_EQ(settings.BufMinFree[2], 10);
    EXPECT_EQ(settings.BufDirs[1], "");
}

TEST_F(DiskWriteMode, OkAsksOnlyWhenSomethingDiffersBesidesTheTrailingBackslash) {
    struct Case {
        const char* name;
        std::function<void(DiskWriteModeModel&)> edit;
        bool asks;
    };
    const Case cases[] = {
        {"nothing edited, directory 1 without backslash", [](DiskWriteModeModel&) {}, false},
        {"backslash typed",
         [this](DiskWriteModeModel& m) { m.SetEditText(1, 1, base.ProgramDir + "\\"); }, false},
        {"mode", [](DiskWriteModeModel& m) { m.CyclicClick(false); }, true},
        {"cache", [](DiskWriteModeModel& m) { m.CasheClick(false); }, true},
        {"share", [](DiskWriteModeModel& m) { m.SetEditText(2, 5, "20"); }, true},
        {"directory", [](DiskWriteModeModel& m) { m.SetEditText(1, 2, "D:\\arch"); }, true},
        {"two backslashes",
         [this](DiskWriteModeModel& m) { m.SetEditText(1, 1, base.ProgramDir + "\\\\"); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DiskWriteModeModel m(base, settings);
        m.FormShow();
        k.edit(m);
        // OKBtnClick returns true only when the edits differ from the settings; in every case the
        // settings themselves stay untouched.
        EXPECT_EQ(m.OKBtnClick(), k.asks);
        // Every directory given is taken with its backslash.
        EXPECT_EQ(m.Edits().Dirs[0].back(), '\\');
        EXPECT_EQ(settings.BufDirs[0], base.ProgramDir);
    }
    // Two paths match when they differ by a single trailing backslash; a doubled backslash counts
    // as a different directory.
    EXPECT_TRUE(SameArchiveDir("C:\\a\\", "C:\\a"));
    EXPECT_TRUE(SameArchiveDir("", ""));
    EXPECT_FALSE(SameArchiveDir("C:\\a\\\\", "C:\\a"));
    EXPECT_FALSE(SameArchiveDir("C:\\a", "C:\\b"));
}

TEST_F(DiskWriteMode, AgreedOkErasesTheRecordedArchiveAppliesAndSavesAtOnce) {
    Record(5);
    ASSERT_GT(ArchiveFiles(), 0);
    const std::filesystem::path second = program.path() / "second";
    std::filesystem::create_directory(second);

    DiskWriteModeModel m(base, settings);
    m.FormShow();
    m.CyclicClick(false);
    m.CasheClick(false);
    m.SetEditText(1, 2, second.string());
    m.SetEditText(2, 2, "25");
    ASSERT_TRUE(m.OKBtnClick());
    const DiskWriteEdits edits = m.Edits();
    std::optional<DiskWriteApplied> applied;
    // The clear only shows the notice and queues the real work; the callback receives the outcome
    // once that work runs.
    StartDiskWriteModeClear(Ports(), edits, [&applied](DiskWriteApplied a) { applied = a; });
    // The notice first: nothing is erased before it is on the screen.
    EXPECT_EQ(notices.shown, std::vector<std::string>{"L165|L166"});
    EXPECT_GT(ArchiveFiles(), 0);
    EXPECT_FALSE(applied.has_value());
    EXPECT_EQ(notice_frees, 0);
    // Painted runs the queued work, which erases the archive, applies the edits and writes the
    // file, in that order.
    notices.Painted();
    ASSERT_EQ(applied, std::optional<DiskWriteApplied>(DiskWriteApplied::Applied));

    EXPECT_EQ(ArchiveFiles(), 0);
    EXPECT_EQ(notice_frees, 1);
    EXPECT_EQ(after_clears, 1);
    EXPECT_FALSE(settings.CyclicWrite);
    EXPECT_FALSE(settings.UseCashe);
    // Directories are stored with a trailing backslash added.
    EXPECT_EQ(settings.BufDirs[0], base.ProgramDir + "\\");
    EXPECT_EQ(settings.BufDirs[1], second.string() + "\\");
    EXPECT_EQ(settings.BufMinFree[1], 25);
    // "bufini.pdt" holds the new layout before the station ends.
    SettingsState saved;
    // Reading the file back into a fresh state proves it was written at once, not when the station
    // ends.
    LoadBufIni(base, saved);
    EXPECT_EQ(saved.BufDirs, settings.BufDirs);
    EXPECT_EQ(saved.BufMinFree, settings.BufMinFree);
    EXPECT_FALSE(saved.CyclicWrite);
    EXPECT_FALSE(saved.UseCashe);
    // The last three lines of the day's log must be these dialog entries, in this order;
    // FormDestroy comes before they are read.
    m.FormDestroy();
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{DialogLogText(base.LangList, 245, "L91", 246),
                                        DialogLogText(base.LangList, 248, "L91", 249),
                                        DialogLogText(base.LangList, 245, "L91", 247)}));

    // The station records on in the new layout, into the new directories.
    Record(3);
    EXPECT_GT(ArchiveFiles(), 0);
    // The new frames land either in the program folder or in the second directory.
    EXPECT_TRUE(std::filesystem::exists(program.path() / "cbufer.ind") ||
                !std::filesystem::is_empty(second));
}

TEST_F(DiskWriteMode, AFailedClearTakesNothingOver) {
    Record(2);
    const SettingsState before = settings;
    DiskWriteModeModel m(base, settings);
    m.FormShow();
    m.CyclicClick(false);
    ASSERT_TRUE(m.OKBtnClick());
    const DiskWriteEdits edits = m.Edits();
    // Pointing at a missing folder makes the clear fail. The path is restored right after the
    // call, so the later checks look in the real folder again.
    base.ProgramDir = (program.path() / "gone").string(); // the clear cannot enter it
    // Calling ApplyDiskWriteMode directly runs the clear at once, without waiting for a notice to
    // paint.
    EXPECT_EQ(ApplyDiskWriteMode(Ports(), edits), DiskWriteApplied::NotCleared);
    base.ProgramDir = program.path().string();
    // The notice is still released, but the after-clear step never runs, the settings keep their
    // old values, no "bufini.pdt" is written and the old archive files remain.
    EXPECT_EQ(notice_frees, 1);
    EXPECT_EQ(after_clears, 0);
    EXPECT_TRUE(settings.CyclicWrite);
    EXPECT_EQ(settings.BufDirs, before.BufDirs);
    EXPECT_FALSE(std::filesystem::exists(program.path() / "bufini.pdt"));
    EXPECT_GT(ArchiveFiles(), 0);
}

} // namespace
} // namespace camera_test
