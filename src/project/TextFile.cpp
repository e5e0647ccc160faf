#include "project/TextFile.h"

#include <QFile>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/NumberScan.h"

bool ReadTextFile(const QString& path, QByteArray& data)
{
    data.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        data.clear();
        return false;
    }
    // Zero bytes after the text, so that numbers can be read 16 bytes at once up to its end.
    data.append(QByteArray(bvscan::kReadAhead, '\0'));
    return true;
}

CTextLineReader::CTextLineReader(const QString& path) : m_file(path)
{
    m_open = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_size = m_open ? m_file.size() : 0;
    m_buffer.assign(kChunkBytes + bvscan::kReadAhead, '\0');
    m_end = !m_open;
}

void CTextLineReader::Refill()
{
    // What is left of the last line moves to the front; a buffer full of one line doubles.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_fill - m_pos);
        m_scan -= m_pos;
        m_fill -= m_pos;
        m_pos = 0;
    }
    std::size_t room = m_buffer.size() - bvscan::kReadAhead;
    if (m_fill == room) {
        room *= 2;
        m_buffer.resize(room + bvscan::kReadAhead);
    }
    const qint64 got = m_file.read(m_buffer.data() + m_fill, static_cast<qint64>(room - m_fill));
    if (got < 0) {
        m_failed = true;
        m_end = true;
    } else if (got == 0) {
        m_end = true;
    } else {
        m_fill += static_cast<std::size_t>(got);
    }
    std::memset(m_buffer.data() + m_fill, 0, bvscan::kReadAhead);
}

bool CTextLineReader::Next(std::string_view& line)
{
    for (;;) {
        if (m_failed)
            return false;
        const char* base = m_buffer.data();
        const char* lf = static_cast<const char*>(std::memchr(base + m_scan, '\n', m_fill - m_scan));
        if (!lf && m_end && m_pos < m_fill)
            lf = base + m_fill;   // the last line, without an end
        if (lf) {
            const char* start = base + m_pos;
            const char* content = lf;
            if (content > start && content[-1] == '\r')
                --content;
            line = std::string_view(start, static_cast<std::size_t>(content - start));
            m_pos = m_scan = std::min(m_fill, static_cast<std::size_t>(lf - base) + 1);
            ++m_lineNumber;
            return true;
        }
        if (m_end)
            return false;
        m_scan = m_fill;
        Refill();
    }
}

bool ReadTextLines(const QString& path, std::vector<QByteArray>& lines)
{
    lines.clear();
    CTextLineReader in(path);
    if (!in.IsOpen())
        return false;
    std::string_view line;
    while (in.Next(line))
        lines.emplace_back(line.data(), static_cast<qsizetype>(line.size()));
    if (in.Failed()) {
        lines.clear();
        return false;
    }
    return true;
}

bool SaveFileAtomic(const QString& path, const QByteArray& data)
{
    CAtomicTextFile file(path);
    file.Block() = data;
    return file.Commit();
}

CAtomicTextFile::CAtomicTextFile(const QString& path) : m_path(path), m_file(path)
{
    if (!m_file.File())
        m_why = m_file.Error();
}

void CAtomicTextFile::WriteBlock()
{
    // A block that falls short is seen at once, with its reason.
    if (m_why.isEmpty() && !m_block.isEmpty() &&
        std::fwrite(m_block.constData(), 1, static_cast<std::size_t>(m_block.size()), m_file.File()) !=
            static_cast<std::size_t>(m_block.size()))
        m_why = QString::fromLocal8Bit(std::strerror(errno));
    m_block.resize(0);
}

bool CAtomicTextFile::Commit()
{
    WriteBlock();
    if (m_why.isEmpty() && !m_file.Finish())
        m_why = m_file.Error();
    if (!m_why.isEmpty()) {
        m_file.Abandon();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Project] Failed to write file: [%s] (%s).", qUtf8Printable(m_path),
                  qUtf8Printable(m_why));
        return false;
    }
    return true;
}

void AppendFixed(QByteArray& out, double value, int decimals)
{
    // The text printf("%.*f") writes ("-0.000" included), so files compare equal to other writers.
    AppendFixedC(out, value, decimals);
}

int ScanDoubles(const char* p, const char* end, double* values, int max, const char** rest, const char* readable)
{
    if (!readable)
        readable = end;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    int n = 0;
    while (n < max) {
        while (p < end && blank(*p))
            ++p;
        if (p >= end)
            break;
        // Each number is a whole field (a blank or the end after it) and finite: "nan", "inf",
        // "1e999" and "-8.5abc" are no number, and reading stops before them.
        double v = 0.0;
        const char* plain = p;
        if (bvscan::ParsePlainDecimalAhead(plain, end, readable, v)) {
            if (plain < end && !blank(*plain))
                break;
            values[n++] = v;
            p = plain;
            continue;
        }
        const char* q = p;
        if (*q == '+')
            ++q;
        auto r = std::from_chars(q, end, v);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small gives zero or the nearest denormal, as strtod says; too large is no number.
            const std::string number(q, r.ptr);
            v = StrToDoubleC(number.c_str());
        } else if (r.ec != std::errc()) {
            break;
        }
        if (!std::isfinite(v) || (r.ptr < end && !blank(*r.ptr)))
            break;
        values[n++] = v;
        p = r.ptr;
    }
    if (rest)
        *rest = p;
    return n;
}
