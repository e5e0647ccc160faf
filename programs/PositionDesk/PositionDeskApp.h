#pragma once
// The coordinate calculator's application object: the conversion engine (one transformer with a
// source and a destination record loaded from geo.db by datum and grid number), the look-ups of
// names and units that the windows show, and the position texts of the distance dialog.
//
// Point convention of Convert: x is the longitude in decimal degrees (east positive) on a side
// without a grid, else the easting in the grid's unit; y is the latitude (north positive) or the
// northing; heights are metres. A number 0 means "none" for datums and grids; every side needs a
// datum, a projected side passes its grid's datum with the grid.
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/Projections.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CSQLite;

class CPositionDeskApp {
public:
    CPositionDeskApp();
    ~CPositionDeskApp();
    CPositionDeskApp(const CPositionDeskApp&) = delete;
    CPositionDeskApp& operator=(const CPositionDeskApp&) = delete;

    // Title of the program's message boxes.
    static const char* const kTitle;

    // Program start: loads the database library for the geodesy service.
    int InitInstance();

    // Converts the point in place. 0 after a conversion; 1 when refused with a message shown (a
    // side without a datum, a datum or grid that geo.db does not hold, geo.db not available): the
    // point, the records and the transformer are then untouched; 2 when the point cannot be
    // converted between the two systems (off a projection, a method that is not available): the
    // point is untouched, no message. With reload cleared the records of the last reload are used.
    int Convert(double& x, double& y, double& height, std::int32_t sourceDatum, std::int32_t sourceGrid,
                std::int32_t destinationDatum, std::int32_t destinationGrid, bool reload);

    // Fill a reset record from geo.db: a grid with its datum, or a datum's geographic system.
    // 0 on success; -1, the record untouched, when the database is not available or has no row.
    int LoadDatum(std::int32_t datum, CCoordSys& record);
    int LoadGrid(std::int32_t grid, CCoordSys& record);

    // Names for the windows, each on a connection of its own. The text is left as it was when
    // geo.db cannot be opened.
    QString& GetDatumName(std::int32_t datum, QString& out);      // 0: "No datum selected"
    QString& GetGridName(std::int32_t grid, QString& out);        // 0: "Geographic ( Longitude / Latitude )"
    QString& GetGridUnitName(std::int32_t grid, QString& out);    // empty when unknown
    // The datum of a grid; 0 when geo.db has no such grid.
    std::int32_t GetGridDatum(std::int32_t grid);
    // Every datum of geo.db as (number, name), by name; empty when geo.db cannot be opened.
    std::vector<std::pair<std::int32_t, QString>> ListDatums();

    QString GetGeoDatabasePath() const;
    // Points the engine and the look-ups at another database (tests).
    void SetDatabasePath(const QString& path) { m_cfg.SetDatabasePath(path); }

    // The file that keeps the calculator's state between runs, in the user's own data folder.
    static QString GetCurrentConfigPath();

    // Position texts: style 0 decimal degrees, 1 degrees and decimal minutes, 2 degrees, minutes
    // and seconds. An unknown style leaves the text unchanged.
    static QString& FormatLatitudeText(double value, int style, QString& out);
    static QString& FormatLongitudeText(double value, int style, QString& out);

    CCfg& Cfg() { return m_cfg; }
    const CCoordSys& SourceRecord() const { return m_source; }
    const CCoordSys& DestinationRecord() const { return m_destination; }
    const CProjections& Transformer() const { return m_transformer; }

    // Shows a message to the user; a message box over the active window unless replaced.
    std::function<void(const QString&)> showMessage;

    // Opens geo.db on the given connection (the factory copy is put in place on first use); false
    // when it is missing or cannot be opened, with the sentence that names the file and the reason
    // in 'failure' when given.
    bool OpenGeoDb(CSQLite& db, QString* failure = nullptr) const;

private:
    void Message(const QString& text);

    CCfg m_cfg;
    CProjections m_transformer;
    CCoordSys m_source;
    CCoordSys m_destination;
};
