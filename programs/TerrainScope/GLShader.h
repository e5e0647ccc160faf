#pragma once
// One GLSL program of the viewer: a vertex and a fragment shader compiled from files, the program
// linked from them and a cache of its uniform locations. Every operation works in the OpenGL
// context current at the call; a failure leaves its reason in ErrorText().
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class QOpenGLShader;
class QOpenGLShaderProgram;

class CGLShader {
public:
    CGLShader();
    virtual ~CGLShader();
    CGLShader(const CGLShader&) = delete;
    CGLShader& operator=(const CGLShader&) = delete;

    // Compiles one shader file as GL_VERTEX_SHADER or GL_FRAGMENT_SHADER: 0, or -1 with the reason
    // in the error text. The text of the file ends at its first zero byte.
    int CompileFile(unsigned type, const QString& path);
    // Links the program from the compiled shaders; false when it does not link.
    bool Link();
    bool IsLinked() const;
    // Makes the program current, or no program.
    void Bind();
    void Unbind();

    // The location of a uniform of the linked program, asked of OpenGL once per name; -1 when
    // the program does not declare it (not remembered, so it is asked again).
    int GetUniformLocation(const char* name);
    // Set a uniform of the bound program. A name the program does not declare changes nothing and
    // succeeds; false when OpenGL reports an error, with the reason in the error text.
    bool SetUniformInt(const char* name, std::uint8_t value);
    bool SetUniformMatrix(const char* name, const float matrix[16]);
    bool SetUniformVec3(const char* name, const float vector[3]);
    // Deletes the shaders and the program and forgets the uniform locations.
    void Release();

    const QString& ErrorText() const { return m_error; }

private:
    bool CheckUniformError(const char* name);

    std::unique_ptr<QOpenGLShader> m_vertexShader;
    std::unique_ptr<QOpenGLShader> m_fragmentShader;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QString m_error;
    std::unordered_map<std::string, int> m_uniforms;
};
