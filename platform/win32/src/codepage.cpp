// MultiByteToWideChar / WideCharToMultiByte over the platform's code page 1251 tables.
#include "platform/cp1251.h"
#include "win32/codepage.h"
#include "win32/errors.h"

#include <cstring>
#include <string>

namespace {

// CP_ACP is accepted as the same code page as 1251. Any other code page makes both conversions
// fail with ERROR_INVALID_PARAMETER.
bool known_code_page(UINT code_page) {
    return code_page == CP_ACP || code_page == 1251;
}

int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Copies `text` (of `count` units) out, or answers the units needed when `capacity` is 0.
template <typename Char>
int hand_out(const Char* text, std::size_t count, Char* out, int capacity) {
    // A count above 0x7FFFFFFF could not be returned as an int, so it fails instead of being cut
    // short.
    if (count > 0x7FFFFFFFu) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // A capacity of 0 is a size query. It answers the count without touching `out`, which the
    // callers let be null in that case.
    if (capacity == 0) {
        return int(count);
    }
    // When the buffer is too small, nothing is copied and the answer is 0 with
    // ERROR_INSUFFICIENT_BUFFER.
    if (std::size_t(capacity) < count) {
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, text, count * sizeof(Char));
    return int(count);
}

} // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!known_code_page(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 ||
        cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // A length of -1 means the input is zero-terminated, and the terminator is counted. So "ab"
    // gives size 3 and answers 3 units, the last being U+0000.
    const std::size_t size =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : std::size_t(cbMultiByte);
    const std::u16string wide = platform::cp1251::to_utf16(std::string_view(lpMultiByteStr, size));
    return hand_out(wide.data(), wide.size(), lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (!known_code_page(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 ||
        cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    std::size_t size = 0;
    // The wide form of the -1 rule: the units up to the terminating zero are counted, then one
    // more for the zero itself.
    if (cchWideChar == -1) {
        while (lpWideCharStr[size] != 0) {
            ++size;
        }
        ++size;
    } else {
        size = std::size_t(cchWideChar);
    }
    const std::u16string_view wide(lpWideCharStr, size);
    // A zero byte stands for "no byte" while converting: no character maps to it but U+0000.
    const std::string marked = platform::cp1251::from_utf16(wide, '\0');
    const char fallback = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
    bool used_default = false;
    std::string bytes = marked;
    if (bytes.size() == wide.size()) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\0' && wide[i] != 0) {
                bytes[i] = fallback;
                used_default = true;
            }
        }
    } else {
        // Broken surrogates merged or split units; convert again with the plain default.
        bytes = platform::cp1251::from_utf16(wide, fallback);
        // In this path the default is reported as used whether or not a character actually lacked
        // a mapping.
        used_default = true;
    }
    if (lpUsedDefaultChar != nullptr) {
        *lpUsedDefaultChar = used_default ? TRUE : FALSE;
    }
    return hand_out(bytes.data(), bytes.size(), lpMultiByteStr, cbMultiByte);
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    // Latin A-Z, Cyrillic А-Я, the Ѐ-Џ row and Ґ fold to their small letters.
    const auto fold = [](char16_t c) -> char16_t {
        // Example: 'A' + 0x20 is 'a', and U+0410 (А) becomes U+0430 (а). The Ѐ-Џ row adds 0x50, so
        // U+0400 becomes U+0450.
        if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F)) {
            return char16_t(c + 0x20);
        }
        if (c >= 0x0400 && c <= 0x040F) {
            return char16_t(c + 0x50);
        }
        return c == 0x0490 ? char16_t(0x0491) : c;
    };
    // A null pointer compares as an empty string.
    const std::u16string a = platform::cp1251::to_utf16(lpString1 != nullptr ? lpString1 : "");
    const std::u16string b = platform::cp1251::to_utf16(lpString2 != nullptr ? lpString2 : "");
    // The first differing folded unit decides the result. If one string is a prefix of the other,
    // the shorter one is smaller: "ab" against "ABC" answers -1.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}
