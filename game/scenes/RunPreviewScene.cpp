#include "game/scenes/RunPreviewScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VerticalList.h"
#include "engine/ui/Button.h"
#include "game/Accounts/PlayerAuthManager.h"
#include "game/Ads/AdsManager.h"
#include "game/Ads/WatchAdButton.h"
#include "game/Consumable/ActivePowerups.h"
#include "game/Consumable/PowerupIcon.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/CloudSyncMark.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/UI/Shop/ShopUI.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/LeaderboardScreens.h"
#include "game/scenes/MainMenuPanel.h"
#include "game/scenes/PreviewAccount.h"
#include "game/Push/PushMessageController.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

namespace {

constexpr const char* k_PowerupIconName = "PowerupIcon";

// What the end of a run tells the boards, as the game-over screen will: the diamonds always,
// the score where it beats the player's value; then the small board shows where they stand.
engine::Task<void> PostRun(LeaderboardScreens screens, double score) {
    engine::Handle<LeaderboardManager> client = screens.client;
    try {
        if (!client || !client->CheckForInternet()) co_return;
        co_await client->UpdateDiamondBoardScore();
        if (client && score > client->boardsScore.MainBoardScore.Get()) {
            client->boardsScore.MainBoardScore = score;
            client->isMainDataLoaded = client->isWeeklyDataLoaded = false;
            co_await client->UpdateMainBoardScore();
        }
        if (client && score > client->boardsScore.WeekBoardScore.Get()) {
            client->boardsScore.WeekBoardScore = score;
            client->isMainDataLoaded = client->isWeeklyDataLoaded = false;
            co_await client->UpdateWeeklyBoardScore();
        }
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The run's scores were not posted: ") + error.what());
    }
    if (PlayerData* profile = PlayerData::instance()) profile->Save();
    screens.OpenMiniBoard();
}

// The shop over the run, until the loadout's own button opens it.
void OpenShop(engine::World& world) {
    if (!world.FindScene(ShopUI::k_SceneName)) world.LoadScene(ShopUI::k_SceneName, engine::LoadSceneMode::Additive);
}

// Starts the run when the scene stands and shows the countdown, the run's figures and the
// power-ups in effect.
class RunPreviewDirector : public engine::Component {
public:
    engine::Handle<TrackManager> track;
    engine::Handle<engine::Text> countdown;
    engine::Handle<engine::Text> figures;
    ActivePowerups powerups;
    std::shared_ptr<RunServices> services;  // kept alive with the scene
    int seed = -1;
    std::optional<LeaderboardScreens> boards;  // online only

protected:
    void OnStart() override { BeginRun(); }

    void OnUpdate() override {
        TrackManager* manager = track.Get();
        if (!manager) return;
        CharacterInputController* runner = manager->characterController.Get();
        const bool screenUp = ScreensUp();
        if (!screenUp) ShowAdsOnKeys();
        if (engine::Input::GetKeyDown(engine::KeyCode::Return) && !screenUp) {
            manager->StopMove();
            manager->End();
            powerups.Clear(runner);
            if (boards) boards->CloseMiniBoard();
            BeginRun();
        }
        if (boards && !screenUp && engine::Input::GetKeyDown(engine::KeyCode::L)) boards->OpenBoards();
        if (boards && !screenUp && engine::Input::GetKeyDown(engine::KeyCode::P)) boards->OpenAccount();
        if (boards && !screenUp && engine::Input::GetKeyDown(engine::KeyCode::S)) OpenShop(world());
        PauseBehindScreens();
        // The last life gone: the power-ups end, the runner falls, the knock-out shows, and the
        // run stays where it ended until Enter begins a new one.
        if (runner && manager->isLoaded && !m_Finished && runner->currentLife() <= 0) {
            m_Finished = true;
            runner->CleanConsumable();
            powerups.Clear(runner);
            if (Character* player = runner->character.Get()) player->SetAnimatorBool("Dead", true);
            if (CharacterCollider* collider = runner->characterCollider.Get())
                if (engine::GameObject* ko = collider->koParticle.Get()) ko->SetActive(true);
            if (boards) engine::FireAndForget(PostRun(*boards, manager->score().Get()));
        }
        if (manager->isLoaded && runner && !m_Finished) powerups.Tick(*runner);
        if (engine::Text* text = countdown.Get()) {
            const float left = manager->timeToStart();
            text->text = left >= 0.0f ? std::to_string(static_cast<int>(std::ceil(left))) : std::string();
        }
        if (engine::Text* text = figures.Get()) {
            // Written again only when one of its figures changed, not sixty times a second
            // (the distance rounds as the text does).
            const int lives = runner ? std::max(runner->currentLife(), 0) : 0;
            const Figures now{manager->score().Get(), manager->multiplier(),
                              static_cast<long>(std::nearbyint(static_cast<double>(manager->worldDistance()))),
                              runner ? runner->coins() : 0, runner ? runner->premium() : 0, lives};
            if (now != m_Shown || text->text.empty()) {
                char line[160];
                std::snprintf(line, sizeof line, "%d  x%d   %.0f m   coins %d  premium %d  lives %d", now.score,
                              now.multiplier, manager->worldDistance(), now.coins, now.premium, now.lives);
                text->text = line;
                m_Shown = now;
            }
        }
    }

private:
    // Whether a screen that takes the keys is up: the shop, the boards, the account screens or
    // the name entry (the small board leaves Enter to start the next run).
    bool ScreensUp() const {
        if (ShopUp()) return true;
        if (!boards) return false;
        for (const auto* screen : {&boards->boardScreen, &boards->accountScreen, &boards->passwordScreen,
                                   &boards->nameEntryScreen})
            if (engine::GameObject* object = screen->Get(); object && object->activeSelf()) return true;
        return false;
    }
    // The run waits behind the shop and the board and account screens and goes on when they
    // close. (The name entry stands the game still itself.)
    void PauseBehindScreens() {
        bool covering = ShopUp();
        if (boards)
            for (const auto* screen : {&boards->boardScreen, &boards->accountScreen, &boards->passwordScreen})
                if (engine::GameObject* object = screen->Get(); object && object->activeSelf()) covering = true;
        if (covering && !m_PausedForScreens) {
            m_PausedForScreens = true;
            engine::Time::SetTimeScale(0.0f);
        } else if (!covering && m_PausedForScreens) {
            m_PausedForScreens = false;
            engine::Time::SetTimeScale(1.0f);
        }
    }
    bool m_PausedForScreens = false;
    bool ShopUp() const { return world().FindScene(ShopUI::k_SceneName) != nullptr; }

