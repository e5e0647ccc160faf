/*
 * Reads points from a text file and makes project objects of them. ReadPoints comes first: it
 * checks the settings, settles the separator and fills the point list with positions in the map's
 * coordinate system and depths in its vertical unit, counting the lines it refuses. GetExtent and
 * Build then work from that list alone and do not touch the file again. Build picks one maker by
 * kind, and each of these adds its result to the containers given in the targets.
 */
#include "exchange/AsciiImport.h"

#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "foundation/AppServices.h"
#include "foundation/FieldSeparator.h"
#include "foundation/FileAscii.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "map/Layers.h"
#include "processing/AsciiMatrix.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "project/Areas.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"

namespace {

void AsciiImportLog(int level, const QString& text, const char* category = "Processing")
{
    WriteLogText(GetTimeSeconds(), level, QString::fromLatin1(category), text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

char CAsciiDataImport::SeparatorChar(int choice)
{
    // The result 0 stands for Auto. ReadPoints refuses choices outside the range before it calls
    // this, so there 0 can only mean that the separator is still to be found.
    switch (choice) {
    case ASCII_SEPARATOR_COMMA: return ',';
    case ASCII_SEPARATOR_TAB: return '\t';
    case ASCII_SEPARATOR_SPACE: return ' ';
    case ASCII_SEPARATOR_PIPE: return '|';
    case ASCII_SEPARATOR_SEMICOLON: return ';';
    default: return 0;
    }
}

// Old points and refusals are dropped before the first check, so a read that fails leaves nothing
// from an earlier file. Settings are checked before the file is opened. From the progress line on,
// every return has to go through the local function fail, which ends the progress display.
int CAsciiDataImport::ReadPoints(const QString& path)
{
    points.clear();
    separatorUsed = 0;
    refusals = SReadRefusals();
    refusals.records = QStringLiteral("lines");
    // The range tests rely on the order and format constants being numbered without gaps between
    // the named ends.
    if (!cfg || order < ASCII_ORDER_LON_LAT || order > ASCII_ORDER_NORTH_EAST || format < ASCII_FORMAT_DECIMAL ||
        format > ASCII_FORMAT_DDMMSS)
        return ASCII_READ_SETTINGS;
    // Projection method 0 is taken as geographic. The column order must agree with it both ways,
    // since degrees read as metres, or the reverse, would still parse as numbers.
    const bool geographicOrder = order == ASCII_ORDER_LON_LAT || order == ASCII_ORDER_LAT_LON;
    if (geographicOrder && input.projectionMethod != 0)
        return ASCII_READ_GEOGRAPHIC_ORDER;
    if (!geographicOrder && input.projectionMethod == 0)
        return ASCII_READ_PROJECTED_ORDER;

    CFileAscii file;
    if (!file.Open(path)) {
        refusals.fileFault = file.OpenError();
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to load data points (vertices) from file. The "
                                                 "selected file [%1] could not be found !")
                                      .arg(path));
        return ASCII_READ_NOT_FOUND;
    }
    if (!file.IsText()) {
        refusals.fileFault = QStringLiteral("it holds binary data, not text");
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to load data points (vertices) from file. The "
                                                 "selected file [%1] contains binary data !")
                                      .arg(path));
        return ASCII_READ_BINARY;
    }
    const char* encoding = "UTF8";
    switch (file.GetEncoding()) {
    case CFileAscii::ENCODING_UTF8: encoding = "UTF8-BOM"; break;
    case CFileAscii::ENCODING_UTF16LE: encoding = "UNICODE-LE"; break;
    case CFileAscii::ENCODING_UTF16BE: encoding = "UNICODE-BE"; break;
    default: break;
    }
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] ASCII file encoding is [%1].").arg(QLatin1String(encoding)));

    IAppServices& services = AppServices();
    services.NotifyMainFrameText(UM_PROGRESS_LINE, QStringLiteral("Importing ASCII data, please wait..."));
    // Used for success too, despite its name: it reports the end of the progress and passes the
    // result through.
    const auto fail = [&services](int result) {
        services.NotifyMainFrame(UM_PROGRESS_READY, 0);
        return result;
    };

    // One place is needed for the terminator, so the longest line that can be read has kLineBuffer
    // - 1 characters.
    std::vector<char16_t> buffer(CAsciiLineParser::kLineBuffer);
    // The rest of a line longer than the buffer is passed over; false at the end of the text.
    const auto passOverRest = [&file] {
        if (file.GetPosition() >= file.GetLength())
            return false;
        // A buffer of one character has room for the terminator only. The call is made for moving
        // the file position, so its result is not looked at.
        char16_t rest = 0;
        file.ReadLine(&rest, 1);
        return true;
    };
    // The next line of the file: a whole one (text, length), one longer than the buffer (passed
    // over), or the end of the text.
    enum { LINE_WHOLE, LINE_OVERLONG, LINE_END };
    const auto readLine = [&](const char16_t*& text, qsizetype& length) {
        if (file.ReadLine(buffer.data(), CAsciiLineParser::kLineBuffer)) {
            text = buffer.data();
            // The length is found by the terminator, so a NUL inside a line would end it there.
            length = static_cast<qsizetype>(std::char_traits<char16_t>::length(buffer.data()));
            return LINE_WHOLE;
        }
        // ReadLine gives false both for a line that does not fit and for the end of the text; the
        // file position tells the two apart.
        return passOverRest() ? LINE_OVERLONG : LINE_END;
    };
    const auto overlong = [] { return QStringLiteral("longer than %1 characters").arg(CAsciiLineParser::kLineBuffer - 1); };
    // A negative count is taken by its size, so -2 skips two lines like 2 does. An overlong header
    // line counts as one line, and a file shorter than its header just ends the loop.
    for (int i = 0; i < std::abs(headerLines); ++i) {
        const char16_t* text = nullptr;
        qsizetype length = 0;
        if (readLine(text, length) == LINE_END)
            break;
    }

    if (separator < ASCII_SEPARATOR_AUTO || separator > ASCII_SEPARATOR_SEMICOLON) {
        refusals.fileFault = QStringLiteral("no field separator is chosen");
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to load data points from file. Please select a "
                                                 "valid field separator from the drop-down box (could be autodetect)."));
        return fail(ASCII_READ_SETTINGS);
    }
    // The decimal sign follows the chosen locale, not the system's. An unknown locale is refused,
    // as a wrong sign would make numbers unreadable or change their value.
    char decimal = '.';
    if (!CXyzReader::DecimalOfLocale(locale, decimal)) {
        refusals.fileFault = QStringLiteral("the number format (locale) [%1] is not known on this system").arg(locale);
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to load data points from file. The selected "
                                                 "locale [%1] could not be find on this system.")
                                      .arg(locale));
        return fail(ASCII_READ_LOCALE);
    }
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Using locale (number format): [%1].").arg(locale));

    CAsciiLineParser parser;
    parser.SetDecimal(decimal);
    parser.skipFields = skipFields;
    parser.order = order;
    parser.format = format;
    parser.depthRequired = depths;
    // Stays 0 for Auto until the reading loop has found a line that gives a point.
    parser.separator = SeparatorChar(separator);
    if (parser.separator == 0)
        AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Detecting field separator symbol..."));

    const CCoordSys map = cfg->GetMapCoordSys();
    const int32_t mapUnit = cfg->GetVerticalUnits();
    // Equal coordinate systems skip the transformation, which saves the work and keeps the
    // coordinates exactly as read.
    const bool transform = !input.IsEqual(map);
    // Without a unit table, or with equal units, a default conversion takes the place, so the loop
    // can apply it without a test.
    const CUnitConversion depth =
        units && depthUnit != mapUnit ? units->Resolve(depthUnit, mapUnit) : CUnitConversion();
    int shownPercent = -1;
    // Auto decides the separator on the first line that gives a point; how TABs split the text on
    // every data line of it, for every line: the whole text is gone through first (the header
    // lines and overlong ones are no data lines), then read line by line.
    fieldseparator::STabSplit decided;
    // Needed for Auto only. The pass over the whole text comes before the reading because the way
    // TABs split must hold for the first point as well as for the last.
    if (parser.separator == 0) {
        const QString& whole = file.GetText();
        const int header = std::abs(headerLines);
        // Hands each data line to the visitor until it returns false. Header and overlong lines
        // are left out by the same rules as in the reading loop, so the decision rests on the
        // lines that are really read.
        const auto forEachLine = [&](auto&& visit) {
            int number = 0;
            for (qsizetype from = 0; from < whole.size();) {
                // A last line without a line feed runs to the end of the text; the next start then
                // lies past the size and ends the loop.
                qsizetype lf = whole.indexOf(QLatin1Char('\n'), from);
                if (lf < 0)
                    lf = whole.size();
                QStringView line = QStringView(whole).mid(from, lf - from);
                from = lf + 1;
                // With two header lines, the numbers 0 and 1 are passed over and number 2 is the
                // first one visited. The count goes up for overlong lines too, since the reading
                // loop counts them as header lines as well.
                if (number++ < header || line.size() > CAsciiLineParser::kLineBuffer - 1)
                    continue;
                // Text with CR LF endings would otherwise keep the CR in its last field.
                while (!line.isEmpty() && line.back() == u'\r')
                    line.chop(1);
                if (!visit(line))
                    return;
            }
        };
        // Tests run on a copy, because the separator of the real parser must stay 0 until a line
        // fixes it.
        CAsciiLineParser trial = parser;
        decided = fieldseparator::DecideTabSplit(forEachLine, [&](QStringView line, char16_t candidate) {
            trial.separator = static_cast<char>(candidate);
            CShapeVertex point;
            // Only the verdict counts here; the point is thrown away. The cast is sound because a
            // QChar holds exactly one 16-bit code unit.
            return trial.ReadLine(reinterpret_cast<const char16_t*>(line.constData()), line.size(), point) ==
                   ASCII_LINE_POINT;
        });
    }
    const char16_t tabSplit = decided.split;
    // Remembered now, since the loop sets the separator of the parser and the choice could not be
    // told from it afterwards.
    const bool automatic = parser.separator == 0;
    try {
        while (true) {
            const char16_t* text = nullptr;
            qsizetype length = 0;
            const int got = readLine(text, length);
            if (got == LINE_END)
                break;
            if (got == LINE_OVERLONG) {
                // A line longer than the buffer is counted; the lines after it are still read.
                refusals.Refuse(overlong());
                continue;
            }
            CShapeVertex point;
            // A blank line keeps this value, which matches none of the refusals below, so it is
            // passed over without being counted.
            int result = ASCII_LINE_BLANK;
            bool noSeparator = false;
            if (parser.separator == 0) {
                // "Auto": the separator that splits the line into fields that read; the first line
                // that gives a point fixes it for the rest of the file. A line before it that gives
                // none (column names, a blank line) is refused for the reason the separator it
                // most likely means gives.
                const QStringView view(text, length);
                if (const char found = parser.SeparatorThatReads(view); found != 0) {
                    // The way over unsigned char keeps a code above 127 from being sign-extended
                    // when it widens to 16 bits.
                    parser.separator =
                        static_cast<char>(fieldseparator::Kept(static_cast<unsigned char>(found), tabSplit));
                } else if (const char16_t likely = fieldseparator::FirstInLine(view); likely != 0) {
                    // The likely separator is tried on a copy: the line is refused for a fitting
                    // reason, yet a title line does not fix the separator for the file.
                    CAsciiLineParser trial = parser;
                    trial.separator = static_cast<char>(fieldseparator::Kept(likely, tabSplit));
                    result = trial.ReadLine(text, length, point);
                } else {
                    // Text without any separator gets a reason of its own; a line of blanks only
                    // is not reported.
                    noSeparator = !view.trimmed().isEmpty();
                }
            }
            // Not an else branch: the line that has just fixed the separator is read here too,
            // otherwise the first point would be lost.
            if (parser.separator != 0) {
                result = parser.ReadLine(text, length, point);
            }
            if (result == ASCII_LINE_POINT) {
                // From here on a point is in map terms, which the makers below take for granted.
                point.z = depth.Apply(point.z);
                if (transform)
                    cfg->Transform(point.x, point.y, input, map);
                points.push_back(point);
            } else if (noSeparator) {
                refusals.Refuse(QStringLiteral("without a field separator (TAB, \";\", \",\", \"|\" or a blank)"));
            } else if (result == ASCII_LINE_FIELDS) {
                refusals.Refuse(QStringLiteral("with fewer than the two coordinate fields"));
            } else if (result == ASCII_LINE_COORDINATE) {
                refusals.Refuse(QStringLiteral("with a coordinate that is no number in the chosen format"));
            } else if (result == ASCII_LINE_NO_DEPTH) {
                refusals.Refuse(QStringLiteral("without a depth field"));
            } else if (result == ASCII_LINE_DEPTH) {
                refusals.Refuse(QStringLiteral("with a depth that is no number"));
            }
            const int64_t fileLength = file.GetLength();
            // Position 250 of 1000 gives 25. An empty file would divide by zero and is shown as 0.
            // The window is told only when the whole number changes, not for every line.
            const int percent = fileLength > 0 ? static_cast<int>(file.GetPosition() * 100 / fileLength) : 0;
            if (percent != shownPercent) {
                shownPercent = percent;
                services.NotifyMainFrame(UM_PROGRESS_PERCENT, percent);
            }
        }
    } catch (const std::bad_alloc&) {
        // A list cut short by lack of memory is dropped, so that no object is built from a part of
        // the file.
        points.clear();
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to add new data point to collection, out of memory ?"));
        return fail(ASCII_READ_NO_POINTS);
    }
    // Still 0 when Auto found no line that gives a point.
    separatorUsed = parser.separator;
    // The split Auto took is told where the surveyor may have meant another.
    const char16_t used = static_cast<unsigned char>(separatorUsed);
    // The note is given for Auto only, in two cases: runs of TABs were decided on and used as the
    // separator, or another split left columns empty while a TAB, or no separator at all, was
    // used.
    if (automatic && (decided.split == fieldseparator::kTabRuns ? used == fieldseparator::kTabRuns
                                                                 : decided.columnsLeftEmpty && (used == u'\t' || used == 0)))
        refusals.note = fieldseparator::NoteOf(decided);
    // Nothing is logged for a file without refusals or note. Refused lines are a warning as long
    // as points were read, and an error when there are none.
    if (!refusals.Told().isEmpty())
        AsciiImportLog(points.empty() ? LOG_ERROR : LOG_WARNING,
                       QStringLiteral("[ASCII-Import] %1 point(s) read from [%2]; %3.")
                           .arg(points.size())
                           .arg(path, refusals.Told()));
    return fail(points.empty() ? ASCII_READ_NO_POINTS : ASCII_READ_OK);
}

