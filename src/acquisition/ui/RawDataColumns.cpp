/*
 * Holds the fixed table of record kinds that turns a kind index into a record type, a column count
 * and headings.
 */
#include "acquisition/ui/RawDataColumns.h"

#include "acquisition/RawData.h"

// The table is built on the first call and shared by later ones. Positions matter: callers keep a
// kind as its index, so moving a row changes what a stored index selects.
const std::array<CRawDataColumns, CRawDataColumns::Count>& CRawDataColumns::Table()
{
    // The column count includes Time and must match the headings filled in: Depth has 3, so
    // headings 0 to 2 are used and the other six are empty.
    static const std::array<CRawDataColumns, Count> table = {{
        {RAWDATA_DEPTH, 3, "Depth", {"Time", "Depth (Lo)", "Depth (Hi)", "", "", "", "", "", ""}},
        {RAWDATA_BOTTOM, 9, "Bottom", {"Time", "HFBL", "LFBL", "rHF", "rLF", "dHF", "dLF", "pHF", "pLF"}},
        {RAWDATA_POSITION, 6, "Position", {"Time", "Easting", "Northing", "Ellipsoid", "MSL", "UTC", "", "", ""}},
        {RAWDATA_HEADING, 3, "Heading", {"Time", "True", "Magnetic", "", "", "", "", "", ""}},
        {RAWDATA_SPEED, 2, "Speed", {"Time", "Speed", "", "", "", "", "", "", ""}},
        {RAWDATA_GPS, 5, "GPS", {"Time", "Fix", "Sats", "Beacon", "Age", "", "", "", ""}},
        {RAWDATA_DOP, 4, "DOP", {"Time", "HDOP", "VDOP", "PDOP", "", "", "", "", ""}},
        {RAWDATA_TIDE, 2, "Tide", {"Time", "Offset", "", "", "", "", "", "", ""}},
        {RAWDATA_MOTION, 4, "Motion", {"Time", "Heave", "Pitch", "Roll", "", "", "", "", ""}},
        {RAWDATA_SOUND, 2, "S/V", {"Time", "Velocity", "", "", "", "", "", "", ""}},
        {RAWDATA_ANNOTATION, 2, "Annotation", {"Time", "Label", "", "", "", "", "", "", ""}},
    }};
    return table;
}
