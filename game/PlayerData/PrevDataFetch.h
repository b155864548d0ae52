#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace game {

// Reads the previous season's local save ("save.txt" in the data folder) once, when it
// starts, keeps its two balances for the sign-up to carry over, and greets the player with
// them. One per process: it outlives scene loads, and a later copy removes itself.
class PrevDataFetch : public engine::Component {
public:
    static constexpr const char* k_FileName = "save.txt";

    static PrevDataFetch* Instance() { return s_Instance.Get(); }

    // Reads the file. A missing file is logged; a file that ends early or lies about a
    // length ends the reading silently, keeping the balances read up to there, and the
    // welcome panel stays hidden.
    void Read();
    // The file, in the device's data folder unless `dataFolder` says otherwise.
    std::filesystem::path FilePath() const;
    // The welcome text for these balances.
    static std::string WelcomeMessage(std::int32_t coins, std::int32_t premium);

    // Configuration.
    engine::Handle<engine::GameObject> pnlWelcomeBack;
    engine::Handle<engine::Text> txtMessage;
    std::filesystem::path dataFolder;  // empty: the device's

    std::int32_t coins = 0;
    std::int32_t premium = 0;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    static inline engine::Handle<PrevDataFetch> s_Instance;
};

}  // namespace game
