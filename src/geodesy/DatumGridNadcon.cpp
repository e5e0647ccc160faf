#include "geodesy/DatumGridNadcon.h"
#include "geodesy/DatumGrid.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"

int CDatumGridNadcon::Read(const QString& path, CDatumGrid&)
{
    // The NADCON reader is not available in this build: the grid stays as it is.
    WriteLogF(bvplatform::UtcNowMilliseconds() / 1000.0, LOG_WARNING, "General",
              "[Geodesy] NADCON shift grids are not available: %s", qUtf8Printable(path));
    return -1;
}
