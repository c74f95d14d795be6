// The Qt side of the save-file dialog and of printing: the dialog answered by an operator stand-in
// (a timer acting on the modal dialog), the PDF printer's page, and a real print through the Win32
// printing calls into a PDF file, rendered back to a PNG and checked by its pixels.
#include "platform/qt_print_target.h"
#include "platform/qt_ui_sink.h"

#include "win32/commdlg.h"
#include "win32/printing.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the next modal dialog once it is shown.
void when_modal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

class QtPrint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        sink_->set_pdf_folder(dir_.path().toStdString());
    }
    QTemporaryDir dir_;
    std::shared_ptr<platform::QtUiSink> sink_ = std::make_shared<platform::QtUiSink>();
    platform::ScopedUiSink scope_{sink_};
};

TEST_F(QtPrint, SaveDialogAnswersTheNameWithTheDefaultSuffixOrNothingOnCancel) {
    platform::SaveFileRequest request;
    request.filters = {{"Bitmaps (*.bmp)", "*.bmp"}};
    request.default_ext = "BMP";
    request.initial_dir = dir_.path().toStdString();
    request.overwrite_prompt = true;
    QStringList seen_filters;
    QString seen_filter_text;
    QString seen_dir;
    when_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen_filters = dialog->nameFilters();
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
            seen_filter_text = types->currentText();
        }
        seen_dir = dialog->directory().absolutePath();
        dialog->selectFile("frame");
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<std::string> name = sink_->save_file_name(request);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, QDir(dir_.path()).filePath("frame.BMP").toStdString());
    EXPECT_EQ(seen_filters, QStringList{"Bitmaps (*.bmp) (*.bmp)"});
    // The operator sees the description as the program wrote it, its patterns once.
    EXPECT_EQ(seen_filter_text, QString("Bitmaps (*.bmp)"));
    EXPECT_EQ(seen_dir, QDir(dir_.path()).absolutePath());

    when_modal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(sink_->save_file_name(request).has_value());
}

TEST_F(QtPrint, ThePdfPrinterPageByOrientation) {
    EXPECT_TRUE(sink_->default_printer().has_value());
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        auto target = sink_->open_printer(platform::PrinterSettings{"PDF", landscape});
        ASSERT_NE(target, nullptr);
        const platform::PrintPage page = target->page();
        // A4 at 300 dpi less the margins: 2480 x 3508 pixels of paper.
        EXPECT_EQ(page.dpi_x, 300);
        const int paper_w = landscape ? 3508 : 2480;
        const int paper_h = landscape ? 2480 : 3508;
        EXPECT_GE(page.offset.x, 0);
        EXPECT_GE(page.offset.y, 0);
        EXPECT_NEAR(page.width + 2 * page.offset.x, paper_w, 2);
        EXPECT_NEAR(page.height + 2 * page.offset.y, paper_h, 2);
        EXPECT_FALSE(page.palette);
    }
    EXPECT_EQ(sink_->open_printer(platform::PrinterSettings{"No such printer", false}), nullptr);
}

