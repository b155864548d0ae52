#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class World;

// A loaded scene: a named set of root objects.
class Scene {
public:
    Scene(World& world, std::string name, int buildIndex)
        : m_World(world), m_Name(std::move(name)), m_BuildIndex(buildIndex) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    World& world() const { return m_World; }  // the world it is loaded in
    const std::string& name() const { return m_Name; }
    int buildIndex() const { return m_BuildIndex; }  // -1 for scenes outside the build list

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_Roots; }
    // A root or a descendant by '/'-separated path ("Canvas/Loadout/RunButton").
    GameObject* Find(std::string_view path) const;

private:
    friend class World;
    friend class GameObject;

    std::unique_ptr<GameObject> TakeRoot(GameObject& root);
    void AddRoot(std::unique_ptr<GameObject> root) { m_Roots.push_back(std::move(root)); }

    World& m_World;
    std::string m_Name;
    int m_BuildIndex;
    std::vector<std::unique_ptr<GameObject>> m_Roots;
};

}  // namespace engine
