/*
 * Turns the operators' JSON ad setup into a checked AdsCatalog, answers lookups on it and writes
 * it back as JSON. Parse goes from units and games down through ReadUnit to ReadCreative, which
 * fill in defaults and throw std::runtime_error at the first bad value, so a catalog is returned
 * whole or not at all. Units and placements share one type and one reader, and creatives stay JSON
 * objects. SetFillRate later changes rates in place, and ToJson writes the current ones.
 */
#include "server/ads/AdsCatalog.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "protocol/Fields.h"

namespace server {

namespace {

using nlohmann::json;
namespace fields = protocol::fields;

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Each reader calls this before it looks at a field. It also proves that the value is an object,
// which the later value() calls need, as they throw the JSON library's own exception on anything
// else.
void RejectUnknown(const json& object, const std::set<std::string>& known, const std::string& where) {
    if (!object.is_object()) throw std::runtime_error(where + " is a JSON object");
    for (const auto& [key, value] : object.items())
        if (!known.count(key)) throw std::runtime_error("unknown setting \"" + key + "\" in " + where);
}

// An absent key gives the fallback, but a key present with null is refused as not a string. A
// required text may still be empty, so callers that need an id test for that themselves. The limit
// counts bytes, so letters outside ASCII in UTF-8 use up more than one.
std::string Text(const json& object, const char* key, const std::string& where, size_t maxLength, bool required,
                 const std::string& fallback = {}) {
    if (!object.contains(key)) {
        if (required) throw std::runtime_error(where + " needs \"" + key + "\"");
        return fallback;
    }
    const json& value = object.at(key);
    if (!value.is_string()) throw std::runtime_error("\"" + std::string(key) + "\" of " + where + " is a string");
    std::string text = value.get<std::string>();
    if (text.size() > maxLength)
        throw std::runtime_error("\"" + std::string(key) + "\" of " + where + " has at most " +
                                 std::to_string(maxLength) + " bytes");
    return text;
}

// The fallback is returned without the range check, so callers pass one that lies within low and
// high.
double Number(const json& object, const char* key, const std::string& where, double low, double high, double fallback) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    if (!value.is_number()) throw std::runtime_error("\"" + std::string(key) + "\" of " + where + " is a number");
    double number = value.get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too; both ends are allowed.
    if (!(number >= low && number <= high))
        throw std::runtime_error("\"" + std::string(key) + "\" of " + where + " is " + std::to_string(low) + " to " +
                                 std::to_string(high));
    return number;
}

bool IsColour(const std::string& text) {
    return text.size() == 7 && text[0] == '#' &&
           std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Builds the creative afresh from checked fields instead of copying the input, with each optional
// one filled in, so code that reads a creative later finds its title, colours, times and paid
// value present. Only the reward depends on the format.
json ReadCreative(const json& settings, const std::string& format, const std::string& where) {
    RejectUnknown(settings,
                  {fields::k_Id, fields::k_Title, fields::k_Text, fields::k_Background, fields::k_Accent,
                   fields::k_Action, fields::k_MinimumSeconds, fields::k_DurationSeconds, fields::k_Reward,
                   fields::k_Paid},
                  where);
    json creative = json::object();
    creative[fields::k_Id] = Text(settings, fields::k_Id, where, 64, true);
    if (creative[fields::k_Id].get<std::string>().empty()) throw std::runtime_error(where + " needs an id");
    creative[fields::k_Format] = format;
    creative[fields::k_Title] = Text(settings, fields::k_Title, where, 80, true);
    creative[fields::k_Text] = Text(settings, fields::k_Text, where, 300, false);
    for (const char* key : {fields::k_Background, fields::k_Accent}) {
        // The ternary compares pointers, not text; it works because key is taken from the very
        // constants in the loop's list.
        std::string colour = Text(settings, key, where, 7, false, key == fields::k_Background ? "#1B2A49" : "#F2B134");
        if (!IsColour(colour)) throw std::runtime_error("\"" + std::string(key) + "\" of " + where + " is \"#RRGGBB\"");
        creative[key] = colour;
    }
    creative[fields::k_Action] = Text(settings, fields::k_Action, where, 24, false, "Learn more");
    // The minimum is read first because it is the lower bound of the duration. With no times
    // given, a banner gets 0 and 15 seconds, other formats 5 and 15. A minimum of 20 alone raises
    // the default duration to 20, and a minimum of 20 with a duration of 10 is refused.
    const double minimum = Number(settings, fields::k_MinimumSeconds, where, 0.0, 60.0, format == "banner" ? 0.0 : 5.0);
    const double duration = Number(settings, fields::k_DurationSeconds, where, minimum, 120.0, std::max(minimum, 15.0));
    creative[fields::k_MinimumSeconds] = minimum;
    creative[fields::k_DurationSeconds] = duration;
    if (format == "rewarded") {
        // A rewarded creative without a reward gets an amount of 1 and the type "reward". The
        // upper bound of 1e6 keeps the cast within int, and the cast drops a fraction, so 2.9
        // becomes 2.
        json reward = settings.value(fields::k_Reward, json::object());
        RejectUnknown(reward, {fields::k_Amount, fields::k_Type}, "the reward of " + where);
        creative[fields::k_Reward] = {
            {fields::k_Amount, static_cast<int>(Number(reward, fields::k_Amount, "the reward of " + where, 0, 1e6, 1))},
            {fields::k_Type, Text(reward, fields::k_Type, "the reward of " + where, 32, false, "reward")}};
    } else if (settings.contains(fields::k_Reward)) {
        throw std::runtime_error(where + " is not rewarded and takes no reward");
    }
    json paid = settings.value(fields::k_Paid, json::object());
    RejectUnknown(paid, {fields::k_ValueMicros, fields::k_Currency}, "the paid value of " + where);
    std::string currency = Text(paid, fields::k_Currency, "the paid value of " + where, 3, false, "USD");
    if (currency.size() != 3) throw std::runtime_error("the currency of " + where + " is a three-letter code");
    // A double holds whole numbers up to the bound of 1e12 exactly; a fraction is cut off. Without
    // a paid object the value is 0 in USD.
    creative[fields::k_Paid] = {
        {fields::k_ValueMicros,
         static_cast<std::int64_t>(Number(paid, fields::k_ValueMicros, "the paid value of " + where, 0, 1e12, 0))},
        {fields::k_Currency, currency}};
    return creative;
}

AdUnit ReadUnit(const json& settings, const std::string& where) {
    RejectUnknown(settings, {fields::k_Id, fields::k_Format, fields::k_FillRate, "creatives"}, where);
    AdUnit unit;
    unit.id = Text(settings, fields::k_Id, where, 128, true);
    if (unit.id.empty() || unit.id.find('/') != std::string::npos)
        throw std::runtime_error(where + " needs an id without '/'");
    const std::string named = where + " \"" + unit.id + "\"";
    unit.format = Text(settings, fields::k_Format, named, 16, true);
    if (unit.format != "banner" && unit.format != "interstitial" && unit.format != "rewarded")
        throw std::runtime_error("the format of " + named + " is \"banner\", \"interstitial\" or \"rewarded\"");
    unit.fillRate = Number(settings, fields::k_FillRate, named, 0.0, 1.0, 1.0);
    if (!settings.contains("creatives") || !settings.at("creatives").is_array() || settings.at("creatives").empty())
        throw std::runtime_error(named + " needs at least one creative");
    std::set<std::string> ids;
    for (const json& creative : settings.at("creatives")) {
        // The format goes down to the creative, as it decides the default minimum time and whether
        // a reward is taken. Creative ids need to be unique only within their unit, so two units
        // may use the same creatives, as in Default.
        unit.creatives.push_back(ReadCreative(creative, unit.format, "a creative of " + named));
        if (!ids.insert(unit.creatives.back()[fields::k_Id].get<std::string>()).second)
            throw std::runtime_error(named + " has two creatives of one id");
    }
    return unit;
}

// Undoes what ReadCreative added: a format key is not among the settings it accepts in a creative,
// so leaving it in would make Parse refuse the output. The loop takes each creative by value, so
// the erasing leaves the catalog untouched.
json UnitJson(const AdUnit& unit) {
    json creatives = json::array();
    for (json creative : unit.creatives) {
        creative.erase(fields::k_Format);
        if (unit.format != "rewarded") creative.erase(fields::k_Reward);
        creatives.push_back(std::move(creative));
    }
    return json{{fields::k_Id, unit.id}, {fields::k_Format, unit.format}, {fields::k_FillRate, unit.fillRate},
                {"creatives", std::move(creatives)}};
}

// A linear search that returns a pointer into the list, or null for an unknown id. The pointer is
// valid as long as the vector keeps its elements where they are; SetFillRate alters them in place
// and so does not break it.
template <class T>
const T* FindById(const std::vector<T>& list, std::string_view id) {
    for (const T& item : list)
        if (item.id == id) return &item;
    return nullptr;
}

}  // namespace

// Each section may be left out: an empty object gives a catalog with no units or games that
// requires no consent anywhere.
AdsCatalog AdsCatalog::Parse(const json& settings) {
    RejectUnknown(settings, {"units", "games", "consent"}, "the ads setup");
    AdsCatalog catalog;
    std::set<std::string> unitIds;
    for (const json& unit : settings.value("units", json::array())) {
        catalog.m_Units.push_back(ReadUnit(unit, "ad unit"));
        if (!unitIds.insert(catalog.m_Units.back().id).second)
            throw std::runtime_error("ad unit \"" + catalog.m_Units.back().id + "\" is configured twice");
    }
    std::set<std::string> gameIds;
    for (const json& game : settings.value("games", json::array())) {
        RejectUnknown(game, {fields::k_Id, fields::k_Placements}, "an ad network game");
        AdGame entry;
        entry.id = Text(game, fields::k_Id, "an ad network game", 128, true);
        if (entry.id.empty() || !gameIds.insert(entry.id).second)
            throw std::runtime_error("ad network game ids are set and unique");
        // A new set for each game, so two games may have placements of one id; FindPlacement tells
        // them apart by the game.
        std::set<std::string> placementIds;
        for (const json& placement : game.value(fields::k_Placements, json::array())) {
            entry.placements.push_back(ReadUnit(placement, "placement of game \"" + entry.id + "\""));
            if (!placementIds.insert(entry.placements.back().id).second)
                throw std::runtime_error("placement \"" + entry.placements.back().id + "\" is configured twice");
        }
        catalog.m_Games.push_back(std::move(entry));
    }
    if (settings.contains("consent")) {
        const json& consent = settings.at("consent");
        RejectUnknown(consent, {"requiredRegions", "requiredByDefault"}, "the consent rules");
        for (const json& region : consent.value("requiredRegions", json::array())) {
            if (!region.is_string() || region.get<std::string>().empty() || region.get<std::string>().size() > 8)
                throw std::runtime_error("consent regions are codes such as \"DE\"");
            // Stored in upper case because ConsentRequired looks up an upper-cased code by exact
            // comparison: a configured "de" becomes "DE".
            catalog.m_ConsentRegions.push_back(Upper(region.get<std::string>()));
        }
        if (consent.contains("requiredByDefault")) {
            if (!consent.at("requiredByDefault").is_boolean())
                throw std::runtime_error("\"requiredByDefault\" is true or false");
            catalog.m_ConsentByDefault = consent.at("requiredByDefault").get<bool>();
        }
    }
    return catalog;
}

json AdsCatalog::Default() {
    // The game's own house ads: what is new in the game, and a nudge to the shop.
    const json banners = json::array({
        {{"id", "banner-night-run"}, {"title", "Run the night track!"}, {"text", "New scenery every 500 m"},
         {"background", "#14213D"}, {"accent", "#FCA311"}, {"action", "Play"},
         {"paid", {{"valueMicros", 1200}, {"currency", "USD"}}}},
        {{"id", "banner-magnet"}, {"title", "Magnets pull every diamond"}, {"text", "Find them in the shop"},
         {"background", "#2D6A4F"}, {"accent", "#B7E4C7"}, {"action", "Shop"},
         {"paid", {{"valueMicros", 1100}, {"currency", "USD"}}}},
    });
    // The duration is given because ReadCreative would otherwise set 15 seconds.
    const json interstitials = json::array({
        {{"id", "inter-season"}, {"title", "A new season begins"},
         {"text", "Fresh missions, a weekly board and new characters are waiting. Can you top the week?"},
         {"background", "#3A0CA3"}, {"accent", "#F72585"}, {"action", "Let's run"}, {"minimumSeconds", 5},
         {"durationSeconds", 5}, {"paid", {{"valueMicros", 18000}, {"currency", "USD"}}}},
        {{"id", "inter-shop"}, {"title", "Double your score"},
         {"text", "The score multiplier lasts longer with every level. Pick one up before your next run."},
         {"background", "#023E8A"}, {"accent", "#FFB703"}, {"action", "Open the shop"}, {"minimumSeconds", 5},
         {"durationSeconds", 5}, {"paid", {{"valueMicros", 16000}, {"currency", "USD"}}}},
    });
    const json rewarded = json::array({
        {{"id", "rewarded-premium"}, {"title", "Watch and earn premium"},
         {"text", "Stay to the end of this ad and the reward is yours."}, {"background", "#5F0F40"},
         {"accent", "#FB8B24"}, {"action", "Find out more"}, {"minimumSeconds", 5}, {"durationSeconds", 15},
         {"reward", {{"amount", 5}, {"type", "premium"}}}, {"paid", {{"valueMicros", 42000}, {"currency", "USD"}}}},
    });
    // The EU member states, then Iceland, Liechtenstein, Norway, the United Kingdom and
    // Switzerland. As requiredByDefault is false below, a region outside this list, or an empty
    // one, needs no consent.
    const json regions = json::array({"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU",
                                      "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES",
                                      "SE", "IS", "LI", "NO", "GB", "CH"});
    auto unit = [](const char* id, const char* format, const json& creatives) {
        return json{{"id", id}, {"format", format}, {"fillRate", 1.0}, {"creatives", creatives}};
    };
    return json{
        {"units", json::array({unit("tarnwick-banner", "banner", banners),
                               unit("tarnwick-interstitial", "interstitial", interstitials),
                               unit("tarnwick-rewarded", "rewarded", rewarded)})},
        {"games", json::array({{{"id", "tarnwick-house-network"},
                                {"placements", json::array({unit("Banner_Android", "banner", banners),
                                                            unit("Interstitial_Android", "interstitial", interstitials),
                                                            unit("Rewarded_Android", "rewarded", rewarded)})}}})},
        {"consent", {{"requiredRegions", regions}, {"requiredByDefault", false}}}};
}

// Gives the form Parse reads, with defaults written out and the fill rates as SetFillRate left
// them.
json AdsCatalog::ToJson() const {
    json units = json::array();
    for (const AdUnit& unit : m_Units) units.push_back(UnitJson(unit));
    json games = json::array();
    for (const AdGame& game : m_Games) {
        json placements = json::array();
        for (const AdUnit& placement : game.placements) placements.push_back(UnitJson(placement));
        games.push_back(json{{fields::k_Id, game.id}, {fields::k_Placements, std::move(placements)}});
    }
    return json{{"units", std::move(units)},
                {"games", std::move(games)},
                {"consent", {{"requiredRegions", m_ConsentRegions}, {"requiredByDefault", m_ConsentByDefault}}}};
}

const AdUnit* AdsCatalog::FindUnit(std::string_view id) const { return FindById(m_Units, id); }

const AdGame* AdsCatalog::FindGame(std::string_view id) const { return FindById(m_Games, id); }

const AdUnit* AdsCatalog::FindPlacement(std::string_view game, std::string_view placement) const {
    const AdGame* found = FindGame(game);
    return found ? FindById(found->placements, placement) : nullptr;
}

// An empty game can stand for the ad units because Parse refuses games without an id. The rate is
// stored as given, without the 0 to 1 check that ReadUnit makes, so callers keep to that range.
bool AdsCatalog::SetFillRate(std::string_view game, std::string_view unit, double fillRate) {
    std::vector<AdUnit>* list = &m_Units;
    if (!game.empty()) {
        auto found = std::find_if(m_Games.begin(), m_Games.end(), [&](const AdGame& g) { return g.id == game; });
        if (found == m_Games.end()) return false;
        list = &found->placements;
    }
    for (AdUnit& entry : *list)
        if (entry.id == unit) {
            entry.fillRate = fillRate;
            return true;
        }
    return false;
}

// A code that is not listed gets the default, and so does an empty one. With the default on, the
// result is true for every region; with it off, "de" is upper-cased, matches a listed "DE" and
// gives true, while an unlisted "us" gives false.
bool AdsCatalog::ConsentRequired(std::string_view region) const {
    const std::string code = Upper(region);
    if (code.empty()) return m_ConsentByDefault;
    return std::find(m_ConsentRegions.begin(), m_ConsentRegions.end(), code) != m_ConsentRegions.end() ||
           m_ConsentByDefault;
}

}  // namespace server
