#pragma once
// The 3-D view of the matrix viewer: draws the surface of the open matrix with OpenGL, turns the
// camera with the right mouse button and zooms with the wheel, shows the easting and northing
// under the cursor, carries out the view commands of the toolbar and takes the options again
// when the preferences announce a change (code 1124).
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <functional>
#include <memory>

#include "GLMesh.h"
#include "GLShader.h"
#include "TerrainMesh.h"
#include "ViewMath.h"
#include "foundation/SystemSettings.h"

class CColorSet;
class CGrid;
class QOpenGLDebugLogger;
class QOpenGLTexture;

class CTerrainScopeView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    static constexpr int kOptionsChanged = 1124;

    explicit CTerrainScopeView(QWidget* parent = nullptr);
    ~CTerrainScopeView() override;

    // Reads the matrix file and rebuilds the surface; false (all kept) when it cannot be read.
    bool LoadMatrix(const QString& path);
    // Builds the surface from a matrix in memory; false without a grid or without a colour set
    // (the surface is then empty).
    bool BuildMesh(const CGrid* grid);
    // The file the view shows.
    void SetDocumentPath(const QString& path) { m_path = path; }
    const QString& DocumentPath() const { return m_path; }

    // The options message: code 1124 takes the options again and rebuilds the surface when the
    // colour set changed; other codes are ignored.
    void OnOptionsChanged(int code);

    // View commands.
    void ResetView();
    void NorthUp();
    void IncreaseAmplification();
    void DecreaseAmplification();
    void ToggleInverseZ();
    void ToggleColors();
    void SetViewMode(int mode);
    // Copies the picture to the clipboard (its width cut to a multiple of 4). False on failure.
    bool CopyView();

    SCamera& Camera() { return m_camera; }
    const CMatrix3dSettings& Options() const { return m_options; }
    uint32_t TriangleCount() const { return m_hasPending ? m_pending.TriangleCount() : m_mesh.IndexCount() / 3; }
    const double* Extent() const { return m_extent; }
    const terrainview::SPick& LastPick() const { return m_pick; }
    const QString& CursorText() const { return m_cursorText; }
    // Told whenever the cursor text changes.
    std::function<void(const QString&)> cursorChanged;

    // The vertical scale of the drawn positions: the amplification, downwards for depths.
    QVector3D Exaggeration() const;
    // Camera values kept between runs (section "Camera").
    void ReadCamera();
    void WriteCamera() const;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void StoreOptions();
    void UploadMesh(STerrainMesh& mesh);
    bool LoadShaders();
    bool CreateNorthIndicator();
    void DrawNorthIndicator();
    void PickPosition(int x, int y);

    QString m_path;
    SCamera m_camera;
    CMatrix3dSettings m_options;
    std::unique_ptr<CColorSet> m_snapshot;

    CGLMesh m_mesh;               // the surface on the graphics card
    STerrainMesh m_pending;       // built before the context existed, uploaded at its creation
    bool m_hasPending = false;
    float m_boxMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_boxMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    double m_extent[4] = {0.0, 0.0, 1.0, 1.0};

    CGLShader m_shader;           // draws the surface
    CGLShader m_northShader;      // draws the north arrow
    std::unique_ptr<QOpenGLTexture> m_northTexture;
    std::unique_ptr<QOpenGLDebugLogger> m_debugLogger;
    uint32_t m_northArray = 0;
    uint32_t m_northBuffer = 0;
    bool m_glReady = false;
    void (*m_polygonMode)(unsigned, unsigned) = nullptr;
    void (*m_pointSize)(float) = nullptr;

    int m_dragMode = 0;
    int m_lastX = 0, m_lastY = 0;
    terrainview::SPick m_pick;
    QString m_cursorText = QStringLiteral("N/A");
};

// The north arrow picture: a yellow ring and arrowhead pointing up on a transparent 256 x 256 square.
QImage NorthArrowImage();
