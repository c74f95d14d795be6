// The Install operation.
#include "installer.h"

#include "device_cleanup.h"
#include "installer_support.h"
#include "names.h"
#include "registry_tree.h"
#include "string_search.h"
#include "texts.h"

#include <win32/restart.h>
#include <win32/shlwapi.h>
#include <win32/winsvc.h>

#include <memory>
#include <new>
#include <win32_owners/unique_handle.h>
#include <win32_owners/reg_key.h>
#include <win32_owners/sc_handle.h>

namespace setup {

using win32_owners::RegKey;
using win32_owners::ScHandle;
using win32_owners::UniqueHandle;

// Used for every error in the install path: it beeps and puts the text on the status line rather
// than in a message box, so the caller still has to return false or stop on its own.
void Installer::fail(const std::string& text) {
    error_beep();
    status(text);
}

int Installer::ask(const std::string& text) {
    question_beep();
    return MessageBoxA(controls_.window(), text.c_str(), text::kCaptionAttention, MB_YESNO);
}

void Installer::tell(const std::string& text, const char* caption) {
    MessageBoxA(controls_.window(), text.c_str(), caption, MB_OK);
}

void Installer::offer_restart() {
    // A restart is offered only when the major Windows version is above 4, a device removal during
    // this run reported something removed, and the user answers Yes.
    if (settings.windows_major > 4 && devices_removed_ && ask(text::kRestartQuestion) == IDYES) {
        ExitWindowsEx(EWX_REBOOT, 0);
    }
}

void Installer::remove_devices() {
    status(text::kStatusRemovingDevices);
    // The OR keeps a true left by an earlier call, so a later removal that finds nothing cannot
    // clear it; PurgeDeviceInfs runs whatever the count was.
    devices_removed_ = RemoveMatchingDevices(settings.pci_ids) != 0 || devices_removed_;
    PurgeDeviceInfs(settings.pci_ids);
}

void Installer::OnInstall() {
    devices_removed_ = false;
    // All three buttons stay disabled while the steps run; afterwards only Remove and Exit are
    // enabled again, so Install stays disabled after a run whether it succeeded or failed.
    controls_.enable_button(Button::Install, false);
    controls_.enable_button(Button::Remove, false);
    controls_.enable_button(Button::Exit, false);

    // Devices are removed only when the box is ticked and the major Windows version is above 4;
    // otherwise the copy starts at once.
    if (controls_.remove_devices_ticked() && settings.windows_major > 4) {
        remove_devices();
    }
    status(text::kStatusCopyingFiles);
    const std::string system_dir = system_directory_slash();
    // The && chain stops at the first failed copy, which has already reported itself through fail,
    // and the registry and service steps are then skipped.
    if (copy_capture_driver(system_dir) &&
        copy_system_file(names::kBoardControl, system_dir + names::kBoardControl) &&
        copy_system_file(names::kKernelDriver,
                         system_dir + names::kDriversFolder + names::kKernelDriver)) {
        Sleep(1000);
        status(text::kStatusRegistry);
        if (write_registry()) {
            install_service();
        }
    }
    controls_.enable_button(Button::Remove, true);
    controls_.enable_button(Button::Exit, true);
}

// Reads the capture driver library and writes one copy per device, each with its device digit
// at the end of its file description.
bool Installer::copy_capture_driver(const std::string& system_dir) {
    UniqueHandle source(CreateFileA(names::kCaptureSource, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source.valid()) {
        fail(text::kSourceNotFound);
        return false;
    }
    const DWORD size = GetFileSize(source.get(), nullptr);
    // Sizes from 0 to 999 bytes are rejected as damaged, as is a size the call could not return.
    if (size == INVALID_FILE_SIZE || size <= 999) {
        fail(text::kSourceDamaged);
        return false;
    }
    // The nothrow form of new yields null instead of throwing, so a failed allocation becomes the
    // "no memory" status instead of ending the program.
    std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[size]);
    if (!image) {
        fail(text::kNoMemory);
        return false;
    }
    DWORD read = 0;
    // A short read is treated like a failed one, so the image is never patched or copied
    // half-filled.
    if (!ReadFile(source.get(), image.get(), size, &read, nullptr) || read < size) {
        fail(text::kSourceReadError);
        return false;
    }
    const SearchResult description = FindWideString(image.get(), size, names::kFileDescription);
    if (!description.found) {
        fail(text::kSourceNoDescription);
        return false;
    }
    for (int i = 0; i < settings.device_count; ++i) {
        // The same buffer is patched in place for each copy: with three devices, the byte at
        // description.position becomes '0', '1' and then '2' before the respective write.
        image[description.position] = static_cast<unsigned char>('0' + i);
        const std::string destination = format(names::kCaptureCopy, system_dir.c_str(), i);
        // An existing copy whose replacement the user declines is skipped, and the loop goes on
        // with the next device rather than failing.
        if (GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES &&
            ask(format(text::kCopyExistsReplace, destination.c_str())) == IDNO) {
            continue;
        }
        UniqueHandle copy(CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        // A short write counts as a failure too; the first copy that cannot be written ends the
        // whole copy step.
        if (!copy.valid() || !WriteFile(copy.get(), image.get(), size, &written, nullptr) ||
            written != size) {
            // The copy is at fault here (locked by a running program, a folder in its place,
            // a full disk), not the source: name the copy and the system's reason.
            const DWORD error = GetLastError();
            fail(format(text::kCopyError, format(names::kCaptureCopyName, i).c_str(),
                        static_cast<int>(error)));
            return false;
        }
    }
    return true;
}

// Copies a file from the current folder without overwriting, asking before a replacement.
bool Installer::copy_system_file(const char* name, const std::string& destination) {
    // TRUE makes CopyFileA refuse to overwrite, so an existing target is seen as ERROR_FILE_EXISTS
    // or ERROR_ALREADY_EXISTS and the user is asked.
    if (CopyFileA(name, destination.c_str(), TRUE)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        fail(format(text::kFileNotFound, name));
        return false;
    }
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        if (ask(format(text::kSystemFileExistsReplace, name)) == IDNO) {
            // Declining the replacement still counts as success: the existing file is kept and the
            // install goes on.
            return true;
        }
        // FALSE lets this second copy overwrite the target the user agreed to replace.
        if (CopyFileA(name, destination.c_str(), FALSE)) {
            return true;
        }
        const DWORD again = GetLastError();
        fail(format(text::kCopyError, name, static_cast<int>(again)));
        return false;
    }
    fail(format(text::kCopyError, name, static_cast<int>(error)));
    return false;
}

// Removes the WDM capture registration and registers each copy in its slot.
bool Installer::write_registry() {
    {
        // The inner block closes the msvideo key as soon as its cleanup is done; both deletes
        // ignore their results, so a missing value or subkey is not an error.
        RegKey msvideo;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, names::kMsvideoResources, 0, KEY_ALL_ACCESS,
                          msvideo.out()) == ERROR_SUCCESS) {
            RegDeleteValueA(msvideo.get(), names::kVfwWdm);
            SHDeleteKeyA(msvideo.get(), names::kVfwWdm);
        }
    }
    for (int i = 0; i < settings.device_count; ++i) {
        const std::string file = format(names::kCaptureCopyName, i);
        RegKey drivers32;
        DWORD disposition = 0;
        // A failure to open Drivers32 or to set the slot value aborts the whole registry step with
        // its error code.
        LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, names::kDrivers32, 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, drivers32.out(),
                                 &disposition);
        if (e == ERROR_SUCCESS) {
            // The length passed includes the terminating null that REG_SZ data is stored with.
            e = RegSetValueExA(drivers32.get(), slot_value_name(settings.first_slot + i).c_str(), 0,
                               REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                               static_cast<DWORD>(file.size() + 1));
        }
        if (e != ERROR_SUCCESS) {
            fail(format(text::kRegistryWriteError, static_cast<int>(e)));
            return false;
        }
        RegKey desc;
        e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, names::kDriversDesc, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, desc.out(),
                            &disposition);
        if (e == ERROR_SUCCESS) {
            const std::string text = format(names::kDriverDescription, settings.first_slot + i);
            e = RegSetValueExA(desc.get(), file.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1));
        }
        // A failed description write is only reported in a box; the loop still goes on, and the
        // step returns true.
        if (e != ERROR_SUCCESS) {
            error_beep();
            tell(format(text::kRegistryMinorError, static_cast<int>(e)), "Error");
        }
    }
    return true;
}

