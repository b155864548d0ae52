/*
 * Looks up the shader property's id on enabling, so each update passes just a number.
 */
#include "game/World/WorldCurver.h"

#include "engine/render/ShaderGlobals.h"

namespace game {

void WorldCurver::OnEnable() { m_CurveStrengthID = engine::ShaderGlobals::PropertyToID("_CurveStrength"); }

void WorldCurver::OnUpdate() { engine::ShaderGlobals::SetGlobalFloat(m_CurveStrengthID, curveStrength); }

}  // namespace game
