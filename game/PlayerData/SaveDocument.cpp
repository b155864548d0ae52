#include "game/PlayerData/SaveDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioMixer.h"
#include "engine/log/Log.h"

namespace game {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Text that the writer cannot encode (broken UTF-8 in a typed name) is replaced rather than
// failing the whole save.
std::string Compact(const OrderedJson& document) {
    return document.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Json Parse(std::string_view text, const char* what) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw UnreadableDocument(std::string("the stored ") + what + " is not valid JSON: " + e.what());
    }
}

[[noreturn]] void WrongType(const std::string& member, const char* expected) {
    throw UnreadableDocument("the member \"" + member + "\" is not " + expected);
}

int32_t ReadInt32(const Json& value, const std::string& member) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto number = value.get<uint64_t>();
            if (number <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(number);
        } else {
            auto number = value.get<int64_t>();
            if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
                return static_cast<int32_t>(number);
        }
    }
    WrongType(member, "a 32-bit integer");
}

// A 32-bit float, rounded to the nearest one. A number just beyond the float range, such as
// -3.4028235E+38 (the lowest float written with nine digits), reads as the end of the range.
float ReadFloat(const Json& value, const std::string& member) {
    if (!value.is_number()) WrongType(member, "a number");
    double number = value.get<double>();
    constexpr double lowest = std::numeric_limits<float>::lowest();
    constexpr double highest = std::numeric_limits<float>::max();
    if (std::isnan(number)) WrongType(member, "a number");
    if (number < lowest) return std::numeric_limits<float>::lowest();
    if (number > highest) return std::numeric_limits<float>::max();
    return static_cast<float>(number);
}

// Older builds wrote a volume that had gone infinite or NaN as null. That one member falls
// back to its default instead of making the whole profile unreadable.
void ReadFloatMember(const Json& document, const char* name, float& field) {
    auto member = document.find(name);
    if (member == document.end()) return;
    if (member->is_null()) {
        engine::Log::Warning(std::string("The stored member \"") + name + "\" holds no number; it keeps its default");
        return;
    }
    field = ReadFloat(*member, name);
}

