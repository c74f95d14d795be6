// The disk write mode form over an archive recorded by the camera window's writer: an
// unchanged OK asks nothing, Cancel in the question keeps the dialog and its edits, OK erases
// and applies, a free during the question erases nothing, Return ends a cell edit; a screenshot
// (build/screenshots/disk_write_mode.png).
#include "ui/archive/disk_write_mode_form.h"

#include "disk_write_fixture.h"
#include "event_loop.h"
#include "notice_on_screen.h"
#include "widget_input.h"
#include "x_screen.h"

#include "base/dialog_log.h"
#include "base/language_lines.h"
#include "settings/settings_files.h"
#include "ui/common/info_form.h"
#include "ui/common/qt_text.h"

#include <platform/ui_recorder.h>
#include <win32/dialogs.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace camera_test {
namespace {

void escape(QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Answers every box by running `during` (timers of the station while the box is open) and
// then the button given; keeps the boxes' texts.
struct BoxWithTimers : platform::UiRecorder {
    std::function<void()> during;
    int button = IDOK;
    int boxes = 0;
    std::vector<std::string> texts;
    int message_box(HWND, std::string_view text, std::string_view, UINT) override {
        ++boxes;
        texts.emplace_back(text);
        if (during) {
            during();
        }
        return button;
    }
};

class DiskWriteModeForm : public DiskWriteFixture {
protected:
    DiskWriteModeForm() {
        EXPECT_TRUE(base.LangList.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        Record(4);
        form =
            OpenSettingsDialog<TFormDiskWriteMode>(registry, SettingsDialog::DiskWriteMode, [this] {
                return new TFormDiskWriteMode(base, settings,
                                              {base, settings, archive, notice,
                                               [this] { notice.Free(); },
                                               [this] {
                                                   if (after_clear) {
                                                       after_clear();
                                                   }
                                               }});
            });
    }
    // A form a test leaves open goes with the settings it shows.
    ~DiskWriteModeForm() override { delete form; }
    void save_screenshot() {
        EXPECT_TRUE(tolm_test::SaveScreenshot(*form, TOLM_SCREENSHOT_DIR, "disk_write_mode.png"));
    }

    std::shared_ptr<BoxWithTimers> box = std::make_shared<BoxWithTimers>();
    platform::ScopedUiSink sink{box};
    DialogRegistry registry;
    InfoNotice notice;
    // Run inside the clear, before the loop gets control again.
    std::function<void()> after_clear;
    QPointer<TFormDiskWriteMode> form;
};

TEST_F(DiskWriteModeForm, ShowsTheSettingsAndAnUnchangedOkAsksNothing) {
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->RadioButton2()->isChecked());
    EXPECT_TRUE(form->CasheCB()->isChecked());
    EXPECT_EQ(form->windowFlags() & Qt::WindowCloseButtonHint, Qt::WindowFlags());
    save_screenshot();
    form->OKBtn()->click();
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_EQ(box->boxes, 0);
    EXPECT_GT(ArchiveFiles(), 0);
    EXPECT_EQ(settings.BufDirs[0], base.ProgramDir);
}

TEST_F(DiskWriteModeForm, CancelInTheQuestionKeepsTheDialogAndItsEdits) {
    form->RadioButton1()->click();
    form->DG1()->Select(2, 4);
    form->DG1()->Edit();
    ASSERT_NE(form->DG1()->Editor(), nullptr);
    form->DG1()->Editor()->selectAll();
    form->DG1()->Editor()->insert("30");
    form->DG1()->FinishEdit();
    EXPECT_EQ(form->Model().Edits().MinFree[3], 30);
    box->button = IDCANCEL;
    form->OKBtn()->click();
    tolm_test::DrainDeletes();
    ASSERT_TRUE(form);
    EXPECT_EQ(box->boxes, 1);
    EXPECT_FALSE(form->Model().Edits().Cyclic);
    EXPECT_EQ(form->Model().Edits().MinFree[3], 30);
    EXPECT_TRUE(settings.CyclicWrite);
    EXPECT_GT(ArchiveFiles(), 0);

    box->button = IDOK;
    form->OKBtn()->click();
    // The clear waits for the notice to be on the screen; OK and Cancel do nothing meanwhile.
    EXPECT_TRUE(notice.WorkPending());
    EXPECT_GT(ArchiveFiles(), 0);
    form->CancelBtn()->click();
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(tolm_test::RunLoopUntil([this] { return !notice.WorkPending(); }));
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_EQ(ArchiveFiles(), 0);
    EXPECT_EQ(notice.FormInfo(), nullptr);
    EXPECT_FALSE(settings.CyclicWrite);
    EXPECT_EQ(settings.BufMinFree[3], 30);
    SettingsState saved;
    LoadBufIni(base, saved);
    EXPECT_FALSE(saved.CyclicWrite);
    EXPECT_EQ(saved.BufMinFree[3], 30);
}

TEST_F(DiskWriteModeForm, ReturnEndsTheCellEdit) {
    form->DG1()->Select(1, 2);
    form->DG1()->Edit();
    ASSERT_NE(form->DG1()->Editor(), nullptr);
    QPointer<QLineEdit> editor = form->DG1()->Editor();
    editor->insert("D:\\arch");
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &ret);
    tolm_test::DrainDeletes();
    EXPECT_EQ(form->DG1()->Editor(), nullptr);
    EXPECT_EQ(form->Model().Edits().Dirs[1], "D:\\arch");
    EXPECT_EQ(box->boxes, 0);
    EXPECT_TRUE(form);
}

TEST_F(DiskWriteModeForm, EscapeIsCancelAndDropsTheEdits) {
    form->RadioButton1()->click();
    escape(form);
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_EQ(box->boxes, 0);
    EXPECT_TRUE(settings.CyclicWrite);
    EXPECT_GT(ArchiveFiles(), 0);
}

// A clear that fails (the program folder cannot be entered) is told after the question and
// leaves the dialog with its edits, nothing taken over; a "bufini.pdt" that cannot be written
// after the clear is told, and the dialog goes with the edits in force.
TEST_F(DiskWriteModeForm, FailuresAfterTheQuestionAreTold) {
    const std::string question = base.LangList[155];
    form->RadioButton1()->click();
    const std::string program_dir = base.ProgramDir;
    base.ProgramDir = (program.path() / "gone").string();
    form->OKBtn()->click();
    ASSERT_TRUE(tolm_test::RunLoopUntil([this] { return !notice.WorkPending(); }));
    tolm_test::DrainDeletes();
    base.ProgramDir = program_dir;
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->RadioButton1()->isChecked());
    EXPECT_FALSE(form->Model().Edits().Cyclic);
    EXPECT_EQ(box->texts,
              (std::vector<std::string>{question, base.LangList[kLineArchiveNotCleared]}));
    EXPECT_TRUE(settings.CyclicWrite);
    EXPECT_GT(ArchiveFiles(), 0);

