#pragma once
#include "acquisition/RawData.h"

// One sensor channel value of a dredging plug-in. flags holds the channel bit of the value the
// record carries (bits of the dredging channel mask). The dredging plug-ins place 0x1 in slot 0,
// 0x10 in slot 1, 0x100 in slot 2, 0x2 in slot 4, 0x20 in slot 5, 0x200 in slot 6 and 0x4000 in
// slot 15; the other slots belong to the individual plug-ins.
class CRawDataDredging : public CRawData {
public:
    static constexpr int CHANNELS = 19;

    CRawDataDredging();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataDredging& other) const;

    double channels[CHANNELS] = {};

protected:
    CRawDataDredging(const CRawDataDredging&) = default;
};