// JSON has no infinity or NaN (the writer would put null): infinities become the end of the
// float range, NaN becomes `ifNaN`.
double Finite(float value, float ifNaN) {
    if (std::isnan(value)) return ifNaN;
    return std::clamp(value, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
}

// A volume as stored: "never set" stays as it is, NaN counts as never set, and anything else
// is kept within what the mixer takes.
double StoredVolume(float decibels) {
    if (std::isnan(decibels) || decibels == GameData::k_VolumeNotSet) return GameData::k_VolumeNotSet;
    return std::clamp(decibels, engine::AudioMixer::k_MinDecibels, engine::AudioMixer::k_MaxDecibels);
}

bool IsStockKind(ConsumableType type) { return type > ConsumableType::NONE && type < ConsumableType::MAX_COUNT; }

bool ReadBool(const Json& value, const std::string& member) {
    if (!value.is_boolean()) WrongType(member, "true or false");
    return value.get<bool>();
}

// A text field that holds no text is stored as null; it reads as empty text.
std::string ReadText(const Json& value, const std::string& member) {
    if (value.is_null()) return {};
    if (!value.is_string()) WrongType(member, "a text");
    return value.get<std::string>();
}

std::vector<std::string> ReadTextList(const Json& value, const std::string& member) {
    if (!value.is_array()) WrongType(member, "a list of texts");
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_string()) WrongType(member, "a list of texts");
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::map<ConsumableType, int32_t> ReadConsumables(const Json& value) {
    if (!value.is_object()) WrongType("consumables", "an object of power-up counts");
    std::map<ConsumableType, int32_t> counts;
    for (const auto& [name, count] : value.items()) {
        auto type = ConsumableTypeFromName(name);
        if (!type) throw UnreadableDocument("the member \"consumables\" names an unknown power-up \"" + name + "\"");
        int32_t owned = ReadInt32(count, "consumables." + name);
        // "NONE" and "MAX_COUNT" are no power-ups, and a kind that is not owned has no entry.
        if (!IsStockKind(*type) || owned <= 0) {
            engine::Log::Warning("Ignoring the stored power-up stock \"" + name + "\": " + std::to_string(owned));
            continue;
        }
        counts[*type] = owned;
    }
    return counts;
}

std::vector<HighscoreEntry> ReadHighscores(const Json& value) {
    if (!value.is_array()) WrongType("highscores", "a list of scores");
    std::vector<HighscoreEntry> entries;
    entries.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_object()) WrongType("highscores", "a list of scores");
        HighscoreEntry entry;
        if (auto name = element.find("name"); name != element.end()) entry.name = ReadText(*name, "highscores.name");
        if (auto score = element.find("score"); score != element.end())
            entry.score = ReadInt32(*score, "highscores.score");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Sets `field` from the member of that name when the document has it.
template <class Field, class Reader>
void ReadMember(const Json& document, const char* name, Field& field, Reader read) {
    if (auto member = document.find(name); member != document.end()) field = read(*member, name);
}

// Every stored member of the profile, in the order it is written. The writer and the reader
// both walk this one list, so a field cannot be saved and then not read back, or the other
// way round.
template <class Profile, class Visit>
void ForEachMember(Profile& data, Visit&& visit) {
    visit("mScore", data.mScore);
    visit("wScore", data.wScore);
    visit("dScore", data.dScore);
    visit("inputNameDone", data.inputNameDone);
    visit("email", data.email);
    visit("instagram", data.instagram);
    visit("coins", data.coins);
    visit("premium", data.premium);
    visit("consumables", data.consumables);
    visit("characters", data.characters);
    visit("usedCharacter", data.usedCharacter);
    visit("usedHeadAccessory", data.usedHeadAccessory);
    visit("usedNeckAccessory", data.usedNeckAccessory);
    visit("usedHandAccessory", data.usedHandAccessory);
    visit("characterHeadAccessories", data.characterHeadAccessories);
    visit("characterNeckAccessories", data.characterNeckAccessories);
    visit("characterHandAccessories", data.characterHandAccessories);
    visit("themes", data.themes);
    visit("usedTheme", data.usedTheme);
    visit("highscores", data.highscores);
    visit("previousName", data.previousName);
    visit("tutorialDone", data.tutorialDone);
    visit("masterVolume", data.masterVolume);
    visit("musicVolume", data.musicVolume);
    visit("masterSFXVolume", data.masterSFXVolume);
    visit("ftueLevel", data.ftueLevel);
    visit("rank", data.rank);
    visit("licenceAccepted", data.licenceAccepted);
    visit("showGhost", data.showGhost);
}

// Writes one member, by the field's type. The profile's only floats are volumes.
class MemberWriter {
public:
    explicit MemberWriter(OrderedJson& document) : m_Document(document) {}

    void operator()(const char* name, int32_t value) { m_Document[name] = value; }
    void operator()(const char* name, bool value) { m_Document[name] = value; }
    void operator()(const char* name, const std::string& value) { m_Document[name] = value; }
    void operator()(const char* name, const std::vector<std::string>& value) { m_Document[name] = value; }
    // Floats are written as the double of the same value, which every reader, float or
    // double, reads back exactly. Never a non-finite one: JSON cannot hold it.
    void operator()(const char* name, float decibels) { m_Document[name] = StoredVolume(decibels); }

    void operator()(const char* name, const std::map<ConsumableType, int32_t>& stock) {
        OrderedJson counts = OrderedJson::object();
        for (const auto& [type, count] : stock)
            if (IsStockKind(type) && count > 0) counts[std::string(ConsumableTypeName(type))] = count;
        m_Document[name] = std::move(counts);
    }

    void operator()(const char* name, const std::vector<HighscoreEntry>& entries) {
        OrderedJson list = OrderedJson::array();
        for (const auto& entry : entries) list.push_back({{"name", entry.name}, {"score", entry.score}});
        m_Document[name] = std::move(list);
    }

private:
    OrderedJson& m_Document;
};

// Reads one member, when the document has it, by the field's type.
class MemberReader {
public:
    explicit MemberReader(const Json& document) : m_Document(document) {}

    void operator()(const char* name, int32_t& field) const { ReadMember(m_Document, name, field, ReadInt32); }
    void operator()(const char* name, bool& field) const { ReadMember(m_Document, name, field, ReadBool); }
    void operator()(const char* name, std::string& field) const { ReadMember(m_Document, name, field, ReadText); }
    void operator()(const char* name, std::vector<std::string>& field) const {
        ReadMember(m_Document, name, field, ReadTextList);
    }
    void operator()(const char* name, float& field) const { ReadFloatMember(m_Document, name, field); }
    void operator()(const char* name, std::map<ConsumableType, int32_t>& field) const {
        ReadMember(m_Document, name, field, [](const Json& value, auto) { return ReadConsumables(value); });
    }
    void operator()(const char* name, std::vector<HighscoreEntry>& field) const {
        ReadMember(m_Document, name, field, [](const Json& value, auto) { return ReadHighscores(value); });
    }

private:
    const Json& m_Document;
};

}  // namespace

