/*
 * Keeps string settings in an in-memory map and mirrors them to one JSON file. The constructor
 * loads the file once; after that, getters and setters touch only the map, and an edit that really
 * changes something raises m_Dirty. Save does nothing while that flag is down and lowers it only
 * after a successful write, so a failed save can be tried again. The destructor saves what is
 * still pending.
 */
#include "engine/device/SettingsStore.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/device/DataFiles.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// The result is a view into the caller's text and must not outlive it; text of nothing but
// whitespace gives an empty view.
std::string_view TrimSpaces(std::string_view text) {
    constexpr std::string_view spaces = " \t\r\n";
    size_t first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& folder)
    : m_File(folder / k_FileName) {
    Load();
}

SettingsStore::~SettingsStore() {
    if (m_Dirty) Save();
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto found = m_Values.find(key);
    return found != m_Values.end() ? found->second : std::string(defaultValue);
}

// Storing the value already held returns before the flag is raised, so repeating a setting causes
// no disk write.
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    auto found = m_Values.find(key);
    if (found == m_Values.end()) {
        m_Values.emplace(key, value);
    } else if (found->second != value) {
        found->second = value;
    } else {
        return;
    }
    m_Dirty = true;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto found = m_Values.find(key);
    if (found == m_Values.end()) return defaultValue;
    // from_chars skips no leading whitespace, hence the trim. The number must then fill the whole
    // text: " 42\n" reads as 42, while "42x" stops early and "99999999999" overflows int, so both
    // give the default.
    std::string_view text = TrimSpaces(found->second);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return defaultValue;
    return value;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    SetString(key, std::to_string(value));
}

bool SettingsStore::HasKey(std::string_view key) const {
    return m_Values.find(key) != m_Values.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto found = m_Values.find(key);
    if (found == m_Values.end()) return;
    m_Values.erase(found);
    m_Dirty = true;
}

void SettingsStore::DeleteAll() {
    if (m_Values.empty()) return;
    m_Values.clear();
    m_Dirty = true;
}

bool SettingsStore::Save() {
    if (!m_Dirty) return true;
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : m_Values) document[key] = value;
    // Text that is not valid UTF-8 is written with replacement characters rather than
    // failing the whole save.
    std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    if (Result<void> written = DataFiles::WriteAtomically(m_File, text); !written) {
        Log::Error("Could not save the settings: " + written.error());
        return false;
    }
    m_Dirty = false;
    return true;
}

void SettingsStore::Load() {
    Result<std::optional<std::string>> file = DataFiles::Read(m_File);
    if (!file) {
        Log::Warning("Settings could not be read, starting empty: " + file.error());
        return;
    }
    if (!file.value()) return;
    // With exceptions off, a syntax error gives a discarded value, which is not an object, so the
    // check below catches broken JSON and a wrong root type alike.
    nlohmann::json document = nlohmann::json::parse(*file.value(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) {
        Log::Warning("Settings file " + m_File.string() + " is damaged, starting with empty settings");
        DataFiles::KeepBadCopy(m_File);
        return;
    }
    bool skippedSome = false;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            m_Values.emplace(key, value.get<std::string>());
        } else {
            skippedSome = true;
        }
    }
    // Save writes only what m_Values holds, so the skipped entries would be gone from the file
    // after the next save.
    if (skippedSome) {
        Log::Warning("Settings file " + m_File.string() + " holds values that are not text; they were skipped");
        DataFiles::KeepBadCopy(m_File);
    }
}

}  // namespace engine
