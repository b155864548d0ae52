#pragma once

#include <filesystem>
#include <string>

namespace tarnwick_test {

// A fresh folder of its own under the system's temporary folder, removed with everything in
// it afterwards. Every folder is new, so tests running side by side never share one.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

private:
    std::filesystem::path m_Path;
};

}  // namespace tarnwick_test
