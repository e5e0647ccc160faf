#pragma once
// Cross sections made by the program: parallel lines laid over boundaries and cut to their inside,
// sections from the polylines of one drawing layer, the numbering of new sections, and the WGS84
// line file (".l84") of a set of sections.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CArea;
class CCfg;
class CSection;
class CSections;
class CShapes;

struct SSectionPoint {
    double x = 0.0;
    double y = 0.0;
};

class CSectionGenerator {
public:
    enum Result : int {
        kOk = 0,
        kShortBoundary = 1,  // a selected boundary has fewer than three vertices
        kNoBoundary = 2,     // nothing selected
        kBadInterval = 3,    // interval below 1 or not a number
        kDuplicateNames = 4, // a name to be made exists already
    };

    // The messages of the results above (empty for kOk).
    static QString Message(int result);

    // The pieces of the segment (x1, y1)-(x2, y2) inside the boundaries taken together (even-odd
    // over all of them, so a boundary inside another cuts a hole), in order from (x1, y1) and each
    // running that way; no piece has zero length. A stretch along boundary edges whose boundary
    // goes on to the same side at both ends is the opposite of the line around it: inside along an
    // outer edge, outside along the floor of a notch.
    static std::vector<std::pair<SSectionPoint, SSectionPoint>> ClipLine(const std::vector<const CArea*>& areas,
                                                                         double x1, double y1, double x2,
                                                                         double y2);

    // The name of piece `piece` of a line numbered `number` that was cut into `pieces` pieces:
    // the plain name "%ls%04ld" for a line kept whole, else the name and a letter A .. Z, after
    // the 26th piece two letters (AA, AB, ...), so no two pieces share a name.
    static QString PieceName(const QString& prefix, long number, int piece, int pieces);

    // Lays lines `interval` apart along `direction` (degrees clockwise from grid north) over the
    // extent of the boundaries, cuts them to the boundaries' inside and appends the pieces to
    // `sections`, numbered from `start` (below 1 taken as 1). Nothing is added unless kOk.
    static int Generate(const std::vector<const CArea*>& areas, double direction, double interval,
                        const QString& prefix, long start, CSections* sections);

    // The pieces of a section (its first two vertices) inside a boundary, cut as ClipLine cuts a
    // line, each a copy of the section running the same way. A design profile goes with every
    // piece, cut to it and measured from the piece's start (heights where a cut falls between two
    // profile points are interpolated). A null boundary or one without vertices gives the section
    // whole; nothing is left of a section outside the boundary.
    static std::vector<std::unique_ptr<CSection>> ClipToArea(const CSection* section, const CArea* area);

    // Appends the sections made from the polylines of the shapes whose "LAYER" attribute is the
    // layer name: one per segment of a flat polyline (no duplicates of a line already in the
    // list), one with a design profile for a polyline that carries heights; with a boundary, one
    // for every piece of such a line inside it (ClipToArea). Returns the number of
    // matching polylines, -1 when there are no shapes at all.
    static int ConvertLayer(CShapes* shapes, const QString& layer, const CArea* clip, CSections* collected);

    // The first number A >= start for which "prefix%04ld" from A to A + count - 1 clashes with no
    // name in the list read the way the numbering reads it; clash tells whether one was met.
    static long FirstFreeNumber(CSections* sections, const QString& prefix, long start, int count, bool& clash);

    // Writes the sections as a WGS84 line file. Sections with fewer than two vertices are left
    // out (each named in `skipped`); a position that cannot be converted fails the whole file.
    // 0 on success, -1 when the file cannot be created, -2 on a failed conversion (then the file
    // is removed).
    static int WriteLineFile(const QString& path, const std::vector<CSection*>& sections, CCfg* cfg,
                             QStringList* skipped = nullptr);
};
