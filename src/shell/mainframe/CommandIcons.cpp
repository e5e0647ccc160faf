/*
 * Draws toolbar-style pictures for command ids with vector painting, so no image files are loaded.
 * CommandIcon first looks the id up in kDrawn, then has Draw paint the picture into two pixmaps,
 * at single and double resolution, and returns both in one QIcon. Draw picks the picture by id and
 * builds it from the small shape helpers above it, all working in the same 32 by 32 coordinate
 * square. The helpers share the painter and leave their pen and brush set on it, so the order of
 * calls decides both what covers what and which colours carry over.
 */
#include "shell/mainframe/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "shell/mainframe/CommandIds.h"

namespace {

// Side of the square in which the pictures are laid out. The coordinates in Draw are written for
// 32 as plain numbers, so changing this value alone would crop the pictures or leave a margin
// instead of resizing them.
constexpr int kSize = 32;
const QColor kInk(40, 40, 48);
const QColor kBlue(40, 100, 190);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 40, 40);
const QColor kPaper(250, 250, 245);
const QColor kSea(120, 180, 230);

// Round caps extend a line by half the pen width beyond its end points, and they also turn
// drawPoint into a round dot as wide as the pen.
QPen Pen(const QColor& colour, double width = 2.0)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A sheet of paper with a folded corner.
void Page(QPainter& p, QRectF r)
{
    // The corner is a cut of 6 units at the top right, whatever the size of the sheet. Pen and
    // brush stay set to ink and paper afterwards, so a caller that needs other colours must set
    // them after this call.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(path);
}

// The sign chooses the mark in the lens: positive a green plus, negative a red minus, 0 none.
// Sizes follow the radius; the handle reaches 1.8 radii right and down, so centre 13 with radius 9
// ends at 29.2, still inside the 32 units.
void Magnifier(QPainter& p, QPointF centre, double radius, int sign)
{
    // The handle goes first so that the filled lens covers its inner end, which starts just within
    // the rim.
    p.setPen(Pen(kInk, 3.0));
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
    p.setPen(Pen(kInk, 2.0));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(centre, radius, radius);
    if (sign != 0) {
        p.setPen(Pen(sign > 0 ? kGreen : kRed, 2.5));
        p.drawLine(centre - QPointF(radius * 0.55, 0), centre + QPointF(radius * 0.55, 0));
        if (sign > 0)
            p.drawLine(centre - QPointF(0, radius * 0.55), centre + QPointF(0, radius * 0.55));
    }
}

// A filled arrow from tail to head.
void Arrow(QPainter& p, QPointF tail, QPointF head, const QColor& colour, double width = 4.0)
{
    const QPointF d = head - tail;
    const double length = std::hypot(d.x(), d.y());
    // Tail and head at the same point give no direction, and the division below would be by zero;
    // nothing is drawn then.
    if (length <= 0)
        return;
    // u points along the arrow and n across it, both of length 1, so the head keeps its size at
    // any angle.
    const QPointF u = d / length, n(-u.y(), u.x());
    // The head takes the last 8 units and the shaft stops at its base, so the thick line does not
    // blunt the tip. Arrows should be longer than 8: from (9, 9) to (2, 2) is about 9.9, which
    // leaves a shaft of 1.9.
    const QPointF base = head - u * 8.0;
    p.setPen(Pen(colour, width));
    p.drawLine(tail, base);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF{head, base + n * 6.5, base - n * 6.5});
}

// A small grid of cells, the picture of a matrix.
void Grid(QPainter& p, QRectF r, bool coloured)
{
    const QColor cells[] = {QColor(40, 90, 200), QColor(80, 160, 220), QColor(130, 210, 160), QColor(230, 210, 90)};
    const double w = r.width() / 3, h = r.height() / 3;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            p.setPen(Pen(kInk, 1.0));
            // The colour follows the diagonal, row + col running from 0 to 4; the remainder brings
            // the last cell, 2 + 2, back to the first colour.
            p.setBrush(coloured ? cells[(row + col) % 4] : kPaper);
            p.drawRect(QRectF(r.left() + col * w, r.top() + row * h, w, h));
        }
}

// A curved arrow turning left (undo) or right (redo).
void Turn(QPainter& p, bool right)
{
    QPainterPath path;
    const double sx = right ? -1 : 1;
    // Mirrors about the centre line x = 16 for redo, so one set of coordinates serves both: the
    // arrow tip x(4) is 4 for undo and 28 for redo.
    auto x = [sx](double v) { return 16 + sx * (v - 16); };
    path.moveTo(x(9), 13);
    path.cubicTo(x(16), 6, x(28), 9, x(26), 19);
    path.cubicTo(x(25), 24, x(20), 26, x(15), 26);
    p.setPen(Pen(kBlue, 3.0));
    // An open path would otherwise be filled as if closed, with whatever brush the painter last
    // had.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF{QPointF(x(4), 14), QPointF(x(13), 7), QPointF(x(13), 19)});
}

