#pragma once
// Converts one point at a time from a source reference system to a target one:
// source grid -> source geographic -> WGS84 hub -> target geographic -> target grid, with local
// construction grids, correction grids, datum shift grids and projections at fixed places.
// Not thread-safe: the point and the projections are working state.
#include "geodesy/ConstructionGrid.h"
#include "geodesy/CoordSys.h"
#include "geodesy/CorrectionGrid.h"
#include "geodesy/DatumGrid.h"
#include "geodesy/GeodesyCodes.h"
#include "geodesy/Projection.h"
#include <cstdint>
#include <memory>

// The one table of lengths by EPSG linear unit code: metres per unit; 0 stands for the metre. An
// unknown code gives false and NaN, never the metre.
bool MetresPerLinearUnit(std::int32_t unitCode, double& metres);
// Conversions through that table; an unknown code gives NaN.
double MetresToUnits(std::int32_t unitCode, double value);
double UnitsToMetres(std::int32_t unitCode, double value);
// True when a grid file field names a file: its last path element holds a "." after its first
// character. Catalogue records carry the bare grid folder when a system has no such grid.
bool NamesGridFile(const QString& path);

// Geodetic (radians, metres) <-> geocentric on the record's ellipsoid.
void GeodeticToGeocentric(double latitude, double longitude, double height, const CCoordSys& record,
                          double& X, double& Y, double& Z);
// Iterative (at most 30 rounds). The centre of the Earth has no geodetic position: all NaN.
void GeocentricToGeodetic(double X, double Y, double Z, const CCoordSys& record, double& latitude,
                          double& longitude, double& height);

// Seven-parameter Helmert transformation (position-vector rotations) with the record's shift,
// rotations and scale; the inverse uses the transposed small-angle rotation.
void HelmertForward(double X, double Y, double Z, const CCoordSys& record, double& Xout, double& Yout,
                    double& Zout);
void HelmertInverse(double X, double Y, double Z, const CCoordSys& record, double& Xout, double& Yout,
                    double& Zout);

class CProjections {
public:
    CProjections();
    virtual ~CProjections();
    CProjections(const CProjections&) = delete;
    CProjections& operator=(const CProjections&) = delete;

    // A new, initialised projection for the record's method code (the geographic base for 0 and
    // for codes without a class); null only when allocation fails. The caller owns it.
    static CProjection* CreateProjection(const CCoordSys& record);
    // True when any of the six local-grid values of the record is non-zero.
    static bool HasLocalGrid(const CCoordSys& record);

    // Sets a side's system; nothing happens when it equals the current one (CCoordSys::IsEqual).
    void SetSource(const CCoordSys& record);
    void SetTarget(const CCoordSys& record);

    // Converts the point in place. Reads easting/northing for a projected source, else
    // latitude/longitude, and the height; writes easting/northing for a projected target, else
    // latitude/longitude, and the height; the other pair keeps its value. Returns 0, or -1 when the
    // point cannot be converted (a side whose projection or unit is not available, a point off the
    // projection, a result that is not a finite number); the outputs then hold NaN.
    int Transform();

    const CCoordSys& Source() const { return m_source.record; }
    const CCoordSys& Target() const { return m_target.record; }

    // The point.
    double latitude = 0.0;    // degrees
    double longitude = 0.0;   // degrees
    double northing = 0.0;    // horizontal unit of the side's record
    double easting = 0.0;
    double height = 0.0;      // metres

private:
    // One side of the road. Each side keeps its own grids, so different files on the two sides,
    // or a changed system, never borrow the other's shifts.
    struct Side {
        CCoordSys record;
        std::unique_ptr<CProjection> projection;
        std::unique_ptr<CDatumGrid> datumGrid;
        std::unique_ptr<CCorrectionGrid> correctionGrid;
        bool hasCorrectionGrid = false;   // both correction files named
        bool usable = true;               // false when the projection method cannot be served
        bool localGrid = false;           // HasLocalGrid(record), kept when the record is set
        bool onHubEllipsoid = true;       // the WGS84 hub's ellipsoid, or one within 1 mm of it
        double metresPerUnit = 1.0;       // of the record's horizontal unit
        // The record's datum method, or the parameters' method its row also holds when the
        // grid file cannot be loaded; none for a zero shift on the hub's ellipsoid.
        std::int32_t datumMethod = 0;
    };

    void SetSide(Side& side, const CCoordSys& record, const char* sideName);
    void DatumStep(double& phi, double& lambda, double& h) const;   // when m_datumStep

    Side m_source;
    Side m_target;
    bool m_datumStep = false;   // the records differ in datum and neither is a sphere
    CCoordSys m_hub;
    CConstructionGrid m_localGrid;
};
