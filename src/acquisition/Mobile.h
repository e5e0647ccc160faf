#pragma once
// A tracked platform (a "mobile"): the survey boat or a further boat or unit, with its configured
// settings, the offsets of its sensors and its live state.
#include <QString>
#include <memory>
#include <vector>

#include "acquisition/GlobalData.h"
#include "foundation/MobileConfig.h"

// A point in the vessel's own frame: x to starboard, y forward, z up, in the outline's unit.
struct CVesselOffset {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CShapes;

class CMobile {
public:
    CMobile();
    explicit CMobile(const CMobileConfig& config);
    virtual ~CMobile();

    CMobile(const CMobile&) = delete;
    CMobile& operator=(const CMobile&) = delete;

    // Reads the vessel file into the outline (one shape set per view) when the path names an
    // existing file: the offsets "gps", "txd" and "mot" and the unit come with it and the path
    // becomes the vessel's file setting. Nothing happens for an empty or missing path.
    void LoadVesselFile(const QString& path);
    void ClearOutline();
    // A new copy (owned by the caller) of the outline shapes of a view (1 is the top view drawn on
    // the map), in the unit outlineUnits. The outline is read on first use from the vessel's file,
    // else from "default.xml" of the vessel folder; null when neither gives one.
    CShapes* CreateOutlineShapes(int view);

    CMobileConfig settings;              // as stored in config.xml
    std::vector<CShapes*> outline;       // owned, one set per view of the vessel file
    std::int32_t outlineUnits = 9001;    // EPSG unit of the vessel file
    CVesselOffset antennaOffset;         // GNSS antenna ("gps" of the vessel file)
    CVesselOffset transducerOffset;      // echosounder transducer ("txd")
    CVesselOffset motionOffset;          // motion sensor ("mot")
    std::unique_ptr<CGlobalData> liveData;   // created with the vessel
    std::unique_ptr<CGlobalData> snapshot;   // copy for change detection; null at first
};
