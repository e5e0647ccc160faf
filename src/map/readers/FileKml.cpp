#include "map/readers/FileKml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "map/Layer.h"

namespace {

bool IsKmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool NameIs(const QString& name, const char* wanted)
{
    return name.compare(QLatin1StringView(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

CFileKml::CFileKml() = default;

CFileKml::~CFileKml()
{
    delete m_geometry;
}

int CFileKml::Load(const QString& path, CLayer* layer)
{
    if (!layer || !layer->properties)
        return -1;
    m_layer = layer;
    m_properties = layer->properties;
    m_properties->AddPair(QStringLiteral("STANDARD"), QStringLiteral("KEYHOLE MARKUP LANGUAGE XML FORMAT"));
    AppServices().NotifyMainFrameText(UM_PROGRESS_LINE, QStringLiteral("Loading and processing KML file, please wait..."));
    const int result = Parse(path);
    // A file without coordinates leaves the extent as it was rather than the search's start values.
    if (result == 0 && m_minX <= m_maxX) {
        layer->minX = m_minX;
        layer->minY = m_minY;
        layer->maxX = m_maxX;
        layer->maxY = m_maxY;
    }
    if (result == 0)
        layer->coordinateSystem.datumId = 4326;
    else if (!m_error.isEmpty()) {
        // A missing or unreadable file is told by the caller; a malformed one only here.
        layer->loadError = QStringLiteral("It cannot be read as KML: %1.").arg(m_error);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[KML] The file [%1] cannot be read: %2.").arg(path, m_error));
    }
    AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
    return result;
}

void CFileKml::OnError(const QString& message, int line, int column, int)
{
    if (!m_error.isEmpty())
        return;
    m_error = ErrorPlace(message, line, column);
}

void CFileKml::OnStartElement(const QString& name, SaxAttributes)
{
    CShape* created = nullptr;
    if (NameIs(name, "LineString"))
        created = new CShapePolyline;
    else if (NameIs(name, "Point"))
        created = new CShapePoint;
    else if (NameIs(name, "Polygon"))
        created = new CShapePolygon;
    if (created) {
        delete m_geometry;
        m_geometry = created;
        m_ring = 0;
    }
    m_element = name;
}

void CFileKml::OnEndElement(const QString& name)
{
    if (m_layer && m_layer->shapes && m_geometry) {
        if (NameIs(name, "LineString") || NameIs(name, "Polygon") || NameIs(name, "Point")) {
            m_geometry->SetId(m_geometry->GetId() + 1);
            m_layer->shapes->Add(m_geometry);
            m_geometry = nullptr;
            m_ring = 0;
        } else if (NameIs(name, "innerBoundaryIs") || NameIs(name, "outerBoundaryIs")) {
            ++m_ring;
        } else if (NameIs(name, "Placemark")) {
            delete m_geometry;
            m_geometry = nullptr;
        }
    }
    m_element.clear();
}

void CFileKml::OnCharacters(const QString& text)
{
    if (NameIs(m_element, "coordinates"))
        ParseCoordinates(text);
}

void CFileKml::ParseCoordinates(const QString& text)
{
    if (!m_geometry)
        return;
    QByteArray bytes = text.toLatin1();
    // Components of the first tuple: one more than the commas before the first blank that
    // follows a comma.
    int components = 1;
    bool afterComma = false;
    for (const char c : bytes) {
        if (c == ',') {
            ++components;
            afterComma = true;
        } else if (IsKmlBlank(c) && afterComma) {
            break;
        }
    }
    if (components != 2 && components != 3)
        return;
    bytes.replace(',', ' ');
    const char* p = bytes.constData();
    const int type = m_geometry->GetType();
    for (;;) {
        double value[3] = {0.0, 0.0, 0.0};
        bool complete = true;
        for (int k = 0; k < components; ++k) {
            char* end = nullptr;
            value[k] = std::strtod(p, &end);
            if (end == p) {
                complete = false;
                break;
            }
            p = end;
        }
        // A tuple of zeros ends the list; so does a value that is not a finite number.
        if (!complete || (value[0] == 0.0 && value[1] == 0.0 && value[2] == 0.0) || !std::isfinite(value[0]) ||
            !std::isfinite(value[1]) || !std::isfinite(value[2]))
            break;
        const double lon = value[0], lat = value[1], height = value[2];
        m_minX = std::min(m_minX, lon);
        m_minY = std::min(m_minY, lat);
        m_maxX = std::max(m_maxX, lon);
        m_maxY = std::max(m_maxY, lat);
        if (type == CShape::TypePoint) {
            CShapeVertex& point = static_cast<CShapePoint*>(m_geometry)->GetPoint();
            point.x = lon;
            point.y = lat;
        } else if (type == CShape::TypePolyline) {
            static_cast<CShapePolyline*>(m_geometry)->AddPoint(lon, lat, height);
        } else if (type == CShape::TypePolygon) {
            static_cast<CShapePolygon*>(m_geometry)->AddVertexToRing(new CShapeVertex(lon, lat, height),
                                                                     static_cast<size_t>(std::max(m_ring, 0)));
        }
    }
}
