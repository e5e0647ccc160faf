/*
 * Converts single points between two coordinate systems and supplies the calculator's windows with
 * names, units and file locations. A conversion reads two system records from the geodesy database
 * into members, hands them to the one transformer and copies the result back into the caller's
 * variables. Because the records stay in the object, a later call can skip the read and reuse
 * them. The name look-ups do not touch that state: they open a connection of their own, run one
 * statement and let the connection end with the function.
 */
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/AngleText.h"
#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "platform/PlatformPaths.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <cmath>

const char* const CPositionDeskApp::kTitle = "Tervaloquine Coordinate Calculator";

CPositionDeskApp::CPositionDeskApp() = default;

CPositionDeskApp::~CPositionDeskApp() = default;

int CPositionDeskApp::InitInstance()
{
    return m_cfg.LoadSqliteLibrary();
}

void CPositionDeskApp::Message(const QString& text)
{
    // A handler set by the owner takes the text and ends the call, so the program can run without
    // a modal box.
    if (showMessage) {
        showMessage(text);
        return;
    }
    QMessageBox::warning(QApplication::activeWindow(), QString::fromLatin1(kTitle), text);
}

int CPositionDeskApp::LoadGrid(std::int32_t grid, CCoordSys& record)
{
    // The load goes into a copy, so a read that fails halfway leaves the caller's record as it
    // was.
    CCoordSys r = record;
    if (m_cfg.LoadGrid(grid, r) != 0)
        return -1;
    // The calculator converts between the catalogue's systems as they are defined: a local
    // construction grid belongs to a project's map, not to the calculator.
    r.localGridId = 0;
    r.localOriginX = r.localOriginY = 0.0;
    r.localTranslationX = r.localTranslationY = 0.0;
    r.localAxisRotation = r.localScaleFactor = 0.0;
    record = r;
    return 0;
}

int CPositionDeskApp::LoadDatum(std::int32_t datum, CCoordSys& record)
{
    return m_cfg.LoadGeographic(datum, record);
}

int CPositionDeskApp::Convert(double& x, double& y, double& height, std::int32_t sourceDatum,
                              std::int32_t sourceGrid, std::int32_t destinationDatum, std::int32_t destinationGrid,
                              bool reload)
{
    // The datum is demanded even when a grid is given, although the grid alone decides which
    // record is read below.
    if (sourceDatum == 0) {
        Message(QStringLiteral("You have to select either a source map grid or map datum to perform translations"));
        return 1;
    }
    if (destinationDatum == 0) {
        Message(QStringLiteral(
            "You have to select either a destination map grid or map datum to perform translations"));
        return 1;
    }

    // Without reload the four numbers serve just for the zero checks above; the systems used are
    // the members of the last successful load.
    if (reload) {
        // Both systems are read first; a system geo.db does not hold stops the conversion
        // instead of converting with a stand-in.
        if (m_cfg.OpenDatabase() != 0) {
            Message(QStringLiteral("The geodesy database [%1] could not be opened.").arg(GetGeoDatabasePath()));
            return 1;
        }
        CCoordSys source, destination;
        // A grid number wins over the datum number: with grid 7 and datum 5 the record of grid 7
        // is read and 5 is not looked up.
        const bool sourceFound =
            sourceGrid != 0 ? LoadGrid(sourceGrid, source) == 0 : LoadDatum(sourceDatum, source) == 0;
        const bool destinationFound = destinationGrid != 0 ? LoadGrid(destinationGrid, destination) == 0
                                                           : LoadDatum(destinationDatum, destination) == 0;
        // Closed before the results are examined, so neither the refusal nor the success below
        // leaves the connection open.
        m_cfg.CloseDatabase();
        if (!sourceFound || !destinationFound) {
            // When both sides are missing, the source is the one reported. Source grid 0 with an
            // unknown datum 5 gives "source map datum 5".
            const bool grid = !sourceFound ? sourceGrid != 0 : destinationGrid != 0;
            const std::int32_t id = !sourceFound ? (grid ? sourceGrid : sourceDatum)
                                                 : (grid ? destinationGrid : destinationDatum);
            Message(QStringLiteral("The %1 %2 %3 is not in the geodesy database; nothing was converted.")
                        .arg(!sourceFound ? QStringLiteral("source") : QStringLiteral("destination"),
                             grid ? QStringLiteral("map grid") : QStringLiteral("map datum"))
                        .arg(id));
            return 1;
        }
        // Assigned together once both reads have succeeded, so a refused call keeps the previous
        // pair intact.
        m_source = source;
        m_destination = destination;
    }

    m_transformer.SetSource(m_source);
    m_transformer.SetTarget(m_destination);
    // The loaded record decides how x and y are meant, not the grid argument; that keeps this
    // right when reload is off and the records come from an earlier call.
    if (m_source.projectionMethod != 0) {
        m_transformer.northing = y;
        m_transformer.easting = x;
    } else {
        m_transformer.latitude = y;
        m_transformer.longitude = x;
    }
    m_transformer.height = height;
    // Leaving here, before the first write to x, y or height, is what keeps the caller's point
    // unchanged on failure.
    if (m_transformer.Transform() != 0)
        return 2;
    height = m_transformer.height;
    if (m_destination.projectionMethod != 0) {
        y = m_transformer.northing;
        x = m_transformer.easting;
    } else {
        y = m_transformer.latitude;
        x = m_transformer.longitude;
    }
    return 0;
}

