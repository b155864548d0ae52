#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "game/Replay/RunTrace.h"

namespace game {

class TrackManager;

// The ghost of the best run, racing beside the player: a see-through copy of the hero's
// meshes and nothing else (no collider, no control, no sound), so it touches nothing of the
// player's world. Each frame it stands where the best run's runner stood at the same run
// frame, taken from the run's trace: as far ahead or behind the player along the track as the
// two distances differ, in its own lane and at its own height, on the segments the player's
// runner is placed on (so it follows the world's shifts back to the origin and its curve).
// It comes after the runner in the frame, so that it reads where this frame put the runner.
// Where the track around the player does not reach it, it is not drawn; once the best run
// is over, it stands where that run ended.
class GhostRunner : public engine::Component {
public:
    static constexpr glm::vec4 k_Tint{0.45f, 0.85f, 1.0f, 0.62f};  // pale blue, see-through
    // Just behind the player the ghost is between the player and the camera: it fades out
    // over these metres, so that it never hides the way ahead.
    static constexpr float k_FadeStart = 0.5f;
    static constexpr float k_FadeLength = 2.0f;
    static constexpr float k_FadedAlpha = 0.08f;

    // Configuration.
    engine::Handle<TrackManager> trackManager;

    // Races the trace from the current run frame on; its body is made on the first race.
    void Race(std::shared_ptr<const RunTrace> trace);
    void Stop();

    bool isRacing() const { return m_Trace != nullptr; }
    // Drawn this frame (racing, and on the track around the player).
    bool isShown() const;
    // The best run's distance at the run frame the ghost stands at.
    float ghostDistance() const { return m_Distance; }
    // The player's distance less the ghost's: above 0 the player leads.
    float lead() const { return m_Lead; }
    // The best run was over by this frame: the ghost stands where it ended.
    bool hasFinished() const { return m_Finished; }
    // The body, for reading where the ghost stands; null before the first race.
    engine::GameObject* body() const { return m_Body.Get(); }
    // How see-through the body is drawn now (the tint's alpha, less when it is just behind).
    float alpha() const { return m_Alpha; }
    // The alpha for a lead: full from beside the player on ahead, fading just behind.
    static float AlphaFor(float lead);

    // The marker beside the distance: "+12m" when the player leads by 12 metres, "-5m" when
    // the ghost does (whole metres, rounded).
    static std::string LeadText(float lead);

protected:
    void OnUpdate() override;

private:
    void BuildBody();
    // The point `along` the track from the runner's place on its segment, over the segments
    // ahead and behind; false past the ends of the track laid.
    bool PointOnTrack(const TrackManager& track, float along, glm::vec3& pos, glm::quat& rot) const;
    void Place();

    std::shared_ptr<const RunTrace> m_Trace;
    engine::Handle<engine::GameObject> m_Body;
    std::vector<engine::MaterialPtr> m_Materials;  // the body's own, faded together
    float m_Alpha = k_Tint.a;
    float m_Distance = 0.0f;
    float m_Lead = 0.0f;
    bool m_Finished = false;
};

}  // namespace game
