/*
 * Helpers for the capture-driver tests: they put the driver copy, kernel image and help file in
 * place, create and query the "Tarvo" kernel-driver service through the service control manager,
 * and read and write REG_DWORD values under each copy's per-user key. DriverFixture makes a fresh
 * system root for each test, and its destructor resets the simulated kernel and deletes that root.
 * Channel wraps one installable-driver handle: it is opened either with VIDEO_OPEN_PARMS or with
 * none, messages go through send and configure, and close runs at most once.
 */
#include "driver_fixture.h"

#include "platform/clock.h"
#include "platform/nt_kernel.h"
#include "platform/paths.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace capdrv_test {

// Copies the built driver from TARVOVFW_PATH with its device digit patched.
std::filesystem::path install_copy(const std::string& file, int digit) {
    return vfw_test::install_driver_copy(TARVOVFW_PATH, file, digit);
}

static std::filesystem::path kernel_image_path() {
    return platform::system_directory() / "drivers" / "Tarvo.sys";
}

void install_kernel_image(const char* image) {
    // The drivers folder may not exist yet in a fresh root, and copy_file needs it; overwrite lets
    // a test replace the image.
    std::filesystem::create_directories(platform::system_directory() / "drivers");
    std::filesystem::copy_file(image, kernel_image_path(),
                               std::filesystem::copy_options::overwrite_existing);
}

void install_help_file() {
    std::filesystem::copy_file(BT878_HELP_PATH, platform::system_directory() / "bt878.txt",
                               std::filesystem::copy_options::overwrite_existing);
}

void create_service(DWORD start) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    // Without the manager nothing can be created; a failed CreateServiceA logs GetLastError but
    // still closes the manager handle.
    ASSERT_NE(manager, nullptr);
    const std::string image = kernel_image_path().string();
    SC_HANDLE service = CreateServiceA(manager, "Tarvo", "Tarvo", SERVICE_ALL_ACCESS,
                                       SERVICE_KERNEL_DRIVER, start, SERVICE_ERROR_NORMAL,
                                       image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(service, nullptr) << GetLastError();
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

DWORD service_state() {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, "Tarvo", SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    // 0 stands for "no such service or no status"; SERVICE_STOPPED is 1, so 0 never collides with
    // a real state.
    const DWORD state =
        service != nullptr && QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
}

DWORD service_start_type() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tarvo", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        // 0xFFFFFFFF marks a missing service key, e.g. before the first open has registered the
        // driver.
        return 0xFFFFFFFF;
    }
    DWORD type = 0, value = 0xFFFFFFFF, size = sizeof value;
    RegQueryValueExA(key, "Start", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return value;
}

static std::string user_key(int index) {
    // Index 0 gives ...\Tarvo\Driver0, the key the settings tests also open directly.
    return "Software\\Microsoft\\Multimedia\\Video Capture\\Tarvo\\Driver" + std::to_string(index);
}

long long user_value(int index, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, user_key(index).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return -1;
    }
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG e =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // Missing key, missing value, a value longer than four bytes and any non-DWORD type all read
    // as -1.
    return e == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
}

void set_user_value(int index, const char* name, DWORD value) {
    HKEY key = nullptr;
    // The key is created if needed, so values can be planted before the driver has ever opened.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, user_key(index).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

DriverFixture::DriverFixture() {
    root_ = vfw_test::make_system_root("tolm-capdrv");
    // Clears unload reports left by earlier tests.
    platform::nt::clear_unload_reports();
}

DriverFixture::~DriverFixture() {
    // The kernel is reset before the root goes; the error_code form keeps remove_all from throwing
    // in a destructor.
    platform::nt::reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

Channel::Channel(LPCWSTR file, DWORD channel) {
    parms_.dwSize = sizeof parms_;
    parms_.fccType = mmioFOURCC('v', 'c', 'a', 'p');
    parms_.dwVersion = VIDEOAPIVERSION;
    parms_.dwFlags = channel;
    // 0xEEEE is preset so error() shows whether the driver wrote dwError; parms_ is a member, so
    // the pointer passed to OpenDriver stays valid as long as the Channel.
    parms_.dwError = 0xEEEE;
    handle_ = OpenDriver(file, nullptr, reinterpret_cast<LPARAM>(&parms_));
}

std::unique_ptr<Channel> Channel::configuration(LPCWSTR file) {
    auto c = std::make_unique<Channel>();
    // An lParam of 0 makes this the configuration open, with no channel flags.
    c->handle_ = OpenDriver(file, nullptr, 0);
    return c;
}

LRESULT Channel::configure(UINT msg, DWORD flags, void* data1, DWORD size1, void* data2,
                           DWORD size2, DWORD* ret) const {
    DWORD dummy = 0;
    // lpdwReturn always points somewhere writable: the caller's ret, or else a local dummy.
    VIDEOCONFIGPARMS c{ret != nullptr ? ret : &dummy, data1, size1, data2, size2};
    return send(msg, flags, reinterpret_cast<LPARAM>(&c));
}

LRESULT Channel::close() {
    // Calling close again, explicitly or from the destructor, does nothing and returns 0.
    if (handle_ == nullptr) {
        return 0;
    }
    const LRESULT r = CloseDriver(handle_, 0, 0);
    handle_ = nullptr;
    return r;
}

} // namespace capdrv_test
