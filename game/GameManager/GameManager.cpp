/*
 * Keeps the scene's states by name and on a stack, and ticks the top one each frame. Enabling
 * registers the states and enters the first; after that, push, switch and pop change the stack.
 * Each change calls Exit on the old top, then Enter on the new one, and only then alters the
 * stack, so topState() still gives the old top during both calls.
 */
#include "game/GameManager/GameManager.h"

#include <typeinfo>

#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "game/Consumable/ConsumableDatabase.h"

namespace game {

namespace {
void LogUnknownState(std::string_view name) {
    engine::Log::Error("Can't find the state named " + std::string(name));
}
}  // namespace

// Null can also mean that the top handle's state no longer exists, not just that the stack is
// empty.
AState* GameManager::topState() const { return m_StateStack.empty() ? nullptr : m_StateStack.back().Get(); }

AState* GameManager::FindState(std::string_view stateName) const {
    auto found = m_StateDict.find(stateName);
    return found == m_StateDict.end() ? nullptr : found->second.Get();
}

void GameManager::OnEnable() {
    s_Instance = this;
    if (m_ConsumableDatabase) m_ConsumableDatabase->Load();
    m_StateDict.clear();
    if (states.empty()) return;

    for (const auto& handle : states) {
        AState* state = handle.Get();
        if (!state) continue;
        state->manager = this;
        // With a repeated name the later state cannot be reached by name, though its manager is
        // already set.
        auto [place, added] = m_StateDict.emplace(state->GetName(), handle);
        if (!added) {
            engine::Log::Error("Two states are named " + place->first + "; the first one is kept");
            continue;
        }
        // The run is the state registered as "Game"; quitting while exactly its class is on
        // top is leaving in the middle of a run.
        if (place->first == k_RunStateName && runStateType == typeid(void)) runStateType = typeid(*state);
    }

    // A fresh start: whatever was on the stack is dropped without leaving it.
    m_StateStack.clear();
    // Entered through its registered name, so if an earlier entry were a duplicate, the one kept
    // in the dictionary would be used.
    if (AState* first = states.front().Get())
        PushState(first->GetName());
    else
        engine::Log::Error("The first state of the game manager is missing");
}

void GameManager::PushState(std::string_view name) {
    AState* state = FindState(name);
    // An unknown name is logged before any Exit call, so the current state carries on undisturbed.
    if (!state) {
        LogUnknownState(name);
        return;
    }
    if (AState* top = topState()) {
        top->Exit(state);
        state->Enter(top);
    } else {
        state->Enter(nullptr);
    }
    m_StateStack.emplace_back(state);
}

void GameManager::SwitchState(std::string_view newState) {
    AState* state = FindState(newState);
    if (!state) {
        LogUnknownState(newState);
        return;
    }
    AState* oldTop = topState();
    if (oldTop) oldTop->Exit(state);
    // The old top is still on the stack while the new state enters.
    state->Enter(oldTop);
    // With A below B, switching to C leaves A below C. On an empty stack nothing is popped and the
    // new state becomes the first entry.
    if (!m_StateStack.empty()) m_StateStack.pop_back();
    m_StateStack.emplace_back(state);
}

void GameManager::PopState() {
    // The last state cannot be popped, since there would be none below it to enter.
    if (m_StateStack.size() < 2) {
        engine::Log::Error("Can't pop states, only one in stack.");
        return;
    }
    AState* top = topState();
    AState* below = m_StateStack[m_StateStack.size() - 2].Get();
    if (top) top->Exit(below);
    if (below) below->Enter(top);
    m_StateStack.pop_back();
}

void GameManager::OnUpdate() {
    if (AState* top = topState()) top->Tick();
}

void GameManager::OnApplicationQuit() {
    AState* top = topState();
    if (!top || !analytics) return;
    // typeid on the dereferenced pointer gives the state's actual class, so a class derived from
    // the run state does not count as a run.
    bool inTheMiddleOfARun = typeid(*top) == runStateType;
    analytics->CustomEvent("user_end_session",
                           {{"force_exit", inTheMiddleOfARun},
                            {"timer", static_cast<float>(engine::Time::realtimeSinceStartup())}});
}

}  // namespace game
