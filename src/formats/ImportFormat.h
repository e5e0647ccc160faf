#pragma once
// The tables of foreign formats the import wizards offer. A row ties a format code (stored in the
// settings and used to pick the reader), the extensions the file page lists, the description of
// the format list and, for raw data, the settings the wizard asks for. The codes are fixed; the
// two tables share the code of a format they both have (2 XTF, 16 Lowrance).
#include <QString>
#include <cstdint>
#include <vector>

// Page flags of a raw data format row.
enum : std::int32_t {
    IMPORT_PAGE_DEPTH_SENTENCE = 0x01,   // the NMEA 0183 depth sentence
    IMPORT_PAGE_COORDSYS = 0x02,         // the coordinate system of the coordinates in the files
    IMPORT_PAGE_DRAFT = 0x04,            // the sounder offset
    IMPORT_PAGE_DATE = 0x08,             // the sounding date
    IMPORT_PAGE_ASCII = 0x10,            // the ASCII settings page
};

// Format codes of the raw data import.
enum : std::int32_t {
    IMPORT_FORMAT_ASCII = 0,
    IMPORT_FORMAT_NMEA = 1,
    IMPORT_FORMAT_XTF = 2,
    IMPORT_FORMAT_SEGY = 3,
    IMPORT_FORMAT_CEE = 4,
    IMPORT_FORMAT_KONGSBERG = 7,
    IMPORT_FORMAT_RAWDATA = 8,
    IMPORT_FORMAT_HYPACK = 10,
    IMPORT_FORMAT_INNOMAR = 11,
    IMPORT_FORMAT_ODOM = 12,
    IMPORT_FORMAT_ODEC_SYQWEST = 13,
    IMPORT_FORMAT_ODEC_STRATABOX = 14,
    IMPORT_FORMAT_ODEC_BATHY2010 = 15,
    IMPORT_FORMAT_LOWRANCE = 16,
    IMPORT_FORMAT_KEB = 19,
    IMPORT_FORMAT_RESON = 20,
    IMPORT_FORMAT_GSF = 21,
};

struct CImportFormat {
    std::int32_t code = 0;
    std::int32_t flags = 0;
    QString extensions;   // without dots, separated by ";"; empty admits every file
    QString description;
};

// The raw data import formats in the order the wizard shows them (17 rows).
const std::vector<CImportFormat>& RawDataImportFormats();
// The side-scan import formats (5 rows; no page flags).
const std::vector<CImportFormat>& SideScanImportFormats();

// The flags of the first raw data row with that code; 0 when no row has it.
std::int32_t GetImportFormatFlags(std::int32_t code);
// The first raw data row with that code, or null.
const CImportFormat* FindRawDataImportFormat(std::int32_t code);
// The help text the format page shows under the list for a code; empty for codes without one.
QString ImportFormatHelpText(std::int32_t code);
// True when the format row lists a file of that path: an empty list admits every file, a
// non-empty one only files whose extension is in it (compared without regard to case).
bool ImportFormatAdmits(const CImportFormat& format, const QString& path);
