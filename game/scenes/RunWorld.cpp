#include "game/scenes/RunWorld.h"

#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/core/World.h"
#include "game/Sounds/AssignOutputChannel.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/World/WorldCurver.h"
#include "game/content/ModelBuilder.h"
#include "game/content/SoundSynth.h"

namespace game::scenes {

RunWorld RunWorldBuilder::Build(engine::World& world, const content::RegisteredContent& content,
                                RunServices* services) {
    RunWorld run;

    // The track manager comes first, so that each frame the world moves before the runner
    // reads it. It waits, inactive, for the run state to begin a run.
    engine::GameObject& trackObject = world.CreateObject("TrackManager");
    auto& track = trackObject.AddComponent<TrackManager>();
    // The track's own voice: the run screen sounds each number of the countdown on it.
    trackObject.AddComponent<engine::AudioSource>().SetClip(
        content::SynthesizeSound({"countdown", 660.0f, 880.0f, 0.12f, 0.0f, 0.5f}));

    // The runner: root with the control, collider object below it, shadow beside it.
    engine::GameObject& runner = world.CreateObject("CharacterSlot");
    auto& controller = runner.AddComponent<CharacterInputController>();
    runner.AddComponent<engine::AudioSource>();
    AssignOutputChannel::AddTo(runner, AssignOutputChannel::k_EffectsGroup);
    engine::GameObject& colliderObject = runner.CreateChild("CharacterCollider");
    auto& box = colliderObject.AddComponent<engine::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetCenter({0.0f, 0.75f, 0.0f});
    box.SetSize({0.5f, 1.5f, 0.5f});
    auto& collider = colliderObject.AddComponent<CharacterCollider>();
    colliderObject.AddComponent<engine::AudioSource>();
    AssignOutputChannel::AddTo(colliderObject, AssignOutputChannel::k_EffectsGroup);
    // The knock-out: a puff of stars over the fallen runner, hidden until the last life goes.
    engine::GameObject& knockOut = colliderObject.CreateChild("KnockOut");
    knockOut.transform().SetLocalPosition({0.0f, 0.9f, 0.0f});
    auto& stars = knockOut.AddComponent<engine::ParticleSystem>();
    stars.loop = true;
    stars.duration = 0.6f;
    stars.burstCount = 24;
    stars.emissionRate = 12.0f;
    stars.maxParticles = 64;
    stars.startLifetime = 0.9f;
    stars.startSpeed = 2.2f;
    stars.spread = 1.0f;
    stars.gravity = 2.0f;
    stars.startSize = 0.14f;
    stars.startColor = {1.0f, 0.95f, 0.35f, 1.0f};
    stars.endColor = {1.0f, 0.45f, 0.1f, 0.0f};
    knockOut.SetActive(false);
    collider.koParticle = &knockOut;
    collider.controller = &controller;
    controller.characterCollider = &collider;
    controller.laneChangeSpeed = 10.0f;
    controller.jumpLength = 2.5f;
    controller.slideLength = 2.5f;

    // The power-ups' sound has a source of its own: stopping it must not cut the runner's other
    // sounds short. It goes on for as long as the power-up lasts.
    engine::GameObject& powerupSound = runner.CreateChild("PowerupSound");
    auto& powerupSource = powerupSound.AddComponent<engine::AudioSource>();
    powerupSource.loop = true;
    AssignOutputChannel::AddTo(powerupSound, AssignOutputChannel::k_EffectsGroup);
    controller.powerupSource = &powerupSource;
    const content::RunnerSounds sounds = content.FindRunnerSounds(k_HeroName);
    controller.slideSound = sounds.slide;
    controller.powerUpUseSound = sounds.powerUpUse;
    collider.coinSound = sounds.coin;
    collider.premiumSound = sounds.premium;

    engine::GameObject& shadow = world.CreateObject("BlobShadow");
    content::ModelBuilder::BuildShape(shadow, {"cylinder", {0, 0, 0}, {0, 0, 0}, {0.7f, 0.005f, 0.5f}, {0.1f, 0.1f, 0.1f, 0.5f}});
    controller.blobShadow = &shadow;

    // The ghost of a race comes after the runner, so that each frame it reads where the
    // runner was put.
    auto& ghost = world.CreateObject("Ghost").AddComponent<GhostRunner>();
    ghost.trackManager = &track;

    // The camera sits behind and above the runner and follows it during a run.
    engine::GameObject& camera = world.CreateObject("Main Camera");
    camera.transform().SetPositionAndRotation(glm::vec3(0.0f, 3.0f, -2.6f),
                                              glm::angleAxis(glm::radians(15.0f), glm::vec3(1, 0, 0)));
    auto& lens = camera.AddComponent<engine::Camera>();
    lens.SetMain(true);
    lens.fieldOfView = 62.0f;
    lens.farClipPlane = 800.0f;
    lens.clearFlags = engine::Camera::ClearFlags::Skybox;

    engine::GameObject& light = world.CreateObject("Directional Light");
    light.transform().SetRotation(glm::angleAxis(glm::radians(-30.0f), glm::vec3(0, 1, 0)) *
                                  glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
    light.AddComponent<engine::Light>().intensity = 0.8f;
    world.System<engine::RenderSettings>().ambientLight = {0.42f, 0.45f, 0.52f};

    engine::GameObject& sky = world.CreateObject("Sky");
    auto& skyFilter = sky.AddComponent<engine::MeshFilter>();
    auto skyMaterial = engine::Material::Sky();
    skyMaterial->SetFloat("_CurveStrength", 0.0f);  // the world bends, the sky above it does not
    sky.AddComponent<engine::MeshRenderer>(std::move(skyMaterial));
    engine::GameObject& parallax = world.CreateObject("ParallaxRoot");

    engine::GameObject& curver = world.CreateObject("WorldCurver");
    curver.AddComponent<WorldCurver>();

    track.characterController = &controller;
    track.consumableDatabase = content.consumables.get();
    track.m_CurrentThemeData = ThemeDatabase::GetThemeData(k_ThemeName);
    track.QuillanCharacter = content.FindCharacter(k_HeroName);
    track.mainCamera = &camera;
    track.skyMeshFilter = &skyFilter;
    track.parallaxRoot = &parallax;
    track.services = services;
    trackObject.SetActive(false);
    runner.SetActive(false);

    run.trackManager = &track;
    run.characterController = &controller;
    run.characterCollider = &collider;
    run.mainCamera = &camera;
    run.parallaxRoot = &parallax;
    run.sky = &sky;
    run.ghost = &ghost;
    return run;
}

}  // namespace game::scenes
