/*
 * Turns a tagged text log into depth, motion and annotation records of a raw data file, hands the
 * NMEA sentences in it to the parser, and rewrites a binary file of echo blocks into that file's
 * echo twin. Both inputs count milliseconds from m_base, which a TME line sets, so the log has to
 * be read before the echoes, with the same object. The log is read tolerantly: a line that does
 * not read is refused and counted, and the next one is tried. The echo reader is strict and gives
 * up at the first malformed block.
 */
#include "formats/FileCee.h"

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/TimeStamping.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

using namespace echoout;

namespace {

// Splits at each single blank, so two blanks in a row give an empty field between them: "a  b"
// becomes "a", "" and "b". MSG relies on this, since the field lengths plus the blanks then add up
// to the exact place in the line.
std::vector<std::string> CeeFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', at);
        fields.push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    return fields;
}

// A whole field of decimal digits (with a sign).
bool CeeInteger(const std::string& text, long long& value)
{
    long read = 0;
    if (!ReadFieldInteger(text, read))
        return false;
    value = read;
    return true;
}

const QString kCeeNoNumber = QStringLiteral("with a field that is no number");

} // namespace

// Swaps the extension for a folder: "survey.log" gives "survey/1.csa". A path without a dot is
// taken whole as the folder.
QString CFileCee::EchoPathOf(const QString& logPath)
{
    const int dot = logPath.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? logPath.left(dot) : logPath) + QStringLiteral("/1.csa");
}

int CFileCee::ImportLog(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes))
        return -1;
    return ImportLogBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()), file);
}

