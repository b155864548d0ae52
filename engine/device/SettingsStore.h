#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

// The stored settings: string values under string keys, kept in one JSON file in the data
// folder. Changes stay in memory until Save (or until the store is destroyed); Save replaces
// the file atomically, so a crash leaves either the old or the new settings on disk.
// An unreadable file reads as empty with a warning and is kept as "<file>.bad".
// Not thread-safe: used from the main thread.
class SettingsStore {
public:
    static constexpr std::string_view k_FileName = "settings.json";

    // Loads `<folder>/settings.json`; the folder is created on the first save.
    explicit SettingsStore(const std::filesystem::path& folder);
    // Writes unsaved changes, as the platform does when the application quits.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Strings.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);

    // Integers, stored as decimal text. A value that is not an integer reads as the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the settings to disk if anything changed; false (with an error logged) when the
    // file could not be written, in which case the changes stay pending.
    bool Save();

    const std::filesystem::path& filePath() const { return m_File; }

private:
    void Load();

    std::filesystem::path m_File;
    std::map<std::string, std::string, std::less<>> m_Values;
    bool m_Dirty = false;  // changes not yet on disk
};

}  // namespace engine
