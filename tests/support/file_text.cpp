/*
 * Reads and writes whole files in binary mode so bytes pass unchanged; the vector forms go through
 * the string forms byte for byte.
 */
#include "file_text.h"

#include <fstream>
#include <iterator>

namespace tolm_test {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, so the result is an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream flushes and closes at the end of this statement; nothing reports
    // whether the write worked.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace tolm_test
