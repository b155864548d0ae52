/*
 * Turns the JSON of one ad into a checked AdCreative, or into a failure with a readable message.
 * FromJson fills a default-constructed creative, so an absent optional member keeps the struct's
 * default. A required member that is missing, or one of the wrong type, makes the JSON library
 * throw, and the catch turns that into a failed Result. Colour strings go through ParseColour, and
 * the times are checked last.
 */
#include "platform/ads/AdCreative.h"

#include <algorithm>
#include <cctype>

#include "protocol/Fields.h"

namespace platform {

namespace fields = protocol::fields;

engine::Result<glm::vec4> AdCreative::ParseColour(const std::string& text) {
    // The whole shape is checked before any conversion, because std::stoi throws on "zz" and
    // quietly reads "1g" as 1. The size test comes first, so begin() + 1 is never formed on an
    // empty string.
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return engine::Failure("a colour is \"#RRGGBB\", not \"" + text + "\"");
    // Offsets 1, 3 and 5 skip the '#': "#FF8000" gives 255/255 = 1.0, 128/255 = about 0.5 and 0.
    auto channel = [&](size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
    return glm::vec4(channel(1), channel(3), channel(5), 1.0f);
}

engine::Result<AdCreative> AdCreative::FromJson(const nlohmann::json& json) {
    if (!json.is_object()) return engine::Failure("the creative is not an object");
    AdCreative creative;
    try {
        creative.id = json.at(fields::k_Id).get<std::string>();
        creative.format = json.at(fields::k_Format).get<std::string>();
        creative.title = json.at(fields::k_Title).get<std::string>();
        creative.text = json.value(fields::k_Text, std::string());
        creative.action = json.value(fields::k_Action, creative.action);
        creative.minimumSeconds = json.value(fields::k_MinimumSeconds, creative.minimumSeconds);
        // Raises the end to the minimum when it would come sooner: a minimum of 20 with no
        // duration given yields max(15, 20) = 20.
        creative.durationSeconds = std::max(json.value(fields::k_DurationSeconds, creative.durationSeconds),
                                            creative.minimumSeconds);
        if (json.contains(fields::k_Reward)) {
            const auto& reward = json.at(fields::k_Reward);
            creative.rewardAmount = reward.at(fields::k_Amount).get<int>();
            creative.rewardType = reward.at(fields::k_Type).get<std::string>();
        }
        if (json.contains(fields::k_Paid)) {
            const auto& paid = json.at(fields::k_Paid);
            creative.paidValueMicros = paid.value(fields::k_ValueMicros, std::int64_t{0});
            creative.currencyCode = paid.value(fields::k_Currency, creative.currencyCode);
        }
        creative.test = json.value(fields::k_Test, false);
        for (auto [key, target] : {std::pair{fields::k_Background, &creative.background},
                                   std::pair{fields::k_Accent, &creative.accent}}) {
            if (!json.contains(key)) continue;
            auto colour = ParseColour(json.at(key).get<std::string>());
            if (!colour) return engine::Failure(colour.error());
            *target = colour.value();
        }
    } catch (const nlohmann::json::exception& e) {
        return engine::Failure(std::string("the creative cannot be read: ") + e.what());
    }
    // The duration is at least the minimum by now, so these two tests keep both times within 0 to
    // 600.
    if (creative.minimumSeconds < 0.0f || creative.durationSeconds > 600.0f)
        return engine::Failure("the creative's times are out of range");
    return creative;
}

}  // namespace platform
