#pragma once
// The "LR Indicator": how far, and to which side, the vessel is off the active survey section. A
// left/right bar (red half left, green half right) with white markers at the cross-track
// distance, a scale labelled from the range to 0 and back, and the distance in large text below.
// The distance is read from the active vessel's live state ten times a second.
#include <QImage>
#include <QTimer>
#include <QWidget>

class CSurveyApp;
class QPainter;
class QToolBar;
class QToolButton;

class CViewHelmsman : public QWidget {
public:
    explicit CViewHelmsman(CSurveyApp* app, QWidget* parent = nullptr);

    // The range commands 33752 to 33758 (5 to 100) and 33760 (automatic).
    void OnRange(int command);
    double RangeSelection() const { return m_rangeSelection; }
    // The range the last drawing used.
    double RangeInUse() const { return m_range; }
    double Distance() const { return m_distance; }
    void SetDistance(double distance) { m_distance = distance; }

    // The automatic range for a distance: the smallest of 5, 10, 15, 20, 25 and 50 above its size,
    // else 100.
    static double AutoRange(double distance);

    // Draws the display for a client area of w x h at the origin. unit is the horizontal unit's
    // short name; without one (no geodesy configuration) the readout strip is left out.
    void Draw(QPainter& painter, int w, int h, const QString* unit);
    // The display as the pane shows it, drawn into an image.
    QImage Render(int w, int h);

    // One tick of the pane's timer.
    void OnTimer();

    QToolBar* ToolBar() const { return m_toolBar; }
    QToolButton* RangeButton() const { return m_rangeButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool UnitName(QString& out) const;
    void UpdateChecks();

    CSurveyApp* m_app;
    double m_rangeSelection = 0.0;
    double m_divisions = 10.0;
    double m_distance = 0.0;
    double m_range = 0.0;
    double m_scale = 0.0;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_rangeButton = nullptr;
    QTimer m_timer;
};
