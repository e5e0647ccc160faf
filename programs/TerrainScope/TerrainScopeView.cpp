// The 3-D view of the matrix viewer.
#include "TerrainScopeView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLDebugLogger>
#include <QOpenGLTexture>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cstring>

#include "TerrainScopeApp.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "map/ColorSet.h"
#include "map/Layer.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"

namespace {

// OpenGL ES has neither glPolygonMode nor its line and point modes, so the values are spelled out
// here for the function pointer that initializeGL looks up at run time.
constexpr int kPolygonLine = 0x1B01;   // GL_LINE
constexpr int kPolygonPoint = 0x1B00;  // GL_POINT
constexpr int kPolygonFill = 0x1B02;   // GL_FILL

// QSettings can be neither copied nor moved. Returning the temporary directly works through C++17
// copy elision; a named local returned from here would not compile.
QSettings ViewerProfile()
{
    return QSettings(QStringLiteral("Tervaloquine"), QStringLiteral("Terrain Viewer"));
}

// The float is kept as its raw bytes. A missing key yields an empty array, whose size is not 4, so
// the value keeps what the caller had in it; that is how the camera defaults survive a first
// start.
void ReadFloat(QSettings& profile, const char* name, float& value)
{
    const QByteArray data = profile.value(QLatin1String(name)).toByteArray();
    if (data.size() == static_cast<int>(sizeof(float)))
        std::memcpy(&value, data.constData(), sizeof(float));
}

void WriteFloat(QSettings& profile, const char* name, float value)
{
    profile.setValue(QLatin1String(name), QByteArray(reinterpret_cast<const char*>(&value), sizeof(float)));
}

// Without an application object the message is dropped, so the view can log from its constructor
// to its destructor without checking first.
void ViewLog(int level, const QString& text)
{
    if (CTerrainScopeApp* app = TheTerrainScopeApp())
        app->WriteLog(level, "General", text);
}

} // namespace

// Draws the compass picture that CreateNorthIndicator turns into a texture. The background stays
// transparent, so with blending on only the ring and the arrow cover the surface.
QImage NorthArrowImage()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(255, 255, 0), 16);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half of the 16 wide pen falls outside the radius: 112 + 8 = 120, which leaves 8 pixels
    // between the ring and the edge of the 256 pixel image.
    painter.drawEllipse(QPointF(128, 128), 112, 112);
    QPainterPath head;
    // The tip is at the top centre, and the third point at y 160 cuts a notch into the base
    // between the two corners at y 200.
    head.moveTo(128, 40);
    head.lineTo(188, 200);
    head.lineTo(128, 160);
    head.lineTo(68, 200);
    head.closeSubpath();
    pen.setWidth(12);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawPath(head);
    return image;
}

// Only settings are read here. There is no GL context yet, so shaders, textures and the upload of
// a mesh wait for initializeGL.
CTerrainScopeView::CTerrainScopeView(QWidget* parent) : QOpenGLWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor position
    // would not follow a plain hover.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (CTerrainScopeApp* app = TheTerrainScopeApp()) {
        app->view = this;
        app->Config()->GetMatrix3d(m_options);
    }
    ReadCamera();
}

// Saves the camera, then signs off from the application only if this view is still the registered
// one, so that another view registered since is not cleared.
CTerrainScopeView::~CTerrainScopeView()
{
    WriteCamera();
    if (CTerrainScopeApp* app = TheTerrainScopeApp(); app && app->view == this)
        app->view = nullptr;
    // GL objects can only be deleted with their context current. The texture and the logger are
    // reset by hand because as members they would otherwise go after doneCurrent. A view that
    // never reached initializeGL has nothing to free.
    if (m_glReady) {
        makeCurrent();
        m_mesh.Release();
        if (m_northBuffer)
            glDeleteBuffers(1, &m_northBuffer);
        if (m_northArray)
            glDeleteVertexArrays(1, &m_northArray);
        m_northTexture.reset();
        m_debugLogger.reset();
        m_northShader.Release();
        m_shader.Release();
        doneCurrent();
    }
}

