// Raw data on the map: the sailed track, the position marks and the depth labels.
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

namespace {

constexpr double kNoDepth = -9999.0;
constexpr double kFeet = 0.3048;

// A size of the settings in pixels: units 1 a length on the map, 2 feet on the map, else pixels.
double SizeInPixels(const CViewPort& viewport, double size, int units)
{
    if (units == 1)
        return viewport.WorldToScreenDX(size);
    if (units == 2)
        return viewport.WorldToScreenDX(size * kFeet);
    return size;
}

bool HasPosition(const CRawDataFile& file)
{
    for (const CRawData* record : file.records)
        if (record && record->type == RAWDATA_POSITION)
            return true;
    return false;
}

// The depth a depth record gives for the chosen frequency, or false when it has none.
bool DepthOf(const CRawData* record, bool lowFrequency, double& depth)
{
    if (record->type != RAWDATA_DEPTH)
        return false;
    const auto* d = static_cast<const CRawDataDepth*>(record);
    if (lowFrequency ? (d->flags & 0x1) : (d->flags & 0x2)) {
        depth = lowFrequency ? d->depthLo : d->depthHi;
        return true;
    }
    return false;
}

const CRawDataPosition* GridPosition(const CRawData* record)
{
    if (record->type != RAWDATA_POSITION || !(record->flags & 0x2))
        return nullptr;
    return static_cast<const CRawDataPosition*>(record);
}

// The geoid grid used when the caller hands none over: loaded from the geoid folder on first use,
// and again when the file named in the settings changes.
struct CDrawGeoid {
    QString file;
    bool tried = false;
    CGeoidGrid grid;
};

CGeoidGrid* ResolveGeoid(const CRawDataDrawContext& context, const QString& file)
{
    static CDrawGeoid own;
    static QString failed;   // the last file that could not be read, so it is not read per fix
    // Only a bare file name is looked up, and only in the geoid folder (as on the live road).
    if (file.isEmpty() || !IsValidFileName(file))
        return nullptr;
    const QString path = GetGeoidsFolder() + file;
    if (context.geoid) {
        if (!context.geoid->IsLoaded() && failed != path) {
            if (context.geoid->Load(path) != 0) {
                failed = path;
                WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Cannot read the geoid grid [%s]",
                          qUtf8Printable(path));
            }
        }
        return context.geoid->IsLoaded() ? context.geoid : nullptr;
    }
    if (own.file != path) {
        own.grid.Clear();
        own.file = path;
        own.tried = false;
    }
    if (!own.tried) {
        own.tried = true;
        if (own.grid.Load(path) != 0)
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] Cannot read the geoid grid [%s]",
                      qUtf8Printable(path));
    }
    return own.grid.IsLoaded() ? &own.grid : nullptr;
}

// H - N - |A| - depth in the vertical unit inside the grid, else the depth unchanged. No value
// where the grid has no separation inside its bounds.
std::optional<double> Elevation(const CCfg& cfg, const CRtkSettings& rtk, const CGeoidGrid* grid, double depth,
                                double longitude, double latitude, double ellipsoidalHeight)
{
    if (rtk.geoidModel == 0 || !grid || !grid->Contains(longitude, latitude))
        return depth;
    const std::optional<double> separation = grid->GetHeight(longitude, latitude);
    if (!separation)
        return std::nullopt;
    const double h = cfg.MetresToVerticalUnits(ellipsoidalHeight);
    const double n = cfg.MetresToVerticalUnits(*separation);
    const double a = cfg.MetresToVerticalUnits(std::fabs(rtk.antennaHeight));
    return h - n - a - cfg.MetresToVerticalUnits(depth);
}

} // namespace

QString CRawDataFile::FormatDrawnValue(double value, int resolution)
{
    int decimals = 0;
    switch (resolution) {
    case 0: decimals = 0; break;
    case 1: decimals = 1; break;
    case 2: decimals = 2; break;
    case 3: decimals = 3; break;
    default: decimals = value > 31.0 ? 0 : 1; break;
    }
    return QString::number(value, 'f', decimals);   // always with a decimal point
}

