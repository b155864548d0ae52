#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace game {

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

    // Called right after the template is copied: length and the two object roots.
    void OnMyEnable();
    void UpdateWorldLength();
    float worldLength() const { return m_WorldLength; }

    // The point of the path at fraction t, spread evenly over the nodes (not over distance).
    void GetPointAt(float t, glm::vec3& pos, glm::quat& rot) const;
    // GetPointAt(wt / worldLength).
    void GetPointAtInWorldUnit(float wt, glm::vec3& pos, glm::quat& rot) const;

    // Hands the segment's coins back to the coin pool and destroys the segment.
    void Cleanup();

    size_t pathNodeCount() const;

private:
    float m_WorldLength = 0.0f;
};

}  // namespace game
