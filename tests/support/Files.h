#pragma once

#include <filesystem>
#include <string>

namespace tarnwick_test {

// A whole file as bytes; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& file);
// Replaces the file with exactly these bytes.
void WriteText(const std::filesystem::path& file, const std::string& text);
// The permission bits of a file or folder (07777), 0 when it is not there.
unsigned ModeOf(const std::filesystem::path& path);

}  // namespace tarnwick_test