void Installer::install_service() {
    Sleep(1000);
    status(text::kStatusInstallingDriver);
    char system[256] = {};
    const UINT length = GetSystemDirectoryA(system, sizeof system);
    // GetSystemDirectoryA returns the length without the null when the path fits and a larger
    // number when it does not; a failure returns 0, so both cases leave the image path as just the
    // tail.
    const std::string image =
        (length < sizeof system ? std::string(system, length) : std::string()) +
        names::kImagePathTail;

    ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        fail(format(text::kServiceRegisterError, static_cast<int>(GetLastError())));
        return;
    }
    {
        ScHandle old(OpenServiceA(manager.get(), names::kServiceName, SERVICE_ALL_ACCESS));
        if (old) {
            SERVICE_STATUS state{};
            if (!QueryServiceStatus(old.get(), &state)) {
                fail(format(text::kServiceQueryErrorInstall, static_cast<int>(GetLastError())));
                return;
            }
            // Only an existing kernel-driver service of this name is stopped and deleted; a
            // running one that refuses to stop ends the install.
            if (state.dwServiceType == SERVICE_KERNEL_DRIVER) {
                if (state.dwCurrentState == SERVICE_RUNNING &&
                    !ControlService(old.get(), SERVICE_CONTROL_STOP, &state)) {
                    fail(text::kServiceStopErrorInstall);
                    return;
                }
                const SC_LOCK lock = lock_service_database(manager.get());
                DeleteService(old.get());
                // The service goes once its last handle is closed; the create below needs that.
                old.reset();
                UnlockServiceDatabase(lock);
                Sleep(1000);
            }
        }
    }
    const SC_LOCK lock = lock_service_database(manager.get());
    ScHandle service(CreateServiceA(manager.get(), names::kServiceName, names::kServiceName,
                                    SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                                    SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr,
                                    nullptr, nullptr));
    // The error is read before UnlockServiceDatabase, which could otherwise overwrite the thread's
    // last error.
    const DWORD create_error = GetLastError();
    UnlockServiceDatabase(lock);
    if (!service) {
        fail(format(text::kServiceRegisterError, static_cast<int>(create_error)));
        return;
    }
    // When the start fails, the per-device values explain why; the buttons are then left as
    // OnInstall re-enables them.
    if (!StartServiceA(service.get(), 0, nullptr)) {
        report_start_failure(GetLastError());
        return;
    }
    report_missing_devices();
    Sleep(1000);
    status(text::kStatusInstallDone);
    done_beep();
    controls_.enable_button(Button::Remove, true);
    controls_.enable_button(Button::Exit, true);
    offer_restart();
}

