#include "tests/support/WindowFixture.h"

#include <algorithm>
#include <set>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderGlobals.h"
#include "host/render/SceneRenderer.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

const glm::vec4 k_Fog{0.9f, 0.3f, 0.6f, 1.0f};
const glm::vec4 k_Ground{0.2f, 0.7f, 0.2f, 1.0f};

struct SceneDrawingTest : WindowFixture {
    Camera* camera = nullptr;

    void SetUp() override {
        WindowFixture::SetUp();
        if (!host) return;
        GameObject& eye = world.CreateObject("Main Camera");
        eye.transform().SetPosition({0, 2, 0});
        camera = &eye.AddComponent<Camera>();
        camera->SetMain(true);
        camera->backgroundColor = {0, 0, 0, 1};
        camera->farClipPlane = 2000.0f;
    }

    // Unlit, so a colour on screen is the material's colour (or the fog's) exactly.
    GameObject& Add(const MeshPtr& mesh, glm::vec4 color, glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f),
                    bool blinking = false) {
        GameObject& object = world.CreateObject("Shape");
        object.transform().SetPosition(position);
        object.transform().SetLocalScale(scale);
        object.AddComponent<MeshFilter>(mesh);
        auto material = Material::Create(color);
        material->lit = false;
        if (blinking) material->SetFloat("_BlinkingValue", 1.0f);
        object.AddComponent<MeshRenderer>(material);
        return object;
    }

    static glm::ivec3 Bytes(glm::vec4 c) { return glm::ivec3(glm::round(glm::vec3(c) * 255.0f)); }

    // Rows and columns where a colour shows; {-1, -1} when nowhere.
    static std::pair<glm::ivec2, glm::ivec2> Extent(const Picture& picture, glm::ivec3 color) {
        glm::ivec2 rows(-1), columns(-1);
        for (int y = 0; y < picture.size.y; ++y)
            for (int x = 0; x < picture.size.x; ++x)
                if (ColorNear(picture.At(x, y), color, 6)) {
                    if (rows.x < 0) rows.x = y;
                    rows.y = y;
                    columns.x = columns.x < 0 ? x : std::min(columns.x, x);
                    columns.y = std::max(columns.y, x);
                }
        return {rows, columns};
    }
};

}  // namespace

TEST_F(SceneDrawingTest, AFoggedGroundFadesIntoTheFogColourAtTheHorizon) {
    auto& settings = world.System<RenderSettings>();
    settings.fog = true;
    settings.fogColor = k_Fog;
    settings.fogStartDistance = 5.0f;
    settings.fogEndDistance = 60.0f;
    // Fog (like the bend) is worked out per vertex, so the ground is cut into 4 m cells.
    Add(MeshPrimitives::Plane(400.0f, 400.0f, 100, 100), k_Ground, {0, 0, 0});
    Frames(3);
    const Picture picture = Read();

    // Not blank: sky, fog band and ground all show.
    std::set<uint32_t> colors;
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
        colors.insert(picture.rgba[i] << 16 | picture.rgba[i + 1] << 8 | picture.rgba[i + 2]);
    EXPECT_GT(colors.size(), 20u);

    const int centre = picture.size.x / 2, horizon = picture.size.y / 2;  // the camera looks level
    // 12 rows below the horizon the ground is some 70 m away, past the fog's end.
    EXPECT_TRUE(ColorNear(picture.At(centre, horizon + 12), Bytes(k_Fog), 3)) << "just below the horizon";
    EXPECT_TRUE(ColorNear(picture.At(centre, picture.size.y - 2), Bytes(k_Ground), 3)) << "the ground at the feet";
    EXPECT_TRUE(ColorNear(picture.At(centre, 5), {0, 0, 0}, 1)) << "the clear colour above";
}

TEST_F(SceneDrawingTest, TheCurveBendsFarObjectsDownAndSideways) {
    const glm::vec4 red{1, 0, 0, 1};
    Add(MeshPrimitives::Box(), red, {0, 2, 40}, glm::vec3(2.0f));
    Frames(2);
    const auto [flatRows, flatColumns] = Extent(Read(), Bytes(red));
    ASSERT_GE(flatRows.x, 0) << "the box is on screen";

    ShaderGlobals::SetGlobalFloat("_CurveStrength", 0.02f);
    Frames(2);
    const auto [bentRows, bentColumns] = Extent(Read(), Bytes(red));
    ASSERT_GE(bentRows.x, 0) << "the bent box is still on screen (culling allows for the bend)";
    EXPECT_GT(bentRows.x, flatRows.x + 10) << "down the screen";
    EXPECT_LT(bentColumns.x, flatColumns.x - 3) << "to the left";
}

