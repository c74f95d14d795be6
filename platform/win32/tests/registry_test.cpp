/*
 * Tests registry calls whose keys live in hive files under a temporary system root. They cover
 * byte-exact round trips of every value type, case-insensitive names that keep their first
 * spelling, enumeration order, deleting keys and whole trees, handles left open on deleted keys,
 * access rights, the machine hive's exact file bytes, damaged hives, and the path-based
 * platform::registry calls. Each test makes its own TempSystemRoot, so no keys carry over between
 * tests. Win32 handles sit in Key, which closes them at scope end and fails the test if the close
 * fails. The platform::registry calls take a Root and a backslash path and reach the same keys as
 * the Win32 calls, as the tests that write through one and read through the other show.
 */
#include "file_text.h"
#include "system_root.h"

#include "platform/paths.h"

#include "platform/registry_store.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/shlwapi.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An open key closed at scope end.
struct Key {
    // h stays null when an open or create fails, and the destructor then skips the close.
    HKEY h = nullptr;
    ~Key() {
        if (h) {
            // A close that does not succeed fails the test. Handles to deleted keys are closed
            // this way too, so closing them must still succeed.
            EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
        }
    }
};

// Sizes passed alongside these strings include the terminator, for example bytes("x") with size 2.
const BYTE* bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

} // namespace

