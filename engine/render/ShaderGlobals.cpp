/*
 * Gives names process-wide integer identifiers and uses those as indices into the current world's
 * array of values. The static setters and getters find the world's table, then go through Set and
 * Get.
 */
#include "engine/render/ShaderGlobals.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

struct NameTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
};

NameTable& Names() {
    static NameTable table;
    return table;
}

}  // namespace

int ShaderGlobals::PropertyToID(std::string_view name) {
    NameTable& table = Names();
    std::lock_guard lock(table.mutex);
    // The size is read before the insertion, so new names get 0, 1, 2 and so on, and a known name
    // keeps its number.
    auto [it, added] = table.ids.try_emplace(std::string(name), static_cast<int>(table.ids.size()));
    return it->second;
}

void ShaderGlobals::Set(int id, float value) {
    if (id < 0) return;
    // Identifiers skipped by the growth read 0 until they are written.
    if (static_cast<size_t>(id) >= m_Values.size()) m_Values.resize(static_cast<size_t>(id) + 1, 0.0f);
    m_Values[static_cast<size_t>(id)] = value;
}

void ShaderGlobals::SetGlobalFloat(int id, float value) {
    if (!World::HasCurrent()) return;
    World::Current().System<ShaderGlobals>().Set(id, value);
}

float ShaderGlobals::GetGlobalFloat(int id) {
    if (!World::HasCurrent()) return 0.0f;
    auto* globals = World::Current().FindSystem<ShaderGlobals>();
    // A world that has no table yet reads as 0.
    return globals ? globals->Get(id) : 0.0f;
}

}  // namespace engine
