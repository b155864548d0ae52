/*
 * Turns the JSON files of the content folder into one GameContent, checking values and the names
 * that refer to one another as it reads. TryLoadContent runs LoadAll, which reads the manifest,
 * then obstacles, power-ups, themes and characters; the obstacle names are passed on to the
 * themes, whose segments refer to them. The small readers at the top each take a JsonFields and
 * return a filled value. A mistake leaves as an exception from whatever depth it is found at, so
 * the content comes back whole or not at all, and TryLoadContent turns that exception into a
 * failed Result.
 */
#include "game/content/ContentLoader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <tuple>

#include "engine/data/ContentError.h"
#include "engine/data/JsonFields.h"
#include "game/Characters/RandomAnimation.h"
#include "game/Consumable/ConsumableType.h"

namespace game::content {

namespace {

// A mesh name in a shape must match one of these exactly, capitals included.
constexpr std::array k_Meshes{"box", "sphere", "cylinder", "capsule", "cone", "plane", "torus"};
constexpr std::array k_ObstacleKinds{"SimpleBarricade", "AllLaneObstacle", "PatrollingObstacle", "Missile"};

// The std::string on the left makes == compare characters; two const char* would compare
// addresses. N is deduced, so lists of different lengths share this function.
template <size_t N>
bool OneOf(const std::string& value, const std::array<const char*, N>& allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

// Resolves a path written inside one content file against that file's own folder. From
// "themes/Day/theme.json", "a.json" becomes "themes/Day/a.json" and "../b.json" becomes
// "themes/b.json". This works on the text alone and does not touch the disk; the result uses
// forward slashes.
std::string Sibling(const std::string& file, const std::string& relative) {
    return (std::filesystem::path(file).parent_path() / relative).lexically_normal().generic_string();
}

// Only the mesh must be given. The rest falls back to an unmoved, unturned shape of scale 1 in
// opaque white.
ShapeDesc ReadShape(const engine::JsonFields& fields) {
    ShapeDesc shape;
    shape.mesh = fields.String("mesh");
    if (!OneOf(shape.mesh, k_Meshes)) fields.Fail("mesh", "unknown mesh '" + shape.mesh + "'");
    shape.position = fields.Vec3("position", glm::vec3(0.0f));
    shape.rotation = fields.Vec3("rotation", glm::vec3(0.0f));
    shape.scale = fields.Vec3("scale", glm::vec3(1.0f));
    shape.color = fields.Color("color", glm::vec4(1.0f));
    return shape;
}

// With `required`, a list that is present but empty fails too; without it, an empty result is a
// normal answer.
std::vector<ShapeDesc> ReadShapes(const engine::JsonFields& fields, const char* key, bool required) {
    std::vector<ShapeDesc> shapes;
    for (const engine::JsonFields& entry : fields.Objects(key, required)) shapes.push_back(ReadShape(entry));
    if (required && shapes.empty()) fields.Fail(key, "needs at least one shape");
    return shapes;
}

// The name must not be empty because props are stored and looked up by it.
ModelDesc ReadModel(const engine::JsonFields& fields) {
    ModelDesc model;
    model.name = fields.String("name");
    if (model.name.empty()) fields.Fail("name", "must not be empty");
    model.shapes = ReadShapes(fields, "shapes", true);
    return model;
}

// The fallback passes through the same check, so callers can rely on the result being 0 or more.
int NonNegative(const engine::JsonFields& fields, const char* key, int fallback) {
    const int value = fields.Int(key, fallback);
    if (value < 0) fields.Fail(key, "must not be negative");
    return value;
}

// What the shop shows of a theme, a character or an accessory: its name, its two prices and its
// icon, each kind under field names of its own. Themes and characters are listed by name, so
// theirs must not be empty.
std::tuple<std::string, int, int, std::string> ReadShopItem(const engine::JsonFields& fields, const char* nameKey,
                                                            const char* iconKey, bool nameRequired) {
    std::string name = fields.String(nameKey);
    if (nameRequired && name.empty()) fields.Fail(nameKey, "must not be empty");
    // The order cost, then premiumCost must match the std::tie of the callers: both are ints, so a
    // swap would compile and exchange the prices unnoticed.
    const int cost = NonNegative(fields, "cost", 0);
    const int premiumCost = NonNegative(fields, "premiumCost", 0);
    return {std::move(name), cost, premiumCost, fields.String(iconKey, "")};
}

// Needs the complete set of the character's part names, so it can run only after its parts are
// read. Unlike a theme or a character, an accessory may have an empty name.
AccessoryDesc ReadAccessory(const engine::JsonFields& fields, const std::set<std::string>& partNames) {
    AccessoryDesc accessory;
    std::tie(accessory.accessoryName, accessory.cost, accessory.premiumCost, accessory.accessoryIcon) =
        ReadShopItem(fields, "accessoryName", "accessoryIcon", false);
    accessory.part = fields.String("part");
    if (!partNames.count(accessory.part)) fields.Fail("part", "no body part named '" + accessory.part + "'");
    accessory.shapes = ReadShapes(fields, "shapes", true);
    return accessory;
}

// Reads the sound stored under `key` and names the recipe after that key. Values left out keep the
// defaults of SoundRecipe.
SoundRecipe ReadSound(const engine::JsonFields& sounds, const char* key) {
    const engine::JsonFields fields = sounds.Object(key);
    SoundRecipe recipe;
    recipe.name = key;
    recipe.fromHz = fields.Float("fromHz", recipe.fromHz);
    // Falls back to the fromHz just read, not to a default of its own: with fromHz 600 and no
    // toHz, the sound starts and ends at 600. The line above must therefore run first.
    recipe.toHz = fields.Float("toHz", recipe.fromHz);
    recipe.seconds = fields.Float("seconds", recipe.seconds);
    recipe.noise = fields.Float("noise", recipe.noise);
    recipe.volume = fields.Float("volume", recipe.volume);
    // Tested after both are read, so a bad toHz is also reported under "fromHz".
    if (recipe.fromHz <= 0.0f || recipe.toHz <= 0.0f) fields.Fail("fromHz", "pitches must be above 0");
    if (recipe.seconds <= 0.0f || recipe.seconds > 10.0f) fields.Fail("seconds", "must lie between 0 and 10");
    if (recipe.noise < 0.0f || recipe.noise > 1.0f) fields.Fail("noise", "must lie between 0 and 1");
    if (recipe.volume < 0.0f || recipe.volume > 1.0f) fields.Fail("volume", "must lie between 0 and 1");
    return recipe;
}

// Zero is refused, unlike in NonNegative, and the negated test refuses a NaN as well.
float Positive(const engine::JsonFields& fields, const char* key, float fallback) {
    const float value = fields.Float(key, fallback);
    if (!(value > 0.0f)) fields.Fail(key, "must be above 0");
    return value;
}

// Missing fields keep the defaults of ParticleDesc. startSpeed and gravity have no range check, so
// either may be negative; an emissionRate of 0 is accepted too.
ParticleDesc ReadParticle(const engine::JsonFields& fields) {
    ParticleDesc particle;
    particle.position = fields.Vec3("position", particle.position);
    particle.duration = Positive(fields, "duration", particle.duration);
    particle.loop = fields.Bool("loop", particle.loop);
    particle.emissionRate = fields.Float("emissionRate", particle.emissionRate);
    if (particle.emissionRate < 0.0f) fields.Fail("emissionRate", "must not be negative");
    particle.burstCount = NonNegative(fields, "burstCount", particle.burstCount);
    // Every system keeps a pool of its own this big.
    particle.maxParticles = fields.Int("maxParticles", particle.maxParticles);
    if (particle.maxParticles < 1 || particle.maxParticles > 1024)
        fields.Fail("maxParticles", "must lie between 1 and 1024");
    particle.startLifetime = Positive(fields, "startLifetime", particle.startLifetime);
    particle.startSpeed = fields.Float("startSpeed", particle.startSpeed);
    particle.spread = fields.Float("spread", particle.spread);
    if (particle.spread < 0.0f || particle.spread > 1.0f) fields.Fail("spread", "must lie between 0 and 1");
    particle.gravity = fields.Float("gravity", particle.gravity);
    particle.startSize = Positive(fields, "startSize", particle.startSize);
    particle.startColor = fields.Color("startColor", particle.startColor);
    particle.endColor = fields.Color("endColor", particle.endColor);
    return particle;
}

// The runner drives these parameters and plays these states; a graph without them is broken.
void CheckRunnerGraph(const engine::AnimatorGraph& graph, const std::string& file) {
    const std::array<std::pair<const char*, engine::AnimatorParameterType>, 6> parameters{{
        {"Moving", engine::AnimatorParameterType::Bool},
        {"Jumping", engine::AnimatorParameterType::Bool},
        {"Sliding", engine::AnimatorParameterType::Bool},
        {"Dead", engine::AnimatorParameterType::Bool},
        {"JumpSpeed", engine::AnimatorParameterType::Float},
        {"Hit", engine::AnimatorParameterType::Trigger},
    }};
    // A missing parameter has a negative index, so that test must come before the index is used.
    // The type is compared as well, since a name alone would let a Float stand where a Bool is
    // expected. The errors name the graph's file, not the character's.
    for (const auto& [name, type] : parameters) {
        const int index = graph.FindParameter(name);
        if (index < 0) throw engine::ContentError(file, "parameters", std::string("needs the parameter \"") + name + "\"");
        if (graph.parameters()[static_cast<size_t>(index)].type != type)
            throw engine::ContentError(file, "parameters", std::string("\"") + name + "\" has the wrong type");
    }
    for (const char* state : {"Start", "runStart", "Hit", "Dead"})
        if (graph.FindState(state) < 0)
            throw engine::ContentError(file, "states", std::string("needs the state \"") + state + "\"");
}

}  // namespace

// A folder fixed at build time is used when the macro is defined; otherwise the relative path is
// resolved against the directory the program runs in.
std::string ContentLoader::DefaultFolder() {
#ifdef TARNWICK_CONTENT_DIR
    return TARNWICK_CONTENT_DIR;
#else
    return "content";
#endif
}

// The manifest lists the other files, with paths relative to the content folder. The first mistake
// ends the load, so later files are not looked at until it is mended.
GameContent ContentLoader::LoadAll() const {
    const std::string manifestFile = "manifest.json";
    const nlohmann::json manifest = engine::ReadJsonFile(m_Folder, manifestFile);
    engine::JsonFields fields(manifest, manifestFile);

    GameContent content;
    content.folder = m_Folder;
    content.obstacles = LoadObstacles(fields.String("obstacles"));
    content.powerups = LoadPowerups(fields.String("powerups"));
    // Obstacles must be loaded before the themes: this set is what a segment's possibleObstacles
    // are checked against.
    std::set<std::string> known;
    for (const auto& obstacle : content.obstacles) known.insert(obstacle.name);

    // Themes and characters keep the order of the manifest, and an empty list of either is an
    // error.
    const auto themeFiles = fields.Strings("themes");
    if (themeFiles.empty()) fields.Fail("themes", "needs at least one theme");
    for (const auto& file : themeFiles) content.themes.push_back(LoadTheme(file, known));

    const auto characterFiles = fields.Strings("characters");
    if (characterFiles.empty()) fields.Fail("characters", "needs at least one character");
    for (const auto& file : characterFiles) content.characters.push_back(LoadCharacter(file));
    return content;
}

// Reads the obstacle templates that segments refer to by name, which is why a name may appear once
// only.
std::vector<ObstacleDesc> ContentLoader::LoadObstacles(const std::string& file) const {
    const nlohmann::json document = engine::ReadJsonFile(m_Folder, file);
    engine::JsonFields fields(document, file);
    std::vector<ObstacleDesc> obstacles;
    std::set<std::string> seen;
    for (const engine::JsonFields& entry : fields.Objects("obstacles", true)) {
        ObstacleDesc obstacle;
        obstacle.name = entry.String("name");
        // insert reports false in `second` when the name was already in the set, so one call both
        // tests and records it.
        if (!seen.insert(obstacle.name).second) entry.Fail("name", "'" + obstacle.name + "' is listed twice");
        obstacle.kind = entry.String("kind");
        if (!OneOf(obstacle.kind, k_ObstacleKinds)) entry.Fail("kind", "unknown obstacle kind '" + obstacle.kind + "'");
        obstacle.shapes = ReadShapes(entry, "shapes", true);
        obstacles.push_back(std::move(obstacle));
    }
    return obstacles;
}

// `file` is relative to the content folder, as LoadTheme has already resolved it. `props` are
// those of the theme being read, so a segment can place no prop of another theme.
SegmentDesc ContentLoader::LoadSegment(const std::string& file, const std::set<std::string>& knownObstacles,
                                       const std::map<std::string, ModelDesc>& props) const {
    const nlohmann::json document = engine::ReadJsonFile(m_Folder, file);
    engine::JsonFields fields(document, file);

    SegmentDesc segment;
    segment.file = file;
    segment.name = fields.String("name");
    if (segment.name.empty()) fields.Fail("name", "must not be empty");

    for (const engine::JsonFields& node : fields.Objects("path", true)) {
        PathNodeDesc desc;
        desc.position = node.Vec3("position", glm::vec3(0.0f));
        // The read above has a fallback and would quietly put the node at the origin, so a missing
        // position needs a test of its own.
        if (!node.Has("position")) node.Fail("position", "is missing");
        segment.path.push_back(desc);
    }
    // A single node would give a path with no length and no direction.
    if (segment.path.size() < 2)
        fields.Fail("path", "needs at least two nodes, has " + std::to_string(segment.path.size()));

    // Both ends, 0 and 1, are allowed. The message carries the index counted from 0: in [0.2, 1.5]
    // the error is at obstaclePositions[1].
    segment.obstaclePositions = fields.Floats("obstaclePositions");
    for (size_t i = 0; i < segment.obstaclePositions.size(); ++i) {
        const float t = segment.obstaclePositions[i];
        if (t < 0.0f || t > 1.0f)
            fields.Fail("obstaclePositions[" + std::to_string(i) + "]", "must lie between 0 and 1");
    }
    // These are obstacle names, not kinds. An empty list passes.
    segment.possibleObstacles = fields.Strings("possibleObstacles");
    for (size_t i = 0; i < segment.possibleObstacles.size(); ++i)
        if (!knownObstacles.count(segment.possibleObstacles[i]))
            fields.Fail("possibleObstacles[" + std::to_string(i) + "]",
                        "unknown obstacle template '" + segment.possibleObstacles[i] + "'");

    // A placement stores the prop's name rather than its model, so the name is checked here, where
    // the file and field can still be reported.
    for (const engine::JsonFields& entry : fields.Objects("props")) {
        PropPlacement placement;
        placement.prop = entry.String("prop");
        if (!props.count(placement.prop)) entry.Fail("prop", "the theme has no prop named '" + placement.prop + "'");
        placement.position = entry.Vec3("position", glm::vec3(0.0f));
        placement.yaw = entry.Float("yaw", 0.0f);
        placement.scale = entry.Vec3("scale", glm::vec3(1.0f));
        segment.props.push_back(placement);
    }
    // Shapes are optional here: a segment may consist of its path and props.
    segment.shapes = ReadShapes(fields, "shapes", false);
    segment.roadColor = fields.Color("roadColor", segment.roadColor);
    return segment;
}

// The order of reading matters: segments are checked against the theme's props, and zones against
// its segments, so props come first and zones last.
ThemeDesc ContentLoader::LoadTheme(const std::string& file, const std::set<std::string>& knownObstacles) const {
    const nlohmann::json document = engine::ReadJsonFile(m_Folder, file);
    engine::JsonFields fields(document, file);

    ThemeDesc theme;
    theme.file = file;
    std::tie(theme.themeName, theme.cost, theme.premiumCost, theme.themeIcon) =
        ReadShopItem(fields, "themeName", "themeIcon", true);

    for (const engine::JsonFields& entry : fields.Objects("props")) {
        ModelDesc model = ReadModel(entry);
        // std::move alone moves nothing: the map takes its copy of the name as key before the
        // assignment empties the model. A later prop of the same name replaces the earlier one.
        theme.props[model.name] = std::move(model);
    }

    // Segment paths are relative to the theme's own file, so a theme's folder can be moved as a
    // whole with just the manifest changed.
    for (const std::string& segmentFile : fields.Strings("segmentFiles")) {
        SegmentDesc segment = LoadSegment(Sibling(file, segmentFile), knownObstacles, theme.props);
        // Thrown directly rather than through fields, so that the error names the segment's file
        // and not the theme's.
        if (theme.segments.count(segment.name))
            throw engine::ContentError(segment.file, "name", "segment template '" + segment.name + "' is defined twice");
        theme.segments[segment.name] = std::move(segment);
    }

    const auto zones = fields.Objects("zones", true);
    if (zones.empty()) fields.Fail("zones", "a theme needs at least one zone");
    for (const engine::JsonFields& entry : zones) {
        ZoneDesc zone;
        // A length of 0 is accepted; only negative ones are refused.
        zone.length = entry.Int("length");
        if (zone.length < 0) entry.Fail("length", "must not be negative");
        zone.segments = entry.Strings("segments");
        if (zone.segments.empty()) entry.Fail("segments", "a zone needs at least one segment template");
        // Zones refer to segments by the name inside the segment file, not by file name. The same
        // segment may appear in several zones, or more than once in one.
        for (size_t i = 0; i < zone.segments.size(); ++i)
            if (!theme.segments.count(zone.segments[i]))
                entry.Fail("segments[" + std::to_string(i) + "]", "unknown segment template '" + zone.segments[i] + "'");
        theme.zones.push_back(std::move(zone));
    }

    // Which of the two is premium follows from the field it is read from; the JSON has no flag for
    // it.
    theme.collectible.model = ReadModel(fields.Object("collectiblePrefab"));
    theme.collectible.isPremium = false;
    theme.premiumCollectible.model = ReadModel(fields.Object("premiumCollectible"));
    theme.premiumCollectible.isPremium = true;

    // Clouds may be left out, and cloudNumber may be 0. The distances fall back to the defaults of
    // ThemeDesc.
    for (const engine::JsonFields& entry : fields.Objects("cloudPrefabs")) theme.clouds.push_back(ReadModel(entry));
    theme.cloudMinimumDistance = fields.Vec3("cloudMinimumDistance", theme.cloudMinimumDistance);
    theme.cloudSpread = fields.Vec3("cloudSpread", theme.cloudSpread);
    theme.cloudNumber = NonNegative(fields, "cloudNumber", theme.cloudNumber);

    const engine::JsonFields sky = fields.Object("skyMesh");
    theme.skyHorizon = sky.Color("horizon", theme.skyHorizon);
    theme.skyZenith = sky.Color("zenith", theme.skyZenith);
    // Color would fall back to the default without a word, so the presence of the fog colour is
    // checked first; the fog distances may be left out.
    if (!fields.Has("fogColor")) fields.Fail("fogColor", "is missing");
    theme.fogColor = fields.Color("fogColor", theme.fogColor);
    theme.fogStart = fields.Float("fogStart", theme.fogStart);
    theme.fogEnd = fields.Float("fogEnd", theme.fogEnd);
    // Compares the final values, defaults included: a file that gives only fogStart fails if that
    // reaches the default fogEnd. Equal values fail too, as they leave no span for the fog to
    // thicken over.
    if (theme.fogEnd <= theme.fogStart) fields.Fail("fogEnd", "must lie beyond fogStart");
    return theme;
}

// Reads the body parts first, because accessories and poses refer to them by name, and the
// animator graph before the poses.
CharacterDesc ContentLoader::LoadCharacter(const std::string& file) const {
    const nlohmann::json document = engine::ReadJsonFile(m_Folder, file);
    engine::JsonFields fields(document, file);

    CharacterDesc character;
    character.file = file;
    std::tie(character.characterName, character.cost, character.premiumCost, character.icon) =
        ReadShopItem(fields, "characterName", "icon", true);

    std::set<std::string> partNames;
    for (const engine::JsonFields& entry : fields.Objects("parts", true)) {
        BodyPartDesc part;
        part.name = entry.String("name");
        // Accessories and poses find a part by its name, so two parts may not share one.
        if (!partNames.insert(part.name).second) entry.Fail("name", "body part '" + part.name + "' is defined twice");
        part.parent = entry.String("parent", "");
        // An empty parent is accepted as it is. The set holds no parts further down the list, so
        // an arm listed ahead of the body it hangs from is refused.
        if (!part.parent.empty() && !partNames.count(part.parent))
            entry.Fail("parent", "no body part named '" + part.parent + "' before this one");
        part.position = entry.Vec3("position", glm::vec3(0.0f));
        part.shapes = ReadShapes(entry, "shapes", false);
        character.parts.push_back(std::move(part));
    }

    // The three accessory lists differ only in where they are stored; any of them may be missing,
    // and each entry may sit on any body part.
    for (const engine::JsonFields& entry : fields.Objects("headAccessories"))
        character.headAccessories.push_back(ReadAccessory(entry, partNames));
    for (const engine::JsonFields& entry : fields.Objects("neckAccessories"))
        character.neckAccessories.push_back(ReadAccessory(entry, partNames));
    for (const engine::JsonFields& entry : fields.Objects("handAccessories"))
        character.handAccessories.push_back(ReadAccessory(entry, partNames));

    // The second argument is both the JSON key and the name the recipe gets, so renaming one here
    // changes the other.
    const engine::JsonFields sounds = fields.Object("sounds");
    character.jumpSound = ReadSound(sounds, "jump");
    character.hitSound = ReadSound(sounds, "hit");
    character.deathSound = ReadSound(sounds, "death");
    character.slideSound = ReadSound(sounds, "slide");
    character.powerUpSound = ReadSound(sounds, "powerUp");
    character.coinSound = ReadSound(sounds, "coin");
    character.premiumSound = ReadSound(sounds, "premium");

    // The animator path is relative to the character's file, so characters in different folders
    // can share a graph through "../".
    character.animatorGraph = Sibling(file, fields.String("animator"));
    // Must stay ahead of FromJson, so that the behaviours are registered by the time the graph is
    // read.
    RegisterCharacterBehaviours();
    character.graph = engine::AnimatorGraph::FromJson(engine::ReadJsonFile(m_Folder, character.animatorGraph),
                                                      character.animatorGraph);
    // Checked while loading, so that a graph lacking a state or parameter is reported with its
    // file name instead of showing up during a run.
    CheckRunnerGraph(*character.graph, character.animatorGraph);

    for (const engine::JsonFields& entry : fields.Objects("poses", true)) {
        PoseDesc pose;
        pose.state = entry.String("state");
        pose.swing = entry.Float("swing", 0.0f);
        if (entry.Has("parts")) {
            // Read raw because the keys are part names chosen by the author. The object test
            // matters: items() also walks an array, giving "0", "1" and so on as keys, which would
            // be reported as unknown parts.
            const nlohmann::json& parts = entry.Raw("parts");
            if (!parts.is_object()) entry.Fail("parts", "expected an object of body parts");
            for (const auto& [name, value] : parts.items()) {
                if (!partNames.count(name)) entry.Fail("parts." + name, "no body part of that name");
                // The full path is passed on so that an error deep inside still says which pose
                // and part it is in. A part may give only a rotation or only an offset; the other
                // stays zero.
                engine::JsonFields partFields(value, file, entry.FieldPath("parts." + name));
                pose.parts[name] = {partFields.Vec3("rotation", glm::vec3(0.0f)), partFields.Vec3("offset", glm::vec3(0.0f))};
            }
        }
        character.poses.push_back(std::move(pose));
    }
    return character;
}

// Both the name and the kind of a power-up must be unique in the file; two containers keep track
// of them, and the map remembers which power-up took a kind.
std::vector<PowerupDesc> ContentLoader::LoadPowerups(const std::string& file) const {
    const nlohmann::json document = engine::ReadJsonFile(m_Folder, file);
    engine::JsonFields fields(document, file);
    std::vector<PowerupDesc> powerups;
    std::set<std::string> names;
    std::map<ConsumableType, std::string> kinds;
    for (const engine::JsonFields& entry : fields.Objects("powerups", true)) {
        PowerupDesc powerup;
        powerup.name = entry.String("name");
        if (powerup.name.empty()) entry.Fail("name", "must not be empty");
        if (!names.insert(powerup.name).second) entry.Fail("name", "'" + powerup.name + "' is listed twice");

        powerup.kind = entry.String("kind");
        const std::optional<ConsumableType> kind = ConsumableTypeFromName(powerup.kind);
        // NONE and MAX_COUNT are values of the enum but not power-ups, so they are refused even
        // when the name is recognised. The empty optional is tested first, since *kind may not be
        // read without a value.
        if (!kind || *kind == ConsumableType::NONE || *kind == ConsumableType::MAX_COUNT)
            entry.Fail("kind", "unknown power-up kind '" + powerup.kind +
                                   "' (COIN_MAG, SCORE_MULTIPLAYER, INVINCIBILITY or EXTRALIFE)");
        // The catalogue finds a template by its kind, so each kind has one.
        if (auto [place, added] = kinds.emplace(*kind, powerup.name); !added)
            entry.Fail("kind", "a second " + powerup.kind + " after '" + place->second + "'");

        // There is no fallback, so the duration has to be written out. Exactly 600 is still
        // accepted.
        powerup.duration = entry.Float("duration");
        if (!(powerup.duration > 0.0f) || powerup.duration > 600.0f)
            entry.Fail("duration", "must lie above 0 and at most 600 seconds");
        powerup.icon = entry.String("icon", "");
        powerup.canBeSpawned = entry.Bool("canBeSpawned", true);
        // Without the field the optional stays empty. ReadSound names a recipe after its key,
        // which would be "activatedSound" for every power-up, so the name is replaced by the
        // power-up's own, which is unique.
        if (entry.Has("activatedSound")) {
            powerup.activatedSound = ReadSound(entry, "activatedSound");
            powerup.activatedSound->name = powerup.name;
        }
        if (entry.Has("activatedParticle")) powerup.activatedParticle = ReadParticle(entry.Object("activatedParticle"));
        powerup.shapes = ReadShapes(entry, "shapes", true);
        powerups.push_back(std::move(powerup));
    }
    return powerups;
}

// The boundary between the loader's exceptions and callers that expect a Result. ContentError
// comes first and passes its message on unchanged, since that already names the file and field;
// other standard exceptions get the prefix "content: " to show where they arose.
engine::Result<GameContent> TryLoadContent(const std::string& folder) {
    try {
        return ContentLoader(folder).LoadAll();
    } catch (const engine::ContentError& failure) {
        return engine::Failure(failure.what());
    } catch (const std::exception& failure) {
        return engine::Failure(std::string("content: ") + failure.what());
    }
}

}  // namespace game::content
