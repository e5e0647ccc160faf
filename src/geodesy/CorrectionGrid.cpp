#include "geodesy/CorrectionGrid.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"

int CCorrectionGrid::LoadEastings(const QString& path)
{
    return Load(path, eastings);
}

int CCorrectionGrid::LoadNorthings(const QString& path)
{
    return Load(path, northings);
}

int CCorrectionGrid::Load(const QString& path, std::vector<float>&)
{
    // Correction grids are not available in this build.
    WriteLogF(bvplatform::UtcNowMilliseconds() / 1000.0, LOG_WARNING, "General",
              "[Geodesy] correction grids are not available: %s", qUtf8Printable(path));
    return -1;
}

bool CCorrectionGrid::Lookup(double, double, double& dE, double& dN) const
{
    dE = 0.0;
    dN = 0.0;
    return false;
}
