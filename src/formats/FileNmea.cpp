/*
 * Turns the text of a recorded NMEA log into raw data records and gathers what is worth telling
 * about the log on the way. ImportRawData maps or reads the file and hands its bytes to
 * ImportBytes, which splits them into lines, feeds each usable line to a fresh parser and learns
 * the outcome from how the parser's counters and last-sentence fields changed. Those outcomes fill
 * the tallies from which Note, ContentNote and AfterOtherTextNote build their texts, so the notes
 * speak of the last log that reached ImportBytes. Mask, date and draft have to be set before the
 * import.
 */
#include "formats/FileNmea.h"

#include <QFile>
#include <QStringList>
#include <cctype>
#include <cstring>
#include <functional>

#include "acquisition/NMEAParser.h"
#include "acquisition/NmeaFields.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

// The longest line that can be a sentence of a log.
constexpr std::size_t kNmeaLogLineMax = 1024;
// Bytes between two progress reports.
constexpr std::size_t kNmeaProgressStep = 1u << 20;
// Addresses told of a log at most (a log of noise could hold any number).
constexpr std::size_t kNmeaHeldMax = 32;

// The sentence kinds a log's depths come from, with their mask bits.
struct SDepthKind {
    const char* code;
    std::uint32_t bit;
};
// The table order is also the order in which the note lists the kinds the mask takes.
constexpr SDepthKind kDepthKinds[] = {{"DBK", NMEA_DBK}, {"DBS", NMEA_DBS}, {"DBT", NMEA_DBT}, {"DPT", NMEA_DPT}};

// Matches by sentence kind and ignores the two-letter talker: "$SDDBT" and "$INDBT" both give
// "DBT" at index 3. The length test comes first, so that shorter addresses never reach the
// compare.
bool IsDepthAddress(const std::string& address)
{
    for (const SDepthKind& kind : kDepthKinds)
        if (address.size() == 6 && address.compare(3, 3, kind.code) == 0)
            return true;
    return false;
}

// The sentences a depth takes its time from: a fix (GGA, RMC, Trimble's GGK) or a ZDA.
bool IsTimeAddress(const std::string& address)
{
    // A proprietary address has no talker and kind to split, so it is compared whole; its five
    // characters would fail the length test below.
    if (address == "$PTNL")
        return true;
    for (const char* code : {"GGA", "RMC", "ZDA"})
        if (address.size() == 6 && address.compare(3, 3, code) == 0)
            return true;
    return false;
}

// True when the line is text that holds a sentence after other text: a "$" or "!" past its start
// where a sentence begins that carries a checksum that matches ("12:00:01.250 $GPGGA,...*hh",
// "[COM3] $SDDBT,...*hh", a tag block "\s:r3*2C\$GPGGA,...*hh"). The bytes of a binary file hold
// such a run now and then, but not as a line of printable text with its checksum.
bool HoldsSentenceAfterText(std::string_view line)
{
    // The casts matter where char is signed: a byte such as 0xE9 would be negative there and count
    // as a control character. Either way one byte outside printable ASCII, tab excepted, rules the
    // whole line out.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || static_cast<unsigned char>(c) > 0x7e)
            return false;
    // The search starts at index 1 because a "$" or "!" at index 0 is a line that begins with its
    // sentence. Each later mark is tried in turn, so a stray "$" in a prompt does not hide the
    // sentence behind it.
    for (std::size_t at = line.find_first_of("$!", 1); at != std::string_view::npos; at = line.find_first_of("$!", at + 1)) {
        const std::string_view sentence = line.substr(at);
        const std::size_t star = sentence.rfind('*');
        // The bound on star keeps both digit reads inside the view. The checksum is tested on the
        // text cut right after its two digits, so anything that follows them on the line does no
        // harm.
        if (nmeafield::SentenceStart(sentence) == 0 && star != std::string_view::npos && star + 3 <= sentence.size() &&
            std::isxdigit(static_cast<unsigned char>(sentence[star + 1])) &&
            std::isxdigit(static_cast<unsigned char>(sentence[star + 2])) &&
            nmeafield::ChecksumMatches(std::string(sentence.substr(0, star + 3))))
            return true;
    }
    return false;
}

} // namespace

