/*
 * Turns a stream of echo records into echogram columns in stages that ReadBinColumns joins:
 * CBinReader cuts out a record, CEchoTimeBase gives the ping its time, and ConvertEchoHeader
 * brings the lengths into the project's unit. The reader keeps its unread bytes between m_begin
 * and m_end, and the stream itself stands at the byte after m_end. Reader and time base both carry
 * state from one record to the next, so one of each serves a whole stream, in file order.
 */
#include "echogram/EchoBin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/RawData.h"
#include "acquisition/RawDataFile.h"
#include "echogram/EchoGramColumn.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

// Bytes the BIN reader asks of the stream at a time.
constexpr std::size_t kBinReadBlock = 1u << 20;

} // namespace

void ConvertEchoHeader(const CEchoHeader& h, int verticalUnit, CEchoGramColumn& column)
{
    const bool feet = h.depthUnit == 'F';
    const bool metreProject = verticalUnit == 9001;
    // Depth and draft are counts of tenths of a foot or of centimetres, while the window start and
    // end already come in whole units of the block.
    const double s = feet ? 0.1 : 0.01;
    const double R = h.WindowEnd();
    double range = R;
    double depth = h.depth * s;
    double draft = h.draft * s;
    double offset = h.WindowStart();
    double stretch = 0.0;
    // Every length of the block is converted alike: the window start too, which the samples are
    // placed from (a delayed window in the block's unit would put every echo at another depth).
    if (feet && metreProject) {
        // Rounding makes the range longer than the real window, and stretch keeps the ratio so
        // that SampleAtDepth can allow for it. A 50 ft window is 15.24 m, rounded up to 20, which
        // gives a stretch of about 1.312. When the units agree, stretch stays 0, which
        // SampleAtDepth reads as 1.
        range = RoundUpToStep(R * 0.3048, 10);
        stretch = R != 0.0 ? range / 0.3048 / R : 0.0;
        depth *= 0.3048;
        draft *= 0.3048;
        offset *= 0.3048;
    } else if (!feet && !metreProject) {
        range = RoundUpToStep(R / 0.3048, 10);
        stretch = R != 0.0 ? range * 0.3048 / R : 0.0;
        depth /= 0.3048;
        draft /= 0.3048;
        offset /= 0.3048;
    }
    column.range = range;
    column.depth = depth;
    column.draft = draft;
    column.stretch = stretch;
    column.offset = offset;
    column.channel = static_cast<std::uint16_t>(h.ChannelCode());
}

void ReadSamples(const unsigned char* bytes, const CEchoHeader& header, CEchoGramColumn& column)
{
    std::uint16_t* out = column.Samples();
    if (!out)
        return;
    // The smaller count wins, so a column with less room than the header announces is not overrun.
    const std::uint32_t n = std::min<std::uint32_t>(header.sampleCount, column.count);
    if (header.bytesPerSample == 2) {
        for (std::uint32_t i = 0; i < n; ++i)
            out[i] = binrecord::Be16(bytes + 2 * i);
    } else {
        // A byte of 0x7F becomes 0x7F00, which puts both sample widths on the same 16-bit scale.
        for (std::uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint16_t>(bytes[i] << 8);
    }
}

bool CBinReader::Have(std::size_t count)
{
    if (m_end - m_begin >= count)
        return true;
    // Moving the unread bytes to the front leaves room to append. This and the resize below
    // invalidate pointers taken into the buffer earlier, so callers must fetch them again after
    // each call.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() < std::max(count, kBinReadBlock))
        m_buffer.resize(std::max(count, kBinReadBlock));
    // A read may deliver less than was asked, hence the loop. Bytes beyond count stay buffered for
    // later records.
    while (m_end < count) {
        const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_stream);
        if (got == 0)
            return false;
        m_end += got;
    }
    return true;
}

bool CBinReader::Pass(std::uint64_t count)
{
    const std::size_t buffered = m_end - m_begin;
    if (count <= buffered) {
        m_begin += static_cast<std::size_t>(count);
        return true;
    }
    // The stream is already past the buffered bytes, so only the rest is sought: passing 5000
    // bytes with 2000 buffered moves it by 3000.
    m_begin = m_end = 0;
    // Seeking past the end is allowed by fseek; the next read then meets the end.
    return std::fseek(m_stream, static_cast<long>(count - buffered), SEEK_CUR) == 0;
}

