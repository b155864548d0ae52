#pragma once

#include <string>

#include "engine/base/Result.h"

namespace server {

// The service's rules for what players may choose. Each check fails with the message to show
// when the input breaks the rule.
class AccountRules {
public:
    // 3 to 20 characters from letters, digits and . , @ _ -
    static engine::Result<void> CheckUsername(const std::string& username);
    // 8 to 30 characters from letters, digits and . , @ _ -, with at least one lower-case
    // letter, one upper-case letter, one digit and one of the symbols.
    static engine::Result<void> CheckPassword(const std::string& password);
    // 3 to 32 characters after trimming, no control characters, at least one of them visible
    // (not only spaces, zero-width or direction characters).
    static engine::Result<void> CheckDisplayName(const std::string& name);

    static std::string UsernameKey(const std::string& username);  // lower-case form
    static std::string Trim(const std::string& text);
};

}  // namespace server