// With no points the four outputs are left as they were, so the caller has to test the result.
// Starting from the first point needs no artificial limits: (3, 7) and (-2, 9) give x from -2 to 3
// and y from 7 to 9.
bool CAsciiDataImport::GetExtent(double& minX, double& minY, double& maxX, double& maxY) const
{
    if (points.empty())
        return false;
    minX = maxX = points.front().x;
    minY = maxY = points.front().y;
    for (const CShapeVertex& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Building

bool CAsciiDataImport::Build(int kind, const QString& path, const STargets& targets)
{
    // The extension stays in the name: "/data/bay.xyz" gives "bay.xyz". Waypoints and routes do
    // not use it.
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case ASCII_IMPORT_SOUNDING: return BuildSounding(name, targets);
    case ASCII_IMPORT_WAYPOINTS: return BuildWaypoints(targets.waypoints);
    case ASCII_IMPORT_BOUNDARY: return BuildBoundary(name, targets.areas);
    case ASCII_IMPORT_MATRIX: return BuildMatrix(name, targets) != nullptr;
    case ASCII_IMPORT_ROUTE: return BuildRoute(targets);
    default: return false;
    }
}

// An empty point list is not refused here: it gives a set without records and still returns true.
bool CAsciiDataImport::BuildSounding(const QString& name, const STargets& targets)
{
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Creating new sounding from %1 imported coordinates...")
                                 .arg(points.size()));
    // Without a project folder the set would land in the working folder: refused.
    if (!cfg || !targets.soundings || targets.soundingsFolder.isEmpty())
        return false;
    CSounding* set = targets.soundings->AddNew(targets.soundingsFolder);
    if (!set)
        return false;
    set->name = name;
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Created new sounding: [%1].").arg(set->name));
    for (const CShapeVertex& p : points) {
        // The record is handed to the set, and nothing here deletes it. The depth goes into
        // depthHi only.
        auto* record = new CSoundingRecord;
        record->easting = p.x;
        record->northing = p.y;
        record->depthHi = p.z;
        set->AddRecord(record);
    }
    // Comes after the last record and marks the filled set as changed; there is no explicit save
    // here.
    set->SetModified(true);
    return true;
}

