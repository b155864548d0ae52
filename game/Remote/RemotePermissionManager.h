#pragma once

#include <cstdint>
#include <string>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

// Downloads and keeps the operators' switch document. One per process: the first one
// registers itself and survives scene changes, a later one removes its own object.
class RemotePermissionManager : public engine::Component {
public:
    // The switch document; a member missing from it reads as false or as empty text.
    struct PermissionData {
        std::string activeVersionAndroid;
        std::string activeVersionIOS;
        bool checkExistingPlayerfromPrevLeaderboard = false;
        bool enableGameplay = false;
        bool enableLeaderboard = false;
        bool enableStore = false;
        std::string msgLeaderboard;
        std::string msgMainMenu;

        // Throws std::runtime_error for text that is not a JSON object of the known types.
        static PermissionData FromJson(const std::string& text);
    };

    static RemotePermissionManager* Instance() { return s_Instance.Get(); }

    // One download. Afterwards statusCode is this attempt's HTTP status and, when it
    // succeeded, permissionData the new document. Faults on an unreadable document, leaving
    // both as they were.
    engine::Task<void> FetchRemoteData();
    void ProcessFetchedData(PermissionData data);
    // Whether the running version is exactly the one the document names.
    bool CheckVersion() const;

    // Configuration: the document's address; empty means the platform server's document.
    void SetDatabaseUrl(std::string url) { databaseUrl = std::move(url); }
    const std::string& DatabaseUrl() const { return databaseUrl; }

    PermissionData permissionData;
    std::int64_t statusCode = 0;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    std::string databaseUrl;

    static inline engine::Handle<RemotePermissionManager> s_Instance;
};

}  // namespace game
