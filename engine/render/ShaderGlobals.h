#pragma once

#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {

// Global shader values by name, read by every material: "_CurveStrength" bends the world,
// "_BlinkingValue" flashes the blinking materials. Names map to identifiers that stay the
// same for the whole process (look one up once, use it every frame); the values belong to the
// current world and read 0 until written. Without a world, writes are dropped and reads are 0.
class ShaderGlobals : public EngineSystem {
public:
    explicit ShaderGlobals(World&) {}

    static int PropertyToID(std::string_view name);

    static void SetGlobalFloat(int id, float value);
    static void SetGlobalFloat(std::string_view name, float value) { SetGlobalFloat(PropertyToID(name), value); }
    static float GetGlobalFloat(int id);
    static float GetGlobalFloat(std::string_view name) { return GetGlobalFloat(PropertyToID(name)); }

    // The world's table (world.System<ShaderGlobals>()), for the renderer.
    float Get(int id) const { return id >= 0 && static_cast<size_t>(id) < m_Values.size() ? m_Values[id] : 0.0f; }
    void Set(int id, float value);

private:
    std::vector<float> m_Values;  // by identifier
};

}  // namespace engine
