#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace game {

// Bends the world: writes the curve strength into the global shader value "_CurveStrength"
// every frame; the track's materials read it.
class WorldCurver : public engine::Component {
public:
    float curveStrength = 0.01f;

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    int32_t m_CurveStrengthID = 0;
};

}  // namespace game
