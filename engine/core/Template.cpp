/*
 * Builds object trees from stored builder functions and keeps those functions by name. Both
 * Instantiate overloads run through Assemble, which creates the root, lets the builder fill it and
 * then places it if asked, inside one BeginAssembly and EndAssembly pair. Replacing a recipe
 * raises the version that new roots are stamped with.
 */
#include "engine/core/Template.h"

#include "engine/log/Log.h"

namespace engine {

Template::Template(World& world, std::string name, Builder builder)
    : m_World(world), m_Name(std::move(name)), m_Builder(std::move(builder)) {}

GameObject& Template::Instantiate(GameObject* parent) { return Assemble(parent, nullptr); }

GameObject& Template::Instantiate(const glm::vec3& position, const glm::quat& rotation, GameObject* parent) {
    return Assemble(parent, [&](GameObject& root) { root.transform().SetPositionAndRotation(position, rotation); });
}

GameObject& Template::Assemble(GameObject* parent, const Builder& place) {
    m_World.BeginAssembly();
    GameObject& root = m_World.CreateObject(m_Name, parent);
    root.m_SourceTemplate = this;
    root.m_SourceTemplateVersion = m_Version;
    try {
        m_Builder(root);
        if (place) place(root);
    } catch (...) {
        // Each BeginAssembly needs its EndAssembly, so the pair is closed here before the
        // exception goes on to the caller.
        m_World.EndAssembly();
        throw;
    }
    m_World.EndAssembly();
    return root;
}

GameObject& Template::Prototype() {
    // Built on first use, and again once the handle no longer leads to an object.
    if (GameObject* existing = m_Prototype.Get()) return *existing;
    // Prototypes sit under an inactive holder that outlives scene loads, so they never wake.
    Scene& persistent = m_World.persistentScene();
    GameObject* holder = persistent.Find("[templates]");
    if (!holder) {
        GameObject& made = m_World.CreateObject("[templates]");
        made.SetActive(false);
        m_World.DontDestroyOnLoad(made);
        holder = &made;
    }
    GameObject& prototype = Instantiate(holder);
    m_Prototype = &prototype;
    return prototype;
}

void Template::Replace(Builder builder) {
    m_Builder = std::move(builder);
    ++m_Version;
    if (GameObject* prototype = m_Prototype.Get()) m_World.Destroy(*prototype);
    // With the handle empty, the next Prototype call builds one from the new recipe.
    m_Prototype.Reset();
}

Template& TemplateRegistry::Register(std::string name, Template::Builder builder) {
    for (auto& existing : m_Templates)
        if (existing->name() == name) {
            existing->Replace(std::move(builder));
            return *existing;
        }
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    m_Templates.push_back(std::make_unique<Template>(m_World, std::move(name), std::move(builder)));
    return *m_Templates.back();
}

Template* TemplateRegistry::Find(std::string_view name) const {
    for (const auto& existing : m_Templates)
        if (existing->name() == name) return existing.get();
    return nullptr;
}

Template* TemplateRegistry::Require(std::string_view name) const {
    Template* found = Find(name);
    if (!found) Log::Error("No template named '" + std::string(name) + "'");
    return found;
}

}  // namespace engine