// Refused lines do not make the import fail: it returns 0 even if no line gave a record, and -1
// only without a file. The refusals start afresh with each call, but m_base is kept.
int CFileCee::ImportLogBytes(const char* data, std::size_t size, CRawDataFile* file)
{
    if (!file)
        return -1;
    m_file = file;
    refusals = SReadRefusals();
    refusals.records = QStringLiteral("lines");
    std::size_t at = 0;
    while (at < size) {
        const void* lf = std::memchr(data + at, '\n', size - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        std::size_t length = end - at;
        // The cut shortens only what is parsed; the next line still starts after the real line
        // feed, so the tail of a long line is never taken for a line of its own.
        if (length > 511)
            length = 511;
        std::string line(data + at, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // A NUL ends the line, so that the string's size agrees with what the c_str() readers
        // further on see.
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        ParseLine(line);
        at = end + 1;
    }
    if (refusals.Total() > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[CEE-Import] %s.", qUtf8Printable(refusals.Summary()));
    return 0;
}

void CFileCee::ParseLine(const std::string& line)
{
    if (line.size() < 3)
        return;
    const std::string tag = line.substr(0, 3);
    if (tag == "TME") {
        // "TME dd/mm/yyyy", each number whole; a date that does not read leaves the day before.
        long parts[3] = {};
        std::string_view rest = line.size() > 4 && line[3] == ' ' ? std::string_view(line).substr(4) : std::string_view();
        rest = TrimBlanks(rest);
        bool read = !rest.empty();
        // The first two numbers end at a slash and the third takes all that is left, so
        // "05/03/2021" gives 5, 3 and 2021, while a second slash missing or text after the year
        // refuses the line.
        for (int i = 0; i < 3 && read; ++i) {
            const std::size_t slash = i < 2 ? rest.find('/') : rest.size();
            read = slash != std::string_view::npos && ReadFieldInteger(rest.substr(0, slash), parts[i], false);
            rest.remove_prefix(i < 2 && read ? slash + 1 : 0);
        }
        if (!read || parts[0] > 31 || parts[1] > 12 || parts[2] > 9999) {
            refusals.Refuse(kCeeNoNumber);
            return;
        }
        m_base = static_cast<double>(CTimeStamping::LocalDateToUtcSeconds(static_cast<int>(parts[0]),
                                                                          static_cast<int>(parts[1]),
                                                                          static_cast<int>(parts[2])));
        return;
    }
    if (tag == "DEV") {
        // A row of m_device changes only if all three numbers read. On a "DEV 2" line the first
        // scan stops at the literal 1, before it stores anything.
        double a = 0.0, b = 0.0, c = 1500.0;
        if (std::sscanf(line.c_str(), "DEV 1 %lf %lf %lf", &a, &b, &c) == 3) {
            m_device[0][0] = a; m_device[0][1] = b; m_device[0][2] = c;
        } else if (std::sscanf(line.c_str(), "DEV 2 %lf %lf %lf", &a, &b, &c) == 3) {
            m_device[1][0] = a; m_device[1][1] = b; m_device[1][2] = c;
        }
        return;
    }
    // Motion lines go their own way before the common field check, because their blanks may be
    // doubled. Only -2, a motion line with a bad number, counts as refused; -1, too few fields or
    // another kind, is passed over silently.
    if (tag == "HCP") {
        if (ParseMotionLine(line) == -2)
            refusals.Refuse(kCeeNoNumber);
        return;
    }
    const std::vector<std::string> f = CeeFields(line);
    long long kind = 0, ms = 0;
    if (tag != "ECH" && tag != "MSG" && tag != "FIX")
        return;
    if (f.size() < 4 || !CeeInteger(f[1], kind) || !CeeInteger(f[2], ms) || ms < 0) {
        refusals.Refuse(kCeeNoNumber);
        return;
    }
    // Milliseconds since the base: 1500 gives m_base + 1.5 seconds.
    const double t = m_base + static_cast<double>(ms) / 1000.0;
    if (tag == "ECH") {
        if (kind != 1 && kind != 2)
            return;
        double value = 0.0;
        if (!ReadFieldNumber(f[3], value)) {
            refusals.Refuse(kCeeNoNumber);
            return;
        }
        auto* depth = new CRawDataDepth();
        depth->time = t;
        // Kind and flag run opposite ways: kind 1 is the high-frequency depth with flag 2, kind 2
        // the low-frequency depth with flag 1.
        if (kind == 1) {
            depth->depthHi = value;
            depth->flags = 2;
        } else {
            depth->depthLo = value;
            depth->flags = 1;
        }
        m_file->AddRecord(depth);
    } else if (tag == "MSG") {
        if (kind != 0)
            return;
        // The sentence is the rest of the line after the third blank.
        const std::size_t start = f[0].size() + f[1].size() + f[2].size() + 3;
        CNMEAParser parser;
        parser.ParseToFile(line.c_str() + start, m_file, t);
        if (parser.refusedSentences)
            refusals.Refuse(QStringLiteral("with an NMEA sentence ") + QString::fromStdString(parser.lastRefusalKind));
    } else if (tag == "FIX") {
        if (kind != 7 || f.size() < 5)
            return;
        auto* note = new CRawDataAnnotation();
        note->time = t;
        // The label is the fifth field alone and so ends at the next blank. Latin-1 maps each byte
        // to one character, so no byte fails to decode.
        note->label = QString::fromLatin1(f[4].c_str());
        m_file->AddRecord(note);
    }
}

// Needs the m_file that ImportLogBytes sets.
int CFileCee::ParseMotionLine(const std::string& text)
{
    if (!m_file)
        return -1;
    std::string line = text;
    std::size_t twice;
    // Each pass removes one blank of a pair until none is left, so aligned columns keep their
    // field numbers.
    while ((twice = line.find("  ")) != std::string::npos)
        line.erase(twice, 1);
    const std::vector<std::string> f = CeeFields(line);
    long long kind = 0, ms = 0, heave = 0, roll = 0, pitch = 0;
    if (f.size() < 7 || !CeeInteger(f[1], kind) || (kind != 4 && kind != 10))
        return -1;
    if (!CeeInteger(f[2], ms) || ms < 0 || !CeeInteger(f[4], heave) || !CeeInteger(f[5], roll) ||
        !CeeInteger(f[6], pitch))
        return -2;
    auto* motion = new CRawDataMotion();
    motion->time = m_base + static_cast<double>(ms) / 1000.0;
    // Heave, roll and pitch come as whole hundredths: 125 becomes 1.25 and -50 becomes -0.5.
    motion->heave = static_cast<double>(heave) / 100.0;
    motion->roll = static_cast<double>(roll) / 100.0;
    motion->pitch = static_cast<double>(pitch) / 100.0;
    motion->flags = 7;
    m_file->AddRecord(motion);
    return 0;
}

int CFileCee::ImportEchoes(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes))
        return -1;
    std::FILE* bin = OpenEchoTwin(file->path);
    if (!bin)
        return -1;
    const int result = ImportEchoBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size()), bin);
    // The twin is closed whatever the reading gave, and a failed close (-2) overrides that result.
    if (!CloseEchoTwin(bin, file->path))
        return -2;
    return result;
}

