#pragma once
// Goode homolosine (code 450), not interrupted: the spherical sinusoidal between the parallels of
// 40 deg 44' and Mollweide beyond them, shifted to meet it.
#include "geodesy/ProjectionMollweide.h"
#include "geodesy/ProjectionSinusoidal.h"

class CProjectionGoode : public CProjectionWorld {
public:
    void Forward() override;
    void Inverse() override;
    void Init(const CCoordSys& record) override;

    static constexpr double kLatitudeLimit = 0.7109307819790236;   // 40 deg 44'
    static constexpr double kOffset = 0.0528;                       // Mollweide shift, in radii

private:
    CProjectionMollweide m_mollweide;
    CProjectionSinusoidal m_sinusoidal;
};
