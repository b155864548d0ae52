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
    ShapeDesc road{"box", {0.0f, -0.1f, 0.0f}, {}, {roadWidth, 0.2f, length + 0.02f}, roadColor};
    ModelBuilder::BuildShape(piece, road);
    for (float side : {-0.5f, 0.5f}) {
        ShapeDesc line{"box", {side * laneOffset, 0.005f, 0.0f}, {}, {0.06f, 0.01f, length}, k_LaneLineColor};
        ModelBuilder::BuildShape(piece, line);
    }
    for (float side : {-1.0f, 1.0f}) {
        ShapeDesc ground{"box", {side * (roadWidth * 0.5f + 12.0f), -0.2f, 0.0f}, {}, {24.0f, 0.2f, length + 0.02f},
                         k_GroundColor};
        ModelBuilder::BuildShape(piece, ground);
    }
}

void BuildSegment(engine::World& world, engine::GameObject& root, const SegmentDesc& desc,
                  const std::map<std::string, ModelDesc>& props, float laneOffset) {
    auto& segment = root.AddComponent<TrackSegment>();

    engine::GameObject& path = root.CreateChild("Path");
    for (size_t i = 0; i < desc.path.size(); ++i) {
        engine::GameObject& node = path.CreateChild("Node" + std::to_string(i));
        node.transform().SetLocalPositionAndRotation(desc.path[i].position,
                                                     PathRotation(desc.path[i].yaw, desc.path[i].pitch));
    }
    segment.pathParent = &path;
    segment.obstaclePositions = desc.obstaclePositions;
    // Obstacle templates are registered by the obstacles' own content; an unregistered one places nothing.
    auto& registry = engine::TemplateRegistry::Of(world);
    for (const std::string& name : desc.possibleObstacles) segment.possibleObstacles.push_back(registry.Find(name));

    engine::GameObject& scenery = root.CreateChild("Scenery");
    for (size_t i = 1; i < desc.path.size(); ++i)
        BuildRoadPiece(scenery, desc.path[i - 1].position, desc.path[i].position, laneOffset, desc.roadColor);
    for (const PropPlacement& placement : desc.props) {
        engine::GameObject& prop = scenery.CreateChild(placement.prop);
        prop.transform().SetLocalPositionAndRotation(placement.position,
                                                     glm::angleAxis(glm::radians(placement.yaw), glm::vec3(0, 1, 0)));
        prop.transform().SetLocalScale(placement.scale);
        ModelBuilder::BuildShapes(prop, props.at(placement.prop).shapes);
    }
    ModelBuilder::BuildShapes(scenery, desc.shapes);
}

void BuildCollectible(engine::GameObject& root, const CollectibleDesc& desc) {
    root.SetLayer(Layers::k_Pickups);
    root.AddComponent<Coin>().isPremium = desc.isPremium;
    auto& trigger = root.AddComponent<engine::SphereCollider>();
    trigger.SetIsTrigger(true);
    trigger.SetCenter({0.0f, 0.6f, 0.0f});
    trigger.SetRadius(0.5f);
    ModelBuilder::BuildShapes(root, desc.model.shapes);
}

void BuildAccessories(engine::GameObject& root, const std::map<std::string, engine::GameObject*>& parts,
                      const std::vector<AccessoryDesc>& descs, Character::AccessoryList& list) {
    for (const AccessoryDesc& desc : descs) {
        engine::GameObject* part = parts.count(desc.part) ? parts.at(desc.part) : &root;
        engine::GameObject& holder = part->CreateChild(desc.accessoryName);
        auto& accessory = holder.AddComponent<CharacterAccessories>();
        accessory.accessoryName = desc.accessoryName;
        accessory.cost = desc.cost;
        accessory.premiumCost = desc.premiumCost;
        accessory.accessoryIcon = desc.accessoryIcon;
        ModelBuilder::BuildShapes(holder, desc.shapes, k_RunnerStyle);
        holder.SetActive(false);  // shown by the profile's choice
        list.emplace_back(&accessory);
    }
}

struct CharacterSounds {
    std::shared_ptr<const engine::AudioClip> jump, hit, death;
};

