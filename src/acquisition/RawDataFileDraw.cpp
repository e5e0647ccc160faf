// Raw data on the map: the sailed track, the position marks and the depth labels.
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"

void CRawDataFile::Draw(const CRawDataDrawContext& context)
{
    (void)context;
}

double CRawDataFile::GetRtkElevation(const CRawDataDrawContext& context, double depth, double longitude,
                                     double latitude, double ellipsoidalHeight)
{
    (void)context;
    (void)longitude;
    (void)latitude;
    (void)ellipsoidalHeight;
    return depth;
}

void CRawDataFiles::DrawAll(const CRawDataDrawContext& context)
{
    if (!visible)
        return;
    for (CRawDataFile* file : m_files)
        file->Draw(context);
}
