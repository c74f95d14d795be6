/*
 * Tests two things: the resource block format that res::serialise writes and res::parse reads
 * back, and the Win32 version-information and string-resource calls made against the test module.
 * find_wide locates a UTF-16LE string in a raw file image. version_info fetches a file's whole
 * version block. query_text reads one string value from that block and checks the length reported
 * for it. The patched-copy test edits one character in a copy of the module's bytes. It then
 * checks that the copy, the original and the copy loaded by handle each report their own text.
 */
#include "core_test_support.h"
#include "file_text.h"
#include "temp_dir.h"
#include "resource_format.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace fs = std::filesystem;
namespace res = platform::resources;

namespace {

const char kDescription[] = "MSVIDEO: Orvik Video Capture Driver Device0";

using tolm_test::ReadBytes;
using tolm_test::WriteBytes;

// Offset of the last character's low byte of `text` as UTF-16LE at an even offset, or -1.
long find_wide(const std::vector<std::uint8_t>& image, const char* text) {
    // Only even offsets are tried, and each character must match as its low byte followed by a
    // zero high byte. The result points at the last character so the caller can overwrite it: "Ab"
    // starting at offset 10 returns 12.
    const std::size_t n = std::strlen(text);
    // The bound at + 2n <= size keeps every read of image[at + 2i + 1] inside the vector.
    for (std::size_t at = 0; at + 2 * n <= image.size(); at += 2) {
        std::size_t i = 0;
        while (i < n && image[at + 2 * i] == std::uint8_t(text[i]) && image[at + 2 * i + 1] == 0) {
            ++i;
        }
        if (i == n) {
            return long(at + 2 * (n - 1));
        }
    }
    return -1;
}

// Version information of a file as GetFileVersionInfoA hands it out.
std::vector<std::uint8_t> version_info(const std::string& file) {
    // Starting the handle at 1 lets the next check prove that the call wrote zero into it.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> data(size);
    // A size of zero is tested before the second call. On failure an empty vector is returned
    // after the failure has been recorded.
    if (size == 0 || !GetFileVersionInfoA(file.c_str(), 0, size, data.data())) {
        ADD_FAILURE() << "no version information in " << file;
        return {};
    }
    return data;
}

std::string query_text(const std::vector<std::uint8_t>& info, const char* path) {
    LPVOID p = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(info.data(), path, &p, &len)) {
        return "<none>";
    }
    EXPECT_EQ(len, std::strlen(static_cast<const char*>(p)) + 1) << "length counts the zero";
    return static_cast<const char*>(p);
}

TEST(ResourceBlock, SerialisedLayoutIsByteExact) {
    res::Block b;
    b.translations = {{0x0409, 0x04E4}};
    b.version_texts = {{{0x0409, 0x04E4}, u"Ab", u"C"}};
    b.strings = {{0x01020304, u"x"}};
    // Header: marker, total 76 = 16 + 12 + 28 + 20, then 3 records. Each record starts with a type
    // and a byte length. The text record has 8 bytes of header, a 4-byte translation, two 16-bit
    // lengths in characters (2 and 1) and 10 bytes of zero-terminated text. That gives 26 bytes,
    // padded to 28.
    const std::vector<std::uint8_t> expected = {
        'T', 'O', 'L', 'M', 'R', 'S', 'R', 'C', 76,   0,    0,    0,
        3,   0,   0,   0,                                               // header
        2,   0,   0,   0,   12,  0,   0,   0,   0x09, 0x04, 0xE4, 0x04, // translations
        3,   0,   0,   0,   28,  0,   0,   0,   0x09, 0x04, 0xE4, 0x04,
        2,   0,   1,   0,                                            // version text
        'A', 0,   'b', 0,   0,   0,   'C', 0,   0,    0,    0,    0, //   "Ab", "C", pad
        4,   0,   0,   0,   20,  0,   0,   0,   4,    3,    2,    1,
        1,   0,   0,   0, // string 0x01020304
        'x', 0,   0,   0};
    EXPECT_EQ(res::serialise(b), expected);
    const auto back = res::parse(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version_texts.at(0).name, u"Ab");
    EXPECT_EQ(back->strings.at(0).id, 0x01020304u);
}

TEST(ResourceBlock, MalformedBlocksAreRejected) {
    res::Block b;
    b.version_texts = {{{0x0409, 0x04E4}, u"Name", u"Text"}};
    // The record is 8 + 4 + 4 + 10 for "Name" + 10 for "Text" = 36, already a multiple of 4 with
    // no padding.
    const auto good = res::serialise(b); // header 16 + record 36
    ASSERT_EQ(good.size(), 52u);
    ASSERT_TRUE(res::parse(good));
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        std::size_t keep; // bytes kept (cut) or the whole block
    };
    // Offsets into the good block: 8 is the block length, 12 the record count, 20 the record
    // length, 30 the text length, and 32 the start of "Name". That makes 32 + 8 the zero after
    // "Name".
    for (const Case& c : {Case{"marker", 0, 'X', good.size()},
                          Case{"block length past the data", 8, 56, good.size()},
                          Case{"block length not a multiple of 4", 8, 50, good.size()},
                          Case{"more records than fit", 12, 2, good.size()},
                          Case{"record length past the block", 20, 40, good.size()},
                          Case{"record shorter than its header", 20, 4, good.size()},
                          Case{"text longer than its record", 30, 9, good.size()},
                          Case{"missing terminating zero", 32 + 8, 'Z', good.size()},
                          Case{"cut block", 0, 'T', 40}}) {
        SCOPED_TRACE(c.what);
        // Only keep bytes are copied. In the cut case the byte written is the 'T' already there,
        // so the truncation alone must cause the rejection.
        auto bad = std::vector<std::uint8_t>(good.begin(), good.begin() + long(c.keep));
        bad[c.at] = c.value;
        EXPECT_FALSE(res::parse(bad));
    }
}

