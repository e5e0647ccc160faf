#pragma once
// The edit box that shows and takes a latitude or a longitude. Styles 0 to 2 use an input mask
// with the hemisphere letter first (decimal degrees; degrees and decimal minutes; degrees,
// minutes and decimal seconds); style 3 is a plain number with three decimals for positions
// shown as grid coordinates. Typed "n", "s", "e" and "w" become capitals; letters other than the
// hemisphere letters of the kind shown, and digits that would take a value out of range
// (degrees past 90 or 180, minutes or seconds of 60 or more), are refused.
#include <QLineEdit>

class CEditLatLon : public QLineEdit {
public:
    explicit CEditLatLon(QWidget* parent = nullptr);
    ~CEditLatLon() override;

    // 0 to 3; the text stays as it is until the next set operation.
    void SetFormat(int style);
    int GetFormat() const { return m_style; }

    // Format and show the value in the current style. A value out of range for the angle styles
    // 0 to 2, or not a number, leaves the control unchanged and returns false.
    bool SetLatitude(double value);
    bool SetLongitude(double value);
    bool ShowLatitude(double value) { return SetLatitude(value); }
    bool ShowLongitude(double value) { return SetLongitude(value); }

    // The whole text, fixed characters included, parsed in the current style.
    double GetLatitude() const;
    double GetLongitude() const;

    // True when the control shows a longitude (set by the last set operation).
    bool IsLongitude() const { return m_longitude; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Show(double value, bool longitude);
    int m_style = 0;
    bool m_longitude = false;
};
