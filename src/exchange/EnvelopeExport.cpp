/*
 * Turns the echo records of a BIN file into CSV lines, one per ping, with the chosen descriptive
 * columns ahead of the samples. Scan walks the file to find the ping total and the largest sample
 * count, ApplyRanges fits the range texts into those totals, and ExportFile walks the file again
 * and writes the lines inside the ranges. Both walks go through ReadEnvelopeRecord, so they number
 * the pings alike. The ranges count from 1 and must be set before ExportFile: the defaults (1 to
 * 0) select no ping.
 */
#include "exchange/EnvelopeExport.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"

namespace {

// The position of a name here is the case number in ExportFile's switch, so reordering or
// inserting names means changing the switch as well.
const char* const kEnvelopeColumns[] = {"Ping#", "Channel", "Date (short)", "Date (long)", "Time",
                                        "Z-Value", "Range (min)", "Range (max)", "Index (offset)",
                                        "Number of samples"};

// The match is exact, including case; -1 marks a token that keeps its place in the line but stays
// empty.
int EnvelopeColumn(const QString& token)
{
    for (int k = 0; k < 10; ++k)
        if (token == QLatin1String(kEnvelopeColumns[k]))
            return k;
    return -1;
}

QStringList EnvelopeTokens(const QString& fields)
{
    // A blank list has to give no tokens at all, because splitting an empty string would give one
    // empty token and with it a stray column. Empty parts inside a list are kept, so "Ping#,,Time"
    // is three columns.
    QStringList tokens;
    if (fields.trimmed().isEmpty())
        return tokens;
    for (const QString& part : fields.split(QLatin1Char(',')))
        tokens << part.trimmed();
    return tokens;
}

// One record of a BIN stream: its prefix, its echo header bytes and its samples (at most 3200,
// in host order). The stream is left at the start of the next record.
struct EnvelopeRecord {
    CBinRecordHeader prefix;
    unsigned char header[CEchoHeader::kSize];
    // May be larger than samples.size(), which is cut to the limit and to the payload.
    std::uint32_t declared = 0;   // sample count of the header
    std::vector<std::uint16_t> samples;
};

enum class EnvelopeRead { Record, End, TooMany };

// End stands for the end of the file as well as for a record that is cut short or too small for an
// echo header. With stopAtLarge a large record gives TooMany before its samples are read; the
// stream then stands inside that record, so the caller must stop reading.
EnvelopeRead ReadEnvelopeRecord(std::FILE* in, EnvelopeRecord& r, bool stopAtLarge)
{
    unsigned char prefix[CBinRecordHeader::kSize];
    if (std::fread(prefix, 1, sizeof prefix, in) != sizeof prefix)
        return EnvelopeRead::End;
    r.prefix = CBinRecordHeader::FromBytes(prefix);
    if (r.prefix.length < CEchoHeader::kSize || std::fread(r.header, 1, CEchoHeader::kSize, in) != CEchoHeader::kSize)
        return EnvelopeRead::End;
    r.declared = binrecord::Be16(r.header + 50);
    if (stopAtLarge && r.declared > CEnvelopeExport::kMaxSamples)
        return EnvelopeRead::TooMany;
    const std::uint32_t width = binrecord::Be16(r.header + 52) == 1 ? 1 : 2;
    // The sample count is bounded by what the payload can hold, not just by the header's claim.
    // With 1000 bytes after the echo header and two bytes per sample there is room for 500, so a
    // declared 800 is read as 500.
    const std::uint64_t room = (r.prefix.length - CEchoHeader::kSize) / width;
    const std::uint32_t count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>({r.declared, CEnvelopeExport::kMaxSamples, room}));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * width);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
        return EnvelopeRead::End;
    r.samples.resize(count);
    // One-byte samples move to the high byte to share the 16-bit scale: 0x12 becomes 0x1200.
    // Two-byte samples are stored big-endian.
    for (std::uint32_t k = 0; k < count; ++k)
        r.samples[k] = width == 1 ? static_cast<std::uint16_t>(bytes[k] << 8) : binrecord::Be16(&bytes[2 * k]);
    // The rest of the payload (samples beyond those read) is passed over.
    const std::uint64_t rest = r.prefix.length - CEchoHeader::kSize - bytes.size();
    // Skipping by the prefix's length keeps the next prefix in step even when samples were left
    // unread.
    if (rest > 0 && fseeko(in, static_cast<off_t>(rest), SEEK_CUR) != 0)
        return EnvelopeRead::End;
    return EnvelopeRead::Record;
}