TEST_F(SceneDrawingTest, AMaterialWhoseCurveStrengthIsZeroStaysUnbent) {
    const glm::vec4 green{0, 1, 0, 1};
    GameObject& box = Add(MeshPrimitives::Box(), green, {0, 2, 40}, glm::vec3(2.0f));
    box.GetComponent<MeshRenderer>()->material()->SetFloat("_CurveStrength", 0.0f);
    Frames(2);
    const auto [flatRows, flatColumns] = Extent(Read(), Bytes(green));
    ASSERT_GE(flatRows.x, 0) << "the box is on screen";

    ShaderGlobals::SetGlobalFloat("_CurveStrength", 0.02f);
    Frames(2);
    const auto [rows, columns] = Extent(Read(), Bytes(green));
    EXPECT_EQ(rows, flatRows);
    EXPECT_EQ(columns, flatColumns);
}

TEST_F(SceneDrawingTest, OnlyBlinkingMaterialsFlashWithTheBlinkingValue) {
    const glm::vec4 red{0.8f, 0.1f, 0.1f, 1}, blue{0.1f, 0.1f, 0.8f, 1};
    Add(MeshPrimitives::Box(), red, {-1.5f, 2, 6}, glm::vec3(1.5f), true);
    Add(MeshPrimitives::Box(), blue, {1.5f, 2, 6}, glm::vec3(1.5f), false);
    const glm::ivec2 left(k_Width / 4, k_Height / 2), right(3 * k_Width / 4, k_Height / 2);
    struct Case {
        float blink;
        glm::vec4 leftColor;
    };
    for (const Case& c : {Case{0.0f, red}, Case{1.0f, glm::mix(red, glm::vec4(1), 0.7f)}, Case{0.0f, red}}) {
        ShaderGlobals::SetGlobalFloat("_BlinkingValue", c.blink);
        Frames(1);
        const Picture picture = Read();
        EXPECT_TRUE(ColorNear(picture.At(left.x, left.y), Bytes(c.leftColor), 3)) << "blinking box at " << c.blink;
        EXPECT_TRUE(ColorNear(picture.At(right.x, right.y), Bytes(blue), 3)) << "steady box at " << c.blink;
    }
}

TEST_F(SceneDrawingTest, RenderersOnLayersTheCameraDoesNotSeeAreNotDrawn) {
    const glm::vec4 green{0, 1, 0, 1};
    GameObject& box = Add(MeshPrimitives::Box(), green, {0, 2, 6}, glm::vec3(2.0f));
    box.SetLayer(5);
    camera->cullingMask = ~Camera::LayerBit(5);
    Frames(1);
    EXPECT_EQ(Extent(Read(), Bytes(green)).first.x, -1);
    camera->cullingMask = Camera::LayerBit(5);
    Frames(1);
    EXPECT_GE(Extent(Read(), Bytes(green)).first.x, 0);
}

TEST_F(SceneDrawingTest, ObjectsThatShareAMeshAreDrawnInOneCall) {
    for (int i = 0; i < 150; ++i) {
        Add(MeshPrimitives::Box(), {1, 0, 0, 1}, {(i % 10) - 5.0f, 1 + (i / 10) * 0.5f, 20.0f});
        Add(MeshPrimitives::Sphere(), {0, 0, 1, 1}, {(i % 10) - 5.0f, 1 + (i / 10) * 0.5f, 25.0f}, glm::vec3(0.4f));
    }
    Frames(1);
    const auto& stats = host->sceneRenderer().lastFrame();
    EXPECT_EQ(stats.instances, 300);
    // A box batch, and a sphere batch in full or coarse detail (or both).
    EXPECT_GE(stats.drawCalls, 2);
    EXPECT_LE(stats.drawCalls, 3);
}

// Far away a sphere is drawn with fewer triangles; near, with all of them.
TEST_F(SceneDrawingTest, ASphereFarAwayIsDrawnWithFewerTriangles) {
    if (!host) return;
    const MeshPtr sphere = MeshPrimitives::Sphere();
    GameObject& object = Add(sphere, {1, 0, 0, 1}, {0, 2, 3});
    std::vector<int> triangles;
    for (float distance : {3.0f, 12.0f, 40.0f, 150.0f}) {
        object.transform().SetPosition({0, 2, distance});
        Frames(1);
        triangles.push_back(host->sceneRenderer().lastFrame().triangles);
    }
    EXPECT_EQ(triangles.front(), static_cast<int>(sphere->triangleCount()));
    EXPECT_EQ(triangles.back(), static_cast<int>(sphere->coarser.back().mesh->triangleCount()));
    EXPECT_TRUE(std::is_sorted(triangles.rbegin(), triangles.rend())) << "fewer the further";
    EXPECT_GT(triangles[1], triangles[2]);
}

