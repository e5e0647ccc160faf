#include "acquisition/RawDataRecordLines.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "acquisition/RawDataFile.h"

CRecordLines::CRecordLines(const QString& path) : m_file(path)
{
    m_open = m_file.open(QIODevice::ReadOnly);
}

bool CRecordLines::Next(QByteArray& line)
{
    // The file is read in blocks of 1 MiB into one buffer and cut at its line ends here: a large
    // recording is compared line by line without a read call or an allocation per line. A line
    // longer than the buffer makes it grow.
    constexpr qsizetype kBlock = 1 << 20;
    while (m_open && !m_failed && !m_cut) {
        const char* from = m_buffer.constData() + m_at;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(m_end - m_at)));
        if (!lf) {
            if (m_atEnd) {
                if (m_at < m_end) {   // a last line without its line end
                    ++m_lineNumber;
                    m_cut = true;
                }
                return false;
            }
            // The part of a line left at the end moves to the front; the rest of the buffer is
            // filled.
            const qsizetype kept = m_end - m_at;
            if (m_buffer.size() < kept + kBlock)
                m_buffer.resize(kept + kBlock);
            std::memmove(m_buffer.data(), m_buffer.constData() + m_at, static_cast<std::size_t>(kept));
            m_at = 0;
            const qint64 read = m_file.read(m_buffer.data() + kept, m_buffer.size() - kept);
            if (read < 0) {
                m_failed = true;
                return false;
            }
            m_end = kept + read;
            m_atEnd = read == 0;
            continue;
        }
        ++m_lineNumber;
        const qsizetype length = lf + 1 - from;
        m_at += length;
        if (CRawDataFile::IsRecordLine(from, static_cast<std::size_t>(length))) {
            line.resize(length);
            std::memcpy(line.data(), from, static_cast<std::size_t>(length));
            return true;
        }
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

// The order of SRecordEntry's operator<=>, compared field by field without building an ordering.
bool EntryBefore(const SRecordEntry& a, const SRecordEntry& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    return a.line < b.line;
}

// Room for n entries; huge pages for a large recording's, as for its records (CRecordArena):
// making memory ready a 4 KiB page at a time would be most of what filling them costs.
void Reserve(std::vector<SRecordEntry>& entries, std::size_t n)
{
    entries.reserve(n);
#if defined(MADV_HUGEPAGE)
    const std::size_t bytes = entries.capacity() * sizeof(SRecordEntry);
    if (bytes < (std::size_t{8} << 20))
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(entries.data());
    const std::uintptr_t from = (at + page - 1) / page * page;
    const std::uintptr_t to = (at + bytes) / page * page;
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// Sorts entries as operator<=> orders them. The digests are spread evenly: a large list is first
// put in order of the top 16 bits of its digests (one pass, in place of most of a sort's passes
// over memory no cache holds), then each of the small groups that makes is sorted.
void SortEntries(std::vector<SRecordEntry>& entries)
{
    constexpr int kBits = 16;
    if (entries.size() < (std::size_t{1} << kBits)) {
        std::sort(entries.begin(), entries.end(), EntryBefore);
        return;
    }
    std::vector<std::size_t> start((std::size_t{1} << kBits) + 1, 0);
    for (const SRecordEntry& e : entries)
        ++start[(e.high >> (64 - kBits)) + 1];
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<SRecordEntry> sorted;
    Reserve(sorted, entries.size());
    sorted.resize(entries.size());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const SRecordEntry& e : entries)
        sorted[next[e.high >> (64 - kBits)]++] = e;
    for (std::size_t b = 0; b + 1 < start.size(); ++b)
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[b]),
                  sorted.begin() + static_cast<std::ptrdiff_t>(start[b + 1]), EntryBefore);
    entries.swap(sorted);
}

} // namespace

bool ReadRecordEntries(const QString& path, const QString& subject, std::vector<SRecordEntry>& entries, qint64& records,
                       QString& why)
{
    entries.clear();
    // Room for a record in every 32 bytes of the file (record lines are longer), so that a large
    // recording's entries are never moved as they come; what is not used is never touched.
    Reserve(entries, static_cast<std::size_t>(std::max<qint64>(0, QFileInfo(path).size()) / 32));
    if (!EachRecord(path, subject, records, why, [&entries](const SRecordEntry& e) { entries.push_back(e); }))
        return false;
    SortEntries(entries);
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
