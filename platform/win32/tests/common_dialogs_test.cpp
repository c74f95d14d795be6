// The save-file dialog and the printer dialog over the recorder.
#include "platform/ui_recorder.h"
#include "win32/commdlg.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/printing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using platform::UiRecorder;

namespace {

// The filter is pairs of zero-ended strings; the literal's own terminator adds the final zero that
// ends the list. lpstrFile is both the name the dialog opens with and where the answer is written.
OPENFILENAMEA save_record(char* file, DWORD size) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Bitmaps (*.bmp)\0*.bmp\0All\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrInitialDir = "C:\\pictures";
    ofn.lpstrDefExt = "BMP";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    return ofn;
}

std::string device_of(HGLOBAL dev_names) {
    // The block starts with a DEVNAMES header whose offsets count from the block's start; the
    // header is copied out with memcpy, and the name is read before the block is unlocked.
    const auto* p = static_cast<const char*>(GlobalLock(dev_names));
    DEVNAMES n;
    std::memcpy(&n, p, sizeof n);
    std::string name = p + n.wDeviceOffset;
    GlobalUnlock(dev_names);
    return name;
}

} // namespace

TEST(SaveFileDialog, AsksWithTheRecordAndAnswersTheNameWithItsDefaultExtension) {
    auto recorder = std::make_shared<UiRecorder>();
    platform::ScopedUiSink scope(recorder);
    // Answers are queued and each GetSaveFileNameA call takes the next one.
    recorder->answer_save("C:\\pictures\\frame");
    recorder->answer_save("D:\\a.b\\shot.jpg");
    char file[260] = "start";
    OPENFILENAMEA ofn = save_record(file, sizeof file);

    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file, "C:\\pictures\\frame.BMP");
    // "C:\pictures\frame.BMP": "C:\" is 3 characters, "pictures" 8 more and a backslash, so the
    // name starts at 12.
    EXPECT_EQ(ofn.nFileOffset, 12);
    // "frame" takes 12 to 16, the dot is at 17, and the extension starts after it at 18.
    EXPECT_EQ(ofn.nFileExtension, 18);
    // A name with an extension stays; a dot in a folder is no extension.
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file, "D:\\a.b\\shot.jpg");
    // "D:\a.b\" is 7 characters; "shot" takes 7 to 10 and the dot at 11, so "jpg" starts at 12.
    EXPECT_EQ(ofn.nFileOffset, 7);
    EXPECT_EQ(ofn.nFileExtension, 12);

    const auto requests = recorder->save_requests();
    ASSERT_EQ(requests.size(), 2u);
    // The request records the buffer as it stood when the dialog opened: "start", before any
    // answer was written.
    EXPECT_EQ(requests[0].file_name, "start");
    EXPECT_EQ(requests[0].initial_dir, "C:\\pictures");
    EXPECT_EQ(requests[0].default_ext, "BMP");
    ASSERT_EQ(requests[0].filters.size(), 2u);
    EXPECT_EQ(requests[0].filters[0].first, "Bitmaps (*.bmp)");
    EXPECT_EQ(requests[0].filters[0].second, "*.bmp");
    EXPECT_EQ(requests[0].filters[1].second, "*.*");
    // The three flags of save_record appear as these three booleans.
    EXPECT_TRUE(requests[0].overwrite_prompt && requests[0].hide_read_only &&
                requests[0].resizable);
}

