#pragma once
#include <QString>

#include "acquisition/RawData.h"

// Kinds of AIS report carried in flags.
enum : WORD {
    AIS_REPORT_POSITION_A = 1,     // messages 1 to 3
    AIS_REPORT_BASE_STATION = 2,   // message 4
    AIS_REPORT_STATIC_VOYAGE = 4,  // message 5
    AIS_REPORT_POSITION_B = 8,     // message 18
    AIS_REPORT_STATIC_A = 16,      // message 24 part A (name)
    AIS_REPORT_STATIC_B = 32,      // message 24 part B (ship type, call sign, dimensions)
};

// One decoded report of one AIS target.
class CRawDataAis : public CRawData {
public:
    CRawDataAis();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataAis& other) const;

    std::int32_t mmsi = 0;          // 0: no target
    std::int32_t received = 0;      // whole seconds since 1970
    std::int32_t shipType = 0;      // AIS ship and cargo type
    std::int32_t navStatus = 15;    // AIS navigational status; 15 not defined
    std::int32_t aisClass = 0;      // 0 base station, 1 class A, 2 class B
    double latitude = 0.0;          // decimal degrees
    double longitude = 0.0;
    double sog = 0.0;               // knots
    double cog = 0.0;               // degrees
    double toBow = 0.0;             // metres from the reference point to the hull ends
    double toStern = 0.0;
    double toPort = 0.0;
    double toStarboard = 0.0;
    double reserved = 0.0;          // filled by no producer
    QString callSign;
    QString shipName;
    QString destination;

protected:
    CRawDataAis(const CRawDataAis&) = default;
};
