#include "acquisition/RawDataRecordLines.h"

#include <QHash>
#include <algorithm>

#include "acquisition/RawDataFile.h"

CRecordLines::CRecordLines(const QString& path) : m_file(path)
{
    m_open = m_file.open(QIODevice::ReadOnly);
}

bool CRecordLines::Next(QByteArray& line)
{
    while (m_open && !m_file.atEnd()) {
        line = m_file.readLine();
        if (line.isEmpty()) {
            m_failed = true;
            return false;
        }
        ++m_lineNumber;
        if (!line.endsWith('\n')) {
            m_cut = true;
            return false;
        }
        if (CRawDataFile::IsRecordLine(line.constData(), static_cast<std::size_t>(line.size())))
            return true;
    }
    return false;
}

namespace {

// The bytes of a record line without its line end.
QByteArrayView Bare(const QByteArray& line)
{
    qsizetype length = line.size();
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    return QByteArrayView(line.constData(), length);
}

// Reads the record lines of path, each that tells what the file holds given to take; false with
// the reason when the file cannot be read to its end.
template <class Take>
bool EachRecord(const QString& path, const QString& subject, qint64& records, QString& why, Take take)
{
    records = 0;
    CRecordLines lines(path);
    if (!lines.IsOpen()) {
        why = QStringLiteral("%1 cannot be read: %2").arg(subject, lines.Error());
        return false;
    }
    QByteArray line;
    while (lines.Next(line)) {
        ++records;
        const QByteArrayView bare = Bare(line);
        if (CRawDataFile::IsDepthStartMarkerLine(bare.data(), static_cast<std::size_t>(bare.size())))
            continue;
        // Two digests with seeds of their own: 128 bits, so that two different records are not
        // taken for one in any recording there is.
        take(SRecordEntry{qHash(bare, 0x5bd1e9955bd1e995ull), qHash(bare, 0x9e3779b97f4a7c15ull), lines.LineNumber()});
    }
    if (lines.Failed()) {
        why = QStringLiteral("%1 cannot be read to its end: %2").arg(subject, lines.Error());
        return false;
    }
    return true;
}

bool SameRecord(const SRecordEntry& a, const SRecordEntry& b)
{
    return a.high == b.high && a.low == b.low;
}

} // namespace

bool ReadRecordEntries(const QString& path, const QString& subject, std::vector<SRecordEntry>& entries, qint64& records,
                       QString& why)
{
    entries.clear();
    if (!EachRecord(path, subject, records, why, [&entries](const SRecordEntry& e) { entries.push_back(e); }))
        return false;
    std::sort(entries.begin(), entries.end());
    return true;
}

bool StrikeHeldBy(std::vector<SRecordEntry>& entries, const QString& path, const QString& subject, qint64& records,
                  QString& why)
{
    std::vector<bool> struck(entries.size(), false);
    // Per record, the next entry of it not struck yet (entries of a record stand together).
    const bool read = EachRecord(path, subject, records, why, [&](const SRecordEntry& e) {
        auto at = std::lower_bound(entries.begin(), entries.end(), SRecordEntry{e.high, e.low, 0});
        while (at != entries.end() && SameRecord(*at, e) && struck[static_cast<std::size_t>(at - entries.begin())])
            ++at;
        if (at != entries.end() && SameRecord(*at, e))
            struck[static_cast<std::size_t>(at - entries.begin())] = true;
    });
    if (!read)
        return false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!struck[i])
            entries[kept++] = entries[i];
    entries.resize(kept);
    return true;
}

qint64 RecordLineCount(const QString& path)
{
    CRecordLines lines(path);
    QByteArray line;
    qint64 n = 0;
    while (lines.Next(line))
        ++n;
    return lines.Failed() ? -1 : n;
}

qint64 EntriesLacking(const std::vector<SRecordEntry>& of, const std::vector<SRecordEntry>& in)
{
    // Both sorted by digest: one walk through each, an entry of 'of' matched by the next unmatched
    // entry of 'in' of its record.
    qint64 lacking = 0;
    auto held = in.begin();
    for (const SRecordEntry& e : of) {
        while (held != in.end() && (held->high < e.high || (held->high == e.high && held->low < e.low)))
            ++held;
        if (held != in.end() && SameRecord(*held, e))
            ++held;
        else
            ++lacking;
    }
    return lacking;
}

SHeld RecordsHeld(const QString& part, const QString& whole, const QString& wholeName)
{
    SHeld held;
    std::vector<SRecordEntry> lacking;
    if (!ReadRecordEntries(part, QStringLiteral("it"), lacking, held.records, held.why))
        return held;
    std::vector<SRecordEntry> all = lacking;
    if (!StrikeHeldBy(lacking, whole, wholeName, held.rescued, held.why))
        return held;
    if (lacking.empty()) {
        held.whole = true;
        return held;
    }
    // The first of its lines that the other file lacks, and whether it holds that record fewer
    // times or not at all.
    const auto first = std::min_element(lacking.begin(), lacking.end(),
                                        [](const SRecordEntry& a, const SRecordEntry& b) { return a.line < b.line; });
    const auto alike = std::lower_bound(all.begin(), all.end(), SRecordEntry{first->high, first->low, 0});
    const qint64 times = std::count_if(alike, all.end(), [&](const SRecordEntry& e) { return SameRecord(e, *first); });
    const qint64 missing =
        std::count_if(lacking.begin(), lacking.end(), [&](const SRecordEntry& e) { return SameRecord(e, *first); });
    held.why = missing < times
        ? QStringLiteral("its record at line %1 stands in it more often than in %2").arg(first->line).arg(wholeName)
        : QStringLiteral("its record at line %1 is not among %2's records").arg(first->line).arg(wholeName);
    return held;
}

bool BeginningOf(const QString& part, const QString& whole)
{
    QFile first(part);
    QFile second(whole);
    if (first.size() > second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray block = first.read(1 << 20);
        if (block.isEmpty() || second.read(block.size()) != block)
            return false;
    }
    return true;
}