    std::filesystem::create_directory(program.path() / "bufini.pdt");
    form->OKBtn()->click();
    ASSERT_TRUE(tolm_test::RunLoopUntil([this] { return !notice.WorkPending(); }));
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_EQ(box->texts, (std::vector<std::string>{question, base.LangList[kLineArchiveNotCleared],
                                                    question, base.LangList[kLineBufIniNotSaved]}));
    EXPECT_FALSE(settings.CyclicWrite);
    EXPECT_EQ(ArchiveFiles(), 0);
}

TEST_F(DiskWriteModeForm, FreedDuringTheQuestionErasesNothing) {
    form->CasheCB()->click();
    box->during = [this] { registry.Free(SettingsDialog::DiskWriteMode); };
    form->OKBtn()->click();
    EXPECT_EQ(box->boxes, 1);
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_GT(ArchiveFiles(), 0);
    EXPECT_TRUE(settings.UseCashe);
    EXPECT_FALSE(std::filesystem::exists(program.path() / "bufini.pdt"));
    EXPECT_EQ(notice.FormInfo(), nullptr);
    // Only the closing line after the opening: no changes line.
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], DialogLogText(base.LangList, 245, base.LangList[91], 246));
    EXPECT_EQ(log.back(), DialogLogText(base.LangList, 245, base.LangList[91], 247));
}

// What the X server shows when the archive is erased: the notice's heading, yellow with dark
// text, over the dialog. A grab of the whole screen from inside the clear; the screenshot is
// build/screenshots/tests/xcb/notice_over_disk_write_mode.png.
TEST_F(DiskWriteModeForm, TheNoticeIsOnTheScreenWhenTheClearRuns) {
    if (!tolm_test::OnXServer()) {
        GTEST_SKIP() << "what is on the screen needs the X server";
    }
    ASSERT_TRUE(tolm_test::WaitExposed(*form));
    form->RadioButton1()->click();
    QImage screen;
    QRect heading;
    after_clear = [&] {
        heading = station::test::NoticeHeadingOnScreen(notice);
        screen = tolm_test::GrabScreen();
        tolm_test::SaveScreen("notice_over_disk_write_mode.png");
    };
    form->OKBtn()->click();
    ASSERT_TRUE(tolm_test::RunLoopUntil([this] { return !notice.WorkPending(); }));
    EXPECT_TRUE(station::test::NoticeHeadingPainted(screen, heading));
    EXPECT_EQ(ArchiveFiles(), 0);
}

} // namespace
} // namespace camera_test
