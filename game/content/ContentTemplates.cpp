#include "game/content/ContentTemplates.h"

#include <cmath>
#include <map>

#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshPrimitives.h"
#include "game/Characters/Character.h"
#include "game/World/Layers.h"
#include "game/Characters/CharacterAccessories.h"
#include "game/Tracks/TrackSegment.h"
#include "game/World/Coin.h"
#include "game/Characters/CharacterPose.h"
#include "game/content/ModelBuilder.h"
#include "game/content/SoundSynth.h"

namespace game::content {

namespace {

// The runner's materials take part in the blink of invincibility.
constexpr ModelBuilder::Style k_RunnerStyle{true, true};
constexpr ModelBuilder::Style k_CloudStyle{false, false};

const glm::vec4 k_GroundColor{0.36f, 0.62f, 0.30f, 1.0f};
const glm::vec4 k_LaneLineColor{0.92f, 0.92f, 0.85f, 1.0f};

glm::quat PathRotation(float yawDegrees, float pitchDegrees) {
    // A positive pitch climbs: forward (+z) tilts toward +y.
    return glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(-pitchDegrees), glm::vec3(1, 0, 0));
}

// Road, lane lines and ground under one stretch of path from a to b.
void BuildRoadPiece(engine::GameObject& scenery, const glm::vec3& a, const glm::vec3& b, float laneOffset,
                    const glm::vec4& roadColor) {
    const glm::vec3 dir = b - a;
    const float length = glm::length(dir);
    if (length <= 0.0f) return;
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    const float pitch = glm::degrees(std::asin(glm::clamp(dir.y / length, -1.0f, 1.0f)));
    engine::GameObject& piece = scenery.CreateChild("Road");
    piece.transform().SetLocalPositionAndRotation((a + b) * 0.5f, PathRotation(yaw, pitch));

    const float roadWidth = laneOffset * 3.0f + 0.6f;
    ShapeSpec road{"box", {0.0f, -0.1f, 0.0f}, {}, {roadWidth, 0.2f, length + 0.02f}, roadColor};
    ModelBuilder::BuildShape(piece, road);
    for (float side : {-0.5f, 0.5f}) {
        ShapeSpec line{"box", {side * laneOffset, 0.005f, 0.0f}, {}, {0.06f, 0.01f, length}, k_LaneLineColor};
        ModelBuilder::BuildShape(piece, line);
    }
    for (float side : {-1.0f, 1.0f}) {
        ShapeSpec ground{"box", {side * (roadWidth * 0.5f + 12.0f), -0.2f, 0.0f}, {}, {24.0f, 0.2f, length + 0.02f},
                         k_GroundColor};
        ModelBuilder::BuildShape(piece, ground);
    }
}

void BuildSegment(engine::World& world, engine::GameObject& root, const SegmentSpec& spec,
                  const std::map<std::string, ModelSpec>& props, float laneOffset) {
    auto& segment = root.AddComponent<TrackSegment>();

    engine::GameObject& path = root.CreateChild("Path");
    for (size_t i = 0; i < spec.path.size(); ++i) {
        engine::GameObject& node = path.CreateChild("Node" + std::to_string(i));
        node.transform().SetLocalPositionAndRotation(spec.path[i].position,
                                                     PathRotation(spec.path[i].yaw, spec.path[i].pitch));
    }
    segment.pathParent = &path;
    segment.obstaclePositions = spec.obstaclePositions;
    // Obstacle templates are registered by the obstacles' own content; an unregistered one places nothing.
    auto& registry = engine::TemplateRegistry::Of(world);
    for (const std::string& name : spec.possibleObstacles) segment.possibleObstacles.push_back(registry.Find(name));

    engine::GameObject& scenery = root.CreateChild("Scenery");
    for (size_t i = 1; i < spec.path.size(); ++i)
        BuildRoadPiece(scenery, spec.path[i - 1].position, spec.path[i].position, laneOffset, spec.roadColor);
    for (const PropPlacement& placement : spec.props) {
        engine::GameObject& prop = scenery.CreateChild(placement.prop);
        prop.transform().SetLocalPositionAndRotation(placement.position,
                                                     glm::angleAxis(glm::radians(placement.yaw), glm::vec3(0, 1, 0)));
        prop.transform().SetLocalScale(placement.scale);
        ModelBuilder::BuildShapes(prop, props.at(placement.prop).shapes);
    }
    ModelBuilder::BuildShapes(scenery, spec.shapes);
}

void BuildCollectible(engine::GameObject& root, const CollectibleSpec& spec) {
    root.SetLayer(Layers::k_Pickups);
    root.AddComponent<Coin>().isPremium = spec.isPremium;
    auto& trigger = root.AddComponent<engine::SphereCollider>();
    trigger.SetIsTrigger(true);
    trigger.SetCenter({0.0f, 0.6f, 0.0f});
    trigger.SetRadius(0.5f);
    ModelBuilder::BuildShapes(root, spec.model.shapes);
}

void BuildAccessories(engine::GameObject& root, const std::map<std::string, engine::GameObject*>& parts,
                      const std::vector<AccessorySpec>& specs, Character::AccessoryList& list) {
    for (const AccessorySpec& spec : specs) {
        engine::GameObject* part = parts.count(spec.part) ? parts.at(spec.part) : &root;
        engine::GameObject& holder = part->CreateChild(spec.accessoryName);
        auto& accessory = holder.AddComponent<CharacterAccessories>();
        accessory.accessoryName = spec.accessoryName;
        accessory.cost = spec.cost;
        accessory.premiumCost = spec.premiumCost;
        accessory.accessoryIcon = spec.accessoryIcon;
        ModelBuilder::BuildShapes(holder, spec.shapes, k_RunnerStyle);
        holder.SetActive(false);  // shown by the profile's choice
        list.emplace_back(&accessory);
    }
}

struct CharacterSounds {
    std::shared_ptr<const engine::AudioClip> jump, hit, death;
};

void BuildCharacter(engine::GameObject& root, const CharacterSpec& spec, const CharacterSounds& sounds) {
    auto& character = root.AddComponent<Character>();
    character.characterName = spec.characterName;
    character.cost = spec.cost;
    character.premiumCost = spec.premiumCost;
    character.icon = spec.icon;

    character.jumpSound = sounds.jump;
    character.hitSound = sounds.hit;
    character.deathSound = sounds.death;

    auto& animator = root.AddComponent<engine::Animator>();
    animator.SetGraph(spec.graph);
    character.animator = &animator;

    auto& pose = root.AddComponent<CharacterPose>();
    pose.animator = &animator;
    pose.poses = spec.poses;

    std::map<std::string, engine::GameObject*> parts;
    for (const BodyPartSpec& partSpec : spec.parts) {
        engine::GameObject* parent = partSpec.parent.empty() ? &root : parts.at(partSpec.parent);
        engine::GameObject& part = parent->CreateChild(partSpec.name);
        part.transform().SetLocalPosition(partSpec.position);
        ModelBuilder::BuildShapes(part, partSpec.shapes, k_RunnerStyle);
        parts[partSpec.name] = &part;
        pose.parts[partSpec.name] = {&part, partSpec.position};
    }
    BuildAccessories(root, parts, spec.headAccessories, character.headAccessories);
    BuildAccessories(root, parts, spec.neckAccessories, character.neckAccessories);
    BuildAccessories(root, parts, spec.handAccessories, character.handAccessories);
}

template <class Build>
engine::Template& RegisterOnce(engine::World& world, const std::string& name, Build build) {
    auto& registry = engine::TemplateRegistry::Of(world);
    if (engine::Template* existing = registry.Find(name)) return *existing;
    return registry.Register(name, std::move(build));
}

}  // namespace

