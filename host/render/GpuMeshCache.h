#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Mesh.h"
#include "host/render/GlObjects.h"

namespace host {

// One vertex array per mesh on the GPU: positions, normals and colours interleaved, plus
// 32-bit indices. A mesh is uploaded when first drawn and again when its version changes;
// meshes nobody holds any more are dropped by Sweep.
class GpuMeshCache {
public:
    struct GpuMesh {
        std::weak_ptr<engine::Mesh> source;
        uint64_t version = 0;
        GlVertexArray vertexArray;
        GlBuffer vertices;
        GlBuffer indices;
        GLsizei indexCount = 0;
    };

    // Vertex attribute locations shared with the scene shader.
    static constexpr GLuint k_PositionAttribute = 0;
    static constexpr GLuint k_NormalAttribute = 1;
    static constexpr GLuint k_ColorAttribute = 2;

    // The GPU copy of `mesh`, uploaded if needed. The mesh's vertex array is left bound.
    GpuMesh& Bind(const std::shared_ptr<engine::Mesh>& mesh);
    // Frees the copies of meshes that no longer exist.
    void Sweep();
    size_t size() const { return m_Meshes.size(); }

private:
    void Upload(GpuMesh& gpu, const engine::Mesh& mesh);

    std::unordered_map<engine::MeshId, GpuMesh> m_Meshes;
    std::vector<uint8_t> m_Staging;                  // reused between uploads
};

}  // namespace host