CFileNmea::CFileNmea() : m_parser(std::make_unique<CNMEAParser>()) {}

// Defined here because the unique_ptr member needs the complete CNMEAParser to delete it, and the
// header only declares that class.
CFileNmea::~CFileNmea() = default;

// Takes effect with the next import, which passes the date to its new parser. Three zeros mean
// that no date is given.
void CFileNmea::SetDate(int day, int month, int year)
{
    m_day = day;
    m_month = month;
    m_year = year;
}

int CFileNmea::ImportRawData(const QString& path, CRawDataFile* file)
{
    if (!file || !m_parser)
        return -1;
    QFile in(path);
    // When the log cannot be opened or read, the function returns before ImportBytes resets
    // anything, so the notes and counts of the previous log stay in place.
    if (path.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[NMEA-Import] The file [%s] could not be opened",
                  qUtf8Printable(path));
        return -1;
    }
    const qint64 size = in.size();
    // An empty file is not mapped and goes through readAll, then imports as a log without lines.
    // The mapping lasts as long as the QFile is open, which covers the whole ImportBytes call.
    const uchar* mapped = size > 0 ? in.map(0, size) : nullptr;
    if (mapped)
        return ImportBytes(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size), file);
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got even when reading failed, so the error state is what tells a
    // short read from a complete one.
    if (in.error() != QFileDevice::NoError) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[NMEA-Import] The file [%s] could not be read",
                  qUtf8Printable(path));
        return -1;
    }
    return ImportBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()), file);
}

// Counts per pair of address and taken flag, so one address can have two entries. Once
// kNmeaHeldMax entries exist, new pairs are dropped while known ones go on counting, which bounds
// both the memory and this linear search.
void CFileNmea::Hold(const std::string& address, bool taken)
{
    for (SHeld& held : m_held)
        if (held.address == address && held.taken == taken) {
            ++held.count;
            return;
        }
    if (m_held.size() < kNmeaHeldMax)
        m_held.push_back({address, taken, 1});
}

QString CFileNmea::Note() const
{
    QStringList parts;
    if (m_refusals.Total() > 0)
        parts << m_refusals.Summary();
    if (const QString content = ContentNote(); !content.isEmpty())
        parts << content;
    // A log without any sentence leaves this part out; the caller can ask AfterOtherTextNote for
    // it directly.
    if (m_sentences > 0 && m_afterText > 0)
        parts << AfterOtherTextNote();
    return parts.join(QStringLiteral("; "));
}

QString CFileNmea::AfterOtherTextNote() const
{
    if (m_afterText == 0)
        return QString();
    // The sample goes in last: each chained arg call fills the lowest placeholder of the whole
    // string, so a "%1" inside log text would be overwritten by a later call. With 4 of 10 lines
    // affected the text opens "4 of its 10 lines hold".
    return QStringLiteral("%1 NMEA sentences after other text, such as a time stamp; only lines that begin with a "
                          "sentence are read (%2 such lines, the first, line %3: \"%4\")")
        .arg(m_afterText == m_lines ? QStringLiteral("its lines hold") : QStringLiteral("%1 of its %2 lines hold").arg(m_afterText).arg(m_lines))
        .arg(m_afterText)
        .arg(m_afterTextLine)
        .arg(m_afterTextSample);
}

