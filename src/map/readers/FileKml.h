#pragma once
// Reads the geometries of a KML file (points, line strings and polygons with their rings) into a
// vector map layer in WGS84 longitude and latitude. Names, descriptions and styles are passed over.
#include <QString>

#include "foundation/FileSax.h"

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

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    QString m_error;   // where and why the parse stopped
    QString m_element;
    CShape* m_geometry = nullptr;
    int m_ring = 0;
    CShapeAttributes* m_properties = nullptr;
    CLayer* m_layer = nullptr;
    double m_minX = 1e10, m_minY = 1e10, m_maxX = -1e10, m_maxY = -1e10;

    friend class CFileKmlTestAccess;
};
