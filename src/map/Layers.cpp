#include "map/Layers.h"

#include <QDir>
#include <QFile>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/GDALSpatialRef.h"
#include "map/MapContext.h"
#include "map/readers/MapReaders.h"
#include "project/MapFileCopy.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"
#include "foundation/WholeFile.h"

namespace {

std::map<int, CLayerReader>& Readers()
{
    static std::map<int, CLayerReader> readers = BuiltInMapReaders();
    return readers;
}

// True when the file lies inside the folder, both taken with links resolved.
bool IsInside(const QString& file, const QString& folder)
{
    if (file.isEmpty() || folder.isEmpty())
        return false;
    const QString f = QFileInfo(file).canonicalFilePath();
    QString d = QFileInfo(folder).canonicalFilePath();
    if (f.isEmpty() || d.isEmpty())
        return false;
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return f.startsWith(d);
}

// The value of the catalogue's ids for a system of its own.
constexpr std::int32_t kUserDefined = 32767;

// The name of a catalogue system as the EPSG dataset gives it; empty when it does not know the id.
QString EpsgName(std::int32_t id)
{
    QString name;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    if (srs && OSRImportFromEPSG(srs, id) == OGRERR_NONE)
        if (const char* text = OSRGetName(srs))
            name = QString::fromUtf8(text);
    CPLPopErrorHandler();
    OSRDestroySpatialReference(srs);
    return name;
}

// The name a WKT text gives its system; empty when it gives none.
QString WktName(const char* wkt)
{
    QString name;
    if (OGRSpatialReferenceH srs = OSRNewSpatialReference(wkt)) {
        if (const char* text = OSRGetName(srs))
            name = QString::fromUtf8(text);
        OSRDestroySpatialReference(srs);
    }
    return name;
}

// A system as the user knows it: its EPSG name and id, else the name its WKT gives (wktName),
// else the name in the record.
QString SystemName(const CCoordSys& system, const QString& wktName = QString())
{
    const std::int32_t id = system.gridId != 0 ? system.gridId : system.datumId;
    const bool catalogued = id != 0 && id != kUserDefined;
    QString name = catalogued ? EpsgName(id) : QString();
    if (name.isEmpty())
        name = wktName;
    if (name.isEmpty())
        name = system.gridId != 0 && !system.projectedName.isEmpty() ? system.projectedName : system.geographicName;
    return catalogued ? QStringLiteral("%1 (EPSG:%2)").arg(name).arg(id) : name;
}

// A raster is drawn at its own coordinates and never converted (a chart is warped into the map
// grid while it is read). When its file places it in another grid than the project's, or in
// degrees, it would land far from where it belongs without a word: the user is told when the map
// is added (shown), and each later opening of the project notes it in the log.
void ReportForeignRaster(const CLayer& layer, bool shown)
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg || layer.kind != LAYER_RASTER || layer.format == MAP_BSB || layer.failed)
        return;
    CCoordSys own = layer.coordinateSystem;
    QString wktName;
    if (own.gridId == 0 && own.datumId == 0 && layer.format == MAP_GEOTIFF) {
        // GeoKeys that name the system only by its projection code (ProjectionGeoKey) give the
        // layer none; the file's system as GDAL reads it tells where the picture belongs.
        if (GDALDatasetH file = GDALOpen(layer.path.toUtf8().constData(), GA_ReadOnly)) {
            const char* wkt = GDALGetProjectionRef(file);
            CCoordSys read;
            if (wkt && *wkt && CGDALSpatialRef(cfg).ImportFromText(QByteArray(wkt), read, CGDALSpatialRef::kWkt) == 0 &&
                read.projectionMethod != 0) {
                own = read;
                if (own.gridId == 0)
                    own.gridId = kUserDefined;
                wktName = WktName(wkt);
            }
            GDALClose(file);
        }
    }
    const CCoordSys map = cfg->GetMapCoordSys();
    // A grid of the file's own (not in the catalogue) is compared by its projection.
    const auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-6; };
    const bool otherProjection =
        own.projectionMethod != map.projectionMethod || differs(own.longitudeOrigin, map.longitudeOrigin) ||
        differs(own.latitudeOrigin, map.latitudeOrigin) || differs(own.scaleFactor, map.scaleFactor) ||
        differs(own.falseEasting, map.falseEasting) || differs(own.falseNorthing, map.falseNorthing) ||
        differs(own.parallelNorth, map.parallelNorth) || differs(own.parallelSouth, map.parallelSouth);
    const bool otherGrid = own.gridId != 0 && own.gridId != map.gridId && (own.gridId != kUserDefined || otherProjection);
    const bool degrees = own.gridId == 0 && own.datumId != 0 && map.gridId != 0;
    if (!otherGrid && !degrees)
        return;
    const QString text =
        QStringLiteral("[Map] The raster map [%1] is in the coordinate system %2, the project in %3. Raster maps are "
                       "drawn at their own coordinates without conversion: this map does not line up with the "
                       "project's data.")
            .arg(layer.path, SystemName(own, wktName), SystemName(map));
    if (shown)
        AppServices().ReportError(LOG_WARNING | 8, 0, text);
    else
        AppServices().WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), text);
}