TEST_F(SceneDrawingTest, MirroredObjectsShowTheirFrontFaces) {
    // A plane is one-sided: drawn with the wrong winding it would be culled away entirely.
    Add(MeshPrimitives::Plane(6.0f, 20.0f, 2, 4), k_Ground, {-3.5f, 0, 14}, {-1, 1, 1});
    Add(MeshPrimitives::Plane(6.0f, 20.0f, 2, 4), k_Fog, {3.5f, 0, 14});
    Frames(2);
    const Picture picture = Read();
    auto [mirroredRows, mirroredColumns] = Extent(picture, Bytes(k_Ground));
    auto [plainRows, plainColumns] = Extent(picture, Bytes(k_Fog));
    ASSERT_GE(mirroredRows.x, 0) << "the mirrored plane was culled";
    ASSERT_GE(plainRows.x, 0);
    EXPECT_EQ(mirroredRows, plainRows) << "both planes cover the same rows";
}

// Opaque draws go out nearest far side first, whatever order the meshes were made in: the
// ground a prop stands on comes after the prop, so its hidden pixels fail the depth test.
TEST_F(SceneDrawingTest, OpaqueDrawsGoNearestFirstSoTheGroundComesAfterThePropsOnIt) {
    if (!host) return;
    const MeshPtr ground = MeshPrimitives::Plane(40.0f, 40.0f, 4, 4);  // made first: the lowest mesh id
    const MeshPtr far = MeshPrimitives::Sphere(0.5f, 8, 6);
    const MeshPtr near = MeshPrimitives::Box({1, 1, 1});
    Add(ground, k_Ground, {0, 0, 20});
    Add(far, {1, 0, 0, 1}, {4, 2, 60}, glm::vec3(3.0f));
    Add(near, {0, 0, 1, 1}, {0.5f, 1.5f, 5});
    Add(near, {0, 0, 1, 1}, {-0.5f, 1.5f, 30});  // same mesh, same draw: the run counts its nearest
    Frames(1);
    EXPECT_EQ(host->sceneRenderer().LastDrawOrder(), (std::vector<engine::MeshId>{near->id(), ground->id(), far->id()}));
    // The ground does not cover the near box (drawn before it), nor the far sphere it is behind.
    const Picture picture = Read();
    EXPECT_GE(Extent(picture, {0, 0, 255}).first.x, 0);
    EXPECT_GE(Extent(picture, {255, 0, 0}).first.x, 0);
}

// The sky goes out first, with no depth test: whatever order things were made in, it shows
// around the props and never over them.
TEST_F(SceneDrawingTest, TheSkyIsDrawnFirstAndNeverCoversWhatStandsBeforeIt) {
    if (!host) return;
    const glm::vec4 red{1, 0, 0, 1};
    const MeshPtr box = MeshPrimitives::Box();
    Add(box, red, {0, 2, 20}, glm::vec3(4.0f));
    const glm::vec4 zenith{0, 0, 1, 1};
    const MeshPtr dome = MeshPrimitives::SkyDome(600.0f, k_Fog, zenith);
    GameObject& sky = world.CreateObject("Sky");  // made after the box
    sky.transform().SetPosition({0, 0, 0});
    sky.AddComponent<MeshFilter>(dome);
    sky.AddComponent<MeshRenderer>(Material::Sky());
    Frames(2);
    const auto order = host->sceneRenderer().LastDrawOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order.front(), dome->id());

    const Picture picture = Read();
    const auto [rows, columns] = Extent(picture, Bytes(red));
    ASSERT_GE(rows.x, 0) << "the box shows in front of the sky";
    const glm::ivec2 centre((columns.x + columns.y) / 2, (rows.x + rows.y) / 2);
    EXPECT_TRUE(ColorNear(picture.At(centre.x, centre.y), Bytes(red), 3));
    // Above the box: the sky, bluer than the fog colour towards the zenith.
    const glm::ivec3 above = picture.At(centre.x, std::max(rows.x - 20, 0));
    EXPECT_FALSE(ColorNear(above, Bytes(red), 40));
    EXPECT_FALSE(ColorNear(above, {0, 0, 0}, 10)) << "the sky covers the clear colour";
}

