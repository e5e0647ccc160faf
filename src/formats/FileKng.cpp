/*
 * Walks a file of length-framed datagrams and sorts them by their four-letter tag: sentences,
 * notes, depths and motion become records of the CRawDataFile, and sample datagrams become echo
 * records in the BIN file. ImportRawData opens and closes the files around ImportBytes, which does
 * the walking and can also be run on bytes and a BIN handle of the caller's. The time of the
 * current datagram is kept in m_time, from where Write puts it into the echo. RAW0 and RAW3 differ
 * in how samples are decoded, then both go through Write, which numbers the pings.
 */
#include "formats/FileKng.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/TimeStamping.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "formats/EchoRecordOut.h"

using namespace echoout;

// Closes the BIN file only when m_ownBin marks it as this object's own. ImportBytes stores a
// handle without setting that flag, so a caller's file stays open.
CFileKng::~CFileKng()
{
    if (m_ownBin && m_bin)
        std::fclose(m_bin);
}

int CFileKng::ImportRawData(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    QByteArray bytes;
    if (!ReadInputWithEchoTwin(path, *file, bytes, m_bin, m_ownBin))
        return -1;
    const int result = ImportBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()), file, m_bin);
    // The BIN file is closed before the result is looked at; a failure here turns even a good
    // import into -1.
    if (!CloseEchoTwin(m_bin, file->path))
        return -1;
    if (result == 0 && !m_warning.isEmpty())
        LogImportedInPart("[KNG-Import]", path, m_warning);
    return result;
}

int CFileKng::ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin)
{
    // A datagram is a 4-byte length, a 4-byte tag, an 8-byte time, the data and the length again.
    // The length counts tag, time and data but not its own two copies: 84 means 72 data bytes and
    // 92 bytes in the file.
    if (!file)
        return -1;
    m_file = file;
    m_bin = bin;
    m_windowChanges = binrecord::WindowChangeCount();
    std::size_t at = 0;
    std::vector<unsigned char> buffer;
    int refused = 0;   // sentences whose fields did not read
    std::string lastRefusal;
    m_warning.clear();
    std::size_t datagrams = 0;   // whole datagrams read
    while (at < size) {
        const unsigned char* frame = data + at;
        // The end of the file after a whole datagram ends the list; any other end is inside one.
        if (size - at < 16) {
            // The full size can be told only when the length itself is present and plausible; 0
            // stands for unknown.
            const std::size_t whole = size - at >= 4 && GetLe32(frame) >= 12 ? std::size_t(GetLe32(frame)) + 8 : 0;
            m_warning = FileEndsInsideRecord(QStringLiteral("datagram"), datagrams + 1, size - at, whole, datagrams);
            break;
        }
        const std::uint32_t length = GetLe32(frame);
        // A length shorter than the framing leaves no way to find the next datagram.
        if (length < 12)
            break;
        // The sum is made in 64 bits, as a length near 0xFFFFFFFF plus 8 would wrap in 32 bits and
        // pass as tiny.
        if (std::uint64_t(length) + 8 > size - at) {
            m_warning = FileEndsInsideRecord(QStringLiteral("datagram"), datagrams + 1, size - at, std::size_t(length) + 8,
                                             datagrams);
            break;
        }
        // The position moves on before the contents are judged, so each "continue" below lands on
        // the next datagram.
        at += 4 + std::size_t(length) + 4;
        ++datagrams;
        if (GetLe32(frame + 4 + length) != length)
            continue;   // dropped: the trailing length does not match
        // The time is a Windows FILETIME, stored with its low half first.
        m_time = CTimeStamping::FileTimeToSeconds(std::uint64_t(GetLe32(frame + 8)) | (std::uint64_t(GetLe32(frame + 12)) << 32));
        const std::size_t dataLength = length - 12;
        if (dataLength == 0)
            continue;
        buffer.assign(frame + 16, frame + 16 + dataLength);
        // The extra NUL ends the text for the branches that read it as a C string. dataLength
        // leaves it out, so the size tests below see only bytes of the file.
        buffer.push_back(0);
        const unsigned char* d = buffer.data();
        const char* text = reinterpret_cast<const char*>(d);
        if (std::memcmp(frame + 4, "NME0", 4) == 0) {
            CNMEAParser parser;
            parser.ParseToFile(text, file, m_time);
            if (parser.refusedSentences) {
                ++refused;
                lastRefusal = parser.lastRefusal;
            }
        } else if (std::memcmp(frame + 4, "TAG0", 4) == 0) {
            auto* note = new CRawDataAnnotation();
            note->time = m_time;
            note->label = QString::fromLatin1(text);
            file->AddRecord(note);
        } else if (std::memcmp(frame + 4, "DEP0", 4) == 0) {
            if (dataLength < 4)
                continue;
            // Depth entries are 12 bytes apart after the 4-byte count, which puts the first depth
            // at 4 and the second at 16. The flags tell which depths are set: 2 for depthHi, 1 for
            // depthLo. A count of 2 in only 16 bytes gives the first alone.
            const std::int32_t count = static_cast<std::int32_t>(GetLe32(d));
            auto* depth = new CRawDataDepth();
            depth->time = m_time;
            if (count >= 1 && dataLength >= 8) {
                depth->depthHi = GetLeFloat(d + 4);
                depth->flags |= 2;
            }
            if (count >= 2 && dataLength >= 20) {
                depth->depthLo = GetLeFloat(d + 16);
                depth->flags |= 1;
            }
            file->AddRecord(depth);
        } else if (std::memcmp(frame + 4, "MRU0", 4) == 0) {
            if (dataLength < 12)
                continue;
            auto* motion = new CRawDataMotion();
            motion->time = m_time;
            motion->heave = GetLeFloat(d);
            motion->roll = GetLeFloat(d + 4);
            motion->pitch = GetLeFloat(d + 8);
            motion->flags = 7;
            file->AddRecord(motion);
        } else if (std::memcmp(frame + 4, "RAW0", 4) == 0) {
            // The result is not used: a sample datagram that is refused leaves no echo, and the
            // walk goes on.
            WriteEchoRaw0(d, dataLength);
        } else if (std::memcmp(frame + 4, "RAW3", 4) == 0) {
            WriteEchoRaw3(d, dataLength);
        }
    }
    if (refused)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[KNG-Import] %d NMEA sentence(s) refused (the last: %s).",
                  refused, lastRefusal.c_str());
    // Echo records do not count here: a recording of sample datagrams alone gives -1 when the file
    // object held no records before.
    return file->GetRecordCount() == 0 ? -1 : 0;
}

