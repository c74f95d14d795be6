/*
 * Tests Win32 file calls against a temporary system root: moving and replacing files, removing
 * directories, changing and reading the current folder, building full path names, cutting and
 * growing files, and querying disk space. Each test builds its tree with tolm_test::TempSystemRoot
 * and the WriteText/ReadText helpers. It then calls the A functions with names formed by `root /
 * name`. Each call is checked on both its return value and GetLastError, and the result on disk is
 * checked through std::filesystem. Names are matched ignoring case and either separator. Tests
 * that change the current folder save it first and restore it at the end.
 */
#include "system_root.h"

#include "platform/paths.h"

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handleapi.h"

#include <fstream>
#include "file_text.h"

#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using tolm_test::ReadText;
using tolm_test::WriteText;

// Without MOVEFILE_REPLACE_EXISTING an existing target is refused and both files stay as they
// were; with the flag the target takes the source's bytes and the source name disappears.
TEST(FileMoves, MoveFileExReplacesOnlyWhenAsked) {
    tolm_test::TempSystemRoot root;
    WriteText(root.path() / "new.tmp", "new");
    WriteText(root.path() / "Data.bin", "old");
    fs::create_directories(root.path() / "folder");

    const DWORD through = MOVEFILE_WRITE_THROUGH;
    // "data.BIN" matches the existing "Data.bin", so this counts as a collision, not as a new
    // file.
    EXPECT_FALSE(MoveFileExA((root / "new.tmp").c_str(), (root / "data.BIN").c_str(), through));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadText(root.path() / "Data.bin"), "old");
    // Names match ignoring case and either separator; the existing name keeps its case.
    const std::string target = root.path().string() + "\\DATA.bin";
    // The source spelled "NEW.TMP" still finds "new.tmp", and the target string is built by hand
    // with a backslash, so both matching rules are exercised in one call.
    ASSERT_TRUE(MoveFileExA((root / "NEW.TMP").c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | through));
    EXPECT_EQ(ReadText(root.path() / "Data.bin"), "new");
    EXPECT_FALSE(fs::exists(root.path() / "new.tmp"));

    // Each row gives a source, a target, flags and the error left behind. A missing source gives
    // FILE_NOT_FOUND, and a missing folder on either side gives PATH_NOT_FOUND. A file never
    // replaces a directory, even with REPLACE_EXISTING, which gives ACCESS_DENIED.
    struct Case {
        const char* from;
        const char* to;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {"missing", "x", 0, ERROR_FILE_NOT_FOUND},
        {"nowhere/missing", "x", 0, ERROR_PATH_NOT_FOUND},
        {"Data.bin", "folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"Data.bin", "nowhere/x", 0, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // The error is cleared first so that a code left by an earlier call cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_FALSE(MoveFileExA((root / c.from).c_str(), (root / c.to).c_str(), c.flags))
            << c.from << " -> " << c.to;
        EXPECT_EQ(GetLastError(), c.error) << c.from << " -> " << c.to;
    }
    // A folder moves to a new name.
    ASSERT_TRUE(MoveFileExA((root / "FOLDER").c_str(), (root / "moved").c_str(), 0));
    EXPECT_TRUE(fs::is_directory(root.path() / "moved"));
}