// True when the file was deleted. A file inside the project that cannot be deleted gives false
// with the system's reason in why; one that is not there or lies outside gives false alone.
bool DeleteProjectFile(const QString& file, const QString& projectFolder, QString* why = nullptr)
{
    if (!QFileInfo::exists(file))
        return false;
    if (!IsInside(file, projectFolder)) {
        WriteLogF(GetTimeSeconds(), LOG_INFO, "General", "[Map] The map file [%s] lies outside the project folder and is kept.",
                  qUtf8Printable(file));
        return false;
    }
    QString reason;
    if (!RemoveFile(file, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    return true;
}

// What the user is told about a map file that did not open: what is wrong with the file itself,
// else what the reader said, else that its contents are not of the format.
QString MapFileProblem(const QString& path, const QString& readerText)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("The file does not exist.");
    if (!file.isFile())
        return QStringLiteral("This is not a file.");
    if (file.size() == 0)
        return QStringLiteral("The file is empty (0 bytes): it holds no map.");
    if (!file.isReadable())
        return QStringLiteral("The file cannot be read: permission denied.");
    if (!readerText.isEmpty())
        return readerText;
    return QStringLiteral("Its contents could not be read as a map of this format; the log tells what went wrong.");
}

// A layer that failed to open keeps no shapes: what a reader got before the failure was never
// brought into the project's coordinate system and would be drawn in the wrong place.
void DiscardUnplacedShapes(CLayer* layer)
{
    layer->failed = true;
    if (layer->shapes)
        layer->shapes->RemoveAll();
}

} // namespace

CLayers::CLayers() = default;

CLayers::~CLayers()
{
    RemoveAll();
}

void CLayers::RemoveAll()
{
    for (CLayer* l : m_layers)
        delete l;
    m_layers.clear();
}

CLayer* CLayers::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_layers[static_cast<size_t>(index)] : nullptr;
}

CLayer* CLayers::Find(const QString& path) const
{
    for (CLayer* l : m_layers)
        if (l->path == path)
            return l;
    return nullptr;
}

void CLayers::Add(CLayer* layer)
{
    Append(layer, true);
}

void CLayers::Append(CLayer* layer, bool added)
{
    if (!layer)
        return;
    auto it = std::find_if(m_layers.begin(), m_layers.end(),
                           [&](const CLayer* l) { return l != layer && l->path == layer->path; });
    if (it != m_layers.end()) {
        delete *it;
        m_layers.erase(it);
    }
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), layer), m_layers.end());
    m_layers.push_back(layer);
    ReportForeignRaster(*layer, added);
}

void CLayers::Remove(const QString& path)
{
    auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const CLayer* l) { return l->path == path; });
    if (it == m_layers.end())
        return;
    delete *it;
    m_layers.erase(it);
}

