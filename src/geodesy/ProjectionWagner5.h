#pragma once
// Wagner V (code 465): Wagner IV's formulas with their own constants.
#include "geodesy/ProjectionWagner4.h"

class CProjectionWagner5 : public CProjectionWagner4 {
public:
    void Init(const CCoordSys& record) override;
};
