/*
 * Copies AIS target reports and compares their payloads; type, flags, time and device word take no
 * part in that comparison.
 */
#include "acquisition/RawDataAis.h"

#include <new>

CRawDataAis::CRawDataAis() : CRawData(RAWDATA_AIS) {}

CRawData* CRawDataAis::Clone() const
{
    // The nothrow form covers only the record's own storage; the catch turns a bad_alloc thrown
    // while the members are copied into null.
    try {
        return new (std::nothrow) CRawDataAis(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CRawDataAis::PayloadEquals(const CRawDataAis& o) const
{
    return mmsi == o.mmsi && received == o.received && shipType == o.shipType && navStatus == o.navStatus
        && aisClass == o.aisClass && latitude == o.latitude && longitude == o.longitude && sog == o.sog
        && cog == o.cog && toBow == o.toBow && toStern == o.toStern && toPort == o.toPort
        && toStarboard == o.toStarboard && reserved == o.reserved && callSign == o.callSign
        && shipName == o.shipName && destination == o.destination;
}
