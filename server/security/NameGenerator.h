#pragma once

#include <string>

namespace server {

// Display names for players who have not chosen one: two words and a number, such as
// "SwiftHeron#4821".
class NameGenerator {
public:
    static std::string NewName();
};

}  // namespace server
