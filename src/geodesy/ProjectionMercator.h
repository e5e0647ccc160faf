#pragma once
// Normal Mercator. Code 140: scale from the record (1 when 0); code 150: scale from the standard
// parallel; code 155: spherical formulas on the semi-major axis (the web map form).
#include "geodesy/Projection.h"

class CProjectionMercator : public CProjection {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

    // Geodetic latitude from conformal latitude chi by the series in e^2 .. e^8 (also used by the
    // oblique Mercator).
    static double ConformalToGeodetic(double chi, double e2, double e4, double e6, double e8);
};
