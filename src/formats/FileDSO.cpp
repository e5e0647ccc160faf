/*
 * Turns the records of a .dso file into depth, trace and annotation records of a raw data file,
 * and writes the echoes to a BIN file when one is given. ImportBytes walks the records, passes
 * each stamp to StampTime, then hands the body to ReadEcho or ReadText by the character at its
 * offset 5. Both take the time from m_time, so the stamp has to be read before the body. Echo
 * fields are big-endian, the record length and the text kind little-endian.
 */
#include "formats/FileDSO.h"

#include <QByteArray>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/TimeStamping.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

using namespace echoout;

CFileDSO::~CFileDSO()
{
    if (m_ownBin && m_bin)
        std::fclose(m_bin);
}

int CFileDSO::ImportRawData(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    QByteArray bytes;
    if (!ReadInputWithEchoTwin(path, *file, bytes, m_bin, m_ownBin))
        return -1;
    const int result = ImportBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()), file, m_bin);
    // The echo file is closed before the result is judged, so a failed close turns even a good
    // read into -1.
    if (!CloseEchoTwin(m_bin, file->path))
        return -1;
    if (result == 0 && !m_warning.isEmpty())
        LogImportedInPart("[DSO-Import]", path, m_warning);
    return result;
}

double CFileDSO::StampTime(const char* stamp)
{
    std::string text(stamp);
    for (char& c : text)
        if (c == '.')
            c = ' ';
    unsigned day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, ms = 0;
    double t = 0.0;
    // All seven numbers must read, and the date limits keep day, month and year small enough for
    // the casts to int. Otherwise t stays 0, and the next record is compared with that.
    if (std::sscanf(text.c_str(), "%u %u %u %u %u %u %u", &day, &month, &year, &hour, &minute, &second, &ms) == 7
        && day < 100 && month < 100 && year < 100000) {
        t = static_cast<double>(CTimeStamping::LocalDateToUtcSeconds(int(day), int(month), int(year)))
            + double(hour) * 3600.0 + double(minute) * 60.0 + double(second) + double(ms) / 1000.0;
        // From 12:59:59 to 01:00:00 the clock seems to fall back; 43200 s make it 13:00:00. The
        // next stamp, 01:00:01, is again below the stored time and is moved too, so the shift
        // carries on.
        if (t < m_time)
            t += 43200.0;
    }
    m_time = t;
    return t;
}

int CFileDSO::ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin)
{
    if (!file)
        return -1;
    m_file = file;
    m_bin = bin;
    m_refusedSentences = 0;
    m_warning.clear();
    std::size_t at = 0;
    std::size_t records = 0;   // whole records read
    // The end of the file after a whole record ends the list; any other end is inside a record.
    const auto cut = [&](std::size_t begin, std::size_t whole) {
        m_warning = FileEndsInsideRecord(QStringLiteral("record"), records + 1, size - begin, whole, records);
    };
    while (at < size) {
        const std::size_t begin = at;
        if (size - at < 4) {
            cut(begin, 0);
            break;
        }
        at += 4;
        char stamp[33] = {};
        std::size_t n = 0;
        // The stamp ends at a zero byte, which is consumed but not stored, or after 32 characters;
        // the 33rd byte stays zero.
        while (at < size && n < 32) {
            const char c = static_cast<char>(data[at++]);
            if (c == '\0')
                break;
            stamp[n++] = c;
        }
        StampTime(stamp);
        if (size - at < 4) {
            cut(begin, 0);
            break;
        }
        const std::uint32_t length = GetLe32(data + at);
        at += 4;
        // A body that runs past the end of the file is cut: nothing more can be read.
        if (length > size - at) {
            // The full size counts the bytes before the body too: 4, a 24-byte stamp with its
            // zero, 4 and a body of 1054 make 1086.
            cut(begin, at - begin + length);
            break;
        }
        if (size - at < 6)
            break;
        const unsigned char* body = data + at;
        // Bodies of another kind are stepped over by their length and still count as whole
        // records, as do those the two readers turn down.
        switch (body[5]) {
        case '1':
        case '2':
            ReadEcho(body, length);
            break;
        case 'N':
            ReadText(body, length);
            break;
        default:
            break;
        }
        at += length;
        ++records;
    }
    if (m_refusedSentences)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[DSO-Import] %d NMEA sentence(s) refused (the last: %s).",
                  m_refusedSentences, m_lastRefusal.c_str());
    return 0;
}

int CFileDSO::ReadEcho(const unsigned char* body, std::size_t length)
{
    if (length < 54)
        return -1;
    const std::size_t n = GetBe16(body + 46);
    // 54 fixed bytes come before the samples of 2 bytes each, so a count of 500 needs 1054 bytes.
    // Checking this before AddRecord means a refused echo leaves no depth behind.
    if (54 + 2 * n > length)
        return -1;
    const std::uint32_t raw = GetBe32(body + 18);
    auto* depth = new CRawDataDepth();
    depth->time = m_time;
    // With 'F' the raw value is in tenths of a foot, otherwise in centimetres: 328 gives 32.8 ft,
    // about 10.0 m, or else 3.28 m.
    const double metres = body[7] == 'F' ? raw / 10.0 * 0.3048 : raw / 100.0;
    if (ChannelFromCode(static_cast<char>(body[5])) == 1) {
        depth->depthHi = metres;
        depth->flags = 2;
    } else {
        depth->depthLo = metres;
        depth->flags = 1;
    }
    m_file->AddRecord(depth);

    Header h;
    // Bytes 14 to 17 of the body are not copied: the milliseconds of the day from m_time take
    // their place, so echo and depth carry the same time.
    h.Tag("#HM8", static_cast<char>(body[5]), static_cast<char>(body[7]));
    std::memcpy(h.bytes + 8, body + 8, 6);
    PutBe32(h.bytes + 14, MillisecondsOfDay(m_time));
    std::memcpy(h.bytes + 18, body + 18, 20);
    std::memcpy(h.bytes + 52, body + 48, 2);
    std::vector<std::uint16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = GetBe16(body + 54 + 2 * i);
    if (m_bin)
        WriteEcho(m_bin, 1, 1, m_time, h, samples.data(), n);
    return 0;
}

int CFileDSO::ReadText(const unsigned char* body, std::size_t length)
{
    if (length < 118)
        return -1;
    char text[101] = {};
    std::memcpy(text, body + 18, 100);
    const int kind = GetLe16(body + 16);
    if (kind == 0) {
        // The count taken here limits the search below to the records that this sentence added.
        const std::size_t before = m_file->records.size();
        CNMEAParser parser;
        parser.ParseToFile(text, m_file, m_time);
        if (parser.refusedSentences) {
            ++m_refusedSentences;
            m_lastRefusal = parser.lastRefusal;
        }
        // The parser keeps the line itself when it decoded a time; otherwise it is kept here.
        bool traced = false;
        for (std::size_t i = before; i < m_file->records.size(); ++i)
            traced = traced || m_file->records[i]->type == RAWDATA_TRACE;
        if (!traced) {
            auto* trace = new CRawDataTrace();
            trace->time = m_time;
            trace->SetText(text);
            m_file->AddRecord(trace);
        }
    } else if (kind == 1) {
        auto* note = new CRawDataAnnotation();
        note->time = m_time;
        note->label = QString::fromLatin1(text);
        m_file->AddRecord(note);
    }
    return 0;
}
