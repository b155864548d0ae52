/*
 * Draws one banner ad as a canvas with a single clickable strip and lays the creative's parts over
 * it. Open creates the root object, adds this component to it and has Build fill it in; clicks
 * come back through the function given to Open. The component sits on the canvas root, so hiding
 * or destroying its object takes the whole banner along.
 */
#include "platform/ads/BannerAdView.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UIRect.h"
#include "platform/ads/AdOverlay.h"

namespace platform {

BannerAdView* BannerAdView::Open(const AdCreative& creative, std::function<void()> clicked) {
    if (!engine::World::HasCurrent()) return nullptr;
    engine::World& world = engine::World::Current();
    // Assembly is opened and closed by hand, so any early return added in between must also call
    // EndAssembly.
    world.BeginAssembly();
    engine::GameObject& root = AdOverlay::CreateCanvas(world, k_ObjectName, k_SortOrder);
    auto& view = root.AddComponent<BannerAdView>();
    view.m_Clicked = std::move(clicked);
    view.Build(creative);
    world.EndAssembly();
    return &view;
}

void BannerAdView::Build(const AdCreative& creative) {
    // Text lies on two different grounds, the strip and the action pill, so each gets its own ink
    // from the creative's colours.
    const glm::vec4 ink = AdOverlay::ReadableOn(creative.background);
    const glm::vec4 onAccent = AdOverlay::ReadableOn(creative.accent);
    // The entire strip is the button, with an empty caption, since the title and text are added as
    // separate children.
    engine::Button& strip = AdOverlay::AddButton(gameObject(), "Strip", {0.5f, 0.0f}, {0.0f, 0.0f},
                                                 {k_Width, k_Height}, creative.background, "", 1, ink, "");
    strip.onClick.AddListener([this] {
        if (m_Clicked) m_Clicked();
    });
    engine::GameObject& body = strip.gameObject();
    engine::Image& badge = AdOverlay::AddImage(body, "AdBadge", {0.0f, 1.0f}, {6.0f, -6.0f}, {32.0f, 18.0f},
                                               {0.98f, 0.82f, 0.2f, 1.0f}, "pill");
    // Lets a tap on the badge through to the strip beneath; the emblem and the action pill do the
    // same. Without this they could swallow the click.
    badge.raycastTarget = false;
    AdOverlay::AddLabel(badge.gameObject(), "Ad", 12, {0.1f, 0.1f, 0.1f, 1.0f});
    engine::Image& emblem = AdOverlay::AddImage(body, "Emblem", {0.0f, 0.5f}, {44.0f, 0.0f}, {46.0f, 46.0f},
                                                creative.accent, "star");
    emblem.raycastTarget = false;
    AdOverlay::AddText(body, "Title", {0.0f, 0.5f}, {100.0f, 12.0f}, {260.0f, 30.0f}, creative.title, 20, ink,
                       engine::TextAlignment::MiddleLeft);
    AdOverlay::AddText(body, "Text", {0.0f, 0.5f}, {100.0f, -16.0f}, {260.0f, 24.0f}, creative.text, 14,
                       {ink.r, ink.g, ink.b, 0.8f}, engine::TextAlignment::MiddleLeft);
    // Looks like a button but is only a picture: a tap on it counts as a tap on the strip.
    engine::Image& action = AdOverlay::AddImage(body, "Action", {1.0f, 0.5f}, {-10.0f, 0.0f}, {100.0f, 40.0f},
                                                creative.accent, "pill");
    action.raycastTarget = false;
    AdOverlay::AddLabel(action.gameObject(), creative.action, 16, onAccent).wrap = false;
    if (creative.test)
        AdOverlay::AddText(body, "TestMode", {1.0f, 1.0f}, {-10.0f, -4.0f}, {100.0f, 16.0f}, "Test ad", 11,
                           {1.0f, 0.35f, 0.35f, 1.0f});
}

// Destroys the object this component lives on, so the caller must drop its pointer afterwards.
void BannerAdView::Remove() { world().Destroy(gameObject()); }

// Only switches the object off; the content stays built and can be shown again.
void BannerAdView::SetVisible(bool visible) { gameObject().SetActive(visible); }

}  // namespace platform
