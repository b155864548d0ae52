/*
 * Builds a small endless-runner scene entirely in code, with track, runner, sky, sound and UI, and
 * keeps it moving with a few components. Load registers Build as the scene's builder and loads the
 * scene at once; Build then makes the environment, the track, the player, the UI and the camera in
 * that order, because later parts hold handles to earlier ones. The distance kept by DemoRunner
 * drives the rest: it moves the player, decides when a track segment is moved ahead, and is read
 * by DemoHud for the figures on screen. Listeners and components reach one another through handles
 * that they test before use.
 */
#include "DemoScene.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderGlobals.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace tarnwick {

namespace {

using engine::GameObject;
using engine::MaterialPtr;
using engine::MeshPrimitives;
using glm::vec3;
using glm::vec4;

// Lane numbers run from -1 to 1, so the lane centres lie at x = -1.5, 0 and 1.5.
constexpr float k_LaneOffset = 1.5f;
// The contents of BuildSegment are laid out for 24 m (two obstacle rows 12 m apart, six stripes 4
// m apart), so a new length needs new spacings there too.
constexpr float k_SegmentLength = 24.0f;
constexpr float k_RunSpeed = 12.0f;
// Used for the fog, the sky dome, the sky colour and the camera background alike, so that the
// distant track fades into the colour behind it.
const vec4 k_FogColor{0.72f, 0.82f, 0.93f, 1.0f};
const vec4 k_Zenith{0.26f, 0.48f, 0.86f, 1.0f};

// The scale is set on the new child itself, so anything hung below it would be stretched as well;
// composed objects such as the barrier use an unscaled parent. The mesh and material are shared
// with the caller, not copied.
GameObject& AddShape(GameObject& parent, const std::string& name, const engine::MeshPtr& mesh, const MaterialPtr& material,
                     vec3 position, vec3 scale = vec3(1.0f)) {
    GameObject& object = parent.CreateChild(name);
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalScale(scale);
    object.AddComponent<engine::MeshFilter>(mesh);
    object.AddComponent<engine::MeshRenderer>(material);
    return object;
}

// Feeds the world bend to every material, the way the game's world curver will.
class DemoCurver : public engine::Component {
public:
    float curveStrength = 0.01f;

protected:
    // The name is looked up once here, so that the update each frame works with the number alone.
    void OnEnable() override { m_CurveId = engine::ShaderGlobals::PropertyToID("_CurveStrength"); }
    // Sent again every frame, which is how a change made by the slider reaches the shaders without
    // a further call.
    void OnUpdate() override { engine::ShaderGlobals::SetGlobalFloat(m_CurveId, curveStrength); }

private:
    int m_CurveId = -1;
};

// Turns a pickup about its vertical axis.
class DemoSpinner : public engine::Component {
public:
    float degreesPerSecond = 180.0f;

protected:
    void OnUpdate() override {
        m_Angle += degreesPerSecond * engine::Time::deltaTime();
        // The right-hand turn applies first: it tips the flat cylinder of a coin onto its edge,
        // and the left one then spins it about the vertical. In the other order the disc would
        // turn about its own axis and seem to stand still. The local rotation is replaced whole,
        // so one set elsewhere is lost.
        transform().SetLocalRotation(glm::angleAxis(glm::radians(m_Angle), vec3(0, 1, 0)) *
                                     glm::angleAxis(glm::radians(90.0f), vec3(1, 0, 0)));
    }

private:
    float m_Angle = 0.0f;
};

// Runs forward, hops between lanes on its own and blinks now and then; the track segments
// it has passed move ahead of it, so the run never ends.
class DemoRunner : public engine::Component {
public:
    engine::Handle<GameObject> track;
    engine::Handle<GameObject> body;
    // Must equal the number of children of the track, since a passed segment jumps ahead by this
    // many lengths; a smaller number makes segments overlap and a larger one leaves gaps.
    int segmentCount = 6;
    float distance = 0.0f;
    int laneChanges = 0;

protected:
    void OnEnable() override { m_BlinkId = engine::ShaderGlobals::PropertyToID("_BlinkingValue"); }

