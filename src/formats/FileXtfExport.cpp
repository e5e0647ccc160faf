/*
 * Converts the selected echo channels of a raw data file's BIN twin into an XTF file with one
 * single-channel ping per exported echo. Export reads the BIN twin whole, has Write build the
 * complete output in memory, and only then puts it on disk. Write makes two passes: the first
 * lists the echoes and finds which channels occur, because the file header must describe the
 * channels before any ping; the second interpolates position, speed and heading at each echo's
 * time and appends the ping. Write's warning and ping count decide which closing message Export
 * logs.
 */
#include "formats/FileXtfExport.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "foundation/AppServices.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"

namespace {

// One timed navigation value. Positions keep easting in a and northing in b; speeds and headings
// use a alone and leave b at 0.
struct XtfSample {
    double time;
    double a;
    double b;
};

// The samples on each side of t: false when t lies before the first or after the last.
bool XtfBracket(const std::vector<XtfSample>& list, double t, const XtfSample*& before, const XtfSample*& after)
{
    // Finds the first sample at or after t, so the list must already be sorted by time. The
    // pointers handed out point into the list and hold only while it is unchanged.
    const auto it = std::lower_bound(list.begin(), list.end(), t, [](const XtfSample& s, double time) { return s.time < time; });
    if (it == list.end())
        return false;
    // An exact hit returns one sample for both sides, which callers detect as a == b and use
    // without interpolating. In every other successful case before is strictly earlier than after,
    // so the time span is never zero.
    if (it->time == t) {
        before = after = &*it;
        return true;
    }
    if (it == list.begin())
        return false;
    before = &*(it - 1);
    after = &*it;
    return true;
}

// Callers name T explicitly, as it fixes how many bytes are written whatever the argument's type.
// The copy allows fields at odd offsets such as 10 or 298; the caller must keep at plus the size
// of T within the array.
template <typename T> void XtfPut(QByteArray& b, qsizetype at, T value)
{
    std::memcpy(b.data() + at, &value, sizeof value);   // little-endian hosts, as XTF is
}

} // namespace

// Keeps the text for the caller, logs it and returns -1, so a failing step can end with a single
// return statement.
int CFileXtfExport::Fail(const QString& text)
{
    m_error = text;
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%s", qUtf8Printable(text));
    return -1;
}

int CFileXtfExport::Export(const QString& outputPath, CRawDataFile* file, CCfg* cfg)
{
    m_written = m_channels = 0;
    if (outputPath.isEmpty() || !file || !cfg)
        return -1;
    if (file->GetStartOfDay() == 0.0)
        return -1;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[XTF-Export] Opening XTF file for raw data export, file=[%s].",
              qUtf8Printable(outputPath));
    QFile binFile(BinPathOfRawFile(file->path));
    if (!binFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("[XTF-Export] Failed to export XTF file. The file [%1] could not be opened for reading.")
                        .arg(binFile.fileName()));
    // The whole file stays in memory because Write notes echo offsets in the first pass and
    // fetches the samples from them in the second.
    const QByteArray bin = binFile.readAll();
    QByteArray out;
    const auto toWgs84 = [cfg](double northing, double easting, double& latitude, double& longitude) {
        return cfg->MapToWGS84(northing, easting, latitude, longitude);
    };
    // Write reports its own failures through Fail, so nothing more is logged here.
    if (Write(bin, *file, toWgs84, QFileInfo(outputPath).fileName(), out) != 0)
        return -1;
    // A failed write is a failed export: nothing claims success over a truncated file.
    QString why;
    if (!WriteWholeFile(outputPath, out, &why))
        return Fail(QStringLiteral("[XTF-Export] Failed to write XTF file [%1] (%2); a file that was there is left as it was.")
                        .arg(outputPath, why));
    if (m_warning.isEmpty())
        WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing", "[XTF-Export] File has been exported successfully.");
    else
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[XTF-Export] File [%s] has been exported with %d ping(s), up to where its echo file ends.",
                  qUtf8Printable(outputPath), m_written);
    return 0;
}

