/*
 * Reads GSF records into position, depth and motion records of a raw data file. ImportBytes frames
 * each record by its size and identifier, handles the types it knows and steps over the others.
 * Two pieces of state link the readers: the major version from the header record decides where a
 * ping's subrecords start, and scale factors found in one ping stay in m_scales for later depth
 * arrays. Records and subrecords must therefore be taken in file order. ImportSingleBeam adds the
 * file reading, the log lines and the warning.
 */
#include "formats/FileGSF.h"

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <string>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

using echoout::GetBe16;
using echoout::GetBe32;

namespace {

enum : std::uint32_t {
    GSF_HEADER = 1,
    GSF_SWATH_PING = 2,
    GSF_COMMENT = 6,
    GSF_ATTITUDE = 12,
};

// 100 lies above kScaledSubrecords, so the scale-factor subrecord neither changes the bytes per
// beam nor has an entry in m_scales.
enum : std::uint32_t {
    GSF_SUB_DEPTH = 1,
    GSF_SUB_SCALE_FACTORS = 100,
};

// Takes the bits as two's complement, so 0xFFFFFFFF becomes -1; southern latitudes and western
// longitudes need this.
std::int32_t GsfSigned32(const unsigned char* p)
{
    return static_cast<std::int32_t>(GetBe32(p));
}

std::int16_t GsfSigned16(const unsigned char* p)
{
    return static_cast<std::int16_t>(GetBe16(p));
}

} // namespace

bool CFileGSF::ImportSingleBeam(const QString& path, CRawDataFile* file)
{
    m_warning.clear();
    if (path.isEmpty() || !file)
        return false;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[GSF-Import] Opening GSF file for single beam import, file=[%s].",
              qUtf8Printable(path));
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[GSF-Import] Failed to open GSF file, the file does not exist (%s).",
                  qUtf8Printable(path));
        return false;
    }
    const std::uint32_t before = file->GetRecordCount();
    const Counts counts =
        ImportBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()), file);
    // Success means that the target grew, whatever the damage. If it did not, damage or the lack
    // of a single framed record is logged as corruption, and whole records that gave nothing as
    // unsupported data.
    if (file->GetRecordCount() == before) {
        if (counts.damaged > 0 || counts.records == 0)
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[GSF-Import] Failed to process GSF file, the file contains corrupted data records or memory allocation "
                      "failed (%s).",
                      qUtf8Printable(path));
        else
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[GSF-Import] Failed to process GSF file, the file only contains unsupported data (%s).", qUtf8Printable(path));
        return false;
    }
    if (counts.damaged > 0) {
        m_warning = QStringLiteral("%1 damaged record(s) were passed over; the records read before them were kept.")
                        .arg(counts.damaged);
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[GSF-Import] %s (%s)", qUtf8Printable(m_warning),
                  qUtf8Printable(path));
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing",
              "[GSF-Import] Finished parsing the GSF file, when it contains position data it should be visible in the map view (%s).",
              qUtf8Printable(path));
    return true;
}

