#pragma once
// A tracked platform (a "mobile"): the survey boat or a further boat or unit, with its configured
// settings, the offsets of its sensors and its live state.
#include <memory>

#include "acquisition/GlobalData.h"
#include "foundation/MobileConfig.h"

// A point in the vessel's own frame: x to starboard, y forward, z up, in the outline's unit.
struct CVesselOffset {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CMobile {
public:
    CMobile();
    explicit CMobile(const CMobileConfig& config);
    virtual ~CMobile();

    CMobile(const CMobile&) = delete;
    CMobile& operator=(const CMobile&) = delete;

    CMobileConfig settings;              // as stored in config.xml
    std::int32_t outlineUnits = 9001;    // EPSG unit of the vessel file
    CVesselOffset antennaOffset;         // GNSS antenna ("gps" of the vessel file)
    CVesselOffset transducerOffset;      // echosounder transducer ("txd")
    CVesselOffset motionOffset;          // motion sensor ("mot")
    std::unique_ptr<CGlobalData> liveData;   // created with the vessel
    std::unique_ptr<CGlobalData> snapshot;   // copy for change detection; null at first
};
