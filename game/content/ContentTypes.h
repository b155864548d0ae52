#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/AnimatorGraph.h"

// The authored data of the game as read from content/, checked and ready to build templates
// from. Nothing here knows the engine's scene; content/ContentTemplates turns it into templates.
namespace game::content {

// One primitive mesh of a model: "box", "sphere", "cylinder", "capsule", "cone", "plane" or "torus".
struct ShapeDesc {
    std::string mesh;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // Euler angles in degrees, applied y, then x, then z
    glm::vec3 scale{1.0f};
    glm::vec4 color{1.0f};
};

// A named model made of shapes (a tree, a lamp, a cloud, a coin).
struct ModelDesc {
    std::string name;
    std::vector<ShapeDesc> shapes;
};

// A model placed in a segment.
struct PropPlacement {
    std::string prop;  // name of a model of the theme's "props"
    glm::vec3 position{0.0f};
    float yaw = 0.0f;  // degrees about the up axis
    glm::vec3 scale{1.0f};
};

// A node faces along the path (the bisector of the stretches meeting there), so only its
// position is authored.
struct PathNodeDesc {
    glm::vec3 position{0.0f};
};

struct SegmentDesc {
    std::string name;  // template name
    std::string file;
    std::vector<PathNodeDesc> path;
    std::vector<float> obstaclePositions;
    std::vector<std::string> possibleObstacles;  // obstacle template names
    std::vector<PropPlacement> props;
    std::vector<ShapeDesc> shapes;  // extra shapes beside the road and the props
    glm::vec4 roadColor{0.35f, 0.35f, 0.38f, 1.0f};
};

struct ZoneDesc {
    int length = 0;
    std::vector<std::string> segments;  // segment template names
};

struct CollectibleDesc {
    ModelDesc model;
    bool isPremium = false;
};

struct ThemeDesc {
    std::string file;
    std::string themeName;
    int cost = 0;
    int premiumCost = 0;
    std::string themeIcon;
    std::vector<ZoneDesc> zones;
    std::map<std::string, SegmentDesc> segments;  // by template name
    std::map<std::string, ModelDesc> props;
    CollectibleDesc collectible;
    CollectibleDesc premiumCollectible;
    std::vector<ModelDesc> clouds;
    glm::vec3 cloudMinimumDistance{0.0f, 20.0f, 15.0f};
    glm::vec3 cloudSpread{5.0f, 0.0f, 1.0f};
    int cloudNumber = 10;
    glm::vec4 skyHorizon{0.8f, 0.9f, 1.0f, 1.0f};
    glm::vec4 skyZenith{0.3f, 0.5f, 0.9f, 1.0f};
    glm::vec4 fogColor{1.0f};
    float fogStart = 20.0f;
    float fogEnd = 120.0f;
};

// An obstacle template that segments may name; its behaviour kind and its model.
struct ObstacleDesc {
    std::string name;
    std::string kind;  // "SimpleBarricade", "AllLaneObstacle", "PatrollingObstacle" or "Missile"
    std::vector<ShapeDesc> shapes;
};

// A body part of a character: a node under its parent part, with shapes of its own.
struct BodyPartDesc {
    std::string name;
    std::string parent;  // empty: under the character's root
    glm::vec3 position{0.0f};
    std::vector<ShapeDesc> shapes;
};

struct AccessoryDesc {
    std::string accessoryName;
    int cost = 0;
    int premiumCost = 0;
    std::string accessoryIcon;
    std::string part;  // body part it sits on
    std::vector<ShapeDesc> shapes;
};

// A pose of the character: local rotations (Euler degrees) and offsets of body parts.
struct PoseDesc {
    struct PartPose {
        glm::vec3 rotation{0.0f};
        glm::vec3 offset{0.0f};
    };
    std::string state;  // animator state it shows
    std::map<std::string, PartPose> parts;
    float swing = 0.0f;  // degrees of the legs' and arms' back-and-forth while in this state
};

// A sound made at start-up: a tone sliding from one pitch to another, mixed with noise.
struct SoundRecipe {
    std::string name;
    float fromHz = 440.0f;
    float toHz = 440.0f;
    float seconds = 0.2f;
    float noise = 0.0f;   // share of white noise, 0 to 1
    float volume = 0.6f;
};

struct CharacterDesc {
    std::string file;
    std::string characterName;
    int cost = 0;
    int premiumCost = 0;
    std::string icon;
    std::vector<BodyPartDesc> parts;
    std::vector<AccessoryDesc> headAccessories;
    std::vector<AccessoryDesc> neckAccessories;
    std::vector<AccessoryDesc> handAccessories;
    SoundRecipe jumpSound;
    SoundRecipe hitSound;
    SoundRecipe deathSound;
    SoundRecipe slideSound;    // the runner's own sounds
    SoundRecipe powerUpSound;
    SoundRecipe coinSound;     // its pickups
    SoundRecipe premiumSound;
    std::string animatorGraph;  // path of the graph file, relative to the content folder
    std::shared_ptr<const engine::AnimatorGraph> graph;
    std::vector<PoseDesc> poses;
};

// A particle effect: its place relative to whatever carries it and one emission cycle.
struct ParticleDesc {
    glm::vec3 position{0.0f};
    float duration = 1.0f;  // seconds of one cycle; an effect that does not loop goes after it
    bool loop = false;
    float emissionRate = 30.0f;
    int burstCount = 0;
    int maxParticles = 64;
    float startLifetime = 0.6f;
    float startSpeed = 2.0f;
    float spread = 1.0f;
    float gravity = 4.0f;
    float startSize = 0.15f;
    glm::vec4 startColor{1.0f, 0.9f, 0.3f, 1.0f};
    glm::vec4 endColor{1.0f, 0.5f, 0.1f, 0.0f};
};

// A power-up template: its kind ("COIN_MAG", "SCORE_MULTIPLAYER", "INVINCIBILITY" or
// "EXTRALIFE", one template each), how long it lasts, its icon, the sound heard and the effect
// shown while it lasts, and the model of its pickup on the track.
struct PowerupDesc {
    std::string name;  // template name
    std::string kind;
    float duration = 0.0f;
    std::string icon;  // sprite name
    bool canBeSpawned = true;
    std::optional<SoundRecipe> activatedSound;
    std::optional<ParticleDesc> activatedParticle;
    std::vector<ShapeDesc> shapes;
};

// Everything the run needs, loaded and checked together.
struct GameContent {
    std::string folder;
    std::vector<ObstacleDesc> obstacles;
    std::vector<PowerupDesc> powerups;  // the power-up catalogue, in its file's order
    std::vector<ThemeDesc> themes;
    std::vector<CharacterDesc> characters;
};

}  // namespace game::content
