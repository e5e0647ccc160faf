// The map file tables of CLayers: the import filters, the extensions and the format names, in the
// order the file dialogs show them.
#include <QFileInfo>

#include "map/Layers.h"

// Built once on the first call; callers get a reference that stays valid until the program ends.
// The kind and format numbers are repeated by hand in the three tables, so a changed code must be
// changed in each: DXF is 1, 2 in all of them.
const std::vector<CMapFileType>& CLayers::ImportFilters()
{
    // Each text is a label, a bar, the patterns parted by semicolons, and a closing bar that
    // ImportFilterString relies on.
    static const std::vector<CMapFileType> rows = {
        {0, 1, 10, "Arc/Info E00 Coverage File (*.e00)|*.e00|"},
        {0, 1, 22, "Arc/Info Generate File (*.lin)(*.pol)(*.lab)|*.lin;*.lab;*.pol|"},
        {0, 1, 16, "Atlas BNA Boundaries File (*.bna)|*.bna|"},
        {0, 1, 2, "AutoCad DXF Drawing File (*.dxf)|*.dxf|"},
        {0, 2, 4, "BSB Nautical Map File (*.kap)|*.kap|"},
        {0, 1, 1, "ESRI Shape File (*.shp)|*.shp|"},
        {0, 1, 23, "GeoJSON Map File (*.json)(*.geojson)|*.json;*.geojson|"},
        {0, 2, 3, "GeoTIFF / TIFF File (*.tif)|*.tif|"},
        {0, 2, 6, "Graphical Interchange Format File (*.gif)|*.gif|"},
        {0, 1, 19, "Idrisi Vector Format File (*.vct)|*.vct|"},
        {0, 2, 5, "JPEG Image File (*.jpg)(*.jpeg)|*.jpg;*.jpeg;|"},
        {0, 1, 20, "Keyhole Markup Language (*.kml)|*.kml|"},
        {0, 1, 21, "Mapinfo TAB files (*.tab)|*.tab;*.mif;*.mid|"},
        {0, 2, 8, "Microsoft Windows Bitmap File (*.bmp)|*.bmp|"},
        {0, 1, 11, "MicroStation Design File (*.dgn)|*.dgn|"},
        {0, 1, 9, "OpenStreetMap Export File (*.osm)|*.osm|"},
        {0, 2, 7, "Portable Network Graphics File (*.png)|*.png|"},
        {0, 1, 14, "S57/S63 Electronical Nautical Chart (*.000)|*.000|"},
    };
    return rows;
}

// TypeFromExtension searches these rows. A raster's world file shares the codes of its picture:
// TFW gives 2, 3 just as TIF does.
const std::vector<CMapFileType>& CLayers::Extensions()
{
    // Texts must be upper case and without the dot, or the comparison with the upper-cased suffix
    // fails.
    static const std::vector<CMapFileType> rows = {
        {0, 1, 2, "DXF"}, {0, 2, 4, "KAP"}, {0, 1, 1, "SHP"},  {0, 2, 3, "TIF"}, {0, 2, 3, "TFW"},
        {0, 2, 6, "GIF"}, {0, 2, 6, "GFW"}, {0, 2, 5, "JPG"},  {0, 1, 20, "KML"}, {0, 2, 8, "BMP"},
        {0, 2, 8, "BPW"}, {0, 1, 11, "DGN"}, {0, 2, 7, "PNG"}, {0, 2, 7, "PGW"}, {0, 1, 14, "000"},
    };
    return rows;
}

// Labels alone, without patterns or bars. Match rows to the import filters by code, not by text:
// the wording for format 11 differs.
const std::vector<CMapFileType>& CLayers::FormatNames()
{
    static const std::vector<CMapFileType> rows = {
        {0, 1, 2, "AutoCad DXF Drawing File (*.dxf)"},
        {0, 2, 4, "BSB Nautical Map File (*.kap)"},
        {0, 1, 1, "ESRI Shape File (*.shp)"},
        {0, 2, 3, "GeoTIFF / TIFF File (*.tif)"},
        {0, 2, 6, "Graphical Interchange Format File (*.gif)"},
        {0, 2, 5, "JPEG Image File (*.jpg)(*.jpeg)"},
        {0, 1, 20, "Keyhole Markup Language (*.kml)"},
        {0, 2, 8, "Microsoft Windows Bitmap File (*.bmp)"},
        {0, 1, 11, "Microstation DGN Design File (*.dgn)"},
        {0, 2, 7, "Portable Network Graphics File (*.png)"},
        {0, 1, 14, "S57 Electronical Nautical Chart (*.000)"},
    };
    return rows;
}

QString CLayers::ImportFilterString()
{
    QString out;
    // No separator is added, because each row already ends with a bar.
    for (const CMapFileType& row : ImportFilters())
        out += QString::fromLatin1(row.text);
    return out;
}

bool CLayers::TypeFromExtension(const QString& path, int& kind, int& format)
{
    // Only the part after the last dot counts: "coast.v2.tif" gives "TIF", hence kind 2 and format
    // 3.
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix.isEmpty())
        return false;
    for (const CMapFileType& row : Extensions()) {
        if (suffix == QLatin1String(row.text)) {
            kind = row.kind;
            format = row.format;
            return true;
        }
    }
    // kind and format keep the caller's values here.
    return false;
}