// Paints the picture of one command in the 32 by 32 square, later shapes covering earlier ones. A
// new case also needs its id in kDrawn, or CommandIcon never gets here with it.
void Draw(QPainter& p, int id)
{
    switch (id) {
    case ID_FILE_PRINT_PREVIEW:
        Page(p, QRectF(4, 2, 18, 24));
        Magnifier(p, QPointF(19, 17), 6.5, 0);
        break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
        // Painted from back to front: the sheet going in, the printer body over its lower edge,
        // then the sheet coming out over the body.
        Page(p, QRectF(9, 3, 14, 10));
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(QColor(190, 195, 205));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        Page(p, QRectF(9, 19, 14, 10));
        // The pen is still the ink one from Page, which gives the green lamp a dark outline.
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(25, 15.5), 1.5, 1.5);
        break;
    case ID_VIEW_COPY:
        Page(p, QRectF(3, 3, 16, 20));
        Page(p, QRectF(12, 9, 16, 20));
        p.setPen(Pen(kSea, 2.0));
        p.drawLine(QPointF(15, 18), QPointF(25, 18));
        p.drawLine(QPointF(15, 23), QPointF(23, 23));
        break;
    case ID_VIEW_FIT_ALL:
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(kSea);
        // The arrows start at the corners of this square and run outwards to 2 and 30, close to
        // the edges of the picture.
        p.drawRect(QRectF(9, 9, 14, 14));
        for (const auto& [tail, head] : {std::pair{QPointF(9, 9), QPointF(2, 2)}, std::pair{QPointF(23, 9), QPointF(30, 2)},
                                         std::pair{QPointF(9, 23), QPointF(2, 30)}, std::pair{QPointF(23, 23), QPointF(30, 30)}})
            Arrow(p, tail, head, kBlue, 2.5);
        break;
    case ID_IMPORT_MATRIX_FILE:
        Page(p, QRectF(3, 2, 20, 26));
        Grid(p, QRectF(6, 8, 13, 13), true);
        Arrow(p, QPointF(26, 4), QPointF(26, 26), kGreen, 3.0);
        break;
    case ID_IMPORT_ASCII: {
        Page(p, QRectF(3, 2, 20, 26));
        p.setPen(Pen(kInk, 2.0));
        for (double y : {10.0, 15.0, 20.0})
            for (double x : {6.0, 11.0, 16.0})
                p.drawPoint(QPointF(x, y));
        p.setPen(Pen(kInk, 1.5));
        p.drawLine(QPointF(6, 24), QPointF(18, 24));
        Arrow(p, QPointF(26, 4), QPointF(26, 26), kGreen, 3.0);
        break;
    }
    case ID_IMPORT_MATRIX:
        Grid(p, QRectF(2, 8, 20, 20), true);
        Arrow(p, QPointF(26, 2), QPointF(26, 24), kGreen, 3.0);
        break;
    case ID_EDIT_UNDO: Turn(p, false); break;
    case ID_EDIT_REDO: Turn(p, true); break;
    case ID_VIEW_PAN_UP: Arrow(p, QPointF(16, 29), QPointF(16, 3), kBlue, 5.0); break;
    case ID_VIEW_PAN_DOWN: Arrow(p, QPointF(16, 3), QPointF(16, 29), kBlue, 5.0); break;
    case ID_VIEW_PAN_LEFT: Arrow(p, QPointF(29, 16), QPointF(3, 16), kBlue, 5.0); break;
    case ID_VIEW_PAN_RIGHT: Arrow(p, QPointF(3, 16), QPointF(29, 16), kBlue, 5.0); break;
    case ID_TOOL_INFO:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
        p.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1.5, 1.5);
        break;
    case ID_TOOL_ZOOM_IN: Magnifier(p, QPointF(13, 13), 9, +1); break;
    case ID_TOOL_ZOOM_OUT: Magnifier(p, QPointF(13, 13), 9, -1); break;
    case ID_VIEW_NORTH_UP: {
        // A compass needle, its northern half red and pointing straight up.
        p.setPen(Pen(kInk, 1.5));
        // The ring stays unfilled; the two needle halves share the base from (11, 17) to (21, 17),
        // and their tips reach slightly beyond the ring.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 17), 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF{QPointF(16, 2), QPointF(21, 17), QPointF(11, 17)});
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF{QPointF(16, 31), QPointF(21, 17), QPointF(11, 17)});
        break;
    }
    case ID_VIEW_ROTATE: {
        // Three quarters of a circle turning clockwise, with a small needle in it.
        p.setPen(Pen(kBlue, 3.0));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and counterclockwise
        // when positive. This one starts at the top and sweeps clockwise through 270 degrees to
        // nine o'clock, where the arrowhead below points up.
        p.drawArc(QRectF(4, 4, 24, 24), 90 * 16, -270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF{QPointF(4, 10), QPointF(10, 18), QPointF(-1, 18)}.translated(0.5, -2));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF{QPointF(20, 11), QPointF(18, 18), QPointF(14, 16)});
        break;
    }
    case ID_TOOL_DRAW_BOUNDARY: {
        const QPolygonF shape{QPointF(4, 24), QPointF(8, 6), QPointF(22, 4), QPointF(28, 18), QPointF(16, 28)};
        p.setPen(Pen(kRed, 2.0));
        p.setBrush(QColor(240, 200, 200));
        p.drawPolygon(shape);
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(Qt::white);
        // The corner handles come after the area so that they lie on top of its outline, 5 units
        // wide and centred on the vertices.
        for (const QPointF& v : shape)
            p.drawRect(QRectF(v - QPointF(2.5, 2.5), QSizeF(5, 5)));
        break;
    }
    case ID_MEASURE_TOOLS: {
        // A ruler laid across the picture, with its scale marks.
        p.save();
        // With the origin at the centre and the axes turned, the ruler can be laid out as if it
        // were level; restore() undoes both together with the pen and brush.
        p.translate(16, 16);
        p.rotate(-40);
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(-15, -5.5, 30, 11));
        p.setPen(Pen(kInk, 1.2));
        for (int i = 0; i < 7; ++i) {
            // Seven marks from -12 to 12 in steps of 4; the even ones are 5 units long, the odd
            // ones 2.5.
            const double x = -12 + i * 4.0;
            p.drawLine(QPointF(x, -5.5), QPointF(x, i % 2 == 0 ? -0.5 : -3.0));
        }
        p.restore();
        break;
    }
    case ID_ANNOTATION:
        // A flag on its pole.
        p.setPen(Pen(kInk, 2.5));
        p.drawLine(QPointF(7, 3), QPointF(7, 30));
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(240, 170, 30));
        p.drawPolygon(QPolygonF{QPointF(8, 4), QPointF(28, 9), QPointF(8, 16)});
        break;
    case ID_PLACE_WAYPOINT: {
        // A map pin.
        QPainterPath pin;
        pin.moveTo(16, 30);
        pin.cubicTo(10, 20, 6, 16, 6, 11);
        // Starts at 180 degrees, the point (6, 11) where the curve before ended, and runs over the
        // top to (26, 11), so the outline continues without a joining line.
        pin.arcTo(QRectF(6, 1, 20, 20), 180, -180);
        pin.cubicTo(26, 16, 22, 20, 16, 30);
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(kRed);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 11), 4, 4);
        break;
    }
    case ID_APP_ABOUT: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        QPainterPath hook;
        hook.moveTo(11.5, 12);
        hook.cubicTo(11.5, 5.5, 21, 5.5, 21, 11.5);
        hook.cubicTo(21, 15.5, 16, 15.5, 16, 20);
        p.setPen(Pen(Qt::white, 3.0));
        // Without this the open hook would be filled with the white brush or blue one still set,
        // hiding its shape.
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 24.5), 2, 2);
        break;
    }
    default: break;
    }
}