std::string SaveDocument::WriteGameData(const GameData& data) {
    OrderedJson document = OrderedJson::object();
    ForEachMember(data, MemberWriter(document));
    return Compact(document);
}

GameData SaveDocument::ReadGameData(std::string_view text) {
    Json document = Parse(text, "profile");
    if (!document.is_object()) throw UnreadableDocument("the stored profile is not a JSON object");

    GameData data;
    ForEachMember(data, MemberReader(document));
    return data;
}

std::string SaveDocument::WriteMissions(const std::vector<std::shared_ptr<MissionBase>>& missions) {
    OrderedJson list = OrderedJson::array();
    for (const auto& mission : missions) {
        list.push_back({
            {"progress", Finite(mission->progress, 0.0f)},
            {"max", Finite(mission->max, std::numeric_limits<float>::max())},
            {"reward", mission->reward},
            {"isComplete", mission->isComplete()},
            {"missionType", static_cast<int>(mission->GetMissionType())},
        });
    }
    return Compact(list);
}

std::optional<std::vector<std::shared_ptr<MissionBase>>> SaveDocument::ReadMissions(std::string_view text) {
    Json list = Parse(text, "mission list");
    if (!list.is_array()) throw UnreadableDocument("the stored mission list is not a JSON array");
    if (list.empty()) return std::nullopt;
    // The profile keeps three missions; a longer stored list gives its first three.
    if (list.size() > k_MaxStoredMissions) {
        engine::Log::Warning("The stored mission list holds " + std::to_string(list.size()) +
                             " missions; only the first " + std::to_string(k_MaxStoredMissions) + " are kept");
        list.erase(list.begin() + k_MaxStoredMissions, list.end());
    }
    for (const auto& entry : list) {
        if (!entry.is_object()) throw UnreadableDocument("an entry of the stored mission list is not an object");
        if (!entry.contains("missionType")) return std::nullopt;
    }

    std::vector<std::shared_ptr<MissionBase>> missions;
    for (const auto& entry : list) {
        int kind = ReadInt32(entry.at("missionType"), "missionType");
        auto mission = MissionBase::GetNewMissionFromType(static_cast<MissionType>(kind));
        if (!mission) throw UnreadableDocument("the stored mission kind " + std::to_string(kind) + " is unknown");
        for (const char* member : {"progress", "max", "reward"})
            if (!entry.contains(member)) throw UnreadableDocument(std::string("a stored mission has no \"") + member + "\"");
        ReadFloatMember(entry, "progress", mission->progress);
        ReadFloatMember(entry, "max", mission->max);
        // A reward takes nothing away.
        mission->reward = std::max(ReadInt32(entry.at("reward"), "reward"), 0);
        if (!(mission->max > 0.0f)) throw UnreadableDocument("a stored mission has a target of " + std::to_string(mission->max));
        missions.push_back(std::move(mission));
    }
    return missions;
}

}  // namespace game
