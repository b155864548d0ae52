#include "game/Tracks/TrackManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSettings.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Obstacles/Obstacle.h"
#include "game/World/Coin.h"
#include "game/World/Layers.h"

namespace game {

namespace {

const glm::quat k_NoRotation(1.0f, 0.0f, 0.0f, 0.0f);

// The low 32 bits of the local time in 100-nanosecond ticks.
uint32_t ClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(now).count();
    // The all-ones seed reads back as "no seed" (-1) when a replay sets it: never drawn.
    const auto seed = static_cast<uint32_t>(ticks);
    return seed == UINT32_MAX ? 0u : seed;
}

}  // namespace

void TrackManager::OnCreate() {
    m_ScoreAccum = 0.0f;
    s_Instance = this;
    // Lists that change every few frames keep their room.
    m_Segments.reserve(static_cast<size_t>(k_DesiredSegmentCount) + 1);
    m_PastSegments.reserve(k_MaxPastSegments + 2);
    modifyMultiply.reserve(4);
}

void TrackManager::OnDestroy() {
    // The copies waiting for the next run go with the manager.
    m_Pools.DestroyFreeInstances();
    if (s_Instance.Get() != this) return;
    s_Instance.Reset();
    // The coins go with the scene; a pool naming them and their template must not outlive it.
    Coin::ReplaceCoinPool(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Run control

void TrackManager::Begin() {
    CharacterInputController* controller = characterController.Get();
    if (!controller || !m_CurrentThemeData || m_CurrentThemeData->zones.empty()) {
        engine::Log::Error("TrackManager: a run needs a runner control and a theme with at least one zone");
        return;
    }

    if (!m_Rerun) {
        if (engine::GameObject* camera = mainCamera.Get()) {
            m_CameraOriginalPos = camera->transform().position();
            m_CameraOriginalRotation = camera->transform().rotation();
        }

        m_RunSeed = m_TrackSeed != -1 ? static_cast<uint32_t>(m_TrackSeed) : ClockSeed();
        engine::Random::InitState(m_RunSeed);

        m_TotalWorldDistance = 0.0f;
        m_CurrentSegmentDistance = k_StartingSegmentDistance;

        controller->gameObject().SetActive(true);

        if (QuillanCharacter) {
            engine::GameObject& hero = QuillanCharacter->Instantiate(glm::vec3(0.0f), k_NoRotation);
            newChar = &hero;
        }
        Character* player = newChar ? newChar->GetComponent<Character>() : nullptr;
        if (player && services)
            player->ShowAccessories(services->usedHeadAccessory(), services->usedNeckAccessory(),
                                    services->usedHandAccessory());

        controller->trackManager = this;
        controller->character = player;
        controller->Init();
        controller->CheatInvincible(false);

        if (engine::GameObject* hero = newChar.Get()) {
            CharacterCollider* collider = controller->characterCollider.Get();
            hero->SetParent(collider ? &collider->gameObject() : &controller->gameObject(), false);
        }
        if (engine::GameObject* camera = mainCamera.Get()) camera->SetParent(&controller->gameObject(), true);

        m_CurrentZone = 0;
        m_CurrentZoneDistance = 0.0f;

        ApplyThemeLook();

        gameObject().SetActive(true);
        controller->gameObject().SetActive(true);

        controller->SetCoins(0);
        controller->SetPremium(0);
        m_Score = 0;
        m_ScoreAccum = 0.0f;

        m_SafeSegementLeft = k_StartingSafeSegments;

        // The previous run's pool goes: its free copies would otherwise pile up run after run.
        if (Pooler* previous = Coin::coinPool()) previous->DestroyFreeInstances();
        Coin::ReplaceCoinPool(nullptr);
        if (m_CurrentThemeData->collectiblePrefab)
            Coin::ReplaceCoinPool(std::make_unique<Pooler>(*m_CurrentThemeData->collectiblePrefab, k_StartingCoinPoolSize));
        WarmPools();

        if (services) services->StartRunMissions(*this);
        ReportGameStart();
    }

    controller->Begin();
    StartCoroutine(WaitToStart());
    isLoaded = true;
}

void TrackManager::ReportGameStart() {
    IAnalytics* analytics = services ? services->analytics() : nullptr;
    if (!analytics) return;
    Character* player = newChar ? newChar->GetComponent<Character>() : nullptr;
    AnalyticsParameters parameters;
    parameters["theme"] = m_CurrentThemeData->themeName;
    parameters["character"] = player ? player->characterName : "none";
    parameters["Headaccessory"] =
        player ? Character::AccessoryNameAt(player->headAccessories, services->usedHeadAccessory()) : "none";
    parameters["Neckaccessory"] =
        player ? Character::AccessoryNameAt(player->neckAccessories, services->usedNeckAccessory()) : "none";
    parameters["Handaccessory"] =
        player ? Character::AccessoryNameAt(player->handAccessories, services->usedHandAccessory()) : "none";
    analytics->GameStarted(parameters);
}

engine::Routine TrackManager::WaitToStart() {
    if (CharacterInputController* controller = characterController.Get())
        if (Character* player = controller->character.Get()) player->PlayAnimation("Start");
    m_TimeToStart = k_CountdownToStartLength;
    co_await engine::NextFrame{};

    while (true) {
        m_TimeToStart -= engine::Time::deltaTime() * k_CountdownSpeed;
        if (m_TimeToStart < 0.0f) break;
        co_await engine::NextFrame{};
    }

    m_TimeToStart = -1.0f;
    CharacterInputController* controller = characterController.Get();
    if (!controller) co_return;
    if (m_Rerun)
        if (CharacterCollider* collider = controller->characterCollider.Get()) collider->SetInvincible(2.0f);
    controller->StartRunning();
    StartMove(true);
}

void TrackManager::StartMove(bool isRestart) {
    if (CharacterInputController* controller = characterController.Get()) controller->StartMoving();
    m_IsMoving = true;
    if (isRestart) m_Speed = minSpeed;
}

void TrackManager::StopMove() { m_IsMoving = false; }

void TrackManager::Release(engine::GameObject& copy) { world().DestroyInto(copy, *this, *this); }

void TrackManager::Recycle(engine::GameObject& object) {
    if (TrackSegment* segment = object.GetComponent<TrackSegment>())
        segment->ReturnToPools(m_Pools);
    else
        m_Pools.FreeLaid(object);
}

void TrackManager::End() {
    engine::World& world = this->world();
    // The segments go back to their pools with everything on them, except their coins: those
    // belong to this run's coin pool, which the next fresh run replaces, and go with the run.
    for (auto& segment : m_Segments) {
        if (TrackSegment* live = segment.Get()) Release(live->gameObject());
        --_spawnedSegments;
    }
    for (auto& segment : m_PastSegments)
        if (TrackSegment* past = segment.Get()) Release(past->gameObject());
    m_Segments.clear();
    m_PastSegments.clear();

    CharacterInputController* controller = characterController.Get();
    if (controller) controller->End();
    gameObject().SetActive(false);

    if (engine::GameObject* hero = newChar.Get()) world.Destroy(*hero);
    newChar.Reset();
    if (controller) controller->character.Reset();

    if (engine::GameObject* camera = mainCamera.Get()) {
        camera->SetParent(nullptr, true);
        camera->transform().SetPositionAndRotation(m_CameraOriginalPos, m_CameraOriginalRotation);
    }

    if (controller) controller->gameObject().SetActive(false);

    if (engine::GameObject* root = parallaxRoot.Get()) {
        for (const auto& cloud : root->children()) {
            if (cloud->isDestroyed()) continue;
            Release(*cloud);
            --_parallaxRootChildren;
        }
    }

    // A power-up carried into the run and never used goes back into the stock.
    if (controller) {
        if (Consumable* carried = controller->inventory.Get()) {
            if (services) services->AddConsumable(carried->GetConsumableType());
            controller->inventory.Reset();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The frame step

void TrackManager::FrameStep() {
    // Segment supply, also during the countdown. Only a segment actually laid counts, or a
    // failed placement would leave the track short for good; a theme with nothing to lay gives
    // up for the frame instead of trying forever.
    for (int32_t failures = 0; _spawnedSegments < k_DesiredSegmentCount && failures < k_DesiredSegmentCount;) {
        if (SpawnNewSegment())
            ++_spawnedSegments;
        else
            ++failures;
    }

    // Keep the clouds topped up, also during the countdown.
    SupplyClouds();

    // Nothing more moves during the countdown or once the run has stopped.
    if (!m_IsMoving) return;
    CharacterInputController* controller = characterController.Get();
    TrackSegment* first = currentSegment();
    if (!controller || !first) return;

    // Distance and score; the score uses the multiplier of the previous frame.
    const float deltaTime = engine::Time::deltaTime();
    const float d = m_Speed * deltaTime;
    m_ScoreAccum += d;
    m_CurrentZoneDistance += d;
    const int32_t w = static_cast<int32_t>(std::floor(m_ScoreAccum));
    if (w != 0) {
        m_Score += w * m_Multiplier;
        m_ScoreAccum -= static_cast<float>(w);
    }
    m_CurrentSegmentDistance += d;
    m_TotalWorldDistance += d;

    // Move on to the next segment, at most once a frame.
    if (m_CurrentSegmentDistance > first->worldLength()) {
        m_CurrentSegmentDistance -= first->worldLength();
        m_PastSegments.push_back(m_Segments.front());
        m_Segments.erase(m_Segments.begin());
        --_spawnedSegments;
        first = currentSegment();
        if (!first) return;  // the supply refills the track next frame
        if (currentSegementChanged) currentSegementChanged(*first);
    }

    // The runner's point on its segment.
    glm::vec3 pos;
    glm::quat rot;
    first->GetPointAtInWorldUnit(m_CurrentSegmentDistance, pos, rot);

    engine::Transform& runner = controller->transform();
    const glm::vec3 runnerBefore = runner.position();
    const bool shiftOrigin = glm::dot(pos, pos) > k_FloatingOriginThreshold;

    // Parallax: the clouds follow part of the runner's movement, and the origin shift.
    MoveClouds(runnerBefore, pos);

    // Floating origin: the whole track moves back so the runner is near the origin again.
    if (shiftOrigin) {
        const glm::vec3 shift = pos;
        for (auto& segment : m_Segments)
            if (TrackSegment* live = segment.Get()) live->transform().Translate(-shift);
        for (auto& segment : m_PastSegments)
            if (TrackSegment* past = segment.Get()) past->transform().Translate(-shift);
        first->GetPointAtInWorldUnit(m_CurrentSegmentDistance, pos, rot);
    }

    // The runner stands on its point.
    runner.SetPositionAndRotation(pos, rot);

    // Clouds and segments left behind go.
    RemoveClouds(pos.z);
    RemovePastSegments(pos.z);

    // The clocks that space out power-ups and premium pickups on the track.
    m_TimeSincePowerup += deltaTime;
    m_TimeSinceLastPremium += deltaTime;

    // Speed rises toward maxSpeed.
    if (m_Speed < maxSpeed)
        m_Speed += k_Acceleration * deltaTime;
    else
        m_Speed = maxSpeed;

    // The multiplier follows the speed, then the power-ups' modifiers.
    UpdateMultiplier();

    // One level more each 300 units beyond the last; the missions watch the frame.
    if (services) {
        if (m_TotalWorldDistance > static_cast<float>(services->rank()) * 300.0f + 300.0f) {
            services->RaiseRank();
            if (IAnalytics* analytics = services->analytics()) analytics->LevelUp(services->rank(), {});
        }
        services->UpdateMissions(*this);
        // The music follows the speed.
        services->UpdateVolumes(speedRatio());
    }
}

void TrackManager::UpdateMultiplier() {
    m_Multiplier = 1 + static_cast<int32_t>(std::floor((m_Speed - minSpeed) / (maxSpeed - minSpeed) *
                                                       static_cast<float>(speedStep)));
    for (const auto& modify : modifyMultiply)
        if (modify) m_Multiplier = modify(m_Multiplier);
}

void TrackManager::SupplyClouds() {
    engine::GameObject* root = parallaxRoot.Get();
    if (!root || !m_CurrentThemeData || m_CurrentThemeData->cloudPrefabs.empty()) return;
    const ThemeData& theme = *m_CurrentThemeData;
    const auto& prefabs = theme.cloudPrefabs;
    // An empty entry is drawn again, which never ends when every entry is empty.
    if (std::none_of(prefabs.begin(), prefabs.end(), [](const engine::Template* prefab) { return prefab != nullptr; }))
        return;

    while (_parallaxRootChildren < theme.cloudNumber) {
        float baseZ = 0.0f;
        const engine::GameObject* last = nullptr;
        for (const auto& child : root->children())
            if (!child->isDestroyed()) last = child.get();
        if (last) baseZ = last->transform().position().z + theme.cloudMinimumDistance.z;

        engine::Template* prefab = prefabs[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(prefabs.size())))];
        if (!prefab) continue;  // an empty entry makes nothing; draw again

        engine::GameObject& cloud = m_Pools.GetAsMade(*prefab);
        cloud.SetParent(root, false);
        const float r1 = engine::Random::value();
        const float r2 = engine::Random::value();
        const float r3 = engine::Random::value();
        const float y = theme.cloudMinimumDistance.y + (r1 - 0.5f) * theme.cloudSpread.y;
        const float z = baseZ + (r2 - 0.5f) * theme.cloudSpread.z;
        const float x = theme.cloudMinimumDistance.x + (r3 - 0.5f) * theme.cloudSpread.x;
        cloud.transform().SetLocalPosition(glm::vec3(0, 1, 0) * y + glm::vec3(0, 0, 1) * z + glm::vec3(1, 0, 0) * x);

        const float r4 = engine::Random::value();
        cloud.transform().SetLocalScale(cloud.transform().localScale() * ((r4 - 0.5f) * 0.5f + 1.0f));
        const float r5 = engine::Random::value();
        cloud.transform().SetLocalRotation(glm::angleAxis(glm::radians(r5 * 360.0f), glm::vec3(0, 1, 0)));

        ++_parallaxRootChildren;
    }
}

void TrackManager::MoveClouds(const glm::vec3& runnerBefore, const glm::vec3& pos) {
    engine::GameObject* root = parallaxRoot.Get();
    if (!root || root->children().empty()) return;
    const glm::vec3 shift = glm::dot(pos, pos) > k_FloatingOriginThreshold ? pos : glm::vec3(0.0f);
    const glm::vec3 move = parallaxRatio * (pos - runnerBefore) - shift;
    for (const auto& cloud : root->children()) cloud->transform().Translate(move);
}

void TrackManager::RemoveClouds(float runnerZ) {
    engine::GameObject* root = parallaxRoot.Get();
    if (!root || !m_CurrentThemeData || m_CurrentThemeData->cloudPrefabs.empty()) return;
    for (const auto& cloud : root->children()) {
        if (cloud->isDestroyed()) continue;
        if (cloud->transform().localPosition().z - runnerZ < -50.0f) {
            Release(*cloud);
            --_parallaxRootChildren;
        }
    }
}

void TrackManager::RemovePastSegments(float runnerZ) {
    // Along z, a track that has turned far enough leaves segments "ahead" of the runner that it
    // ran long ago; those would pile up (and be looked at every frame) for the rest of the run.
    while (m_PastSegments.size() > k_MaxPastSegments) {
        if (TrackSegment* oldest = m_PastSegments.front().Get()) oldest->Cleanup();
        m_PastSegments.erase(m_PastSegments.begin());
    }
    for (size_t i = 0; i < m_PastSegments.size();) {
        TrackSegment* past = m_PastSegments[i].Get();
        if (!past) {
            m_PastSegments.erase(m_PastSegments.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Measured from the segment's far end: its start lies a whole segment further back,
        // and a segment longer than the removal distance would vanish from under the camera
        // the moment the runner left it.
        glm::vec3 end;
        glm::quat endRot;
        past->GetPointAt(1.0f, end, endRot);
        if (end.z - runnerZ < k_SegmentRemovalDistance) {
            past->Cleanup();
            m_PastSegments.erase(m_PastSegments.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Segment placement

void TrackManager::ChangeZone() {
    ++m_CurrentZone;
    if (m_CurrentZone >= static_cast<int32_t>(m_CurrentThemeData->zones.size())) m_CurrentZone = 0;
    m_CurrentZoneDistance = 0.0f;
}

bool TrackManager::SpawnNewSegment() {
    if (!m_CurrentThemeData || m_CurrentThemeData->zones.empty()) return false;

    // Move on to the next zone once this one's length has been run.
    if (m_CurrentZoneDistance > static_cast<float>(m_CurrentThemeData->zones[static_cast<size_t>(m_CurrentZone)].length))
        ChangeZone();

    // Template, never the same one twice in a row within the zone.
    const auto& prefabList = m_CurrentThemeData->zones[static_cast<size_t>(m_CurrentZone)].prefabList;
    const int n = static_cast<int>(prefabList.size());
    if (n == 0) return false;
    int i = engine::Random::Range(0, n);
    if (i == m_PreviousSegment) i = (i + 1) % n;
    m_PreviousSegment = i;

    // Copy off screen and compute its length and object roots.
    engine::Template* prefab = prefabList[static_cast<size_t>(i)];
    if (!prefab) return false;
    engine::GameObject& copy = m_Pools.Get(*prefab, _offScreenSpawnPos, k_NoRotation);
    TrackSegment* segment = copy.GetComponent<TrackSegment>();
    if (!segment) {
        engine::Log::Error("TrackManager: segment template '" + prefab->name() + "' has no TrackSegment");
        world().Destroy(copy);
        return false;
    }
    segment->OnMyEnable();

    // Anchor: the end of the track, or the manager itself for the first segment.
    glm::vec3 anchorPos = transform().position();
    glm::quat anchorRot = transform().rotation();
    if (!m_Segments.empty())
        if (TrackSegment* last = m_Segments.back().Get()) last->GetPointAt(1.0f, anchorPos, anchorRot);

    // Fit its path's start onto the anchor.
    copy.transform().SetRotation(anchorRot);
    glm::vec3 start;
    glm::quat startRot;
    segment->GetPointAt(0.0f, start, startRot);
    copy.transform().Translate(anchorPos - start);

    // The segment reads the run through its manager.
    segment->manager = this;

    // Mirror at random; what goes under objectRoot stays unmirrored.
    const float mirror = engine::Random::value();
    copy.transform().SetLocalScale(mirror > 0.5f ? glm::vec3(-1.0f, 1.0f, 1.0f) : glm::vec3(1.0f));
    if (engine::GameObject* objectRoot = segment->objectRoot.Get())
        objectRoot->transform().SetLocalScale(glm::vec3(1.0f / copy.transform().localScale().x, 1.0f, 1.0f));

    // The first segments of a run carry nothing.
    if (m_SafeSegementLeft > 0)
        --m_SafeSegementLeft;
    else
        SpawnObstacle(*segment);

    // Join the end of the track, show it and tell whoever listens.
    m_Segments.emplace_back(segment);
    copy.SetActive(true);
    if (newSegmentCreated) newSegmentCreated(*segment);
    return true;
}

void TrackManager::SpawnObstacle(TrackSegment& segment) {
    // One template drawn for each position; the obstacle's own draws follow its template's.
    const auto& possible = segment.possibleObstacles;
    if (!possible.empty()) {
        const int count = static_cast<int>(possible.size());
        for (const float t : segment.obstaclePositions) {
            engine::Template* chosen = possible[static_cast<size_t>(engine::Random::Range(0, count))];
            // An empty entry, or a template that is no obstacle, places nothing.
            Obstacle* obstacle = chosen ? chosen->PrototypeComponent<Obstacle>() : nullptr;
            if (obstacle) obstacle->Spawn(segment, t);
        }
    }
    SpawnCoinAndPowerup(segment);
}

float TrackManager::PowerupChance(float secondsWithout) {
    constexpr float k_PowerupChancePerSecond = 0.5f * 0.001f;
    return std::clamp(std::floor(secondsWithout) * k_PowerupChancePerSecond, 0.0f, 1.0f);
}

float TrackManager::PremiumChance(float secondsWithout) {
    constexpr float k_PremiumChancePerSecond = 0.5f * 0.0001f;
    return std::clamp(std::floor(secondsWithout) * k_PremiumChancePerSecond, 0.0f, 1.0f);
}

void TrackManager::SpawnCoinAndPowerup(TrackSegment& segment) {
    constexpr int k_LaneCount = 3;
    constexpr float k_LaneTestRadius = 0.4f;
    constexpr uint32_t k_LaneTestMask = 1u << Layers::k_Obstacle;

    int lane = engine::Random::Range(0, k_LaneCount);

    const float length = segment.worldLength();
    if (!(length > 0.0f)) return;

    // The chances grow with the time since the last one was laid; fixed for this segment, but
    // each drops to nothing once its item lies on it. Without a catalogue there is nothing to draw.
    const std::vector<engine::Template*>* powerups = consumableDatabase ? &consumableDatabase->consumbales : nullptr;
    const bool anyPowerup = powerups && !powerups->empty();
    float powerupChance = anyPowerup ? PowerupChance(m_TimeSincePowerup) : 0.0f;
    float premiumChance = PremiumChance(m_TimeSinceLastPremium);

    engine::GameObject& segmentObject = segment.gameObject();
    engine::GameObject* collectibles = segment.collectibleTransform.Get();
    for (float d = 0.0f; d < length; d += k_CollectibleSpacing) {
        glm::vec3 p;
        glm::quat rot;
        segment.GetPointAt(d / length, p, rot);
        const glm::vec3 right = rot * glm::vec3(1.0f, 0.0f, 0.0f);
        auto lanePosition = [&](int k) { return p + right * (laneOffset * static_cast<float>(k - 1)); };

        // The line steps aside for obstacles; with every lane blocked this distance stays empty
        // and the line goes on in its lane.
        const int startLane = lane;
        bool blocked = false;
        while (engine::Physics::CheckSphere(lanePosition(lane), k_LaneTestRadius, k_LaneTestMask)) {
            lane = (lane + 1) % k_LaneCount;
            if (lane == startLane) {
                blocked = true;
                break;
            }
        }
        if (blocked) continue;
        const glm::vec3 q = lanePosition(lane);

        if (engine::Random::value() < powerupChance) {
            const int index = engine::Random::Range(0, static_cast<int>(powerups->size()));
            engine::Template* powerup = (*powerups)[static_cast<size_t>(index)];
            const Consumable* kind = powerup ? powerup->PrototypeComponent<Consumable>() : nullptr;
            // A kind the track may not lay leaves its place empty, and the clock runs on.
            if (kind && kind->canBeSpawned) {
                m_TimeSincePowerup = 0.0f;
                powerupChance = 0.0f;
                m_Pools.Get(*powerup, q, rot, segmentObject);
            }
        } else if (engine::Random::value() < premiumChance) {
            m_TimeSinceLastPremium = 0.0f;
            premiumChance = 0.0f;
            if (engine::Template* premium = m_CurrentThemeData->premiumCollectible)
                m_Pools.Get(*premium, q, rot, segmentObject);
        } else if (Pooler* pool = Coin::coinPool()) {
            engine::GameObject& coin = pool->Get(q, rot);
            coin.SetParent(collectibles ? collectibles : &segmentObject, true);
        }
    }
}

void TrackManager::WarmPools() {
    const ThemeData& theme = *m_CurrentThemeData;
    // How many copies of each template a run holds at once, at most: the counts grow with
    // each template found, and the largest need wins.
    struct Wanted {
        engine::Template* original;
        int count;
        bool isSegment;
    };
    std::vector<Wanted> wanted;
    auto find = [&wanted](engine::Template* original) -> Wanted* {
        for (Wanted& known : wanted)
            if (known.original == original) return &known;
        return nullptr;
    };
    auto want = [&](engine::Template* original, int count) {
        if (!original || count <= 0) return;
        if (Wanted* known = find(original))
            known->count = std::max(known->count, count);
        else
            wanted.push_back({original, count, false});
    };

    // Coins: a line along every segment held, on top of the pool's first copies.
    int mostCollectiblePositions = 0;
    for (const ThemeZone& zone : theme.zones)
        for (engine::Template* prefab : zone.prefabList)
            if (TrackSegment* segment = prefab ? prefab->PrototypeComponent<TrackSegment>() : nullptr) {
                segment->UpdateWorldLength();
                mostCollectiblePositions = std::max(mostCollectiblePositions, static_cast<int>(std::ceil(segment->worldLength() / k_CollectibleSpacing)));
            }
    if (Pooler* coins = Coin::coinPool()) coins->Warm(std::max(k_StartingCoinPoolSize, k_PooledSegmentCount * mostCollectiblePositions));

    // Segments: never the same template twice in a row within a zone, so one of a zone of
    // several fills at most every other place of the track; one in two zones may meet itself
    // where they join.
    int mostObstaclePositions = 0;
    for (const ThemeZone& zone : theme.zones) {
        const int perTemplate = zone.prefabList.size() == 1 ? k_PooledSegmentCount : (k_PooledSegmentCount + 1) / 2;
        for (engine::Template* prefab : zone.prefabList) {
            if (!prefab) continue;
            if (Wanted* known = find(prefab))
                known->count = std::min(known->count + perTemplate, static_cast<int>(k_PooledSegmentCount));
            else
                wanted.push_back({prefab, perTemplate, true});
            const TrackSegment* segment = prefab ? prefab->PrototypeComponent<TrackSegment>() : nullptr;
            if (segment) mostObstaclePositions = std::max(mostObstaclePositions, static_cast<int>(segment->obstaclePositions.size()));
        }
    }
    // Obstacles: every position of every segment held could draw the same one.
    for (const ThemeZone& zone : theme.zones)
        for (engine::Template* prefab : zone.prefabList) {
            const TrackSegment* segment = prefab ? prefab->PrototypeComponent<TrackSegment>() : nullptr;
            if (!segment) continue;
            for (engine::Template* possible : segment->possibleObstacles) {
                const Obstacle* obstacle = possible ? possible->PrototypeComponent<Obstacle>() : nullptr;
                if (obstacle) want(possible, k_PooledSegmentCount * mostObstaclePositions * obstacle->maxCopiesPerSpawn());
            }
        }
    // Pickups and effects are rare: a few of each, more only when a run needs them.
    want(theme.premiumCollectible, k_PooledPickupCount);
    if (consumableDatabase)
        for (engine::Template* powerup : consumableDatabase->consumbales) {
            want(powerup, k_PooledPickupCount);
            const Consumable* kind = powerup ? powerup->PrototypeComponent<Consumable>() : nullptr;
            if (kind) want(kind->activatedParticle, k_PooledEffectCount);
        }
    for (engine::Template* cloud : theme.cloudPrefabs) want(cloud, theme.cloudNumber);

    const Pooler::Prepare prepareSegment = [](engine::GameObject& copy) {
        if (TrackSegment* segment = copy.GetComponent<TrackSegment>()) segment->PrepareForPool();
    };
    for (const Wanted& each : wanted) m_Pools.Warm(*each.original, each.count, each.isSegment ? prepareSegment : Pooler::Prepare{});
}

void TrackManager::ApplyThemeLook() {
    if (engine::MeshFilter* sky = skyMeshFilter.Get()) sky->SetMesh(m_CurrentThemeData->skyMesh);
    auto& settings = world().System<engine::RenderSettings>();
    settings.fogColor = m_CurrentThemeData->fogColor;
    settings.fogMode = engine::RenderSettings::FogMode::Linear;
    settings.fogStartDistance = m_CurrentThemeData->fogStart;
    settings.fogEndDistance = m_CurrentThemeData->fogEnd;
    settings.skyColor = m_CurrentThemeData->skyColor;
    settings.fog = true;
}

// ---------------------------------------------------------------------------------------------
// What the missions read

int TrackManager::runnerCoins() const {
    const CharacterInputController* controller = characterController.Get();
    return controller ? controller->coins() : 0;
}

bool TrackManager::isJumping() const {
    const CharacterInputController* controller = characterController.Get();
    return controller && controller->isJumping();
}

bool TrackManager::isSliding() const {
    const CharacterInputController* controller = characterController.Get();
    return controller && controller->isSliding();
}

glm::vec3 TrackManager::runnerRootPosition() const {
    const CharacterInputController* controller = characterController.Get();
    return controller ? controller->transform().position() : glm::vec3(0.0f);
}

glm::vec3 TrackManager::runnerColliderSize() const {
    const CharacterInputController* controller = characterController.Get();
    const CharacterCollider* collider = controller ? controller->characterCollider.Get() : nullptr;
    return collider ? collider->boxSize() : glm::vec3(0.0f);
}

int TrackManager::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, std::span<OverlapHit> hits) const {
    // Only the obstacle layer: coins and the runner's own box under a jump must not take the
    // few slots a barrier needs.
    std::array<engine::Collider*, k_OverlapHitCapacity> found{};
    const size_t room = std::min(hits.size(), found.size());
    const int count = engine::Physics::OverlapBox(center, halfExtents, glm::quat(1, 0, 0, 0), 1u << Layers::k_Obstacle,
                                                  std::span<engine::Collider*>(found.data(), room));
    for (int i = 0; i < count; ++i) {
        Obstacle* obstacle = found[static_cast<size_t>(i)]->GetComponent<Obstacle>();
        hits[static_cast<size_t>(i)] =
            OverlapHit{obstacle, obstacle && obstacle->spansAllLanes(), obstacle ? obstacle->placement() : 0};
    }
    return count;
}

}  // namespace game
