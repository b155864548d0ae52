#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui/UiLayerCache.h"

using host::UiLayerCache;
using Action = UiLayerCache::Action;

namespace {

UiLayerCache::Layer Stacked(uint64_t contents) {
    // 100 x 100 pixels of bounds, 15,000 drawn: a picture saves a third.
    return {contents, {10, 10}, {110, 110}, 15000.0};
}

std::string Names(const std::vector<Action>& actions) {
    std::string out;
    for (Action a : actions) out += a == Action::Draw ? 'D' : a == Action::Fill ? 'F' : 'C';
    return out;
}

}  // namespace

TEST(UiLayerCacheTest, AStillLayerIsDrawnOnceIntoItsPictureThenShownFromIt) {
    UiLayerCache cache;
    std::vector<Action> actions;
    for (int frame = 0; frame < 5; ++frame) actions.push_back(cache.Plan(0, Stacked(7)));
    EXPECT_EQ(Names(actions), "DDFCC");
}

TEST(UiLayerCacheTest, AChangeIsDrawnAsItIsUntilTheLayerIsStillAgain) {
    struct Case {
        const char* what;
        UiLayerCache::Layer changed;
    };
    UiLayerCache::Layer moved = Stacked(7);
    moved.min += glm::ivec2(1, 0);
    moved.max += glm::ivec2(1, 0);
    for (const Case& c : {Case{"new contents", Stacked(8)}, Case{"moved", moved}}) {
        UiLayerCache cache;
        std::vector<Action> actions;
        for (int frame = 0; frame < 4; ++frame) actions.push_back(cache.Plan(0, Stacked(7)));
        for (int frame = 0; frame < 4; ++frame) actions.push_back(cache.Plan(0, c.changed));
        EXPECT_EQ(Names(actions), "DDFCDDFC") << c.what;
    }
}

TEST(UiLayerCacheTest, LayersThatStackLittleMoreThanTheirBoundsAreAlwaysDrawn) {
    UiLayerCache cache;
    UiLayerCache::Layer sparse = Stacked(7);
    sparse.fragments = 4000.0;  // text and small icons spread over wide bounds
    // The run's HUD: a bar and a shade across the top with figures and icons on them, a
    // twentieth more pixels than its bounds; a picture of it would be refilled every few
    // frames as the score counts up, each time stalling the frame for the rasteriser.
    UiLayerCache::Layer hud{7, {0, 0}, {1280, 163}, 219500.0};
    UiLayerCache::Layer empty{7, {10, 10}, {10, 50}, 100.0};
    std::vector<Action> actions;
    for (int frame = 0; frame < 4; ++frame) {
        actions.push_back(cache.Plan(0, sparse));
        actions.push_back(cache.Plan(1, hud));
        actions.push_back(cache.Plan(2, empty));
    }
    EXPECT_EQ(Names(actions), "DDDDDDDDDDDD");
}

TEST(UiLayerCacheTest, EachLayerKeepsItsOwnHistory) {
    UiLayerCache cache;
    std::string still, flickering;
    for (int frame = 0; frame < 4; ++frame) {
        still += Names({cache.Plan(0, Stacked(1))});
        flickering += Names({cache.Plan(1, Stacked(100 + frame))});
    }
    EXPECT_EQ(still, "DDFC");
    EXPECT_EQ(flickering, "DDDD");
    cache.Trim(1);
    EXPECT_EQ(Names({cache.Plan(1, Stacked(103))}), "D") << "a layer that was gone starts afresh";
}