int CFileKng::WriteEchoRaw0(const unsigned char* data, std::size_t length)
{
    if (!data || length < 72)
        return -1;
    const std::int32_t count = static_cast<std::int32_t>(GetLe32(data + 68));
    // The sign is tested before the cast, since a negative count would become a huge unsigned one.
    // 1000 samples need 72 + 2000 = 2072 bytes.
    if (count < 0 || std::size_t(count) > kMaxSamples || 72 + 2 * std::size_t(count) > length)
        return -1;
    std::vector<std::uint16_t> samples(std::size_t(count), 0);
    // The stored values are signed, and the shift moves them to an unsigned scale with their order
    // kept: -32767 becomes 0, 0 becomes 32767 and 32767 becomes 65534.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(GetLe16(data + 72 + 2 * i) + 0x7FFF);
    // The samples span offset .. offset + count samples of the datagram's interval (seconds), at
    // half its sound speed: 1000 samples of 102.4 us at 1500 m/s reach 76.8 m. A datagram without
    // a usable interval or sound speed gets the 30 m window of the sample datagrams that carry none.
    const double interval = GetLeFloat(data + 24);
    const double soundSpeed = GetLeFloat(data + 28);
    const double first = static_cast<std::int32_t>(GetLe32(data + 64));
    double start = 0.0, end = 30.0;
    if (std::isfinite(interval) && interval > 0.0 && std::isfinite(soundSpeed) && soundSpeed > 0.0) {
        // Sound travels out and back, hence the half: 102.4 us at 1500 m/s is 0.0768 m a sample.
        // With an offset of 100 and 1000 samples the window runs from 7.68 to 84.48 m.
        const double step = interval * soundSpeed / 2.0;
        start = first * step;
        end = (first + count) * step;
    }
    Write(GetLe16(data) == 2 ? '2' : '1', samples.data(), samples.size(), start, end);
    return 0;
}

int CFileKng::WriteEchoRaw3(const unsigned char* data, std::size_t length)
{
    if (!data || length < 140)
        return -1;
    // The low three bits give the number of complex values in a sample, 0 to 7, each a pair of
    // 4-byte floats. With 4 values, 1000 samples need 140 + 8 * 4 * 1000 = 32140 bytes.
    const std::size_t complexPerSample = data[129] & 0x07;
    const std::int32_t count = static_cast<std::int32_t>(GetLe32(data + 136));
    if (count < 0 || std::size_t(count) > kMaxSamples || 140 + 8 * complexPerSample * std::size_t(count) > length)
        return -1;
    std::vector<std::uint16_t> samples(std::size_t(count), 0);
    // Only the first complex value of a sample is used; the others just set the stride. A pair of
    // 3 and 4 has magnitude 5 and gives 12500. With no complex values the samples stay 0, and the
    // echo is still written.
    if (complexPerSample > 0) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const unsigned char* value = data + 140 + 8 * complexPerSample * i;
            const float re = GetLeFloat(value);
            const float im = GetLeFloat(value + 4);
            const float magnitude = std::sqrt(re * re + im * im) * 2500.0f;
            samples[i] = Truncate<std::uint16_t>(static_cast<double>(magnitude));
        }
    }
    // These datagrams carry neither sample interval nor sound speed: the fixed 30 m window.
    Write('1', samples.data(), samples.size(), 0.0, 30.0);
    return 0;
}

void CFileKng::Write(char channel, const std::uint16_t* samples, std::size_t count, double start, double end)
{
    Header h;
    h.Tag("#KNG", channel, 'M');
    const std::uint32_t ping = m_ping;
    // The ping number is stored low byte first, unlike the big-endian fields that follow.
    h.bytes[8] = static_cast<unsigned char>(ping);
    h.bytes[9] = static_cast<unsigned char>(ping >> 8);
    h.bytes[10] = static_cast<unsigned char>(ping >> 16);
    h.bytes[11] = static_cast<unsigned char>(ping >> 24);
    // The time of day of the datagram, so that readers of the header place the ping at its own
    // time rather than at a ping number.
    PutBe32(h.bytes + 14, MillisecondsOfDay(m_time));
    m_windowChanges.Add(binrecord::PutWindow(h.bytes, start, end));
    PutBe16(h.bytes + 52, 2);
    if (m_bin)
        WriteEcho(m_bin, 0, 0, m_time, h, samples, count);
    // Counted even when no BIN file is open, as EchoCount is derived from this number. An import
    // does not set it back, so a second one on the same object carries the numbering on.
    ++m_ping;
}
