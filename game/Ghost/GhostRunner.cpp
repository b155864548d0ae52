/*
 * Races a recorded run beside the player as a see-through copy of the hero. Race takes the trace
 * and builds the body if there is none; Place, called there and on every update, reads the trace
 * at the runner's current frame and turns the gap between the two into a point on the track. The
 * ghost thus goes by the runner's frame count, not by a clock of its own. The body is hidden when
 * that point falls outside the segments the track holds.
 */
#include "game/Ghost/GhostRunner.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"

namespace game {

namespace {

using GhostMaterials = std::map<const engine::Material*, engine::MaterialPtr>;

// The hero's colour washed toward the ghost's tint, see-through.
engine::MaterialPtr GhostMaterial(const engine::MaterialPtr& source, GhostMaterials& made) {
    // One ghost material per source, so meshes that shared a material still share one and a fade
    // has fewer to change; a null source gets an entry as well.
    auto& ghost = made[source.get()];
    if (ghost) return ghost;
    const glm::vec3 own = source ? glm::vec3(source->color) : glm::vec3(1.0f);
    // Keeps 40% of the hero's own colour: a channel of 1.0 against a tint of 0.5 becomes 0.7.
    const glm::vec3 washed = glm::mix(own, glm::vec3(GhostRunner::k_Tint), 0.6f);
    ghost = engine::Material::Create(glm::vec4(washed, GhostRunner::k_Tint.a),
                                     (source ? source->name() : std::string("Hero")) + " (ghost)");
    if (source) ghost->lit = source->lit;
    return ghost;
}

// Copies the shown meshes of `from` and its shown children under `to`, placement and all.
void CopyMeshes(const engine::GameObject& from, engine::GameObject& to, GhostMaterials& materials) {
    const auto* filter = from.GetComponent<engine::MeshFilter>();
    const auto* renderer = from.GetComponent<engine::MeshRenderer>();
    if (filter && renderer && filter->mesh()) {
        to.AddComponent<engine::MeshFilter>(filter->mesh());
        to.AddComponent<engine::MeshRenderer>(GhostMaterial(renderer->material(), materials));
    }
    for (const auto& child : from.children()) {
        if (!child->activeSelf() || child->isDestroyed()) continue;
        engine::GameObject& copy = to.CreateChild(child->name());
        copy.SetLayer(child->layer());
        const engine::Transform& place = child->transform();
        copy.transform().SetLocalPositionAndRotation(place.localPosition(), place.localRotation());
        copy.transform().SetLocalScale(place.localScale());
        CopyMeshes(*child, copy, materials);
    }
}

}  // namespace

std::string GhostRunner::LeadText(float lead) {
    // lround takes halves away from zero, which matches the sign test below: -0.5 gives "-1m",
    // while -0.4 gives "+0m" and not "-0m".
    const long metres = std::lround(std::fabs(lead));
    return (lead <= -0.5f ? "-" : "+") + std::to_string(metres) + "m";
}

void GhostRunner::Race(std::shared_ptr<const RunTrace> trace) {
    m_Trace = std::move(trace);
    m_Distance = 0.0f;
    m_Lead = 0.0f;
    m_Finished = false;
    if (!m_Trace) {
        Stop();
        return;
    }
    if (!m_Body) BuildBody();
    Place();
}

void GhostRunner::Stop() {
    m_Trace.reset();
    m_Finished = false;
    if (engine::GameObject* shown = m_Body.Get()) shown->SetActive(false);
}

bool GhostRunner::isShown() const {
    const engine::GameObject* shown = m_Body.Get();
    return m_Trace && shown && shown->activeSelf();
}

void GhostRunner::BuildBody() {
    const TrackManager* track = trackManager.Get();
    engine::GameObject& body = gameObject().CreateChild("GhostBody");
    m_Body = &body;
    body.SetActive(false);
    if (!track || !track->QuillanCharacter) return;
    GhostMaterials materials;
    CopyMeshes(track->QuillanCharacter->Prototype(), body, materials);
    for (auto& [source, material] : materials) m_Materials.push_back(material);
    // Matches the alpha the new materials start with, so Place writes to them only once the fade
    // moves away from it.
    m_Alpha = k_Tint.a;
}

float GhostRunner::AlphaFor(float lead) {
    // Zero up to k_FadeStart, rising to one over k_FadeLength; halfway along, the alpha lies
    // midway between k_Tint.a and k_FadedAlpha.
    const float behind = std::clamp((lead - k_FadeStart) / k_FadeLength, 0.0f, 1.0f);
    return k_Tint.a + (k_FadedAlpha - k_Tint.a) * behind;
}

void GhostRunner::OnUpdate() { Place(); }

bool GhostRunner::PointOnTrack(const TrackManager& track, float along, glm::vec3& pos, glm::quat& rot) const {
    const auto& ahead = track.segments();
    if (along >= 0.0f) {
        for (const auto& handle : ahead) {
            const TrackSegment* segment = handle.Get();
            if (!segment) return false;
            // The distance counts from the start of the first segment: with segments 20 long, 25
            // passes the first and lands 5 into the second.
            if (along <= segment->worldLength()) {
                segment->GetPointAtInWorldUnit(along, pos, rot);
                return true;
            }
            along -= segment->worldLength();
        }
        return false;
    }
    const auto& behind = track.pastSegments();
    // A negative distance walks back from the last of the past segments: -6 plus a length of 20 is
    // a point 14 into it.
    for (auto it = behind.rbegin(); it != behind.rend(); ++it) {
        const TrackSegment* segment = it->Get();
        if (!segment) return false;
        along += segment->worldLength();
        if (along >= 0.0f) {
            segment->GetPointAtInWorldUnit(along, pos, rot);
            return true;
        }
    }
    return false;
}

void GhostRunner::Place() {
    engine::GameObject* shown = m_Body.Get();
    const TrackManager* track = trackManager.Get();
    const CharacterInputController* runner = track ? track->characterController.Get() : nullptr;
    if (!m_Trace || !shown || !runner) return;
    const uint32_t frame = runner->runFrame();
    const RunTrace::Point ghost = m_Trace->At(frame);
    m_Finished = frame >= m_Trace->lastFrame();
    m_Distance = ghost.distance;
    // Positive when the player is ahead. At 130 against a ghost at 120 the lead is 10; if the
    // player is 4 into the current segment, the ghost's point is 4 - 10 = -6, behind its start.
    m_Lead = track->worldDistance() - ghost.distance;
    glm::vec3 pos;
    glm::quat rot;
    const bool onTrack = track->isLoaded && !track->segments().empty() &&
                         PointOnTrack(*track, track->currentSegmentDistance() - m_Lead, pos, rot);
    // Multiplying by rot turns the sideways and height offsets into the track's own directions at
    // that point, so they hold through bends.
    if (onTrack) shown->transform().SetPositionAndRotation(pos + rot * glm::vec3(ghost.lateral, ghost.height, 0.0f), rot);
    if (const float alpha = AlphaFor(m_Lead); alpha != m_Alpha) {
        m_Alpha = alpha;
        for (const engine::MaterialPtr& material : m_Materials) material->color.a = alpha;
    }
    if (shown->activeSelf() != onTrack) shown->SetActive(onTrack);
}

}  // namespace game
