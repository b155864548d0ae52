/*
 * Works out where the game's data lives and passes web addresses on to the system browser. An
 * address goes through IsOpenableUrl first; an accepted one reaches the installed handler or, with
 * none set, LaunchBrowser. The browser helper runs as a separate process that a detached thread
 * waits for, so OpenURL returns before its outcome is known. The data folder is created when its
 * path is asked for, not when the object is built.
 */
#include "engine/device/Application.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/device/DataFiles.h"
#include "engine/log/Log.h"

extern char** environ;

namespace engine {

namespace {

constexpr std::string_view k_AppFolderName = "tarnwick";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsControlCharacter(char c) {
    // Plain char may be signed; without the cast, bytes from 0x80 up, as in UTF-8 text, could turn
    // negative and pass for values below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A refused address may hold anything; show it on one line, escaped and cut short.
std::string Printable(std::string_view text) {
    constexpr size_t k_MaxShown = 120;
    std::string shown;
    for (char c : text.substr(0, k_MaxShown)) {
        if (IsControlCharacter(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            shown += escaped;
        } else {
            shown += c;
        }
    }
    // The limit counts input bytes, not shown characters: 120 newlines fit without dots, yet print
    // as 480 characters of "\x0a".
    if (text.size() > k_MaxShown) shown += "...";
    return shown;
}

std::filesystem::path HomeFolder() {
    // An empty HOME counts as unset. If the password database has no folder either, the empty path
    // returned tells the caller so.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return user->pw_dir;
    }
    return {};
}

}  // namespace

Application::Application(std::filesystem::path dataFolder) : m_DataFolder(std::move(dataFolder)) {}

std::filesystem::path Application::DefaultDataFolder() {
    // The XDG rules say a relative $XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / k_AppFolderName;
    }
    std::filesystem::path home = HomeFolder();
    if (home.empty()) {
        Log::Warning("No home folder is known; keeping the game's data in the current folder");
        return std::filesystem::current_path() / k_AppFolderName;
    }
    return home / ".local" / "share" / k_AppFolderName;
}

const std::string& Application::version() const {
    static const std::string version = TARNWICK_VERSION;
    return version;
}

const std::filesystem::path& Application::PersistentDataPath() const {
    // Runs on every call, so a folder deleted meanwhile is made again. A failure is only logged
    // and the path still returned; callers must expect their own file operations to fail then.
    if (Result<void> created = DataFiles::CreateFolder(m_DataFolder); !created)
        Log::Error("Could not create the data folder: " + created.error());
    return m_DataFolder;
}

bool Application::IsOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (StartsWithIgnoringCase(url, "https://")) {
        rest = url.substr(8);
    } else if (StartsWithIgnoringCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    if (rest.empty()) return false;
    // The whole address is checked, zero bytes included: one of those would cut it short once it
    // is passed on as a C string.
    for (char c : url) {
        if (IsControlCharacter(c)) return false;
    }
    return true;
}

bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("Refused to open \"" + Printable(url) + "\": only http:// and https:// web addresses are opened");
        return false;
    }
    const std::string address(url);
    if (m_UrlHandler) {
        m_UrlHandler(address);
    } else {
        LaunchBrowser(address);
    }
    return true;
}

void Application::SetUrlHandler(UrlHandler handler) {
    m_UrlHandler = std::move(handler);
}

void Application::LaunchBrowser(const std::string& url) {
    // An argument vector, never a shell: nothing in the address is interpreted.
    std::string program = "xdg-open";
    std::string argument = url;
    // posix_spawnp takes writable, zero-terminated strings and a null pointer as the end of the
    // list, hence the named local strings, which outlive the call.
    std::vector<char*> arguments{program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The error number is the return value, not errno, so `status` is what strerror gets below.
    int status = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ);
    if (status != 0) {
        Log::Warning("Could not open the web address: cannot start xdg-open: " + std::string(std::strerror(status)));
        return;
    }
    // xdg-open hands the address to the browser and exits; wait for it so it leaves no zombie.
    std::thread([child] {
        int exitStatus = 0;
        // A signal can interrupt the wait; giving up then would leave the child unreaped.
        while (::waitpid(child, &exitStatus, 0) < 0 && errno == EINTR) {
        }
        // WEXITSTATUS has a meaning only after a normal exit, so a helper killed by a signal is
        // caught by the first test.
        if (!WIFEXITED(exitStatus) || WEXITSTATUS(exitStatus) != 0) {
            Log::Warning("xdg-open could not open the web address");
        }
    }).detach();
}

}  // namespace engine
