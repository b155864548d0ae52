/*
 * Puts the consent panel on the screen and turns the user's tap into a stored decision.
 * LoadAndShowConsentFormIfRequired looks at the status and hands over to Show, which builds a
 * canvas with a ConsentFormView on it. The view's buttons lead to Answer, which records the choice
 * and takes the panel away. Results go through Post, so the caller's callback runs from the
 * main-thread queue and not inside the call that led to it.
 */
#include "platform/ads/ConsentForm.h"

#include <optional>

#include "engine/async/MainThreadQueue.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UIRect.h"
#include "platform/ads/AdOverlay.h"

namespace platform {

namespace {

constexpr const char* k_FormText =
    "Tarnwick is free to play because it shows ads. With your consent, we and our ad partners use data from "
    "this device to choose ads that suit you and to measure how they do. If you decline, you still see ads, "
    "but they are not tailored to you. You can change your choice at any time.";

// The error is moved into the queued closure and the callback gets a pointer into it, so that
// pointer holds only while the callback runs. An empty callback is allowed and skipped.
void Post(std::function<void(const FormError*)> callback, std::optional<FormError> error) {
    engine::MainThreadQueue::Instance().Post([callback = std::move(callback), error = std::move(error)] {
        if (callback) callback(error ? &*error : nullptr);
    });
}

// The panel on the screen; it goes once the user has answered.
class ConsentFormView : public engine::Component {
public:
    // Moved out by whichever comes first, Answer or OnDestroy; m_Answered keeps the other from
    // reporting too.
    std::function<void(const FormError*)> onDismissed;

    void Answer(bool personalized) {
        if (m_Answered) return;
        // Set before Destroy, because OnDestroy reads it: left false, the removal would also be
        // reported as a form closed without an answer. It also makes a second tap do nothing.
        m_Answered = true;
        ConsentInformation::RecordChoice(personalized);
        world().Destroy(gameObject());
        Post(std::move(onDismissed), std::nullopt);
    }

    void Build() {
        engine::GameObject& root = gameObject();
        engine::GameObject& veil = root.CreateChild("Veil");
        veil.AddComponent<engine::UIRect>().Stretch();
        veil.AddComponent<engine::Image>().color = {0.02f, 0.03f, 0.08f, 0.82f};

        const glm::vec4 ink{0.1f, 0.12f, 0.18f, 1.0f};
        engine::Image& card = AdOverlay::AddImage(root, "Card", {0.5f, 0.5f}, {0.0f, 0.0f}, {480.0f, 680.0f},
                                                  {0.97f, 0.97f, 0.98f, 1.0f}, "rounded");
        engine::GameObject& body = card.gameObject();
        AdOverlay::AddImage(body, "Shield", {0.5f, 1.0f}, {0.0f, -40.0f}, {88.0f, 88.0f}, {0.16f, 0.38f, 0.85f, 1.0f},
                            "shield");
        AdOverlay::AddText(body, "Title", {0.5f, 1.0f}, {0.0f, -140.0f}, {440.0f, 50.0f}, "Your privacy", 32, ink);
        engine::Text& text = AdOverlay::AddText(body, "Text", {0.5f, 1.0f}, {0.0f, -205.0f}, {420.0f, 240.0f},
                                                k_FormText, 18, {ink.r, ink.g, ink.b, 0.85f});
        text.wrap = true;
        // Accept sits at 120 and Decline at 36, both 70 high, which leaves a gap of 14 between
        // them.
        engine::Button& accept = AdOverlay::AddButton(body, "Accept", {0.5f, 0.0f}, {0.0f, 120.0f}, {380.0f, 70.0f},
                                                      {0.16f, 0.38f, 0.85f, 1.0f}, "Accept", 26, {1, 1, 1, 1});
        accept.onClick.AddListener([this] { Answer(true); });
        engine::Button& decline = AdOverlay::AddButton(body, "Decline", {0.5f, 0.0f}, {0.0f, 36.0f}, {380.0f, 70.0f},
                                                       {0.86f, 0.87f, 0.9f, 1.0f}, "Decline", 26, ink);
        decline.onClick.AddListener([this] { Answer(false); });
    }

protected:
    void OnDestroy() override {
        // Taken away before the user answered (a scene change): the decision stays open.
        if (!m_Answered) Post(std::move(onDismissed), FormError{2, "The consent form was closed without an answer."});
    }

private:
    bool m_Answered = false;
};

}  // namespace

void ConsentForm::LoadAndShowConsentFormIfRequired(ConsentInformation& information,
                                                   std::function<void(const FormError*)> onDismissed) {
    // An unknown status also ends here without a form. Null then says only that no form was
    // needed; CanRequestAds tells whether ads may be asked for.
    if (information.consentStatus() != ConsentStatus::Required) {
        Post(std::move(onDismissed), std::nullopt);
        return;
    }
    Show(information, std::move(onDismissed));
}

// The answer is stored through the static RecordChoice, so the information object is not needed
// here.
void ConsentForm::Show(ConsentInformation& /*information*/, std::function<void(const FormError*)> onDismissed) {
    if (!engine::World::HasCurrent()) {
        Post(std::move(onDismissed), FormError{1, "There is no screen to show the consent form on."});
        return;
    }
    engine::World& world = engine::World::Current();
    world.BeginAssembly();
    engine::GameObject& root = AdOverlay::CreateCanvas(world, k_ObjectName, k_SortOrder);
    auto& view = root.AddComponent<ConsentFormView>();
    // The callback is in place before the buttons exist and before the assembly ends.
    view.onDismissed = std::move(onDismissed);
    view.Build();
    world.EndAssembly();
}

}  // namespace platform
