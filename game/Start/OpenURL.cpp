/*
 * Passes the button's configured address to the platform's application layer.
 */
#include "game/Start/OpenURL.h"

#include "engine/device/Application.h"
#include "engine/device/Device.h"

namespace game {

void OpenURL::OpenURLOnClick() { engine::Device::Instance().App().OpenURL(websiteAddress); }

}  // namespace game