void CTerrainScopeView::ReadCamera()
{
    if (!TheTerrainScopeApp())
        return;
    QSettings profile = ViewerProfile();
    profile.beginGroup(QStringLiteral("Camera"));
    ReadFloat(profile, "OffsetX", m_camera.offsetX);
    ReadFloat(profile, "OffsetY", m_camera.offsetY);
    ReadFloat(profile, "Distance", m_camera.distance);
    ReadFloat(profile, "Direction", m_camera.direction);
    ReadFloat(profile, "Pitch", m_camera.pitch);
}

void CTerrainScopeView::WriteCamera() const
{
    if (!TheTerrainScopeApp())
        return;
    QSettings profile = ViewerProfile();
    profile.beginGroup(QStringLiteral("Camera"));
    WriteFloat(profile, "OffsetX", m_camera.offsetX);
    WriteFloat(profile, "OffsetY", m_camera.offsetY);
    WriteFloat(profile, "Distance", m_camera.distance);
    WriteFloat(profile, "Direction", m_camera.direction);
    WriteFloat(profile, "Pitch", m_camera.pitch);
}

// Reads the file into a temporary layer and hands its grid to BuildMesh. A failed read returns
// before BuildMesh, so the surface already shown stays.
bool CTerrainScopeView::LoadMatrix(const QString& path)
{
    // No file (a start without one, File > New): nothing to read, and nothing went wrong.
    if (path.isEmpty())
        return false;
    CLayer layer;
    layer.grid = new CGrid;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CFileMatrix file;
    // Read reports success as 0. The wait cursor is restored before the result is tested, so the
    // failure path cannot leave it on.
    const int result = file.Read(path, &layer);
    QApplication::restoreOverrideCursor();
    if (result != 0)
        return false;
    const auto* grid = static_cast<const CGrid*>(layer.grid);
    BuildMesh(grid);
    // The application keeps the layer's value range, which is refreshed here from the new grid.
    if (CTerrainScopeApp* app = TheTerrainScopeApp())
        UpdateLayerRanges(*grid, app->layerMin, app->layerMax);
    return true;
}

// Replaces the shown surface by one built from the grid, coloured with the active color set. The
// old mesh and a pending one are dropped first, so a null grid or a missing color set leaves the
// view without a surface and returns false.
bool CTerrainScopeView::BuildMesh(const CGrid* grid)
{
    // The GL objects go with the view's own context current.
    if (m_glReady)
        makeCurrent();
    m_mesh.Release();
    if (m_glReady)
        doneCurrent();
    m_hasPending = false;
    m_pending = STerrainMesh();
    // An inverted box, minimum above maximum, stands for no surface; the real bounds are copied in
    // once the mesh is built.
    std::fill(m_boxMin, m_boxMin + 3, FLT_MAX);
    std::fill(m_boxMax, m_boxMax + 3, -FLT_MAX);
    ViewLog(LOG_INFO, QStringLiteral("[3DViewer] Loading matrix..."));
    if (!grid)
        return false;
    CTerrainScopeApp* app = TheTerrainScopeApp();
    CColorSet* active = app ? app->GetActiveColorSet() : nullptr;
    if (!active) {
        ViewLog(LOG_ERROR, QStringLiteral("[3DViewer] Failed to load matrix, the color set could not be loaded."));
        update();
        return false;
    }
    // Only the first build takes the copy of the color set. Later changes are found by
    // OnOptionsChanged, which compares against this copy and replaces it.
    if (!m_snapshot)
        m_snapshot.reset(active->Clone());
    STerrainMesh mesh;
    BuildTerrainMesh(*grid, *active, mesh);
    std::copy(mesh.extent, mesh.extent + 4, m_extent);
    std::copy(mesh.boxMin, mesh.boxMin + 3, m_boxMin);
    std::copy(mesh.boxMax, mesh.boxMax + 3, m_boxMax);
    const double s = grid->GetCellSize();
    ViewLog(LOG_INFO, QString::asprintf("[3DViewer] Matrix spacing: X = %.3lf units, Y = %.3lf units.", s, s));
    ViewLog(LOG_INFO, QString::asprintf("[3DViewer] Matrix bounds: Xmin = %.3lf, Ymin = %.3lf, Xmax = %.3lf, Ymax = %.3lf.",
                                        m_extent[0], m_extent[1], m_extent[2], m_extent[3]));
    // Counted now, because both branches below empty the mesh: UploadMesh resets it and the other
    // one moves it away.
    const uint32_t triangles = mesh.TriangleCount();
    // A matrix can be loaded before the widget is first shown. The mesh then waits in m_pending
    // until initializeGL uploads it.
    if (m_glReady) {
        makeCurrent();
        UploadMesh(mesh);
        doneCurrent();
    } else {
        m_pending = std::move(mesh);
        m_hasPending = true;
    }
    ViewLog(LOG_SUCCESS, QString::asprintf("[3DViewer] Matrix converted to %ld triangles.", static_cast<long>(triangles)));
    update();
    return true;
}

