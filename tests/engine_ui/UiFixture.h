#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

// A 540x960 screen with canvases at scale 1, so reference pixels are screen pixels and
// widgets can be placed by their centre on screen.
struct UiFixture : ::testing::Test {
    engine::World world;
    engine::Engine engine{world};
    engine::InputSystem& input = world.System<engine::InputSystem>();
    engine::EventSystem& events = world.System<engine::EventSystem>();

    void SetUp() override { engine::Time::Reset(); }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) engine.Step();
    }

    engine::GameObject& AddCanvas(const std::string& name, int sortOrder = 0) {
        engine::GameObject& object = world.CreateObject(name);
        object.AddComponent<engine::Canvas>().sortOrder = sortOrder;
        return object;
    }

    // A node of `size` centred on `center`, measured from the parent's bottom-left corner.
    static engine::GameObject& AddNode(engine::GameObject& parent, const std::string& name, glm::vec2 center,
                                       glm::vec2 size) {
        engine::GameObject& object = parent.CreateChild(name);
        auto& rect = object.AddComponent<engine::UIRect>();
        rect.anchorMin = rect.anchorMax = {0.0f, 0.0f};
        rect.anchoredPosition = center;
        rect.sizeDelta = size;
        return object;
    }

    // A button with a background image that counts its clicks.
    static engine::Button& AddButton(engine::GameObject& parent, const std::string& name, glm::vec2 center,
                                     glm::vec2 size, int& clicks) {
        engine::GameObject& object = AddNode(parent, name, center, size);
        object.AddComponent<engine::Image>();
        auto& button = object.AddComponent<engine::Button>();
        button.onClick.AddListener([&clicks] { ++clicks; });
        return button;
    }

    // A finger down on one frame and up on the next, possibly elsewhere.
    void Tap(glm::vec2 down, glm::vec2 up) {
        input.PushTouch(1, down, engine::TouchPhase::Began);
        Frame();
        input.PushTouch(1, up, engine::TouchPhase::Ended);
        Frame();
    }
    void Tap(glm::vec2 at) { Tap(at, at); }
};
