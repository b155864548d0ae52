/*
 * Exercises slider values and the listener list behind UI events. The slider tests set values from
 * code and by touch, then compare the stored value or the sequence of values the listener heard.
 * The event test needs no engine fixture: it calls a bare UIEvent whose listeners remove
 * themselves, add others and throw, and checks who was called and what was logged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "UiFixture.h"
#include "engine/log/Log.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIEvent.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

using Widgets = UiFixture;

// Each case runs on a fresh slider, with the range and the whole-number rule in place before the
// tested value is set.
TEST_F(Widgets, SliderValuesStayInRangeAndWholeWhenAsked) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f},
        {0, 1, false, 1.5f, 1.0f},
        {0, 1, false, -2.0f, 0.0f},
        {0, 10, true, 3.4f, 3.0f},
        {0, 10, true, 3.5f, 4.0f},
        {0, 10, true, 12.0f, 10.0f},
        {0.5f, 2.5f, true, 2.4f, 2.0f},  // whole numbers inside fractional bounds
        {5, -5, false, 7.0f, 5.0f},      // a reversed range is turned round
        {0, 1, false, NAN, 0.5f},        // NaN leaves the value alone
    };
    for (const Case& c : cases) {
        GameObject& object = world.CreateObject("Slider");
        auto& slider = object.AddComponent<Slider>();
        slider.SetRange(c.min, c.max);
        slider.SetWholeNumbers(c.whole);
        // Gives the NaN case a known value to keep. std::clamp needs its low bound no greater than
        // its high one, so SetRange must already have turned 5..-5 into -5..5 here.
        slider.SetValue(std::clamp(0.5f, slider.minValue(), slider.maxValue()));
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected)
            << "range " << c.min << ".." << c.max << (c.whole ? " whole" : "") << " set " << c.set;
        EXPECT_GE(slider.value(), slider.minValue());
        EXPECT_LE(slider.value(), slider.maxValue());
        world.Destroy(object);
    }
    Frame();
}

TEST_F(Widgets, SliderTellsOfRealChangesAndFollowsTheFinger) {
    GameObject& canvas = AddCanvas("Canvas");
    GameObject& object = AddNode(canvas, "Music", {270, 480}, {400, 40});  // x 70..470
    object.AddComponent<Image>();
    auto& slider = object.AddComponent<Slider>();
    std::vector<float> heard;
    slider.onValueChanged.AddListener([&](float value) { heard.push_back(value); });

    slider.SetValue(0.75f);
    slider.SetValue(0.75f);  // no change, no call
    slider.SetValueWithoutNotify(0.2f);
    EXPECT_EQ(heard, (std::vector<float>{0.75f}));

    // The track starts at x 70 and is 400 wide, so (170 - 70) / 400 = 0.25. The later 600 lies
    // beyond 470 and is held at 1, and lifting at the same spot reports nothing more.
    input.PushTouch(1, {170, 480}, TouchPhase::Began);  // a quarter along
    Frame();
    input.PushTouch(1, {600, 480}, TouchPhase::Moved);  // dragged past the end
    Frame();
    input.PushTouch(1, {600, 480}, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(heard, (std::vector<float>{0.75f, 0.25f, 1.0f}));
}

TEST(UIEventTest, ListenersMayChangeTheListWhileItIsCalledAndFailuresStayContained) {
    UIEvent<int> event;
    std::vector<std::string> calls;
    ListenerId once;
    // `once` is captured by reference because its id exists only after AddListener returns. The
    // lambda still uses its captures after removing itself, so the event must keep the callable
    // alive until the call ends.
    once = event.AddListener([&](int) {
        calls.push_back("once");
        event.RemoveListener(once);
        event.AddListener([&](int) { calls.push_back("added"); });
    });
    event.AddListener([](int) { throw std::runtime_error("shop closed"); });
    event.AddListener([&](int value) { calls.push_back("last " + std::to_string(value)); });

    CapturedLog log;
    event.Invoke(1);
    // The listener added during the call waits for the next Invoke, and the one that throws does
    // not stop those after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "last 1"}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "shop closed"));
    calls.clear();
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"last 2", "added"}));
    // The throwing listener, "last" and "added" remain; a listener that throws is not dropped.
    EXPECT_EQ(event.listenerCount(), 3u);
    EXPECT_FALSE(event.RemoveListener(once));
    event.RemoveAllListeners();
    event.Invoke(3);
    EXPECT_EQ(calls.size(), 2u);
}
