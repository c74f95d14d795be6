// Export of the visible part as BMP and JPEG: what is written and read back, the save dialog's
// record, Cancel, the folder rule and the folder kept, and nothing for a part without pixels.
#include "archive/picture_export.h"

#include "file_text.h"
#include "temp_dir.h"
#include "viewer_picture.h"

#include <platform/ui_recorder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

namespace archive::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder as the program folder, with a "shots" subfolder, and one
// folder record shared by every export in the test. The installed recorder answers and records the
// save dialogs, so folder state and dialog requests carry from one call to the next.
class Export : public ::testing::Test {
protected:
    // The "shots" folder is created before the folder record is started. The tests expect both
    // kinds to begin at the program folder.
    void SetUp() override {
        fs::create_directories(program_ / "shots");
        StartExportFolders(folders_, program_.string());
    }

    // Quality defaults to 75. Every call passes the same folder record and program folder, which
    // the export reads and updates.
    ExportResult save(ExportKind kind, const Picture& shown, PictureView view, int quality = 75) {
        return ExportVisiblePart(nullptr, kind, shown, view, folders_, program_.string(), quality);
    }

    static std::vector<std::uint8_t> read(const fs::path& path) {
        return tolm_test::ReadBytes(path);
    }

    std::size_t files_in(const fs::path& dir) const {
        return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    // Members are initialised in declaration order. temp_ must come before program_, which is
    // taken from its path, and recorder_ must come before sink_, which is built from it.
    tolm_test::TempDir temp_{"tolm-export"};
    fs::path program_ = temp_.path();
    ExportFolders folders_;
    std::shared_ptr<platform::UiRecorder> recorder_ = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink_{recorder_};
};

// At zoom 2 the part is 640 / 2 by 480 / 2 = 320 x 240. Its corner is the pan minus half the part:
// 300 - 160 = 140 and 200 - 120 = 80. The last pixel is therefore 140 + 319 = 459 and 80 + 239 =
// 319.
TEST_F(Export, BmpAtZoomTwoIsHalfTheSizeCentredOnThePan) {
    const Picture shown = PlacePicture(640, 480);
    const fs::path file = program_ / "shots" / "frame.BMP";
    recorder_->answer_save((program_ / "shots" / "frame").string()); // the extension is added
    ASSERT_EQ(save(ExportKind::Bmp, shown, {2.0, 300, 200}), ExportResult::Written);

    const auto written = load_bmp(read(file));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width, 320);
    EXPECT_EQ(written->height, 240);
    EXPECT_EQ(PixelAt(*written, 0, 0), PlaceColour(140, 80));
    EXPECT_EQ(PixelAt(*written, 319, 239), PlaceColour(459, 319));
    EXPECT_EQ(written->bgr, VisiblePart(shown, {2.0, 300, 200})->bgr);

    const auto requests = recorder_->save_requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].first, "Bitmaps (*.bmp)");
    EXPECT_EQ(requests[0].filters[0].second, "*.bmp");
    EXPECT_EQ(requests[0].default_ext, "BMP");
    EXPECT_TRUE(requests[0].overwrite_prompt);
    EXPECT_TRUE(requests[0].hide_read_only);
    EXPECT_TRUE(requests[0].resizable);
    EXPECT_EQ(requests[0].initial_dir, program_.string());
    // The record takes the folder of the file actually chosen.
    EXPECT_EQ(folders_.LastBmpDir, (program_ / "shots").string());
    EXPECT_EQ(folders_.LastJpegDir, program_.string()); // the other kind keeps its folder
}

// A 768 x 288 picture is one field. At zoom 1 the part is 768 x 576, and output rows 200 and 201
// both come from source row 100.
TEST_F(Export, AFieldPictureIsWrittenAtDoubleHeight) {
    recorder_->answer_save((program_ / "field.bmp").string());
    ASSERT_EQ(save(ExportKind::Bmp, PlacePicture(768, 288), {1.0, 384, 144}),
              ExportResult::Written);
    const auto written = load_bmp(read(program_ / "field.bmp"));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width, 768);
    EXPECT_EQ(written->height, 576);
    EXPECT_EQ(PixelAt(*written, 5, 200), PlaceColour(5, 100));
    EXPECT_EQ(PixelAt(*written, 5, 201), PlaceColour(5, 100));
}

TEST_F(Export, JpegIsABaselineStreamAtTheQualityHeldInItsRange) {
    const Picture shown = PlacePicture(320, 240);
    const PictureView view{1.0, 160, 120};
    struct Case {
        int quality;
        int used;
    } cases[] = {{40, 40}, {100, 100}, {0, 1}, {250, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const fs::path file = program_ / ("q" + std::to_string(c.quality) + ".jpg");
        recorder_->answer_save(file.string());
        ASSERT_EQ(save(ExportKind::Jpeg, shown, view, c.quality), ExportResult::Written);
        const std::vector<std::uint8_t> bytes = read(file);
        // At zoom 1 with the pan at the centre, the part equals the whole picture, so the file
        // must match encoding `shown` directly.
        EXPECT_EQ(bytes, *encode_jpeg(shown, c.used));
        // Baseline: a start-of-frame 0 marker and no progressive one.
        bool sof0 = false, sof2 = false;
        // Each adjacent byte pair is checked for the frame markers. The bound i + 1 < size keeps
        // the read inside the stream.
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
            sof0 |= bytes[i] == 0xFF && bytes[i + 1] == 0xC0;
            sof2 |= bytes[i] == 0xFF && bytes[i + 1] == 0xC2;
        }
        EXPECT_TRUE(sof0);
        EXPECT_FALSE(sof2);
        const auto back = decode_jpeg(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width, 320);
        EXPECT_EQ(back->height, 240);
    }
    // The lower quality must give the smaller file.
    EXPECT_LT(read(program_ / "q40.jpg").size(), read(program_ / "q100.jpg").size());
    const auto requests = recorder_->save_requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].filters[0].first, "JPEG Image File (*.jpg)");
    EXPECT_EQ(requests[0].default_ext, "JPG");
}

