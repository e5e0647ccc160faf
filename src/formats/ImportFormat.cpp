/*
 * Holds the two tables of import formats and answers the questions asked of them. Each table is a
 * function-local static, built at its first call and unchanged afterwards, so references and
 * pointers to its rows stay valid while the program runs. The flag lookup goes through the row
 * lookup, which scans the raw data table only. The help texts are kept apart from the rows, in a
 * switch on the same codes, so a new raw data row needs a new case there too.
 */
#include "formats/ImportFormat.h"

#include "foundation/HelperFiles.h"

const std::vector<CImportFormat>& RawDataImportFormats()
{
    // The order here is the order of display, not of the codes: code 0 stands fifth. The second
    // value adds up page flags: 0x0D is 1 + 4 + 8, so the NMEA row asks for the depth sentence,
    // the draft and the date; 0x1E is 2 + 4 + 8 + 16, all pages but the depth sentence; 0x0C is
    // the draft and the date.
    static const std::vector<CImportFormat> rows = {
        {1, 0x0D, QString(), QStringLiteral("NMEA0183 ASCII Log Files (*.*)")},
        {2, 0x02, QStringLiteral("xtf"), QStringLiteral("Triton eXtended Format Files (*.xtf)")},
        {3, 0x02, QStringLiteral("seg;segy;sgy;su"), QStringLiteral("SEG-Y Files (*.seg)(*.segy)(*.sgy)(*.su)")},
        {4, 0, QStringLiteral("csc"), QStringLiteral("CEE HydroSystems Project Files (*.csc)")},
        {0, 0x1E, QString(), QStringLiteral("Comma separated value (CSV) ASCII files (*.*)")},
        {7, 0, QStringLiteral("raw"), QStringLiteral("Kongsberg Simrad raw data files (*.raw)")},
        {13, 0, QStringLiteral("odc"), QStringLiteral("ODEC Files - SyqwestSounder format (*.odc)")},
        {14, 0, QStringLiteral("odc"), QStringLiteral("ODEC Files - StrataBox format (*.odc)")},
        {15, 0, QStringLiteral("odc"), QStringLiteral("ODEC Files - Bathy 2010 format (*.odc)")},
        {12, 0, QStringLiteral("dso"), QStringLiteral("Odom raw data files (*.dso)")},
        {8, 0, QString(), QStringLiteral("Bathovista raw data file (*.*)")},
        {10, 0, QString(), QStringLiteral("HyPack raw data files (*.*)")},
        {11, 0, QStringLiteral("ses;ses3;raw"), QStringLiteral("Innomar SES-2000 data files (*.ses)(*.ses3)(*.raw)")},
        {16, 0x0C, QStringLiteral("sl2;sl3;"), QStringLiteral("Lowrance SL2 or SL3 data files (*.sl2)(*.sl3)")},
        {19, 0, QStringLiteral("keb"), QStringLiteral("SonarsuiteClient KEB Files (*.keb)")},
        {20, 0, QStringLiteral("s7k"), QStringLiteral("Reson 7K Files (*.s7k)")},
        {21, 0, QStringLiteral("gsf"), QStringLiteral("Generic Sensor Format Files (*.gsf)")},
    };
    return rows;
}

const std::vector<CImportFormat>& SideScanImportFormats()
{
    // Codes 2 and 16 also stand in the raw data table, but with other flags, and 16 with a longer
    // extension list there. A row of this table must therefore be taken from here and not looked
    // up by its code with FindRawDataImportFormat.
    static const std::vector<CImportFormat> rows = {
        {2, 0, QStringLiteral("xtf"), QStringLiteral("Triton eXtended Format Files (*.xtf)")},
        {9, 0, QStringLiteral("dat"), QStringLiteral("Humminbird Sonar Files (*.dat)")},
        {16, 0, QStringLiteral("sl2"), QStringLiteral("Lowrance Sonar Files (*.sl2)")},
        {17, 0, QStringLiteral("81s"), QStringLiteral("Imagenex SportScan 81S Format Files (*.81s)")},
        {18, 0, QStringLiteral("872"), QStringLiteral("Imagenex YellowFin 872 Format Files (*.872)")},
    };
    return rows;
}

