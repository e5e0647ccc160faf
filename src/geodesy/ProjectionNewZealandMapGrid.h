#pragma once
// New Zealand Map Grid (code 480): a conformal projection given by complex polynomials of fixed
// coefficients around its origin (latitude -41, longitude 173 on the International 1924 ellipsoid
// in the one system that uses it). Away from New Zealand the polynomials mean nothing.
#include "geodesy/Projection.h"

class CProjectionNewZealandMapGrid : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;
};