// Points turn from map coordinates back into latitude and longitude. The waypoints get their names
// from the list rather than from the file, and the depth is not carried over. A waypoint that
// cannot be made is left out while the others go on.
bool CAsciiDataImport::BuildWaypoints(CWaypoints* list)
{
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Creating new waypoint(s) from %1 imported coordinates...")
                                 .arg(points.size()));
    if (!cfg || !list)
        return false;
    const CCoordSys map = cfg->GetMapCoordSys();
    for (const CShapeVertex& p : points) {
        CWaypoint* waypoint = list->AddNew();
        if (!waypoint)
            continue;
        AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Created new waypoint: [%1].").arg(waypoint->name));
        // Takes the northing before the easting and gives the latitude before the longitude, hence
        // y ahead of x.
        cfg->CoordSysToWGS84(p.y, p.x, waypoint->latitude, waypoint->longitude, map);
    }
    return true;
}

// Works without a configuration, because the vertices stay in map coordinates.
bool CAsciiDataImport::BuildBoundary(const QString& name, CAreas* areas)
{
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Creating new boundary from %1 imported coordinates...")
                                 .arg(points.size()));
    if (!areas)
        return false;
    auto* area = new CArea;
    area->name = name;
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Created new boundary: [%1].").arg(area->name));
    // Each vertex gets the no-data value as z; a depth read from the file is dropped. The vertices
    // keep the order of the file, and no closing one is added.
    for (const CShapeVertex& p : points)
        area->AppendVertex(new CShapeVertex(p.x, p.y, kNoData));
    // Added only when complete, so the list does not hold a half-filled area.
    areas->Add(area);
    return true;
}

