#pragma once
#include "acquisition/RawData.h"

// Posted by a plug-in that has nothing to measure, so that its device still counts as
// delivering data. No payload; flags 0.
class CRawDataHeartbeat : public CRawData {
public:
    CRawDataHeartbeat();
    CRawData* Clone() const override;

protected:
    CRawDataHeartbeat(const CRawDataHeartbeat&) = default;
};