// Returns the first explanation that fits, from the most specific to the most general, or an empty
// text. It needs the record counts and m_held of a finished pass, and it reads m_mask as it stands
// at the call, so the mask should still be that of the import.
QString CFileNmea::ContentNote() const
{
    // "33 $INDPT, 4 $SDDBS" of the sentences held that the test picks.
    const auto listed = [this](const std::function<bool(const SHeld&)>& pick) {
        QStringList held;
        for (const SHeld& h : m_held)
            if (pick(h))
                held << QStringLiteral("%1 %2").arg(h.count).arg(QString::fromStdString(h.address));
        return TextSamples(held);
    };
    // Depth sentences the mask leaves out are named before those that were taken but gave nothing.
    // With 33 $INDPT left out and 5 $SDDBT taken without a result, the text speaks of the $INDPT
    // alone.
    if (m_positions > 0 && m_depths == 0) {
        const QString notTaken = listed([](const SHeld& h) { return IsDepthAddress(h.address) && !h.taken; });
        const QString taken = listed([](const SHeld& h) { return IsDepthAddress(h.address) && h.taken; });
        QStringList chosen;
        for (const SDepthKind& kind : kDepthKinds)
            if (m_mask & kind.bit)
                chosen << QLatin1String(kind.code);
        QString text = QStringLiteral("%1 positions and no depth imported: ").arg(m_positions);
        if (!notTaken.isEmpty())
            text += QStringLiteral("the log holds its depths as %1 sentences, which the depth sentence setting (%2) does not take")
                        .arg(notTaken, chosen.isEmpty() ? QStringLiteral("none") : chosen.join(QStringLiteral(", ")));
        else if (!taken.isEmpty())
            text += QStringLiteral("its depth sentences (%1) gave none").arg(taken);
        else
            text += QStringLiteral("the log holds no depth sentence");
        return text;
    }
    // A depth takes the time of the last fix before it: without a sentence that gives one, the
    // depth sentences give nothing.
    const QString depthsTaken = listed([](const SHeld& h) { return IsDepthAddress(h.address) && h.taken; });
    // Reached without depths only when there are no positions either, since the case above has
    // returned otherwise. A log of 12 $SDDBT and nothing else ends here with "the log holds none".
    if (m_depths == 0 && !depthsTaken.isEmpty() &&
        listed([](const SHeld& h) { return IsTimeAddress(h.address) && h.taken; }).isEmpty()) {
        // No time sentence was taken at this point, so the ones listed are all left out by the
        // settings.
        const QString timesLeft = listed([](const SHeld& h) { return IsTimeAddress(h.address); });
        const QString others = listed([](const SHeld& h) { return !IsDepthAddress(h.address); });
        return QStringLiteral("its depth sentences (%1) have no time to take: a depth takes its time from the GGA, RMC "
                              "or ZDA sentence before it, and %2")
            .arg(depthsTaken,
                 !timesLeft.isEmpty()
                     ? QStringLiteral("the import settings take none of the log's (%1)").arg(timesLeft)
                     : others.isEmpty() ? QStringLiteral("the log holds none")
                                        : QStringLiteral("the log holds none (its other sentences: %1)").arg(others));
    }
    if (m_records == 0 && listed([](const SHeld& h) { return h.taken; }).isEmpty()) {
        // Nothing taken at all: the sentences the settings leave out are why.
        const QString notTaken = listed([](const SHeld&) { return true; });
        if (!notTaken.isEmpty())
            return QStringLiteral("the import settings take none of its sentences: %1").arg(notTaken);
    }
    return QString();
}

