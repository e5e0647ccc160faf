#pragma once
// The WGS84 boundary file (".b84"): one vertex a line, latitude and longitude in decimal degrees
// ("%.8lf %.8lf", CR LF), in the boundary's vertex order; no header, no closing vertex, no heights.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class CArea;
class CCfg;

// Latitude and longitude pairs of the text. Each line that begins with two numbers gives one pair
// (any white space between and after them): each a whole field (C locale), finite, the latitude
// within 90 and the longitude within 180 degrees. Any other line that is not blank is refused and
// counted in refused; a UTF-8 byte-order mark before the first line is passed over.
std::vector<std::pair<double, double>> ParseWgs84BoundaryText(const QByteArray& text, int* refused = nullptr);

// Reads the file into pairs, the lines refused counted in refused. -1 when it cannot be opened or
// read.
int ReadWgs84BoundaryFile(const QString& path, std::vector<std::pair<double, double>>& pairs,
                          int* refused = nullptr);

// Writes the boundary's vertices, each converted from the map system with cfg. The file is replaced
// only once complete. 0 on success; -1 when it cannot be written; -2 (nothing written) when a vertex
// cannot be converted.
int WriteWgs84BoundaryFile(const QString& path, const CArea& area, CCfg* cfg);

// Appends one vertex per pair to the boundary, each converted into the map system with cfg (x
// easting, y northing, z 0). The number of pairs that could not be converted (left out).
int AppendWgs84Vertices(CArea& area, const std::vector<std::pair<double, double>>& pairs, CCfg* cfg);
