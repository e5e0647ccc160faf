#pragma once
// The drawable surface on the graphics card: one vertex array, a buffer of the indices (three a
// triangle) and a buffer for each of the positions (attribute 0), normals (1) and colours (2),
// three floats a vertex. Made and deleted in the OpenGL context current at the call. The render
// pass binds the vertex array and the element buffer and enables the three attributes itself.
#include <cstdint>
#include <vector>

class CGLMesh {
public:
    CGLMesh() = default;
    virtual ~CGLMesh();
    CGLMesh(const CGLMesh&) = delete;
    CGLMesh& operator=(const CGLMesh&) = delete;

    // Uploads the arrays in place of what the mesh held; an empty array gets no buffer. Nothing
    // happens without a current context.
    void Create(const std::vector<float>& positions, const std::vector<float>& normals,
                const std::vector<float>& colours, const std::vector<uint32_t>& indices);
    // Deletes the GL objects; the mesh is empty afterwards. Without a current context the names
    // are only forgotten.
    void Release();

    uint32_t VertexArray() const { return m_vertexArray; }
    uint32_t ElementBuffer() const { return m_elementBuffer; }
    // Every buffer of the mesh in the order made: the indices first, then the vertex arrays.
    const std::vector<uint32_t>& Buffers() const { return m_buffers; }
    // 0 when the mesh is empty and nothing is drawn.
    uint32_t IndexCount() const { return m_indexCount; }

private:
    uint32_t m_vertexArray = 0;
    uint32_t m_elementBuffer = 0;
    std::vector<uint32_t> m_buffers;
    uint32_t m_indexCount = 0;
};
