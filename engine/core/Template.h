#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

// A named recipe that builds an object tree: its root is made by Instantiate and handed to
// the builder, which adds components and children. Every copy is fresh and independent; its
// components wake only after the whole tree stands.
class Template {
public:
    using Builder = std::function<void(GameObject& root)>;

    Template(World& world, std::string name, Builder builder);

    const std::string& name() const { return m_Name; }
    // Grows each time the recipe is replaced, so that whoever keeps copies can tell old ones.
    uint32_t version() const { return m_Version; }

    GameObject& Instantiate(GameObject* parent = nullptr);
    GameObject& Instantiate(const glm::vec3& position, const glm::quat& rotation, GameObject* parent = nullptr);

    // A hidden, inactive copy kept for reading the template's configuration or calling
    // methods on its components (a spawn routine, a price) without placing anything.
    GameObject& Prototype();
    template <class T>
    T* PrototypeComponent() {
        return Prototype().GetComponent<T>();
    }

private:
    friend class TemplateRegistry;
    // A new recipe under the same name: copies from now on follow it, and so does the prototype.
    void Replace(Builder builder);
    // Builds a copy under parent, then lets `place` (when given) put it where it goes, before
    // any of its components wakes.
    GameObject& Assemble(GameObject* parent, const Builder& place);

    World& m_World;
    std::string m_Name;
    Builder m_Builder;
    Handle<GameObject> m_Prototype;
    uint32_t m_Version = 0;
};

// The world's templates by name.
class TemplateRegistry : public EngineSystem {
public:
    explicit TemplateRegistry(World& world) : m_World(world) {}

    // Adds a template; a second one of the same name replaces the recipe of the first, which
    // stays the same object, so that what points to it never dangles.
    Template& Register(std::string name, Template::Builder builder);
    Template* Find(std::string_view name) const;
    // Like Find, but logs an error naming the missing template.
    Template* Require(std::string_view name) const;

private:
    World& m_World;
    std::vector<std::unique_ptr<Template>> m_Templates;
};

}  // namespace engine
