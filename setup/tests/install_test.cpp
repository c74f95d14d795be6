/*
 * Exercises the installer's install path without a dialog: each test prepares the machine, source
 * files, registry, token or injected kernel faults through the fixture, calls
 * installer().OnInstall() and then reads back what it produced. The checks cover the status lines
 * and button states handed to `controls`, the copied files and their bytes, the slot and
 * description values, the service's registry entries and running state, and the message boxes and
 * beeps in `ui`. Parameterised suites cover chip/copy/slot layouts, device start failures by NT
 * status and copy failures, and a loop covers source failures. Single tests cover replacement
 * questions, reinstalling over a running service, and device and INF removal with a restart offer.
 */
#include "setup_fixture.h"

#include "installer_support.h"
#include "names.h"
#include "privilege.h"
#include "texts.h"

#include "platform/nt_kernel.h"
#include "platform/paths.h"
#include "platform/pnp_devices.h"
#include "platform/small_disk.h"
#include "platform/token_state.h"

#include <windows.h>
#include <win32/restart.h>
#include <win32/winsvc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace setup_test {
namespace {

using platform::UiRecorder;

// Zero clears every board so no device is found; a positive count resizes the first board's chip
// list, so it relies on the default config having a first board.
machine::MachineConfig chips(int count) {
    machine::MachineConfig config;
    if (count == 0) {
        config.boards.clear();
    } else {
        config.boards[0].chips.resize(static_cast<std::size_t>(count));
    }
    return config;
}

// Slot 0 is the bare name; slot 7 is "MSVIDEO7".
std::string slot_name(int slot) {
    return slot == 0 ? "MSVIDEO" : "MSVIDEO" + std::to_string(slot);
}

std::string copy_name(int i) {
    return "tarvovfw" + std::to_string(i) + ".dll";
}

// The service's state as the service manager reports it; 0 when it does not exist.
DWORD service_state() {
    // Only query access is asked for; when the service does not open, 0 is returned, which is
    // below every SERVICE_* state value.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, "Tarvo", SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    const bool ok = service != nullptr && QueryServiceStatus(service, &status);
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return ok ? status.dwCurrentState : 0;
}

// A key that does not open reads as 0xFFFFFFFF, which none of the expected values here equals.
DWORD dword_value(const std::string& key, const char* name) {
    HKEY k = nullptr;
    DWORD value = 0xFFFFFFFF;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
        DWORD size = sizeof value;
        RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
        RegCloseKey(k);
    }
    return value;
}

// The file description a copy's version information reports.
std::string description_of(const std::filesystem::path& file) {
    DWORD handle = 0;
    // A size of 0 means the file has no version information; it is checked before the block is
    // used, and an empty vector is harmless.
    const DWORD size = GetFileVersionInfoSizeA(file.string().c_str(), &handle);
    std::vector<BYTE> block(size);
    LPVOID text = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(file.string().c_str(), 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileDescription", &text,
                        &length)) {
        return {};
    }
    // The text points into `block`, so it is copied into the returned string before `block` is
    // freed.
    return static_cast<const char*>(text);
}

std::vector<std::string> box_texts(const UiRecorder& ui) {
    std::vector<std::string> out;
    for (const auto& box : ui.boxes()) {
        out.push_back(box.text);
    }
    return out;
}

// Chips on the board, copies to install, first slot, and the boxes expected in UTF-8, converted
// with cp before comparison.
struct InstallCase {
    int chips;
    int count;
    int first;
    std::vector<std::string> boxes; // UTF-8
};

class InstallLayout : public InstallerTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallLayout, CopiesRegistersStartsAndReportsDevices) {
    const InstallCase& c = GetParam();
    use_machine(chips(c.chips));
    installer().settings.device_count = c.count;
    installer().settings.first_slot = c.first;
    installer().OnInstall();

