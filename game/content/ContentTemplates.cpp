/*
 * Turns loaded game content into named templates in the world's registry and gathers them, with
 * themes and runner sounds, into one result. Register does the costly shared work up front
 * (sounds, merged prop shapes, road meshes, sky domes), then hands each template a small lambda
 * holding that data. When a template is built, its lambda passes the root object to the matching
 * Build function, which adds components and child objects. All templates share one registry keyed
 * by name, so an obstacle must be registered before a segment that looks it up is built, and a
 * power-up's particle effect before the power-up that points to it.
 */
#include "game/content/ContentTemplates.h"

#include <cmath>
#include <map>

#include "engine/animation/Animator.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterAccessories.h"
#include "game/Characters/CharacterPose.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/Consumable/Types/ExtraLife.h"
#include "game/Consumable/Types/Invincibility.h"
#include "game/Consumable/Types/Score2Multiplier.h"
#include "game/Obstacles/AllLaneObstacle.h"
#include "game/Obstacles/Missile.h"
#include "game/Obstacles/ObstaclePose.h"
#include "game/Obstacles/PatrollingObstacle.h"
#include "game/Obstacles/SimpleBarricade.h"
#include "game/Sounds/AssignOutputChannel.h"
#include "game/Tracks/TrackSegment.h"
#include "game/World/Coin.h"
#include "game/World/Layers.h"
#include "game/content/ModelBuilder.h"
#include "game/content/SoundSynth.h"

