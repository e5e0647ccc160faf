#include "project/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <charconv>
#include <cmath>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

bool ReadTextLines(const QString& path, std::vector<QByteArray>& lines)
{
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        qsizetype stop = end;
        if (stop > start && data[stop - 1] == '\r')
            --stop;
        lines.push_back(data.mid(start, stop - start));
        start = end + 1;
    }
    return true;
}

bool SaveFileAtomic(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Project] Failed to write file: [%s] (%s).", qUtf8Printable(path),
                  qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

void AppendFixed(QByteArray& out, double value, int decimals)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        out.append(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
        return;
    }
    // "-0.000" is written as printf writes it, so files compare equal to other writers.
    out.append(buf, r.ptr - buf);
}

int ScanDoubles(const char* p, const char* end, double* values, int max, const char** rest)
{
    int n = 0;
    while (n < max) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if (p >= end)
            break;
        const char* q = p;
        if (*q == '+')
            ++q;
        double v = 0.0;
        auto r = std::from_chars(q, end, v);
        if (r.ec == std::errc::result_out_of_range)
            v = (*q == '-') ? -HUGE_VAL : HUGE_VAL;
        else if (r.ec != std::errc())
            break;
        values[n++] = v;
        p = r.ptr;
    }
    if (rest)
        *rest = p;
    return n;
}