    // A successful install sets exactly these four status lines in this order.
    EXPECT_EQ(controls.statuses, (std::vector<std::string>{setup::text::kStatusCopyingFiles,
                                                           setup::text::kStatusRegistry,
                                                           setup::text::kStatusInstallingDriver,
                                                           setup::text::kStatusInstallDone}));
    // Index 0 off and 1 and 2 on is the same state the dialog test sees as Install off, Remove and
    // Exit on.
    EXPECT_FALSE(controls.buttons[0]);
    EXPECT_TRUE(controls.buttons[1]);
    EXPECT_TRUE(controls.buttons[2]);

    // Each copy differs from the source in exactly its digit, the last character of its file
    // description.
    const auto source_bytes = file_bytes(source() / "tarvovfw0.dll");
    // Copy 0 equals the source byte for byte; copy i differs in one byte, which holds the digit i:
    // copy 3 has '3' where the source has '0'.
    for (int i = 0; i < c.count; ++i) {
        const auto copy = system_dir() / copy_name(i);
        const auto bytes = file_bytes(copy);
        ASSERT_EQ(bytes.size(), source_bytes.size()) << i;
        std::vector<std::size_t> differing;
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            if (bytes[b] != source_bytes[b]) {
                differing.push_back(b);
            }
        }
        if (i == 0) {
            EXPECT_TRUE(differing.empty());
        } else {
            ASSERT_EQ(differing.size(), 1u) << i;
            EXPECT_EQ(bytes[differing[0]], '0' + i);
        }
        EXPECT_EQ(description_of(copy),
                  "MSVIDEO: Orvik Video Capture Driver Device" + std::to_string(i));
    }
    // No copy past the count: with count 4, index 4's file must not exist.
    EXPECT_FALSE(std::filesystem::exists(system_dir() / copy_name(c.count)));
    EXPECT_EQ(file_bytes(system_dir() / "tarvovfw.dll"), file_bytes(source() / "tarvovfw.dll"));
    EXPECT_EQ(file_bytes(system_dir() / "drivers" / "tarvo.sys"),
              file_bytes(source() / "tarvo.sys"));

    // Slot values exactly in slots first .. first + count - 1, and their descriptions.
    for (int slot = 0; slot < 10; ++slot) {
        // A slot holds a value only from first to first + count - 1, and slot s holds copy s -
        // first; in case {1, 2, 3} slots 3 and 4 hold copies 0 and 1 and the rest are empty.
        const bool ours = slot >= c.first && slot < c.first + c.count;
        EXPECT_EQ(string_value(kDrivers32, slot_name(slot)), ours ? copy_name(slot - c.first) : "")
            << slot;
    }
    // Descriptions are keyed by copy name and carry the slot number first + i, not the copy index.
    for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(string_value(kDriversDesc, copy_name(i)),
                  "Orvik NT VFW Driver " + std::to_string(c.first + i));
    }

    // The service: an automatic-start kernel driver from the system directory, running.
    EXPECT_EQ(dword_value(kService, "Type"), static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
    EXPECT_EQ(dword_value(kService, "Start"), static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(dword_value(kService, "ErrorControl"), static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    EXPECT_EQ(string_value(kService, "ImagePath"),
              platform::system_directory().string() + "\\drivers\\Tarvo.sys");
    EXPECT_EQ(service_state(), static_cast<DWORD>(SERVICE_RUNNING));
    // Each chip present on the board has a device key whose InstallError reads 0.
    for (int i = 0; i < c.chips; ++i) {
        EXPECT_EQ(
            dword_value(std::string(kService) + "\\Devices\\TarvoDevice\\" + std::to_string(i),
                        "InstallError"),
            0u);
    }

    // Boxes are recorded in CP1251, so the UTF-8 expectations go through cp first.
    std::vector<std::string> expected;
    for (const std::string& b : c.boxes) {
        expected.push_back(cp(b.c_str()));
    }
    EXPECT_EQ(box_texts(*ui), expected);
    // Success ends with a 1000 Hz, 100 ms beep and never asks the session to end.
    const auto beeps = ui->beeps();
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.back().frequency, 1000u);
    EXPECT_EQ(beeps.back().duration, 100u);
    EXPECT_TRUE(platform::token::session_end_requests().empty());
}

// One chip and two copies from slot 3 miss device 1; no chip at all gives a single summary box
// instead of one per device.
INSTANTIATE_TEST_SUITE_P(
    Layouts, InstallLayout,
    ::testing::Values(InstallCase{4, 4, 0, {}},
                      InstallCase{1, 2, 3, {"Не обнаружено устройство видеозахвата 1"}},
                      InstallCase{0, 4, 0, {"Устройств видеозахвата не обнаружено"}},
                      // Ten copies on a board of four chips: devices 4 to 9 are missing.
                      InstallCase{4,
                                  10,
                                  0,
                                  {"Не обнаружено устройство видеозахвата 4",
                                   "Не обнаружено устройство видеозахвата 5",
                                   "Не обнаружено устройство видеозахвата 6",
                                   "Не обнаружено устройство видеозахвата 7",
                                   "Не обнаружено устройство видеозахвата 8",
                                   "Не обнаружено устройство видеозахвата 9"}}));

// Failed starts: the first device with a result other than 0 is told by its code.
struct StartFailure {
    // The kernel fault to inject, the status it returns, and a count handed to inject_fault; in
    // the first three cases that count equals the device number the box names.
    platform::nt::Fault fault;
    NTSTATUS status;
    unsigned skip;
    const char* box; // UTF-8
};

class InstallStartFailure : public InstallerTest,
                            public ::testing::WithParamInterface<StartFailure> {};

// A failed start shows one box under the attention caption, ends with the start-error status
// carrying a nonzero code, leaves the buttons as after success and beeps at 100 Hz.
TEST_P(InstallStartFailure, IsReportedByTheDeviceResult) {
    const StartFailure& f = GetParam();
    platform::nt::inject_fault(f.fault, f.status, f.skip);
    installer().OnInstall();

    ASSERT_EQ(box_texts(*ui), std::vector<std::string>{cp(f.box)});
    EXPECT_EQ(ui->boxes()[0].caption, setup::text::kCaptionAttention);
    const std::string& last = controls.statuses.back();
    int code = 0;
    char tail[128] = {};
    // Both fields must parse, so the last status carries a number and trailing text; the next
    // check pins the whole line to the formatted text with that number.
    ASSERT_EQ(std::sscanf(last.c_str(), "\316\370\350\341\352\340 %d %127[^\n]", &code, tail), 2);
    EXPECT_NE(code, 0);
    EXPECT_EQ(last, setup::format(setup::text::kServiceStartError, code));
    EXPECT_FALSE(controls.buttons[0]);
    EXPECT_TRUE(controls.buttons[1]);
    EXPECT_TRUE(controls.buttons[2]);
    EXPECT_EQ(ui->beeps().back().frequency, 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Results, InstallStartFailure,
    ::testing::Values(
        StartFailure{platform::nt::Fault::AssignSlotResources, static_cast<NTSTATUS>(0xC0000018), 0,
                     "Конфликт устройствa 0 Status=c0000018"},
        StartFailure{platform::nt::Fault::MapIoSpace, STATUS_INSUFFICIENT_RESOURCES, 1,
                     "Не выделена память для регистров устройства 1 Status=c000009a"},
        StartFailure{platform::nt::Fault::InterruptVector, STATUS_UNSUCCESSFUL, 2,
                     "Нет свободного прерывания для устройства 2, системой выделено прерывание 11"},
        StartFailure{platform::nt::Fault::PoolAllocation, STATUS_INSUFFICIENT_RESOURCES, 1,
                     "Ошибка при инициализации устройства 0(недостaточно памяти) Status=0"}));

// A kernel image of 2000 bytes of 0x11 does not load, so no device key is created; the box names
// device 0 and the last status names the driver file.
TEST_F(InstallerTest, KernelImageThatDoesNotLoadReportsDeviceZero) {
    write_file(source() / "tarvo.sys", std::vector<unsigned char>(2000, 0x11));
    installer().OnInstall();
    // No device key at all: the result reads 1 and its status 1.
    EXPECT_EQ(box_texts(*ui),
              std::vector<std::string>{cp("Ошибка при создании устройства 0 Status=1")});
    EXPECT_NE(controls.statuses.back().find("Tarvo.sys"), std::string::npos);
}

// Source and copy failures end the install with their status and an error beep.
struct SourceCase {
    // A label for tracing, the change made before install, and the status the install must end
    // with.
    const char* what;
    std::function<void(InstallerTest&)> arrange;
    std::string status; // CP1251
};

class InstallSourceFailure : public InstallerTest {
protected:
    // Every source failure ends with a 100 Hz, 200 ms beep, Install off, no slot value and no
    // service key, so nothing reaches the registry.
    void run(const SourceCase& c) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);
        installer().OnInstall();
        ASSERT_FALSE(controls.statuses.empty());
        EXPECT_EQ(controls.statuses.back(), c.status);
        EXPECT_EQ(ui->beeps().back().frequency, 100u);
        EXPECT_EQ(ui->beeps().back().duration, 200u);
        EXPECT_FALSE(controls.buttons[0]);
        EXPECT_TRUE(controls.buttons[1]);
        EXPECT_TRUE(controls.buttons[2]);
        EXPECT_EQ(string_value(kDrivers32, "MSVIDEO"), "");
        EXPECT_FALSE(key_exists(kService));
    }
};

