#include "acquisition/BinRecord.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataFile.h"
#include "foundation/HelperText.h"

namespace binrecord {

double LeDouble(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutLe16(unsigned char* out, std::uint16_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

void PutLe32(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutLeDouble(unsigned char* out, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

namespace {

void PutBe16(unsigned char* out, std::uint16_t value)
{
    out[0] = static_cast<unsigned char>(value >> 8);
    out[1] = static_cast<unsigned char>(value);
}

// Centimetres of a number of metres, truncated into 16 bits (NaN and negative values give 0). A
// millionth of a centimetre is added first, so that a decimal value that the binary product holds
// just below its whole centimetres (0.29 m as 28.999...) is not cut a centimetre short.
std::uint16_t Centimetres16(double metres)
{
    const double cm = metres * 100.0 + 1e-6;
    if (!(cm > 1e-6))
        return 0;
    return cm >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(cm);
}

// The end to the nearest centimetre: a range sent as a float (80.7 m arrives as 80.69999 m) keeps
// the centimetre it was sent with.
std::uint16_t EndCentimetres16(double metres)
{
    const double cm = std::round(metres * 100.0);
    if (!(cm > 0.0))
        return 0;
    return cm >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(cm);
}

// The window of the header fields (host order); see ReadWindow.
EchoWindow WindowOf(char rangeUnit, std::uint16_t rangeStart, std::uint16_t rangeSpan, std::uint16_t rangeEnd)
{
    EchoWindow window;
    if (rangeUnit == 'C') {
        window.start = rangeStart / 100.0;
        window.end = rangeEnd / 100.0;
        return window;
    }
    window.start = rangeStart / 100.0;
    if (rangeSpan != 0 && rangeEnd > rangeSpan)
        window.start += static_cast<double>(rangeEnd - rangeSpan);
    window.end = static_cast<double>(rangeEnd);
    return window;
}

// A centimetre or more apart: what the writer tells as a change. Sub-centimetre differences are
// the resolution of the block.
bool Moved(double written, double given)
{
    return std::fabs(written - given) >= 0.01 - 1e-9;
}

} // namespace

EchoWindow ReadWindow(const unsigned char* header)
{
    return WindowOf(static_cast<char>(header[6]), Be16(header + 24), Be16(header + 34), Be16(header + 36));
}

bool PutWindowStart(unsigned char* header, double start, std::uint16_t endMetres, bool belowEnd)
{
    bool held = true;
    if (start > endMetres) {
        start = endMetres;
        held = false;
    }
    // The long-range form has no span for a start at the end: such a start stays in centimetres.
    if (!(start * 100.0 >= 65536.0) && (!belowEnd || start >= endMetres)) {
        PutBe16(header + 24, Centimetres16(start));
        PutBe16(header + 34, 0);
        return held;
    }
    // Whole metres below the end (at least one, since a span of 0 means no long-range form) and
    // the centimetres left over; a start in the end's own metre is held one metre below it.
    double whole = std::floor(start);
    std::uint16_t centimetres = 0;
    if (whole >= endMetres)
        whole = endMetres - 1.0;
    else
        centimetres = Centimetres16(start - whole);
    PutBe16(header + 24, centimetres);
    PutBe16(header + 34, static_cast<std::uint16_t>(endMetres - whole));
    return held;
}

unsigned PutWindow(unsigned char* header, double start, double end, WindowStartForm form)
{
    unsigned changes = kWindowAsGiven;
    if (!(start >= 0.0)) {
        start = 0.0;
        changes |= kWindowStartRaised;
    }
    if (!(end >= start)) {
        end = start;
        changes |= kWindowEndRaised;
    }
    // Centimetres where the header already counts in them or the end has a fraction that whole
    // metres would lose; whole metres otherwise, so that such windows keep their bytes.
    const auto told = [&]() {
        const EchoWindow back = ReadWindow(header);
        if (!(changes & kWindowEndHeld) && Moved(back.end, end))
            changes |= kWindowEndRounded;
        if (Moved(back.start, start))
            changes |= kWindowStartMoved;
        return changes;
    };
    if (end * 100.0 < 65536.0 && (header[6] == 'C' || end != std::floor(end))) {
        header[6] = 'C';
        PutBe16(header + 24, Centimetres16(start));
        PutBe16(header + 34, 0);
        PutBe16(header + 36, std::max(EndCentimetres16(end), Centimetres16(start)));
        return told();
    }
    if (header[6] == 'C')
        header[6] = ',';
    double metres = std::round(end);
    if (metres > 65535.0) {
        metres = 65535.0;
        changes |= kWindowEndHeld;
    }
    // A start within the metre that the end was rounded down by is held at the end; that is the
    // end's rounding, no change of the window.
    PutWindowStart(header, std::min(start, metres), static_cast<std::uint16_t>(metres),
                   form == WindowStartForm::BelowEnd);
    PutBe16(header + 36, static_cast<std::uint16_t>(metres));
    return told();
}

void WindowChangeCount::Add(unsigned changes)
{
    if (changes == kWindowAsGiven)
        return;
    ++m_records;
    m_changes |= changes;
    for (int k = 0; k < kKinds; ++k)
        if (changes & (1u << k))
            ++m_perKind[k];
}

QString WindowChangeCount::Text(const QString& what, const QString& note) const
{
    if (m_records == 0)
        return QString();
    QStringList parts;
    for (int k = 0; k < kKinds; ++k)
        if (m_perKind[k] != 0)
            parts << QStringLiteral("%1 (%2)").arg(WindowChangeText(1u << k)).arg(m_perKind[k]);
    return QStringLiteral("%1 %2 hold a sampled window that an echo record cannot hold as read%3: %4")
        .arg(m_records)
        .arg(what, note, parts.join(QStringLiteral(", ")));
}

namespace {
thread_local WindowChangeCount* t_windowChangeCount = nullptr;
} // namespace

WindowChangeCount* SetThreadWindowChangeCount(WindowChangeCount* count)
{
    WindowChangeCount* previous = t_windowChangeCount;
    t_windowChangeCount = count;
    return previous;
}

WindowChangeCount* ThreadWindowChangeCount()
{
    return t_windowChangeCount;
}

QString WindowChangeText(unsigned changes)
{
    QStringList parts;
    if (changes & kWindowStartRaised)
        parts << QStringLiteral("a start above the transducer was written as 0 m");
    if (changes & kWindowEndRaised)
        parts << QStringLiteral("an end before its start was raised to the start");
    if (changes & kWindowEndHeld)
        parts << QStringLiteral("an end beyond 65535 m was held at 65535 m");
    if (changes & kWindowEndRounded)
        parts << QStringLiteral("an end beyond 655.35 m was rounded to whole metres");
    if (changes & kWindowStartMoved)
        parts << QStringLiteral("a start the block cannot hold was moved to the nearest one it can");
    return parts.join(QStringLiteral(", "));
}

} // namespace binrecord

using namespace binrecord;

CBinRecordHeader CBinRecordHeader::FromBytes(const unsigned char* b)
{
    CBinRecordHeader h;
    h.flags = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    h.word = Le32(b + 2);
    h.time1 = LeDouble(b + 6);
    h.time2 = LeDouble(b + 14);
    h.length = Le32(b + 22);
    return h;
}

void CBinRecordHeader::ToBytes(unsigned char* out) const
{
    PutLe16(out, flags);
    PutLe32(out + 2, word);
    PutLeDouble(out + 6, time1);
    PutLeDouble(out + 14, time2);
    PutLe32(out + 22, length);
}

CBinRecordHeader CBinRecordHeader::Of(const CRawDataBin& record)
{
    CBinRecordHeader h;
    h.flags = static_cast<std::uint16_t>(record.flags);
    h.word = static_cast<std::uint32_t>(record.word);
    h.time1 = record.time;
    h.time2 = record.latency;
    h.length = static_cast<std::uint32_t>(record.size);
    return h;
}

CEchoHeader CEchoHeader::FromBytes(const unsigned char* b)
{
    CEchoHeader h;
    h.channel = static_cast<char>(b[5]);
    h.rangeUnit = static_cast<char>(b[6]);
    h.depthUnit = static_cast<char>(b[7]);
    h.timeOfDay = Be32(b + 14);
    h.depth = Be32(b + 18);
    h.draft = Be16(b + 22);
    h.rangeStart = Be16(b + 24);
    h.rangeSpan = Be16(b + 34);
    h.rangeEnd = Be16(b + 36);
    h.sampleCount = Be16(b + 50);
    h.bytesPerSample = Be16(b + 52);
    return h;
}

double CEchoHeader::WindowStart() const
{
    return WindowOf(rangeUnit, rangeStart, rangeSpan, rangeEnd).start;
}

double CEchoHeader::WindowEnd() const
{
    return WindowOf(rangeUnit, rangeStart, rangeSpan, rangeEnd).end;
}

int CEchoHeader::ChannelCode() const
{
    return ChannelFromCode(channel);
}

bool WriteBinRecord(std::FILE* stream, const CRawDataBin& record)
{
    if (!stream || !record.data || record.size == 0)
        return false;
    unsigned char prefix[CBinRecordHeader::kSize];
    CBinRecordHeader::Of(record).ToBytes(prefix);
    return std::fwrite(prefix, 1, sizeof prefix, stream) == sizeof prefix
        && std::fwrite(record.data, 1, record.size, stream) == record.size;
}

QString BinPathOfRawFile(const QString& rawPath)
{
    const QString bin = CRawDataFile::BinPathOf(rawPath);
    const QString original = CRawDataFile::SiblingPathOf(bin, QStringLiteral("Modified"), QStringLiteral("RawData"));
    return original.isEmpty() ? bin : original;
}

namespace binrecord {

EchoWalk WalkEchoRecords(const QByteArray& bin, const EchoTake& take)
{
    EchoWalk walk;
    const auto* bytes = reinterpret_cast<const unsigned char*>(bin.constData());
    const qsizetype size = bin.size();
    constexpr auto kPrefix = static_cast<qsizetype>(CBinRecordHeader::kSize);
    constexpr auto kHeader = static_cast<qsizetype>(CEchoHeader::kSize);
    for (qsizetype at = 0; at < size;) {
        const qsizetype rest = size - at;
        const std::uint32_t number = walk.records + 1;
        if (rest < kPrefix) {
            walk.stop = QStringLiteral("The echo file ends inside the prefix of echo record %1 (%2 of its %3 bytes are there)")
                            .arg(number)
                            .arg(rest)
                            .arg(kPrefix);
            break;
        }
        const CBinRecordHeader prefix = CBinRecordHeader::FromBytes(bytes + at);
        if (prefix.length < CEchoHeader::kSize) {
            walk.stop = QStringLiteral("Echo record %1 gives a payload of %2 bytes, less than its %3-byte echo header, so "
                                       "nothing after it can be read")
                            .arg(number)
                            .arg(prefix.length)
                            .arg(kHeader);
            break;
        }
        if (static_cast<qint64>(prefix.length) > rest - kPrefix) {
            walk.stop = QStringLiteral("The echo file ends inside echo record %1 (%2 of its %3 bytes are there)")
                            .arg(number)
                            .arg(rest)
                            .arg(kPrefix + static_cast<qint64>(prefix.length));
            break;
        }
        take(at, prefix, CEchoHeader::FromBytes(bytes + at + kPrefix));
        ++walk.records;
        at += kPrefix + static_cast<qsizetype>(prefix.length);
    }
    return walk;
}

} // namespace binrecord