CBinReader::Result CBinReader::Next(CBinRecordHeader& prefix, CEchoHeader& header,
                                    std::unique_ptr<CEchoGramColumn>& column)
{
    column.reset();
    if (!m_stream)
        return Result::End;
    constexpr std::size_t kHead = CBinRecordHeader::kSize + CEchoHeader::kSize;
    if (!Have(kHead))
        return Result::End;
    const unsigned char* head = m_buffer.data() + m_begin;
    // Both headers are taken out of the buffer before the next Have call, which may move the bytes
    // that head points to.
    prefix = CBinRecordHeader::FromBytes(head);
    header = CEchoHeader::FromBytes(head + CBinRecordHeader::kSize);
    m_begin += kHead;
    // The width is checked before the record length is computed from it, as a wrong length would
    // lose the start of the next record.
    if (header.bytesPerSample != 1 && header.bytesPerSample != 2)
        return Result::BadWidth;
    const std::size_t bytes = static_cast<std::size_t>(header.sampleCount) * header.bytesPerSample;
    if (header.sampleCount > CEchoGramColumn::kMaxSamples)
        return Pass(bytes) ? Result::Skipped : Result::End;
    if (!Have(bytes))
        return Result::End;
    auto fresh = std::make_unique<CEchoGramColumn>();
    if (!fresh->AllocSamples(header.sampleCount))
        return Result::End;
    ReadSamples(m_buffer.data() + m_begin, header, *fresh);
    m_begin += bytes;
    column = std::move(fresh);
    return Result::Ping;
}

CEchoTimeBase::CEchoTimeBase(const CRawDataFile* file)
{
    if (!file)
        return;
    // The first match in record order is taken, which need not be the earliest time.
    for (const CRawData* r : file->records) {
        if (r && r->type == RAWDATA_DEPTH && r->time > 0.0) {
            m_firstDepthTime = r->time;
            m_haveDepth = true;
            break;
        }
    }
}

double CEchoTimeBase::TimeOf(const CBinRecordHeader& prefix, const CEchoHeader& header)
{
    // Such a ping keeps its prefix time and leaves the base unfixed for a later one.
    if (!header.HasTimeOfDay())
        return prefix.time1;
    const double seconds = header.timeOfDay / 1000.0;
    // With a first depth at 1000 s and a first ping at 36000 s of the day, the base is -35000, and
    // a ping at 36000.5 s lands on 1000.5.
    if (!m_fixed) {
        // Without a depth record the first ping keeps its own time and the others follow it.
        m_base = (m_haveDepth ? m_firstDepthTime : prefix.time1) - seconds;
        m_fixed = true;
    }
    return seconds + m_base;
}

int ReadBinColumns(std::FILE* stream, const QString& path, const CRawDataFile* file, int channel, int verticalUnit,
                   const std::function<void(std::unique_ptr<CEchoGramColumn>)>& take)
{
    CBinReader reader(stream);
    CEchoTimeBase timeBase(file);
    CBinRecordHeader prefix;
    CEchoHeader header;
    std::unique_ptr<CEchoGramColumn> column;
    int taken = 0;
    for (;;) {
        const CBinReader::Result result = reader.Next(prefix, header, column);
        if (result == CBinReader::Result::End)
            break;
        if (result == CBinReader::Result::BadWidth) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                      "[EchoGram] Stopped reading binary file [%s]: a record has %u bytes per sample.",
                      qUtf8Printable(path), static_cast<unsigned>(header.bytesPerSample));
            return -1;
        }
        if (result == CBinReader::Result::Skipped)
            continue;
        // The time is asked for before the channel is tested, so a ping of another channel can fix
        // the base. Moving this below the test could shift the whole echogram.
        column->time = timeBase.TimeOf(prefix, header);
        ConvertEchoHeader(header, verticalUnit, *column);
        // The channel is known only once ConvertEchoHeader has set it.
        if (column->channel == channel) {
            take(std::move(column));
            ++taken;
        }
    }
    return taken;
}