TEST(SaveFileDialog, CancelTooShortABufferAndBadRecordsFail) {
    auto recorder = std::make_shared<UiRecorder>();
    platform::ScopedUiSink scope(recorder);
    // An 8-byte buffer, too small for the second answer.
    char file[8] = "";
    OPENFILENAMEA ofn = save_record(file, sizeof file);

    // Nothing scripted: cancelled, no error.
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "");

    recorder->answer_save("C:\\long name");
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD needed = 0;
    std::memcpy(&needed, file, sizeof needed);
    // "C:\long name" is 12 characters, plus ".BMP" makes 16, plus the zero makes 17. The size the
    // buffer needs is left in its first two bytes.
    EXPECT_EQ(needed, 17); // "C:\long name.BMP" and its zero

    recorder->answer_save("C:\\folder\\");
    // A name ending in a backslash has no file part and is refused.
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME);

    // A record size that is not sizeof(OPENFILENAMEA) fails with CDERR_STRUCTSIZE.
    ofn.lStructSize = 8;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // The default sink (no window system) cancels.
    platform::ScopedUiSink none(nullptr);
    ofn.lStructSize = sizeof ofn;
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(PrintDialog, DefaultPrinterSetUpAndTheDeviceContextOfTheChoice) {
    auto recorder = std::make_shared<UiRecorder>();
    platform::ScopedUiSink scope(recorder);
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    // No printer at all.
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);

    recorder->add_printer("Office", platform::PrintPage{2000, 3000});
    recorder->add_printer("Plotter", platform::PrintPage{1000, 1500});
    ASSERT_TRUE(PrintDlgA(&pd));
    // The first printer added is the default.
    EXPECT_EQ(device_of(pd.hDevNames), "Office");
    // No device context is made without PD_RETURNDC.
    EXPECT_EQ(pd.hDC, nullptr);

    // The set-up dialog opens on the printer of the records; cancelled keeps them.
    pd.Flags = PD_PRINTSETUP;
    HGLOBAL names = pd.hDevNames;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A cancelled set-up leaves the handles the caller passed in as they were.
    EXPECT_EQ(pd.hDevNames, names);

    // The second field asks for landscape, as the orientation in the returned DEVMODE shows.
    recorder->answer_printer_setup(platform::PrinterSettings{"Plotter", true});
    pd.Flags = PD_PRINTSETUP | PD_RETURNDC;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(device_of(pd.hDevNames), "Plotter");
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    // Landscape: the sides of the page swap.
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 1500);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, VERTRES), 1000);
    EXPECT_TRUE(DeleteDC(pd.hDC));

    const auto setups = recorder->printer_setups();
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_EQ(setups[0], (platform::PrinterSettings{"Office", false}));
    // Both set-ups opened on "Office" in portrait, because the cancelled one kept the records from
    // the default.
    EXPECT_EQ(setups[1], (platform::PrinterSettings{"Office", false}));

    // The default printer's records must not be handed in.
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlgA(&pd));
    // PD_RETURNDEFAULT with hDevNames and hDevMode already set fails with PDERR_RETDEFFAILURE.
    EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
    // The handles belong to the caller, who frees them.
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
}

// "Print to file" in the set-up: the file travels in the printer's names as its output port,
// and a device context made from those names prints into it.
TEST(PrintDialog, PrintToFileNameTravelsToTheDeviceContext) {
    auto recorder = std::make_shared<UiRecorder>();
    platform::ScopedUiSink scope(recorder);
    recorder->add_printer("PDF", platform::PrintPage{2000, 3000});
    platform::PrinterSettings to_file{"PDF", false};
    to_file.output = "C:\\shots\\page.pdf";
    recorder->answer_printer_setup(to_file);
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PRINTSETUP;
    ASSERT_TRUE(PrintDlgA(&pd));
    const auto* block = static_cast<const char*>(GlobalLock(pd.hDevNames));
    DEVNAMES names;
    std::memcpy(&names, block, sizeof names);
    // The port and device are copied out as strings before the block is unlocked.
    const std::string port = block + names.wOutputOffset;
    const std::string device = block + names.wDeviceOffset;
    GlobalUnlock(pd.hDevNames);
    EXPECT_EQ(port, to_file.output);

    // A DC made from the returned names prints into the port; one empty page is enough to make a
    // job.
    HDC dc = CreateDCA("winspool", device.c_str(), port.c_str(), nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    const auto jobs = recorder->print_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The recorded job carries the file given in the set-up as its output.
    EXPECT_EQ(jobs[0].printer.output, to_file.output);

    // The next set-up opens on that choice, file and all.
    recorder->answer_printer_setup(std::nullopt);
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(recorder->printer_setups().back(), to_file);
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
}