// The pointer leads into the static table: the caller does not own it and has to test it for null,
// which is what the side-scan codes 9, 17 and 18 give.
const CImportFormat* FindRawDataImportFormat(std::int32_t code)
{
    for (const CImportFormat& row : RawDataImportFormats())
        if (row.code == code)
            return &row;
    return nullptr;
}

// 0 has two meanings: a row that needs no settings page, such as code 7, and a code without a row.
// A caller that must tell them apart uses FindRawDataImportFormat.
std::int32_t GetImportFormatFlags(std::int32_t code)
{
    const CImportFormat* row = FindRawDataImportFormat(code);
    return row ? row->flags : 0;
}

// Each of the 17 raw data codes has a case, the three ODEC codes sharing one. A code without a
// case gives an empty text and no error, so a forgotten one shows only as a blank on the page.
QString ImportFormatHelpText(std::int32_t code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Use the 'Comma separated value (CSV) ASCII files' option to import data from ASCII data to "
                              "Bathovista raw data files to perform further processing.");
    case 1:
        return QStringLiteral("Use the 'NMEA0183 ASCII Log Files' option to import previously recorded NMEA0183 data as "
                              "Bathovista raw data files in the selected map projection.");
    case 2:
        return QStringLiteral("Use the 'Triton eXtended Format Files' option to import depth and position data from "
                              "sidescan sonar data which has been recorded in Triton format.");
    case 3:
        return QStringLiteral("Use the 'SEG-Y Files' option to import depth, position and water column (echogram) data "
                              "recorded in SEG-Y (used by for instance SyQwest).");
    case 4:
        return QStringLiteral("Use the 'CEE HydroSystems Project Files' option to import time tagged depth, position and "
                              "water column (echogram) data recorded by CEE echosounders.");
    case 13:
    case 14:
    case 15:
        return QStringLiteral("Use the 'ODEC Files' option to import data in the ODEC format. The format is similar to "
                              "NMEA0183 but it allows to record water column (echogram) data as well.");
    case 7:
        return QStringLiteral("Use the 'Kongsberg Simrad raw data files' option to import depth and echogram (water "
                              "column) data from several echosounders such as the EA440 and others.");
    case 8:
        return QStringLiteral("Use the 'Bathovista raw data file' option to copy Bathovista RAW data files from one "
                              "project to another including coordinate conversion to the target project's map "
                              "projection.");
    case 10:
        return QStringLiteral("Use the 'HyPack raw data file' option to import raw survey data from HyPack projects.\n"
                              "Please note that only singlebeam surveys can be imported !");
    case 11:
        return QStringLiteral("Use the 'Innomar SES-2000 data files' option to import sub bottom data recorded with an "
                              "Innomar SES-2000 series sub bottom profiler or sounder.");
    case 12:
        return QStringLiteral("Use the 'Odom raw data files' option to import depth and water column data recorded with "
                              "an Odom echosounder through eChart.");
    case 16:
        return QStringLiteral("Use the 'Lowrance SL2 or SL3 data files'option to import the down facing sonar data from "
                              "Lowrance SL2 or SL3 data files.");
    case 19:
        return QStringLiteral("Use the 'SonarsuiteClient KEB files' option to import the raw binary data recorded in the "
                              "SonarSuite software. When a file failed to import, use the \"SonarsuiteClient Conversion "
                              "Utility\"first.");
    case 20:
        return QStringLiteral("Use the 'Reson S7K files' option to import the raw binary data recorded by Reson or Odom "
                              "sounders, or data processed in \"Reson 7K Center\".");
    case 21:
        return QStringLiteral("Use the 'Generic Sensor Format files' option to import the raw binary data recorded by "
                              "various vendors. When the file contains multibeam data, only the center beam will be "
                              "used.");
    default:
        return QString();
    }
}

// An empty list is answered first, before the name is looked at, so formats without a fixed
// extension take files that have none.
bool ImportFormatAdmits(const CImportFormat& format, const QString& path)
{
    if (format.extensions.isEmpty())
        return true;
    // An empty element of the list (the one after a last ";") admits no file.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // The dot is looked for in the file name alone, so one in a folder name does not count:
    // "/data.v2/log" has the name "log", no dot, and is refused by a non-empty list.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that ends in its dot has no extension to compare: "survey." has its dot at 6 and a
    // size of 7, so 7 < 7 fails and the list is not consulted.
    return dot >= 0 && dot + 1 < name.size() && HasExtensionInList(path, format.extensions);
}