TEST_F(QtPrint, PrinterSetUpDialogAnswersThePrinterOrNothingOnCancel) {
    bool shown = false;
    when_modal([&](QWidget* modal) {
        shown = qobject_cast<QPrintDialog*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(sink_->printer_setup(nullptr, platform::PrinterSettings{"PDF", true}));
    EXPECT_TRUE(shown);

    when_modal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    const auto chosen = sink_->printer_setup(nullptr, platform::PrinterSettings{"PDF", true});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(chosen->landscape);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_EQ(chosen->name, platform::QtUiSink::kPdfPrinter);
    }
}

TEST_F(QtPrint, ARealPrintIntoAPdfFileRenderedBack) {
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_ORIENTATION;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    HDC dc = CreateDCA(nullptr, platform::QtUiSink::kPdfPrinter, nullptr, &mode);
    ASSERT_NE(dc, nullptr);
    POINT offset{};
    ASSERT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    DOCINFOA doc{sizeof(DOCINFOA), "frame", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Quarters of green, white over red, blue (16 x 16 pixels each, so that the PDF's JPEG
    // keeps their colours), stretched to 1200 x 900 printer pixels at (300, 600).
    struct {
        BITMAPINFOHEADER h;
    } info{{sizeof(BITMAPINFOHEADER), 32, 32, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
    std::vector<std::uint8_t> rows(32 * 32 * 3);
    for (int row = 0; row < 32; ++row) { // bottom-up
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t rgb =
                row < 16 ? (x < 16 ? 0xFF0000u : 0x0000FFu) : (x < 16 ? 0x00FF00u : 0xFFFFFFu);
            std::uint8_t* px = rows.data() + (row * 32 + x) * 3;
            px[0] = std::uint8_t(rgb);
            px[1] = std::uint8_t(rgb >> 8);
            px[2] = std::uint8_t(rgb >> 16);
        }
    }
    ASSERT_EQ(StretchDIBits(dc, 300, 600, 1200, 900, 0, 0, 32, 32, rows.data(),
                            reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              32);
    ASSERT_TRUE(TextOutA(dc, 300, 1500, "10.12.2026 18:05:09", 19));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));

    const QString pdf = QString::fromStdString(sink_->last_pdf());
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    const QString out = QDir(TOLM_SCREENSHOT_DIR).filePath("qt_print_pdf");
    QDir().mkpath(TOLM_SCREENSHOT_DIR);
    QProcess render;
    render.start(pdftoppm, {"-png", "-r", "50", "-singlefile", pdf, out});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage png(out + ".png");
    ASSERT_FALSE(png.isNull());
    // 50 of 300 dpi: printer pixel p is PNG pixel (offset + p) / 6.
    const auto at = [&](int x, int y) {
        return png.pixelColor((offset.x + x) / 6, (offset.y + y) / 6).rgb() & 0xFFFFFFu;
    };
    // Each channel within a few steps (the PDF holds the picture as a JPEG).
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 12) {
                return false;
            }
        }
        return true;
    };
    EXPECT_PRED2(near, at(600, 825), 0x00FF00u);  // top left quarter
    EXPECT_PRED2(near, at(1200, 825), 0xFFFFFFu); // top right
    EXPECT_PRED2(near, at(600, 1275), 0xFF0000u); // bottom left
    EXPECT_PRED2(near, at(1200, 1275), 0x0000FFu);
    EXPECT_EQ(at(150, 300), 0xFFFFFFu); // paper
    // The caption: some dark pixels in its line, under the picture.
    int dark = 0;
    for (int x = 300; x < 900; x += 6) {
        for (int y = 1500; y < 1560; y += 6) {
            dark += qGray(at(x, y)) < 128;
        }
    }
    EXPECT_GT(dark, 5);
}

// One page through the target: a job of one empty page; whether it was written.
bool print_one_page(platform::PrintTarget& target) {
    return target.begin_job("page") && target.begin_page() && target.end_page() && target.end_job();
}

// The PrintedToFile notice windows open now.
std::vector<QMessageBox*> printed_notices() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box != nullptr && box->objectName() == "PrintedToFile" && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// "Print to file" named in the set-up: jobs go to that file, without a word; a job on the
// stand-in printer without a name tells the operator where its page went, and does not wait
// for an answer.
TEST_F(QtPrint, PagesGoWhereTheSetUpSaysAndAnUnnamedFileIsTold) {
    for (QMessageBox* earlier : printed_notices()) {
        earlier->close();
    }
    const QString named = QDir(dir_.path()).filePath("chosen.pdf");
    when_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The operator picks the file printer and writes a name.
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* file_name = dialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(printers, nullptr);
        ASSERT_NE(file_name, nullptr);
        printers->setCurrentIndex(printers->count() - 1);
        file_name->setText(named);
        dialog->accept();
    });
    const auto chosen = sink_->printer_setup(nullptr, platform::PrinterSettings{"PDF", false});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->output, QDir::toNativeSeparators(named).toStdString());
    auto target = sink_->open_printer(*chosen);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(print_one_page(*target));
    EXPECT_TRUE(QFileInfo::exists(named));
    QApplication::processEvents();
    EXPECT_TRUE(printed_notices().empty());

    auto unnamed = sink_->open_printer(platform::PrinterSettings{"PDF", false});
    ASSERT_NE(unnamed, nullptr);
    ASSERT_TRUE(print_one_page(*unnamed));
    const QString file = QString::fromStdString(sink_->last_pdf());
    EXPECT_TRUE(QFileInfo::exists(file));
    const auto notices = printed_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0]->text().contains(QDir::toNativeSeparators(file)))
        << notices[0]->text().toStdString();
    EXPECT_FALSE(notices[0]->isModal());
    notices[0]->close();
}

} // namespace