namespace game::content {

namespace {

// The runner's materials take part in the blink of invincibility.
constexpr ModelBuilder::Style k_RunnerStyle{true, true};
constexpr ModelBuilder::Style k_CloudStyle{false, false};

// Quaternion products apply right to left: the pitch about x comes first, then the turn about the
// vertical. With yaw 90 and pitch 30, forward (0,0,1) becomes (0,0.5,0.87) and then (0.87,0.5,0).
// Swapping the factors would tilt a turned road sideways instead of along its heading.
glm::quat PathRotation(float yawDegrees, float pitchDegrees) {
    // A positive pitch climbs: forward (+z) tilts toward +y.
    return glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(-pitchDegrees), glm::vec3(1, 0, 0));
}

// A path node faces along its path, so the runner and what is placed on the path turn with
// the road.
glm::quat PathNodeRotation(const std::vector<glm::vec3>& path, size_t i) {
    // The heading is measured from +z towards +x, hence atan2(x, z): a tangent of (0,0,1) gives
    // yaw 0 and (1,0,0) gives 90.
    const glm::vec3 t = ModelBuilder::PathTangent(path, i);
    const float yaw = glm::degrees(std::atan2(t.x, t.z));
    // Reading t.y as the sine of the climb relies on a tangent of unit length. The clamp keeps a
    // rounding overshoot such as 1.0000001 from making asin return NaN.
    const float pitch = glm::degrees(std::asin(glm::clamp(t.y, -1.0f, 1.0f)));
    return PathRotation(yaw, pitch);
}

// Both the path nodes and the road mesh take their points from here, so the road drawn and the
// path followed share the same points in the same order.
std::vector<glm::vec3> PathPoints(const SegmentDesc& desc) {
    std::vector<glm::vec3> points;
    for (const PathNodeDesc& node : desc.path) points.push_back(node.position);
    return points;
}

// A theme's props, each with the shapes it draws as one.
struct ThemeProp {
    // Register fills both fields from the same model, merging once per theme. BuildShapes is given
    // the two together, so a change to the shapes needs a fresh merge.
    std::vector<ShapeDesc> shapes;
    std::vector<ModelBuilder::MergedShapes> merged;
};
using ThemeProps = std::map<std::string, ThemeProp>;

// Builds the path nodes, the obstacle list and the scenery under one root. The props and the road
// mesh are shared with other copies of the segment and are only read here.
void BuildSegment(engine::World& world, engine::GameObject& root, const SegmentDesc& desc,
                  const ThemeProps& props, const engine::MeshPtr& road) {
    auto& segment = root.AddComponent<TrackSegment>();

    engine::GameObject& path = root.CreateChild("Path");
    const std::vector<glm::vec3> points = PathPoints(desc);
    for (size_t i = 0; i < points.size(); ++i) {
        engine::GameObject& node = path.CreateChild("Node" + std::to_string(i));
        node.transform().SetLocalPositionAndRotation(points[i], PathNodeRotation(points, i));
    }
    segment.pathParent = &path;
    segment.obstaclePositions = desc.obstaclePositions;
    // Obstacle templates are registered by the obstacles' own content; an unregistered one places nothing.
    auto& registry = world.System<engine::TemplateRegistry>();
    // Whatever Find returns is pushed, null included, so the list keeps the length and order of
    // the authored names. Code that picks from it must accept a null entry.
    for (const std::string& name : desc.possibleObstacles) segment.possibleObstacles.push_back(registry.Find(name));

    engine::GameObject& scenery = root.CreateChild("Scenery");
    engine::GameObject& roadObject = scenery.CreateChild("Road");
    roadObject.AddComponent<engine::MeshFilter>(road);
    // The road's colour was already given to RoadMesh, so the material is the same white for every
    // segment and can be shared.
    roadObject.AddComponent<engine::MeshRenderer>(ModelBuilder::SharedMaterial(glm::vec4(1.0f), {}));
    for (const PropPlacement& placement : desc.props) {
        engine::GameObject& prop = scenery.CreateChild(placement.prop);
        prop.transform().SetLocalPositionAndRotation(placement.position,
                                                     glm::angleAxis(glm::radians(placement.yaw), glm::vec3(0, 1, 0)));
        prop.transform().SetLocalScale(placement.scale);
        // A segment carries dozens of props: the parts of each that can be drawn as one are.
        const ThemeProp& model = props.at(placement.prop);
        ModelBuilder::BuildShapes(prop, model.shapes, model.merged);
    }
    ModelBuilder::BuildShapes(scenery, desc.shapes);
}

void BuildCollectible(engine::GameObject& root, const CollectibleDesc& desc) {
    root.SetLayer(Layers::k_Pickups);
    root.AddComponent<Coin>().isPremium = desc.isPremium;
    auto& trigger = root.AddComponent<engine::SphereCollider>();
    trigger.SetIsTrigger(true);
    // The sphere reaches from 0.1 to 1.1 above the root (0.6 minus and plus 0.5), so the root can
    // sit at ground level while the trigger stays clear of it.
    trigger.SetCenter({0.0f, 0.6f, 0.0f});
    trigger.SetRadius(0.5f);
    ModelBuilder::BuildShapes(root, desc.model.shapes);
}

// The component of a power-up kind; the loader let only these four through.
Consumable& AddPowerupKind(engine::GameObject& root, const std::string& kind) {
    if (kind == "COIN_MAG") return root.AddComponent<CoinMagnet>();
    if (kind == "SCORE_MULTIPLAYER") return root.AddComponent<Score2Multiplier>();
    if (kind == "INVINCIBILITY") return root.AddComponent<Invincibility>();
    // Taken for whatever kind is left, so a kind newly accepted by the loader needs its own test
    // above or it would come out as an extra life.
    return root.AddComponent<ExtraLife>();
}

// Sound and particle may each be null, when the description names none; both are passed on to the
// consumable as they are.
void BuildPowerup(engine::GameObject& root, const PowerupDesc& desc, std::shared_ptr<const engine::AudioClip> sound,
                  engine::Template* particle) {
    root.SetLayer(Layers::k_Powerups);
    Consumable& consumable = AddPowerupKind(root, desc.kind);
    consumable.duration = desc.duration;
    consumable.icon = desc.icon;
    consumable.canBeSpawned = desc.canBeSpawned;
    consumable.activatedSound = std::move(sound);
    consumable.activatedParticle = particle;
    auto& trigger = root.AddComponent<engine::SphereCollider>();
    trigger.SetIsTrigger(true);
    trigger.SetCenter({0.0f, 0.6f, 0.0f});
    trigger.SetRadius(0.5f);
    ModelBuilder::BuildShapes(root, desc.shapes);
}

void BuildParticle(engine::GameObject& root, const ParticleDesc& desc) {
    // The offset is local, so the effect keeps it relative to whatever object it is attached to.
    root.transform().SetLocalPosition(desc.position);
    auto& particle = root.AddComponent<engine::ParticleSystem>();
    particle.duration = desc.duration;
    particle.loop = desc.loop;
    particle.emissionRate = desc.emissionRate;
    particle.burstCount = desc.burstCount;
    particle.maxParticles = desc.maxParticles;
    particle.startLifetime = desc.startLifetime;
    particle.startSpeed = desc.startSpeed;
    particle.spread = desc.spread;
    particle.gravity = desc.gravity;
    particle.startSize = desc.startSize;
    particle.startColor = desc.startColor;
    particle.endColor = desc.endColor;
}

// Held by value in the obstacle's build lambda, so the copies of an obstacle share the same clips.
// The loops reach patrolling obstacles and missiles; the other kinds don't use them.
struct ObstacleSounds {
    std::shared_ptr<const engine::AudioClip> impacted;
    std::vector<std::shared_ptr<const engine::AudioClip>> loops;
};

Obstacle& AddObstacleKind(engine::GameObject& root, const std::string& kind) {
    if (kind == "SimpleBarricade") return root.AddComponent<SimpleBarricade>();
    if (kind == "AllLaneObstacle") return root.AddComponent<AllLaneObstacle>();
    if (kind == "PatrollingObstacle") return root.AddComponent<PatrollingObstacle>();
    return root.AddComponent<Missile>();  // the loader lets no other kind through
}

// An obstacle on the obstacle layer: its kind's component, one trigger box the runner hits,
// an audio source for its sounds, its model under "Model" (which its animations pose), the
// clip that tips it over when hit and the graph of the kinds that have one.
void BuildObstacle(engine::World& world, engine::GameObject& root, const ObstacleDesc& desc, const ObstacleSounds& sounds) {
    root.SetLayer(Layers::k_Obstacle);
    Obstacle& obstacle = AddObstacleKind(root, desc.kind);
    // Uses the name the obstacle was registered under, so the instance can point back to the
    // template it came from.
    obstacle.sourceTemplate = world.System<engine::TemplateRegistry>().Find(desc.name);
    obstacle.impactedSound = sounds.impacted;

    auto& box = root.AddComponent<engine::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetCenter(desc.collider.center);
    box.SetSize(desc.collider.size);
    root.AddComponent<engine::AudioSource>();
    AssignOutputChannel::AddTo(root, AssignOutputChannel::k_EffectsGroup);

    engine::GameObject& model = root.CreateChild("Model");
    ModelBuilder::BuildShapes(model, desc.shapes);
    auto& pose = root.AddComponent<ObstaclePose>();
    pose.model = &model;

    // Zero or negative seconds means no impact clip: the animation component isn't added and
    // pose.impact keeps its default.
    if (desc.impactSeconds > 0.0f) {
        auto& clip = model.AddComponent<engine::SimpleAnimation>();
        clip.clips.push_back({"Impact", desc.impactSeconds, false});
        pose.impact = &clip;
    }

    // Stays null for a description without a graph, and that null is handed on to the patrolling
    // obstacle or missile below.
    engine::Animator* animator = nullptr;
    if (desc.graph) {
        animator = &root.AddComponent<engine::Animator>();
        animator->SetGraph(desc.graph);
        pose.animator = animator;
    }
    // The fields that depend on the kind are set after the shared ones by testing the actual
    // component. A simple barricade or all-lane obstacle matches neither branch and needs nothing
    // more.
    if (auto* patrol = dynamic_cast<PatrollingObstacle*>(&obstacle)) {
        patrol->minTime = desc.minTime;
        patrol->maxTime = desc.maxTime;
        patrol->animator = animator;
        patrol->patrollingSound = sounds.loops;
    } else if (auto* missile = dynamic_cast<Missile*>(&obstacle)) {
        missile->animator = animator;
        missile->movingSound = sounds.loops;
    }
}

// Called once per accessory group, after the body parts exist. List entries follow the order of
// the descriptions, so entry 0 is the first accessory authored.
void BuildAccessories(engine::GameObject& root, const std::map<std::string, engine::GameObject*>& parts,
                      const std::vector<AccessoryDesc>& descs, Character::AccessoryList& list) {
    for (const AccessoryDesc& desc : descs) {
        // An accessory whose part isn't among the body parts hangs on the character's root instead
        // of failing.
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
    // Parts must be authored parent first, because each parent is looked up among those already
    // created; one named before its own entry makes at() throw. An empty parent means the root.
    for (const BodyPartDesc& partDesc : desc.parts) {
        engine::GameObject* parent = partDesc.parent.empty() ? &root : parts.at(partDesc.parent);
        engine::GameObject& part = parent->CreateChild(partDesc.name);
        part.transform().SetLocalPosition(partDesc.position);
        ModelBuilder::BuildShapes(part, partDesc.shapes, k_RunnerStyle);
        parts[partDesc.name] = &part;
        // The authored offset is stored beside the object, so the pose still has the rest position
        // after it has moved the part.
        pose.parts[partDesc.name] = {&part, partDesc.position};
    }
    // Needs the finished parts map, since accessories attach to body parts by name.
    BuildAccessories(root, parts, desc.headAccessories, character.headAccessories);
    BuildAccessories(root, parts, desc.neckAccessories, character.neckAccessories);
    BuildAccessories(root, parts, desc.handAccessories, character.handAccessories);
}

// The first registration of a name wins: a later call gets the existing template and its build
// function is dropped, even if its content differs. Themes naming the same cloud or coin model
// therefore share one template, and unrelated content must not reuse a name.
template <class Build>
engine::Template& RegisterOnce(engine::World& world, const std::string& name, Build build) {
    auto& registry = world.System<engine::TemplateRegistry>();
    if (engine::Template* existing = registry.Find(name)) return *existing;
    return registry.Register(name, std::move(build));
}

}  // namespace

// Compares with the name each template was registered under, skips null entries and returns null
// when nothing matches.
engine::Template* RegisteredContent::FindCharacter(std::string_view name) const {
    for (engine::Template* character : characters)
        if (character && character->name() == name) return character;
    return nullptr;
}

// Returns a copy, and a default RunnerSounds for an unknown name, so the caller needs no check
// before reading it.
RunnerSounds RegisteredContent::FindRunnerSounds(std::string_view name) const {
    auto found = runnerSounds.find(name);
    return found == runnerSounds.end() ? RunnerSounds{} : found->second;
}

// Descriptions are copied into the lambdas, so the content may be discarded afterwards. The
// obstacle and segment lambdas hold the world by reference, so it must outlive their templates.
// Running this again on the same world returns the templates already registered.
RegisteredContent ContentTemplates::Register(engine::World& world, const GameContent& content, float laneOffset) {
    RegisteredContent registered;

    // Obstacles first: a segment finds the templates it may carry by name as it is built.
    for (const ObstacleDesc& obstacleDesc : content.obstacles) {
        // The lambda captures a shared pointer, so copying the lambda doesn't copy the whole
        // description.
        auto desc = std::make_shared<const ObstacleDesc>(obstacleDesc);
        ObstacleSounds sounds{SynthesizeSound(obstacleDesc.impactedSound), {}};
        for (const SoundRecipe& recipe : obstacleDesc.loopSounds) sounds.loops.push_back(SynthesizeSound(recipe));
        RegisterOnce(world, obstacleDesc.name, [&world, desc, sounds](engine::GameObject& root) {
            BuildObstacle(world, root, *desc, sounds);
        });
    }

    for (const ThemeDesc& themeDesc : content.themes) {
        auto theme = std::make_shared<ThemeData>();
        theme->themeName = themeDesc.themeName;
        theme->cost = themeDesc.cost;
        theme->premiumCost = themeDesc.premiumCost;
        theme->themeIcon = themeDesc.themeIcon;

        // One table serves all segments of the theme; their lambdas keep it alive after this loop
        // ends.
        auto props = std::make_shared<ThemeProps>();
        for (const auto& [name, model] : themeDesc.props) (*props)[name] = {model.shapes, ModelBuilder::MergeShapes(model.shapes)};
        std::map<std::string, engine::Template*> segmentTemplates;
        for (const auto& [name, segmentDesc] : themeDesc.segments) {
            auto desc = std::make_shared<const SegmentDesc>(segmentDesc);
            // Every copy of a segment shares one road mesh: one upload, one instanced draw.
            engine::MeshPtr road = ModelBuilder::RoadMesh(PathPoints(segmentDesc), laneOffset, segmentDesc.roadColor);
            // The registry uses the name from SegmentTemplateName, while the map keeps the theme's
            // own segment name, which is what the zones refer to.
            segmentTemplates[name] = &RegisterOnce(world, SegmentTemplateName(segmentDesc), [&world, desc, props, road](engine::GameObject& root) {
                BuildSegment(world, root, *desc, *props, road);
            });
        }
        for (const ZoneDesc& zoneDesc : themeDesc.zones) {
            ThemeZone zone;
            zone.length = zoneDesc.length;
            // at() throws if a zone names a segment the theme lacks. Repeats are kept: a zone
            // listing A, A, B gets three entries, two of them the same template.
            for (const std::string& name : zoneDesc.segments) zone.prefabList.push_back(segmentTemplates.at(name));
            theme->zones.push_back(std::move(zone));
        }

        // The isPremium flag, not the place in this pair, decides which slot of the theme receives
        // the template, so the two descriptions must carry different flags to fill both.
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

    for (const PowerupDesc& powerupDesc : content.powerups) {
        engine::Template* particle = nullptr;
        if (powerupDesc.activatedParticle) {
            // Copied by value because the lambda may run after the content is gone.
            const ParticleDesc effect = *powerupDesc.activatedParticle;
            // Registered before the power-up, whose lambda captures the pointer. A power-up named
            // Magnet would get an effect named MagnetEffect.
            particle = &RegisterOnce(world, powerupDesc.name + "Effect",
                                     [effect](engine::GameObject& root) { BuildParticle(root, effect); });
        }
        auto desc = std::make_shared<const PowerupDesc>(powerupDesc);
        std::shared_ptr<const engine::AudioClip> sound =
            powerupDesc.activatedSound ? SynthesizeSound(*powerupDesc.activatedSound) : nullptr;
        registered.consumables->consumbales.push_back(
            &RegisterOnce(world, powerupDesc.name, [desc, sound, particle](engine::GameObject& root) {
                BuildPowerup(root, *desc, sound, particle);
            }));
    }

    for (const CharacterDesc& characterDesc : content.characters) {
        // Filled by position: slide, power-up, coin, premium. The key is the name the character's
        // template is registered under, so FindCharacter and FindRunnerSounds answer to the same
        // name.
        registered.runnerSounds[characterDesc.characterName] = {
            SynthesizeSound(characterDesc.slideSound), SynthesizeSound(characterDesc.powerUpSound),
            SynthesizeSound(characterDesc.coinSound), SynthesizeSound(characterDesc.premiumSound)};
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
