#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace game {

class ObjectPools;
class TrackManager;

// One piece of the track: scenery with a path along which the runner moves and on which
// obstacles and collectibles are placed.
class TrackSegment : public engine::Component {
public:
    // Configuration, set on the template.
    engine::Handle<engine::GameObject> pathParent;          // its children, in order, are the path nodes
    std::vector<engine::Template*> possibleObstacles;      // drawn from for each obstacle position
    std::vector<float> obstaclePositions;                  // fractions (0 to 1) of the path

    // Set at placement.
    engine::Handle<TrackManager> manager;
    engine::Handle<engine::GameObject> objectRoot;            // obstacles go under it
    engine::Handle<engine::GameObject> collectibleTransform;  // pooled coins go under it

    // Called right after the template is copied: length and the two object roots. A copy that
    // comes back from its pool keeps its roots, placed again as a new copy's would be.
    void OnMyEnable();
    // Makes the object roots ahead of time on a copy waiting in a pool, with room for all a
    // placement lays on them, so that laying the copy for the first time builds nothing.
    void PrepareForPool();
    void UpdateWorldLength();
    float worldLength() const { return m_WorldLength; }

    // The point of the path at fraction t, spread evenly over the nodes (not over distance).
    void GetPointAt(float t, glm::vec3& pos, glm::quat& rot) const;
    // GetPointAt(wt / worldLength).
    void GetPointAtInWorldUnit(float wt, glm::vec3& pos, glm::quat& rot) const;

    // Hands the segment's coins back to the coin pool and the segment, with what else lies on
    // it, to its manager, which puts it back in the run's pools at the end of the frame
    // (destroys it without a manager).
    void Cleanup();
    // Now: destroys the coins still on the segment and gives what was laid on it (obstacles,
    // power-ups, premium pickups) and then the segment itself back to `pools`, each as a new
    // copy stands.
    void ReturnToPools(ObjectPools& pools);

    size_t pathNodeCount() const;

private:
    void CreateRoots();

    float m_WorldLength = 0.0f;
    // Children the segment has of its own (its template's and the object root); those after
    // them were laid on it.
    size_t m_OwnChildCount = 0;
};

}  // namespace game
