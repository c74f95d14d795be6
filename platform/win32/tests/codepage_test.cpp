/*
 * Checks MultiByteToWideChar and WideCharToMultiByte: the sizes they report with and without a
 * terminating zero, replacement and default characters, and the errors for bad arguments or short
 * buffers. It also checks that lstrcmpiA ignores case in Latin and code page 1251 letters, with
 * null strings included, in both orders.
 */
#include "windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, MultiByteToWideCharSizesAndConverts) {
    const char* text = "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5!"; // "Внимание!"
    // With a size of -1 the terminating zero is counted: nine bytes and the zero give 10. A null
    // output with capacity 0 asks only for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 10) << "with the zero";
    // An explicit size of 3 gives three units and counts no zero.
    EXPECT_EQ(MultiByteToWideChar(1251, 0, text, 3, nullptr, 0), 3);
    WCHAR wide[16] = {};
    ASSERT_EQ(MultiByteToWideChar(1251, 0, text, -1, wide, 16), 10);
    EXPECT_EQ(std::u16string(wide), u"Внимание!");
    // 0x98 is undefined in code page 1251.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x98", 2, wide, 16), 2);
    EXPECT_EQ(wide[1], u'\uFFFD');

    // Each row is a call that must return 0 with its error: a capacity of 9 is one short of 10,
    // only -1 is accepted as a negative size, and code page 65001 is refused here.
    struct Bad {
        UINT code_page;
        const char* source;
        int size;
        int capacity;
        DWORD error;
    } cases[] = {
        {1251, text, -1, 9, ERROR_INSUFFICIENT_BUFFER},
        {65001, text, -1, 16, ERROR_INVALID_PARAMETER},
        {1251, nullptr, -1, 16, ERROR_INVALID_PARAMETER},
        {1251, text, 0, 16, ERROR_INVALID_PARAMETER},
        {1251, text, -2, 16, ERROR_INVALID_PARAMETER},
    };
    for (const Bad& c : cases) {
        // Clearing the error first keeps one row's error from passing for the next.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.source, c.size, wide, c.capacity), 0)
            << c.code_page << " " << c.size << " " << c.capacity;
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(CodePage, WideCharToMultiByteUsesTheDefaultCharacter) {
    char bytes[16] = {};
    BOOL used = TRUE;
    // 3 is two bytes plus the zero; `used` is FALSE because every character had a byte of its own.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Ёж", -1, bytes, 16, nullptr, &used), 3);
    EXPECT_EQ(std::string(bytes), "\xA8\xE6");
    EXPECT_FALSE(used);

    // Three units with no zero give three bytes; the character with no byte becomes the supplied
    // "#".
    ASSERT_EQ(WideCharToMultiByte(1251, 0, u"a\u4E2Db", 3, bytes, 16, "#", &used), 3);
    EXPECT_EQ(std::string(bytes, 3), "a#b");
    EXPECT_TRUE(used);
    // A character outside the basic plane is one character (two units): one default byte.
    ASSERT_EQ(WideCharToMultiByte(1251, 0, u"x\U0001F600", 3, bytes, 16, nullptr, &used), 2);
    EXPECT_EQ(std::string(bytes, 2), "x?");
    // A zero inside the text stays a zero, not a default.
    ASSERT_EQ(WideCharToMultiByte(1251, 0, u"a\0b", 3, bytes, 16, nullptr, &used), 3);
    EXPECT_EQ(std::string(bytes, 3), std::string("a\0b", 3));
    EXPECT_FALSE(used);

    // A null output with capacity 0 asks only for the size.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"abc", 3, nullptr, 0, nullptr, nullptr), 3);
    SetLastError(0);
    // Three bytes are needed but the capacity is 2.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"abc", 3, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePage, LstrcmpiAFoldsLatinAndCyrillicCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"C:\\Tolm\\Arch", "c:\\TOLM\\arch", 0},
        {"\xC0\xF0\xF5\xE8\xE2", "\xE0\xD0\xD5\xC8\xC2", 0},         // "Архив", "аРХИВ"
        {"\xA8\xB2\xAA\xAF\xA5\xA1", "\xB8\xB3\xBA\xBF\xB4\xA2", 0}, // Ё І Є Ї Ґ Ў and small
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"\xDF", "a", 1}, // Я after Latin letters
        {nullptr, "", 0},
        {"a", nullptr, 1},
    };
    for (const Case& c : cases) {
        const int r = lstrcmpiA(c.a, c.b);
        // Only the sign is compared, so any negative or positive result passes.
        EXPECT_EQ((r > 0) - (r < 0), c.sign)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
        const int back = lstrcmpiA(c.b, c.a);
        // Swapping the arguments must flip the sign, so a null string equals "" from either side.
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

} // namespace
