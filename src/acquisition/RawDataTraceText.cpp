#include "acquisition/RawDataTraceText.h"

#include <QFile>
#include <cstdint>

#include "acquisition/RawData.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataTrace.h"
#include "geodesy/Cfg.h"

bool CRawDataTraceText::Write(CRawDataFile& file, const CCfg& cfg, const QString& path, QString* error)
{
    QFile out(path);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    bool ok = true;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        if (r->type != 9)
            continue;
        const auto* trace = static_cast<const CRawDataTrace*>(r);
        QString date, time;
        cfg.FormatDateShort(static_cast<std::int64_t>(r->time), date, false);
        cfg.FormatTimeMs(r->time, time, false);
        QByteArray line = (date + QLatin1Char('|') + time + QLatin1Char('|')).toLocal8Bit();
        if (trace->text)
            line += trace->text;
        line += "\r\n";
        ok = out.write(line) == line.size() && ok;
    }
    out.close();
    if (ok && out.error() == QFileDevice::NoError)
        return true;
    if (error)
        *error = out.error() != QFileDevice::NoError ? out.errorString() : QStringLiteral("not every line could be written");
    return false;
}