// The caller must have the context current: BuildMesh calls makeCurrent for this, and Qt does so
// before initializeGL. The mesh passed in is empty afterwards.
void CTerrainScopeView::UploadMesh(STerrainMesh& mesh)
{
    m_mesh.Create(mesh.positions, mesh.normals, mesh.colours, mesh.indices);
    // The values live on the graphics card now.
    mesh = STerrainMesh();
}

// Compiles both stages and links them. The first stage that fails is logged and ends the work;
// paintGL tests IsLinked before it sets uniforms.
bool CTerrainScopeView::LoadShaders()
{
    const QString folder = CTerrainScopeApp::ShadersFolder();
    const QString vs = folder + QStringLiteral("shader.vs");
    const QString fs = folder + QStringLiteral("shader.fs");
    ViewLog(LOG_INFO, QStringLiteral("[3DViewer] Loading OpenGL Vertex Shader: [%1]...").arg(vs));
    ViewLog(LOG_INFO, QStringLiteral("[3DViewer] Loading OpenGL Fragment Shader: [%1]...").arg(fs));
    m_shader.Release();
    // The GL names are cast to unsigned so that both pairs have one type, which the braced list
    // needs. CompileFile returns 0 on success.
    for (const auto& [type, path] : {std::pair{unsigned(GL_VERTEX_SHADER), vs}, std::pair{unsigned(GL_FRAGMENT_SHADER), fs}}) {
        if (m_shader.CompileFile(type, path) != 0) {
            ViewLog(LOG_ERROR, QStringLiteral("[3DViewer] Failed to load or compile OpenGL shader file: [%1].").arg(path));
            ViewLog(LOG_ERROR, QStringLiteral("[OpenGL] %1.").arg(m_shader.ErrorText()));
            return false;
        }
    }
    m_shader.Link();
    ViewLog(LOG_SUCCESS, QStringLiteral("[3DViewer] OpenGL Shaders loaded and bound to context."));
    return true;
}