CFileGSF::Counts CFileGSF::ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file)
{
    Counts counts;
    m_file = file;
    m_major = 1;
    m_minor = 0;
    // Version and scales return to their defaults here, so the header and factors of one file
    // cannot affect the next one read with this object.
    m_scales.fill(Scale{});
    m_skipped.clear();
    if (!file || !data)
        return counts;
    std::size_t at = 0;
    for (;;) {
        // Size and identifier take 8 bytes. Stopping exactly at the end is normal, while 1 to 7
        // bytes left over count as one damaged record.
        if (size - at < 8) {
            if (size != at)
                ++counts.damaged;
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
                      "[GSF-Import] Finished reading the file. No more records could be read from the file.");
            break;
        }
        const std::uint32_t length = GetBe32(data + at);
        const std::uint32_t id = GetBe32(data + at + 4);
        std::size_t bodyAt = at + 8;
        // The checksum can push the body past the end: with 8 bytes left, bodyAt is size + 4. It
        // is therefore compared with size first, as size - bodyAt would wrap to a huge number.
        if (id & 0x80000000u)
            bodyAt += 4;   // checksum, not verified
        // A body that runs past the end of the file is cut: nothing of it is used.
        if (bodyAt > size || length > size - bodyAt) {
            ++counts.damaged;
            WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
                      "[GSF-Import] Finished reading the file. No more records could be read from the file.");
            break;
        }
        const unsigned char* body = data + bodyAt;
        // The low 22 bits are the type; with the checksum bit left in, no case below would match.
        const std::uint32_t type = id & 0x003FFFFFu;
        ++counts.records;
        switch (type) {
        case GSF_HEADER:
            ReadHeader(body, length);
            break;
        case GSF_SWATH_PING:
            if (!ReadSwathPing(body, length, counts))
                ++counts.damaged;
            break;
        case GSF_ATTITUDE:
            if (!ReadAttitude(body, length, counts))
                ++counts.damaged;
            break;
        case GSF_COMMENT: {
            ++counts.comments;
            if (length > 12) {
                // The text starts after 12 bytes, and resizing to strlen drops a closing zero and
                // whatever follows it.
                std::string text(reinterpret_cast<const char*>(body + 12), length - 12);
                text.resize(std::strlen(text.c_str()));
                WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[GSF-Import] Encountered a comment in the GSF file: [%s].",
                          qUtf8Printable(TextSample(text, 200)));
            }
            break;
        }
        default:
            m_skipped.insert(type);
            break;
        }
        // Even an empty body moves the position on by 8 bytes, so the loop cannot stand still.
        at = bodyAt + length;
    }
    if (!m_skipped.empty()) {
        std::string list;
        for (const std::uint32_t t : m_skipped)
            list += std::to_string(t) + ' ';
        WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[GSF-Import] Skipped unsupport record types: [%s].", list.c_str());
    }
    return counts;
}

void CFileGSF::ReadHeader(const unsigned char* body, std::size_t length)
{
    char text[13] = {};
    std::memcpy(text, body, length < 12 ? length : 12);
    QString digits = QString::fromLatin1(text);
    KeepNumericCharacters(digits);
    // A dash left before the digits would make the major number negative. The version 03.09 splits
    // into 3 and 9, as toInt reads base 10 despite the zeros.
    digits.remove(QLatin1Char('-'));
    digits = digits.trimmed();
    const QStringList parts = digits.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return;
    bool majorOk = false;
    bool minorOk = false;
    const int major = parts[0].toInt(&majorOk);
    const int minor = parts[1].toInt(&minorOk);
    if (!majorOk || !minorOk)
        return;
    m_major = major & 0xFF;
    m_minor = minor & 0xFF;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[GSF-Import] Finished reading header record, GSF version is [%s].",
              qUtf8Printable(TextSample(text)));
}

