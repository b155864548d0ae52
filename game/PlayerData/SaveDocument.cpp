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

}  // namespace

std::string SaveDocument::WriteGameData(const GameData& data) {
    OrderedJson consumables = OrderedJson::object();
    for (const auto& [type, count] : data.consumables)
        if (IsStockKind(type) && count > 0) consumables[std::string(ConsumableTypeName(type))] = count;
    OrderedJson highscores = OrderedJson::array();
    for (const auto& entry : data.highscores) highscores.push_back({{"name", entry.name}, {"score", entry.score}});

    // Floats are written as the double of the same value, which every reader, float or
    // double, reads back exactly. Never a non-finite one: JSON cannot hold it.
    OrderedJson document = {
        {"mScore", data.mScore},
        {"wScore", data.wScore},
        {"dScore", data.dScore},
        {"inputNameDone", data.inputNameDone},
        {"email", data.email},
        {"instagram", data.instagram},
        {"coins", data.coins},
        {"premium", data.premium},
        {"consumables", consumables},
        {"characters", data.characters},
        {"usedCharacter", data.usedCharacter},
        {"usedHeadAccessory", data.usedHeadAccessory},
        {"usedNeckAccessory", data.usedNeckAccessory},
        {"usedHandAccessory", data.usedHandAccessory},
        {"characterHeadAccessories", data.characterHeadAccessories},
        {"characterNeckAccessories", data.characterNeckAccessories},
        {"characterHandAccessories", data.characterHandAccessories},
        {"themes", data.themes},
        {"usedTheme", data.usedTheme},
        {"highscores", highscores},
        {"previousName", data.previousName},
        {"tutorialDone", data.tutorialDone},
        {"masterVolume", StoredVolume(data.masterVolume)},
        {"musicVolume", StoredVolume(data.musicVolume)},
        {"masterSFXVolume", StoredVolume(data.masterSFXVolume)},
        {"ftueLevel", data.ftueLevel},
        {"rank", data.rank},
        {"licenceAccepted", data.licenceAccepted},
    };
    return Compact(document);
}

GameData SaveDocument::ReadGameData(std::string_view text) {
    Json document = Parse(text, "profile");
    if (!document.is_object()) throw UnreadableDocument("the stored profile is not a JSON object");

    GameData data;
    ReadMember(document, "mScore", data.mScore, ReadInt32);
    ReadMember(document, "wScore", data.wScore, ReadInt32);
    ReadMember(document, "dScore", data.dScore, ReadInt32);
    ReadMember(document, "inputNameDone", data.inputNameDone, ReadBool);
    ReadMember(document, "email", data.email, ReadText);
    ReadMember(document, "instagram", data.instagram, ReadText);
    ReadMember(document, "coins", data.coins, ReadInt32);
    ReadMember(document, "premium", data.premium, ReadInt32);
    ReadMember(document, "consumables", data.consumables, [](const Json& value, auto) { return ReadConsumables(value); });
    ReadMember(document, "characters", data.characters, ReadTextList);
    ReadMember(document, "usedCharacter", data.usedCharacter, ReadInt32);
    ReadMember(document, "usedHeadAccessory", data.usedHeadAccessory, ReadInt32);
    ReadMember(document, "usedNeckAccessory", data.usedNeckAccessory, ReadInt32);
    ReadMember(document, "usedHandAccessory", data.usedHandAccessory, ReadInt32);
    ReadMember(document, "characterHeadAccessories", data.characterHeadAccessories, ReadTextList);
    ReadMember(document, "characterNeckAccessories", data.characterNeckAccessories, ReadTextList);
    ReadMember(document, "characterHandAccessories", data.characterHandAccessories, ReadTextList);
    ReadMember(document, "themes", data.themes, ReadTextList);
    ReadMember(document, "usedTheme", data.usedTheme, ReadInt32);
    ReadMember(document, "highscores", data.highscores, [](const Json& value, auto) { return ReadHighscores(value); });
    ReadMember(document, "previousName", data.previousName, ReadText);
    ReadMember(document, "tutorialDone", data.tutorialDone, ReadBool);
    ReadFloatMember(document, "masterVolume", data.masterVolume);
    ReadFloatMember(document, "musicVolume", data.musicVolume);
    ReadFloatMember(document, "masterSFXVolume", data.masterSFXVolume);
    ReadMember(document, "ftueLevel", data.ftueLevel, ReadInt32);
    ReadMember(document, "rank", data.rank, ReadInt32);
    ReadMember(document, "licenceAccepted", data.licenceAccepted, ReadBool);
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
