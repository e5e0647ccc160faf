/*
 * Draws small icons in code, so no image files are needed. Both public functions follow one path:
 * a transparent 16 x 16 pixmap from Blank, an antialiased painter on it, a switch on the image
 * number that draws the shape, and the pixmap wrapped in a QIcon. They share no state, and they
 * differ for unknown numbers: the button function draws three dots, the tree function leaves the
 * picture empty.
 */
#include "geodesy/ui/DialogImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// A new QPixmap has undefined contents, so it must be filled before anything is painted; the
// transparent fill lets the button or tree background show through.
QPixmap Blank(int size)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}

} // namespace

QIcon DialogButtonImage(int image)
{
    QPixmap pixmap = Blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // setPen copies the pen, so a case that uses this one sets its colour first and hands it over
    // afterwards.
    QPen pen(Qt::black, 2.0);
    switch (image) {
    case 351:   // OK: a green tick
        pen.setColor(QColor(0, 140, 0));
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
        break;
    case 350:   // Cancel: a red cross
        pen.setColor(QColor(200, 0, 0));
        p.setPen(pen);
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case 756:   // Add: a plus
        pen.setColor(QColor(0, 110, 0));
        p.setPen(pen);
        p.drawLine(8, 2, 8, 14);
        p.drawLine(2, 8, 14, 8);
        break;
    case 755:   // Modify: a pencil
        pen.setColor(QColor(60, 60, 160));
        p.setPen(pen);
        p.drawLine(3, 13, 13, 3);
        p.drawLine(2, 14, 4, 14);
        break;
    case 754:   // Import / Export: a page with an arrow
        p.setPen(QPen(Qt::darkGray, 1.0));
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 9, 13);
        pen.setColor(QColor(0, 90, 180));
        p.setPen(pen);
        p.drawLine(6, 8, 14, 8);
        p.drawLine(11, 5, 14, 8);
        p.drawLine(11, 11, 14, 8);
        break;
    case 374:   // Calculate: an equals sign
        pen.setColor(QColor(0, 90, 180));
        p.setPen(pen);
        p.drawLine(3, 6, 13, 6);
        p.drawLine(3, 10, 13, 10);
        break;
    case 521:   // Swap: two opposite arrows
        pen.setColor(QColor(0, 90, 180));
        p.setPen(pen);
        p.drawLine(2, 5, 14, 5);
        p.drawLine(11, 2, 14, 5);
        p.drawLine(2, 11, 14, 11);
        p.drawLine(2, 11, 5, 14);
        break;
    case 663:   // Add Placeholder: a pair of angle brackets
        pen.setColor(QColor(0, 90, 180));
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(6, 3), QPointF(2, 8), QPointF(6, 13)}));
        p.drawPolyline(QPolygonF({QPointF(10, 3), QPointF(14, 8), QPointF(10, 13)}));
        break;
    // Also reached by numbers the dialogs pass that have no case of their own, such as 394, 526
    // and 577. A new button therefore gets a visible picture before one is drawn for it.
    default:    // 365 Select and anything else: three dots
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        // Centres at 3, 8 and 13 with a radius of 1.5 span 1.5 to 14.5, which keeps the row inside
        // the 16 pixels.
        for (int x : {3, 8, 13})
            p.drawEllipse(QPointF(x, 10), 1.5, 1.5);
        break;
    }
    return QIcon(pixmap);
}

QIcon CoordSysTreeImage(int image)
{
    QPixmap pixmap = Blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case 1:   // Recently Used: a clock
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9));
        break;
    case 2: { // Favorites: a star
        QPainterPath star;
        // Ten corners 36 degrees apart alternate between radius 7 (tips) and 3 (notches). The
        // start at -90 degrees points up because y grows downwards: i = 0 gives (8, 1.5), i = 1
        // about (9.76, 6.07).
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2) ? 3.0 : 7.0;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(8 + r * std::cos(a), 8.5 + r * std::sin(a));
            // The first corner must open the path with moveTo; a lineTo there would draw a line
            // from the origin.
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 0), 1.0));
        p.setBrush(QColor(250, 200, 0));
        p.drawPath(star);
        break;
    }
    case 3:   // User Defined: a person
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 170));
        p.drawEllipse(QPointF(8, 5), 3, 3);
        p.drawRoundedRect(QRectF(3, 9, 10, 6), 2, 2);
        break;
    case 4:   // Sorted By Area and countries: a globe
        p.setPen(QPen(QColor(0, 80, 40), 1.0));
        p.setBrush(QColor(90, 170, 230));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawEllipse(QPointF(8, 8), 3, 6.5);
        break;
    case 5:   // a grid
    case 6:   // a grid under a shortcut folder
        // Both numbers share the drawing below and differ in line colour alone, green for 5 and
        // brown for 6.
        p.setPen(QPen(image == 5 ? QColor(0, 110, 0) : QColor(150, 90, 0), 1.0));
        p.setBrush(Qt::white);
        // A 1 pixel line centred on 2.5 covers exactly the pixel from 2 to 3, so the frame stays
        // sharp under antialiasing.
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
        p.drawLine(QPointF(10, 2.5), QPointF(10, 13.5));
        p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
        p.drawLine(QPointF(2.5, 10), QPointF(13.5, 10));
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}
