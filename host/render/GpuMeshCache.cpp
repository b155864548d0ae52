/*
 * Keeps an interleaved GPU copy of each engine mesh, keyed by mesh id, and refreshes it when the
 * mesh's version differs from the stored one. Bind sets up the vertex layout once per entry, then
 * calls Upload, which relies on that vertex array still being bound. Entries hold their mesh
 * weakly, so the cache never keeps one alive, and Sweep erases those whose mesh has expired.
 */
#include "host/render/GpuMeshCache.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

struct PackedVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
};
static_assert(sizeof(PackedVertex) == 28);

// Adding 0.5 rounds to nearest instead of truncating: 0.5 gives 127.5 + 0.5 = 128. Clamping first
// keeps the cast within 0 to 255.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

GpuMeshCache::GpuMesh& GpuMeshCache::Bind(const std::shared_ptr<engine::Mesh>& mesh) {
    auto [it, added] = m_Meshes.try_emplace(mesh->id());
    GpuMesh& gpu = it->second;
    if (added) {
        gpu.source = mesh;
        glBindVertexArray(gpu.vertexArray.name());
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.name());
        glEnableVertexAttribArray(k_PositionAttribute);
        glVertexAttribPointer(k_PositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(PackedVertex),
                              reinterpret_cast<void*>(offsetof(PackedVertex, position)));
        glEnableVertexAttribArray(k_NormalAttribute);
        glVertexAttribPointer(k_NormalAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(PackedVertex),
                              reinterpret_cast<void*>(offsetof(PackedVertex, normal)));
        glEnableVertexAttribArray(k_ColorAttribute);
        glVertexAttribPointer(k_ColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PackedVertex),
                              reinterpret_cast<void*>(offsetof(PackedVertex, color)));
        // The vertex array records this binding, so rebinding it later restores the index buffer
        // too. The GL_ARRAY_BUFFER binding is not recorded, hence Upload binds the vertex buffer
        // again.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.name());
    } else {
        glBindVertexArray(gpu.vertexArray.name());
    }
    if (gpu.version != mesh->version()) Upload(gpu, *mesh);
    return gpu;
}

void GpuMeshCache::Upload(GpuMesh& gpu, const engine::Mesh& mesh) {
    const size_t count = mesh.positions.size();
    m_Staging.resize(count * sizeof(PackedVertex));
    auto* out = reinterpret_cast<PackedVertex*>(m_Staging.data());
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3& p = mesh.positions[i];
        // Missing normals point up and missing colours are white, so shorter arrays are never read
        // past their end.
        const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
        const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
        out[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}};
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.name());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Staging.size()), m_Staging.data(), GL_STATIC_DRAW);
    // Indices that point past the vertices would read out of bounds on some drivers: drop them.
    std::vector<uint32_t> safe;
    const std::vector<uint32_t>* indices = &mesh.indices;
    if (std::any_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i >= count; })) {
        // Whole triangles go, not single indices, or the later ones would regroup wrongly. With 4
        // vertices, 0 1 2 2 3 9 keeps only 0 1 2.
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
            if (mesh.indices[t] < count && mesh.indices[t + 1] < count && mesh.indices[t + 2] < count)
                safe.insert(safe.end(), mesh.indices.begin() + t, mesh.indices.begin() + t + 3);
        indices = &safe;
    }
    // Rounds down to full triangles: 8 indices become 6.
    const size_t whole = indices->size() / 3 * 3;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(whole * sizeof(uint32_t)), indices->data(),
                 GL_STATIC_DRAW);
    gpu.indexCount = static_cast<GLsizei>(whole);
    gpu.version = mesh.version();
}

void GpuMeshCache::Sweep() {
    std::erase_if(m_Meshes, [](const auto& entry) { return entry.second.source.expired(); });
}

}  // namespace host
