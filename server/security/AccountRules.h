#pragma once

#include <optional>
#include <string>

namespace server {

// The service's rules for what players may choose. Each check returns the message to show
// when the input breaks the rule, or nothing when it is fine.
class AccountRules {
public:
    // 3 to 20 characters from letters, digits and . , @ _ -
    static std::optional<std::string> CheckUsername(const std::string& username);
    // 8 to 30 characters from letters, digits and . , @ _ -, with at least one lower-case
    // letter, one upper-case letter, one digit and one of the symbols.
    static std::optional<std::string> CheckPassword(const std::string& password);
    // 3 to 32 characters after trimming, no control characters.
    static std::optional<std::string> CheckDisplayName(const std::string& name);

    static std::string UsernameKey(const std::string& username);  // lower-case form
    static std::string Trim(const std::string& text);
};

}  // namespace server
