// A GLSL program compiled from shader files.
#include "GLShader.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

// Defined here and not in the header, where the Qt shader types held by the unique pointers are
// only declared and not yet complete.
CGLShader::CGLShader() = default;

CGLShader::~CGLShader()
{
    Release();
}

// The new shader stays in a local pointer until it has compiled. Each early return destroys it and
// leaves the earlier shader of that kind in place. A program already linked doesn't change until
// Link is called again.
int CGLShader::CompileFile(unsigned type, const QString& path)
{
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("Failed to load OpenGL shader because the file name has not been set.");
        return -1;
    }
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        m_error = QStringLiteral("Failed to load OpenGL shader because the 'glCreateShader' function is not supported in this "
                                 "OpenGL version.");
        return -1;
    }
    const QOpenGLShader::ShaderType shaderType = type == GL_VERTEX_SHADER     ? QOpenGLShader::Vertex
                                                 : type == GL_FRAGMENT_SHADER ? QOpenGLShader::Fragment
                                                                              : QOpenGLShader::ShaderType();
    auto shader = std::make_unique<QOpenGLShader>(shaderType);
    if (shader->shaderId() == 0) {
        m_error = QStringLiteral("Failed to load OpenGL shader because a new shader object could not be created (OpenGL error "
                                 "code: %1)")
                      .arg(static_cast<long>(context->functions()->glGetError()));
        return -1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Failed to load OpenGL shader because the specified file could not be found: [%1].").arg(path);
        return -1;
    }
    QByteArray text = file.readAll();
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    // Tested after the cut at the zero byte, so a file that starts with one counts as empty too.
    if (text.isEmpty()) {
        m_error = QStringLiteral("Failed to load OpenGL shader because the shader file does not contain any data.");
        return -1;
    }
    if (!shader->compileSourceCode(text)) {
        m_error = QStringLiteral("Failed to load OpenGL shader because compilation has failed: [%1]").arg(shader->log());
        return -1;
    }
    (shaderType == QOpenGLShader::Vertex ? m_vertexShader : m_fragmentShader) = std::move(shader);
    return 0;
}

// Always builds a new program. The cached locations belong to the old one and are dropped first,
// as the same name may have another location after linking.
bool CGLShader::Link()
{
    m_uniforms.clear();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    // A shader that was never compiled is skipped. The program doesn't take ownership, so the
    // shaders remain with their unique pointers.
    for (QOpenGLShader* shader : {m_vertexShader.get(), m_fragmentShader.get()})
        if (shader)
            m_program->addShader(shader);
    return m_program->link();
}

bool CGLShader::IsLinked() const
{
    return m_program && m_program->isLinked();
}

void CGLShader::Bind()
{
    if (m_program)
        m_program->bind();
}

// The release makes an OpenGL call, so it is left out when no context is current, as can happen
// when Release runs from the destructor.
void CGLShader::Unbind()
{
    if (m_program && QOpenGLContext::currentContext())
        m_program->release();
}

// Returns a cached location without asking OpenGL. Before a successful Link there is no program to
// ask, and the answer is -1.
int CGLShader::GetUniformLocation(const char* name)
{
    const auto known = m_uniforms.find(name);
    if (known != m_uniforms.end())
        return known->second;
    if (!IsLinked())
        return -1;
    const int location = m_program->uniformLocation(name);
    if (location != -1)
        m_uniforms.emplace(name, location);
    return location;
}

// glGetError also hands over an error left by an earlier OpenGL call, so the uniform named in the
// text isn't necessarily its cause. The code is written in hexadecimal: GL_INVALID_OPERATION
// appears as 502.
bool CGLShader::CheckUniformError(const char* name)
{
    m_error.clear();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return true;
    const GLenum error = context->functions()->glGetError();
    if (error == GL_NO_ERROR)
        return true;
    m_error = QStringLiteral("Failed to set uniform value [%1], OpenGL reported error: [%2]")
                  .arg(QLatin1String(name))
                  .arg(static_cast<unsigned>(error), 0, 16);
    return false;
}

// The location can come from the cache, so finding one doesn't prove that a context is current;
// the caller must ensure that, and must have called Bind, as the value goes to the program in use.
bool CGLShader::SetUniformInt(const char* name, std::uint8_t value)
{
    const int location = GetUniformLocation(name);
    if (location != -1)
        QOpenGLContext::currentContext()->functions()->glUniform1i(location, value);
    return CheckUniformError(name);
}

// GL_FALSE means the matrix isn't transposed: the 16 floats must be stored column by column.
bool CGLShader::SetUniformMatrix(const char* name, const float matrix[16])
{
    const int location = GetUniformLocation(name);
    if (location != -1)
        QOpenGLContext::currentContext()->functions()->glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
    return CheckUniformError(name);
}

bool CGLShader::SetUniformVec3(const char* name, const float vector[3])
{
    const int location = GetUniformLocation(name);
    if (location != -1)
        QOpenGLContext::currentContext()->functions()->glUniform3fv(location, 1, vector);
    return CheckUniformError(name);
}

// Unbinds the program before deleting it, so a deleted program doesn't stay current. The error
// text is kept and can still be read afterwards.
void CGLShader::Release()
{
    if (m_program) {
        Unbind();
        m_program.reset();
    }
    m_vertexShader.reset();
    m_fragmentShader.reset();
    m_uniforms.clear();
}
