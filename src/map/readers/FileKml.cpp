#include "map/readers/FileKml.h"

#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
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
    m_refusals = SReadRefusals();
    m_refusals.records = QStringLiteral("coordinate tuples");
    m_firstRefused.clear();
    const int result = Parse(path);
    // A tuple is a longitude, a latitude and an optional height, separated by commas; the others
    // are left out of their geometry and told here, once for the file.
    if (m_refusals.Total() > 0)
        WriteLogText(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"),
                     QStringLiteral("[KML] [%1]: %2; the first reads \"%3\".").arg(path, m_refusals.Summary(), m_firstRefused));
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
    // A track ("gx:Track" of Google's extension, "Track" of KML 2.3) is a line through its
    // positions, each in a "coord" element of its own; its times are passed over.
    if (NameIs(name, "LineString") || NameIs(name, "Track"))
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
        if (NameIs(name, "LineString") || NameIs(name, "Polygon") || NameIs(name, "Point") || NameIs(name, "Track")) {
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
    else if (NameIs(m_element, "coord"))
        ParseTrackCoord(text);
}

void CFileKml::ParseTrackCoord(const QString& text)
{
    if (!m_geometry || m_geometry->GetType() != CShape::TypePolyline)
        return;
    // One position: longitude, latitude and an optional height separated by blanks; each gives
    // a vertex (a track has no end marker), one that does not read is refused and counted.
    double value[3] = {0.0, 0.0, 0.0};
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool numbers = parts.size() == 2 || parts.size() == 3;
    for (qsizetype i = 0; numbers && i < parts.size(); ++i) {
        const QByteArray field = parts[i].toUtf8();
        numbers = ReadFieldNumber(std::string_view(field.constData(), static_cast<std::size_t>(field.size())), value[i]);
    }
    if (!numbers)
        m_refusals.Refuse(QStringLiteral("that are not two or three numbers separated by blanks (track positions)"));
    if (!numbers || !m_refusals.AcceptPosition(value[1], value[0])) {
        if (m_firstRefused.isEmpty())
            m_firstRefused = text.simplified().left(80);
        return;
    }
    AddVertex(value[0], value[1], value[2]);
}

void CFileKml::ParseCoordinates(const QString& text)
{
    if (!m_geometry)
        return;
    // Tuples are separated by white space, the values of a tuple by commas: longitude, latitude
    // and an optional height. Blanks next to a comma belong to their tuple ("4.5, 52.1"). Each
    // tuple is read on its own, so a tuple without a height between tuples with one shifts
    // nothing; a tuple that does not read, or is at no place on earth, is refused and counted.
    const QByteArray bytes = text.toUtf8();
    std::string tuple;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    for (;;) {
        while (p != end && IsKmlBlank(*p))
            ++p;
        if (p == end)
            break;
        tuple.clear();
        while (p != end) {
            if (!IsKmlBlank(*p)) {
                tuple += *p++;
                continue;
            }
            // A run of blanks ends the tuple unless a comma stands on either side of it.
            const char* after = p;
            while (after != end && IsKmlBlank(*after))
                ++after;
            if ((!tuple.empty() && tuple.back() == ',') || (after != end && *after == ',')) {
                p = after;
                continue;
            }
            break;
        }
        double lon = 0.0, lat = 0.0, height = 0.0;
        const bool numbers = ReadTuple(tuple, lon, lat, height);
        if (!numbers)
            m_refusals.Refuse(QStringLiteral("that are not two or three numbers separated by commas"));
        if (!numbers || !m_refusals.AcceptPosition(lat, lon)) {
            if (m_firstRefused.isEmpty())
                m_firstRefused = QString::fromUtf8(tuple.data(), static_cast<qsizetype>(tuple.size())).left(80);
            continue;
        }
        // A tuple of zeros ends the list.
        if (lon == 0.0 && lat == 0.0 && height == 0.0)
            break;
        AddVertex(lon, lat, height);
    }
}

bool CFileKml::ReadTuple(std::string_view tuple, double& lon, double& lat, double& height)
{
    double value[3] = {0.0, 0.0, 0.0};
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = tuple.find(',');
        if (count == 3 || !ReadFieldNumber(tuple.substr(0, comma), value[count]))
            return false;
        ++count;
        if (comma == std::string_view::npos)
            break;
        tuple.remove_prefix(comma + 1);
    }
    if (count < 2)
        return false;
    lon = value[0];
    lat = value[1];
    height = value[2];
    return true;
}

void CFileKml::AddVertex(double lon, double lat, double height)
{
    m_minX = std::min(m_minX, lon);
    m_minY = std::min(m_minY, lat);
    m_maxX = std::max(m_maxX, lon);
    m_maxY = std::max(m_maxY, lat);
    const int type = m_geometry->GetType();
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