// Builds the whole file in out without touching the disk: 0 on success, -1 through Fail. The bin
// data must be the twin of the given file, since echo times are matched against that file's
// navigation records.
int CFileXtfExport::Write(const QByteArray& bin, const CRawDataFile& file, const MapToWgs84& toWgs84,
                          const QString& fileName, QByteArray& out)
{
    m_written = m_channels = 0;
    m_warning.clear();
    double base = file.GetStartOfDay();
    // Channel analysis: the selected channels met, in channel number order.
    struct Echo {
        // Offset in bin where the record's prefix starts.
        qsizetype at;
        CBinRecordHeader prefix;
        CEchoHeader header;
        // 0 marks an echo that is not exported but still uses up a ping number.
        int channel;
    };
    std::vector<Echo> echoes;
    std::map<int, int> channels;
    bool firstRecord = true;
    const binrecord::EchoWalk walk =
        binrecord::WalkEchoRecords(bin, [&](qsizetype at, const CBinRecordHeader& prefix, const CEchoHeader& header) {
            // Only the first record may move the time base, and only if it carries a time of day;
            // all later times of day are counted from that base.
            if (firstRecord && header.HasTimeOfDay())
                base = file.GetEchoTimeBase(base, header.timeOfDay);
            firstRecord = false;
            const int channel = ChannelFromCode(header.channel);
            // Selection bits 1, 2 and 4 stand for channels 1, 2 and 5, so a selection of 5 takes
            // channels 1 and 5. Any other channel gets no bit and can't be selected.
            const std::uint32_t bit = channel == 1 ? 1u : channel == 2 ? 2u : channel == 5 ? 4u : 0u;
            // Only 2-byte samples that fit in the record's stated length are accepted; the sample
            // loop further down relies on this and does no check of its own.
            if ((channelSelection & bit) && header.bytesPerSample == 2 &&
                CEchoHeader::kSize + 2u * header.sampleCount <= prefix.length) {
                channels.emplace(channel, 0);
                echoes.push_back({at, prefix, header, channel});
            } else {
                echoes.push_back({at, prefix, header, 0});
            }
        });
    // The whole records before a cut are exported; the cut is told.
    m_warning = walk.stop.isEmpty() ? QString()
                                    : QStringLiteral("%1: the %2 whole echo record(s) before it were read.")
                                          .arg(walk.stop)
                                          .arg(walk.records);
    if (!m_warning.isEmpty())
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[XTF-Export] [%s]: %s", qUtf8Printable(fileName),
                  qUtf8Printable(m_warning));
    if (channels.empty())
        return Fail(QStringLiteral("[XTF-Export] Failed to generate XTF file, the raw data file doesn't contain the selected "
                                   "echo envelope's."));
    // The map is ordered by channel number, so the XTF indices follow that order: with channels 2
    // and 5 present, 2 becomes 0 and 5 becomes 1.
    int index = 0;
    for (auto& entry : channels)
        entry.second = index++;
    m_channels = index;

    // Navigation in time order.
    std::vector<XtfSample> positions, speeds, headings;
    for (const CRawData* r : file.records) {
        // Only positions flagged as holding grid coordinates are used, because interpolation is
        // done on easting and northing before the conversion to degrees.
        if (r->type == RAWDATA_POSITION && (r->flags & 0x2)) {
            const auto* p = static_cast<const CRawDataPosition*>(r);
            positions.push_back({r->time, p->easting, p->northing});
        } else if (r->type == RAWDATA_SPEED) {
            speeds.push_back({r->time, static_cast<const CRawDataSpeed*>(r)->speed, 0.0});
        } else if (r->type == RAWDATA_HEADING && (r->flags & (headingMode ? 0x2 : 0x1))) {
            // The heading mode picks both the flag tested and the field read, so a heading lacking
            // the wanted kind is passed over instead of adding an unset value.
            const auto* h = static_cast<const CRawDataHeading*>(r);
            headings.push_back({r->time, headingMode ? h->magneticHeading : h->trueHeading, 0.0});
        }
    }
    // XtfBracket's binary search needs time order. The stable sort keeps records of equal time in
    // file order, so an exact hit takes the first one recorded.
    for (auto* list : {&positions, &speeds, &headings})
        std::stable_sort(list->begin(), list->end(), [](const XtfSample& a, const XtfSample& b) { return a.time < b.time; });

    out = QByteArray(1024, '\0');
    out[0] = static_cast<char>(123);
    out[1] = 1;
    std::memcpy(out.data() + 2, "Survey", 6);
    std::memcpy(out.data() + 10, "223", 3);
    const QByteArray note = QByteArray("Generated using Tervaloquine Bathovista Survey 9.4.32.1118");
    // At most 63 bytes are copied from offset 36, so byte 99 stays zero and ends the text before
    // the name at 100.
    std::memcpy(out.data() + 36, note.constData(), static_cast<std::size_t>(std::min<qsizetype>(note.size(), 63)));
    // Cut to 64 bytes because the navigation units follow directly at offset 164.
    const QByteArray name = fileName.toLatin1().left(64);
    std::memcpy(out.data() + 100, name.constData(), static_cast<std::size_t>(name.size()));
    // 3 declares geographic coordinates, matching the degrees written into the pings.
    XtfPut<std::uint16_t>(out, 164, 3);
    XtfPut<std::uint16_t>(out, 166, static_cast<std::uint16_t>(m_channels));
    // Each channel block takes 128 bytes from offset 256, so six blocks end exactly at 1024, the
    // end of the header.
    for (int i = 0; i < std::min(m_channels, 6); ++i) {
        const qsizetype c = 256 + 128 * i;
        out[c] = 0;
        out[c + 1] = static_cast<char>(i);
        XtfPut<std::uint16_t>(out, c + 2, 1);
        XtfPut<std::uint16_t>(out, c + 4, 1);
        XtfPut<std::uint16_t>(out, c + 6, 2);
        XtfPut<std::uint32_t>(out, c + 8, 1024);
        XtfPut<float>(out, c + 28, 5.0f);
        out[c + 74] = 3;
    }

    // Echo records of the selected channels that are left out, by their reason.
    int selected = 0;
    int withoutSamples = 0;
    int withoutPosition = 0;
    int withoutDate = 0;
    std::uint32_t counter = 0;
    for (const Echo& e : echoes) {
        // Counted before any echo is skipped, so a ping number is the echo's place in the BIN file
        // and gaps show where echoes were left out.
        const std::uint32_t pingNumber = counter++;
        if (e.channel == 0)
            continue;
        ++selected;
        const CEchoHeader& h = e.header;
        // A sample count of 0 stands for the file header's count when read: an echo without
        // samples has nothing to give and is left out.
        const int n = h.sampleCount;
        if (n == 0) {
            ++withoutSamples;
            continue;
        }
        // The time of day is in milliseconds: 3,600,000 gives base + 3600 s. Without one, the time
        // in the record's prefix is used.
        const double t = h.HasTimeOfDay() ? h.timeOfDay / 1000.0 + base : e.prefix.time1;
        const XtfSample* a = nullptr;
        const XtfSample* b = nullptr;
        // Written as a negation so that a NaN time is refused too. Positions are never
        // extrapolated: an echo before the first or after the last one is dropped.
        if (!(t > 0.0) || !XtfBracket(positions, t, a, b)) {
            ++withoutPosition;
            continue;
        }
        const double easting = a == b ? a->a : InterpolateByTime(t, a->time, a->a, b->time, b->a);
        const double northing = a == b ? a->b : InterpolateByTime(t, a->time, a->b, b->time, b->b);
        double latitude = 0.0, longitude = 0.0;
        if (toWgs84(northing, easting, latitude, longitude) != 0) {
            ++withoutPosition;
            continue;
        }
        // Missing speed or heading doesn't drop the ping; the value stays 0. Recorded speeds are
        // in km/h and are divided into knots.
        double knots = 0.0;
        if (XtfBracket(speeds, t, a, b))
            knots = (a == b ? a->a : InterpolateByTime(t, a->time, a->a, b->time, b->a)) / KMH_PER_KNOT;
        // Headings wrap at 360 degrees: plain interpolation halfway between 350 and 10 would give
        // 180, hence the angle form.
        double heading = 0.0;
        if (XtfBracket(headings, t, a, b))
            heading = a == b ? a->a : InterpolateAngle(t, a->time, a->a, b->time, b->a);
        // The ping's date must be one that readers take (the years 1970 to 2199).
        SYSTEMTIME st{};
        WORD dayOfYear = 0;
        UnixTimeToSystemTime(t, &st, &dayOfYear);
        if (st.wYear < 1970 || st.wYear > 2199) {
            ++withoutDate;
            continue;
        }
        // The window and the depth in metres, whatever the unit of the block.
        const double range = h.Metres(h.WindowEnd());
        // Samples start at 320, after a 256-byte ping header and a 64-byte channel header, and the
        // total is rounded up to a multiple of 64. With 100 samples, 520 bytes become 576; the
        // rest stays zero.
        const qsizetype length = ((320 + 2 * n + 63) / 64) * 64;
        QByteArray ping(length, '\0');
        XtfPut<std::uint16_t>(ping, 0, 0xFACE);
        XtfPut<std::uint16_t>(ping, 4, 1);
        XtfPut<std::uint32_t>(ping, 10, static_cast<std::uint32_t>(length));
        XtfPut<std::uint16_t>(ping, 14, st.wYear);
        ping[16] = static_cast<char>(st.wMonth);
        ping[17] = static_cast<char>(st.wDay);
        ping[18] = static_cast<char>(st.wHour);
        ping[19] = static_cast<char>(st.wMinute);
        ping[20] = static_cast<char>(st.wSecond);
        // Hundredths of a second, so 437 ms is stored as 43.
        ping[21] = static_cast<char>(st.wMilliseconds / 10);
        XtfPut<std::uint16_t>(ping, 22, dayOfYear);
        XtfPut<std::uint32_t>(ping, 28, pingNumber);
        XtfPut<float>(ping, 32, 750.0f);
        XtfPut<float>(ping, 120, static_cast<float>(knots));
        XtfPut<float>(ping, 124, static_cast<float>(heading));
        // Y goes before X, so latitude comes first. The same pair is written as ship and as sensor
        // position.
        XtfPut<double>(ping, 128, latitude);
        XtfPut<double>(ping, 136, longitude);
        XtfPut<double>(ping, 160, latitude);
        XtfPut<double>(ping, 168, longitude);
        XtfPut<float>(ping, 196, static_cast<float>(h.DepthMetres()));
        // The index given out after the first pass, not the channel number, so it points at the
        // matching channel block in the file header.
        XtfPut<std::uint16_t>(ping, 256, static_cast<std::uint16_t>(channels[e.channel]));
        XtfPut<float>(ping, 256 + 4, static_cast<float>(range));
        // The start of the window as two-way time at 750 m/s, whichever form the header holds it in.
        XtfPut<float>(ping, 256 + 12, static_cast<float>(h.Metres(h.WindowStart()) / 750.0));
        // Dividing by 750, half of 1500 m/s, turns a one-way range into two-way time: 75 m gives
        // 0.1 s.
        XtfPut<float>(ping, 256 + 16, static_cast<float>(range / 750.0));
        XtfPut<float>(ping, 256 + 20, static_cast<float>(range / 750.0));
        XtfPut<std::uint32_t>(ping, 256 + 42, static_cast<std::uint32_t>(n));
        XtfPut<std::uint16_t>(ping, 256 + 46, 5000);
        const auto* s = reinterpret_cast<const unsigned char*>(bin.constData() + e.at + CBinRecordHeader::kSize +
                                                               CEchoHeader::kSize);
        // BIN samples are big-endian and XTF is little-endian, so each one is converted instead of
        // copying the block.
        for (int i = 0; i < n; ++i)
            XtfPut<std::uint16_t>(ping, 320 + 2 * i, binrecord::Be16(s + 2 * i));
        out += ping;
        ++m_written;
    }
    // Each skipped echo is counted under one reason only, so when nothing was written the reasons
    // add up to the number selected.
    if (m_written == 0) {
        QStringList reasons;
        if (withoutSamples)
            reasons << QStringLiteral("%1 without samples").arg(withoutSamples);
        if (withoutPosition)
            reasons << QStringLiteral("%1 without a grid position before and after them").arg(withoutPosition);
        if (withoutDate)
            reasons << QStringLiteral("%1 dated outside the years 1970 to 2199").arg(withoutDate);
        return Fail(QStringLiteral("[XTF-Export] Nothing was exported: none of the %1 echo records of the selected "
                                   "channels could be written (%2).")
                        .arg(selected)
                        .arg(reasons.join(QStringLiteral(", "))));
    }
    return 0;
}