void Installer::report_missing_devices() {
    // When device 0 reports 1003 or 1, one message covers all devices and the others are not
    // checked; the loop starts at 1 because device 0 was already looked at.
    const std::int32_t first = ReadDeviceValue(0, "InstallError", 0);
    if (first == 1003 || first == 1) {
        tell(text::kNoCaptureDevices, text::kCaptionAttention);
        return;
    }
    for (int i = 1; i < settings.device_count; ++i) {
        if (ReadDeviceValue(i, "InstallError", 0) == 1) {
            tell(format(text::kCaptureDeviceMissing, i), text::kCaptionAttention);
        }
    }
}

void Installer::report_start_failure(DWORD error) {
    // Only the first device with a nonzero InstallError gets a box; the break stops after it, and
    // the general start error is shown in every case.
    for (int i = 0; i < settings.device_count; ++i) {
        const std::int32_t code = ReadDeviceValue(i, "InstallError", 0);
        if (code == 0) {
            continue;
        }
        const unsigned status_word = static_cast<unsigned>(ReadDeviceValue(i, "ErrorStatus", 0));
        std::string box;
        switch (code) {
        case 1002:
            box = format(text::kDeviceConflict, i, status_word);
            break;
        case 1003:
            box = format(text::kDeviceNotFound, i);
            break;
        case 1004:
            // Only the low byte of InstallInterrupt is shown: a value of 0x10B is reported as 11.
            box =
                format(text::kNoFreeInterrupt, i, ReadDeviceValue(i, "InstallInterrupt", 0) & 0xFF);
            break;
        case 1005:
            box = format(text::kDeviceInitError, i, status_word);
            break;
        case 1006:
            box = format(text::kNoRegisterMemory, i, status_word);
            break;
        default:
            box = format(text::kDeviceCreateError, i, status_word);
            break;
        }
        tell(box, text::kCaptionAttention);
        break;
    }
    fail(format(text::kServiceStartError, static_cast<int>(error)));
}

} // namespace setup