    struct Figures {
        int32_t score = 0;
        int32_t multiplier = 0;
        long distance = -1;
        int coins = 0;
        int premium = 0;
        int lives = 0;
        bool operator==(const Figures&) const = default;
    };
    Figures m_Shown;

    // I: an interstitial, R: a rewarded ad, B: the banner on and off; to look at the ads.
    void ShowAdsOnKeys() {
        AdsManager* ads = AdsManager::Instance();
        if (!ads) return;
        if (engine::Input::GetKeyDown(engine::KeyCode::I)) ads->ShowInterstitialAd();
        if (engine::Input::GetKeyDown(engine::KeyCode::R))
            ads->ShowRewardedAd([] { engine::Log::Info("Rewarded ad watched to the end: reward earned."); });
        if (engine::Input::GetKeyDown(engine::KeyCode::B)) {
            if (ads->bannerView)
                ads->DestroyBannerAd();
            else
                ads->LoadBannerAd();
        }
    }

    void BeginRun() {
        TrackManager* manager = track.Get();
        if (!manager) return;
        if (seed != -1) manager->SetTrackSeed(seed);
        manager->SetRerun(false);
        manager->Begin();
        m_Finished = false;
    }

    bool m_Finished = false;  // the run ended with its last life
};

engine::Text& AddText(engine::GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 size, int fontSize) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, {0.0f, 0.0f}, size);
    auto& text = object.AddComponent<engine::Text>();
    text.fontSize = fontSize;
    text.alignment = engine::TextAlignment::MiddleCenter;
    text.wrap = false;
    return text;
}

engine::Button& AddMenuButton(engine::GameObject& parent, const char* name, const char* caption, glm::vec2 position) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place({1.0f, 1.0f}, position, {108.0f, 44.0f});
    object.AddComponent<engine::Image>().color = {0.1f, 0.13f, 0.2f, 0.85f};
    auto& button = object.AddComponent<engine::Button>();
    engine::Text& label = AddText(object, "Text", {0.5f, 0.5f}, {108.0f, 44.0f}, 18);
    label.text = caption;
    return button;
}

// One power-up on the run screen: its picture over the bar of the time it has left.
engine::Template& PowerupIconTemplate(engine::World& world) {
    auto& templates = world.System<engine::TemplateRegistry>();
    if (engine::Template* made = templates.Find(k_PowerupIconName)) return *made;
    return templates.Register(k_PowerupIconName, [](engine::GameObject& root) {
        auto& rect = root.AddComponent<engine::UIRect>();
        rect.sizeDelta = {64.0f, 74.0f};
        auto& icon = root.AddComponent<PowerupIcon>();

        engine::GameObject& picture = root.CreateChild("Icon");
        picture.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, 0.0f}, {54.0f, 54.0f});
        auto& image = picture.AddComponent<engine::Image>();
        image.raycastTarget = false;  // swipes over the icons still steer the runner
        icon.icon = &image;

        engine::GameObject& bar = root.CreateChild("TimeLeft");
        bar.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 2.0f}, {60.0f, 14.0f});
        auto& slider = bar.AddComponent<engine::Slider>();
        slider.SetInteractable(false);
        slider.SetValueWithoutNotify(1.0f);
        icon.slider = &slider;
    });
}

// Configuration: the game's page in the application store, opened by the menu's Update.
constexpr const char* k_StorePageUrl = "https://tarnwick.example/store";

}  // namespace