// Clamps to 1..total: with a total of 1200, 5000 becomes 1200 and 0 becomes 1. A total of 0 still
// gives 1.
std::uint32_t EnvelopeBound(std::uint32_t value, std::uint32_t total)
{
    if (value > total)
        value = total;
    return value == 0 ? 1 : value;
}

} // namespace

bool CEnvelopeExport::Scan(const QString& binPath, std::uint32_t& pings, std::uint32_t& largestSamples)
{
    std::FILE* in = std::fopen(QFile::encodeName(binPath).constData(), "rb");
    if (!in)
        return false;
    // One record object serves the whole walk, so its sample buffer is reused.
    EnvelopeRecord r;
    for (;;) {
        const EnvelopeRead read = ReadEnvelopeRecord(in, r, true);
        if (read == EnvelopeRead::TooMany) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[Export-Envelope] Failed to process raw data file, the current limit is 3200 samples.");
            break;
        }
        if (read != EnvelopeRead::Record)
            break;
        // The totals are added to what the caller passes in, so both must start at 0 unless
        // several files are to be counted together.
        ++pings;
        largestSamples = std::max(largestSamples, r.declared);
    }
    std::fclose(in);
    return true;
}

void CEnvelopeExport::ApplyRanges(QString& pingMinText, QString& pingMaxText, QString& sampleMinText,
                                  QString& sampleMaxText, std::uint32_t pingTotal, std::uint32_t largestSamples,
                                  std::uint32_t& pingMin, std::uint32_t& pingMax, std::uint32_t& sampleMin,
                                  std::uint32_t& sampleMax)
{
    // Text that is not a number counts as 0, which EnvelopeBound then raises to 1; an empty upper
    // bound therefore means 1, not the total.
    const auto parse = [](const QString& text) {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        return ok ? static_cast<std::uint32_t>(v) : 0u;
    };
    pingMin = EnvelopeBound(parse(pingMinText), pingTotal);
    pingMax = EnvelopeBound(parse(pingMaxText), pingTotal);
    sampleMin = EnvelopeBound(parse(sampleMinText), largestSamples);
    sampleMax = EnvelopeBound(parse(sampleMaxText), largestSamples);
    // Swapping comes after clamping: "500" to "20" with 300 pings becomes 300 to 20, then 20 to
    // 300.
    if (pingMin > pingMax)
        std::swap(pingMin, pingMax);
    if (sampleMin > sampleMax)
        std::swap(sampleMin, sampleMax);
    pingMinText = QString::number(pingMin);
    pingMaxText = QString::number(pingMax);
    sampleMinText = QString::number(sampleMin);
    sampleMaxText = QString::number(sampleMax);
}

QString CEnvelopeExport::OutputPath(const QString& folder, const CRawDataFile& file)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + file.name + QStringLiteral("_Envelope.csv");
}

QString CEnvelopeExport::HeaderLine() const
{
    QStringList names;
    // An unknown token gets an empty name instead of being dropped, so the names stay above their
    // values. The sample columns have no names.
    for (const QString& token : EnvelopeTokens(fields))
        names << (EnvelopeColumn(token) >= 0 ? token : QString());
    return names.join(QLatin1Char(','));
}

