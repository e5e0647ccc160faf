#pragma once
// Sexagesimal parts of angles and the position texts of the calculator.
#include <QString>

// Splits a non-negative angle in degrees into whole degrees and minutes and seconds rounded to
// the given decimals. A rounding that reaches 60 carries into the next unit, so a text built
// from the parts never shows 60 seconds or minutes. Values that are not finite are split by
// floor without rounding.
void SplitDegreesMinutesSeconds(double angle, int decimals, double& degrees, double& minutes, double& seconds);
// Whole degrees and minutes rounded to the given decimals, with the same carry.
void SplitDegreesMinutes(double angle, int decimals, double& degrees, double& minutes);

// A position text: style 0 "N dd.dddddddd", 1 "N dd.mm.mmm'", 2 "N dd.mm'ss.ss\"" (longitudes with
// three degree digits and E/W). An unknown style leaves the text as it was.
QString& FormatPositionText(double value, int style, bool latitude, QString& out);