const ThemeData* RegisteredContent::FindTheme(std::string_view name) const {
    for (const auto& theme : themes)
        if (theme->themeName == name) return theme.get();
    return nullptr;
}

engine::Template* RegisteredContent::FindCharacter(std::string_view name) const {
    for (engine::Template* character : characters)
        if (character && character->name() == name) return character;
    return nullptr;
}

RegisteredContent ContentTemplates::Register(engine::World& world, const GameContent& content, float laneOffset) {
    RegisteredContent registered;

    for (const ThemeSpec& themeSpec : content.themes) {
        auto theme = std::make_shared<ThemeData>();
        theme->themeName = themeSpec.themeName;
        theme->cost = themeSpec.cost;
        theme->premiumCost = themeSpec.premiumCost;
        theme->themeIcon = themeSpec.themeIcon;

        auto props = std::make_shared<const std::map<std::string, ModelSpec>>(themeSpec.props);
        std::map<std::string, engine::Template*> segmentTemplates;
        for (const auto& [name, segmentSpec] : themeSpec.segments) {
            auto spec = std::make_shared<const SegmentSpec>(segmentSpec);
            segmentTemplates[name] = &RegisterOnce(world, SegmentTemplateName(segmentSpec), [&world, spec, props, laneOffset](engine::GameObject& root) {
                BuildSegment(world, root, *spec, *props, laneOffset);
            });
        }
        for (const ZoneSpec& zoneSpec : themeSpec.zones) {
            ThemeZone zone;
            zone.length = zoneSpec.length;
            for (const std::string& name : zoneSpec.segments) zone.prefabList.push_back(segmentTemplates.at(name));
            theme->zones.push_back(std::move(zone));
        }

        for (const CollectibleSpec* collectible : {&themeSpec.collectible, &themeSpec.premiumCollectible}) {
            auto spec = std::make_shared<const CollectibleSpec>(*collectible);
            engine::Template& made = RegisterOnce(world, collectible->model.name,
                                                  [spec](engine::GameObject& root) { BuildCollectible(root, *spec); });
            (collectible->isPremium ? theme->premiumCollectible : theme->collectiblePrefab) = &made;
        }
        for (const ModelSpec& cloudSpec : themeSpec.clouds) {
            auto spec = std::make_shared<const ModelSpec>(cloudSpec);
            theme->cloudPrefabs.push_back(&RegisterOnce(
                world, cloudSpec.name,
                [spec](engine::GameObject& root) { ModelBuilder::BuildShapes(root, spec->shapes, k_CloudStyle); }));
        }
        theme->cloudMinimumDistance = themeSpec.cloudMinimumDistance;
        theme->cloudSpread = themeSpec.cloudSpread;
        theme->cloudNumber = themeSpec.cloudNumber;
        theme->skyMesh = engine::MeshPrimitives::SkyDome(600.0f, themeSpec.skyHorizon, themeSpec.skyZenith);
        theme->skyColor = themeSpec.skyHorizon;
        theme->fogColor = themeSpec.fogColor;
        theme->fogStart = themeSpec.fogStart;
        theme->fogEnd = themeSpec.fogEnd;
        registered.themes.push_back(std::move(theme));
    }

    for (const CharacterSpec& characterSpec : content.characters) {
        auto spec = std::make_shared<const CharacterSpec>(characterSpec);
        CharacterSounds sounds{SynthesizeSound(characterSpec.jumpSound), SynthesizeSound(characterSpec.hitSound),
                               SynthesizeSound(characterSpec.deathSound)};
        registered.characters.push_back(&RegisterOnce(world, characterSpec.characterName,
                                                      [spec, sounds](engine::GameObject& root) {
                                                          BuildCharacter(root, *spec, sounds);
                                                      }));
    }
    return registered;
}

}  // namespace game::content