// RemoveDirectoryA deletes only an empty directory. A non-empty one gives ERROR_DIR_NOT_EMPTY, a
// file gives ERROR_DIRECTORY, and a missing name gives ERROR_FILE_NOT_FOUND.
TEST(FileMoves, RemoveDirectoryOnlyWhenEmpty) {
    tolm_test::TempSystemRoot root;
    fs::create_directories(root.path() / "Archive" / "Day");
    WriteText(root.path() / "file", "x");
    EXPECT_FALSE(RemoveDirectoryA((root / "archive").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA((root / "file").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(RemoveDirectoryA((root / "missing").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The child goes first, named in mixed case with a backslash; only then is "Archive" empty and
    // removable.
    EXPECT_TRUE(RemoveDirectoryA((root / "ARCHIVE\\day").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((root / "archive").c_str()));
    EXPECT_FALSE(fs::exists(root.path() / "Archive"));
}

TEST(FileMoves, CurrentFolderResolvesRelativeNames) {
    tolm_test::TempSystemRoot root;
    const fs::path before = fs::current_path();
    fs::create_directories(root.path() / "Bin");
    WriteText(root.path() / "Bin" / "tolm.lng", "lines");

    ASSERT_TRUE(SetCurrentDirectoryA((root / "bin").c_str()));
    char buffer[MAX_PATH];
    // n excludes the terminator, and the stored folder is canonical with the case on disk, so it
    // reads ".../Bin" even though "bin" was passed.
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    const std::string here = fs::canonical(root.path() / "Bin").string();
    EXPECT_EQ(std::string(buffer, n), here);
    // A buffer exactly the length of the path has no room for the NUL, so the call copies nothing
    // and returns the size needed, length + 1.
    EXPECT_EQ(GetCurrentDirectoryA(DWORD(here.size()), buffer), here.size() + 1);
    // Relative names resolve against the new current folder ignoring case, including a detour
    // through "..".
    EXPECT_EQ(GetFileAttributesA("TOLM.LNG") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA("..\\bin\\tolm.lng") & FILE_ATTRIBUTE_DIRECTORY, 0u);

    EXPECT_FALSE(SetCurrentDirectoryA("tolm.lng"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The folder is restored so that later tests do not resolve names against this temporary root.
    fs::current_path(before);
}

TEST(FileMoves, GetFullPathNameAIsLexicalAgainstTheCurrentFolder) {
    tolm_test::TempSystemRoot root;
    const fs::path before = fs::current_path();
    fs::create_directories(root.path() / "Bin");
    ASSERT_TRUE(SetCurrentDirectoryA((root / "bin").c_str()));
    const std::string here = fs::current_path().string();
    // Expected paths use '/'. "." is dropped and ".." removes the previous part without looking at
    // the disk, so "..\\Arch\\.\\day\\" under <root>/Bin gives <root>/Arch/day/. That result keeps
    // its trailing separator and has no file part. "/a//b/../c" is already absolute: "//"
    // collapses and it gives "/a/c". Missing folders make no difference.
    struct Case {
        std::string name;
        std::string full;
        const char* file_part; // null: none
    } cases[] = {
        {"tolm.lng", here + "/tolm.lng", "tolm.lng"},
        {"..\\Arch\\.\\day\\", fs::path(here).parent_path().string() + "/Arch/day/", nullptr},
        {"/a//b/../c", "/a/c", "c"},
        {"missing\\x.dat", here + "/missing/x.dat", "x.dat"},
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        // part starts non-null so that a null result proves the call cleared it.
        LPSTR part = buffer;
        const DWORD n = GetFullPathNameA(c.name.c_str(), sizeof buffer, buffer, &part);
        EXPECT_EQ(std::string(buffer, n), c.full) << c.name;
        EXPECT_EQ(part ? std::string(part) : "(none)", c.file_part ? c.file_part : "(none)");
        // A buffer of n chars lacks room for the terminator, so the call returns n + 1.
        EXPECT_EQ(GetFullPathNameA(c.name.c_str(), n, buffer, nullptr), n + 1) << "too small";
    }
    SetLastError(0);
    // An empty name fails with ERROR_INVALID_NAME before any buffer is touched, so a null buffer
    // is acceptable here.
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    fs::current_path(before);
}

TEST(FileMoves, SetEndOfFileCutsAndExtendsAtThePosition) {
    tolm_test::TempSystemRoot root;
    // Share mode 0 is used, so the handle is closed before the file is read back or reopened.
    const HANDLE f =
        CreateFileA((root / "log.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(f, "0123456789", 10, &done, nullptr));
    // SetEndOfFile acts at the current position: at 4 it cuts "0123456789" down to "0123".
    ASSERT_EQ(SetFilePointer(f, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(f));
    EXPECT_EQ(GetFileSize(f, nullptr), 4u);
    LONG high = 0;
    // With high = 0 the offset is 100 and the low half is returned. Ending the file there grows it
    // to 100 bytes, and the added bytes read back as zero.
    ASSERT_EQ(SetFilePointer(f, 100, &high, FILE_BEGIN), 100u);
    ASSERT_TRUE(SetEndOfFile(f));
    EXPECT_EQ(GetFileSize(f, nullptr), 100u);
    ASSERT_TRUE(FlushFileBuffers(f));
    CloseHandle(f);
    EXPECT_EQ(ReadText(root.path() / "log.txt").substr(0, 5), std::string("0123\0", 5));

    const HANDLE ro = CreateFileA((root / "log.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    // A read-only handle lacks write access and gives ACCESS_DENIED; a null handle gives
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetEndOfFile(ro));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(ro);
    EXPECT_FALSE(SetEndOfFile(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(FileMoves, DiskFreeSpaceOfTheFolder) {
    tolm_test::TempSystemRoot root;
    ULARGE_INTEGER caller{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(root.path().string().c_str(), &caller, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // Bytes free to the caller never exceed the total free bytes, which never exceed the volume
    // size.
    EXPECT_LE(caller.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // A null directory is accepted, and any output the caller does not want may be null.
    EXPECT_TRUE(GetDiskFreeSpaceExA(nullptr, &caller, nullptr, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExA((root / "missing").c_str(), &caller, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

} // namespace