// The steps depend on their order: the tallies are reset, the lines parsed, the new records
// counted, the note logged from those counts, and the draft added last. A cancelled run returns -1
// with the records appended so far still in the file.
int CFileNmea::ImportBytes(const char* bytes, std::size_t size, CRawDataFile* file)
{
    if (!file || !m_parser)
        return -1;
    // A fresh parser per log: no date or fix state carries over from an earlier file.
    m_parser = std::make_unique<CNMEAParser>();
    if (m_day != 0 || m_month != 0 || m_year != 0)
        m_parser->SetDate(m_day, m_month, m_year);
    m_parser->SetSentenceMask(m_mask);
    m_refusals = SReadRefusals();
    m_refusals.records = QStringLiteral("NMEA sentences");
    m_held.clear();
    m_positions = m_depths = m_records = m_sentences = 0;
    m_lines = m_afterText = m_afterTextLine = 0;
    m_afterTextSample.clear();
    QString firstRefused;   // "line 12: latitude "52x30.000" is no ..."

    // Marks where this log's records begin. With 100 records present and 40 appended, the counting
    // and draft loops run over 100 to 139, so earlier imports are neither counted nor given the
    // draft a second time.
    const std::size_t first = file->records.size();
    std::size_t lineNumber = 0;
    char line[kNmeaLogLineMax + 1];
    std::size_t at = 0;
    std::size_t nextReport = kNmeaProgressStep;
    while (at < size) {
        // The bytes need not end with a zero, so the search is bounded by the remaining size.
        // Without a line feed the rest of the data is the last line.
        const void* lf = std::memchr(bytes + at, '\n', size - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) : size;
        std::size_t length = end - at;
        if (length > 0 && bytes[at + length - 1] == '\r')
            --length;
        // Empty and overlong lines count here too, so that reported numbers match a text editor,
        // whereas m_lines counts just the lines given to the parser.
        ++lineNumber;
        if (length > 0 && length <= kNmeaLogLineMax) {
            // The copy gives the parser a zero-terminated line; the buffer has one byte more than
            // the longest accepted line for that zero.
            std::memcpy(line, bytes + at, length);
            line[length] = '\0';
            // The parser's result is read from its running totals, so both have to be noted before
            // the call.
            const int refused = m_parser->refusedSentences;
            const int sentences = m_parser->sentences;
            m_parser->ParseToFile(line, file, 0.0);
            ++m_lines;
            // The check for a sentence after other text runs only when the parser counted none in
            // this line. The increment stands last in the condition, so it happens for matching
            // lines alone, and its old value 0 picks out the first.
            if (m_parser->sentences == sentences && HoldsSentenceAfterText(std::string_view(line, length)) &&
                m_afterText++ == 0) {
                m_afterTextLine = static_cast<int>(lineNumber);
                m_afterTextSample = TextSample(std::string_view(line, length), 40);
            }
            if (m_parser->refusedSentences != refused) {
                m_refusals.Refuse(QString::fromStdString(m_parser->lastRefusalKind));
                if (firstRefused.isEmpty())
                    firstRefused = QStringLiteral("line %1: %2").arg(lineNumber).arg(
                        QString::fromStdString(m_parser->lastRefusal));
            }
            if (!m_parser->lastAddress.empty())
                Hold(m_parser->lastAddress, m_parser->lastTaken);
        }
        at = end + 1;
        if (m_progress && at >= nextReport) {
            nextReport = at + kNmeaProgressStep;
            if (!m_progress->Report(static_cast<double>(at) / static_cast<double>(size)))
                return -1;
        }
    }
    m_sentences = m_parser->sentences;
    if (m_refusals.Total() > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[NMEA-Import] %s (the first on %s).",
                  qUtf8Printable(m_refusals.Summary()), qUtf8Printable(firstRefused));
    for (std::size_t i = first; i < file->records.size(); ++i) {
        const CRawData* r = file->records[i];
        ++m_records;
        m_positions += r->type == RAWDATA_POSITION;
        // Bits 0x1 and 0x2 flag depthLo and depthHi, as the draft step below uses them. A depth
        // record with neither counts as a record but not as a depth.
        m_depths += r->type == RAWDATA_DEPTH && (r->flags & 0x3);
    }
    if (const QString content = ContentNote(); !content.isEmpty())
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[NMEA-Import] %s.", qUtf8Printable(content));
    if (m_draft != 0.0) {
        for (std::size_t i = first; i < file->records.size(); ++i) {
            CRawData* r = file->records[i];
            if (r->type != RAWDATA_DEPTH)
                continue;
            auto* depth = static_cast<CRawDataDepth*>(r);
            // Each depth is corrected only where its flag says it holds a value; the other field
            // is left untouched.
            if (depth->flags & 0x1)
                depth->depthLo += m_draft;
            if (depth->flags & 0x2)
                depth->depthHi += m_draft;
        }
    }
    if (m_progress && !m_progress->Report(1.0))
        return -1;
    return 0;
}
