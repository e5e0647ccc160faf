/*
 * Turns the records of a 7k file into single-beam raw data records. ImportSingleBeam loads the
 * whole file into memory, ImportBytes walks it frame by frame, and ReadRecord decodes the data of
 * one record and adds the results to the file held in m_file. The size in a frame leads to the
 * next one, so a record that cannot be used does not stop the walk, while a broken frame does. The
 * counts gathered on the way become the error or warning text.
 */
#include "formats/FileReson.h"

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <string>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSpeed.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

using echoout::GetLe16;
using echoout::GetLe32;
using echoout::GetLeDouble;
using echoout::GetLeFloat;

namespace {

// The double factor serves latitude and longitude, which are stored as doubles. The float one
// serves angles stored as floats, so that product is formed in single precision before it is
// widened.
constexpr double kResonRadToDeg = 57.29577951308232;
constexpr float kResonRadToDegF = 57.29578f;

// Days from 1970-01-01 to 1 January of a year (proleptic Gregorian).
std::int64_t DaysToNewYear(int year)
{
    // The leap-day terms count the whole years before the given one. For 1970, y is 1969: 718685 +
    // 492 - 19 + 4 = 719162, which less kTo1970 gives 0; for 2000 the result is 10957.
    const std::int64_t y = std::int64_t(year) - 1;
    const std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;   // days before 1 January of 'year' since 0001-01-01
    constexpr std::int64_t kTo1970 = 719162;                          // days from 0001-01-01 to 1970-01-01
    return days - kTo1970;
}

// Text of at most 'length' bytes ending at its first NUL.
// A text field of the file, up to its first NUL, as the log shows it: printable, at most 200
// characters.
std::string ResonText(const unsigned char* p, std::size_t length)
{
    // The length bound is tested first, so a field filled to its last byte without a NUL is read
    // no further than its end.
    std::size_t n = 0;
    while (n < length && p[n] != 0)
        ++n;
    return TextSample(std::string_view(reinterpret_cast<const char*>(p), n), 200).toStdString();
}

const unsigned char kFileIdentifier[16] = {0x7D, 0x57, 0xDF, 0x33, 0xEC, 0x2A, 0x3E, 0xA9,
                                           0x6F, 0x4D, 0xB0, 0xCF, 0x43, 0x2F, 0x30, 0xF3};

} // namespace

double CFileReson::RecordTime(const unsigned char* frame)
{
    // The day of the year counts from 1, so one day is taken off before days become seconds: year
    // 1970, day 2, 01:00:00 gives 86400 + 3600 = 90000. The caller must supply a whole 64-byte
    // frame, since nothing is checked here.
    const int year = GetLe16(frame + 20);
    const int day = GetLe16(frame + 22);
    const double seconds = double(GetLeFloat(frame + 24));
    const int hours = frame[28];
    const int minutes = frame[29];
    return double(DaysToNewYear(year) + (day - 1)) * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds;
}

bool CFileReson::ImportSingleBeam(const QString& path, CRawDataFile* file)
{
    // Both texts are cleared before the first return, so a call with an empty path or no file
    // leaves no message from an earlier import.
    m_warning.clear();
    m_error.clear();
    if (path.isEmpty() || !file)
        return false;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[S7K-Import] Opening S7K file for single beam import, file=[%s].",
              qUtf8Printable(path));
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) {
        m_error = QStringLiteral("Failed to open S7K file, the file does not exist or cannot be read.");
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[S7K-Import] %s (%s)", qUtf8Printable(m_error),
                  qUtf8Printable(path));
        return false;
    }
    // Success is judged by the growth of the record count, not by counts.used: a version record, a
    // grid position or a zero depth counts as used yet adds nothing.
    const std::uint32_t before = file->GetRecordCount();
    const Counts counts =
        ImportBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()), file);
    if (file->GetRecordCount() == before) {
        m_error = NothingReadReason(counts, static_cast<std::size_t>(bytes.size()));
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[S7K-Import] %s (%s)", qUtf8Printable(m_error),
                  qUtf8Printable(path));
        return false;
    }
    if (counts.damaged > 0 || counts.invalidFrame) {
        // The frame that ended the walk is not in counts.damaged, so it is added as one more: two
        // damaged records and an invalid frame are told as 3.
        m_warning = QStringLiteral("%1 damaged record(s) were passed over; the records read before them were kept.")
                        .arg(counts.damaged + (counts.invalidFrame ? 1u : 0u));
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[S7K-Import] %s (%s)", qUtf8Printable(m_warning),
                  qUtf8Printable(path));
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing",
              "[S7K-Import] Finished parsing the S7K file, when it contains position data it should be visible in the map view (%s).",
              qUtf8Printable(path));
    return true;
}

