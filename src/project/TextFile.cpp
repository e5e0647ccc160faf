#include "project/TextFile.h"

#include <QFile>
#include <charconv>
#include <cmath>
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

bool ReadTextLineViews(const QString& path, QByteArray& data, std::vector<std::string_view>& lines)
{
    lines.clear();
    if (!ReadTextFile(path, data))
        return false;
    const char* p = data.constData();
    const char* const end = TextEnd(data);
    std::string_view line;
    while (NextTextLine(p, end, line))
        lines.push_back(line);
    return true;
}

bool ReadTextLines(const QString& path, std::vector<QByteArray>& lines)
{
    lines.clear();
    QByteArray data;
    std::vector<std::string_view> views;
    if (!ReadTextLineViews(path, data, views))
        return false;
    lines.reserve(views.size());
    for (std::string_view v : views)
        lines.emplace_back(v.data(), static_cast<qsizetype>(v.size()));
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
    m_ok = m_file.open(QIODevice::WriteOnly);
}

void CAtomicTextFile::WriteBlock()
{
    if (m_ok && m_file.write(m_block) != m_block.size())
        m_ok = false;
    m_block.resize(0);
}

bool CAtomicTextFile::Commit()
{
    WriteBlock();
    if (!m_ok || !m_file.commit()) {
        if (m_file.isOpen())
            m_file.cancelWriting();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Project] Failed to write file: [%s] (%s).", qUtf8Printable(m_path),
                  qUtf8Printable(m_file.errorString()));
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
    int n = 0;
    while (n < max) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if (p >= end)
            break;
        double v = 0.0;
        const char* plain = p;
        if (bvscan::ParsePlainDecimalAhead(plain, end, readable, v)) {
            values[n++] = v;
            p = plain;
            continue;
        }
        const char* q = p;
        if (*q == '+')
            ++q;
        auto r = std::from_chars(q, end, v);
        if (r.ec == std::errc::result_out_of_range) {
            // Too large gives an infinity, too small a zero or the nearest denormal, as strtod says.
            const std::string number(q, r.ptr);
            v = StrToDoubleC(number.c_str());
        } else if (r.ec != std::errc()) {
            break;
        }
        values[n++] = v;
        p = r.ptr;
    }
    if (rest)
        *rest = p;
    return n;
}