// A route given in the targets goes before the route list, and the points are appended to whatever
// it already holds. Only without one is a new route made.
bool CAsciiDataImport::BuildRoute(const STargets& targets)
{
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Creating route from %1 imported coordinates...")
                                 .arg(points.size()));
    if (!cfg || (!targets.routes && !targets.route))
        return false;
    CRoute* route = targets.route;
    if (route) {
        AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Using existing route: [%1].").arg(route->name));
    } else {
        route = targets.routes->AddNew();
        if (!route)
            return false;
        AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Created new route: [%1].").arg(route->name));
    }
    // Fetched once for all points, as the map system does not change during the loop.
    const CCoordSys map = cfg->GetMapCoordSys();
    for (const CShapeVertex& p : points) {
        CWaypoint* waypoint = route->AddNew();
        if (waypoint)
            cfg->CoordSysToWGS84(p.y, p.x, waypoint->latitude, waypoint->longitude, map);
    }
    return true;
}

// Makes a grid of the points, wraps it in a layer, adds that to the project and writes its file.
// The layer is returned for use only, as it has been handed to the layer list; null means that
// nothing was added.
CLayer* CAsciiDataImport::BuildMatrix(const QString& name, const STargets& targets, int* result)
{
    AsciiImportLog(LOG_INFO, QStringLiteral("[ASCII-Import] Creating new matrix from %1 imported coordinates...")
                                 .arg(points.size()));
    // Set ahead, so a return before the grid is built also leaves the caller a failure code.
    if (result)
        *result = ASCII_MATRIX_NO_MEMORY;
    if (!cfg || !targets.layers || targets.matricesFolder.isEmpty())
        return nullptr;
    // Held by a smart pointer until the layer takes it over, so the failing return below frees it.
    auto grid = std::make_unique<CGrid>();
    AsciiMatrixShape shape;
    const int built = BuildAsciiMatrix(points, *grid, shape);
    if (result)
        *result = built;
    // The last text covers every code not named before it, so a new failure code needs a branch of
    // its own.
    if (built != ASCII_MATRIX_OK) {
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to create matrix: %1.")
                                      .arg(built == ASCII_MATRIX_NO_ORDER      ? QStringLiteral("the points run neither in rows nor in columns")
                                           : built == ASCII_MATRIX_SPACING     ? QStringLiteral("the spacings in x and y differ")
                                           : built == ASCII_MATRIX_TOO_LARGE   ? QStringLiteral("more than 65535 columns or rows")
                                                                               : QStringLiteral("out of memory")));
        return nullptr;
    }
    grid->SetLayerType(0, 0);
    auto* layer = new CLayer;
    layer->kind = LAYER_MATRIX;
    layer->format = MAP_MATRIX;
    layer->name = name;
    // Folder "D:/Maps" and name "bay.xyz" give "D:/Maps/bay.xyz.mtx"; a folder that already ends
    // in a slash gets no second one.
    QString path = targets.matricesFolder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    if (!path.toLower().contains(QLatin1String("mtx")))
        path += QStringLiteral(".mtx");
    layer->path = path;
    layer->coordinateSystem = cfg->GetMapCoordSys();
    layer->minX = shape.minX;
    layer->minY = shape.minY;
    layer->maxX = shape.maxX;
    layer->maxY = shape.maxY;
    layer->sizeX = shape.columns;
    layer->sizeY = shape.rows;
    // One spacing serves both axes, since points with different spacings in x and y were refused
    // above.
    layer->scaleX = layer->scaleY = shape.spacing;
    layer->visible = true;
    // Has to come before the release in the next step, which leaves the smart pointer empty.
    grid->SetOwner(layer);
    layer->grid = grid.release();
    // Called once grid, extent and scale are in place, so the properties can be drawn from the
    // finished layer.
    layer->UpdateProperties();
    targets.layers->Add(layer);
    CFileMatrix writer;
    // The layer is already in the project at this point. A failed write is logged only: the layer
    // stays in memory and is still returned.
    if (writer.Write(layer->path, layer) != 0)
        AsciiImportLog(LOG_ERROR, QStringLiteral("[ASCII-Import] Failed to write the matrix file [%1].").arg(layer->path));
    return layer;
}
