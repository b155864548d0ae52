#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace game {

class TrackSegment;

// The base of every obstacle kind, on the root of an obstacle template whose colliders lie on
// the obstacle layer. The track calls Spawn on the template's own component (its prototype),
// which copies the template onto a segment; the runner calls Impacted on the copy it hit.
class Obstacle : public engine::Component {
public:
    // Called by Spawn on a new copy (the patrolling obstacle and the missile); nothing here.
    virtual void Setup() {}
    // Copies the template onto `segment` at fraction `t` of its path, under its objectRoot.
    virtual void Spawn(TrackSegment& segment, float t) = 0;
    // The runner ran into this copy (its collider is already off): the impact clip and sound.
    virtual void Impacted();

    // Whether the obstacle is a barrier across all three lanes, the only kind a barrier-jump
    // mission counts.
    virtual bool spansAllLanes() const { return false; }
    // The name of the concrete kind ("SimpleBarricade", "Missile" ...), as the death record keeps it.
    virtual std::string_view kindName() const = 0;
    // The most copies one Spawn makes, for sizing the run's pools.
    virtual int maxCopiesPerSpawn() const { return 1; }

    // A copy going back to its pool: puts every bit of its state back as a new copy has it
    // (collider on again, sound stopped, animations at their start, the model standing).
    virtual void ResetForReuse();
    // Tells this placement of the copy from its earlier ones: a pooled copy laid again is
    // another obstacle to whoever counts them.
    uint64_t placement() const { return m_Placement; }

    // Configuration.
    std::shared_ptr<const engine::AudioClip> impactedSound;
    engine::Template* sourceTemplate = nullptr;  // the template this object is built from; Spawn copies it

protected:
    // A copy of the template at the path point `pos`, `rot`, moved `lane` lanes to its right
    // and made a child of the segment's objectRoot keeping its world placement; null without
    // a template. The copy's own obstacle component is returned.
    Obstacle* PlaceCopy(TrackSegment& segment, const glm::vec3& pos, const glm::quat& rot, int lane) const;
    // The track manager's lane offset for the segment (1 when it has no manager yet).
    static float LaneOffsetOf(const TrackSegment& segment);

private:
    uint64_t m_Placement = 0;
    static inline uint64_t s_LastPlacement = 0;
};

}  // namespace game