// The window changes are counted anew for each call and logged even when a block fails.
int CFileCee::ImportEchoBytes(const unsigned char* data, std::size_t size, std::FILE* bin)
{
    m_windowChanges = binrecord::WindowChangeCount();
    const int result = ReadEchoBlocks(data, size, bin);
    LogWindowChanges(QStringLiteral("[CEE-Import]"), m_windowChanges);
    return result;
}

// Each block is "PNG", three bytes with the channel in the middle, the milliseconds as decimal
// text ended by a blank, a 42-byte header and the samples. Every step forward is checked against
// size first, so size - at never wraps below zero. With bin null the blocks are checked but not
// written; echoes before a malformed block are already written when -1 is returned.
int CFileCee::ReadEchoBlocks(const unsigned char* data, std::size_t size, std::FILE* bin)
{
    std::size_t at = 0;
    std::vector<std::uint16_t> samples;
    for (;;) {
        // Fewer than three bytes cannot start a block, so this is the regular end, also for empty
        // input.
        if (size - at < 3)
            return 0;
        if (std::memcmp(data + at, "PNG", 3) != 0)
            return -1;
        at += 3;
        if (size - at < 3)
            return -1;
        const char channel = static_cast<char>(data[at + 1]);
        at += 3;
        std::uint64_t ms = 0;
        std::size_t digits = 0;
        bool ended = false;
        while (at < size && digits <= 20) {
            const char c = static_cast<char>(data[at++]);
            if (c == ' ') {
                ended = true;
                break;
            }
            if (c < '0' || c > '9')
                return -1;
            ms = ms * 10 + std::uint64_t(c - '0');
            ++digits;
        }
        if (!ended || digits > 20)
            return -1;
        const double t = static_cast<double>(ms) / 1000.0 + m_base;
        if (size - at < 42)
            return -1;
        const unsigned char* ph = data + at;
        at += 42;
        const std::size_t n = GetBe16(ph + 39);
        // The count is checked before any sample is touched: 1000 samples need 2000 more bytes.
        if (n > kMaxSamples || size - at < 2 * n)
            return -1;
        samples.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            samples[i] = GetBe16(data + at + 2 * i);
        at += 2 * n;

        Header h;
        h.Tag("#CEE", channel, 'M');
        std::memcpy(h.bytes + 8, ph + 8, 6);
        // The header keeps only the low 32 bits of the milliseconds; the time t is made from the
        // full count.
        PutBe32(h.bytes + 14, static_cast<std::uint32_t>(ms));
        // Unsigned arithmetic, so a sum below zero wraps modulo 2^32.
        PutBe32(h.bytes + 18, GetBe32(ph + 18) + GetBe16(ph + 22) - GetBe16(ph + 24));
        std::memcpy(h.bytes + 22, ph + 22, 12);
        // The window: from the start at 24-25 (centimetres) to the range at 34-35 (metres).
        m_windowChanges.Add(binrecord::PutWindow(h.bytes, GetBe16(ph + 24) / 100.0, GetBe16(ph + 34)));
        PutBe16(h.bytes + 52, 2);
        if (bin && !WriteEcho(bin, 1, 1, t, h, samples.data(), n))
            return -1;
    }
}
