/*
 * Checks how a track segment turns a parameter or a distance into a position and rotation along
 * its path nodes, and how its object roots are set up and torn down. Each test registers a
 * template, places it through the fixture and then queries the segment, whose length is already
 * worked out at placement. A distance query divides by that length and goes on as a parameter
 * query, so both share the same spacing over the nodes.
 */
#include "TrackFixture.h"

#include <glm/gtc/quaternion.hpp>

using namespace game;

struct TrackSegmentTest : TrackFixture {
    // A segment of two nodes: its start, and its end 5 units on, turned 30 degrees about the up axis.
    engine::Template& TurnedEndSegment(const std::string& name) {
        // The children of the path object are the nodes, in the order they are created. A keeps
        // its default pose at the origin, and B at (3, 0, 4) gives a length of sqrt(9 + 16) = 5.
        return world.System<engine::TemplateRegistry>().Register(name, [](engine::GameObject& root) {
            auto& segment = root.AddComponent<TrackSegment>();
            engine::GameObject& path = root.CreateChild("Path");
            path.CreateChild("A");
            engine::GameObject& end = path.CreateChild("B");
            end.transform().SetLocalPositionAndRotation({3, 0, 4}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
            segment.pathParent = &path;
        });
    }
};

TEST_F(TrackSegmentTest, PointsAreSpreadOverTheNodesNotOverDistance) {
    TrackSegment& segment = PlacedSegment(SegmentTemplate("Uneven", {{0, 0, 0}, {0, 0, 10}, {0, 0, 30}}));
    EXPECT_FLOAT_EQ(segment.worldLength(), 30.0f);

    struct Case {
        float t;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {0.5f, {0, 0, 10}},  // the middle node, not the middle of the length
        {0.25f, {0, 0, 5}},
        {0.75f, {0, 0, 20}},
        {-3.0f, {0, 0, 0}},  // clamped to the first node
        {0.0f, {0, 0, 0}},
        {1.0f, {0, 0, 30}},
        {7.0f, {0, 0, 30}},  // clamped to the last node
    };
    // Three nodes make two spans, each taking half of t whatever its length. For t = 0.25 that is
    // halfway along the first span, z = 5; for t = 0.75 it is halfway from 10 to 30, z = 20.
    for (const Case& c : cases) {
        glm::vec3 pos;
        glm::quat rot;
        segment.GetPointAt(c.t, pos, rot);
        EXPECT_EQ(pos, c.expected) << "t = " << c.t;
    }
    glm::vec3 pos;
    glm::quat rot;
    segment.GetPointAtInWorldUnit(15.0f, pos, rot);
    EXPECT_EQ(pos, glm::vec3(0, 0, 10)) << "15 units is half the parameter, which is the middle node";
}

TEST_F(TrackSegmentTest, PointsFollowThePlacedSegmentAndTheLastNodeIsExact) {
    engine::Template& bend = TurnedEndSegment("Bend");
    TrackSegment& segment = PlacedSegment(bend);
    // The move comes after placement, so the points must be read from the nodes' present world
    // poses. Moving changes no distance, and the length stays 5.
    segment.transform().SetPosition({10, 1, 100});
    segment.UpdateWorldLength();
    EXPECT_FLOAT_EQ(segment.worldLength(), 5.0f);

    glm::vec3 pos;
    glm::quat rot;
    segment.GetPointAt(1.0f, pos, rot);
    EXPECT_EQ(pos, glm::vec3(13, 1, 104));
    const glm::quat expected = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::fabs(glm::dot(rot, expected)), 1.0f, 1e-6f);

    // Averaging the two end quaternions without normalising would give a length of about cos(7.5
    // degrees) = 0.991, well outside the tolerance.
    segment.GetPointAt(0.5f, pos, rot);
    EXPECT_NEAR(glm::length(rot), 1.0f, 1e-6f) << "the blended rotation is normalised";
}

