/*
 * Supplies the table of formats the converter offers and rewrites their dialog filters for Qt.
 * GeoidFormatList builds a fresh list from a static table on each call, so a caller may change its
 * copy freely. GeoidQtFilter works on the filter text alone and needs no entry of that list.
 */
#include "GeoidFileType.h"

CGeoidFileType::CGeoidFileType(std::int32_t id_, const QString& name_, const QString& filter_, const QString& extension_)
    : id(id_)
    , name(name_)
    , filter(filter_)
    , extension(extension_)
{
}

CGeoidFileType::~CGeoidFileType()
{
    name.clear();
    filter.clear();
    extension.clear();
}

std::vector<CGeoidFileType> GeoidFormatList()
{
    struct Row {
        std::int32_t id;
        const char* name;
        const char* filter;
        const char* extension;
    };
    // Position is not id: id 12 stands at index 6, which moves id 6 to index 7, and no row has id
    // 10. Look an entry up by its id field, never by its index. AusGeoid matches any file name, so
    // its default extension is empty.
    static const Row rows[] = {
        {0, "Bathovista Geoid File (*.geo)", "Bathovista Geoid Files (*.geo)|*.geo||", "geo"},
        {1, "Trimble Geoid File (*.ggf)", "Trimble Geoid Files (*.ggf)|*.ggf||", "ggf"},
        {2, "Carlson Geoid File (*.gsf)", "Carlson Geoid Files (*.gsf)|*.gsf||", "gsf"},
        {3, "Natural Resources Canada (*.byn)", "Natural Resources Canada Geoid Files (*.byn)|*.byn||", "byn"},
        {4, "US National Geodetic Survey (*.bin)", "National Geodetic Survey Geoid Files (*.bin)|*.bin||", "bin"},
        {5, "ASCII Geoid Height Grid File (*.grd)", "ASCII Geoid Height Grid File (*.grd)|*.grd||", "grd"},
        {12, "ASCII Sideris Grid Format (*.sid)", "ASCII Geoid Height Grid File (*.sid)|*.sid||", "sid"},
        {6, "ASCII XYZ Geoid File (*.txt)", "ASCII Geoid Height Grid File (XYZ) (*.txt)|*.txt||", "txt"},
        {7, "ASCII YXZ Geoid File (*.txt)", "ASCII Geoid Height Grid File (YXZ) (*.txt)|*.txt||", "txt"},
        {8, "Surfer v6 binary grid (*.grd)", "Surfer Grid File (*.grd)|*.grd||", "grd"},
        {9, "NOAA VDatum binary grid (*.gtx)", "VDatum binary grid File (*.gtx)|*.gtx||", "gtx"},
        {11, "AusGeoid File (*.*)", "AusGeoid File (*.*)|*.*||", ""},
        {13, "French Geoid File (*.mnt)", "French Geoid File (*.mnt)|*.mnt||", "mnt"},
    };
    std::vector<CGeoidFileType> list;
    list.reserve(std::size(rows));
    for (const Row& r : rows)
        list.emplace_back(r.id, QString::fromLatin1(r.name), QString::fromLatin1(r.filter), QString::fromLatin1(r.extension));
    return list;
}

QString GeoidQtFilter(const QString& filter)
{
    // "A|*.a||" splits into "A", "*.a" and two empty parts. Only the first two are used, so
    // further text and pattern pairs would be dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Text without a '|' has no pattern to move and is returned unchanged.
    if (parts.size() < 2)
        return filter;
    QString text = parts[0];
    // The display text often names the pattern already; Qt reads the last parenthesis as the pattern.
    const QString pattern = QStringLiteral("(%1)").arg(parts[1]);
    // "Trimble Geoid Files (*.ggf)" already ends with its pattern and stays as it is, while
    // "Grids|*.grd||" becomes "Grids (*.grd)".
    if (!text.endsWith(pattern))
        text += QLatin1Char(' ') + pattern;
    return text;
}