    void OnUpdate() override {
        const float dt = engine::Time::deltaTime();
        // Scaled by the frame time, so the speed does not hang on the frame rate; at 12 m/s a
        // segment of 24 m takes two seconds.
        distance += k_RunSpeed * dt;
        // The player steers with the arrow keys or a sideways swipe (a mouse drag is one
        // finger) that did not start on the UI; left alone for a while, the runner steers itself.
        int steer = 0;
        if (engine::Input::GetKeyDown(engine::KeyCode::LeftArrow)) steer = -1;
        // Tested after the left arrow, so right wins when both go down in one frame, and a swipe
        // that ends in that frame overrides either key.
        if (engine::Input::GetKeyDown(engine::KeyCode::RightArrow)) steer = 1;
        for (int i = 0; i < engine::Input::touchCount(); ++i) {
            const engine::Touch touch = engine::Input::GetTouch(i);
            if (touch.consumedByUI) continue;
            if (touch.phase == engine::TouchPhase::Began) m_SwipeStart = touch.position;
            // The threshold keeps a tap from steering: a touch from x = 100 to 140 gives 1, while
            // one that ends at 125 gives nothing.
            if (touch.phase == engine::TouchPhase::Ended && std::abs(touch.position.x - m_SwipeStart.x) > 30.0f)
                steer = touch.position.x > m_SwipeStart.x ? 1 : -1;
        }
        // A jump can start only when none is running. The 0.6 s set here is also the divisor in
        // the arc below, and the two must stay equal.
        if (engine::Input::GetKeyDown(engine::KeyCode::UpArrow) && m_JumpTime <= 0.0f) m_JumpTime = 0.6f;
        if (steer != 0) {
            // At the edge the clamp keeps the lane: from 1, a steer of 1 stays at 1 and is not
            // counted as a change, though the pause below still starts afresh.
            const int lane = std::clamp(m_Lane + steer, -1, 1);
            if (lane != m_Lane) ++laneChanges;
            m_Lane = lane;
            // Four seconds without steering must pass before the runner picks lanes on its own
            // again.
            m_NextLaneChange = 4.0f;
        }
        m_NextLaneChange -= dt;
        if (m_NextLaneChange <= 0.0f) {
            // The draw may name the lane the runner is already in; then nothing is counted and it
            // runs straight on until the next draw.
            const int lane = engine::Random::Range(-1, 2);
            if (lane != m_Lane) ++laneChanges;
            m_Lane = lane;
            m_NextLaneChange = 1.2f;
        }
        // The root runs straight on (the camera rides on it); the body changes lanes and jumps.
        transform().SetLocalPosition({0.0f, 0.0f, distance});
        GameObject* bodyObject = body.Get();
        // Without a body the update ends here, so the blink and the moving of segments below are
        // skipped too.
        if (!bodyObject) return;
        vec3 position = bodyObject->transform().localPosition();
        // Closes a share of the gap each frame: at 0.02 s that is a fifth, so a move from 0 to 1.5
        // starts with 0.3 and then 0.24. The cap at 1 makes a frame of 0.1 s or longer land on the
        // lane instead of overshooting it.
        position.x += (m_Lane * k_LaneOffset - position.x) * std::min(1.0f, dt * 10.0f);
        position.y = 0.1f * std::abs(std::sin(distance * 0.9f));  // the stride
        if (m_JumpTime > 0.0f) {
            m_JumpTime = std::max(0.0f, m_JumpTime - dt);
            // Rises from 0 to 1 over the jump. The parabola 4t(1 - t) is 0 at both ends and 1
            // halfway, so the body gains 1.6 m at 0.3 s and comes down to the stride height again.
            const float t = 1.0f - m_JumpTime / 0.6f;
            position.y += 1.6f * 4.0f * t * (1.0f - t);
        }
        bodyObject->transform().SetLocalPosition(position);

        // Blink for a second every five, toggling every 0.1 s.
        const double phase = std::fmod(engine::Time::time(), 5.0);
        // The value is 1 for the first half of each 0.2 s step in the last second: a phase of 4.05
        // gives 1, 4.15 gives 0.
        const float blink = phase > 4.0 && std::fmod(phase, 0.2) < 0.1 ? 1.0f : 0.0f;
        engine::ShaderGlobals::SetGlobalFloat(m_BlinkId, blink);

        if (GameObject* root = track.Get()) {
            for (const auto& segment : root->children()) {
                vec3 p = segment->transform().localPosition();
                // A segment's position is its near edge, so it moves once its far edge is more
                // than 8 m behind the runner, which is also behind the camera 4.8 m back. With six
                // segments the first moves just past 32 m, from 0 to 144, where the last one ends.
                if (p.z + k_SegmentLength < distance - 8.0f) {
                    p.z += k_SegmentLength * segmentCount;
                    segment->transform().SetLocalPosition(p);
                }
            }
        }
    }

private:
    // The lane aimed for, from -1 to 1; the body's x only eases towards it.
    int m_Lane = 0;
    float m_NextLaneChange = 1.0f;
    // Seconds left of the current jump; 0 means that no jump is running.
    float m_JumpTime = 0.0f;
    glm::vec2 m_SwipeStart{0.0f};
    int m_BlinkId = -1;
};

// One Palette serves a whole build and its materials are shared by many shapes, so changing one
// changes everything that uses it. Whoever needs a variant copies the material first, as the
// runner and the clouds do.
struct Palette {
    MaterialPtr road = engine::Material::Create({0.36f, 0.34f, 0.38f, 1});
    MaterialPtr stripe = engine::Material::Create({0.95f, 0.93f, 0.85f, 1});
    MaterialPtr grass = engine::Material::Create({0.36f, 0.66f, 0.30f, 1});
    MaterialPtr trunk = engine::Material::Create({0.45f, 0.30f, 0.18f, 1});
    MaterialPtr leaves = engine::Material::Create({0.20f, 0.52f, 0.26f, 1});
    MaterialPtr crate = engine::Material::Create({0.86f, 0.55f, 0.22f, 1});
    MaterialPtr barrier = engine::Material::Create({0.85f, 0.22f, 0.20f, 1});
    MaterialPtr barrierStripe = engine::Material::Create({0.96f, 0.96f, 0.96f, 1});
    MaterialPtr coin = engine::Material::Create({1.0f, 0.82f, 0.12f, 1});
    MaterialPtr gem = engine::Material::Create({0.62f, 0.28f, 0.95f, 1});
    MaterialPtr cloud = engine::Material::Create({1.0f, 1.0f, 1.0f, 1});
    MaterialPtr body = engine::Material::Create({0.16f, 0.55f, 0.88f, 1});
    MaterialPtr skin = engine::Material::Create({0.98f, 0.78f, 0.62f, 1});
};

// A trunk is a stub under its crown: eight sides are plenty, and five from afar.
const engine::MeshPtr& TrunkMesh() {
    // Built on the first call and shared by all the trunks; the coarse mesh is attached before the
    // pointer is handed out.
    static const engine::MeshPtr trunk = [] {
        engine::MeshPtr mesh = MeshPrimitives::Cylinder(0.5f, 2.0f, 8);
        mesh->lowDetail = MeshPrimitives::Cylinder(0.5f, 2.0f, 5);
        return mesh;
    }();
    return trunk;
}

// Everything is a child placed relative to the segment's near edge, so moving the segment moves
// its obstacles, coins and trees along. The random draws come from one sequence: an added or
// removed draw changes the layout of all that is built after it.
void BuildSegment(GameObject& track, int index, const Palette& palette) {
    GameObject& segment = track.CreateChild("Segment" + std::to_string(index));
    segment.transform().SetLocalPosition({0, 0, index * k_SegmentLength});
    // Rows of 6 m: the bend is worked out per vertex, and between rows the ground sags from
    // the true curve by 0.1 * strength * 3^2 m (under a centimetre at the game's 0.01). Every
    // edge across the screen is a line of pixel blocks shaded twice, so no more rows than that,
    // and no columns: the bend goes by the distance ahead only.
    static const engine::MeshPtr road = MeshPrimitives::Plane(3 * k_LaneOffset + 1.0f, k_SegmentLength, 1, 4);
    static const engine::MeshPtr grass = MeshPrimitives::Plane(14.0f, k_SegmentLength, 1, 4);
    const float half = k_SegmentLength * 0.5f;
    AddShape(segment, "Road", road, palette.road, {0, 0, half});
    // The grass reaches from 2.5 to 16.5 m beside the middle and the road ends at 2.75, so they
    // overlap by a quarter metre. Lying 2 cm lower keeps the two from flickering through each
    // other there.
    AddShape(segment, "GrassLeft", grass, palette.grass, {-9.5f, -0.02f, half});
    AddShape(segment, "GrassRight", grass, palette.grass, {9.5f, -0.02f, half});
    // The lane markings of a segment are one mesh built in code: twelve flat quads.
    static const engine::MeshPtr stripes = [] {
        auto mesh = std::make_shared<engine::Mesh>("Stripes");
        const engine::MeshPtr quad = MeshPrimitives::Plane(0.08f, 1.6f, 1, 1);
        // The lines run at x = -0.75 and 0.75, midway between lanes, with stripes centred at 1, 5,
        // up to 21 m. The next segment's first is at 25, so the spacing carries over the seam.
        for (int stripe = 0; stripe < 6; ++stripe)
            for (float x : {-k_LaneOffset * 0.5f, k_LaneOffset * 0.5f})
                mesh->Append(*quad, glm::translate(glm::mat4(1.0f), vec3(x, 0.01f, stripe * 4.0f + 1.0f)));
        return mesh;
    }();
    AddShape(segment, "Stripes", stripes, palette.stripe, {0, 0, 0});

    // Obstacles: a crate or a barrier in one or two lanes.
    for (int row = 0; row < 2; ++row) {
        // Rows stand at 6 and 18 m, and the next segment's first at 30, so obstacles keep 12 m
        // apart across the seam.
        const float z = 6.0f + row * 12.0f;
        const int lane = engine::Random::Range(-1, 2);
        if (engine::Random::value() < 0.5f) {
            AddShape(segment, "Crate", MeshPrimitives::Box(), palette.crate, {lane * k_LaneOffset, 0.5f, z}, vec3(1.0f));
        } else {
            GameObject& barrier = segment.CreateChild("Barrier");
            barrier.transform().SetLocalPosition({lane * k_LaneOffset, 0, z});
            AddShape(barrier, "Board", MeshPrimitives::Box(), palette.barrier, {0, 0.7f, 0}, {1.3f, 0.35f, 0.15f});
            // Shifted towards the runner and slightly taller than the board, so that it shows in
            // front of it.
            AddShape(barrier, "Band", MeshPrimitives::Box(), palette.barrierStripe, {0, 0.7f, -0.08f}, {0.4f, 0.36f, 0.02f});
            for (float x : {-0.55f, 0.55f})
                AddShape(barrier, "Leg", MeshPrimitives::Cylinder(), palette.trunk, {x, 0.35f, 0}, {0.1f, 0.35f, 0.1f});
        }
        // A line of coins in another lane, and now and then a gem.
        const int coinLane = (lane + 2) % 3 - 1;
        for (int c = 0; c < 4; ++c) {
            GameObject& coin = AddShape(segment, "Coin", MeshPrimitives::Cylinder(), palette.coin,
                                        {coinLane * k_LaneOffset, 0.6f, z - 3.0f + c * 1.5f}, {0.5f, 0.04f, 0.5f});
            coin.AddComponent<DemoSpinner>();
        }
        if (engine::Random::value() < 0.3f) {
            // The mirrored coin lane can be the obstacle's own (obstacle and gem both in 1), but
            // the gem lies 4 m beyond the obstacle.
            GameObject& gem = AddShape(segment, "Gem", MeshPrimitives::Sphere(), palette.gem,
                                       {-coinLane * k_LaneOffset, 0.7f, z + 4.0f}, vec3(0.45f));
            gem.AddComponent<DemoSpinner>();
        }
    }
    // Trees on both sides.
    for (int t = 0; t < 5; ++t)
        for (float side : {-1.0f, 1.0f}) {
            // Trees stand 4 to 10 m from the middle, clear of the road's edge at 2.75.
            const float x = side * (4.0f + engine::Random::Range(0.0f, 6.0f));
            const float z = t * 4.8f + engine::Random::Range(0.0f, 3.0f);
            const float height = engine::Random::Range(0.8f, 1.4f);
            // The trunk mesh is 2 high, so placing it at half the height and scaling it by the
            // same half stands it on the ground: a height of 1 spans 0 to 1.
            AddShape(segment, "Trunk", TrunkMesh(), palette.trunk, {x, 0.5f * height, z},
                     {0.25f, 0.5f * height, 0.25f});
            AddShape(segment, "Crown", MeshPrimitives::Cone(), palette.leaves, {x, 0.8f * height, z},
                     {1.4f * height, 2.2f * height, 1.4f * height});
        }
}

GameObject& BuildRunner(GameObject& root, const Palette& palette) {
    GameObject& runner = root.CreateChild("Runner");
    // Works on a copy, so that the blinking flag stays off the palette's own material.
    auto blinking = [](const MaterialPtr& m) {
        auto copy = std::make_shared<engine::Material>(*m);
        copy->blinking = true;
        return copy;
    };
    const MaterialPtr body = blinking(palette.body), skin = blinking(palette.skin);
    AddShape(runner, "Body", MeshPrimitives::Capsule(), body, {0, 0.75f, 0}, {0.5f, 0.35f, 0.4f});
    AddShape(runner, "Head", MeshPrimitives::Sphere(), skin, {0, 1.35f, 0}, vec3(0.42f));
    AddShape(runner, "Cap", MeshPrimitives::Sphere(), body, {0, 1.45f, -0.03f}, {0.44f, 0.25f, 0.46f});
    for (float x : {-0.14f, 0.14f})
        AddShape(runner, "Leg", MeshPrimitives::Capsule(), body, {x, 0.28f, 0}, {0.16f, 0.16f, 0.16f});
    // Has a material of its own, see-through and without the blinking flag, and lies just above
    // the road and the stripes.
    AddShape(runner, "Shadow", MeshPrimitives::Cylinder(), engine::Material::Create({0, 0, 0, 0.35f}), {0, 0.02f, 0},
             {0.7f, 0.005f, 0.7f});
    return runner;
}


// --- Sound ------------------------------------------------------------------------------

// A soft looping chord (C, E, G over a slow swell) and a bright blip, synthesised.
std::shared_ptr<const engine::AudioClip> MakeChordLoop() {
    constexpr int k_Rate = 22050;
    constexpr float k_Seconds = 4.0f;
    const int frames = static_cast<int>(k_Rate * k_Seconds);
    std::vector<float> samples(static_cast<size_t>(frames));
    const float notes[] = {261.63f, 329.63f, 392.0f, 130.81f};
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / k_Rate;
        // One full wave in the clip's four seconds, between 0.2 and 1, so the loudness at the end
        // meets that at the start when it loops.
        const float swell = 0.6f + 0.4f * std::sin(2.0f * 3.14159265f * t / k_Seconds);
        float v = 0.0f;
        for (float f : notes) v += std::sin(2.0f * 3.14159265f * f * t);
        // Four sines add up to at most 4, so the factor keeps the samples within 0.32.
        samples[static_cast<size_t>(i)] = 0.08f * swell * v;
    }
    return engine::AudioClip::FromFloat("DemoChord", std::move(samples), 1, k_Rate);
}

