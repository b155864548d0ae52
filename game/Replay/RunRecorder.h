#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/Replay/RunLog.h"

namespace game {

class CharacterInputController;
class TrackManager;

// Writes the log of the run being played, for the server to replay. The run state drives it:
// Begin right after the track manager's fresh Begin (the seed is drawn then), SecondChance
// when the run goes on after its last life, End with the run over. The moves come from the
// runner's control as it makes them. A run in full swing allocates nothing here unless it
// makes more moves than were reserved.
class RunRecorder {
public:
    // How the runner went into the run.
    struct Loadout {
        std::string theme;      // empty: the track's
        std::string character;  // empty: the runner's
        int headAccessory = -1;
        int neckAccessory = -1;
        int handAccessory = -1;
        std::vector<uint8_t> powerups;  // ConsumableType of each carried in
    };

    RunRecorder() = default;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;
    ~RunRecorder();

    // Recording
    void Begin(TrackManager& track, CharacterInputController& runner, const Loadout& loadout,
               std::string gameVersion);
    // The run state saw the last life go: the figures stand as they are now, unless the run
    // goes on after it.
    void LastLifeGone();
    void SecondChance();
    // The run's figures go in and the log is complete; recording stops. Premium paid for the
    // second chance counts as collected: the replay cannot tell how the chance was paid for.
    const RunLog& End();

    bool isRecording() const { return m_Recording; }
    // The log so far, or the last finished one.
    const RunLog& log() const { return m_Log; }

    static constexpr size_t k_ReservedInputs = 8192;

private:
    void Unhook();
    RunFigures Figures() const;

    engine::Handle<TrackManager> m_Track;
    engine::Handle<CharacterInputController> m_Runner;
    RunLog m_Log;
    bool m_Recording = false;
    std::optional<RunFigures> m_LastLifeFigures;
    int32_t m_PremiumPaid = 0;  // taken off the run's count for the second chance
};

}  // namespace game
