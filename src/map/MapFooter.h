#pragma once
// The framed block of up to six text rows drawn over the bottom-right corner of a printed,
// exported or copied chart: up to five comment lines and an info row (map coordinate system,
// horizontal unit, vertical unit, sounding date). One font size, shared by all rows, shrinks in
// steps of 2 from 18 until the widest text fits, never below 8.
#include <QString>

#include "foundation/SystemSettings.h"

class CCanvas;
class CChartView;

class CMapFooter {
public:
    explicit CMapFooter(CChartView* chartView);

    // Lays out and draws the footer on the chart view's canvas; false when nothing was drawn.
    bool Draw();
    // Non-empty comments (trimmed) plus one when any info cell is switched on.
    int CountRows() const;
    bool DrawTextRow(CCanvas* canvas, const QString& line, int row, bool draw);
    bool DrawInfoRow(CCanvas* canvas, bool draw);
    bool DrawFrame(CCanvas* canvas);

    // The date cell's text: the sounding date, empty when it is not a calendar date of 1970 or later.
    QString DateText() const;

    double x = 0.0, y = 0.0;
    double rowHeight = 0.0;
    double width = 0.0;
    double height = 0.0;
    float fontSize = 18.0f;
    QString lines[5];
    CChartView* chartView;
    CPrinterSettings settings;
};
