/*
 * Builds and clones a record that carries no payload of its own.
 */
#include "acquisition/RawDataHeartbeat.h"

#include <new>

CRawDataHeartbeat::CRawDataHeartbeat() : CRawData(RAWDATA_HEARTBEAT) {}

CRawData* CRawDataHeartbeat::Clone() const
{
    return new (std::nothrow) CRawDataHeartbeat(*this);
}
