/*
 * mkdtemp fills in the X's in place and creates the folder in one step; removal ignores errors,
 * since a destructor must not throw.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tarnwick_test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    m_Path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

}  // namespace tarnwick_test