std::shared_ptr<const engine::AudioClip> MakeBlip() {
    constexpr int k_Rate = 22050;
    const int frames = k_Rate / 6;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / k_Rate;
        // This runs from 880 to 1760 over the sixth of a second, but as it is multiplied by the
        // time again in the sine, the tone heard climbs twice as fast, to about 2640 Hz.
        const float pitch = 880.0f + 880.0f * t * 6.0f;  // a rising chirp
        // The decay has fallen to about a twentieth by the last sample, so the blip does not end
        // in a hard cut.
        samples[static_cast<size_t>(i)] = 0.4f * std::exp(-t * 18.0f) * std::sin(2.0f * 3.14159265f * pitch * t);
    }
    return engine::AudioClip::FromFloat("DemoBlip", std::move(samples), 1, k_Rate);
}

// --- The UI -------------------------------------------------------------------------------

GameObject& AddNode(GameObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    GameObject& node = parent.CreateChild(name);
    node.AddComponent<engine::UIRect>().Place(anchor, position, size);
    return node;
}

engine::Text& AddText(GameObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                      const std::string& text, int fontSize, engine::TextAlignment alignment, vec4 color = vec4(1.0f)) {
    auto& label = AddNode(parent, name, anchor, position, size).AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.alignment = alignment;
    label.color = color;
    return label;
}

