#include "game/UI/LicenceDisplayer.h"

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

void LicenceDisplayer::OnStart() { StartCoroutine(HideIfAccepted()); }

engine::Routine LicenceDisplayer::HideIfAccepted() {
    // The terms belong to the player's own profile, so the answer waits for it to be loaded.
    co_await engine::WaitUntil{[] { return PlayerData::instance() && PlayerData::instance()->isSynced(); }};
    if (PlayerData::instance()->gameData.licenceAccepted) gameObject().SetActive(false);
}

void LicenceDisplayer::Accepted() {
    if (PlayerData* profile = PlayerData::instance()) {
        profile->gameData.licenceAccepted = true;
        profile->Save();
    }
    gameObject().SetActive(false);
}

void LicenceDisplayer::Refuse() { engine::Device::Instance().App().Quit(); }

void LicenceDisplayer::Close() { gameObject().SetActive(false); }

}  // namespace game