TEST(VersionInfo, TextsTranslationAndFixedInfoOfAModule) {
    const auto info = version_info(TEST_MODULE_PATH);
    EXPECT_EQ(query_text(info, "\\StringFileInfo\\040904E4\\FileDescription"), kDescription);
    // A lower-case path finds the same entry, so path parts are matched without regard to case.
    EXPECT_EQ(query_text(info, "\\stringfileinfo\\040904e4\\productname"), "Test module");
    // The same key under another translation is absent, as is an unknown key in the right one.
    EXPECT_EQ(query_text(info, "\\StringFileInfo\\041904E3\\FileDescription"), "<none>");
    EXPECT_EQ(query_text(info, "\\StringFileInfo\\040904E4\\Comments"), "<none>");

    LPVOID p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &p, &len));
    ASSERT_EQ(len, 4u);
    // The low word is the language 0x0409 and the high word is the code page 0x04E4, the pair
    // spelled out as 040904E4 in the string paths.
    EXPECT_EQ(*static_cast<const DWORD*>(p), 0x04E40409u) << "language word, then code page";

    // The root path "\\" yields the fixed block rather than a string.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwFileType, VFT_DLL);
}

TEST(VersionInfo, PatchedCopyReadsBackItsOwnText) {
    tolm_test::TempDir dir;
    auto image = ReadBytes(TEST_MODULE_PATH);
    const long at = find_wide(image, kDescription);
    // Requiring a positive offset also rejects the -1 that means not found.
    ASSERT_GT(at, 0);
    const fs::path copy = dir.path() / "tarvovfw3.dll";
    image[std::size_t(at)] = '3';
    WriteBytes(copy, image);

    EXPECT_EQ(
        query_text(version_info(copy.string()), "\\StringFileInfo\\040904E4\\FileDescription"),
        "MSVIDEO: Orvik Video Capture Driver Device3");
    // Only the copy changed: the module on disk still reports its own description.
    EXPECT_EQ(
        query_text(version_info(TEST_MODULE_PATH), "\\StringFileInfo\\040904E4\\FileDescription"),
        kDescription);

    // As the capture driver reads it: its own path from its module handle.
    const HMODULE h = LoadLibraryA(copy.c_str());
    ASSERT_NE(h, nullptr) << "the patched copy no longer loads";
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(h, path, MAX_PATH), 0u);
    EXPECT_EQ(query_text(version_info(path), "\\StringFileInfo\\040904E4\\FileDescription"),
              "MSVIDEO: Orvik Video Capture Driver Device3");
    FreeLibrary(h);
}

TEST(VersionInfo, FilesWithoutInformationAndShortBuffers) {
    tolm_test::TempDir dir;
    DWORD handle = 0;
    // A missing file, a module without version resources and a file that is no image each report
    // size 0. The first two also set distinct error codes.
    EXPECT_EQ(GetFileVersionInfoSizeA((dir.path() / "missing.dll").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeA(NAMED_HELPER_PATH, &handle), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    WriteBytes(dir.path() / "text.dll", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    EXPECT_EQ(GetFileVersionInfoSizeA((dir.path() / "text.dll").c_str(), &handle), 0u);

    const DWORD size = GetFileVersionInfoSizeA(TEST_MODULE_PATH, &handle);
    std::vector<std::uint8_t> data(size);
    // A buffer one byte short of the reported size is refused with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetFileVersionInfoA(TEST_MODULE_PATH, 0, size - 1, data.data()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Strings, LoadStringFromAModuleAndTheProgram) {
    const HMODULE module = LoadLibraryA(TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    struct Case {
        HMODULE from;
        UINT id;
        int buffer;
        const char* text; // null: not found
    };
    // Case notes: a 4-byte buffer keeps 3 characters and the zero; id 7 is compared byte for byte
    // as code-page text; a null module reads the program's own strings; and id 1 exists in the
    // module but not in the program.
    for (const Case& c :
         {Case{module, 1, 100, "Tarvo.hlp"}, Case{module, 1, 4, "Tar"},
          Case{module, 7, 100, "\xCA\xE0\xEC\xE5\xF0\xE0 7"}, // code page 1251
          Case{module, 9, 100, "two\nlines"}, Case{module, 2, 100, nullptr},
          Case{nullptr, 3, 100, "program string"}, Case{nullptr, 1, 100, nullptr}}) {
        SCOPED_TRACE(c.id);
        char buf[100];
        // Filling with 'x' shows that even a failed lookup writes the terminating zero checked
        // below.
        std::memset(buf, 'x', sizeof buf);
        const int n = LoadStringA(c.from, c.id, buf, c.buffer);
        if (c.text) {
            EXPECT_EQ(n, int(std::strlen(c.text)));
            EXPECT_STREQ(buf, c.text);
        } else {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
            EXPECT_EQ(buf[0], '\0');
        }
    }
    FreeLibrary(module);
}

} // namespace