engine::SceneRecipe RunPreviewScene::Recipe(std::shared_ptr<RunServices> services, int seed, bool online) {
    if (!services) services = std::make_shared<LocalRunServices>();
    return {"Main", [services, seed, online](engine::Scene& scene) {
                engine::World& world = scene.world();
                engine::GameObject& canvasObject = world.CreateObject("Canvas");
                canvasObject.AddComponent<engine::Canvas>();

                engine::Result<const content::RegisteredContent*> content = content::ContentLibrary::Instance().Ensure(world);
                if (!content) {
                    // Broken content: say why instead of starting a run.
                    engine::Text& error = AddText(canvasObject, "ContentError", {0.5f, 0.5f}, {520.0f, 200.0f}, 16);
                    error.wrap = true;
                    error.text = content.error();
                    error.color = {1, 0, 0, 1};
                    return;
                }
                RunWorld run = RunWorldBuilder::Build(world, *content.value(), services.get());

                auto& director = world.CreateObject("RunPreview").AddComponent<RunPreviewDirector>();
                director.track = run.trackManager;
                director.services = services;
                director.seed = seed;
                director.countdown = &AddText(canvasObject, "Countdown", {0.5f, 0.62f}, {200.0f, 120.0f}, 96);
                director.figures = &AddText(canvasObject, "Figures", {0.5f, 0.95f}, {720.0f, 40.0f}, 24);

                // The game flow loads the power-up catalogue when it starts; this scene stands in for it.
                content.value()->consumables->Load();
                engine::GameObject& zone = canvasObject.CreateChild("PowerupZone");
                auto& zoneRect = zone.AddComponent<engine::UIRect>();
                zoneRect.anchorMin = zoneRect.anchorMax = zoneRect.pivot = {0.0f, 1.0f};
                zoneRect.anchoredPosition = {14.0f, -70.0f};
                zoneRect.sizeDelta = {64.0f, 340.0f};
                zone.AddComponent<engine::VerticalList>().spacing = 8.0f;
                director.powerups.powerupZone = &zone;
                director.powerups.PowerupIconPrefab = &PowerupIconTemplate(world);

                // The menu's rewarded-ad button, top right, so the ads can be tried during a run.
                engine::GameObject& watchObject = canvasObject.CreateChild("WatchAd");
                watchObject.AddComponent<engine::UIRect>().Place({1.0f, 1.0f}, {-80.0f, -138.0f}, {140.0f, 44.0f});
                auto& watchImage = watchObject.AddComponent<engine::Image>();
                watchImage.sprite = "pill";
                watchImage.color = {0.98f, 0.62f, 0.15f, 0.95f};
                auto& watchButton = watchObject.AddComponent<engine::Button>();
                engine::Text& watchLabel = AddText(watchObject, "Label", {0.5f, 0.5f}, {140.0f, 44.0f}, 18);
                watchLabel.color = {0.1f, 0.1f, 0.1f, 1.0f};
                watchLabel.text = "Watch AD!";
                auto& watch = watchObject.AddComponent<WatchAdButton>();
                watch.watchAdButton = &watchButton;
                watch.cooldownText = &watchLabel;

                // Bottom right, small and grey: the profile is not the stored one yet.
                engine::GameObject& syncObject = canvasObject.CreateChild("NotSynced");
                syncObject.AddComponent<engine::UIRect>().Place({1.0f, 0.0f}, {-10.0f, 8.0f}, {160.0f, 28.0f});
                auto& syncText = syncObject.AddComponent<engine::Text>();
                syncText.fontSize = 14;
                syncText.alignment = engine::TextAlignment::LowerRight;
                syncText.wrap = false;
                syncText.color = {0.8f, 0.8f, 0.8f, 0.7f};
                canvasObject.AddComponent<CloudSyncMark>().text = &syncText;

                if (!online) return;
                LeaderboardScreens screens = LeaderboardScreens::Build(world);
                director.boards = screens;
                world.CreateObject("PreviewAccount").AddComponent<PreviewAccount>().screens = screens;
                // Where a player looks for them: the top right corner, under the run's figures.
                engine::Button& boardsButton = AddMenuButton(canvasObject, "BoardsButton", "Boards", {-130.0f, -80.0f});
                engine::Button& accountButton = AddMenuButton(canvasObject, "AccountButton", "Account", {-14.0f, -80.0f});
                boardsButton.onClick.AddListener([screens] { screens.OpenBoards(); });
                accountButton.onClick.AddListener([screens] { screens.OpenAccount(); });
                engine::Button& signOutButton = AddMenuButton(canvasObject, "SignOutButton", "Sign out", {-246.0f, -80.0f});
                signOutButton.onClick.AddListener([] {
                    if (PlayerAuthManager* accounts = PlayerAuthManager::Instance()) accounts->Signout();
                });
                engine::Button& shopButton = AddMenuButton(canvasObject, "ShopButton", "Shop", {-362.0f, -132.0f});
                shopButton.onClick.AddListener([] { OpenShop(engine::World::Current()); });
                MainMenuPanel::Build(world, canvasObject, {k_StorePageUrl, [screens] { screens.OpenBoards(); }});
                // Push messages are logged for the rest of the session; a later "Main" keeps the first.
                world.CreateObject("PushMessages").AddComponent<PushMessageController>();
            }};
}

}  // namespace game::scenes
