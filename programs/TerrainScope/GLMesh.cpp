// The surface's buffers on the graphics card.
#include "GLMesh.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

// Frees GL objects only if the context they belong to is current, so destroy the mesh while it is.
CGLMesh::~CGLMesh()
{
    Release();
}

void CGLMesh::Create(const std::vector<float>& positions, const std::vector<float>& normals,
                     const std::vector<float>& colours, const std::vector<uint32_t>& indices)
{
    // Runs before the context test, so a call without a context still leaves the mesh empty rather
    // than with its old content.
    Release();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    gl->glGenVertexArrays(1, &m_vertexArray);
    gl->glBindVertexArray(m_vertexArray);
    if (!indices.empty()) {
        GLuint buffer = 0;
        gl->glGenBuffers(1, &buffer);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                         GL_STATIC_DRAW);
        // The vertex array is still bound and records this unbinding, so it keeps no element
        // buffer; the render pass has to bind ElementBuffer() itself.
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_elementBuffer = buffer;
        m_buffers.push_back(buffer);
        m_indexCount = static_cast<uint32_t>(indices.size());
    }
    const std::vector<float>* arrays[3] = {&positions, &normals, &colours};
    // The loop index is both the place in "arrays" and the attribute number, so the order of the
    // three must match the shader's locations.
    for (GLuint location = 0; location < 3; ++location) {
        if (arrays[location]->empty())
            continue;
        GLuint buffer = 0;
        gl->glGenBuffers(1, &buffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(arrays[location]->size() * sizeof(float)),
                         arrays[location]->data(), GL_STATIC_DRAW);
        // The pointer records the buffer bound at this moment, which is why the unbinding below
        // does no harm. Stride 0 means the three floats of each vertex follow one another without
        // gaps.
        gl->glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_buffers.push_back(buffer);
    }
    gl->glBindVertexArray(0);
}

void CGLMesh::Release()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context) {
        QOpenGLExtraFunctions* gl = context->extraFunctions();
        if (!m_buffers.empty())
            gl->glDeleteBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
        if (m_vertexArray) {
            gl->glBindVertexArray(0);
            gl->glDeleteVertexArrays(1, &m_vertexArray);
        }
    }
    // Done with or without a context, so a second Release finds nothing to delete.
    m_buffers.clear();
    m_vertexArray = 0;
    m_elementBuffer = 0;
    m_indexCount = 0;
}
