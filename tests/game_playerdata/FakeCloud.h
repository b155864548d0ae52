#pragma once

#include <coroutine>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services/ServiceExceptions.h"
#include "engine/async/Task.h"
#include "game/PlayerData/ICloudSave.h"

// The player's cloud storage in memory. Answers arrive on a later drain of the main-thread
// queue, as a real service's would; with `holdSaves` each save waits until the test lets it
// finish, in any order it likes.
class FakeCloud : public game::ICloudSave {
public:
    std::map<std::string, std::string> stored;
    std::vector<std::map<std::string, std::string>> saves;  // every save request, in order
    std::vector<std::set<std::string>> loads;               // every load request, in order

    std::string account = "player-a";  // who is signed in; empty for nobody
    std::string failLoads;       // when set, every load fails with this message
    std::string failSavesOfKey;  // saves that hold this key fail
    bool holdSaves = false;
    int savesInFlight = 0;
    int mostSavesInFlight = 0;

    size_t HeldSaves() const { return m_Held.size(); }
    void FinishOldestSave() { Finish(m_Held.begin()); }
    void FinishNewestSave() { Finish(std::prev(m_Held.end())); }

    engine::Task<void> SaveAsync(std::map<std::string, std::string> items) override {
        saves.push_back(items);
        ++savesInFlight;
        mostSavesInFlight = std::max(mostSavesInFlight, savesInFlight);
        if (holdSaves)
            co_await Held{this};
        else
            co_await engine::YieldToMainThread{};
        --savesInFlight;
        for (const auto& [key, value] : items)
            if (key == failSavesOfKey) throw platform::CloudSaveException(500, "the service refused to store " + key);
        for (const auto& [key, value] : items) stored[key] = value;
    }

    engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override {
        loads.push_back(keys);
        co_await engine::YieldToMainThread{};
        if (!failLoads.empty()) throw platform::RequestFailedException(0, failLoads);
        std::map<std::string, std::string> answer;
        for (const auto& key : keys)
            if (auto value = stored.find(key); value != stored.end()) answer[key] = value->second;
        co_return answer;
    }

    std::string AccountId() const override { return account; }

    // The values of "saveData" in the order they were sent.
    std::vector<std::string> SentProfiles() const {
        std::vector<std::string> sent;
        for (const auto& save : saves)
            if (auto value = save.find("saveData"); value != save.end()) sent.push_back(value->second);
        return sent;
    }

private:
    struct Held {
        FakeCloud* cloud;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { cloud->m_Held.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    void Finish(std::deque<std::coroutine_handle<>>::iterator which) {
        auto waiter = *which;
        m_Held.erase(which);
        waiter.resume();
    }
    std::deque<std::coroutine_handle<>> m_Held;
};