void BuildCharacter(engine::GameObject& root, const CharacterDesc& desc, const CharacterSounds& sounds) {
    auto& character = root.AddComponent<Character>();
    character.characterName = desc.characterName;
    character.cost = desc.cost;
    character.premiumCost = desc.premiumCost;
    character.icon = desc.icon;

    character.jumpSound = sounds.jump;
    character.hitSound = sounds.hit;
    character.deathSound = sounds.death;

    auto& animator = root.AddComponent<engine::Animator>();
    animator.SetGraph(desc.graph);
    character.animator = &animator;

    auto& pose = root.AddComponent<CharacterPose>();
    pose.animator = &animator;
    pose.poses = desc.poses;

    std::map<std::string, engine::GameObject*> parts;
    for (const BodyPartDesc& partDesc : desc.parts) {
        engine::GameObject* parent = partDesc.parent.empty() ? &root : parts.at(partDesc.parent);
        engine::GameObject& part = parent->CreateChild(partDesc.name);
        part.transform().SetLocalPosition(partDesc.position);
        ModelBuilder::BuildShapes(part, partDesc.shapes, k_RunnerStyle);
        parts[partDesc.name] = &part;
        pose.parts[partDesc.name] = {&part, partDesc.position};
    }
    BuildAccessories(root, parts, desc.headAccessories, character.headAccessories);
    BuildAccessories(root, parts, desc.neckAccessories, character.neckAccessories);
    BuildAccessories(root, parts, desc.handAccessories, character.handAccessories);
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

    for (const ThemeDesc& themeDesc : content.themes) {
        auto theme = std::make_shared<ThemeData>();
        theme->themeName = themeDesc.themeName;
        theme->cost = themeDesc.cost;
        theme->premiumCost = themeDesc.premiumCost;
        theme->themeIcon = themeDesc.themeIcon;

        auto props = std::make_shared<const std::map<std::string, ModelDesc>>(themeDesc.props);
        std::map<std::string, engine::Template*> segmentTemplates;
        for (const auto& [name, segmentDesc] : themeDesc.segments) {
            auto desc = std::make_shared<const SegmentDesc>(segmentDesc);
            segmentTemplates[name] = &RegisterOnce(world, SegmentTemplateName(segmentDesc), [&world, desc, props, laneOffset](engine::GameObject& root) {
                BuildSegment(world, root, *desc, *props, laneOffset);
            });
        }
        for (const ZoneDesc& zoneDesc : themeDesc.zones) {
            ThemeZone zone;
            zone.length = zoneDesc.length;
            for (const std::string& name : zoneDesc.segments) zone.prefabList.push_back(segmentTemplates.at(name));
            theme->zones.push_back(std::move(zone));
        }

        for (const CollectibleDesc* collectible : {&themeDesc.collectible, &themeDesc.premiumCollectible}) {
            auto desc = std::make_shared<const CollectibleDesc>(*collectible);
            engine::Template& made = RegisterOnce(world, collectible->model.name,
                                                  [desc](engine::GameObject& root) { BuildCollectible(root, *desc); });
            (collectible->isPremium ? theme->premiumCollectible : theme->collectiblePrefab) = &made;
        }
        for (const ModelDesc& cloudDesc : themeDesc.clouds) {
            auto desc = std::make_shared<const ModelDesc>(cloudDesc);
            theme->cloudPrefabs.push_back(&RegisterOnce(
                world, cloudDesc.name,
                [desc](engine::GameObject& root) { ModelBuilder::BuildShapes(root, desc->shapes, k_CloudStyle); }));
        }
        theme->cloudMinimumDistance = themeDesc.cloudMinimumDistance;
        theme->cloudSpread = themeDesc.cloudSpread;
        theme->cloudNumber = themeDesc.cloudNumber;
        theme->skyMesh = engine::MeshPrimitives::SkyDome(600.0f, themeDesc.skyHorizon, themeDesc.skyZenith);
        theme->skyColor = themeDesc.skyHorizon;
        theme->fogColor = themeDesc.fogColor;
        theme->fogStart = themeDesc.fogStart;
        theme->fogEnd = themeDesc.fogEnd;
        registered.themes.push_back(std::move(theme));
    }

    for (const CharacterDesc& characterDesc : content.characters) {
        auto desc = std::make_shared<const CharacterDesc>(characterDesc);
        CharacterSounds sounds{SynthesizeSound(characterDesc.jumpSound), SynthesizeSound(characterDesc.hitSound),
                               SynthesizeSound(characterDesc.deathSound)};
        registered.characters.push_back(&RegisterOnce(world, characterDesc.characterName,
                                                      [desc, sounds](engine::GameObject& root) {
                                                          BuildCharacter(root, *desc, sounds);
                                                      }));
    }
    return registered;
}

}  // namespace game::content