QString CFileReson::NothingReadReason(const Counts& counts, std::size_t size)
{
    const QString failed = QStringLiteral("Failed to process S7K file, ");
    if (size == 0)
        return failed + QStringLiteral("the file is empty.");
    // The number of records rises only when a frame is valid and its whole record is present, so
    // zero here means that the walk ended at the very first frame.
    if (counts.records == 0)
        return failed + (counts.invalidFrame ? QStringLiteral("the file does not begin with a 7k record frame.")
                                             : QStringLiteral("the file ends inside its first record."));
    // Every record framed was of a type not read here or damaged: each kind is named.
    QStringList passed;
    for (const auto& [type, count] : counts.skipped)
        passed << QStringLiteral("%1 record(s) of type %2").arg(count).arg(type);
    if (counts.badIdentifier)
        passed << QStringLiteral("a file header (7200) with an invalid file identifier");
    // A header with a wrong identifier is also in counts.damaged, so one is taken off to avoid
    // naming it twice. The flag is set only when such a record was counted, so the unsigned
    // subtraction cannot go below zero.
    if (const std::uint32_t damaged = counts.damaged - (counts.badIdentifier ? 1u : 0u); damaged > 0)
        passed << QStringLiteral("%1 damaged record(s)").arg(damaged);
    QString text = failed + QStringLiteral("the file holds no record this import reads (position 1003, depth 1008, "
                                           "motion 1012, heading 1013, navigation 1015, vertical depth 7009)");
    if (!passed.isEmpty())
        text += QStringLiteral(": %1 passed over").arg(passed.join(QStringLiteral(", ")));
    if (counts.invalidFrame)
        text += QStringLiteral("; the read stopped at an invalid record frame after %1 record(s)").arg(counts.records);
    return text + QLatin1Char('.');
}

CFileReson::Counts CFileReson::ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file)
{
    Counts counts;
    m_file = file;
    m_skipped.clear();
    m_badIdentifier = false;
    if (!file || !data)
        return counts;
    std::size_t at = 0;
    while (at < size) {
        // Checked before any field is read, as a full frame is needed for them. One to 63 trailing
        // bytes count as one damaged record; a file that ends exactly after a record leaves the
        // loop without it.
        if (size - at < kFrameSize) {
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
                      "[S7K-Import] Finished reading the file. No more records could be read from the file.");
            ++counts.damaged;
            break;
        }
        const unsigned char* frame = data + at;
        const std::uint32_t recordSize = GetLe32(frame + 8);
        // A size under 64 would make the rest below wrap around, and a size of 0 would keep the
        // loop at the same place. Without a usable size there is no way to the next record, so the
        // walk ends.
        if (GetLe32(frame + 4) != kSync || recordSize < kFrameSize) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[S7K-Import] Encountered an invalid record when parsing the file. Aborting.");
            counts.invalidFrame = true;
            break;
        }
        if (recordSize > size - at) {
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
                      "[S7K-Import] Finished reading the file. No more records could be read from the file.");
            ++counts.damaged;
            break;
        }
        ++counts.records;
        const std::uint32_t type = GetLe32(frame + 32);
        // Everything behind the frame counts as data: a size of 100 leaves 36 bytes, just enough
        // for a position record.
        const std::size_t rest = recordSize - kFrameSize;
        // False has two meanings. ReadRecord enters a type in m_skipped only when it does not know
        // it, so a type found there is unsupported, and one that is absent was known but unusable.
        if (ReadRecord(type, frame + kFrameSize, rest, RecordTime(frame)))
            ++counts.used;
        else if (m_skipped.count(type) != 0)
            ++counts.skipped[type];
        else
            ++counts.damaged;
        // The size of the frame leads to the next record whatever this one held.
        at += recordSize;
    }
    counts.badIdentifier = m_badIdentifier;
    if (!m_skipped.empty()) {
        std::string list;
        for (const std::uint32_t t : m_skipped)
            list += std::to_string(t) + ' ';
        WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[S7K-Import] Skipped unsupport record types: [%s].", list.c_str());
    }
    return counts;
}

