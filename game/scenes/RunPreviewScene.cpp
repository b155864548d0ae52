#include "game/scenes/RunPreviewScene.h"

#include <cmath>
#include <cstdio>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/PlayerData/CloudSyncMark.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

namespace {

// Starts the run when the scene stands and shows the countdown and the run's figures.
class RunPreviewDirector : public engine::Component {
public:
    engine::Handle<TrackManager> track;
    engine::Handle<engine::Text> countdown;
    engine::Handle<engine::Text> figures;
    std::shared_ptr<RunServices> services;  // kept alive with the scene
    int seed = -1;

protected:
    void OnStart() override { BeginRun(); }

    void OnUpdate() override {
        TrackManager* manager = track.Get();
        if (!manager) return;
        if (engine::Input::GetKeyDown(engine::KeyCode::Return)) {
            manager->StopMove();
            manager->End();
            BeginRun();
        }
        CharacterInputController* runner = manager->characterController.Get();
        // The last life gone: the runner falls, the knock-out shows, and the run stays where it
        // ended until Enter begins a new one.
        if (runner && manager->isLoaded && !m_Finished && runner->currentLife() <= 0) {
            m_Finished = true;
            if (Character* player = runner->character.Get()) player->SetAnimatorBool("Dead", true);
            if (CharacterCollider* collider = runner->characterCollider.Get())
                if (engine::GameObject* ko = collider->koParticle.Get()) ko->SetActive(true);
        }
        if (engine::Text* text = countdown.Get()) {
            const float left = manager->timeToStart();
            text->text = left >= 0.0f ? std::to_string(static_cast<int>(std::ceil(left))) : std::string();
        }
        if (engine::Text* text = figures.Get()) {
            char line[128];
            const int lives = runner ? runner->currentLife() : 0;
            std::snprintf(line, sizeof line, "%d  x%d   %.0f m   lives %d", manager->score().Get(), manager->multiplier(),
                          manager->worldDistance(), lives > 0 ? lives : 0);
            text->text = line;
        }
    }

private:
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

}  // namespace

engine::SceneRecipe RunPreviewScene::Recipe(std::shared_ptr<RunServices> services, int seed) {
    if (!services) services = std::make_shared<LocalRunServices>();
    return {"Main", [services, seed](engine::Scene& scene) {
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
                director.figures = &AddText(canvasObject, "Figures", {0.5f, 0.95f}, {520.0f, 40.0f}, 24);

                // Bottom right, small and grey: the profile is not the stored one yet.
                engine::GameObject& syncObject = canvasObject.CreateChild("NotSynced");
                syncObject.AddComponent<engine::UIRect>().Place({1.0f, 0.0f}, {-10.0f, 8.0f}, {160.0f, 28.0f});
                auto& syncText = syncObject.AddComponent<engine::Text>();
                syncText.fontSize = 14;
                syncText.alignment = engine::TextAlignment::LowerRight;
                syncText.wrap = false;
                syncText.color = {0.8f, 0.8f, 0.8f, 0.7f};
                canvasObject.AddComponent<CloudSyncMark>().text = &syncText;
            }};
}

}  // namespace game::scenes
