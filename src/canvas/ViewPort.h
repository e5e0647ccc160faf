#pragma once
// Transform between world coordinates of the project's map system (x east, y north, y growing
// upwards) and the pixels of one drawing surface (x right, y down, (0, 0) top left). A world
// rectangle, the extent, fills the whole surface, turned clockwise on the screen by the rotation
// about the centre of the extent.

class CCanvas;

class CViewPort {
public:
    CViewPort();
    virtual ~CViewPort();

    // The surface that drawing code draws on; not owned. Swapped by the owner of a drawing pass,
    // so drawing code takes it from here each time and never keeps it.
    CCanvas* GetCanvas() const { return m_canvas; }
    void SetCanvas(CCanvas* canvas) { m_canvas = canvas; }

    void SetDefaultView();
    void SetExtent(double minX, double minY, double maxX, double maxY);
    // Stores the six values as given (a saved view) and the rotation 0.
    void SetView(double minX, double minY, double maxX, double maxY, double worldWidth, double worldHeight);
    void SetScreenSize(int width, int height);
    void SetRotation(double degrees);
    void GetCenter(double& x, double& y) const;
    bool IsValid() const;

    double GetMinX() const { return m_minX; }
    double GetMinY() const { return m_minY; }
    double GetMaxX() const { return m_maxX; }
    double GetMaxY() const { return m_maxY; }
    double GetWorldWidth() const { return m_worldWidth; }
    double GetWorldHeight() const { return m_worldHeight; }
    double GetScreenWidth() const { return m_screenWidth; }
    double GetScreenHeight() const { return m_screenHeight; }
    double GetRotation() const { return m_rotation; }

    // Conversions; pure functions of the current state, inline for the drawing loops.
    double WorldToScreenX(double x, double y) const
    {
        const double cx = (m_minX + m_maxX) * 0.5, cy = (m_minY + m_maxY) * 0.5;
        return ((x - cx) * m_cos + (y - cy) * m_sin + cx - m_minX) / (m_worldWidth / m_screenWidth);
    }
    double WorldToScreenY(double x, double y) const
    {
        const double cx = (m_minX + m_maxX) * 0.5, cy = (m_minY + m_maxY) * 0.5;
        return m_screenHeight - ((y - cy) * m_cos - (x - cx) * m_sin + cy - m_minY) / (m_worldHeight / m_screenHeight);
    }
    double ScreenToWorldX(double sx, double sy) const
    {
        const double cx = (m_minX + m_maxX) * 0.5, cy = (m_minY + m_maxY) * 0.5;
        const double dx = m_minX + sx * (m_worldWidth / m_screenWidth) - cx;
        const double dy = m_maxY - sy * (m_worldHeight / m_screenHeight) - cy;
        return cx + dx * m_cosNeg + dy * m_sinNeg;
    }
    double ScreenToWorldY(double sx, double sy) const
    {
        const double cx = (m_minX + m_maxX) * 0.5, cy = (m_minY + m_maxY) * 0.5;
        const double dx = m_minX + sx * (m_worldWidth / m_screenWidth) - cx;
        const double dy = m_maxY - sy * (m_worldHeight / m_screenHeight) - cy;
        return cy + dy * m_cosNeg - dx * m_sinNeg;
    }
    double WorldToScreenXUnrotated(double x) const { return (x - m_minX) / (m_worldWidth / m_screenWidth); }
    double WorldToScreenYUnrotated(double y) const
    {
        return m_screenHeight - (y - m_minY) / (m_worldHeight / m_screenHeight);
    }
    // The screen offset of a world offset (dx, dy): turned and scaled as the conversions above do,
    // and independent of where the view is. Offsets from a fixed world point are the same numbers
    // in every view of one scale and rotation, so what is decided from them stays put when the
    // view pans.
    double WorldToScreenOffsetX(double dx, double dy) const
    {
        return (dx * m_cos + dy * m_sin) / (m_worldWidth / m_screenWidth);
    }
    double WorldToScreenOffsetY(double dx, double dy) const
    {
        return -(dy * m_cos - dx * m_sin) / (m_worldHeight / m_screenHeight);
    }
    double WorldToScreenDX(double length) const { return length / (m_worldWidth / m_screenWidth); }
    double WorldToScreenDY(double length) const { return length / (m_worldHeight / m_screenHeight); }

    // True when the point lands within the screen shrunk by margin pixels (borders included).
    bool IsPointVisible(double x, double y, double margin) const;

    void FitAspectRatio();
    void CenterAtScreenPoint(double sx, double sy);
    void ZoomInAt(double sx, double sy);
    void ZoomOutAt(double sx, double sy);
    void ZoomToRect(double sx1, double sy1, double sx2, double sy2);
    void ZoomToExtent(double minX, double minY, double maxX, double maxY);

private:
    void RecomputeSize();
    void PlaceBox(double minX, double minY, double maxX, double maxY);
    void GrowBy(double fraction);
    bool AllCornersOnScreen(double minX, double minY, double maxX, double maxY) const;

    CCanvas* m_canvas = nullptr;
    double m_minX = -100.0;
    double m_minY = -100.0;
    double m_maxX = 100.0;
    double m_maxY = 100.0;
    double m_worldWidth = 200.0;
    double m_worldHeight = 200.0;
    double m_screenWidth = 0.0;
    double m_screenHeight = 0.0;
    double m_rotation = 0.0;
    double m_cos = 1.0, m_sin = 0.0;
    double m_cosNeg = 1.0, m_sinNeg = 0.0;
};