long CEnvelopeExport::ExportFile(const QString& binPath, const QString& csvPath)
{
    m_error.clear();
    std::FILE* in = std::fopen(QFile::encodeName(binPath).constData(), "rb");
    if (!in) {
        m_error = QStringLiteral("it does not contain echo envelope data");
        return -1;
    }
    CWholeFileStream out(csvPath);
    if (!out.File()) {
        std::fclose(in);
        m_error = QStringLiteral("the CSV file could not be opened (%1; do you have write privileges for this folder?)")
                      .arg(out.Error());
        return -1;
    }
    // Every block written is checked: one that falls short is seen at once, with its reason.
    QString why;
    // Keeps the first failure's reason and writes nothing after it; an empty block is no error.
    const auto put = [&](const QByteArray& block) {
        if (why.isEmpty() && !block.isEmpty() &&
            std::fwrite(block.constData(), 1, static_cast<std::size_t>(block.size()), out.File()) !=
                static_cast<std::size_t>(block.size()))
            why = QString::fromLocal8Bit(std::strerror(errno));
        return why.isEmpty();
    };
    const QStringList tokens = EnvelopeTokens(fields);
    std::vector<int> columns;
    for (const QString& token : tokens)
        columns.push_back(EnvelopeColumn(token));
    QByteArray text;
    if (!tokens.isEmpty())
        text += HeaderLine().toUtf8() + "\r\n";
    long written = 0;
    std::uint32_t ping = 0;
    EnvelopeRecord r;
    QString scratch;
    char number[64];
    bool writeFailed = false;
    // Large records do not stop the export as they stop Scan; they are cut to 3200 samples.
    while (ReadEnvelopeRecord(in, r, false) == EnvelopeRead::Record) {
        // Counted before the range test, so a ping keeps its number in the file whatever range is
        // exported.
        ++ping;
        if (ping < pingMin || ping > pingMax)
            continue;
        const unsigned char* h = r.header;
        const double time = r.prefix.time1;
        for (int column : columns) {
            switch (column) {
            case 0: text += QByteArray::number(ping); break;
            case 1: text += QByteArray::number(ChannelFromCode(static_cast<char>(h[5]))); break;
            case 2:
                if (cfg)
                    text += cfg->FormatDateShort(static_cast<std::int64_t>(time), scratch, true).toUtf8();
                break;
            case 3:
                if (cfg)
                    text += cfg->FormatDateLong(static_cast<std::int64_t>(time), scratch, true).toUtf8();
                break;
            case 4:
                if (cfg)
                    text += cfg->FormatTimeMs(time, scratch, true).toUtf8();
                break;
            case 5:
                // The stored value is in hundredths: 1234 is written as 12.340.
                std::snprintf(number, sizeof number, "%.3lf", binrecord::Be32(h + 18) / 100.0);
                text += number;
                break;
            case 6:
            case 8:
                // The start of the sampled window, which is also the offset of its first sample.
                std::snprintf(number, sizeof number, "%.3lf", binrecord::ReadWindow(h).start);
                text += number;
                break;
            case 7:
                std::snprintf(number, sizeof number, "%.3lf", binrecord::ReadWindow(h).end);
                text += number;
                break;
            // Counts the samples read from the record, not those inside the exported range.
            case 9: text += QByteArray::number(static_cast<qulonglong>(r.samples.size())); break;
            default: break;
            }
            text += ',';
        }
        const std::uint32_t count = static_cast<std::uint32_t>(r.samples.size());
        for (std::uint32_t i = sampleMin; i <= sampleMax && i != 0; ++i) {
            // A record shorter than the range ends its line early and is not padded.
            if (i > count)
                break;
            const std::uint16_t sample = r.samples[i - 1];
            if (hexSamples) {
                // 4369 is 65535 / 15, so the full 16-bit range maps to one digit: 8738 gives 2 and
                // 65535 gives f.
                std::snprintf(number, sizeof number, "%01x", static_cast<unsigned>(sample / 4369));
                text += number;
            } else {
                text += QByteArray::number(sample);
                if (i != sampleMax)
                    text += ',';
            }
            if (i == 0xFFFFFFFFu)
                break;
        }
        text += "\r\n";
        ++written;
        // Lines are gathered and written in blocks of about 1 MiB, which bounds the memory used on
        // long files.
        if (text.size() > (1 << 20)) {
            if (!put(text)) {
                writeFailed = true;
                break;
            }
            text.clear();
        }
    }
    std::fclose(in);
    // The remaining lines must be written before Finish, and Finish is skipped after any failed
    // write.
    if (!writeFailed && put(text) && !out.Finish())
        why = out.Error();
    if (!why.isEmpty()) {
        out.Abandon();
        m_error = QStringLiteral("the CSV file could not be written completely (%1)").arg(why);
        return -1;
    }
    return written;
}