engine::Image& AddImage(GameObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                        const std::string& sprite, vec4 color = vec4(1.0f)) {
    auto& image = AddNode(parent, name, anchor, position, size).AddComponent<engine::Image>();
    image.sprite = sprite;
    image.color = color;
    return image;
}

// Shows the run's numbers in the head-up display.
class DemoHud : public engine::Component {
public:
    engine::Handle<engine::Text> coins;
    engine::Handle<engine::Text> distance;
    engine::Handle<DemoRunner> runner;

protected:
    void OnUpdate() override {
        DemoRunner* run = runner.Get();
        if (!run) return;
        if (auto* text = distance.Get()) text->text = std::to_string(static_cast<int>(run->distance)) + " m";
        // Not a count of coins picked up: it grows by one for every 6 m run, so 50 m shows 8.
        if (auto* text = coins.Get()) text->text = std::to_string(static_cast<int>(run->distance / 6.0f));
    }
};

// Takes the runner and the curver by reference and keeps handles to them, so both must exist
// before the UI is built.
void BuildUi(engine::World& world, DemoRunner& runner, DemoCurver& curver) {
    GameObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<engine::Canvas>();
    using engine::TextAlignment;
    // Anchors are fractions of the parent, with 1 at the top and right; offsets from the top or
    // right edge are therefore negative to go inwards.
    const glm::vec2 top(0.5f, 1.0f), topLeft(0.0f, 1.0f), topRight(1.0f, 1.0f), bottom(0.5f, 0.0f);

    // Head-up display: lives, coins, distance.
    GameObject& hud = canvasObject.CreateChild("Hud");
    hud.AddComponent<engine::UIRect>().Stretch();
    for (int life = 0; life < 3; ++life)
        AddImage(hud, "Life" + std::to_string(life), topLeft, {16.0f + life * 40.0f, -16.0f}, {36, 36}, "heart");
    AddImage(hud, "CoinIcon", topRight, {-104.0f, -16.0f}, {34, 34}, "coin");
    auto& coins = AddText(hud, "Coins", topRight, {-16.0f, -14.0f}, {84, 40}, "0", 28, TextAlignment::MiddleRight);
    auto& distance = AddText(hud, "Distance", topRight, {-16.0f, -54.0f}, {200, 34}, "0 m", 22, TextAlignment::MiddleRight,
                             {1.0f, 1.0f, 1.0f, 0.9f});
    auto& hudLogic = hud.AddComponent<DemoHud>();
    hudLogic.coins = &coins;
    hudLogic.distance = &distance;
    hudLogic.runner = &runner;

    // The title with its drop shadow, one group (and so one still layer of the UI).
    GameObject& title = canvasObject.CreateChild("Title");
    title.AddComponent<engine::UIRect>().Stretch();
    AddText(title, "Shadow", top, {3.0f, -103.0f}, {520, 80}, "TARNWICK", 64, TextAlignment::MiddleCenter,
            {0.05f, 0.1f, 0.25f, 0.45f});
    AddText(title, "Text", top, {0.0f, -100.0f}, {520, 80}, "TARNWICK", 64, TextAlignment::MiddleCenter);
    AddText(canvasObject, "Subtitle", top, {0.0f, -172.0f}, {520, 32}, "three lanes, no end", 22,
            TextAlignment::MiddleCenter, {1.0f, 1.0f, 1.0f, 0.85f});

    // The menu panel.
    auto& panelImage = AddImage(canvasObject, "Panel", bottom, {0.0f, 24.0f}, {500, 268}, "rounded", {0.08f, 0.12f, 0.25f, 0.72f});
    GameObject& panel = panelImage.gameObject();

    auto& status = AddText(panel, "Status", top, {0.0f, -14.0f}, {460, 30}, "Press the button", 22,
                           TextAlignment::MiddleCenter, {1.0f, 0.9f, 0.5f, 1.0f});

    auto& buttonImage = AddImage(panel, "RunButton", top, {0.0f, -54.0f}, {260, 64}, "pill", {1.0f, 0.62f, 0.12f, 1.0f});
    AddImage(buttonImage.gameObject(), "Icon", {0.0f, 0.5f}, {22.0f, 0.0f}, {30, 30}, "play");
    AddText(buttonImage.gameObject(), "Label", {0.5f, 0.5f}, {14.0f, 0.0f}, {200, 60}, "RUN", 32, TextAlignment::MiddleCenter);
    auto& button = buttonImage.gameObject().AddComponent<engine::Button>();
    // Shared ownership lets the count outlive this function, as the listener runs long after it
    // has returned.
    auto clicks = std::make_shared<int>(0);
    engine::Handle<engine::Text> statusHandle = &status;
    auto& clickSound = buttonImage.gameObject().AddComponent<engine::AudioSource>();
    engine::Handle<engine::AudioSource> clickSoundHandle = &clickSound;
    // The blip is synthesised once, when the listener is made, and each click plays that same
    // clip.
    button.onClick.AddListener([statusHandle, clicks, clickSoundHandle, blip = MakeBlip()] {
        ++*clicks;
        if (auto* sound = clickSoundHandle.Get()) sound->PlayOneShot(blip);
        if (auto* text = statusHandle.Get())
            text->text = "Clicked " + std::to_string(*clicks) + (*clicks == 1 ? " time" : " times");
    });

    AddText(panel, "CurveLabel", {0.0f, 1.0f}, {24.0f, -136.0f}, {140, 36}, "Curve", 22, TextAlignment::MiddleLeft);
    GameObject& sliderObject = AddNode(panel, "CurveSlider", {0.0f, 1.0f}, {130.0f, -134.0f}, {340, 40});
    auto& slider = sliderObject.AddComponent<engine::Slider>();
    slider.SetRange(0.0f, 0.03f);
    // Set after the range and before the listener is added, so the knob starts at the curver's own
    // value without writing back to it.
    slider.SetValue(curver.curveStrength);
    engine::Handle<DemoCurver> curverHandle = &curver;
    slider.onValueChanged.AddListener([curverHandle](float value) {
        if (auto* c = curverHandle.Get()) c->curveStrength = value;
    });

    GameObject& fieldObject = AddNode(panel, "NameField", top, {0.0f, -190.0f}, {452, 56});
    auto& field = fieldObject.AddComponent<engine::InputField>();
    field.placeholder = "Your name";
    field.fontSize = 26;
    field.SetCharacterLimit(12);
    field.textColor = {0.1f, 0.1f, 0.18f, 1.0f};
    field.onEndEdit.AddListener([statusHandle](const std::string& name) {
        // An empty name leaves the status text as it was.
        if (auto* text = statusHandle.Get(); text && !name.empty()) text->text = "Run well, " + name + "!";
    });
}

}  // namespace