TEST_F(InstallSourceFailure, EachSourceProblemHasItsText) {
    // Truncates the copy source to `size` bytes: 999 bytes reads as damaged, 1000 bytes passes
    // that check and then fails for lacking the description.
    const auto cut = [](std::size_t size) {
        return [size](InstallerTest& t) {
            auto bytes = t.file_bytes(t.source() / "tarvovfw0.dll");
            bytes.resize(size);
            t.write_file(t.source() / "tarvovfw0.dll", bytes);
        };
    };
    const SourceCase cases[] = {
        {"missing library",
         [](InstallerTest& t) { std::filesystem::remove(t.source() / "tarvovfw0.dll"); },
         setup::text::kSourceNotFound},
        {"999 bytes", cut(999), setup::text::kSourceDamaged},
        {"1000 bytes without the description", cut(1000), setup::text::kSourceNoDescription},
        {"missing board-control library",
         [](InstallerTest& t) { std::filesystem::remove(t.source() / "tarvovfw.dll"); },
         setup::format(setup::text::kFileNotFound, "tarvovfw.dll")},
        {"missing kernel driver",
         [](InstallerTest& t) { std::filesystem::remove(t.source() / "tarvo.sys"); },
         setup::format(setup::text::kFileNotFound, "tarvo.sys")},
    };
    for (const SourceCase& each : cases) {
        // Each case on a clean system directory and source folder.
        for (const auto& entry : std::filesystem::directory_iterator(system_dir())) {
            // Only files are removed, so the drivers folder stays and the driver image is removed
            // separately.
            if (entry.is_regular_file()) {
                std::filesystem::remove(entry.path());
            }
        }
        std::filesystem::remove(system_dir() / "drivers" / "tarvo.sys");
        // Earlier cases deleted or truncated the sources, so they are restored before each case.
        std::filesystem::copy_file(std::filesystem::path(SETUP_SOURCE_DIR) / "tarvovfw0.dll",
                                   source() / "tarvovfw0.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::filesystem::path(SETUP_SOURCE_DIR) / "tarvo.sys",
                                   source() / "tarvo.sys",
                                   std::filesystem::copy_options::overwrite_existing);
        // The board-control library gets 3000 bytes of 0x5A; the success path of these cases needs
        // only that it exists.
        write_file(source() / "tarvovfw.dll", std::vector<unsigned char>(3000, 0x5A));
        // Clearing the records makes `run` check only this case's statuses and beeps.
        controls.statuses.clear();
        ui->clear();
        run(each);
    }
}

