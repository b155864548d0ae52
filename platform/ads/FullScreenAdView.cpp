/*
 * Draws a full-screen ad and runs its clock. Open creates the canvas and the component, fills in
 * creative and callbacks, and calls Build, which lays out the card and keeps handles to the parts
 * that change. From then on OnUpdate adds up the time, reports the reward and lets Refresh bring
 * the parts up to date. The view ends through Close, Dismiss or an outside removal that reaches
 * OnDestroy; m_Finished makes sure just one of these counts.
 */
#include "platform/ads/FullScreenAdView.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/UIRect.h"
#include "platform/ads/AdOverlay.h"

namespace platform {

namespace {

constexpr glm::vec4 k_White{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec2 k_CardSize{480.0f, 820.0f};

// Rounds up, so 4.2 seconds left reads "5" and "1" stays until the time is over; a negative rest
// reads "0".
std::string Seconds(float left) { return std::to_string(static_cast<int>(std::ceil(std::max(left, 0.0f)))); }

}  // namespace

FullScreenAdView* FullScreenAdView::Open(const AdCreative& creative, bool rewarded, Callbacks callbacks) {
    // Checked before anything is built; the caller takes null as the sign that no screen exists.
    if (!engine::World::HasCurrent()) return nullptr;
    engine::World& world = engine::World::Current();
    world.BeginAssembly();
    engine::GameObject& root = AdOverlay::CreateCanvas(world, k_ObjectName, k_SortOrder);
    auto& view = root.AddComponent<FullScreenAdView>();
    // Creative and callbacks must be set before Build, which reads colours, texts and times from
    // the creative.
    view.m_Creative = creative;
    view.m_Callbacks = std::move(callbacks);
    view.Build(rewarded);
    world.EndAssembly();
    // The view belongs to its game object and can vanish with it, so callers should keep it in a
    // Handle, as FullScreenAd does.
    return &view;
}

void FullScreenAdView::Build(bool rewarded) {
    m_Rewarded = rewarded;
    engine::GameObject& root = gameObject();
    const glm::vec4 ink = AdOverlay::ReadableOn(m_Creative.background);
    const glm::vec4 onAccent = AdOverlay::ReadableOn(m_Creative.accent);

    // A dark veil over the game takes every touch, so nothing reaches the run behind it.
    engine::GameObject& veil = root.CreateChild("Veil");
    veil.AddComponent<engine::UIRect>().Stretch();
    veil.AddComponent<engine::Image>().color = {0.0f, 0.0f, 0.0f, 0.9f};

    engine::Image& card = AdOverlay::AddImage(root, "Card", {0.5f, 0.5f}, {0.0f, 0.0f}, k_CardSize,
                                              m_Creative.background, "rounded");
    engine::GameObject& body = card.gameObject();

    engine::Image& badge = AdOverlay::AddImage(body, "AdBadge", {0.0f, 1.0f}, {28.0f, -24.0f}, {56.0f, 28.0f},
                                               {0.98f, 0.82f, 0.2f, 1.0f}, "pill");
    AdOverlay::AddLabel(badge.gameObject(), "Ad", 16, {0.1f, 0.1f, 0.1f, 1.0f});
    if (m_Creative.test)
        AdOverlay::AddText(body, "TestMode", {0.5f, 1.0f}, {0.0f, -24.0f}, {200.0f, 28.0f}, "Test ad", 16,
                           {1.0f, 0.35f, 0.35f, 1.0f});
    // Left empty here; the Refresh at the end of Build writes the first text.
    m_Countdown = &AdOverlay::AddText(body, "Countdown", {1.0f, 1.0f}, {-84.0f, -22.0f}, {160.0f, 32.0f}, "", 18,
                                      ink, engine::TextAlignment::MiddleRight);
    engine::Button& close = AdOverlay::AddButton(body, "Close", {1.0f, 1.0f}, {-20.0f, -14.0f}, {48.0f, 48.0f},
                                                 {0.0f, 0.0f, 0.0f, 0.55f}, "X", 24, k_White, "circle");
    close.onClick.AddListener([this] { Close(); });
    m_CloseButton = &close.gameObject();
    // Hidden until Refresh finds that canClose holds. With a minimum time of 0 that is already so
    // at the end of Build.
    close.gameObject().SetActive(false);

    // The picture: the accent colour with the game's star, or a gem where a reward waits.
    engine::Image& art = AdOverlay::AddImage(body, "Art", {0.5f, 1.0f}, {0.0f, -80.0f}, {420.0f, 290.0f},
                                             m_Creative.accent, "rounded");
    AdOverlay::AddImage(art.gameObject(), "Emblem", {0.5f, 0.5f}, {0.0f, 10.0f}, {170.0f, 170.0f},
                        {onAccent.r, onAccent.g, onAccent.b, 0.85f}, rewarded ? "gem" : "star");
    AdOverlay::AddText(art.gameObject(), "Brand", {0.5f, 0.0f}, {0.0f, 34.0f}, {400.0f, 40.0f}, "TARNWICK", 26,
                       onAccent);

    engine::Text& title = AdOverlay::AddText(body, "Title", {0.5f, 1.0f}, {0.0f, -390.0f}, {440.0f, 90.0f},
                                             m_Creative.title, 34, ink);
    title.wrap = true;
    engine::Text& text = AdOverlay::AddText(body, "Text", {0.5f, 1.0f}, {0.0f, -485.0f}, {420.0f, 100.0f},
                                            m_Creative.text, 20, {ink.r, ink.g, ink.b, 0.85f});
    text.wrap = true;
    if (rewarded) {
        // An amount of 50 and a type of "gems" give "Watch to the end to earn 50 gems"; an amount
        // of 0 or less gives "your reward".
        const std::string reward = m_Creative.rewardAmount > 0
                                       ? std::to_string(m_Creative.rewardAmount) + " " + m_Creative.rewardType
                                       : std::string("your reward");
        m_RewardLine = &AdOverlay::AddText(body, "Reward", {0.5f, 0.0f}, {0.0f, 190.0f}, {440.0f, 32.0f},
                                           "Watch to the end to earn " + reward, 20, m_Creative.accent);
    }
    engine::Button& action = AdOverlay::AddButton(body, "Action", {0.5f, 0.0f}, {0.0f, 96.0f}, {320.0f, 72.0f},
                                                  m_Creative.accent, m_Creative.action, 26, onAccent);
    action.onClick.AddListener([this] { Click(); });

    // How far the ad has run, along the card's foot.
    AdOverlay::AddImage(body, "Track", {0.5f, 0.0f}, {0.0f, 26.0f}, {420.0f, 8.0f}, {ink.r, ink.g, ink.b, 0.2f},
                        "pill");
    // Same place and size as the track, so at full fill it covers the track exactly.
    engine::Image& progress = AdOverlay::AddImage(body, "Progress", {0.5f, 0.0f}, {0.0f, 26.0f}, {420.0f, 8.0f},
                                                  m_Creative.accent, "pill");
    progress.raycastTarget = false;
    m_Progress = &progress;
    // Comes last because it works on the handles set above, and gives the ad a correct look before
    // its first update.
    Refresh();
}

void FullScreenAdView::OnUpdate() {
    if (m_Finished) return;
    m_Elapsed += engine::Time::unscaledDeltaTime();
    if (m_Rewarded && !m_RewardSent && watchedToEnd()) {
        // Set before the callback, which may run the game's handlers at once; the reward is thus
        // sent a single time, however long the ad stays open.
        m_RewardSent = true;
        if (m_Callbacks.rewardReached) m_Callbacks.rewardReached();
    }
    Refresh();
}

void FullScreenAdView::Refresh() {
    // The lower bound keeps a creative without a duration from dividing by zero. With 15 seconds
    // and 6 elapsed the bar stands at 0.4, and it stops at 1.
    const float duration = std::max(m_Creative.durationSeconds, 0.001f);
    if (engine::Image* progress = m_Progress.Get()) progress->SetFillAmount(std::min(m_Elapsed / duration, 1.0f));
    if (engine::GameObject* close = m_CloseButton.Get())
        if (canClose() && !close->activeSelf()) close->SetActive(true);
    engine::Text* countdown = m_Countdown.Get();
    if (!countdown) return;
    if (m_Rewarded) {
        // Counts towards the reward, not the close button, which follows the minimum time and may
        // appear earlier. With 30 seconds and 12.4 elapsed it reads "Reward in 18 s".
        countdown->text = watchedToEnd() ? "" : "Reward in " + Seconds(m_Creative.durationSeconds - m_Elapsed) + " s";
        if (engine::Text* line = m_RewardLine.Get(); line && watchedToEnd()) line->text = "Reward earned!";
    } else {
        // With a minimum of 5 seconds and 3.2 elapsed this reads "Close in 2".
        countdown->text = canClose() ? "" : "Close in " + Seconds(m_Creative.minimumSeconds - m_Elapsed);
    }
}

void FullScreenAdView::Close() {
    // The time is checked here as well as by hiding the button, since Close is public and can be
    // called directly.
    if (m_Finished || !canClose()) return;
    // Set before Destroy, so OnDestroy does not report the same ending as aborted.
    m_Finished = true;
    world().Destroy(gameObject());
    if (m_Callbacks.closed) m_Callbacks.closed(watchedToEnd());
}

void FullScreenAdView::Click() {
    // A click leaves the ad open and its clock running, and each further click is reported again.
    if (!m_Finished && m_Callbacks.clicked) m_Callbacks.clicked();
}

void FullScreenAdView::Dismiss() {
    if (m_Finished) return;
    // With this set, OnDestroy returns early, and that is what keeps the removal silent.
    m_Finished = true;
    world().Destroy(gameObject());
}

void FullScreenAdView::OnDestroy() {
    // Gets past this check only when something other than Close or Dismiss removed the object,
    // such as a scene change.
    if (m_Finished) return;
    m_Finished = true;
    if (m_Callbacks.aborted) m_Callbacks.aborted();
}

}  // namespace platform
