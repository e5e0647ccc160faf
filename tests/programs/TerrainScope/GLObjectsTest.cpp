// The viewer's OpenGL objects in a context of their own (Mesa's software rasteriser): the shader
// program built from files with its uniform setters, and the surface's buffers.
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SoftwareGl.h"
#include "TerrainScope/GLMesh.h"
#include "TerrainScope/GLShader.h"

namespace {

// A context of the default format, current while the object lives.
struct SCurrentContext {
    SCurrentContext()
    {
        surface.create();
        ready = context.create() && context.makeCurrent(&surface);
    }
    ~SCurrentContext() { context.doneCurrent(); }
    QOpenGLExtraFunctions* Gl() { return context.extraFunctions(); }

    QOffscreenSurface surface;
    QOpenGLContext context;
    bool ready = false;
};

QString WriteFile(const QTemporaryDir& folder, const char* name, const QByteArray& text)
{
    const QString path = folder.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

} // namespace

// One test for both (each OpenGL test starts a process of its own on the X server).
TEST(TerrainGl, ShaderProgramAndMeshBuffers)
{
    // Without a context nothing can be compiled: said so, not crashed.
    {
        CGLShader shader;
        EXPECT_EQ(shader.CompileFile(GL_VERTEX_SHADER, QStringLiteral("/nowhere/shader.vs")), -1);
        EXPECT_EQ(shader.ErrorText().toStdString(), "Failed to load OpenGL shader because the 'glCreateShader' function is "
                                                    "not supported in this OpenGL version.");
        EXPECT_FALSE(shader.IsLinked());
        EXPECT_EQ(shader.GetUniformLocation("scale"), -1);
    }
    if (!InXServer())
        return RunSelfInXServer();
    SCurrentContext current;
    ASSERT_TRUE(current.ready);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString vs = WriteFile(folder, "good.vs",
                                 "#version 330 core\nlayout(location = 0) in vec3 position;\nuniform mat4 proj;\n"
                                 "uniform vec3 scale;\nvoid main() { gl_Position = proj * vec4(position * scale, 1.0); }\n");
    const QString fs = WriteFile(folder, "good.fs",
                                 "#version 330 core\nuniform int useColor;\nout vec4 colour;\n"
                                 "void main() { colour = vec4(float(useColor)); }\n");

    const QString missing = folder.filePath(QStringLiteral("missing.vs"));
    const struct {
        QString path;
        std::string error;
    } failures[] = {
        {QString(), "Failed to load OpenGL shader because the file name has not been set."},
        {missing, "Failed to load OpenGL shader because the specified file could not be found: [" + missing.toStdString() + "]."},
        {WriteFile(folder, "empty.vs", ""), "Failed to load OpenGL shader because the shader file does not contain any data."},
        {WriteFile(folder, "zero.vs", QByteArray("\0#version 330 core\n", 19)),
         "Failed to load OpenGL shader because the shader file does not contain any data."},
        {WriteFile(folder, "bad.vs", "#version 330 core\nvoid main() { undeclared = 1; }\n"),
         "Failed to load OpenGL shader because compilation has failed: ["},
    };
    CGLShader shader;
    for (const auto& failure : failures) {
        EXPECT_EQ(shader.CompileFile(GL_VERTEX_SHADER, failure.path), -1) << failure.error;
        EXPECT_EQ(shader.ErrorText().toStdString().substr(0, failure.error.size()), failure.error);
    }
    EXPECT_GT(shader.ErrorText().size(), 66) << "the compiler's log follows";

    ASSERT_EQ(shader.CompileFile(GL_VERTEX_SHADER, vs), 0) << shader.ErrorText().toStdString();
    EXPECT_TRUE(shader.ErrorText().isEmpty());
    ASSERT_EQ(shader.CompileFile(GL_FRAGMENT_SHADER, fs), 0) << shader.ErrorText().toStdString();
    ASSERT_TRUE(shader.Link());
    shader.Bind();
    GLint program = 0;
    current.Gl()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);