// A copy that cannot be written ends the install with the copy's name and the system's reason;
// the source is not blamed. Copy 0 is written, copy 1 fails, nothing after it happens.
struct CopyFailure {
    // The change that makes copy 1 unwritable, given a handle slot the fixture frees, and the
    // system error the status must quote.
    const char* what;
    void (*arrange)(InstallerTest&, HMODULE& loaded);
    DWORD error;
};

// Makes gtest print a case by its label instead of its bytes.
void PrintTo(const CopyFailure& c, std::ostream* out) {
    *out << c.what;
}

class InstallCopyFailure : public InstallerTest, public ::testing::WithParamInterface<CopyFailure> {
protected:
    // Lifts the disk limit and frees any library an arrangement loaded, so the next test starts
    // with a normal disk and unlocked copies.
    ~InstallCopyFailure() override {
        platform::clear_small_disk();
        if (loaded != nullptr) {
            FreeLibrary(loaded);
        }
    }
    HMODULE loaded = nullptr;
};

TEST_P(InstallCopyFailure, NamesTheCopyAndTheError) {
    const CopyFailure& c = GetParam();
    SCOPED_TRACE(c.what);
    c.arrange(*this, loaded);
    ui->clear();
    controls.statuses.clear();
    installer().OnInstall(); // replacements answered Yes
    ASSERT_FALSE(controls.statuses.empty());
    EXPECT_EQ(controls.statuses.back(), cp(("Ошибка копирования файла tarvovfw1.dll N " +
                                            std::to_string(c.error) + ". Установка не закончена. ")
                                               .c_str()));
    EXPECT_EQ(ui->beeps().back().frequency, 100u);
    EXPECT_TRUE(std::filesystem::exists(system_dir() / "tarvovfw0.dll"));
    EXPECT_FALSE(std::filesystem::exists(system_dir() / "tarvovfw2.dll"));
    EXPECT_FALSE(controls.buttons[0]);
    EXPECT_TRUE(controls.buttons[1]);
    EXPECT_TRUE(controls.buttons[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, InstallCopyFailure,
    ::testing::Values(
        CopyFailure{"a folder in the place of copy 1",
                    [](InstallerTest& t, HMODULE&) {
                        // A folder with copy 1's name cannot be overwritten by a file, giving
                        // access denied.
                        std::filesystem::create_directories(t.system_dir() / "tarvovfw1.dll");
                    },
                    ERROR_ACCESS_DENIED},
        CopyFailure{"re-install while the station has copy 1 loaded",
                    [](InstallerTest& t, HMODULE& loaded) {
                        // The first install leaves copies 0 to 3; removing 2 and 3 and loading 1
                        // makes copy 1 the locked file the second install stops at.
                        t.installer().OnInstall();
                        // Only the copies up to the locked one are there now.
                        std::filesystem::remove(t.system_dir() / "tarvovfw2.dll");
                        std::filesystem::remove(t.system_dir() / "tarvovfw3.dll");
                        loaded = LoadLibraryA((t.system_dir() / "tarvovfw1.dll").string().c_str());
                        ASSERT_NE(loaded, nullptr);
                    },
                    ERROR_SHARING_VIOLATION},
        CopyFailure{"the disk fills up at copy 1",
                    [](InstallerTest& t, HMODULE&) {
                        // The limit leaves room for one and a half copies: with a 4000-byte
                        // source, 6000 bytes are free, copy 0 takes 4000 and copy 1 no longer
                        // fits.
                        const auto size = std::filesystem::file_size(t.source() / "tarvovfw0.dll");
                        platform::set_small_disk(
                            t.root(), platform::small_disk_bytes_below(t.root()) + size + size / 2);
                    },
                    ERROR_DISK_FULL}));

TEST_F(InstallerTest, ExistingFilesAreReplacedOnlyWhenTheOperatorAgrees) {
    const std::vector<unsigned char> old(1500, 0x77);
    write_file(system_dir() / "tarvovfw0.dll", old);
    write_file(system_dir() / "tarvovfw2.dll", old);
    write_file(system_dir() / "tarvovfw.dll", old);
    write_file(system_dir() / "drivers" / "tarvo.sys", old);
    // Answers are used in the order the questions come: copies, then the board-control library,
    // then the kernel driver; No keeps the old file.
    ui->answer(IDNO);  // copy 0 kept
    ui->answer(IDYES); // copy 2 replaced
    ui->answer(IDNO);  // board-control library kept
    ui->answer(IDYES); // kernel driver replaced
    installer().OnInstall();

    const auto boxes = ui->boxes();
    ASSERT_EQ(boxes.size(), 4u);
    // Copy questions show the full path in the system directory; system-file questions show only
    // the bare name.
    const std::string dir = platform::system_directory().string() + "\\";
    EXPECT_EQ(boxes[0].text,
              setup::format(setup::text::kCopyExistsReplace, (dir + "tarvovfw0.dll").c_str()));
    EXPECT_EQ(boxes[1].text,
              setup::format(setup::text::kCopyExistsReplace, (dir + "tarvovfw2.dll").c_str()));
    EXPECT_EQ(boxes[2].text, setup::format(setup::text::kSystemFileExistsReplace, "tarvovfw.dll"));
    EXPECT_EQ(boxes[3].text, setup::format(setup::text::kSystemFileExistsReplace, "tarvo.sys"));
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, setup::text::kCaptionAttention);
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
    }
    // Every question follows a 200 Hz beep.
    const auto calls = ui->calls();
    // Each message box call must come right after a 200 Hz beep, so a box can never be the first
    // recorded call.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == UiRecorder::Kind::MessageBox) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1].kind, UiRecorder::Kind::Beep);
            EXPECT_EQ(calls[i - 1].frequency, 200u);
        }
    }
    EXPECT_EQ(file_bytes(system_dir() / "tarvovfw0.dll"), old);
    // Copy 2 was replaced; copies 1 and 3 did not exist, so they were written without a question.
    EXPECT_NE(file_bytes(system_dir() / "tarvovfw2.dll"), old);
    EXPECT_EQ(file_bytes(system_dir() / "tarvovfw.dll"), old);
    EXPECT_EQ(file_bytes(system_dir() / "drivers" / "tarvo.sys"),
              file_bytes(source() / "tarvo.sys"));
    EXPECT_EQ(controls.statuses.back(), setup::text::kStatusInstallDone);
}

