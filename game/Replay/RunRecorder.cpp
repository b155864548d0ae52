#include "game/Replay/RunRecorder.h"

#include <cmath>

#include "engine/core/Time.h"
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
    m_LastLifeFigures.reset();
    m_PremiumPaid = 0;
    m_Log.gameVersion = std::move(gameVersion);
    m_Log.seed = track.runSeed();
    // Where the physics steps fall among the frames, as the engine owes them now; a phase that
    // rounds up to a whole step in the log's float stays just under it, as the engine's is.
    const float step = engine::Time::fixedDeltaTime();
    m_Log.fixedStepPhase = static_cast<float>(engine::Time::fixedStepPhase());
    if (m_Log.fixedStepPhase >= step) m_Log.fixedStepPhase = std::nextafter(step, 0.0f);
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

RunFigures RunRecorder::Figures() const {
    RunFigures figures;
    if (const TrackManager* track = m_Track.Get()) {
        figures.score = track->score();
        figures.distance = track->worldDistance();
    }
    if (const CharacterInputController* runner = m_Runner.Get()) {
        figures.coins = runner->coins();
        figures.premium = runner->premium();
        figures.frames = runner->runFrame();
    }
    return figures;
}

void RunRecorder::LastLifeGone() {
    if (m_Recording && !m_LastLifeFigures) m_LastLifeFigures = Figures();
}

void RunRecorder::SecondChance() {
    if (!m_Recording || m_Log.secondChanceFrame) return;
    const CharacterInputController* runner = m_Runner.Get();
    if (!runner) return;
    m_Log.secondChanceFrame = runner->runFrame();
    // Nothing but the price changes the run's premium between the death and the second chance.
    if (m_LastLifeFigures && m_LastLifeFigures->premium > runner->premium())
        m_PremiumPaid += m_LastLifeFigures->premium - runner->premium();
    m_LastLifeFigures.reset();
}

const RunLog& RunRecorder::End() {
    if (!m_Recording) return m_Log;
    // The run ends where its last life went; the frames of the wait and the popup after it
    // are no part of it.
    m_Log.figures = m_LastLifeFigures ? *m_LastLifeFigures : Figures();
    m_Log.figures.premium += m_PremiumPaid;
    Unhook();
    return m_Log;
}

}  // namespace game
