// The playback settings form: opened once through the dialog registry, the scroll bars moving
// the shared values and a running play timer at once, its work-log lines whichever way it goes,
// a screenshot (build/screenshots/adj_play.png); and a print of the viewer's visible part into
// a PDF file, rendered to build/screenshots/viewer_print.png.
#include "ui/viewer/adj_play_form.h"

#include "archive/print_bitmap.h"
#include "ui/common/qt_text.h"
#include "temp_dir.h"
#include "widget_input.h"
#include "work_log_dialog_fixture.h"

#include <platform/qt_ui_sink.h>
#include <platform/ui_recorder.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace station {
namespace {

// The work-log fixture's program folder, log flags and clock, with the station's language file.
class AdjPlayForm : public test::WorkLogDialogTest {
protected:
    void SetUp() override {
        WorkLogDialogTest::SetUp();
        ASSERT_TRUE(base_.LangList.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        play.setInterval(interval);
        play.start();
    }
    void TearDown() override {
        registry.Free(SettingsDialog::AdjPlay);
        tolm_test::DrainDeletes();
    }

    TAdjPlayForm* open() {
        return OpenAdjPlayForm(registry, base_, interval, quality, [this](std::int32_t ms) {
            play.setInterval(ms);
            rew.setInterval(ms);
        });
    }

    std::string Line(int before, int after) const {
        return base_.LangList[before] + " \"" + base_.LangList[100] + "\" " + base_.LangList[after];
    }

    DialogRegistry registry;
    std::int32_t interval = 40;
    std::int32_t quality = 75;
    // The viewer's play timers; the forward one is running.
    QTimer play;
    QTimer rew;
    std::shared_ptr<platform::UiRecorder> recorder = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink{recorder};
};

TEST_F(AdjPlayForm, ScrollBarsSetTheValuesAndARunningPlayTimerAtOnce) {
    QPointer<TAdjPlayForm> form = open();
    ASSERT_TRUE(form);
    EXPECT_EQ(open(), nullptr); // one at a time
    EXPECT_EQ(form->windowTitle(), LangText(base_.LangList, 100));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->Interval()->value(), 40);
    EXPECT_EQ(form->Label14()->text(), "40");
    EXPECT_EQ(form->ScrollBar1()->value(), 75);
    EXPECT_EQ(form->Label2()->text(), "75");

    form->Interval()->setValue(250);
    EXPECT_EQ(interval, 250);
    EXPECT_EQ(form->Label14()->text(), "250");
    EXPECT_TRUE(play.isActive());
    EXPECT_EQ(play.interval(), 250);
    EXPECT_EQ(rew.interval(), 250);
    form->Interval()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(play.interval(), 249);
    form->ScrollBar1()->setValue(90);
    EXPECT_EQ(quality, 90);
    EXPECT_EQ(form->Label2()->text(), "90");
    EXPECT_EQ(play.interval(), 249);

    QDir().mkpath(TOLM_SCREENSHOT_DIR);
    EXPECT_TRUE(form->grab().save(QString(TOLM_SCREENSHOT_DIR) + "/adj_play.png"));

    // Escape does nothing (no Cancel); the close box frees it with the changes line.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &escape);
    EXPECT_TRUE(form->isVisible());
    form->close();
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::AdjPlay));
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{Line(245, 246), Line(248, 249), Line(245, 247)}));
}

TEST_F(AdjPlayForm, UnchangedOrFreedWithTheViewerWritesNoChangesLine) {
    QPointer<TAdjPlayForm> form = open();
    ASSERT_TRUE(form);
    form->close();
    tolm_test::DrainDeletes();
    // Hiding the viewer frees it: no close step, so no changes line.
    form = open();
    ASSERT_TRUE(form);
    form->ScrollBar1()->setValue(20);
    registry.Free(SettingsDialog::AdjPlay);
    EXPECT_FALSE(form->isVisible());
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_EQ(quality, 20);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{Line(245, 246), Line(245, 247), Line(245, 246),
                                                    Line(245, 247)}));
}

// A frame as the viewer holds it: quarters of red, green over blue, yellow.
archive::Picture Quarters(int w, int h) {
    archive::Picture p;
    p.width = w;
    p.height = h;
    p.bgr.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const std::uint32_t rgb =
                bottom ? (right ? 0xFFFF00u : 0x0000FFu) : (right ? 0x00FF00u : 0xFF0000u);
            std::uint8_t* px = p.bgr.data() + (std::size_t(y) * std::size_t(w) + x) * 3;
            px[0] = std::uint8_t(rgb);
            px[1] = std::uint8_t(rgb >> 8);
            px[2] = std::uint8_t(rgb >> 16);
        }
    }
    return p;
}

TEST(ViewerPrint, TheVisiblePartPrintedIntoAPdfFile) {
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    tolm_test::TempDir dir{"tolm-viewer-print"};
    auto qt = std::make_shared<platform::QtUiSink>();
    qt->set_pdf_folder(dir.path().string());
    const platform::ScopedUiSink scope(qt);
    // Printed on the PDF printer chosen by name (the machine may have printers of its own).
    auto chooser = std::make_shared<platform::UiRecorder>();
    archive::PrinterChoice printer;
    {
        chooser->add_printer(platform::QtUiSink::kPdfPrinter, platform::PrintPage{});
        chooser->answer_printer_setup(platform::PrinterSettings{"PDF", true});
        const platform::ScopedUiSink choosing(chooser);
        ASSERT_TRUE(printer.Setup(nullptr));
    }
    // Zoom 2 centred: the middle quarter of each colour, landscape A4.
    ASSERT_TRUE(archive::PrintVisiblePart(printer, Quarters(768, 576), {2.0, 384, 288},
                                          "09.12.2025 18:05:09"));
    const QString pdf = QString::fromStdString(qt->last_pdf());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QDir().mkpath(TOLM_SCREENSHOT_DIR);
    const QString out = QString(TOLM_SCREENSHOT_DIR) + "/viewer_print";
    QProcess render;
    render.start(pdftoppm, {"-png", "-r", "50", "-singlefile", pdf, out});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    const QImage png(out + ".png");
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), png.height()); // landscape
    // The picture fills the printable height, centred across: quarters at its corners.
    const auto colour_near = [&](double fx, double fy, QRgb want) {
        const QColor c = png.pixelColor(int(fx * png.width()), int(fy * png.height()));
        const QColor w(want);
        return std::abs(c.red() - w.red()) < 24 && std::abs(c.green() - w.green()) < 24 &&
               std::abs(c.blue() - w.blue()) < 24;
    };
    EXPECT_TRUE(colour_near(0.35, 0.3, 0xFF0000));
    EXPECT_TRUE(colour_near(0.65, 0.3, 0x00FF00));
    EXPECT_TRUE(colour_near(0.35, 0.7, 0x0000FF));
    EXPECT_TRUE(colour_near(0.65, 0.7, 0xFFFF00));
    EXPECT_TRUE(colour_near(0.05, 0.5, 0xFFFFFF)); // paper beside it
}

} // namespace
} // namespace station