// The position is added before the subrecords are read, so it stays even when one of them is cut;
// false then makes the caller count the record as damaged.
bool CFileGSF::ReadSwathPing(const unsigned char* body, std::size_t length, Counts& counts)
{
    if (length < 20)
        return false;
    ++counts.pings;
    const double time = double(GetBe32(body)) + double(GetBe32(body + 4)) / 1e9;
    auto* position = new CRawDataPosition();
    position->time = time;
    position->longitude = double(GsfSigned32(body + 8)) / 1e7;
    position->latitude = double(GsfSigned32(body + 12)) / 1e7;
    position->flags = 1;
    m_file->AddRecord(position);

    const int beams = GsfSigned16(body + 16);
    const std::uint32_t centreBeam = GetBe16(body + 18);
    // The subrecords start later from major version 3 on; a wrong start would take other fields
    // for subrecord headers.
    std::size_t at = m_major <= 2 ? 42 : 56;
    std::uint32_t bytesPerBeam = 2;
    bool whole = true;
    while (at + 4 <= length) {
        // The top byte is the subrecord's number, the low 24 bits its size: 0x010000CA is
        // subrecord 1 with 202 bytes.
        const std::uint32_t header = GetBe32(body + at);
        const std::uint32_t sub = header >> 24;
        std::size_t subSize = header & 0x00FFFFFFu;
        const unsigned char* subData = body + at + 4;
        if (subSize > length - (at + 4)) {
            // A subrecord that claims more than its record holds is read only as far as it goes.
            subSize = length - (at + 4);
            whole = false;
        }
        // The array's size gives the width of one beam: for 101 beams, 202 bytes mean 2 and 404
        // mean 4, the two widths read as depths.
        if (sub >= 1 && sub <= kScaledSubrecords && beams > 0)
            bytesPerBeam = static_cast<std::uint8_t>(subSize / std::size_t(beams));
        if (sub == GSF_SUB_DEPTH && beams > 0 && (bytesPerBeam == 2 || bytesPerBeam == 4)) {
            // The factors come from a scale subrecord met earlier, in this ping or a previous one.
            // Until the first has been read the multiplier is 0 and no depth is added.
            const Scale& scale = m_scales[GSF_SUB_DEPTH];
            // Beams are numbered from 1; without a multiplier there is no depth to give.
            if (centreBeam >= 1 && centreBeam <= std::uint32_t(beams) && std::size_t(centreBeam) * bytesPerBeam <= subSize
                && scale.multiplier != 0.0) {
                // Beam 51 at 2 bytes lies at offset 100. A raw value of 12345 with multiplier 100
                // and offset 10 gives 123.45 - 10 = 113.45.
                const unsigned char* value = subData + std::size_t(centreBeam - 1) * bytesPerBeam;
                const double raw = bytesPerBeam == 2 ? double(GetBe16(value)) : double(GetBe32(value));
                auto* depth = new CRawDataDepth();
                depth->time = time;
                depth->depthHi = raw / scale.multiplier - scale.offset;
                depth->flags = 2;
                m_file->AddRecord(depth);
                ++counts.depths;
            }
        } else if (sub == GSF_SUB_SCALE_FACTORS) {
            ReadScaleFactors(subData, subSize);
        }
        at += 4 + subSize;
    }
    return whole;
}

void CFileGSF::ReadScaleFactors(const unsigned char* data, std::size_t length)
{
    // The new list replaces the whole set: subrecords it does not name fall back to multiplier 0,
    // and if it breaks off, the entries before that remain.
    m_scales.fill(Scale{});
    if (length < 4)
        return;
    const std::uint32_t count = GetBe32(data);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + std::size_t(i) * 12;
        if (at + 12 > length)
            break;
        const std::uint32_t word = GetBe32(data + at);
        const std::uint32_t sub = word >> 24;
        // The number is used as an index into slots 0 to 27, so anything outside 1 to 27 has to
        // stop the reading here.
        if (sub < 1 || sub > kScaledSubrecords)
            break;
        Scale& scale = m_scales[sub];
        scale.compression = static_cast<std::uint8_t>(word >> 16);
        scale.multiplier = double(GetBe32(data + at + 4));
        scale.offset = double(GsfSigned32(data + at + 8));
    }
}

// Entries that fit are kept even when the list is cut: a count of 3 in a body of 30 bytes gives
// two motions, from offsets 10 and 20, and then false, because the third would need 40 bytes.
bool CFileGSF::ReadAttitude(const unsigned char* body, std::size_t length, Counts& counts)
{
    if (length < 10)
        return false;
    ++counts.attitude;
    const double time = double(GetBe32(body)) + double(GetBe32(body + 4)) / 1e9;
    const std::uint32_t count = GetBe16(body + 8);
    std::uint32_t added = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 10 + std::size_t(i) * 10;
        if (at + 10 > length)
            break;
        auto* motion = new CRawDataMotion();
        // The entry's time is in milliseconds after the record's, so 1500 adds 1.5 s. The last 2
        // of its 10 bytes are not read.
        motion->time = time + double(GetBe16(body + at)) / 1000.0;
        motion->pitch = double(GsfSigned16(body + at + 2)) / 100.0;
        motion->roll = double(GsfSigned16(body + at + 4)) / 100.0;
        motion->heave = double(GsfSigned16(body + at + 6)) / 100.0;
        motion->flags = 7;
        m_file->AddRecord(motion);
        ++added;
    }
    counts.motions += added;
    return added == count;
}
