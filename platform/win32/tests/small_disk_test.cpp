// The small disk: a folder whose files share a capacity. The free-space answer counts every
// file below it (also those other processes write or delete), a file call that would pass the
// capacity fails with ERROR_DISK_FULL and changes nothing, and the environment switch sets it
// for a process (a value that is no byte count leaves the real disk).
#include "core_test_support.h"
#include "temp_dir.h"

#include "platform/small_disk.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32_owners/unique_handle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SmallDisk {
    SmallDisk(const fs::path& folder, std::uint64_t bytes) {
        platform::set_small_disk(folder, bytes);
    }
    ~SmallDisk() { platform::clear_small_disk(); }
};

void Put(const fs::path& p, std::size_t bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

struct Space {
    ULONGLONG total = 0;
    ULONGLONG free = 0;
};

// The answer for `folder`; on the small disk the caller's free bytes are the disk's.
Space SpaceOf(const fs::path& folder, bool small = true) {
    ULARGE_INTEGER caller{}, total{}, total_free{};
    EXPECT_TRUE(GetDiskFreeSpaceExA(folder.string().c_str(), &caller, &total, &total_free));
    if (small) {
        EXPECT_EQ(caller.QuadPart, total_free.QuadPart);
    }
    return {total.QuadPart, caller.QuadPart};
}

win32_owners::UniqueHandle Open(const fs::path& p) {
    return win32_owners::UniqueHandle(CreateFileA(p.string().c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                  nullptr));
}

// Writes `bytes` at `offset` (through an OVERLAPPED record when `positioned`); the error code.
DWORD WriteAt(HANDLE file, std::uint32_t offset, std::size_t bytes, bool positioned) {
    const std::string data(bytes, 'y');
    DWORD done = 1234;
    OVERLAPPED at{};
    at.Offset = offset;
    if (!positioned) {
        SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN);
    }
    const BOOL ok =
        WriteFile(file, data.data(), DWORD(data.size()), &done, positioned ? &at : nullptr);
    const DWORD error = ok ? DWORD(ERROR_SUCCESS) : GetLastError();
    EXPECT_EQ(done, ok ? data.size() : 0u);
    return error;
}

TEST(SmallDisk, TheFilesBelowTheFolderShareTheCapacity) {
    const tolm_test::TempDir tmp;
    const fs::path disk = tmp / "disk";
    const fs::path elsewhere = tmp / "elsewhere";
    Put(disk / "deep" / "other-process.bin", 3000);
    Put(elsewhere / "outside.bin", 500);
    const SmallDisk small(disk, 10000);

    EXPECT_EQ(SpaceOf(disk / "deep").total, 10000u);
    EXPECT_EQ(SpaceOf(disk).free, 7000u);
    EXPECT_NE(SpaceOf(elsewhere, false).total, 10000u); // the real disk

    const fs::path file = disk / "file.bin";
    const auto handle = Open(file);
    ASSERT_TRUE(handle);
    ASSERT_EQ(WriteAt(handle.get(), 0, 6990, false), ERROR_SUCCESS);
    EXPECT_EQ(SpaceOf(disk).free, 10u);

    // Every call that would grow past the capacity fails and leaves the file as it was; a
    // change within the file's bytes needs no room.
    const struct {
        const char* what;
        std::uint32_t offset;
        std::size_t bytes;
        bool positioned;
        DWORD error;
    } writes[] = {
        {"append past the capacity", 6990, 11, false, ERROR_DISK_FULL},
        {"positioned, past the capacity", 7000, 11, true, ERROR_DISK_FULL},
        {"within the file", 100, 500, false, ERROR_SUCCESS},
        {"up to the capacity", 6985, 15, true, ERROR_SUCCESS},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        const auto size = fs::file_size(file);
        EXPECT_EQ(WriteAt(handle.get(), w.offset, w.bytes, w.positioned), w.error);
        if (w.error != ERROR_SUCCESS) {
            EXPECT_EQ(fs::file_size(file), size);
        }
    }
    EXPECT_EQ(fs::file_size(file), 7000u);
    EXPECT_EQ(SpaceOf(disk).free, 0u);
    SetFilePointer(handle.get(), 7100, nullptr, FILE_BEGIN);
    EXPECT_FALSE(SetEndOfFile(handle.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(fs::file_size(file), 7000u);
    const std::string outside = (elsewhere / "outside.bin").string();
    EXPECT_FALSE(CopyFileA(outside.c_str(), (disk / "copy.bin").string().c_str(), FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_FALSE(MoveFileExA(outside.c_str(), (disk / "moved.bin").string().c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_FALSE(fs::exists(disk / "copy.bin"));
    EXPECT_FALSE(fs::exists(disk / "moved.bin"));
    EXPECT_TRUE(fs::exists(elsewhere / "outside.bin"));
    // Files elsewhere grow as they would.
    const auto outside_file = Open(elsewhere / "grows.bin");
    EXPECT_EQ(WriteAt(outside_file.get(), 0, 20000, false), ERROR_SUCCESS);

    // Deleting frees: through the call and by another process alike.
    ASSERT_TRUE(DeleteFileA((disk / "deep" / "other-process.bin").string().c_str()));
    EXPECT_EQ(SpaceOf(disk).free, 3000u);
    EXPECT_EQ(WriteAt(handle.get(), 7000, 1000, false), ERROR_SUCCESS);
    EXPECT_TRUE(CopyFileA(outside.c_str(), (disk / "copy.bin").string().c_str(), FALSE));
    EXPECT_EQ(SpaceOf(disk).free, 1500u);
    fs::remove(file);
    EXPECT_EQ(SpaceOf(disk).free, 9500u);
}

// The helper's answers: the disk's total and free bytes, and the outcome of its write.
struct Answer {
    unsigned long long total = 0;
    unsigned long long free = 0;
    std::string write;
};

Answer RunHelper(const fs::path& folder, std::size_t bytes, const std::string& disk_bytes) {
    static int n = 0;
    core_test::Child helper(
        DISK_HELPER_PATH,
        {folder.string(), (folder / ("written" + std::to_string(++n))).string(),
         std::to_string(bytes)},
        {"TOLM_DISK_BYTES=" + disk_bytes, "TOLM_DISK_FOLDER=" + folder.string()});
    Answer a;
    std::istringstream(helper.read_line()) >> a.total >> a.free;
    a.write = helper.read_line();
    EXPECT_EQ(helper.finish(), 0);
    return a;
}

TEST(SmallDisk, TheEnvironmentSetsItForAProcess) {
    const tolm_test::TempDir tmp;
    Put(tmp / "there.bin", 1000);
    const Answer full = RunHelper(tmp.path(), 60000, "50000");
    EXPECT_EQ(full.total, 50000u);
    EXPECT_EQ(full.free, 49000u);
    EXPECT_EQ(full.write, std::to_string(ERROR_DISK_FULL));
    const Answer room = RunHelper(tmp.path(), 9000, "50000");
    EXPECT_EQ(room.free, 49000u);
    EXPECT_EQ(room.write, "written");
    EXPECT_EQ(RunHelper(tmp.path(), 0, "50000").free, 40000u);

    for (const char* bad : {"", "-5", "12abc", "0x100", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        const Answer real = RunHelper(tmp.path(), 60000, bad);
        EXPECT_GT(real.total, 0u);
        EXPECT_NE(real.total, 50000u);
        EXPECT_EQ(real.write, "written");
    }
}

} // namespace
