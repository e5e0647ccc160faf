/*
 * Reads eastings and northings corrections from text grids and interpolates them at a point. Both
 * loaders go through Load, which checks the whole file before it changes the object, so a refused
 * file leaves the earlier grid in place. Extent, steps and node counts are shared and come from
 * the latest successful load, so the two files must describe the same nodes. Lookup answers only
 * once both components are loaded.
 */
#include "geodesy/CorrectionGrid.h"
#include "foundation/AppServices.h"
#include "foundation/FileAscii.h"
#include "platform/Clock.h"
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

void Refuse(const QString& path, const char* what)
{
    WriteLogF(bvplatform::UtcNowMilliseconds() / 1000.0, LOG_ERROR, "General",
              "[Geodesy] correction grid \"%s\" refused: %s", qUtf8Printable(path), what);
}

// The next white-space separated word of the text, or empty at its end.
QByteArray NextWord(const QByteArray& text, qsizetype& at)
{
    // The cast matters: isspace is undefined for negative char values, which bytes above 127 can
    // be. At the end of the text the word is empty and fails number parsing, so a short file is
    // caught by the callers' ordinary checks.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const qsizetype start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return text.mid(start, at - start);
}

} // namespace

int CCorrectionGrid::LoadEastings(const QString& path)
{
    return Load(path, eastings);
}

int CCorrectionGrid::LoadNorthings(const QString& path)
{
    return Load(path, northings);
}

int CCorrectionGrid::Load(const QString& path, std::vector<float>& values)
{
    // Through the one reader of text files: a byte-order mark or UTF-16 from an editor or a
    // spreadsheet hides no number.
    CFileAscii::SUtf8Text file;
    if (!CFileAscii::ReadUtf8(path, file)) {
        Refuse(path, "the file cannot be opened");
        return -1;
    }
    const QByteArray& text = file.text;
    qsizetype at = 0;
    double header[4];
    const char* names[4] = {"minimum y", "minimum x", "maximum y", "maximum x"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        header[i] = NextWord(text, at).toDouble(&ok);   // C locale
        // The finite test is needed besides ok, because Qt also parses words such as "nan" and
        // "inf".
        if (!ok || !std::isfinite(header[i])) {
            Refuse(path, names[i]);
            return -1;
        }
    }
    bool okRows = false, okCols = false;
    // The file gives intervals, not nodes: 2 row and 3 column intervals mean 3 rows of 4 columns,
    // 12 values. Each interval count is compared with the text size before the product is formed,
    // so that a huge count cannot overflow it.
    const qint64 rowIntervals = NextWord(text, at).toLongLong(&okRows);
    const qint64 colIntervals = NextWord(text, at).toLongLong(&okCols);
    if (!okRows || !okCols || rowIntervals <= 0 || colIntervals <= 0) {
        Refuse(path, "the numbers of intervals are not positive");
        return -1;
    }
    // Every value takes at least two characters of the file: a larger grid cannot be in it.
    if (rowIntervals >= text.size() || colIntervals >= text.size() ||
        (rowIntervals + 1) * (colIntervals + 1) > text.size() / 2 + 1) {
        Refuse(path, "the numbers of intervals do not fit the file");
        return -1;
    }
    const double minY = header[0], minX = header[1], maxY = header[2], maxX = header[3];
    // Equal limits are refused as well, since they would give a step of 0 that Lookup divides by.
    if (!(maxX > minX) || !(maxY > minY)) {
        Refuse(path, "the maximum lies below the minimum");
        return -1;
    }
    const qint64 n = (rowIntervals + 1) * (colIntervals + 1);
    // Collected apart from the member so that a bad value halfway through leaves the loaded
    // component untouched. Words after the last expected value are ignored.
    std::vector<float> read;
    read.reserve(static_cast<size_t>(n));
    for (qint64 i = 0; i < n; ++i) {
        bool ok = false;
        const float v = NextWord(text, at).toFloat(&ok);
        if (!ok || !std::isfinite(v)) {
            Refuse(path, "a value is missing or not a number");
            return -1;
        }
        read.push_back(v);
    }
    // A file named for the inverse direction holds the corrections with the other sign; only
    // the file's own name counts, not the folders it lies in.
    if (QFileInfo(path).fileName().contains(QLatin1String("inv"), Qt::CaseInsensitive))
        for (float& v : read)
            v = -v;
    // From here nothing can be refused, so values and geometry change together.
    values = std::move(read);
    columns = static_cast<std::int32_t>(colIntervals + 1);
    rows = static_cast<std::int32_t>(rowIntervals + 1);
    count = static_cast<std::int32_t>(n);
    this->minX = minX;
    this->minY = minY;
    this->maxX = maxX;
    this->maxY = maxY;
    stepX = (maxX - minX) / static_cast<double>(colIntervals);
    stepY = (maxY - minY) / static_cast<double>(rowIntervals);
    return 0;
}

bool CCorrectionGrid::Lookup(double x, double y, double& dE, double& dN) const
{
    dE = 0.0;
    dN = 0.0;
    if (count <= 0 || eastings.size() != static_cast<size_t>(count) || northings.size() != static_cast<size_t>(count))
        return false;
    // Written as a negated range test so that NaN is rejected too, before the conversion to int
    // below. Points on the border count as inside.
    if (!(x >= minX && x <= maxX && y >= minY && y <= maxY))
        return false;
    // The minimum is subtracted in double before narrowing, since a float near 5,000,000 resolves
    // only 0.5.
    const float cx = static_cast<float>((x - minX) / stepX);
    const float cy = static_cast<float>((y - minY) / stepY);
    const int col = std::min(static_cast<int>(cx), columns - 1);
    const int row = std::min(static_cast<int>(cy), rows - 1);
    // On the upper border the neighbour is the node itself: with 4 columns, x at maxX gives cx 3,
    // col 3, colE 3 and fx 0, so no index leaves the grid.
    const int colE = std::min(col + 1, columns - 1);
    const int rowN = std::min(row + 1, rows - 1);
    const float fx = cx - static_cast<float>(col);
    const float fy = cy - static_cast<float>(row);
    auto at = [&](const std::vector<float>& v) {
        // Columns run fastest and row 0 lies at minY, so the file must list its values from south
        // to north.
        const float sw = v[static_cast<size_t>(col + columns * row)];
        const float se = v[static_cast<size_t>(colE + columns * row)];
        const float nw = v[static_cast<size_t>(col + columns * rowN)];
        const float ne = v[static_cast<size_t>(colE + columns * rowN)];
        // With corners sw 1, se 3, nw 5, ne 9 and both fractions 0.5 this gives 1 + 1 + 2 + 0.5 =
        // 4.5, the mean of the four.
        return sw + (se - sw) * fx + (nw - sw) * fy + (ne - se - nw + sw) * fx * fy;
    };
    dE = at(eastings);
    dN = at(northings);
    return true;
}
