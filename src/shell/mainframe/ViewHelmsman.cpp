/*
 * Shows a signed distance as a marker on a two-coloured bar and as a number below it. A timer
 * copies the cross-track value of the active live data into the widget and asks for a repaint.
 * Painting and Render both fetch the unit name and go through Draw, which first settles the range,
 * then derives the scale that places markers, ticks and labels. A range selection of 0 means
 * automatic, so Draw then picks the range afresh from the current distance.
 */
#include "shell/mainframe/ViewHelmsman.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

struct RangeEntry {
    int command;
    const char* text;
    double range;
};

// Menu order follows this table. The range 0 marks the automatic entry and matches the initial
// selection, so that entry starts out checked.
const RangeEntry kRanges[] = {
    {33752, "5", 5},   {33753, "10", 10}, {33754, "15", 15}, {33755, "20", 20},
    {33756, "25", 25}, {33757, "50", 50}, {33758, "100", 100}, {33760, "Auto", 0},
};

const QColor kLightGrey = QColor::fromRgba(0xFFD3D3D3);
const QColor kDarkRed = QColor::fromRgba(0xFF8B0000);
const QColor kDarkGreen = QColor::fromRgba(0xFF006400);
const QColor kLightYellow = QColor::fromRgba(0xFFFFFFE0);

} // namespace

CViewHelmsman::CViewHelmsman(CSurveyApp* app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("CViewHelmsman"));
    // Qt does not clear the background for this widget, so Draw has to fill the whole area before
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("923"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    auto* menu = new QMenu(QStringLiteral("Select Range..."), this);
    menu->setObjectName(QStringLiteral("806"));
    for (const RangeEntry& r : kRanges) {
        QAction* a = menu->addAction(QString::fromLatin1(r.text));
        a->setObjectName(QString::number(r.command));
        a->setData(r.command);
        a->setCheckable(true);
        const int command = r.command;
        connect(a, &QAction::triggered, this, [this, command]() { OnRange(command); });
    }
    m_rangeButton = new QToolButton(m_toolBar);
    m_rangeButton->setObjectName(QStringLiteral("33825"));
    m_rangeButton->setText(QStringLiteral("Select Range..."));
    m_rangeButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_rangeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rangeButton->setPopupMode(QToolButton::InstantPopup);
    m_rangeButton->setMenu(menu);
    m_toolBar->addWidget(m_rangeButton);
    // Has to follow setMenu, because UpdateChecks returns early while the button has no menu.
    UpdateChecks();

    m_timer.setObjectName(QStringLiteral("103"));
    connect(&m_timer, &QTimer::timeout, this, [this]() { OnTimer(); });
    m_timer.start(100);
}

double CViewHelmsman::AutoRange(double distance)
{
    const double size = std::fabs(distance);
    // The comparison is strict, so a distance equal to a range moves on to the next one: 4.9 gives
    // 5, 5.0 gives 10, and -12.3 gives 15. From 50 upwards the result is 100, even for distances
    // beyond 100.
    for (double r : {5.0, 10.0, 15.0, 20.0, 25.0, 50.0})
        if (r > size)
            return r;
    return 100.0;
}

// A command that is not in the table leaves the selection as it was.
void CViewHelmsman::OnRange(int command)
{
    for (const RangeEntry& r : kRanges)
        if (r.command == command)
            m_rangeSelection = r.range;
    UpdateChecks();
    update();
}

void CViewHelmsman::UpdateChecks()
{
    if (!m_rangeButton || !m_rangeButton->menu())
        return;
    // Clicking a checkable action toggles it, so choosing the current range again would clear its
    // mark; this pass sets it back. setChecked does not emit triggered, so OnRange is not entered
    // again. Exact comparison of doubles works because the selection is copied from the same
    // table.
    for (QAction* a : m_rangeButton->menu()->actions())
        for (const RangeEntry& r : kRanges)
            if (r.command == a->data().toInt())
                a->setChecked(r.range == m_rangeSelection);
}

void CViewHelmsman::OnTimer()
{
    if (!m_app || !m_app->mobiles)
        return;
    // Without active data the last distance stays on display.
    if (const CGlobalData* live = m_app->mobiles->GetActiveData()) {
        m_distance = live->crossTrack;
        update();
    }
}

// When this returns false, out is untouched and the callers pass Draw a null unit.
bool CViewHelmsman::UnitName(QString& out) const
{
    if (!m_app || !m_app->cfg)
        return false;
    m_app->cfg->GetUnitShortName(m_app->cfg->GetHorizontalUnits(), out);
    return true;
}