TEST_F(InstallerTest, ReinstallReplacesTheRunningService) {
    installer().OnInstall();
    ASSERT_EQ(controls.statuses.back(), setup::text::kStatusInstallDone);
    ui->clear();
    // Copies 0 and 1 exist from the first install, so with count 2 only they and the board-control
    // library are asked about, then the kernel driver.
    for (int i = 0; i < 3; ++i) {
        ui->answer(IDYES); // the two copies and the board-control library
    }
    ui->answer(IDNO); // the kernel driver image in use stays
    installer().settings.device_count = 2;
    installer().OnInstall();
    EXPECT_EQ(controls.statuses.back(), setup::text::kStatusInstallDone);
    EXPECT_EQ(service_state(), static_cast<DWORD>(SERVICE_RUNNING));
    // The running service is stopped once, cleanly, and is running again after the reinstall.
    EXPECT_EQ(platform::nt::unload_reports().size(), 1u);
    EXPECT_TRUE(platform::nt::unload_reports()[0].clean());
}

TEST_F(InstallerTest, MatchingDevicesAndInfFilesAreRemovedAndARestartOffered) {
    // Removal needs both the tick and a major version of at least 5.
    controls.ticked = true;
    installer().settings.windows_major = 5;
    // A stale record of a chip whose hardware is gone is not a present device.
    platform::pnp::DeviceRecord gone;
    // A record whose hardware is absent; removal must leave it even though its vendor matches the
    // removed chips.
    gone.device_id = "VEN_109E&DEV_0350&SUBSYS_00000000&REV_02";
    gone.instance = "3&61AAA01&0&A0";
    gone.hardware_ids = {"PCI\\VEN_109E&DEV_0350&SUBSYS_00000000&REV_02"};
    gone.bus = 0;
    gone.device = 20;
    const std::string gone_key = platform::pnp::add_device_record(gone);

    const auto inf = platform::windows_directory() / "inf";
    std::filesystem::create_directories(inf);
    // A UTF-16 little-endian file: a byte-order mark, then each ASCII character followed by a zero
    // byte; its matching id must still be found.
    std::vector<unsigned char> utf16 = {0xFF, 0xFE};
    for (char ch : std::string("[Ids]\r\n%Dev%=Install,PCI\\VEN_109E&DEV_036E&SUBSYS_0\r\n")) {
        utf16.push_back(static_cast<unsigned char>(ch));
        utf16.push_back(0);
    }
    const auto text = [](const std::string& s) {
        return std::vector<unsigned char>(s.begin(), s.end());
    };
    // The matching UTF-16 file goes with its .PNF, an upper-case name matches too, another
    // vendor's file stays, a name not ending in .inf stays, and a matching file in a
    // system-directory subfolder is removed.
    write_file(inf / "oem3.inf", utf16);
    write_file(inf / "oem3.PNF", text("compiled"));
    write_file(inf / "OEM4.INF", text("x=PCI\\VEN_109E&DEV_0878&SUBSYS_12345678"));
    write_file(inf / "oem5.inf", text("x=PCI\\VEN_8086&DEV_244E"));
    write_file(inf / "card.inf.bak", text("x=PCI\\VEN_109E&DEV_036E"));
    std::filesystem::create_directories(system_dir() / "vendor");
    write_file(system_dir() / "vendor" / "board.inf", text("PCI\\VEN_109E&DEV_036F"));
    // The single box expected is the restart question, answered Yes.
    ui->answer(IDYES); // restart
    // The restart needs the shutdown privilege, enabled here beforehand; a return of 1 means it
    // was enabled.
    ASSERT_EQ(setup::EnableTokenPrivilege("SeShutdownPrivilege", true), 1);

    installer().OnInstall();

    // Device removal happens first, before any copying status.
    EXPECT_EQ(controls.statuses.front(), setup::text::kStatusRemovingDevices);
    EXPECT_EQ(controls.statuses.back(), setup::text::kStatusInstallDone);
    EXPECT_TRUE(installer().devices_removed());
    // The four chips' records are gone; the host bridges and the stale record stay.
    const auto keys = platform::pnp::device_record_keys();
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_NE(std::find(keys.begin(), keys.end(), gone_key), keys.end());
    for (const auto& k : keys) {
        EXPECT_EQ(k.find("DEV_036E"), std::string::npos) << k;
    }
    EXPECT_FALSE(std::filesystem::exists(inf / "oem3.inf"));
    EXPECT_FALSE(std::filesystem::exists(inf / "oem3.PNF"));
    EXPECT_FALSE(std::filesystem::exists(inf / "OEM4.INF"));
    EXPECT_TRUE(std::filesystem::exists(inf / "oem5.inf"));
    EXPECT_TRUE(std::filesystem::exists(inf / "card.inf.bak"));
    EXPECT_FALSE(std::filesystem::exists(system_dir() / "vendor" / "board.inf"));

    const auto boxes = ui->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, setup::text::kRestartQuestion);
    const auto restarts = platform::token::session_end_requests();
    ASSERT_EQ(restarts.size(), 1u);
    // The session end asked for includes EWX_REBOOT, so it is a restart.
    EXPECT_EQ(restarts[0].flags & EWX_REBOOT, EWX_REBOOT);
}

// With major version 4 the tick is ignored: the status list starts with copying and no box, so no
// restart question, appears.
TEST_F(InstallerTest, NoDeviceRemovalBeforeWindows2000) {
    controls.ticked = true;
    installer().settings.windows_major = 4;
    installer().OnInstall();
    EXPECT_FALSE(installer().devices_removed());
    EXPECT_EQ(controls.statuses.front(), setup::text::kStatusCopyingFiles);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace setup_test