// A mirrored segment's nodes face along the mirrored path: a node turned 30 degrees one way
// faces 30 degrees the other way, and the rotation's forward is the path's direction.
TEST_F(TrackSegmentTest, AMirroredSegmentsPointsFaceAlongTheMirroredPath) {
    engine::Template& bend = TurnedEndSegment("TurnedEnd");
    TrackSegment& segment = PlacedSegment(bend);
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    segment.transform().SetRotation(turn);
    // Negating x turns the end node's forward (0.5, 0, 0.87) into (-0.5, 0, 0.87), a yaw of -30
    // degrees. A quaternion cannot hold a reflection, so multiplying the parents' rotations alone
    // would leave it at +30.
    segment.transform().SetLocalScale({-1, 1, 1});

    struct Case {
        float t;
        float yawDegrees;  // before the segment's own turn
    };
    for (const Case& c : {Case{1.0f, -30.0f}, Case{0.0f, 0.0f}, Case{0.5f, -15.0f}}) {
        glm::vec3 pos;
        glm::quat rot;
        segment.GetPointAt(c.t, pos, rot);
        // Scale applies before rotation, so the mirrored yaw is on the right and the segment's own
        // turn on the left.
        const glm::quat expected = turn * glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0));
        EXPECT_NEAR(std::fabs(glm::dot(rot, expected)), 1.0f, 1e-5f) << "t = " << c.t;
        EXPECT_NEAR(glm::length(rot), 1.0f, 1e-5f);
    }
}

TEST_F(TrackSegmentTest, PlacementMakesTheObjectRoots) {
    TrackSegment& segment = PlacedSegment(SegmentTemplate("Short", {{0, 0, 0}, {0, 0, 5}}));
    // These two stop the test when a root is absent, since the lines below dereference both.
    ASSERT_TRUE(segment.objectRoot);
    ASSERT_TRUE(segment.collectibleTransform);
    EXPECT_EQ(segment.objectRoot->name(), "ObjectRoot");
    EXPECT_EQ(segment.objectRoot->parent(), &segment.gameObject());
    EXPECT_EQ(segment.collectibleTransform->name(), "Collectibles");
    EXPECT_EQ(segment.collectibleTransform->parent(), segment.objectRoot.Get());
}

TEST_F(TrackSegmentTest, CleanupReturnsTheCoinsAndDestroysTheRest) {
    // The coin pool is shared by all coins, so a fresh one keeps coins from elsewhere out of the
    // free count checked at the end.
    Coin::ReplaceCoinPool(std::make_unique<Pooler>(CoinTemplate(), 0));
    TrackSegment& segment = PlacedSegment(SegmentTemplate("Long", {{0, 0, 0}, {0, 0, 30}}));
    // Handles can be tested after their object is destroyed, where plain pointers would dangle.
    std::vector<engine::Handle<engine::GameObject>> coins;
    for (int i = 0; i < 5; ++i) {
        engine::GameObject& coin = Coin::coinPool()->Get({0, 0, 1.5f * i}, glm::quat(1, 0, 0, 0));
        // The coin now hangs below the segment and would be destroyed along with it unless Cleanup
        // takes it out first.
        coin.SetParent(segment.collectibleTransform.Get(), true);
        coins.emplace_back(&coin);
    }
    engine::Handle<engine::GameObject> obstacle(&world.CreateObject("Obstacle", segment.objectRoot.Get()));
    engine::Handle<engine::GameObject> segmentObject(&segment.gameObject());

    segment.Cleanup();
    // Handles are read only after a frame has run, which leaves room for destruction that waits
    // for the frame's end. The segment reference must not be used from here on.
    Frames(1);

    EXPECT_FALSE(segmentObject);
    EXPECT_FALSE(obstacle);
    EXPECT_EQ(Coin::coinPool()->freeCount(), 5u);
    for (const auto& coin : coins) {
        ASSERT_TRUE(coin) << "a pooled coin outlives its segment";
        EXPECT_FALSE(coin->activeSelf());
        EXPECT_EQ(coin->parent(), nullptr);
    }
}

TEST_F(TrackSegmentTest, ASegmentWithoutLengthAnswersItsStartInsteadOfDividingByZero) {
    TrackSegment& segment = PlacedSegment(SegmentTemplate("Flat", {{0, 0, 0}, {0, 0, 0}}));
    // Starting at 9 shows that the call really writes the position, as an untouched value would
    // fail the check.
    glm::vec3 pos{9.0f};
    glm::quat rot;
    segment.GetPointAtInWorldUnit(4.0f, pos, rot);
    EXPECT_EQ(pos, glm::vec3(0.0f));
}