// Prepares the shader, texture and quad of the north arrow. An early return comes before the
// texture and buffer are made, and DrawNorthIndicator then skips the arrow while the surface is
// still drawn.
bool CTerrainScopeView::CreateNorthIndicator()
{
    const QString folder = CTerrainScopeApp::ShadersFolder();
    m_northShader.Release();
    for (const auto& [type, name] : {std::pair{unsigned(GL_VERTEX_SHADER), "north_indicator.vs"},
                                     std::pair{unsigned(GL_FRAGMENT_SHADER), "north_indicator.fs"}}) {
        const QString path = folder + QLatin1String(name);
        if (m_northShader.CompileFile(type, path) != 0) {
            ViewLog(LOG_ERROR, QStringLiteral("[3DViewer] Failed to load or compile OpenGL shader file: [%1].").arg(path));
            ViewLog(LOG_ERROR, QStringLiteral("[OpenGL] %1.").arg(m_northShader.ErrorText()));
            return false;
        }
    }
    if (!m_northShader.Link())
        return false;
    m_northTexture = std::make_unique<QOpenGLTexture>(NorthArrowImage());
    m_northTexture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    m_northTexture->setWrapMode(QOpenGLTexture::ClampToEdge);
    // Four x, y corners in strip order: top left, bottom left, top right, bottom right. The strip
    // makes two triangles that share the diagonal and fill the square from -1 to 1.
    const float corners[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
    glGenVertexArrays(1, &m_northArray);
    glBindVertexArray(m_northArray);
    glGenBuffers(1, &m_northBuffer);
    // The buffer must be bound before glVertexAttribPointer, since the vertex array records the
    // buffer bound at that moment. Unbinding it afterwards does not undo this.
    glBindBuffer(GL_ARRAY_BUFFER, m_northBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    return true;
}

// Qt calls this with the context current, before the first paintGL. The function table has to be
// resolved before the other gl calls, and the mesh left over from an early BuildMesh goes up last.
void CTerrainScopeView::initializeGL()
{
    initializeOpenGLFunctions();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Looked up by name because OpenGL ES does not offer them. Either pointer may be null, so it
    // is tested before use.
    m_polygonMode = reinterpret_cast<void (*)(unsigned, unsigned)>(context->getProcAddress("glPolygonMode"));
    m_pointSize = reinterpret_cast<void (*)(float)>(context->getProcAddress("glPointSize"));
    m_glReady = true;
    ViewLog(LOG_INFO, QStringLiteral("[3DViewer] Detecting openGL version: [%1].")
                          .arg(QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_VERSION)))));
    // The driver's debug messages go to the trace log where the context offers them.
    if (context->hasExtension(QByteArrayLiteral("GL_KHR_debug"))) {
        m_debugLogger = std::make_unique<QOpenGLDebugLogger>();
        if (m_debugLogger->initialize()) {
            ViewLog(LOG_INFO, QStringLiteral("[3DViewer] OpenGL debugging is enabled (requires openGL version >= 4.3)."));
            // Logging is asynchronous by default and the driver may report from another thread.
            // With the view as receiver the message is delivered in the view's thread, and the
            // connection ends with the view.
            connect(m_debugLogger.get(), &QOpenGLDebugLogger::messageLogged, this, [](const QOpenGLDebugMessage& message) {
                ViewLog(LOG_INFO, QStringLiteral("[3DViewer] GL CALLBACK: %1 type = 0x%2, severity = 0x%3, message = %4.")
                                      .arg(message.type() == QOpenGLDebugMessage::ErrorType ? QStringLiteral("** GL ERROR **")
                                                                                            : QString())
                                      .arg(static_cast<unsigned>(message.type()), 0, 16)
                                      .arg(static_cast<unsigned>(message.severity()), 0, 16)
                                      .arg(message.message()));
            });
            m_debugLogger->startLogging();
        } else {
            m_debugLogger.reset();
        }
    }
    LoadShaders();
    // Read again because the options may have changed between the constructor and the first
    // showing.
    if (CTerrainScopeApp* app = TheTerrainScopeApp())
        app->Config()->GetMatrix3d(m_options);
    CreateNorthIndicator();
    if (m_hasPending) {
        m_hasPending = false;
        UploadMesh(m_pending);
    }
}

void CTerrainScopeView::resizeGL(int w, int h)
{
    glViewport(0, 0, std::max(w, 1), std::max(h, 1));
}

