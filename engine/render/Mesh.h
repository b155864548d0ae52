#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/base/Id.h"

namespace engine {

using MeshId = Id<struct MeshTag>;

// Triangle mesh data built in code: positions, normals, vertex colours and a triangle index
// list. Meshes are shared (std::shared_ptr) between every filter that shows them; the renderer
// uploads each mesh once and uploads again only when MarkChanged bumped its version.
class Mesh {
public:
    explicit Mesh(std::string name = "Mesh");

    const std::string& name() const { return m_Name; }

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // one per position; RecalculateNormals fills them
    std::vector<glm::vec4> colors;   // one per position, or empty for white
    std::vector<uint32_t> indices;   // three per triangle, wound so that cross(b - a, c - a) points outward

    // Adds a vertex and returns its index.
    uint32_t AddVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec4& color = glm::vec4(1.0f));
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Adds a flat quad a-b-c-d (in order around its edge) as two triangles wound to face `normal`.
    void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                 const glm::vec3& normal, const glm::vec4& color = glm::vec4(1.0f));
    // Appends another mesh's triangles, placed by `transform`.
    void Append(const Mesh& other, const glm::mat4& transform = glm::mat4(1.0f));

    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    void RecalculateBounds();
    // Call after editing the arrays of a mesh that is already on screen.
    void MarkChanged();

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    const glm::vec3& boundsMin() const { return m_BoundsMin; }
    const glm::vec3& boundsMax() const { return m_BoundsMax; }
    glm::vec3 boundsCenter() const { return (m_BoundsMin + m_BoundsMax) * 0.5f; }
    float boundsRadius() const { return glm::length(m_BoundsMax - m_BoundsMin) * 0.5f; }

    // A coarser version of the same shape and how far its outline may lie inside this mesh's,
    // along each object axis, in object units (a 6-sided cylinder of radius 0.5 for a round
    // one: 0.067 across, 0 along its axis).
    struct Detail {
        std::shared_ptr<Mesh> mesh;
        glm::vec3 outlineError{0.0f};
    };
    // Coarser versions, finest first, which the renderer draws instead when the mesh is small
    // on screen; the shared primitives come with them.
    std::vector<Detail> coarser;
    // Which version to draw when one object unit along x, y and z spans `pixelsPerUnit`
    // pixels on screen: the coarsest whose outline stays within `maxPixels` of this mesh's,
    // as an index (0 this mesh, i its coarser[i - 1]).
    size_t DetailLevel(const glm::vec3& pixelsPerUnit, float maxPixels) const;

    MeshId id() const { return m_Id; }            // unique for the life of the process
    uint64_t version() const { return m_Version; }

private:
    std::string m_Name;
    glm::vec3 m_BoundsMin{0.0f};
    glm::vec3 m_BoundsMax{0.0f};
    MeshId m_Id;
    uint64_t m_Version = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
