#pragma once

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace engine {

// The primitive shapes every scene is built from, in object space around the origin.
// The no-argument forms hand out one shared mesh per shape, so that every box of a run is
// the same mesh and the renderer draws them all in one instanced call; do not edit those.
// The forms with arguments build a fresh mesh each time. The shared round ones carry coarser
// versions (`Mesh::coarser`) for when they are small on screen.
class MeshPrimitives {
public:
    // A 1 x 1 x 1 cube with flat faces.
    static MeshPtr Box();
    static MeshPtr Box(const glm::vec3& size);
    // Radius 0.5.
    static MeshPtr Sphere();
    static MeshPtr Sphere(float radius, int segments, int rings);
    // A subdivided icosahedron: each of its 20 faces cut into frequency^2 triangles.
    static MeshPtr GeodesicSphere(float radius, int frequency);
    // Radius 0.5, height 2, along y.
    static MeshPtr Cylinder();
    static MeshPtr Cylinder(float radius, float height, int segments);
    // Radius 0.5, total height 2 (the two half spheres included), along y.
    static MeshPtr Capsule();
    static MeshPtr Capsule(float radius, float height, int segments, int rings);
    // A 10 x 10 square in the x-z plane facing up.
    static MeshPtr Plane();
    static MeshPtr Plane(float width, float depth, int cellsX, int cellsZ);
    // Base radius 0.5 at y = 0, apex at y = 1.
    static MeshPtr Cone();
    static MeshPtr Cone(float radius, float height, int segments);
    // Ring radius 0.5, tube radius 0.15, in the x-z plane.
    static MeshPtr Torus();
    static MeshPtr Torus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments);
    // A dome seen from inside, shaded from the horizon colour to the zenith colour; the
    // renderer keeps it around the camera.
    static MeshPtr SkyDome(float radius, const glm::vec4& horizon, const glm::vec4& zenith);
};

}  // namespace engine
