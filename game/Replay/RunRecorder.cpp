#include "game/Replay/RunRecorder.h"

#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"

namespace game {

RunRecorder::~RunRecorder() { Unhook(); }

void RunRecorder::Unhook() {
    if (CharacterInputController* runner = m_Runner.Get()) runner->actionTaken = nullptr;
    m_Recording = false;
}

void RunRecorder::Begin(TrackManager& track, CharacterInputController& runner, const Loadout& loadout,
                        std::string gameVersion) {
    Unhook();
    m_Track = &track;
    m_Runner = &runner;
    m_Log = RunLog{};
    m_Log.gameVersion = std::move(gameVersion);
    m_Log.seed = track.runSeed();
    m_Log.theme = loadout.theme;
    if (m_Log.theme.empty() && track.currentTheme()) m_Log.theme = track.currentTheme()->themeName;
    m_Log.character = loadout.character;
    if (m_Log.character.empty())
        if (const Character* character = runner.character.Get()) m_Log.character = character->characterName;
    m_Log.headAccessory = loadout.headAccessory;
    m_Log.neckAccessory = loadout.neckAccessory;
    m_Log.handAccessory = loadout.handAccessory;
    m_Log.powerups = loadout.powerups;
    m_Log.inputs.reserve(k_ReservedInputs);
    runner.actionTaken = [this](RunAction action) {
        if (const CharacterInputController* control = m_Runner.Get())
            m_Log.inputs.push_back({control->runFrame(), action});
    };
    m_Recording = true;
}

void RunRecorder::SecondChance() {
    if (!m_Recording || m_Log.secondChanceFrame) return;
    if (const CharacterInputController* runner = m_Runner.Get()) m_Log.secondChanceFrame = runner->runFrame();
}

const RunLog& RunRecorder::End() {
    if (!m_Recording) return m_Log;
    if (const TrackManager* track = m_Track.Get()) {
        m_Log.figures.score = track->score();
        m_Log.figures.distance = track->worldDistance();
    }
    if (const CharacterInputController* runner = m_Runner.Get()) {
        m_Log.figures.coins = runner->coins();
        m_Log.figures.premium = runner->premium();
        m_Log.figures.frames = runner->runFrame();
    }
    Unhook();
    return m_Log;
}

}  // namespace game
