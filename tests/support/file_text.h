// A host file's bytes as a string or a byte vector, and either written as a file's bytes, for
// tests that check what the code under test wrote or give it files to read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolm_test {

// Empty when the file cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Replaces the file's content.
void WriteText(const std::filesystem::path& path, const std::string& bytes);

// The same with the bytes as a vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace tolm_test
