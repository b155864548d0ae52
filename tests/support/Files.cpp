/*
 * Small file helpers that report a failed read or stat as an empty or zero result instead of
 * throwing.
 */
#include "Files.h"

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace tarnwick_test {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    // Masks off the file type: a regular file's 0100644 becomes 0644.
    return info.st_mode & 07777;
}

}  // namespace tarnwick_test
