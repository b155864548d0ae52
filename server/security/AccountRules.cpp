#include "server/security/AccountRules.h"

#include <cctype>

namespace server {
namespace {

bool IsSymbol(char c) { return c == '.' || c == ',' || c == '@' || c == '_' || c == '-'; }
bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

size_t CountCodePoints(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

engine::Result<void> AccountRules::CheckUsername(const std::string& username) {
    static const std::string message =
        "Usernames have 3 to 20 characters: letters, digits and the symbols . , @ _ -";
    if (username.size() < 3 || username.size() > 20) return engine::Failure(message);
    for (char c : username)
        if (!IsAsciiAlnum(c) && !IsSymbol(c)) return engine::Failure(message);
    return {};
}

engine::Result<void> AccountRules::CheckPassword(const std::string& password) {
    static const std::string message =
        "Passwords have 8 to 30 characters with a lower-case letter, an upper-case letter, a digit and one of "
        ". , @ _ - (no other symbols or spaces).";
    if (password.size() < 8 || password.size() > 30) return engine::Failure(message);
    bool lower = false, upper = false, digit = false, symbol = false;
    for (char c : password) {
        if (c >= 'a' && c <= 'z') lower = true;
        else if (c >= 'A' && c <= 'Z') upper = true;
        else if (c >= '0' && c <= '9') digit = true;
        else if (IsSymbol(c)) symbol = true;
        else return engine::Failure(message);
    }
    if (!(lower && upper && digit && symbol)) return engine::Failure(message);
    return {};
}

engine::Result<void> AccountRules::CheckDisplayName(const std::string& name) {
    static const std::string message = "Names have 3 to 32 characters and no control characters.";
    std::string trimmed = Trim(name);
    size_t length = CountCodePoints(trimmed);
    if (length < 3 || length > 32) return engine::Failure(message);
    for (unsigned char c : trimmed)
        if (c < 0x20 || c == 0x7F) return engine::Failure(message);
    return {};
}

std::string AccountRules::UsernameKey(const std::string& username) {
    std::string key = username;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string AccountRules::Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace server
