#pragma once
// Wagner II (code 462): Wagner I's formulas with their own constants.
#include "geodesy/ProjectionWagner1.h"

class CProjectionWagner2 : public CProjectionWagner1 {
public:
    void Init(const CCoordSys& record) override;
};
