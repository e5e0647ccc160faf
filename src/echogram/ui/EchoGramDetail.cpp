/*
 * Paints the profile into an off-screen canvas, which paintEvent copies to the widget. SetData
 * stores the ranges and the column without drawing, so a caller follows it with Redraw. Redraw
 * renews the layout from those ranges and then turns amplitudes and depths into pixels through
 * ScreenX and ScreenY. Create has to run first: it makes the canvas without which Resize, Redraw
 * and paintEvent return at once.
 */
#include "echogram/ui/EchoGramDetail.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "echogram/EchoGramColumn.h"
#include "echogram/ui/NoDataText.h"

CEchoGramDetail::CEchoGramDetail(QWidget* parent) : QWidget(parent) {}

CEchoGramDetail::~CEchoGramDetail() = default;

bool CEchoGramDetail::Create(QWidget* parent, const QRect& rect, int id)
{
    // Qt hides a widget that gets a new parent, so the caller has to show it after Create.
    if (parent)
        setParent(parent);
    setObjectName(QStringLiteral("echogramDetail%1").arg(id));
    setGeometry(rect);
    if (!m_canvas)
        m_canvas = std::make_unique<CCanvas>();
    m_canvas->CreateCompatible(nullptr, std::max(rect.width(), 1), std::max(rect.height(), 1));
    m_client = CRectF{0.0f, 0.0f, static_cast<float>(rect.width()), static_cast<float>(rect.height())};
    UpdateLayout();
    setFocus();
    return true;
}

// Renews the surface and the rectangles but draws nothing; Redraw has to follow to fill the new
// size.
void CEchoGramDetail::Resize(int width, int height)
{
    if (!m_canvas)
        return;
    m_canvas->CreateCompatible(nullptr, std::max(width, 1), std::max(height, 1));
    m_client = CRectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    UpdateLayout();
}

void CEchoGramDetail::SetData(double x1, double x2, double y1, double y2, const CEchoGramColumn* c)
{
    xMin = x1;
    xMax = x2;
    yMin = y1;
    yMax = y2;
    column = c;
}

void CEchoGramDetail::UpdateLayout()
{
    m_inner = m_client;
    InflateRectF(m_inner, -2.0f, -2.0f);
    m_plot = CRectF{m_inner.left + 15.0f, m_inner.top + 10.0f, m_inner.right - 15.0f, m_inner.bottom - 10.0f};
    // The scales are units per pixel. A client of 200 by 400 gives a plot 166 pixels wide, so
    // amplitudes 0 to 332 make xScale 2. An empty range or plot gives 0, which ScreenX and ScreenY
    // test for before they divide.
    const double pw = m_plot.right - m_plot.left, ph = m_plot.bottom - m_plot.top;
    xScale = pw > 0 ? std::fabs(xMin - xMax) / pw : 0.0;
    yScale = ph > 0 ? std::fabs(yMin - yMax) / ph : 0.0;
}

float CEchoGramDetail::ScreenX(double a) const
{
    return static_cast<float>(m_plot.left + (xScale > 0 ? (a - xMin) / xScale : 0.0));
}

// yMin lands on the top edge and yMax on the bottom one. With depths 0 to 188 on a plot from 12 to
// 388, yScale is 0.5 and depth 47 gives 388 - 282 = 106.
float CEchoGramDetail::ScreenY(double d) const
{
    return static_cast<float>(m_plot.bottom - (yScale > 0 ? (yMax - d) / yScale : 0.0));
}

void CEchoGramDetail::DrawBackground()
{
    auto cyan = m_canvas->CreateBrush(224 / 255.0f, 1.0f, 1.0f, 1.0f);
    auto grey = m_canvas->CreateBrush(169 / 255.0f, 169 / 255.0f, 169 / 255.0f, 1.0f);
    m_canvas->FillRectangle(cyan.get(), m_client.left, m_client.top, m_client.right, m_client.bottom);
    m_canvas->DrawRectangle(grey.get(), m_client.left, m_client.top, m_client.right, m_client.bottom, 1.0f);
    auto gradient = m_canvas->CreateGradientBrush(0xFFFFFF, 0xFFFFA6, m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
    m_canvas->FillRectangle(gradient.get(), m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
}

void CEchoGramDetail::Redraw()
{
    if (!m_canvas)
        return;
    m_painted = true;
    m_canvas->BeginDraw();
    m_canvas->ClearRgb(0xFFFFFF);
    DrawBackground();
    if (!column) {
        auto black = m_canvas->CreateBrush(0, 0, 0, 1);
        m_canvas->DrawRectangle(black.get(), m_plot.left, m_plot.top, m_plot.right, m_plot.bottom, 1.0f);
        DrawNoDataText(*m_canvas, black.get(), m_plot, QStringLiteral("Segoe UI"));
    } else {
        // SetData may have changed the ranges since the last layout, so the scales are renewed
        // before ScreenX and ScreenY are used.
        UpdateLayout();
        DrawBackground();
        auto grid = m_canvas->CreateBrush(211 / 255.0f, 211 / 255.0f, 211 / 255.0f, 1.0f);
        m_canvas->DrawLine(grid.get(), ScreenX(xMin), ScreenY(yMin), ScreenX(xMin), ScreenY(yMax), 1.0f);
        m_canvas->DrawLine(grid.get(), ScreenX(xMax), ScreenY(yMin), ScreenX(xMax), ScreenY(yMax), 1.0f);
        const double step = yDivisions > 0 ? std::fabs(yMin - yMax) / yDivisions : 0.0;
        if (step > 0) {
            for (int k = 0; k <= 10000; ++k) {
                const double y = yMin + k * step;
                if (y > yMax)
                    break;
                m_canvas->DrawLine(grid.get(), ScreenX(xMin), ScreenY(y), ScreenX(xMax), ScreenY(y), 1.0f);
            }
        }
        auto red = m_canvas->CreateBrush(139 / 255.0f, 0, 0, 1.0f);
        // Depths 0 to 100 give a bar at intervals of 0.05; an empty or inverted range gives none.
        const double dstep = (yMax - yMin) / 2000.0;
        if (dstep > 0) {
            const float x0 = ScreenX(0.0);
            for (int j = 0; j < 2000; ++j) {
                const double d = j * dstep;
                const double a = column->SampleAtDepth(d);
                const float y = ScreenY(d);
                m_canvas->DrawLine(red.get(), x0, y, ScreenX(a), y, 1.0f);
            }
        }
    }
    m_canvas->EndDraw();
    update();
}

void CEchoGramDetail::paintEvent(QPaintEvent*)
{
    if (!m_canvas)
        return;
    // The first paint draws on demand. Redraw sets m_painted before it calls update(), so the
    // paint this requests just copies the picture and does not loop.
    if (!m_painted)
        Redraw();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_canvas->GetImage());
}