// The ids for which Draw has a case. Keep the two in step: an id listed here without a case would
// yield an icon that is fully transparent yet not null.
const int kDrawn[] = {ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT,    ID_FILE_PRINT_DIRECT, ID_VIEW_COPY,        ID_VIEW_FIT_ALL,
                      ID_IMPORT_MATRIX_FILE, ID_IMPORT_ASCII,  ID_IMPORT_MATRIX,     ID_EDIT_UNDO,        ID_EDIT_REDO,
                      ID_VIEW_PAN_UP,        ID_VIEW_PAN_DOWN, ID_VIEW_PAN_LEFT,     ID_VIEW_PAN_RIGHT,   ID_TOOL_INFO,
                      ID_TOOL_ZOOM_IN,       ID_TOOL_ZOOM_OUT, ID_VIEW_NORTH_UP,     ID_VIEW_ROTATE,      ID_TOOL_DRAW_BOUNDARY,
                      ID_ANNOTATION,         ID_PLACE_WAYPOINT, ID_APP_ABOUT,         ID_MEASURE_TOOLS};

} // namespace

// Gives a null icon for ids without a picture, which a caller can test with isNull(). The pictures
// are painted anew on each call, and QPixmap needs the GUI application object to exist.
QIcon CommandIcon(int id)
{
    if (std::find(std::begin(kDrawn), std::end(kDrawn), id) == std::end(kDrawn))
        return QIcon();
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(kSize * scale, kSize * scale);
        // A new pixmap has undefined contents, so it must be cleared before painting.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32 units onto the whole pixmap: at scale 2 it has 64 by 64 pixels, and the
        // point (16, 16) lands on pixel 32.
        p.scale(scale, scale);
        Draw(p, id);
        p.end();
        // Set after painting, because a painter begun on a pixmap with ratio 2 would already scale
        // by 2, and with p.scale the drawing would come out four times as large. With the ratio,
        // the 64 pixel version counts as 32 by 32 on high resolution screens.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}
