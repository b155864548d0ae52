#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Facts about the running application and the few things it asks of the device: its version,
// its private data folder, the frame rate it wants, quitting and opening a web page.
class Application {
public:
    // `dataFolder` is where everything the game keeps on this device lives (settings, secrets,
    // the embedded server's database). The app passes `--data-dir` or DefaultDataFolder().
    explicit Application(std::filesystem::path dataFolder);

    // $XDG_DATA_HOME/tarnwick, else ~/.local/share/tarnwick.
    static std::filesystem::path DefaultDataFolder();

    // The version of this build, as set in the project's CMake file ("0.1.0").
    const std::string& version() const;

    // The data folder, created with mode 0700 if it does not exist yet.
    const std::filesystem::path& PersistentDataPath() const;

    // Frames per second the host should aim for; -1 leaves it to the host.
    int targetFrameRate() const { return m_TargetFrameRate.load(); }
    void SetTargetFrameRate(int framesPerSecond) { m_TargetFrameRate.store(framesPerSecond); }

    // Asks the frame loop to end; it reads isQuitRequested once per frame.
    void Quit() { m_QuitRequested.store(true); }
    bool isQuitRequested() const { return m_QuitRequested.load(); }

    // Opens an http:// or https:// address in the system browser and returns true. Anything
    // else (other schemes, control characters, nothing after the scheme) is refused with a
    // warning and returns false.
    bool OpenURL(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);

    // Replaces what OpenURL does with an accepted address (tests record it instead of starting
    // a browser); an empty handler restores the default, LaunchBrowser.
    using UrlHandler = std::function<void(const std::string& url)>;
    void SetUrlHandler(UrlHandler handler);

    // Starts `xdg-open <url>` directly, without a shell, and reaps it in the background.
    static void LaunchBrowser(const std::string& url);

private:
    std::filesystem::path m_DataFolder;
    std::atomic<int> m_TargetFrameRate{-1};
    std::atomic<bool> m_QuitRequested{false};
    UrlHandler m_UrlHandler;  // empty: LaunchBrowser
};

}  // namespace engine