QString CPositionDeskApp::GetGeoDatabasePath() const
{
    return m_cfg.GetGeoDatabasePath();
}

bool CPositionDeskApp::OpenGeoDb(CSQLite& db, QString* failure) const
{
    return OpenGeoDatabase(db, GetGeoDatabasePath(), failure);
}

namespace {

// The text column of the first row of a one-parameter query; false when there is no row.
bool QueryText(CSQLite& db, const char* sql, std::int32_t id, const char* column, QString& out)
{
    bool found = false;
    // The chain stops at the first failing step; a failed prepare or bind therefore counts as "no
    // row", just like an empty result.
    if (db.PrepareA(sql) == 0 && db.BindInt(1, id) == 0 && db.Step() == 1) {
        found = true;
        QString text;
        // A row whose text cannot be read still counts as found and leaves the output alone, so
        // the caller does not replace it with an "Unknown" text.
        if (db.GetFieldString(column, text) == 0)
            out = text;
    }
    db.EndQuery();
    return found;
}

} // namespace

QString& CPositionDeskApp::GetDatumName(std::int32_t datum, QString& out)
{
    // Answered without opening the database, so this text appears even when geo.db is not
    // available.
    if (datum == 0) {
        out = QStringLiteral("No datum selected");
        return out;
    }
    CSQLite db;
    if (!OpenGeoDb(db))
        return out;
    if (!QueryText(db, "SELECT strDatum FROM tblDatums where (numId = ?1)", datum, "strDatum", out))
        out = QStringLiteral("Unknown Datum");
    return out;
}

QString& CPositionDeskApp::GetGridName(std::int32_t grid, QString& out)
{
    if (grid == 0) {
        out = QStringLiteral("Geographic ( Longitude / Latitude )");
        return out;
    }
    CSQLite db;
    if (!OpenGeoDb(db))
        return out;
    if (!QueryText(db, "SELECT strGrid FROM tblGrids where (numId = ?1)", grid, "strGrid", out))
        out = QStringLiteral("Unknown Grid");
    return out;
}

QString& CPositionDeskApp::GetGridUnitName(std::int32_t grid, QString& out)
{
    CSQLite db;
    if (!OpenGeoDb(db))
        return out;
    QString name;
    // Goes through a local string because QueryText leaves its output alone without a row; copying
    // the empty name clears the unit of a formerly chosen grid.
    QueryText(db,
              "SELECT tblUnits.strUnit FROM tblGrids INNER JOIN tblUnits ON tblUnits.numId = tblGrids.numUnitsH "
              "WHERE (tblGrids.numId = ?1)",
              grid, "strUnit", name);
    out = name;
    return out;
}

std::int32_t CPositionDeskApp::GetGridDatum(std::int32_t grid)
{
    CSQLite db;
    if (!OpenGeoDb(db))
        return 0;
    // Stays 0 when a step of the query fails, which callers take as "no such grid".
    int datum = 0;
    if (db.PrepareA("SELECT numDatum FROM tblGrids WHERE numId = ?1") == 0 && db.BindInt(1, grid) == 0 &&
        db.Step() == 1)
        db.GetFieldInt("numDatum", datum);
    db.EndQuery();
    return datum;
}

std::vector<std::pair<std::int32_t, QString>> CPositionDeskApp::ListDatums()
{
    std::vector<std::pair<std::int32_t, QString>> datums;
    CSQLite db;
    if (!OpenGeoDb(db))
        return datums;
    // The number breaks ties, so datums sharing a name keep a fixed order. Any code other than 1
    // ends the loop, so an error midway returns the rows read so far.
    for (int rc = db.QueryA("SELECT numId, strDatum FROM tblDatums ORDER BY strDatum, numId"); rc == 1;
         rc = db.NextRow()) {
        // Declared inside the loop so that a field that cannot be read does not inherit the
        // previous row's value.
        int id = 0;
        QString name;
        db.GetFieldInt("numId", id);
        db.GetFieldString("strDatum", name);
        datums.emplace_back(id, name);
    }
    return datums;
}

QString CPositionDeskApp::GetCurrentConfigPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt returns an empty string when it cannot determine the location; without this the path
    // would start at the file system's root.
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    return folder + QStringLiteral("/Tervaloquine/PositionDesk/current.ccc");
}

QString& CPositionDeskApp::FormatLatitudeText(double value, int style, QString& out)
{
    return FormatPositionText(value, style, true, out);
}

QString& CPositionDeskApp::FormatLongitudeText(double value, int style, QString& out)
{
    return FormatPositionText(value, style, false, out);
}