bool CFileReson::ReadRecord(std::uint32_t type, const unsigned char* d, std::size_t length, double time)
{
    // Returns the position without adding it, so that a height and other flags can be set first.
    // The caller must pass it to AddRecord, as nothing else holds the pointer.
    const auto addPosition = [&](double latitudeRad, double longitudeRad) {
        auto* position = new CRawDataPosition();
        position->time = time;
        position->latitude = latitudeRad * kResonRadToDeg;
        position->longitude = longitudeRad * kResonRadToDeg;
        position->flags = 1;
        return position;
    };
    const auto addHeading = [&](float radians) {
        auto* heading = new CRawDataHeading();
        heading->time = time;
        heading->trueHeading = double(radians * kResonRadToDegF);
        heading->flags = 1;
        m_file->AddRecord(heading);
    };
    // Cases that read fields check the length first: the last field of navigation is four bytes at
    // offset 37, hence 41. True means the record was understood, even where nothing is added.
    switch (type) {
    case 1003: {   // position
        if (length < 36)
            return false;
        // Position type 1 holds grid coordinates of an unknown projection: no geographic position.
        if (d[32] == 1)
            return true;
        CRawDataPosition* position = addPosition(GetLeDouble(d + 8), GetLeDouble(d + 16));
        position->ellipsoidHeight = GetLeDouble(d + 24);
        // 5 is the 1 set by addPosition plus 4, which goes with a filled ellipsoidHeight.
        position->flags = 5;
        m_file->AddRecord(position);
        return true;
    }
    case 1008: {   // depth
        if (length < 8)
            return false;
        const float value = GetLeFloat(d + 4);
        if (value != 0.0f) {
            auto* depth = new CRawDataDepth();
            depth->time = time;
            depth->depthHi = double(value);
            depth->flags = 2;
            m_file->AddRecord(depth);
        }
        return true;
    }
    case 1012: {   // roll, pitch, heave
        if (length < 12)
            return false;
        auto* motion = new CRawDataMotion();
        motion->time = time;
        motion->roll = double(GetLeFloat(d) * kResonRadToDegF);
        motion->pitch = double(GetLeFloat(d + 4) * kResonRadToDegF);
        motion->heave = double(GetLeFloat(d + 8));
        motion->flags = 7;
        m_file->AddRecord(motion);
        return true;
    }
    case 1013:   // heading
        if (length < 4)
            return false;
        addHeading(GetLeFloat(d));
        return true;
    case 1015: {   // navigation: u8 vertical reference, f64 latitude, f64 longitude, f32 position accuracy,
                   // f32 height, f32 height accuracy, f32 speed, f32 course, f32 heading
        if (length < 41)
            return false;
        CRawDataPosition* position = addPosition(GetLeDouble(d + 1), GetLeDouble(d + 9));
        const float height = GetLeFloat(d + 21);
        // A height of 65535 is taken as none given: the position then keeps flags 1.
        if (height != 65535.0f) {
            position->ellipsoidHeight = double(height);
            position->flags = 5;
        }
        m_file->AddRecord(position);
        addHeading(GetLeFloat(d + 37));
        auto* speed = new CRawDataSpeed();
        speed->time = time;
        // The factor turns metres per second into kilometres per hour: 10 becomes 36.
        speed->speed = double(GetLeFloat(d + 29)) * 3.6;
        m_file->AddRecord(speed);
        return true;
    }
    case 1016:   // attitude: not used
        return length >= 23;
    case 7009: {   // vertical depth
        if (length < 42)
            return false;
        // One record yields a position without height, a heading and a depth, all with the time of
        // the frame. Unlike type 1008, a depth of zero is added too.
        m_file->AddRecord(addPosition(GetLeDouble(d + 10), GetLeDouble(d + 18)));
        addHeading(GetLeFloat(d + 26));
        auto* depth = new CRawDataDepth();
        depth->time = time;
        depth->depthHi = double(GetLeFloat(d + 38));
        depth->flags = 2;
        m_file->AddRecord(depth);
        return true;
    }
    case 7022:   // sonar source version
        if (length > 0)
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[S7K-Import] This file has been generated or processed with %s.",
                      ResonText(d, length).c_str());
        return true;
    case 7200: {   // file header
        if (length < 316)
            return false;
        if (std::memcmp(d, kFileIdentifier, sizeof kFileIdentifier) != 0) {
            // The flag tells this case from a header that is merely too short; both return false
            // and count as damaged.
            m_badIdentifier = true;
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[S7K-Import] The file header contains an invalid file identifier. Most probably the file has been corrupted.");
            return false;
        }
        const std::string name = ResonText(d + 44, 64);
        const std::string version = ResonText(d + 108, 16);
        const std::string notes = ResonText(d + 188, 128);
        if (!name.empty())
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[S7K-Import] S7K file header recording name: [%s].", name.c_str());
        if (!version.empty())
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[S7K-Import] S7K file header recording version: [%s].",
                      version.c_str());
        if (!notes.empty())
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[S7K-Import] S7K file header notes: [%s].", notes.c_str());
        return true;
    }
    default:
        // The set keeps each type once for the log, however many records of it come; ImportBytes
        // keeps the number per type.
        m_skipped.insert(type);
        return false;
    }
}