void CRawDataFile::Draw(const CRawDataDrawContext& context)
{
    CViewPort* viewport = context.viewport;
    CCanvas* canvas = viewport ? viewport->GetCanvas() : nullptr;
    if (!canvas || !visible || !context.config || !context.cfg || !HasPosition(*this))
        return;

    CRawDataSettings settings;
    CGlobalSettings globals;
    CRtkSettings rtk;
    context.config->GetRawData(settings);
    context.config->GetGlobals(globals);
    context.config->GetRtk(rtk);
    const bool lowFrequency = globals.showLowFreq != 0;

    CBrushPtr brush = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    CBrushPtr highlight = canvas->CreateBrush(1.0f, 1.0f, 0.0f, 1.0f);
    if (!brush || !highlight)
        return;

    // A value left out (an elevation where the geoid has none) gets no colour of the scale.
    const auto colourOf = [&](std::optional<double> value) {
        std::uint32_t rgb = 0;
        if (value && context.colorFor && context.colorFor(*value, rgb))
            return CCanvas::ToColorF(rgb);
        return CColorF{0.0f, 0.0f, 0.0f, 1.0f};
    };
    // The geoid is looked up once per pass, not once per fix.
    const CGeoidGrid* geoid =
        settings.showElevations && rtk.geoidModel != 0 ? ResolveGeoid(context, rtk.geoidFile) : nullptr;
    // A fix without heights (flag 0x4) or without latitude and longitude (0x1) gives no elevation:
    // its depth is drawn as it is.
    const auto valueOf = [&](double depth, const CRawDataPosition& p) -> std::optional<double> {
        return settings.showElevations && (p.flags & 0x5) == 0x5
                   ? Elevation(*context.cfg, rtk, geoid, depth, p.longitude, p.latitude, p.ellipsoidHeight)
                   : depth;
    };

    if (settings.showTrack) {
        CCanvas::SetBrushColor(brush.get(), CCanvas::ToColorF(settings.trackColor));
        std::vector<float> points;
        points.reserve(records.size() * 2);
        for (const CRawData* record : records) {
            if (const CRawDataPosition* p = record ? GridPosition(record) : nullptr) {
                points.push_back(static_cast<float>(viewport->WorldToScreenX(p->easting, p->northing)));
                points.push_back(static_cast<float>(viewport->WorldToScreenY(p->easting, p->northing)));
            }
        }
        if (!points.empty()) {
            const int count = static_cast<int>(points.size() / 2);
            if (selected)
                canvas->DrawPolyline(highlight.get(), points.data(), count, 4.0f);
            else
                canvas->DrawPolyline(brush.get(), points.data(), count, 2.0f);
        }
    }

    if (settings.showPositions) {
        const double size = SizeInPixels(*viewport, settings.fixShapeSize, settings.fixShapeUnits);
        const float r = static_cast<float>(std::max(size * 0.5, 1.0));
        double depth = kNoDepth;
        bool haveLast = false;
        double lastX = 0.0, lastY = 0.0;
        for (const CRawData* record : records) {
            if (!record || DepthOf(record, lowFrequency, depth))
                continue;
            const CRawDataPosition* p = GridPosition(record);
            if (!p || !viewport->IsPointVisible(p->easting, p->northing, 0.0))
                continue;
            const double x = viewport->WorldToScreenX(p->easting, p->northing);
            const double y = viewport->WorldToScreenY(p->easting, p->northing);
            if (haveLast && std::fabs(x - lastX) <= 4.0 && std::fabs(y - lastY) <= 4.0)
                continue;
            CCanvas::SetBrushColor(brush.get(), colourOf(valueOf(depth, *p)));
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            if (settings.fixShape != 0) {
                if (selected)
                    canvas->FillEllipse(highlight.get(), fx, fy, r + 3.0f, r + 3.0f);
                canvas->FillEllipse(brush.get(), fx, fy, r, r);
            } else {
                if (selected)
                    canvas->FillRectangle(highlight.get(), fx - r - 3.0f, fy - r - 3.0f, fx + r + 3.0f, fy + r + 3.0f);
                canvas->FillRectangle(brush.get(), fx - r, fy - r, fx + r, fy + r);
            }
            haveLast = true;
            lastX = x;
            lastY = y;
        }
    }

    if (settings.showValues) {
        const double fontSize = SizeInPixels(*viewport, settings.fontSize, settings.fontUnits);
        CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Consolas"), static_cast<float>(fontSize));
        if (format) {
            format->wordWrap = false;
            const char* pattern = settings.depthResolution == 0   ? "88"
                                  : settings.depthResolution == 2 ? "88.88"
                                  : settings.depthResolution == 3 ? "88.888"
                                                                  : "88.8";
            float boxWidth = 0.0f, boxHeight = 0.0f;
            canvas->MeasureText(format.get(), QString::fromLatin1(pattern), boxWidth, boxHeight);
            double depth = kNoDepth;
            double lastX = 0.0, lastY = 0.0;   // the first label is measured against the screen origin
            for (const CRawData* record : records) {
                if (!record || DepthOf(record, lowFrequency, depth))
                    continue;
                const CRawDataPosition* p = GridPosition(record);
                if (!p || !viewport->IsPointVisible(p->easting, p->northing, 0.0))
                    continue;
                // An elevation the geoid cannot give is left out: no label rather than a false one.
                const std::optional<double> value = depth != kNoDepth ? valueOf(depth, *p) : std::nullopt;
                if (value) {
                    const double x = viewport->WorldToScreenX(p->easting, p->northing) - boxWidth * 0.5;
                    const double y = viewport->WorldToScreenY(p->easting, p->northing) - boxHeight * 0.5 - 10.0;
                    if (std::hypot(x - lastX, y - lastY) >= boxWidth) {
                        std::uint32_t rgb = 0;
                        if (settings.showTextInColor && context.colorFor && context.colorFor(*value, rgb))
                            CCanvas::SetBrushColor(brush.get(), CCanvas::ToColorF(rgb));
                        else
                            CCanvas::SetBrushColor(brush.get(), CColorF{0.0f, 0.0f, 0.0f, 1.0f});
                        canvas->DrawTextAt(brush.get(), static_cast<float>(x), static_cast<float>(y), format.get(),
                                           FormatDrawnValue(*value, settings.depthResolution));
                        lastX = x;
                        lastY = y;
                    }
                }
                depth = kNoDepth;   // each depth is labelled at most once
            }
        }
    }
}

std::optional<double> CRawDataFile::GetRtkElevation(const CRawDataDrawContext& context, double depth,
                                                    double longitude, double latitude, double ellipsoidalHeight)
{
    if (!context.config || !context.cfg)
        return depth;
    CRtkSettings rtk;
    context.config->GetRtk(rtk);
    if (rtk.geoidModel == 0)
        return depth;
    return Elevation(*context.cfg, rtk, ResolveGeoid(context, rtk.geoidFile), depth, longitude, latitude,
                     ellipsoidalHeight);
}

void CRawDataFiles::DrawAll(const CRawDataDrawContext& context)
{
    if (!visible)
        return;
    for (CRawDataFile* file : m_files)
        file->Draw(context);
}