TEST(Registry, EveryTypeRoundTripsWithItsExactBytes) {
    tolm_test::TempSystemRoot root;
    Key k;
    DWORD disposition = 0;
    // A trailing backslash is accepted, and every missing level of the path is created. The first
    // run reports REG_CREATED_NEW_KEY.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Microsoft\\Windows NT\\"
                              "CurrentVersion\\Drivers32\\",
                              0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k.h,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Stored little-endian, 0x01020304 is the {4, 3, 2, 1} of the "InstallError" row. The
    // lower-case read below checks it.
    const DWORD dword = 0x01020304;
    // Sizes include every terminator. REG_MULTI_SZ ends with two NULs, "Empty" has zero bytes, and
    // an empty name addresses the key's default value.
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"MSVIDEO", REG_SZ, {'t', 'a', 'r', 'v', 'o', 'v', 'f', 'w', '0', '.', 'd', 'l', 'l', 0}},
        {"Path", REG_EXPAND_SZ, {'%', 'S', '%', 0}},
        {"InstallError", REG_DWORD, {4, 3, 2, 1}},
        {"Blob", REG_BINARY, {0, 255, 0, 7}},
        {"List", REG_MULTI_SZ, {'a', 0, 'b', 'c', 0, 0}},
        {"Empty", REG_BINARY, {}},
        {"", REG_SZ, {'d', 0}},                    // the default value
        {"\xC8\xEC\xFF", REG_SZ, {0xC4, 0xE0, 0}}, // CP1251 name and text
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExA(k.h, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())),
                  ERROR_SUCCESS);
    }
    // Read back through a second handle, spelled in another case.
    Key r;
    // A different case and no trailing backslash still reach the same key.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "software\\MICROSOFT\\windows nt\\currentversion\\drivers32", 0,
                            KEY_READ, &r.h),
              ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // type starts at 99, so a query that left it untouched would fail the next check.
        DWORD type = 99;
        DWORD size = 0;
        // Size query without a buffer.
        ASSERT_EQ(RegQueryValueExA(r.h, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        // The buffer is 4 bytes larger and filled with 0xEE. The query must shrink size to the
        // stored length, and the resize drops the spare bytes before comparing, so an empty value
        // comes back with size 0.
        std::vector<BYTE> got(size + 4, 0xEE);
        size = DWORD(got.size());
        ASSERT_EQ(RegQueryValueExA(r.h, c.name, nullptr, nullptr, got.data(), &size),
                  ERROR_SUCCESS);
        got.resize(size);
        EXPECT_EQ(got, c.data);
    }
    DWORD value = 0;
    DWORD size = sizeof value;
    // "installerror" finds "InstallError": value names match ignoring case.
    EXPECT_EQ(RegQueryValueExA(r.h, "installerror", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, dword);
    // A buffer one byte short: ERROR_MORE_DATA with the size needed.
    BYTE small[13];
    // The stored string is 13 characters plus a NUL, 14 bytes, one more than small holds. The call
    // fails with ERROR_MORE_DATA and sets size to 14.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(r.h, "MSVIDEO", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(RegQueryValueExA(r.h, "MSVIDEO9", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is rejected with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegQueryValueExA(r.h, "MSVIDEO", nullptr, nullptr, small, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST(Registry, NamesKeepTheirCaseAndEnumerate) {
    tolm_test::TempSystemRoot root;
    Key k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Video Capture",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    // "tarvo\\Driver0" reuses the "Tarvo" key made by the first path, so only three direct subkeys
    // exist. Each s closes at the end of its iteration.
    for (const char* sub : {"Tarvo\\Driver1", "tarvo\\Driver0", "ACME", "beta"}) {
        Key s;
        ASSERT_EQ(RegCreateKeyExA(k.h, sub, 0, nullptr, 0, KEY_WRITE, nullptr, &s.h, nullptr),
                  ERROR_SUCCESS);
    }
    char name[64];
    std::vector<std::string> names;
    // Names come out sorted ignoring case: "ACME", "beta", "Tarvo". A plain byte order would put
    // "Tarvo" before "beta".
    for (DWORD i = 0; RegEnumKeyA(k.h, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ACME", "beta", "Tarvo"}));
    EXPECT_EQ(RegEnumKeyA(k.h, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
    // A 5-byte buffer cannot hold the 5 characters of "Tarvo" plus the NUL.
    EXPECT_EQ(RegEnumKeyA(k.h, 2, name, 5), ERROR_MORE_DATA); // "Tarvo" needs 6

    // Values: set order, first spelling kept, later sets replace the data.
    Key d;
    ASSERT_EQ(RegOpenKeyExA(k.h, "TARVO\\driver0", 0, KEY_ALL_ACCESS, &d.h), ERROR_SUCCESS);
    const DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueExA(d.h, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(d.h, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    // "WIDTH" matches "Width", so the data becomes 2 while the name keeps its first spelling and
    // its first position.
    ASSERT_EQ(RegSetValueExA(d.h, "WIDTH", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_SUCCESS);
    std::vector<std::pair<std::string, DWORD>> values;
    for (DWORD i = 0;; ++i) {
        // RegEnumValueA overwrites both sizes, so they are reset on each pass. The returned name
        // size excludes the NUL.
        DWORD name_size = sizeof name;
        DWORD type = 0;
        DWORD data = 0;
        DWORD data_size = sizeof data;
        const LONG r = RegEnumValueA(d.h, i, name, &name_size, nullptr, &type,
                                     reinterpret_cast<BYTE*>(&data), &data_size);
        if (r != ERROR_SUCCESS) {
            EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
            break;
        }
        EXPECT_EQ(name_size, std::strlen(name));
        values.emplace_back(name, data);
    }
    // Values enumerate in the order they were first set, unlike subkeys, which are sorted.
    EXPECT_EQ(values, (std::vector<std::pair<std::string, DWORD>>{{"Width", 2}, {"Height", 1}}));
    EXPECT_EQ(RegDeleteValueA(d.h, "height"), ERROR_SUCCESS);
    // The second delete finds nothing and gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteValueA(d.h, "height"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeletingKeysAndUsingDeletedOnes) {
    tolm_test::TempSystemRoot root;
    const char* path = "SYSTEM\\CurrentControlSet\\Services\\Tarvo\\Parameters";
    Key params;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &params.h, nullptr),
              ERROR_SUCCESS);
    Key service;
    DWORD disposition = 0;
    // The same path in lower case opens the key made above and reports REG_OPENED_EXISTING_KEY.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\services\\tarvo", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &service.h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // A key with subkeys is not deleted.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tarvo"),
              ERROR_ACCESS_DENIED);
    // The delete works through a parent handle with the child named in any case.
    EXPECT_EQ(RegDeleteKeyA(service.h, "PARAMETERS"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(service.h, "Parameters"), ERROR_FILE_NOT_FOUND);
    // An empty subkey name is refused, so a key cannot delete itself through its own handle.
    EXPECT_EQ(RegDeleteKeyA(service.h, ""), ERROR_INVALID_PARAMETER);

    // The handle to the deleted key now fails.
    const DWORD one = 1;
    // params.h stays open after its key is deleted, but writes and reads through it give
    // ERROR_KEY_DELETED.
    EXPECT_EQ(RegSetValueExA(params.h, "BreakOnEntry", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_KEY_DELETED);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(params.h, "BreakOnEntry", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    Key gone;
    // Opening the deleted path fails with ERROR_FILE_NOT_FOUND and leaves the output handle null.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &gone.h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gone.h, nullptr);
    EXPECT_EQ(RegFlushKey(service.h), ERROR_SUCCESS);
}

// SHDeleteKeyA removes every level below the key in one go; its siblings stay.
TEST(Registry, ShellDeleteRemovesTheWholeTree) {
    tolm_test::TempSystemRoot root;
    using platform::registry::Root;
    const std::string base = "SYSTEM\\CurrentControlSet\\Control\\MediaResources\\msvideo";
    // create_key builds every missing level, so the tree below "MSVIDEO.VFWWDM" goes three levels
    // deep and has a sibling "d", while "other" sits beside it.
    for (const char* sub : {"\\MSVIDEO.VFWWDM\\a\\b\\c", "\\MSVIDEO.VFWWDM\\d", "\\other"}) {
        ASSERT_EQ(platform::registry::create_key(Root::LocalMachine, base + sub), ERROR_SUCCESS);
    }
    // A value two levels down shows that SHDeleteKeyA removes keys that hold data, which
    // RegDeleteKeyA would refuse.
    ASSERT_EQ(platform::registry::set_value(Root::LocalMachine, base + "\\MSVIDEO.VFWWDM\\a\\b",
                                            "v", REG_SZ, "x", 2),
              ERROR_SUCCESS);
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_ALL_ACCESS, &key.h),
              ERROR_SUCCESS);
    // inner is opened inside the tree before it is deleted, so the handle can be checked for going
    // stale.
    Key inner;
    ASSERT_EQ(RegOpenKeyExA(key.h, "msvideo.vfwwdm\\A", 0, KEY_ALL_ACCESS, &inner.h),
              ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyA(key.h, "msvideo.vfwwdm"), ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyA(key.h, "MSVIDEO.VFWWDM"), ERROR_FILE_NOT_FOUND);
    // As with RegDeleteKeyA, an empty name gives ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SHDeleteKeyA(key.h, ""), ERROR_INVALID_PARAMETER);
    // open_key returns only a status code; no handle is kept.
    EXPECT_EQ(platform::registry::open_key(Root::LocalMachine, base + "\\MSVIDEO.VFWWDM"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::registry::open_key(Root::LocalMachine, base + "\\other"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(inner.h, "v", 0, REG_SZ, bytes("y"), 2), ERROR_KEY_DELETED);
    EXPECT_EQ(platform::registry::delete_tree(Root::LocalMachine, ""), ERROR_ACCESS_DENIED)
        << "never the hive's root";
}

TEST(Registry, AccessAndHandleChecks) {
    tolm_test::TempSystemRoot root;
    Key w;
    // w has KEY_WRITE only and r has KEY_QUERY_VALUE only. Each call below needs a right its
    // handle lacks and gets ERROR_ACCESS_DENIED, including enumerating subkeys through r.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Run", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &w.h, nullptr),
              ERROR_SUCCESS);
    Key r;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Run", 0, KEY_QUERY_VALUE, &r.h),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegSetValueExA(r.h, "Kastrel_16", 0, REG_SZ, bytes("x"), 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(r.h, "Kastrel_16"), ERROR_ACCESS_DENIED);
    char name[8];
    EXPECT_EQ(RegEnumKeyA(r.h, 0, name, sizeof name), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(w.h, "Kastrel_16", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    // A null data pointer with a nonzero size gives ERROR_NOACCESS, and nothing is stored, as the
    // following successful set shows.
    EXPECT_EQ(RegSetValueExA(w.h, "Kastrel_16", 0, REG_SZ, nullptr, 2), ERROR_NOACCESS);
    EXPECT_EQ(RegSetValueExA(w.h, "Kastrel_16", 0, REG_SZ, bytes("x"), 2), ERROR_SUCCESS);
    // The read handle finds the value under another case and reports its 2 bytes.
    EXPECT_EQ(RegQueryValueExA(r.h, "KASTREL_16", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);

    // A handle value that no call returned is refused with ERROR_INVALID_HANDLE.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12344));
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    HKEY out = nullptr;
    // HKEY_CLASSES_ROOT is refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    // Closing a predefined root reports success.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // Names past the limits are refused.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, std::string(256, 'k').c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST(Registry, HiveFileLayout) {
    tolm_test::TempSystemRoot root;
    Key k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    // k is still open when the file is read, so each change is already on disk without any close.
    // The whole file is compared, so any change to the encoding breaks this table.
    ASSERT_EQ(RegSetValueExA(k.h, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    // Header (magic, format 1, generation 2 after two writes, payload size, CRC-32), then the
    // root key with one subkey "Software" holding "Tarvo" with the value "Count".
    const std::vector<BYTE> expected = {
        0x54, 0x4F, 0x4C, 0x4D, 0x48, 0x49, 0x56, 0x45, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0xDF, 0x3D, 0xD7, 0x24, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x53, 0x6F, 0x66, 0x74, 0x77,
        0x61, 0x72, 0x65, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x54, 0x61,
        0x72, 0x76, 0x6F, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x43, 0x6F, 0x75, 0x6E, 0x74, 0x04,
        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(tolm_test::ReadBytes(root.path() / "registry" / "machine.hive"), expected);
    EXPECT_FALSE(fs::exists(root.path() / "registry" / "user.hive")); // untouched hive
}

TEST(Registry, CorruptHiveIsReportedAndLeftAlone) {
    tolm_test::TempSystemRoot root;
    Key k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    const fs::path hive = root.path() / "registry" / "machine.hive";
    // good is the valid file right after the key was created; it is put back at the end.
    std::vector<BYTE> good = tolm_test::ReadBytes(hive);

    // The cases are bytes that are not a hive, a file 3 bytes short, a single flipped bit in the
    // last byte with the length unchanged, and an empty file.
    struct Damage {
        const char* what;
        std::vector<BYTE> bytes;
    } damages[] = {
        {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'h', 'i', 'v', 'e'}},
        {"truncated", std::vector<BYTE>(good.begin(), good.end() - 3)},
        {"flipped bit",
         [&] {
             auto b = good;
             b.back() ^= 0x10;
             return b;
         }()},
        {"empty", {}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each damage replaces the file, and stderr is captured to check that the message names
        // the problem and the hive path.
        tolm_test::WriteBytes(hive, d.bytes);
        testing::internal::CaptureStderr();
        Key r;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &r.h),
                  ERROR_REGISTRY_CORRUPT);
        // k was opened while the file was good, yet writing through it now fails, so the damaged
        // file is noticed without reopening the key.
        EXPECT_EQ(RegSetValueExA(k.h, "x", 0, REG_SZ, bytes("y"), 2), ERROR_REGISTRY_CORRUPT);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("corrupt"), std::string::npos);
        EXPECT_NE(err.find(hive.string()), std::string::npos);
        // The failed calls must not overwrite the damaged file.
        EXPECT_EQ(tolm_test::ReadBytes(hive), d.bytes); // not replaced
    }
    // The other hive is unaffected; a restored file works again.
    Key user;
    // The user hive is separate and keeps working while the machine hive is damaged.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &user.h, nullptr),
              ERROR_SUCCESS);
    tolm_test::WriteBytes(hive, good);
    // After the good bytes are written back, the old handle k works again.
    EXPECT_EQ(RegSetValueExA(k.h, "x", 0, REG_SZ, bytes("y"), 2), ERROR_SUCCESS);
}

TEST(RegistryStore, PathCallsForTheKernelStandIn) {
    tolm_test::TempSystemRoot root;
    namespace reg = platform::registry;
    // from_kernel_path splits a "\\REGISTRY\\Machine" path into a Root and the path below it. The
    // "User" path and the bare "\\Registry" yield nothing.
    const auto where =
        reg::from_kernel_path("\\REGISTRY\\Machine\\System\\CurrentControlSet\\Services\\Tarvo");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->first, reg::Root::LocalMachine);
    EXPECT_EQ(where->second, "System\\CurrentControlSet\\Services\\Tarvo");
    EXPECT_FALSE(reg::from_kernel_path("\\Registry\\User\\S-1"));
    EXPECT_FALSE(reg::from_kernel_path("\\Registry"));

    const std::string dev = where->second + "\\Devices\\TarvoDevice\\0";
    bool created = false;
    // created reports whether the key was new: true the first time, false on the repeat.
    ASSERT_EQ(reg::create_key(where->first, dev, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(reg::create_key(where->first, dev, &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    const DWORD code = 1003;
    ASSERT_EQ(reg::set_value(where->first, dev, "InstallError", REG_DWORD, &code, 4),
              ERROR_SUCCESS);
    ASSERT_EQ(reg::set_value(where->first, dev, "ErrorStatus", REG_DWORD, &code, 4), ERROR_SUCCESS);

    // The same value through the Win32 calls, spelled as the installer does.
    Key k;
    // Upper-case "SYSTEM" and a trailing backslash reach the key made through create_key.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Services\\Tarvo\\Devices\\TarvoDevice\\0\\",
                            0, KEY_READ, &k.h),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = 4;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(k.h, "InstallError", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 1003u);

    reg::KeyInfo info;
    ASSERT_EQ(reg::key_info(where->first, dev, info), ERROR_SUCCESS);
    EXPECT_EQ(info.values, 2u);
    // The longest value name is "InstallError" at 12 characters, against 11 for "ErrorStatus", and
    // both values hold 4 bytes.
    EXPECT_EQ(info.max_value_name, 12u);
    EXPECT_EQ(info.max_value_data, 4u);
    reg::Value v;
    // Index 1 is the second value set, so values here also keep their set order; index 2 is past
    // the end.
    EXPECT_EQ(reg::enum_value(where->first, dev, 1, v), ERROR_SUCCESS);
    EXPECT_EQ(v.name, "ErrorStatus");
    EXPECT_EQ(reg::enum_value(where->first, dev, 2, v), ERROR_NO_MORE_ITEMS);
    std::string sub;
    // The lower-case "devices" path finds the key, and the name comes back in its stored spelling.
    EXPECT_EQ(reg::enum_key(where->first, where->second + "\\devices", 0, sub), ERROR_SUCCESS);
    EXPECT_EQ(sub, "TarvoDevice");
    // For the same missing key, query_value gives ERROR_KEY_DELETED while open_key gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(reg::query_value(where->first, dev + "\\none", "x", v), ERROR_KEY_DELETED);
    EXPECT_EQ(reg::open_key(where->first, dev + "\\none"), ERROR_FILE_NOT_FOUND);
    // An empty path would name the hive's root, and deleting it is refused with
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(reg::delete_key(where->first, ""), ERROR_ACCESS_DENIED);
    // Nesting beyond 512 levels is refused before anything is written.
    std::string deep;
    // 513 levels of "k\\" is one more than the 512 allowed.
    for (int i = 0; i < 513; ++i) {
        deep += "k\\";
    }
    EXPECT_EQ(reg::create_key(reg::Root::CurrentUser, deep), ERROR_INVALID_PARAMETER);
}
