/*
 * Exercises the render side of a small world: which renderers and cameras count as live, what a
 * camera sees, how named shader values are stored, and how fog thickens with distance. Each
 * fixture test gets its own world with an engine to step it, while the two plain tests run with no
 * world at all. Ids made by ShaderGlobals serve both the globals and the values held by a
 * material.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderGlobals.h"

using namespace engine;

namespace {

struct RenderFixture : ::testing::Test {
    // Must stay above the engine, which is constructed from it: members are built in declaration
    // order and destroyed in reverse.
    World world;
    Engine engine{world};

    MeshRenderer& AddRenderer(const std::string& name) {
        GameObject& object = world.CreateObject(name);
        object.AddComponent<MeshFilter>(MeshPrimitives::Box());
        return object.AddComponent<MeshRenderer>(Material::Create(glm::vec4(1.0f)));
    }
    // Compares addresses and asks the world for the list afresh on every call, since each enable,
    // disable or destroy changes it. Position in the list is not checked.
    bool Listed(const MeshRenderer& renderer) {
        const auto list = world.Components<MeshRenderer>();
        return std::find(list.begin(), list.end(), &renderer) != list.end();
    }
};

}  // namespace

TEST_F(RenderFixture, TheRendererListHoldsExactlyTheLiveRenderers) {
    MeshRenderer& a = AddRenderer("A");
    MeshRenderer& b = AddRenderer("B");
    MeshRenderer& c = AddRenderer("C");
    EXPECT_EQ(world.Components<MeshRenderer>().size(), 3u);

    a.gameObject().SetActive(false);  // the first entry leaves: the last moves into its place
    EXPECT_FALSE(Listed(a));
    // Switching off the component alone has to unlist it just as deactivating its whole object
    // does.
    b.SetEnabled(false);
    EXPECT_FALSE(Listed(b));
    EXPECT_TRUE(Listed(c));
    a.gameObject().SetActive(true);
    b.SetEnabled(true);
    EXPECT_TRUE(Listed(a) && Listed(b) && Listed(c));

    // The count is read only after a step has run. From here on c is a reference to a destroyed
    // component and must not be used.
    world.Destroy(c.gameObject());
    engine.Step();
    EXPECT_EQ(world.Components<MeshRenderer>().size(), 2u);
    EXPECT_TRUE(Listed(a) && Listed(b));
}

TEST_F(RenderFixture, TheMainCameraIsTheLiveFlaggedOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject& overlay = world.CreateObject("Overlay");
    overlay.AddComponent<Camera>();
    GameObject& mainObject = world.CreateObject("Main Camera");
    auto& camera = mainObject.AddComponent<Camera>();
    camera.SetMain(true);
    EXPECT_EQ(Camera::main(), &camera);
    // The overlay camera is still live here, so null shows that an unflagged camera is not taken
    // as a fallback.
    mainObject.SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderFixture, CamerasSeeOnlyTheLayersOfTheirMask) {
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    // Layer 6 borders a set bit and layer 0 is the lowest, so a shift that is off by one would
    // show up in the checks below.
    camera.cullingMask = Camera::LayerBit(5) | Camera::LayerBit(31);
    EXPECT_TRUE(camera.SeesLayer(5));
    EXPECT_TRUE(camera.SeesLayer(31));
    EXPECT_FALSE(camera.SeesLayer(0));
    EXPECT_FALSE(camera.SeesLayer(6));
}

TEST_F(RenderFixture, TheViewLooksAlongTheCameraForward) {
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    camera.transform().SetPosition({0, 2, 0});
    // A point ahead (+z in the scene) is in front of the OpenGL camera (negative view z) and
    // a point to the right stays on the right.
    const glm::vec4 ahead = camera.viewMatrix() * glm::vec4(1, 2, 10, 1);
    // Seen from (0, 2, 0), the point (1, 2, 10) lies 10 ahead and 1 to the right: z flips sign to
    // -10 while x stays 1.
    EXPECT_NEAR(ahead.z, -10.0f, 1e-5f);
    EXPECT_NEAR(ahead.x, 1.0f, 1e-5f);
    const glm::vec4 clip = camera.projectionMatrix(9.0f / 16.0f) * ahead;
    // After the division by w, a positive x is the right half of the screen, and a z between -1
    // and 1 lies between the near and far planes.
    EXPECT_GT(clip.x / clip.w, 0.0f);
    EXPECT_LT(std::abs(clip.z / clip.w), 1.0f);
}

TEST_F(RenderFixture, ShaderGlobalsKeepTheirIdsAndBelongToTheWorld) {
    const int curve = ShaderGlobals::PropertyToID("_CurveStrength");
    const int blink = ShaderGlobals::PropertyToID("_BlinkingValue");
    EXPECT_NE(curve, blink);
    EXPECT_EQ(ShaderGlobals::PropertyToID("_CurveStrength"), curve);
    EXPECT_EQ(ShaderGlobals::GetGlobalFloat(curve), 0.0f);  // never written in this world
    // One value is written by id and read by name, the other the opposite way, so both routes must
    // reach the same slot.
    ShaderGlobals::SetGlobalFloat(curve, 0.01f);
    ShaderGlobals::SetGlobalFloat("_BlinkingValue", 1.0f);
    EXPECT_FLOAT_EQ(ShaderGlobals::GetGlobalFloat("_CurveStrength"), 0.01f);
    EXPECT_FLOAT_EQ(ShaderGlobals::GetGlobalFloat(blink), 1.0f);
}

TEST(MaterialValuesTest, NamedValuesShareTheGlobalIdsAndFallBackWhenUnset) {
    Material material;
    const int curve = ShaderGlobals::PropertyToID("_CurveStrength");
    const int blink = ShaderGlobals::PropertyToID("_BlinkingValue");
    EXPECT_FALSE(material.HasFloat(curve));
    EXPECT_EQ(material.GetFloat(curve, 1.0f), 1.0f);

    // Zero is stored on purpose: read back with a fallback of 1, it shows that a value set to zero
    // is not mistaken for an unset one.
    material.SetFloat("_CurveStrength", 0.0f);
    material.SetFloat(blink, 1.0f);
    material.SetFloat(blink, 0.5f);  // a second write replaces the first
    material.SetFloat(-1, 9.0f);     // no such identifier: ignored
    EXPECT_TRUE(material.HasFloat(curve));
    EXPECT_EQ(material.GetFloat(curve, 1.0f), 0.0f);
    EXPECT_EQ(material.GetFloat(blink), 0.5f);
    EXPECT_FALSE(material.HasFloat(-1));
}

// A plain TEST, because the fixture would bring a world to life.
TEST(ShaderGlobalsTest, WithoutAWorldWritesAreDroppedAndReadsAreZero) {
    ShaderGlobals::SetGlobalFloat("_CurveStrength", 5.0f);
    EXPECT_EQ(ShaderGlobals::GetGlobalFloat("_CurveStrength"), 0.0f);
}

TEST_F(RenderFixture, FogCoversByDistanceInEachMode) {
    auto& settings = world.System<RenderSettings>();
    EXPECT_EQ(settings.FogAmount(1000.0f), 0.0f);  // off by default
    settings.fog = true;
    settings.fogMode = RenderSettings::FogMode::Linear;
    settings.fogStartDistance = 10.0f;
    settings.fogEndDistance = 30.0f;
    struct Case {
        float distance, amount;
    };
    // Linear fog is (distance - start) / (end - start), so 20 gives (20 - 10) / 20 = 0.5. The
    // outer distances check that it is clamped to 0 and 1.
    for (const Case& c : {Case{0, 0}, Case{10, 0}, Case{20, 0.5f}, Case{30, 1}, Case{500, 1}})
        EXPECT_NEAR(settings.FogAmount(c.distance), c.amount, 1e-5f) << c.distance;
    settings.fogMode = RenderSettings::FogMode::Exponential;
    settings.fogDensity = 0.1f;
    EXPECT_NEAR(settings.FogAmount(10.0f), 1.0f - std::exp(-1.0f), 1e-5f);
    settings.fogMode = RenderSettings::FogMode::ExponentialSquared;
    // Density times distance is 0.1 * 10 = 1, and 1 squared is still 1, so both exponential modes
    // agree at this distance. At 5 the product is 0.5 and its square 0.25, giving about 0.22
    // against 0.39.
    EXPECT_NEAR(settings.FogAmount(10.0f), 1.0f - std::exp(-1.0f), 1e-5f);
    EXPECT_LT(settings.FogAmount(5.0f), 1.0f - std::exp(-0.5f));  // squared: clearer up close
}