void CViewHelmsman::Draw(QPainter& p, int w, int h, const QString* unit)
{
    if (w <= 0 || h <= 0)
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const double R = m_rangeSelection != 0.0 ? m_rangeSelection : AutoRange(m_distance);
    m_range = R;
    // The bar ends 62 pixels above the bottom: 40 go to the readout strip, which leaves 22 for the
    // row of labels, 20 high.
    const QRectF bar(22, 32, w - 44, h - 94);
    const QRectF strip(0, h - 40, w, 40);
    // Distance units per pixel. With w = 444 and R = 10 it is 20 / 400 = 0.05, so x(5) = 22 + 15 /
    // 0.05 = 322. The ends -R and R fall on the bar's left and right edges.
    m_scale = 2.0 * R / (w - 44);
    const double s = m_scale;
    auto x = [&](double v) { return 22.0 + (v + R) / s; };

    p.fillRect(QRectF(0, 0, w, h), kLightGrey);

    p.save();
    // Keeps the markers inside the bar when the distance nears or exceeds the range; restore()
    // lifts the clip again before the labels are drawn below the bar.
    p.setClipRect(bar);
    const double half = bar.width() / 2.0;
    p.fillRect(QRectF(bar.left(), bar.top(), half, bar.height()), kDarkRed);
    p.fillRect(QRectF(bar.left() + half, bar.top(), bar.width() - half, bar.height()), kDarkGreen);
    const double xd = x(m_distance);
    // At most a third of the bar height each, so the upper and lower triangles never touch.
    const double t = std::min(60.0, bar.height() / 3.0);
    QPainterPath triangles;
    triangles.moveTo(xd - t, bar.top());
    triangles.lineTo(xd + t, bar.top());
    triangles.lineTo(xd, bar.top() + t);
    triangles.closeSubpath();
    triangles.moveTo(xd - t, bar.bottom());
    triangles.lineTo(xd + t, bar.bottom());
    triangles.lineTo(xd, bar.bottom() - t);
    triangles.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(triangles);
    p.restore();

    // Ticks every half division; those on a whole division are long.
    const double step = R / m_divisions;
    // Counting in whole numbers keeps rounding from dropping the last tick. With 10 divisions
    // there are 21 ticks; at R = 10 they stand 1 apart, and the long ones 2 apart.
    const int ticks = static_cast<int>(std::lround(2.0 * m_divisions));
    p.setPen(QPen(Qt::white, 1));
    for (int k = 0; k <= ticks; ++k) {
        const double v = -R + k * step;
        const bool whole = k % 2 == 0;
        const double from = bar.top() + bar.height() * (whole ? 0.40 : 0.45);
        const double to = bar.top() + bar.height() * (whole ? 0.60 : 0.55);
        p.drawLine(QPointF(x(v), from), QPointF(x(v), to));
    }

    // Labels on the whole divisions: the range down to 0 and up again, without signs.
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(10);
    p.setFont(labelFont);
    p.setPen(Qt::black);
    const double division = 2.0 * R / m_divisions;
    // The extra 0.01 keeps the last label when repeated adding ends slightly above R. At R = 10
    // the labels read 10, 8, 6, 4, 2, 0, 2 and so on to 10. The ranges in the table all give
    // whole-number divisions, so printing without decimals loses nothing.
    for (double v = -R; v <= R + 0.01; v += division)
        p.drawText(QRectF(x(v) - 100, bar.bottom(), 200, 20), Qt::AlignCenter,
                   QString::asprintf("%.0lf", std::fabs(v)));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(bar);

    if (!unit)
        return;
    p.fillRect(strip, kLightYellow);
    QFont big(QStringLiteral("Arial Black"));
    big.setPointSizeF(24);
    big.setWeight(QFont::Black);
    p.setFont(big);
    // The readout drops the sign, so the colour alone tells the side here: -3.456 appears as 3.46
    // in dark red.
    p.setPen(m_distance == 0.0 ? QColor(Qt::black) : m_distance < 0.0 ? kDarkRed : kDarkGreen);
    char readout[64];
    std::snprintf(readout, sizeof readout, "%3.2lf ", std::fabs(m_distance));
    p.drawText(strip, Qt::AlignCenter, QString::fromLatin1(readout) + *unit);
}

QImage CViewHelmsman::Render(int w, int h)
{
    // At least one pixel each way, because a painter cannot work on an empty image. Draw still
    // gets the original size and returns at once if it is not positive, which leaves the image
    // white.
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QString unit;
    const bool haveUnit = UnitName(unit);
    Draw(painter, w, h, haveUnit ? &unit : nullptr);
    return image;
}

void CViewHelmsman::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    QString unit;
    const bool haveUnit = UnitName(unit);
    Draw(painter, width(), height(), haveUnit ? &unit : nullptr);
}

void CViewHelmsman::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The toolbar is in no layout, so its width has to be set by hand on each resize.
    m_toolBar->setGeometry(0, 0, width(), m_toolBar->sizeHint().height());
    update();
}
