#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace server {

// One ad unit of the primary ad SDK, or one placement of the second network: what it shows
// and how often a request for it is filled.
struct AdUnit {
    std::string id;
    std::string format;  // "banner", "interstitial" or "rewarded"
    double fillRate = 1.0;  // 0: never filled, 1: always
    std::vector<nlohmann::json> creatives;  // checked, in the order they rotate
};

// A game at the second network, with its placements.
struct AdGame {
    std::string id;
    std::vector<AdUnit> placements;
};

// The house-ad setup the operators configure: ad units with their creatives and fill rates,
// the second network's games and placements, and which regions need consent before ads.
//   {"units": [{id, format, fillRate, creatives: [creative...]}],
//    "games": [{id, placements: [{id, format, fillRate, creatives}]}],
//    "consent": {"requiredRegions": ["DE", ...], "requiredByDefault": false}}
// A creative: {id, title, text, background "#RRGGBB", accent "#RRGGBB", action,
// minimumSeconds, durationSeconds, reward {amount, type}, paid {valueMicros, currency}}.
class AdsCatalog {
public:
    // Throws std::runtime_error naming the first thing that is wrong.
    static AdsCatalog Parse(const nlohmann::json& settings);
    // The house ads a fresh server serves: the game's own ad units and placements.
    static nlohmann::json Default();
    nlohmann::json ToJson() const;

    const AdUnit* FindUnit(std::string_view id) const;
    const AdGame* FindGame(std::string_view id) const;
    const AdUnit* FindPlacement(std::string_view game, std::string_view placement) const;
    // Sets the fill rate of a unit (game empty) or of a placement; false when there is none.
    bool SetFillRate(std::string_view game, std::string_view unit, double fillRate);

    // Region codes are compared without regard to case.
    bool ConsentRequired(std::string_view region) const;

private:
    std::vector<AdUnit> m_Units;
    std::vector<AdGame> m_Games;
    std::vector<std::string> m_ConsentRegions;  // upper case
    bool m_ConsentByDefault = false;
};

}  // namespace server
