#include "game/PlayerData/SaveDocument.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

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
        counts[*type] = ReadInt32(count, "consumables." + name);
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
    for (const auto& [type, count] : data.consumables) consumables[std::string(ConsumableTypeName(type))] = count;
    OrderedJson highscores = OrderedJson::array();
    for (const auto& entry : data.highscores) highscores.push_back({{"name", entry.name}, {"score", entry.score}});

    // Floats are written as the double of the same value, which every reader, float or
    // double, reads back exactly.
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
        {"masterVolume", static_cast<double>(data.masterVolume)},
        {"musicVolume", static_cast<double>(data.musicVolume)},
        {"masterSFXVolume", static_cast<double>(data.masterSFXVolume)},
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
    ReadMember(document, "masterVolume", data.masterVolume, ReadFloat);
    ReadMember(document, "musicVolume", data.musicVolume, ReadFloat);
    ReadMember(document, "masterSFXVolume", data.masterSFXVolume, ReadFloat);
    ReadMember(document, "ftueLevel", data.ftueLevel, ReadInt32);
    ReadMember(document, "rank", data.rank, ReadInt32);
    ReadMember(document, "licenceAccepted", data.licenceAccepted, ReadBool);
    return data;
}

std::string SaveDocument::WriteMissions(const std::vector<std::shared_ptr<MissionBase>>& missions) {
    OrderedJson list = OrderedJson::array();
    for (const auto& mission : missions) {
        list.push_back({
            {"progress", static_cast<double>(mission->progress)},
            {"max", static_cast<double>(mission->max)},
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
        mission->progress = ReadFloat(entry.at("progress"), "progress");
        mission->max = ReadFloat(entry.at("max"), "max");
        mission->reward = ReadInt32(entry.at("reward"), "reward");
        if (!(mission->max > 0.0f)) throw UnreadableDocument("a stored mission has a target of " + std::to_string(mission->max));
        missions.push_back(std::move(mission));
    }
    return missions;
}

}  // namespace game
