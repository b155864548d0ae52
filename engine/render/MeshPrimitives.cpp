#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace engine {

namespace {

constexpr float k_Tau = 2.0f * std::numbers::pi_v<float>;

MeshPtr Finish(MeshPtr mesh) {
    mesh->RecalculateBounds();
    return mesh;
}

// How far inside a circle of `radius` the sides of a regular polygon with corners on it reach.
float PolygonGap(float radius, int sides) { return radius * (1.0f - std::cos(std::numbers::pi_v<float> / static_cast<float>(sides))); }

// How far inside a sphere of `radius` around the origin the flat faces of a mesh whose corners
// lie on it reach: the radius less the distance of the nearest face's plane.
float InscribedGap(const Mesh& mesh, float radius) {
    float nearest = radius;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]],
                        c = mesh.positions[mesh.indices[i + 2]];
        const glm::vec3 normal = glm::cross(b - a, c - a);
        const float length = glm::length(normal);
        if (length > 0.0f) nearest = std::min(nearest, std::abs(glm::dot(normal, a)) / length);
    }
    return radius - nearest;
}

// False for a triangle squashed to a line or a point (up to float rounding: sin(pi) is not 0).
bool HasArea(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 ab = b - a, ac = c - a;
    return glm::length(glm::cross(ab, ac)) > 1e-6f * (glm::dot(ab, ab) + glm::dot(ac, ac));
}

// A grid of (columns + 1) x (rows + 1) vertices from `point(u, v)`, u and v in [0, 1], with
// triangles facing the side the normals point to.
template <class Point, class Normal>
void AddSurface(Mesh& mesh, int columns, int rows, Point point, Normal normal) {
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const float u = static_cast<float>(c) / columns, v = static_cast<float>(r) / rows;
            mesh.AddVertex(point(u, v), normal(u, v));
        }
    const auto stride = static_cast<uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const uint32_t i00 = base + r * stride + c, i10 = i00 + 1, i01 = i00 + stride, i11 = i01 + 1;
            // Pick the winding from the actual geometry, so every generator is right by construction.
            const glm::vec3 p00 = mesh.positions[i00], p10 = mesh.positions[i10], p11 = mesh.positions[i11],
                            p01 = mesh.positions[i01];
            const glm::vec3 n = mesh.normals[i00] + mesh.normals[i11] + mesh.normals[i10] + mesh.normals[i01];
            // A row at a pole (or a cone's apex) collapses to a point: half its triangles have
            // no area, cost the renderer vertex and setup work and draw nothing. Leave them out.
            const bool outward = glm::dot(glm::cross(p10 - p00, p11 - p00) + glm::cross(p11 - p00, p01 - p00), n) >= 0.0f;
            if (HasArea(p00, p10, p11)) outward ? mesh.AddTriangle(i00, i10, i11) : mesh.AddTriangle(i00, i11, i10);
            if (HasArea(p00, p11, p01)) outward ? mesh.AddTriangle(i00, i11, i01) : mesh.AddTriangle(i00, i01, i11);
        }
}

// A flat disc at height y facing up (+1) or down (-1): its rim's polygon cut into segments - 2
// triangles zig-zagging from one side to the other (a fan from a centre vertex would take two
// more, and a fan from one corner would make slivers).
void AddDisc(Mesh& mesh, float radius, float y, float facing, int segments) {
    const glm::vec3 normal(0, facing, 0);
    const auto first = static_cast<uint32_t>(mesh.positions.size());
    for (int s = 0; s < segments; ++s) {
        const float a = k_Tau * static_cast<float>(s) / static_cast<float>(segments);
        mesh.AddVertex({radius * std::cos(a), y, radius * std::sin(a)}, normal);
    }
    auto triangle = [&](int i, int j, int k) {
        const uint32_t a = first + static_cast<uint32_t>(i), b = first + static_cast<uint32_t>(j),
                       c = first + static_cast<uint32_t>(k);
        const glm::vec3 pa = mesh.positions[a];
        const glm::vec3 cross = glm::cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
        glm::dot(cross, normal) >= 0.0f ? mesh.AddTriangle(a, b, c) : mesh.AddTriangle(a, c, b);
    };
    // Corners 0, 1, n-1, 2, n-2, ...: each triangle takes the next corner from alternate ends.
    int low = 0, high = segments - 1;
    bool fromLow = true;
    while (high - low >= 2) {
        if (fromLow) {
            triangle(low, low + 1, high);
            ++low;
        } else {
            triangle(low, high - 1, high);
            --high;
        }
        fromLow = !fromLow;
    }
}

