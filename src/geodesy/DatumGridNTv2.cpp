#include "geodesy/DatumGridNTv2.h"
#include "geodesy/DatumGrid.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"

int CDatumGridNTv2::Read(const QString& path, CDatumGrid&)
{
    // The NTv2 reader is not available in this build: the grid stays as it is.
    WriteLogF(bvplatform::UtcNowMilliseconds() / 1000.0, LOG_WARNING, "General",
              "[Geodesy] NTv2 shift grids are not available: %s", qUtf8Printable(path));
    return -1;
}