// Draws one frame: clear, set the state from the options, pass matrices and light to the shader,
// draw the mesh, then the north arrow on top. It also stores the matrices in m_pick, so that the
// cursor position is worked out from the frame last drawn.
void CTerrainScopeView::paintGL()
{
    // Widget sizes are logical, the framebuffer counts device pixels: 800 wide at a ratio of 1.5
    // gives 1200. The lower limit of 1 keeps a collapsed widget from passing a zero size on.
    const int w = std::max(static_cast<int>(width() * devicePixelRatio()), 1);
    const int h = std::max(static_cast<int>(height() * devicePixelRatio()), 1);
    const COLORREF bg = m_options.colorBackground;
    glClearColor(GetRValue(bg) / 255.0f, GetGValue(bg) / 255.0f, GetBValue(bg) / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Set again for each frame, because DrawNorthIndicator leaves the depth test off and the
    // polygon mode on fill.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_polygonMode)
        m_polygonMode(GL_FRONT_AND_BACK, m_options.viewMode == 2   ? kPolygonLine
                                         : m_options.viewMode == 3 ? kPolygonPoint
                                                                   : kPolygonFill);
    if (m_pointSize)
        m_pointSize(static_cast<float>(m_options.pointSize));
    glLineWidth(static_cast<float>(m_options.lineWidth));

    // The wheel and the stored profile do not limit the distance themselves; it is raised to the
    // minimum here, before the matrices are made.
    m_camera.distance = std::max(m_camera.distance, terrainview::kMinDistance);
    const QMatrix4x4 projection = terrainview::Projection(w, h);
    const QMatrix4x4 view = terrainview::View(m_camera);
    const QMatrix4x4 model = terrainview::ModelMatrix(m_boxMin, m_boxMax);
    if (m_shader.IsLinked()) {
        m_shader.Bind();
        const QVector3D scale = Exaggeration();
        // The temporary array lives until the end of the statement, so its pointer is valid during
        // the call.
        m_shader.SetUniformVec3("scale", std::array{scale.x(), scale.y(), scale.z()}.data());
        m_shader.SetUniformInt("useColor", m_options.enableColors ? 1 : 0);
        m_shader.SetUniformInt("useLighting", m_options.enableLighting ? 1 : 0);
        const QVector3D toLight = terrainview::LightPosition(m_options.lightDirection, m_options.lightAzimuth);
        m_shader.SetUniformVec3("lightPos", std::array{toLight.x(), toLight.y(), toLight.z()}.data());
        const COLORREF light = m_options.colorDiffuse;
        m_shader.SetUniformVec3("lightColor",
                                std::array{GetRValue(light) / 255.0f, GetGValue(light) / 255.0f, GetBValue(light) / 255.0f}.data());
        for (const auto& [name, matrix] : {std::pair{"proj", &projection}, std::pair{"view", &view}, std::pair{"model", &model}})
            if (!m_shader.SetUniformMatrix(name, matrix->constData()))
                ViewLog(LOG_ERROR, QStringLiteral("[OpenGL] %1.").arg(m_shader.ErrorText()));
    }
    m_pick.projection = projection;
    m_pick.view = view;
    m_pick.model = model;
    m_pick.eye = terrainview::Eye(m_camera);
    m_pick.width = w;
    m_pick.height = h;

    if (m_mesh.IndexCount() > 0 && m_mesh.VertexArray()) {
        glBindVertexArray(m_mesh.VertexArray());
        // With an element buffer bound, the null pointer in glDrawElements means offset 0 in that
        // buffer, not an address in memory.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_mesh.ElementBuffer());
        for (GLuint i = 0; i < 3; ++i)
            glEnableVertexAttribArray(i);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_mesh.IndexCount()), GL_UNSIGNED_INT, nullptr);
        for (GLuint i = 0; i < 3; ++i)
            glDisableVertexAttribArray(i);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
    }
    m_shader.Unbind();
    DrawNorthIndicator();
}

// Runs at the end of paintGL and depends on it: blending must be on for the transparent texture,
// and m_pick must hold the size of this frame.
void CTerrainScopeView::DrawNorthIndicator()
{
    if (!m_northBuffer || !m_northShader.IsLinked() || !m_northTexture)
        return;
    m_northShader.Bind();
    const QMatrix4x4 placement = terrainview::NorthIndicatorMatrix(
        static_cast<unsigned>(m_pick.width), static_cast<unsigned>(m_pick.height), terrainview::NorthIndicatorAngle(m_camera));
    m_northShader.SetUniformMatrix("transformationMatrix", placement.constData());
    // Texture unit 0, the same unit that glActiveTexture selects below.
    m_northShader.SetUniformInt("arrow", 0);
    // In line or point mode the quad would show only its outline or corners, so it is always
    // filled. The depth test goes off so that the surface cannot hide the arrow.
    if (m_polygonMode)
        m_polygonMode(GL_FRONT_AND_BACK, kPolygonFill);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(m_northArray);
    glEnableVertexAttribArray(0);
    glActiveTexture(GL_TEXTURE0);
    m_northTexture->bind();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glBindVertexArray(0);
    m_northShader.Unbind();
}