glm::vec3 OnCircle(float u, float radius, float y) {
    const float a = k_Tau * u;
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

// The unit direction at longitude u (0 to 1 around y) and `polar` radians down from the top.
glm::vec3 OnUnitSphere(float u, float polar) {
    const float a = k_Tau * u;
    return {std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a)};
}

}  // namespace

MeshPtr MeshPrimitives::Box() {
    static const MeshPtr shared = Box(glm::vec3(1.0f));
    return shared;
}

MeshPtr MeshPrimitives::Box(const glm::vec3& size) {
    auto mesh = std::make_shared<Mesh>("Box");
    const glm::vec3 h = size * 0.5f;
    mesh->AddQuad({h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
    mesh->AddQuad({-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-1, 0, 0});
    mesh->AddQuad({-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
    mesh->AddQuad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
    mesh->AddQuad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
    mesh->AddQuad({-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1});
    return Finish(mesh);
}

// The shared round shapes come in several levels of detail, each a little coarser than the
// one before, so that the renderer can draw a crown of a few pixels with a few dozen triangles.
// The finer sphere levels are geodesic: a subdivided icosahedron spreads its triangles evenly,
// where a grid of longitudes and latitudes crowds them at the poles, so the same outline
// takes fewer (180 triangles lie within 1.4 % of the radius, a 16 x 10 grid's 288 within 1.5 %).
MeshPtr MeshPrimitives::Sphere() {
    static const MeshPtr shared = [] {
        MeshPtr mesh = GeodesicSphere(0.5f, 3);
        const MeshPtr levels[] = {GeodesicSphere(0.5f, 2), Sphere(0.5f, 8, 5), Sphere(0.5f, 6, 4), Sphere(0.5f, 4, 3)};
        for (const MeshPtr& coarse : levels) mesh->coarser.push_back({coarse, glm::vec3(InscribedGap(*coarse, 0.5f))});
        return mesh;
    }();
    return shared;
}

MeshPtr MeshPrimitives::GeodesicSphere(float radius, int frequency) {
    auto mesh = std::make_shared<Mesh>("Sphere");
    const int f = std::max(frequency, 1);
    // An icosahedron standing on a corner: the poles, and two rings of five between them.
    std::array<glm::vec3, 12> corners;
    corners[0] = {0.0f, 1.0f, 0.0f};
    corners[11] = {0.0f, -1.0f, 0.0f};
    const float latitude = std::atan(0.5f);
    for (int i = 0; i < 5; ++i) {
        const float upper = k_Tau * static_cast<float>(i) / 5.0f, lower = upper + k_Tau / 10.0f;
        corners[1 + i] = {std::cos(latitude) * std::cos(upper), std::sin(latitude), std::cos(latitude) * std::sin(upper)};
        corners[6 + i] = {std::cos(latitude) * std::cos(lower), -std::sin(latitude), std::cos(latitude) * std::sin(lower)};
    }
    std::vector<std::array<int, 3>> faces;
    for (int i = 0; i < 5; ++i) {
        const int j = (i + 1) % 5;
        faces.push_back({0, 1 + i, 1 + j});
        faces.push_back({1 + i, 6 + i, 1 + j});
        faces.push_back({1 + j, 6 + i, 6 + j});
        faces.push_back({6 + i, 11, 6 + j});
    }
    // A point of a face's lattice is a sum of corners with weights n / f. Written with the
    // corners in order, the point on an edge two faces share is the same key and the same
    // floats from either face, so the faces share its vertex.
    using Weights = std::array<std::pair<int, int>, 3>;  // (corner, n), corners ascending, n = 0 unused
    std::map<Weights, uint32_t> vertices;
    auto vertex = [&](Weights weights) {
        std::sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) {
            return a.second != 0 && (b.second == 0 || a.first < b.first);
        });
        for (auto& [corner, n] : weights)
            if (n == 0) corner = -1;
        if (const auto found = vertices.find(weights); found != vertices.end()) return found->second;
        glm::vec3 sum(0.0f);
        for (const auto& [corner, n] : weights)
            if (n != 0) sum += corners[static_cast<size_t>(corner)] * (static_cast<float>(n) / static_cast<float>(f));
        const glm::vec3 direction = glm::normalize(sum);
        const uint32_t index = mesh->AddVertex(direction * radius, direction);
        vertices.emplace(weights, index);
        return index;
    };
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3 pa = mesh->positions[a], pb = mesh->positions[b], pc = mesh->positions[c];
        glm::dot(glm::cross(pb - pa, pc - pa), pa + pb + pc) >= 0.0f ? mesh->AddTriangle(a, b, c) : mesh->AddTriangle(a, c, b);
    };
    for (const auto& [a, b, c] : faces) {
        auto at = [&](int i, int j) { return vertex({{{a, f - i - j}, {b, i}, {c, j}}}); };
        for (int i = 0; i < f; ++i)
            for (int j = 0; i + j < f; ++j) {
                triangle(at(i, j), at(i + 1, j), at(i, j + 1));
                if (i + j + 1 < f) triangle(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }
    return Finish(mesh);
}

MeshPtr MeshPrimitives::Sphere(float radius, int segments, int rings) {
    auto mesh = std::make_shared<Mesh>("Sphere");
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    auto direction = [](float u, float v) { return OnUnitSphere(u, std::numbers::pi_v<float> * v); };
    AddSurface(*mesh, segments, rings, [&](float u, float v) { return direction(u, v) * radius; }, direction);
    return Finish(mesh);
}

MeshPtr MeshPrimitives::Cylinder() {
    static const MeshPtr shared = [] {
        MeshPtr mesh = Cylinder(0.5f, 2.0f, 16);
        // Fewer sides move the outline across the axis only.
        for (const int segments : {10, 6, 4}) {
            const float gap = PolygonGap(0.5f, segments);
            mesh->coarser.push_back({Cylinder(0.5f, 2.0f, segments), glm::vec3(gap, 0.0f, gap)});
        }
        return mesh;
    }();
    return shared;
}

MeshPtr MeshPrimitives::Cylinder(float radius, float height, int segments) {
    auto mesh = std::make_shared<Mesh>("Cylinder");
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    AddSurface(
        *mesh, segments, 1, [&](float u, float v) { return OnCircle(u, radius, h - v * height); },
        [](float u, float) { return OnCircle(u, 1.0f, 0.0f); });
    AddDisc(*mesh, radius, h, 1.0f, segments);
    AddDisc(*mesh, radius, -h, -1.0f, segments);
    return Finish(mesh);
}

MeshPtr MeshPrimitives::Capsule() {
    static const MeshPtr shared = [] {
        MeshPtr mesh = Capsule(0.5f, 2.0f, 16, 4);
        constexpr std::pair<int, int> k_Levels[] = {{10, 3}, {6, 2}};
        for (const auto& [segments, rings] : k_Levels) {
            // The caps are the halves of a sphere of twice the rings; the body is a polygon across.
            const float gap = std::max(PolygonGap(0.5f, segments), InscribedGap(*Sphere(0.5f, segments, 2 * rings), 0.5f));
            mesh->coarser.push_back({Capsule(0.5f, 2.0f, segments, rings), glm::vec3(gap)});
        }
        return mesh;
    }();
    return shared;
}

MeshPtr MeshPrimitives::Capsule(float radius, float height, int segments, int rings) {
    auto mesh = std::make_shared<Mesh>("Capsule");
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    const float body = std::max(height - 2.0f * radius, 0.0f) * 0.5f;
    const float halfPi = std::numbers::pi_v<float> * 0.5f;
    // Top cap, body, bottom cap: one surface each, v running downwards.
    auto cap = [&](float top, float sign) {
        auto direction = [=](float u, float v) { return OnUnitSphere(u, sign > 0 ? halfPi * v : halfPi + halfPi * v); };
        AddSurface(
            *mesh, segments, rings, [&](float u, float v) { return direction(u, v) * radius + glm::vec3(0, top, 0); }, direction);
    };
    cap(body, 1.0f);
    AddSurface(
        *mesh, segments, 1, [&](float u, float v) { return OnCircle(u, radius, body - v * 2.0f * body); },
        [](float u, float) { return OnCircle(u, 1.0f, 0.0f); });
    cap(-body, -1.0f);
    return Finish(mesh);
}

MeshPtr MeshPrimitives::Plane() {
    static const MeshPtr shared = Plane(10.0f, 10.0f, 1, 1);
    return shared;
}

MeshPtr MeshPrimitives::Plane(float width, float depth, int cellsX, int cellsZ) {
    auto mesh = std::make_shared<Mesh>("Plane");
    AddSurface(
        *mesh, std::max(cellsX, 1), std::max(cellsZ, 1),
        [&](float u, float v) { return glm::vec3((u - 0.5f) * width, 0.0f, (v - 0.5f) * depth); },
        [](float, float) { return glm::vec3(0, 1, 0); });
    return Finish(mesh);
}

MeshPtr MeshPrimitives::Cone() {
    static const MeshPtr shared = [] {
        MeshPtr mesh = Cone(0.5f, 1.0f, 12);
        // The outline is the apex and the base's polygon: fewer sides move it across the axis only.
        for (const int segments : {8, 6, 4}) {
            const float gap = PolygonGap(0.5f, segments);
            mesh->coarser.push_back({Cone(0.5f, 1.0f, segments), glm::vec3(gap, 0.0f, gap)});
        }
        return mesh;
    }();
    return shared;
}

MeshPtr MeshPrimitives::Cone(float radius, float height, int segments) {
    auto mesh = std::make_shared<Mesh>("Cone");
    segments = std::max(segments, 3);
    const float slope = radius / height;
    auto normal = [&](float u, float) {
        const glm::vec3 side = OnCircle(u, 1.0f, 0.0f);
        return glm::normalize(glm::vec3(side.x, slope, side.z));
    };
    // The apex row is a ring of coincident points, so each side triangle gets its own normal.
    AddSurface(*mesh, segments, 1, [&](float u, float v) { return OnCircle(u, radius * v, height * (1.0f - v)); }, normal);
    AddDisc(*mesh, radius, 0.0f, -1.0f, segments);
    return Finish(mesh);
}

MeshPtr MeshPrimitives::Torus() {
    static const MeshPtr shared = [] {
        const float ring = 0.5f, tube = 0.15f;
        MeshPtr mesh = Torus(ring, tube, 24, 10);
        constexpr std::pair<int, int> k_Levels[] = {{16, 7}, {10, 5}};
        for (const auto& [ringSegments, tubeSegments] : k_Levels) {
            // The tube's polygon moves the outline every way; the ring's moves its outer edge across the axis.
            const float tubeGap = PolygonGap(tube, tubeSegments);
            const float across = PolygonGap(ring + tube, ringSegments) + tubeGap;
            mesh->coarser.push_back({Torus(ring, tube, ringSegments, tubeSegments), glm::vec3(across, tubeGap, across)});
        }
        return mesh;
    }();
    return shared;
}

MeshPtr MeshPrimitives::Torus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments) {
    auto mesh = std::make_shared<Mesh>("Torus");
    ringSegments = std::max(ringSegments, 3);
    tubeSegments = std::max(tubeSegments, 3);
    auto normal = [](float u, float v) {
        const glm::vec3 out = OnCircle(u, 1.0f, 0.0f);
        const float b = k_Tau * v;
        return out * std::cos(b) + glm::vec3(0, std::sin(b), 0);
    };
    AddSurface(
        *mesh, ringSegments, tubeSegments,
        [&](float u, float v) { return OnCircle(u, ringRadius, 0.0f) + normal(u, v) * tubeRadius; }, normal);
    return Finish(mesh);
}

MeshPtr MeshPrimitives::SkyDome(float radius, const glm::vec4& horizon, const glm::vec4& zenith) {
    auto mesh = std::make_shared<Mesh>("Sky");
    const int segments = 24, rings = 8;
    // A hemisphere down to just below the horizon (the camera rides a little above the dome's
    // centre), normals pointing in: seen from inside. Lower would only shade pixels the ground
    // hides.
    auto direction = [](float u, float v) { return OnUnitSphere(u, (std::numbers::pi_v<float> * 0.52f) * v); };
    AddSurface(*mesh, segments, rings, [&](float u, float v) { return direction(u, v) * radius; },
               [&](float u, float v) { return -direction(u, v); });
    mesh->colors.resize(mesh->positions.size());
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const float up = std::clamp(mesh->positions[i].y / radius, 0.0f, 1.0f);
        mesh->colors[i] = glm::mix(horizon, zenith, std::sqrt(up));
    }
    return Finish(mesh);
}

}  // namespace engine
