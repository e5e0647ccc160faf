#pragma once
// A trackbar drawn as a round dial: the value is an angle, 0 at the top, growing clockwise; the
// dial does not wrap. Ticks every small and large interval outside the rim, a blue arrowhead
// pointing at the value. Mouse (drag, click, wheel) and keys change the value; every change made
// by the user repaints the dial and emits notified().
#include <QAbstractSlider>
#include <QColor>
#include <QPointF>

class CKnobControlST : public QAbstractSlider {
    Q_OBJECT
public:
    explicit CKnobControlST(QWidget* parent = nullptr);

    void SetTickIntervals(int large, int small);
    int LargeTicks() const { return m_largeTicks; }
    int SmallTicks() const { return m_smallTicks; }
    void SetFaceColor(const QColor& color);
    QColor FaceColor() const { return m_face; }

    // The dial's square (side 0.8 of the smaller client dimension, inset by 0.1 of it) and centre.
    QRectF DialRect() const;
    QPointF Centre() const;
    // The value a point of the control stands for (clamped to the range).
    int ValueAt(const QPointF& point) const;
    // A colour darkened by lowering each channel by amount, no channel below zero.
    static QColor Darken(const QColor& color, int amount);

signals:
    // The user changed the value.
    void notified();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Sets the value from the user's input; repaints and notifies when it changed.
    void UserSetValue(int value);
    bool InsideDial(const QPointF& point) const;

    int m_largeTicks = 90;
    int m_smallTicks = 15;
    QColor m_face;
    bool m_dragging = false;
};