bool CLayers::DeleteLayer(CLayer* layer)
{
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (!layer || it == m_layers.end())
        return true;
    const QString folder = GetProjectFolder();
    // The files that belong to the map (a shapefile's index and table, a picture's world file,
    // its projection file, a chart cell's updates) go with it, as they came with it; one that
    // another map reads too stays: a map of the list (a "coast.prj" of coast.shp and coast.tif),
    // or a file beside it that is not the map's own (a "coast.prj" of a coast.dxf never loaded).
    const std::vector<CMapFileCopy::SSideFile> sides = CMapFileCopy::SideFiles(layer->path, StripFolder(layer->path));
    QStringList own{layer->path};
    for (const CMapFileCopy::SSideFile& side : sides)
        own << side.path;
    const QDir beside = QFileInfo(layer->path).dir();
    QStringList others;
    for (const QString& entry : beside.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!own.contains(beside.filePath(entry)) && !IsWholeFileTemporary(entry))   // a temporary is no map
            others << beside.filePath(entry);
    const auto shared = [&](const QString& file) {
        for (const CLayer* other : m_layers)
            if (other != layer && other->path != layer->path)
                for (const CMapFileCopy::SSideFile& side : CMapFileCopy::SideFiles(other->path, StripFolder(other->path)))
                    if (side.path == file)
                        return true;
        for (const QString& other : others)
            for (const CMapFileCopy::SSideFile& side : CMapFileCopy::SideFiles(other, QFileInfo(other).fileName()))
                if (side.path == file)
                    return true;
        return false;
    };
    QString why;
    if (!DeleteProjectFile(layer->path, folder, &why) && !why.isEmpty()) {
        AppServices().ReportError(LOG_ERROR | 8, 0,
            QStringLiteral("[Map] The map file [%1] could not be deleted: %2. It stays in the project as it was, with the "
                           "files that belong to it.").arg(layer->path, why));
        return false;
    }
    QStringList left;
    for (const CMapFileCopy::SSideFile& side : sides)
        if (!shared(side.path) && !DeleteProjectFile(side.path, folder, &why) && !why.isEmpty())
            left << QStringLiteral("[%1] (%2)").arg(side.path, why);
    if (layer->kind == LAYER_SIDESCAN && SiblingWithExtension(layer->path, QStringLiteral("bvs")) != layer->path) {
        const QString data = SiblingWithExtension(layer->path, QStringLiteral("bvs"));
        if (!DeleteProjectFile(data, folder, &why) && !why.isEmpty())
            left << QStringLiteral("[%1] (%2)").arg(data, why);
    }
    if (!left.isEmpty())
        AppServices().ReportError(LOG_ERROR | 8, 0,
            QStringLiteral("[Map] The map file [%1] was deleted, but %2 could not be deleted and %3 left on disk.")
                .arg(layer->path, left.join(QStringLiteral(" and ")), QLatin1String(left.size() == 1 ? "is" : "are")));
    m_layers.erase(it);
    delete layer;
    return true;
}

bool CLayers::Contains(const QString& text) const
{
    return std::any_of(m_layers.begin(), m_layers.end(),
                       [&](const CLayer* l) { return l->path == text || l->name == text; });
}

void CLayers::MoveDown(CLayer* layer)
{
    if (!layer || m_layers.size() < 2)
        return;
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it == m_layers.end() || it + 1 == m_layers.end())
        return;
    std::iter_swap(it, it + 1);
}

void CLayers::MoveUp(CLayer* layer)
{
    if (!layer || m_layers.size() < 2)
        return;
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it == m_layers.end() || it == m_layers.begin())
        return;
    std::iter_swap(it, it - 1);
}

void CLayers::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (const CLayer* l : m_layers) {
        if (l->failed)
            continue;
        minX = std::min(minX, l->minX);
        minY = std::min(minY, l->minY);
        maxX = std::max(maxX, l->maxX);
        maxY = std::max(maxY, l->maxY);
    }
}

void CLayers::ClearSelection()
{
    for (CLayer* l : m_layers)
        if (l->shapes)
            l->shapes->Select(nullptr);
}

void CLayers::Draw(CViewPort* viewPort)
{
    if (!viewPort)
        return;
    IS52Renderer* s52 = MapContext().s52;
    for (CLayer* l : m_layers) {
        if (!l->visible)
            continue;
        bool shown = false;
        switch (l->kind) {
        case LAYER_VECTOR:
        case LAYER_RASTER: shown = showMaps; break;
        case LAYER_MATRIX: shown = showGrids; break;
        case LAYER_SIDESCAN: shown = showSideScan; break;
        default: break;
        }
        if (!shown)
            continue;
        // A chart cell is drawn with its chart symbols when they are loaded, else as plain shapes.
        if (l->format == MAP_S57 && s52) {
            s52->DrawLayer(l, viewPort);
            continue;
        }
        if (l->kind == LAYER_VECTOR) {
            if (l->shapes)
                l->shapes->Draw(viewPort, false);
        } else if (l->kind == LAYER_RASTER) {
            l->DrawRaster(viewPort);
        } else if (l->grid && !l->failed) {
            l->grid->Draw(viewPort);
        }
    }
}

void CLayers::SetReader(int format, CLayerReader reader)
{
    if (reader)
        Readers()[format] = std::move(reader);
    else
        Readers().erase(format);
}