// The right button starts mode 1, which turns the camera. The left one sets mode 2, for which
// mouseMoveEvent has no branch of its own, so the position readout goes on. Another button leaves
// the mode as it was.
void CTerrainScopeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_dragMode = event->button() == Qt::RightButton ? 1 : event->button() == Qt::LeftButton ? 2 : m_dragMode;
    m_lastX = at.x();
    m_lastY = at.y();
    QOpenGLWidget::mousePressEvent(event);
}

// Releasing either button ends the drag, even while the other is still down.
void CTerrainScopeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton || event->button() == Qt::LeftButton) {
        m_dragMode = 0;
        m_lastX = m_lastY = 0;
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

void CTerrainScopeView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragMode == 1) {
        // One pixel is one unit of angle: moving 10 pixels down adds 10 to the pitch, up to the
        // limit. The direction is not limited and may pass a full turn. The last point is moved
        // along, so each event adds only its own step.
        m_camera.pitch = std::clamp(m_camera.pitch + static_cast<float>(at.y() - m_lastY), -terrainview::kPitchLimit,
                                    terrainview::kPitchLimit);
        m_camera.direction += static_cast<float>(at.x() - m_lastX);
        m_lastX = at.x();
        m_lastY = at.y();
        update();
        return;
    }
    PickPosition(at.x(), at.y());
    QOpenGLWidget::mouseMoveEvent(event);
}

// Adds the mouse point and the matrix extent to what paintGL stored, then lets terrainview work
// out the position and its text. The listener is optional and is called after m_cursorText is set.
void CTerrainScopeView::PickPosition(int x, int y)
{
    m_pick.x = x;
    m_pick.y = y;
    std::copy(m_extent, m_extent + 4, m_pick.extent);
    terrainview::PickPosition(m_pick);
    m_cursorText = terrainview::CursorText(m_pick);
    if (cursorChanged)
        cursorChanged(m_cursorText);
}

void CTerrainScopeView::wheelEvent(QWheelEvent* event)
{
    // Only the sign of the wheel movement counts: forward takes 0.1 off the distance, whatever the
    // size of the step.
    m_camera.distance += event->angleDelta().y() > 0 ? -0.1f : 0.1f;
    update();
    event->accept();
}

void CTerrainScopeView::contextMenuEvent(QContextMenuEvent* event)
{
    // The edit commands have nothing to act on in the viewer.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("119"));
    for (const char* text : {"Cu&t", "&Copy", "&Paste"})
        menu.addAction(QString::fromLatin1(text))->setEnabled(false);
    menu.exec(event->globalPos());
}

// Writes the whole option set and saves at once, so a change made by a command is there when
// OnOptionsChanged reads the configuration back.
void CTerrainScopeView::StoreOptions()
{
    if (CTerrainScopeApp* app = TheTerrainScopeApp()) {
        app->Config()->SetMatrix3d(m_options);
        app->Config()->Save();
    }
}

// Takes over the stored options after a change notification; other codes are ignored. Most options
// act at the next paint, but the colours are built into the mesh, so a different color set means
// reading the matrix again.
void CTerrainScopeView::OnOptionsChanged(int code)
{
    if (code != kOptionsChanged)
        return;
    CTerrainScopeApp* app = TheTerrainScopeApp();
    if (!app)
        return;
    app->Config()->GetMatrix3d(m_options);
    CColorSet* active = app->GetActiveColorSet();
    // Without a color set the reload ends in BuildMesh, which removes the surface and logs the
    // error.
    if (!active) {
        LoadMatrix(m_path);
    } else if (!m_snapshot) {
        m_snapshot.reset(active->Clone());
        LoadMatrix(m_path);
    } else if (!m_snapshot->IsEqual(active)) {
        m_snapshot.reset(active->Clone());
        LoadMatrix(m_path);
    }
    update();
}

