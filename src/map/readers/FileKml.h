#pragma once
// Reads the geometries of a KML file (points, line strings, tracks and polygons with their rings)
// into a vector map layer in WGS84 longitude and latitude; a track becomes a line string. Names,
// descriptions, styles and a track's times are passed over.
#include <QString>
#include <string_view>

#include "foundation/FileSax.h"
#include "foundation/ReadRefusals.h"

class CLayer;
class CShape;
class CShapeAttributes;

class CFileKml : public CFileSax {
public:
    CFileKml();
    ~CFileKml() override;

    // 0 when the file was parsed, -1 otherwise (no layer or property list, a missing or malformed
    // file). Shapes read before an error stay in the layer; the extent and coordinate system
    // change only after a complete parse.
    int Load(const QString& path, CLayer* layer);

    // Reads one coordinates text into the current geometry (public for the tests).
    void ParseCoordinates(const QString& text);
    // Reads the text of one track position ("coord": longitude, latitude and an optional height
    // separated by blanks) into the current track.
    void ParseTrackCoord(const QString& text);

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    // Longitude, latitude and height (0 when absent) of one tuple: two or three finite numbers
    // separated by commas; false when it is not.
    static bool ReadTuple(std::string_view tuple, double& lon, double& lat, double& height);
    void AddVertex(double lon, double lat, double height);

    QString m_error;   // where and why the parse stopped
    QString m_element;
    CShape* m_geometry = nullptr;
    int m_ring = 0;
    CShapeAttributes* m_properties = nullptr;
    CLayer* m_layer = nullptr;
    SReadRefusals m_refusals;    // coordinate tuples left out in this load, by reason
    QString m_firstRefused;      // the first of them (at most 80 characters)
    double m_minX = 1e10, m_minY = 1e10, m_maxX = -1e10, m_maxY = -1e10;

    friend class CFileKmlTestAccess;
};