int CLayers::OpenLayer(CLayer* layer, const QString& path, int kind, int format)
{
    if (!layer)
        return -1;
    layer->loadError.clear();
    layer->lookedFor = path;
    const auto it = Readers().find(format);
    int result = -1;
    if (!path.isEmpty() && QFileInfo(path).isRelative()) {
        // Read against the working folder it would be whichever file lies there under that name,
        // depending on where the program was started.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Map] The map file [%s] is not named by a full path and is not looked for in the working folder.",
                  qUtf8Printable(path));
        layer->loadError = QStringLiteral("The file is not named by a full path.");
    } else if (it == Readers().end()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Map] Files of format %d (%s) cannot be opened yet: [%s]", format,
                  qUtf8Printable(CLayer::FormatName(format)), qUtf8Printable(path));
        layer->loadError = QStringLiteral("Files of format %1 (%2) cannot be opened yet.").arg(format).arg(CLayer::FormatName(format));
    } else {
        result = it->second(layer, path, format) == 0 ? 0 : -1;
        if (result != 0) {
            layer->loadError = MapFileProblem(path, layer->loadError);
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Map] The map file [%s] (format %d, %s) could not be opened. %s",
                      qUtf8Printable(path), format, qUtf8Printable(CLayer::FormatName(format)),
                      qUtf8Printable(layer->loadError));
        }
    }
    if (result != 0) {
        DiscardUnplacedShapes(layer);
        return -1;
    }
    const QString oldPath = layer->path, oldName = layer->name;
    const int32_t oldKind = layer->kind, oldFormat = layer->format;
    if (layer->kind == 0)
        layer->kind = kind;
    layer->format = format;
    layer->path = path;
    layer->name = StripFolder(path);
    // A vector drawing gets its coordinate system and is brought into the project's.
    if (layer->kind == LAYER_VECTOR && layer->FinishVector() != 0) {
        layer->path = oldPath;
        layer->name = oldName;
        layer->kind = oldKind;
        layer->format = oldFormat;
        layer->loadError = QStringLiteral("No coordinate system was chosen for the map.");
        DiscardUnplacedShapes(layer);
        return -1;
    }
    layer->failed = false;
    return 0;
}

bool CLayers::AddFile(const QString& path, int kind, int format, QString* problem)
{
    auto* layer = new CLayer;
    if (kind >= LAYER_VECTOR && kind <= LAYER_SIDESCAN && OpenLayer(layer, path, kind, format) != 0) {
        if (problem)
            *problem = layer->loadError;
        delete layer;
        return false;
    }
    Add(layer);
    return true;
}

void CLayers::GetSwitches(uint8_t& maps, uint8_t& grids, uint8_t& sideScan) const
{
    maps = showMaps ? 1 : 0;
    grids = showGrids ? 1 : 0;
    sideScan = showSideScan ? 1 : 0;
}

void CLayers::SetSwitches(uint8_t maps, uint8_t grids, uint8_t sideScan)
{
    showMaps = maps != 0;
    showGrids = grids != 0;
    showSideScan = sideScan != 0;
}

SMapLayerRecord CLayers::GetLayer(int index) const
{
    SMapLayerRecord r;
    const CLayer* l = GetAt(index);
    if (!l)
        return r;
    r.name = l->name;
    r.file = l->path;
    r.kind = l->kind;
    r.format = l->format;
    r.active = l->active;
    r.locked = l->locked;
    r.visible = l->visible;
    r.opacity = l->opacity;
    r.brightness = l->brightness;
    r.mapDatum = l->coordinateSystem.datumId;
    r.mapGrid = l->coordinateSystem.gridId;
    r.loadFailed = l->failed;
    r.loadError = l->loadError;
    r.lookedFor = l->lookedFor;
    return r;
}

void CLayers::OpenAndAddLayer(const SMapLayerRecord& record, const QString& path)
{
    auto* layer = new CLayer;
    // An entry that names only its file is shown by the file's name, also when it does not open.
    layer->name = record.name.isEmpty() ? StripFolder(record.file) : record.name;
    layer->path = record.file;
    layer->active = record.active;
    layer->locked = record.locked;
    layer->visible = record.visible;
    layer->opacity = std::clamp(record.opacity, 0.0f, 1.0f);
    layer->brightness = std::clamp(record.brightness, 0.0f, 1.0f);
    layer->coordinateSystem.datumId = record.mapDatum;
    layer->coordinateSystem.gridId = record.mapGrid;
    if (record.kind >= LAYER_VECTOR && record.kind <= LAYER_SIDESCAN) {
        OpenLayer(layer, path, record.kind, record.format);
    } else {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Map] The map layer [%s] has no known kind (%d) and is not opened.",
                  qUtf8Printable(record.file), record.kind);
        layer->failed = true;
        layer->loadError = QStringLiteral("The layer has no known kind (%1).").arg(record.kind);
    }
    if (layer->failed) {
        // The entry stays as the project names it, so that saving the project keeps it.
        layer->kind = record.kind;
        layer->format = record.format;
    }
    Append(layer, false);
}