void CTerrainScopeView::ResetView()
{
    m_camera = SCamera();
    m_camera.pitch = 15.0f;
    // Must come before FitDistance, since Exaggeration reads it. The factor is not stored here; it
    // reaches the configuration with the next command that calls StoreOptions.
    m_options.amplificationFactor = 2.0;
    // The default distance, or as far back as the whole surface needs as it is drawn: the
    // exaggeration moves depths away from the centre the camera turns about.
    const int w = std::max(static_cast<int>(width() * devicePixelRatio()), 1);
    const int h = std::max(static_cast<int>(height() * devicePixelRatio()), 1);
    m_camera.distance = terrainview::FitDistance(m_camera, w, h, m_boxMin, m_boxMax, Exaggeration());
    update();
}

QVector3D CTerrainScopeView::Exaggeration() const
{
    // Depths (positive values) go down unless the values are inverted.
    const float a = static_cast<float>(m_options.amplificationFactor);
    // The values lie on the y axis. A factor of 2 without inversion gives -2, so a depth of 10 is
    // drawn at -20; inverted it is drawn at 20.
    return QVector3D(1.0f, a * (m_options.inverseAxisZ ? 1.0f : -1.0f), 1.0f);
}

// The direction depends on which side the camera looks from: 90 for a pitch of 0 or more, 270
// below. Pitch and distance stay.
void CTerrainScopeView::NorthUp()
{
    m_camera.direction = m_camera.pitch >= 0.0f ? 90.0f : 270.0f;
    update();
}

void CTerrainScopeView::IncreaseAmplification()
{
    // Steps of 1 with a ceiling of 250: from 249.5 the next step gives 250, not 250.5.
    m_options.amplificationFactor = std::min(m_options.amplificationFactor + 1.0, 250.0);
    StoreOptions();
    update();
}

void CTerrainScopeView::DecreaseAmplification()
{
    // The floor is 0, where the surface is drawn flat; a negative factor would turn it over, which
    // is the job of ToggleInverseZ.
    m_options.amplificationFactor = std::max(m_options.amplificationFactor - 1.0, 0.0);
    StoreOptions();
    update();
}

void CTerrainScopeView::ToggleInverseZ()
{
    m_options.inverseAxisZ = m_options.inverseAxisZ ? 0 : 1;
    StoreOptions();
    update();
}

// The colours stay in the mesh. Only the useColor uniform changes at the next paint, so nothing is
// rebuilt.
void CTerrainScopeView::ToggleColors()
{
    m_options.enableColors = m_options.enableColors ? 0 : 1;
    StoreOptions();
    update();
}

// The mode is stored unchecked: paintGL draws lines for 2, points for 3 and filled triangles for
// other values.
void CTerrainScopeView::SetViewMode(int mode)
{
    m_options.viewMode = mode;
    StoreOptions();
    update();
}

bool CTerrainScopeView::CopyView()
{
    // A fresh frame rendered for the copy (never the back buffer after a swap).
    QImage image = grabFramebuffer();
    if (image.isNull())
        return false;
    // Rounds the width down to a multiple of 4, so 1023 becomes 1020 and up to 3 columns on the
    // right are cut off. An image narrower than 4 pixels gives 0 and is not copied.
    const int w = image.width() / 4 * 4;
    if (w <= 0)
        return false;
    QApplication::clipboard()->setImage(image.copy(0, 0, w, image.height()));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Terrain Viewer"),
                    QStringLiteral("The current view has been copied to the clipboard. Use CTRL-V to paste in MSPAINT "
                                   "or any other drawing software."),
                    QMessageBox::Ok, this);
    box.exec();
    return true;
}
