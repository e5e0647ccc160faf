/*
 * Manages a vessel's outline and the sensor offsets read with it. The outline is loaded lazily by
 * CreateOutlineShapes, which hands out copies, so the owned shapes stay here until ClearOutline
 * deletes them.
 */
#include "acquisition/Mobile.h"

#include <QFileInfo>

#include "foundation/HelperFiles.h"
#include "canvas/Shapes.h"
#include "platform/PlatformPaths.h"
#include "project/FileVessel.h"

CMobile::CMobile() : liveData(std::make_unique<CGlobalData>()) {}

CMobile::CMobile(const CMobileConfig& config) : settings(config), liveData(std::make_unique<CGlobalData>()) {}

CMobile::~CMobile()
{
    ClearOutline();
}

void CMobile::ClearOutline()
{
    for (CShapes* s : outline)
        delete s;
    outline.clear();
}

void CMobile::LoadVesselFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    ClearOutline();
    CFileVessel file;
    // On failure the offsets, unit and path keep their earlier values, but the previous outline is
    // already gone.
    if (file.Load(path, outline) != 0)
        return;
    auto copy = [](const CShapeVertex& v, CVesselOffset& out) {
        out.x = v.x;
        out.y = v.y;
        out.z = v.z;
    };
    copy(file.gps, antennaOffset);
    copy(file.txd, transducerOffset);
    copy(file.mot, motionOffset);
    outlineUnits = file.units;
    settings.shapes = path;
}

CShapes* CMobile::CreateOutlineShapes(int view)
{
    if (outline.empty())
        LoadVesselFile(settings.shapes);
    if (outline.empty()) {
        // The factory outline; the vessel's own file setting is left as it was.
        const QString shapes = settings.shapes;
        // A successful load stores its path in the settings, hence the restore below; the offsets
        // and unit of the default file do stay.
        LoadVesselFile(bvplatform::EnsureDataFile(QStringLiteral("Vessel/default.xml")));
        settings.shapes = shapes;
    }
    if (outline.empty())
        return nullptr;
    auto* copy = new CShapes;
    copy->SetViewCode(view);
    CFileVessel::CopyViewShapes(outline, copy, view);
    return copy;
}
