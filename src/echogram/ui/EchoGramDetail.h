#pragma once
// The narrow window beside an echogram that draws one ping as an amplitude profile: depth runs
// down, amplitude across, and every depth step is a bar from amplitude 0 to the amplitude there.
// It only reads the column it is given; the echogram that owns the column clears the pointer
// before it frees it.
#include <QImage>
#include <QWidget>
#include <memory>

#include "canvas/Canvas.h"

class CEchoGramColumn;

class CEchoGramDetail : public QWidget {
    Q_OBJECT
public:
    explicit CEchoGramDetail(QWidget* parent = nullptr);
    ~CEchoGramDetail() override;

    bool Create(QWidget* parent, const QRect& rect, int id = 0);
    void Resize(int width, int height);
    void Redraw();
    // Ranges and column in one step (the echogram's hover and live column).
    void SetData(double xMinimum, double xMaximum, double yMinimum, double yMaximum, const CEchoGramColumn* c);
    void UpdateLayout();

    // Screen position of an amplitude and a depth.
    float ScreenX(double amplitude) const;
    float ScreenY(double depth) const;
    QImage Picture() const { return m_canvas ? m_canvas->GetImage() : QImage(); }
    QRectF PlotRect() const { return QRectF(m_plot.left, m_plot.top, m_plot.right - m_plot.left, m_plot.bottom - m_plot.top); }

    const CEchoGramColumn* column = nullptr;
    double xScale = 0.0, yScale = 0.0;
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
    double yDivisions = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawBackground();
    std::unique_ptr<CCanvas> m_canvas;
    CRectF m_client, m_plot, m_inner;
    bool m_painted = false;
};