// A prop wholly beyond the end of linear fog would be drawn in nothing but the fog colour: a
// small one is left out, and so is a large one wholly below the horizon (bent there or not),
// where the sky behind it is fog too. Anything nearer, reaching above the horizon, or under
// fog that never ends still goes out. The camera's eye is at height 2.
TEST_F(SceneDrawingTest, PropsWhollyInTheFogAreNotDrawnWhereOnlyFogWouldShow) {
    if (!host) return;
    auto& settings = world.System<RenderSettings>();
    settings.fogColor = k_Fog;
    settings.fogStartDistance = 5.0f;
    settings.fogEndDistance = 60.0f;
    const MeshPtr box = MeshPrimitives::Box();  // bounding radius 0.87; 2.6 at scale 3
    struct Case {
        const char* what;
        bool fog;
        RenderSettings::FogMode mode;
        glm::vec3 position;
        float scale;
        float curve;  // the global "_CurveStrength"
        bool bent;    // the material's own
        bool drawn;
    };
    const auto linear = RenderSettings::FogMode::Linear;
    const auto exponential = RenderSettings::FogMode::Exponential;
    for (const Case& c : {
             Case{"wholly beyond the fog's end", true, linear, {0, 2, 70}, 1.0f, 0.0f, true, false},
             Case{"with the fog off", false, linear, {0, 2, 70}, 1.0f, 0.0f, true, true},
             Case{"reaching back into the fog's range", true, linear, {0, 2, 60.5f}, 1.0f, 0.0f, true, true},
             Case{"before the fog's end", true, linear, {0, 2, 50}, 1.0f, 0.0f, true, true},
             Case{"large, reaching above the horizon", true, linear, {0, 2, 70}, 3.0f, 0.0f, true, true},
             Case{"large, wholly below the horizon", true, linear, {0, -1, 70}, 3.0f, 0.0f, true, false},
             Case{"large, just reaching the horizon", true, linear, {0, -0.5f, 70}, 3.0f, 0.0f, true, true},
             Case{"large, bent below the horizon", true, linear, {0, 2.5f, 70}, 3.0f, 0.01f, true, false},
             Case{"large, on a material the bend leaves alone", true, linear, {0, 2.5f, 70}, 3.0f, 0.01f, false, true},
             Case{"large, bent up over the horizon", true, linear, {0, -1, 70}, 3.0f, -0.01f, true, true},
             Case{"in exponential fog, which never ends", true, exponential, {0, 2, 70}, 1.0f, 0.0f, true, true}}) {
        settings.fog = c.fog;
        settings.fogMode = c.mode;
        ShaderGlobals::SetGlobalFloat("_CurveStrength", c.curve);
        GameObject& prop = Add(box, {1, 0, 0, 1}, c.position, glm::vec3(c.scale));
        if (!c.bent) prop.GetComponent<MeshRenderer>()->material()->SetFloat("_CurveStrength", 0.0f);
        Frames(1);
        const auto& stats = host->sceneRenderer().lastFrame();
        EXPECT_EQ(stats.instances, c.drawn ? 1 : 0) << c.what;
        EXPECT_EQ(stats.culled, c.drawn ? 0 : 1) << c.what;
        prop.SetActive(false);
    }
}

// Culling tests an object's bounding box, not only its sphere: a tall pole beside the eye has
// a sphere reaching into the view but is wholly outside it. Anything whose box reaches into
// the view, bent there or not, still goes out. The eye is at height 2, looking along +z.
TEST_F(SceneDrawingTest, ObjectsWhoseBoxesLieWhollyOutsideTheViewAreNotDrawn) {
    if (!host) return;
    const MeshPtr box = MeshPrimitives::Box();
    const glm::vec4 red{1, 0, 0, 1};
    struct Case {
        const char* what;
        glm::vec3 position;
        glm::vec3 scale;
        float curve;  // the global "_CurveStrength"
        bool bent;    // the material's own
        bool drawn;
    };
    const glm::vec3 pole(0.1f, 6.0f, 0.1f), block(2.0f);
    for (const Case& c : {Case{"a pole beside the eye", {1.5f, 2, 0.3f}, pole, 0.0f, true, false},
                          Case{"a pole beside the eye, reaching into the view", {1.5f, 2, 5}, pole, 0.0f, true, true},
                          Case{"a pole ahead", {0.5f, 2, 10}, pole, 0.0f, true, true},
                          Case{"a pole behind the eye", {0, 2, -5}, pole, 0.0f, true, false},
                          Case{"a block just over the top of the view", {0, 27, 40}, block, 0.0f, true, false},
                          Case{"the block bent down into the view", {0, 27, 40}, block, 0.02f, true, true},
                          Case{"the block on a material the bend leaves alone", {0, 27, 40}, block, 0.02f, false, false}}) {
        ShaderGlobals::SetGlobalFloat("_CurveStrength", c.curve);
        GameObject& object = Add(box, red, c.position, c.scale);
        if (!c.bent) object.GetComponent<MeshRenderer>()->material()->SetFloat("_CurveStrength", 0.0f);
        Frames(1);
        const auto& stats = host->sceneRenderer().lastFrame();
        EXPECT_EQ(stats.instances, c.drawn ? 1 : 0) << c.what;
        EXPECT_EQ(stats.culled, c.drawn ? 0 : 1) << c.what;
        // What is drawn shows: the culling keeps everything a player would see.
        if (c.drawn) {
            EXPECT_GE(Extent(Read(), Bytes(red)).first.x, 0) << c.what << " shows on screen";
        }
        object.SetActive(false);
    }
}