void DemoScene::Load(engine::World& world, int segments) {
    // The number of segments is captured by value, since the stored builder must not refer to this
    // call's arguments.
    world.SetBuildList({{k_Name, [segments](engine::Scene& scene) { Build(scene, segments); }}});
    world.LoadSceneNow(k_Name);
}

void DemoScene::Build(engine::Scene& /*scene*/, int segments) {
    engine::World& world = engine::World::Current();
    // A fixed seed set before the first draw gives the same clouds and track on every load; the
    // runner's own lane choices go on with the same sequence.
    engine::Random::InitState(20260101u);
    const Palette palette;

    auto& settings = engine::RenderSettings::Of(world);
    settings.fog = true;
    settings.fogColor = k_FogColor;
    settings.fogMode = engine::RenderSettings::FogMode::Linear;
    settings.fogStartDistance = 15.0f;
    // With six segments, a moved one appears about 112 m ahead of the runner, beyond the full fog
    // at 90, so it is not seen to pop in. Fewer segments shorten that distance.
    settings.fogEndDistance = 90.0f;
    settings.ambientLight = {0.42f, 0.45f, 0.52f};
    settings.skyColor = k_FogColor;

    GameObject& environment = world.CreateObject("Environment");
    auto& curver = environment.AddComponent<DemoCurver>();
    GameObject& sun = environment.CreateChild("Sun");
    sun.transform().SetLocalRotation(glm::quat(glm::radians(vec3(50.0f, -30.0f, 0.0f))));
    auto& light = sun.AddComponent<engine::Light>();
    light.intensity = 0.75f;

    GameObject& sky = environment.CreateChild("Sky");
    sky.AddComponent<engine::MeshFilter>(MeshPrimitives::SkyDome(600.0f, k_FogColor, k_Zenith));
    sky.AddComponent<engine::MeshRenderer>(engine::Material::Sky());
    for (int c = 0; c < 8; ++c) {
        GameObject& cloud = environment.CreateChild("Cloud");
        cloud.transform().SetLocalPosition({engine::Random::Range(-60.0f, 60.0f), engine::Random::Range(30.0f, 45.0f),
                                            engine::Random::Range(120.0f, 300.0f)});
        // Copied because the two flags below must not reach the shared palette material.
        auto material = std::make_shared<engine::Material>(*palette.cloud);
        material->lit = false;
        // By the bend worked out in BuildSegment, 0.1 * 0.01 * 300^2, a cloud 300 m away would
        // sink 90 m and drop below the ground.
        material->curved = false;
        // Far away and soft: a coarse sphere does.
        static const engine::MeshPtr puffMesh = MeshPrimitives::Sphere(0.5f, 7, 4);
        for (int puff = 0; puff < 3; ++puff)
            AddShape(cloud, "Puff", puffMesh, material, {puff * 5.0f - 5.0f, puff == 1 ? 2.0f : 0.0f, 0},
                     {9.0f, 5.0f, 6.0f});
    }

    auto& music = environment.AddComponent<engine::AudioSource>();
    music.SetClip(MakeChordLoop());
    music.loop = true;
    music.playOnAwake = true;
    music.SetVolume(0.5f);

    GameObject& track = world.CreateObject("Track");
    for (int i = 0; i < segments; ++i) BuildSegment(track, i, palette);

    GameObject& player = world.CreateObject("Player");
    GameObject& runner = BuildRunner(player, palette);
    auto& control = player.AddComponent<DemoRunner>();
    control.track = &track;
    control.body = &runner;
    // The same number that the loop above built, as the moving of segments requires.
    control.segmentCount = segments;
    BuildUi(world, control, curver);

    GameObject& cameraObject = player.CreateChild("Main Camera");
    cameraObject.transform().SetLocalPosition({0, 3.2f, -4.8f});
    // Tilted down by 14 degrees from 3.2 m up, the view's centre meets the flat ground about 12.8
    // m ahead of the camera, or 8 m ahead of the runner.
    cameraObject.transform().SetLocalRotation(glm::quat(glm::radians(vec3(14.0f, 0.0f, 0.0f))));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.SetMain(true);
    camera.fieldOfView = 62.0f;
    camera.farClipPlane = 800.0f;
    camera.backgroundColor = k_FogColor;
}

std::string DemoScene::Summary(engine::World& world) {
    std::ostringstream out;
    // The runner and the audio system are both optional here: when one is missing, its part of the
    // line is left out.
    auto* runner = world.FindObjectOfType<DemoRunner>();
    const auto& registry = engine::RenderRegistry::Of(world);
    out << "frames " << engine::Time::frameCount() << ", game time " << engine::Time::time() << " s";
    if (runner) out << ", runner ran " << runner->distance << " m with " << runner->laneChanges << " lane changes";
    out << ", " << registry.renderers().size() << " renderers, " << registry.cameras().size() << " camera(s)";
    if (auto* audio = world.FindSystem<engine::AudioSystem>()) out << ", " << audio->voiceCount() << " sound(s) playing";
    return out.str();
}

}  // namespace tarnwick
