#pragma once
// Behrmann (code 291): the cylindrical equal-area projection with its standard parallel at 30 degrees.
#include "geodesy/ProjectionCylEqArea.h"

class CProjectionBehrmann : public CProjectionCylEqArea {
public:
    void Init(const CCoordSys& record) override;
};