TEST_F(Export, CancelWritesNothingAndAPartWithoutPixelsOpensNoDialog) {
    const std::size_t before = files_in(program_);
    // No answer is queued, so the recorded dialog is cancelled.
    EXPECT_EQ(save(ExportKind::Bmp, PlacePicture(64, 48), {1.0, 32, 24}), ExportResult::Cancelled);
    EXPECT_EQ(files_in(program_), before);
    EXPECT_EQ(folders_.LastBmpDir, program_.string());
    // Offering the dialog clears the first-export flag, even though the user cancelled.
    EXPECT_FALSE(folders_.BmpDirFirst); // the dialog was offered
    EXPECT_EQ(recorder_->save_requests().size(), 1u);

    // Zoom 4 on a 3 x 3 picture: trunc(3 / 4) = 0 pixels.
    recorder_->answer_save((program_ / "none.jpg").string());
    // The queued answer stays unused because the dialog is never opened. JPEG's first-export flag
    // also stays set.
    EXPECT_EQ(save(ExportKind::Jpeg, PlacePicture(3, 3), {4.0, 1, 1}), ExportResult::NoPicture);
    EXPECT_EQ(recorder_->save_requests().size(), 1u);
    EXPECT_TRUE(folders_.JpegDirFirst);
    EXPECT_FALSE(fs::exists(program_ / "none.jpg"));
}

TEST_F(Export, AFileThatCannotBeWrittenLeavesNothingAndKeepsTheFolder) {
    // The "missing" folder does not exist. The write fails, the export creates no folder, and the
    // record keeps its earlier folder.
    recorder_->answer_save((program_ / "missing" / "x.bmp").string());
    EXPECT_EQ(save(ExportKind::Bmp, PlacePicture(64, 48), {1.0, 32, 24}),
              ExportResult::WriteFailed);
    EXPECT_FALSE(fs::exists(program_ / "missing"));
    EXPECT_EQ(folders_.LastBmpDir, program_.string());
}

// Requests trace as follows. The first is the program folder, even though the record says "shots",
// because it is the first export of this run. The second and third are "shots", the folder just
// used. After c.bmp is written into "gone", "gone" is deleted, so the fourth falls back to the
// program folder. The fifth is JPEG's first export, so it is the program folder too.
TEST_F(Export, FolderRuleFirstExportOfARunThenTheFolderJustUsed) {
    const Picture shown = PlacePicture(64, 48);
    const PictureView view{1.0, 32, 24};
    const std::string shots = (program_ / "shots").string();
    // An earlier run exported elsewhere; the first export of this run offers the program folder.
    folders_.LastBmpDir = shots;
    recorder_->answer_save(shots + "/a.bmp");
    save(ExportKind::Bmp, shown, view);
    recorder_->answer_save(shots + "/b.bmp");
    save(ExportKind::Bmp, shown, view);
    // The folder used is gone: the program folder again.
    recorder_->answer_save((program_ / "gone" / "c.bmp").string());
    // The folder is created after the answer is queued but before saving, so that the write
    // succeeds. It is removed only after the save.
    fs::create_directories(program_ / "gone");
    save(ExportKind::Bmp, shown, view);
    fs::remove_all(program_ / "gone");
    save(ExportKind::Bmp, shown, view); // cancelled
    // JPEG keeps its own folder and flag.
    save(ExportKind::Jpeg, shown, view);

    const auto requests = recorder_->save_requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].initial_dir, program_.string());
    EXPECT_EQ(requests[1].initial_dir, shots);
    EXPECT_EQ(requests[2].initial_dir, shots);
    EXPECT_EQ(requests[3].initial_dir, program_.string());
    EXPECT_EQ(requests[4].initial_dir, program_.string());
    EXPECT_EQ(folders_.LastBmpDir, (program_ / "gone").string());
}

// A drive root keeps its backslash, a drive-relative name keeps only "C:", and a dot inside a
// folder name is not taken as an extension. A bare name has no folder.
TEST(ExportFolder, FolderOfAFileName) {
    struct Case {
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\shots\\frame.bmp", "C:\\shots"},
        {"C:\\frame.bmp", "C:\\"},
        {"C:frame.bmp", "C:"},
        {"\\\\server\\share\\f.jpg", "\\\\server\\share"},
        {"/tmp/a.b/frame.jpg", "/tmp/a.b"},
        {"/frame.jpg", "/"},
        {"frame.jpg", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOfFileName(c.name), c.folder) << c.name;
    }
}

} // namespace
} // namespace archive::test
