#include "GeoidExtract.h"
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/WholeFile.h"
#include "geodesy/GeoidFileHeader.h"

namespace egm2008 {

QString MessageText(int message)
{
    switch (message) {
    case kMsgBadRange: return QStringLiteral("Invalid longitude value entered. Should be between -180 and 180.");
    case kMsgBadInput: return QStringLiteral("Please select a valid EGM2008 input file.");
    case kMsgBadOutput: return QStringLiteral("Please select a valid geoid output file.");
    case kMsgOpenInput: return QStringLiteral("Failed to open the input file. Make sure the file exists and is accesible.");
    case kMsgOpenOutput:
        return QStringLiteral("Failed to open the output file. Make sure you have write privileges for the selected location.");
    case kMsgNotEgm2008: return QStringLiteral("The selected input file is not a valid EGM2008 data file.");
    case kMsgLonOrder: return QStringLiteral("Min longitude should be a value less then max longitude.");
    case kMsgLatOrder: return QStringLiteral("Min latitude should be a value less then max latitude");
    case kMsgDone:
        return QStringLiteral("Successfuly extracted geoid file from EGM2008 data file. Click 'Close' to exit this application.");
    case kMsgTooBig: return QStringLiteral("Selected area is to big, maximum area is 2x2 degrees.");
    case kMsgReadInput: return QStringLiteral("Failed to read the EGM2008 data file; no geoid file was written.");
    case kMsgWriteOutput: return QStringLiteral("Failed to write the geoid output file; no geoid file was written.");
    default: return QString();
    }
}

double BoundValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

int Validate(const QString& input, const QString& output, const SRegion& r)
{
    auto unusable = [](const QString& path) {
        return path.isEmpty() || path.contains(QLatin1Char('<')) || path.contains(QLatin1Char('>'));
    };
    if (unusable(input))
        return kMsgBadInput;
    if (unusable(output))
        return kMsgBadOutput;
    // Written so that NaN is out of range too.
    auto within = [](double v, double limit) { return v >= -limit && v <= limit; };
    if (!within(r.minLon, 180.0) || !within(r.maxLon, 180.0) || !within(r.minLat, 90.0) || !within(r.maxLat, 90.0))
        return kMsgBadRange;
    if (r.minLon >= r.maxLon)
        return kMsgLonOrder;
    if (r.minLat >= r.maxLat)
        return kMsgLatOrder;
    if (r.maxLat - r.minLat > 2.0 || r.maxLon - r.minLon > 2.0)
        return kMsgTooBig;
    return 0;
}

namespace {

// Degrees as whole minutes, rounded down or up; a value a hair's breadth from a whole minute
// (the rounding of a typed decimal) counts as that minute.
int Minutes(double degrees, bool up)
{
    double m = degrees * 60.0;
    const double nearest = std::round(m);
    if (std::fabs(m - nearest) < 1e-7)
        m = nearest;
    return static_cast<int>(up ? std::ceil(m) : std::floor(m));
}

} // namespace

int Extract(const QString& input, const QString& output, SRegion& region, QString* why)
{
    const auto reason = [why](const QString& text) {
        if (why)
            *why = text;
    };
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly)) {
        reason(in.errorString());
        return kMsgOpenInput;
    }
    if (in.size() != kFileSize)
        return kMsgNotEgm2008;

    const int west = std::clamp(Minutes(region.minLon, false), -10800, 10800);
    const int east = std::clamp(Minutes(region.maxLon, true), -10800, 10800);
    const int south = std::clamp(Minutes(region.minLat, false), -5400, 5400);
    const int north = std::clamp(Minutes(region.maxLat, true), -5400, 5400);
    region.minLon = west / 60.0;
    region.maxLon = east / 60.0;
    region.minLat = south / 60.0;
    region.maxLat = north / 60.0;
    const int nLon = east - west;
    const int nLat = north - south;
    if (nLon <= 0)
        return kMsgLonOrder;
    if (nLat <= 0)
        return kMsgLatOrder;
    const int rowStart = 5400 - south;                       // file row of the southern edge
    const int colStart = west < 0 ? west + kColumns : west;  // file column of the western edge

    // Written whole: a file of that name is replaced only by a complete grid (dropped unfinished,
    // the new file goes and the one that was there stays).
    CWholeFileDevice out(output);
    if (!out.Device()) {
        reason(out.Error());
        return kMsgOpenOutput;
    }
    auto fail = [&](int message) {
        reason(message == kMsgReadInput ? (in.error() != QFileDevice::NoError ? in.errorString()
                                                                               : QStringLiteral("the file ends early"))
                                        : out.Device()->errorString());
        return message;
    };

    GeoidGridHeader header;
    header.minLon = region.minLon;
    header.minLat = region.minLat;
    header.maxLon = region.maxLon;
    header.maxLat = region.maxLat;
    header.stepLon = 1.0 / 60.0;
    header.stepLat = 1.0 / 60.0;
    char bytes[GeoidGridHeader::kSize];
    header.Encode(bytes);
    if (out.Device()->write(bytes, sizeof bytes) != static_cast<qint64>(sizeof bytes))
        return fail(kMsgWriteOutput);

    // One row of the region at a time, in at most two runs: from the western column to the end of
    // the file row, and on from column 0 where the region crosses longitude 0. The values are
    // copied as stored (little-endian float32 both sides).
    QByteArray row(static_cast<qsizetype>(nLon + 1) * 4, '\0');
    for (int r = rowStart; r >= rowStart - nLat; --r) {
        const int first = std::min(nLon + 1, kColumns - colStart);
        if (!in.seek(Offset(r, colStart)) || in.read(row.data(), qint64(first) * 4) != qint64(first) * 4)
            return fail(kMsgReadInput);
        if (first < nLon + 1) {
            const qint64 rest = qint64(nLon + 1 - first) * 4;
            if (!in.seek(Offset(r, 0)) || in.read(row.data() + qint64(first) * 4, rest) != rest)
                return fail(kMsgReadInput);
        }
        if (out.Device()->write(row) != row.size())
            return fail(kMsgWriteOutput);
    }
    if (!out.Finish()) {
        reason(out.Error());
        return kMsgWriteOutput;
    }
    return 0;
}

} // namespace egm2008
