#pragma once
// The decisions of chart drawing that depend on numbers and attribute values only: draw-list keys,
// the scale filter, sounding figures, depth-area colours, light flares and sectors, topmarks,
// wreck and obstruction symbols, the walk of a complex line, segment clipping and the one-field
// text formatter of TE instructions. CS52 gathers the inputs from the features and the layer.
#include <QString>
#include <functional>
#include <string>

// Sort key of one instruction of a feature: offset (area 0, line 1, point 2) + 2 × display
// priority, 10 more for a text instruction (one that holds "TX" or "TE").
int S52SortKey(int geometryOffset, int priority, const std::string& instruction);

// Whether a feature shows at the display scale value (4 × the view's ground width in metres): its
// SCAMIN, 1e20 when absent, must be strictly greater.
bool S52ScaminShows(bool hasScamin, double scamin, double displayScale);

// The SY instructions of a sounding figure (SOUNDS.. at or above the safety contour, SOUNDG..
// deeper; a drying height gets the A1 marker). A tenth that rounds up to 10 carries into the
// units, so 7.96 shows as 8.
std::string S52SoundingFigure(double depth, double safetyContour);

// The colour token of a depth area of depths d1 (DRVAL1) and d2 (DRVAL2) under the three contours.
const char* S52DepthAreaColor(bool hasD1, double d1, bool hasD2, double d2, double shallow, double safety,
                              double deep);

struct SS52Light {
    QString colour;            // COLOUR as written; empty when absent
    bool hasColour = false;
    bool hasCatlit = false;
    long catlit = 0;
    bool hasSectors = false;   // both SECTR1 and SECTR2
    double sector1 = 0;
    double sector2 = 0;
};
// The instruction of a light: a flare symbol, a sector (SL) or nothing (empty).
std::string S52LightInstruction(const SS52Light& light);

// The topmark symbol of TOPSHP on a floating (buoy) or rigid (beacon) object.
const char* S52TopmarkSymbol(long topshp, bool floating);

// The wreck symbol instructions of a point wreck. hasValsou: VALSOU present (v its value); danger:
// the isolated-danger instruction, empty when none; figure: the sounding figure of v.
std::string S52WreckInstructions(bool hasValsou, double v, long catwrk, long watlev, const std::string& danger,
                                 const std::string& figure);
// The obstruction symbol instructions of a point of class 86 (OBSTRN), 153 (UWTROC) or another.
std::string S52ObstructionInstructions(long classCode, bool hasValsou, double v, long catobs, long watlev,
                                       const std::string& danger, const std::string& figure);

// The walk of a complex line along one screen segment (x1, y1) - (x2, y2) with repeat length L:
// symbol(x, y) for each place a symbol's pivot goes, then plain(x, y) for the plain piece from there
// to (x2, y2). A repeat length that is not positive draws the whole segment plain.
void S52WalkSegment(float x1, float y1, float x2, float y2, float repeat,
                    const std::function<void(float x, float y)>& symbol,
                    const std::function<void(float x, float y)>& plain);

// Clips a segment to the rectangle (Cohen-Sutherland); false when it lies wholly outside.
bool S52ClipSegment(float left, float top, float right, float bottom, float& x1, float& y1, float& x2, float& y2);

// The text of a TE instruction: the format's literal text with its one field (%s, %d, %i or %f with
// flags, width and precision; "%%" gives "%") filled from the attribute value. The format comes
// from a catalogue file, so it is never handed to printf: a format with no field, a second field,
// another conversion or a width or precision above 64 gives false and no text.
bool S52FormatText(const char* format, const QString& value, QString& out);