    // Each value lands in the program.
    const GLint scale = shader.GetUniformLocation("scale");
    ASSERT_NE(scale, -1);
    EXPECT_EQ(shader.GetUniformLocation("scale"), scale);
    const float vector[3] = {1.0f, -2.5f, 3.0f};
    EXPECT_TRUE(shader.SetUniformVec3("scale", vector));
    float back[16] = {};
    current.Gl()->glGetUniformfv(static_cast<GLuint>(program), scale, back);
    EXPECT_EQ(back[1], -2.5f);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i) * 0.5f;
    EXPECT_TRUE(shader.SetUniformMatrix("proj", matrix));
    current.Gl()->glGetUniformfv(static_cast<GLuint>(program), shader.GetUniformLocation("proj"), back);
    EXPECT_EQ(back[1], 0.5f);   // as given, column after column
    EXPECT_EQ(back[14], 7.0f);

    // A uniform the program does not declare: nothing happens and nothing failed.
    EXPECT_EQ(shader.GetUniformLocation("lightPos"), -1);
    EXPECT_TRUE(shader.SetUniformInt("lightPos", 1));
    EXPECT_TRUE(shader.SetUniformVec3("lightPos", vector));
    EXPECT_TRUE(shader.ErrorText().isEmpty());

    // A value of the wrong type is refused by OpenGL (invalid operation); the next good one
    // clears the reason.
    EXPECT_FALSE(shader.SetUniformVec3("useColor", vector));
    EXPECT_EQ(shader.ErrorText().toStdString(), "Failed to set uniform value [useColor], OpenGL reported error: [502]");
    EXPECT_TRUE(shader.SetUniformInt("useColor", 1));
    EXPECT_TRUE(shader.ErrorText().isEmpty());
    GLint flag = 0;
    current.Gl()->glGetUniformiv(static_cast<GLuint>(program), shader.GetUniformLocation("useColor"), &flag);
    EXPECT_EQ(flag, 1);

    // Released: the program is gone and its locations are forgotten.
    shader.Release();
    EXPECT_FALSE(shader.IsLinked());
    EXPECT_EQ(shader.GetUniformLocation("scale"), -1);
    EXPECT_FALSE(current.Gl()->glIsProgram(static_cast<GLuint>(program)));
    current.Gl()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    // The surface's buffers.
    QOpenGLExtraFunctions* gl = current.Gl();
    const std::vector<float> corners = {0, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, -1};
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 2, 1};
    CGLMesh mesh;
    // Positions and colours without normals: the indices' buffer, then one for each array given.
    mesh.Create(corners, {}, corners, indices);
    ASSERT_NE(mesh.VertexArray(), 0u);
    EXPECT_EQ(mesh.IndexCount(), 6u);
    ASSERT_EQ(mesh.Buffers().size(), 3u);
    EXPECT_EQ(mesh.ElementBuffer(), mesh.Buffers()[0]);
    gl->glBindVertexArray(mesh.VertexArray());
    const GLint expected[3] = {static_cast<GLint>(mesh.Buffers()[1]), 0, static_cast<GLint>(mesh.Buffers()[2])};
    for (GLuint location = 0; location < 3; ++location) {
        GLint buffer = -1, enabled = -1, size = 0;
        gl->glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        gl->glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        gl->glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        EXPECT_EQ(buffer, expected[location]) << location;
        EXPECT_EQ(enabled, 0) << "the render pass enables the attributes";
        EXPECT_EQ(size, expected[location] ? 3 : 4) << location;   // 4 is the size of an unset attribute
    }
    gl->glBindVertexArray(0);

    // Made again without indices: the old objects are deleted and nothing is drawn.
    const std::vector<uint32_t> before = mesh.Buffers();
    const GLuint beforeArray = mesh.VertexArray();
    mesh.Create(corners, corners, corners, {});
    EXPECT_EQ(mesh.IndexCount(), 0u);
    EXPECT_EQ(mesh.ElementBuffer(), 0u);
    EXPECT_EQ(mesh.Buffers().size(), 3u);
    for (GLuint name : before)
        EXPECT_FALSE(gl->glIsBuffer(name) && std::find(mesh.Buffers().begin(), mesh.Buffers().end(), name) == mesh.Buffers().end());
    EXPECT_TRUE(beforeArray == mesh.VertexArray() || !gl->glIsVertexArray(beforeArray));

    const std::vector<uint32_t> made = mesh.Buffers();
    const GLuint madeArray = mesh.VertexArray();
    mesh.Release();
    EXPECT_EQ(mesh.VertexArray(), 0u);
    EXPECT_TRUE(mesh.Buffers().empty());
    for (GLuint name : made)
        EXPECT_FALSE(gl->glIsBuffer(name)) << name;
    EXPECT_FALSE(gl->glIsVertexArray(madeArray));
}
