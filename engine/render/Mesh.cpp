/*
 * Builds and edits triangle meshes in parallel arrays, where one index names a vertex's position,
 * normal and, if present, colour. Adding vertices or triangles leaves the bounds stale until
 * RecalculateBounds, Append or MarkChanged runs, and only MarkChanged raises the version.
 * DetailLevel picks among the coarser meshes by their outline error on screen.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Atomic, so meshes created on different threads still get different ids.
std::atomic<uint64_t> s_NextMeshId{1};
}

Mesh::Mesh(std::string name) : m_Name(std::move(name)), m_Id(s_NextMeshId.fetch_add(1)) {}

uint32_t Mesh::AddVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec4& color) {
    positions.push_back(position);
    normals.push_back(normal);
    // Colours stay empty while every vertex is white. If the third vertex is the first tinted one,
    // two white entries are filled in before its own, keeping one colour per position.
    if (!colors.empty() || color != glm::vec4(1.0f)) {
        colors.resize(positions.size() - 1, glm::vec4(1.0f));
        colors.push_back(color);
    }
    return static_cast<uint32_t>(positions.size() - 1);
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
}

void Mesh::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                   const glm::vec3& normal, const glm::vec4& color) {
    const uint32_t i = AddVertex(a, normal, color);
    AddVertex(b, normal, color);
    AddVertex(c, normal, color);
    AddVertex(d, normal, color);
    // The cross product shows which way a-b-c faces; if that opposes the normal, both triangles
    // swap their last two corners.
    if (glm::dot(glm::cross(b - a, c - a), normal) >= 0.0f) {
        AddTriangle(i, i + 1, i + 2);
        AddTriangle(i, i + 2, i + 3);
    } else {
        AddTriangle(i, i + 2, i + 1);
        AddTriangle(i, i + 3, i + 2);
    }
}

void Mesh::Append(const Mesh& other, const glm::mat4& transform) {
    // Taken before any vertex is added: with 4 vertices already here, the other mesh's index 2
    // becomes 6.
    const auto base = static_cast<uint32_t>(positions.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // which the plain matrix would not.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    if (!other.colors.empty() || !colors.empty()) colors.resize(positions.size(), glm::vec4(1.0f));
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(glm::vec3(transform * glm::vec4(other.positions[i], 1.0f)));
        normals.push_back(i < other.normals.size() ? glm::normalize(normalMatrix * other.normals[i]) : glm::vec3(0, 1, 0));
        if (!colors.empty()) colors.push_back(i < other.colors.size() ? other.colors[i] : glm::vec4(1.0f));
    }
    // A mirroring transform turns the winding inside out; swap two corners to keep it.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        if (mirrored)
            AddTriangle(base + other.indices[i], base + other.indices[i + 2], base + other.indices[i + 1]);
        else
            AddTriangle(base + other.indices[i], base + other.indices[i + 1], base + other.indices[i + 2]);
    }
    RecalculateBounds();
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const glm::vec3& a = positions[indices[i]];
        const glm::vec3& b = positions[indices[i + 1]];
        const glm::vec3& c = positions[indices[i + 2]];
        const glm::vec3 weighted = glm::cross(b - a, c - a);  // length is twice the area
        // Adding the unnormalised cross product lets larger triangles pull a shared vertex's
        // normal harder.
        for (int k = 0; k < 3; ++k) normals[indices[i + k]] += weighted;
    }
    for (auto& n : normals) {
        const float length = glm::length(n);
        // Vertices without triangles, or whose contributions cancel out, point up instead of
        // dividing by zero.
        n = length > 0.0f ? n / length : glm::vec3(0, 1, 0);
    }
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        m_BoundsMin = m_BoundsMax = glm::vec3(0.0f);
        return;
    }
    m_BoundsMin = m_BoundsMax = positions.front();
    for (const auto& p : positions) {
        m_BoundsMin = glm::min(m_BoundsMin, p);
        m_BoundsMax = glm::max(m_BoundsMax, p);
    }
}

size_t Mesh::DetailLevel(const glm::vec3& pixelsPerUnit, float maxPixels) const {
    // Each version is coarser than the one before it: the first that shows too coarse ends the search.
    size_t level = 0;
    for (size_t i = 0; i < coarser.size(); ++i) {
        // With an error of 0.067 and a limit of 1 pixel, 10 pixels per unit gives 0.67 and passes;
        // 20 gives 1.34 and stops.
        const glm::vec3 error = coarser[i].outlineError * pixelsPerUnit;
        if (std::max({error.x, error.y, error.z}) > maxPixels) break;
        level = i + 1;
    }
    return level;
}

void Mesh::MarkChanged() {
    // Normals are not refreshed here, so run RecalculateNormals first if moved positions need new
    // ones.
    RecalculateBounds();
    ++m_Version;
}

}  // namespace engine
