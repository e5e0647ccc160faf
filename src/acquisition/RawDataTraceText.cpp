/*
 * Collects the trace records of a raw data file into one byte array in memory, then hands it over
 * to be written in a single call. Walking the records moves the file's cursor.
 */
#include "acquisition/RawDataTraceText.h"

#include <QFile>
#include <cstdint>

#include "acquisition/RawData.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"

bool CRawDataTraceText::Write(CRawDataFile& file, const CCfg& cfg, const QString& path, QString* error)
{
    QByteArray text;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        // The cast below holds for trace records only, so the others must be skipped first.
        if (r->type != 9)
            continue;
        const auto* trace = static_cast<const CRawDataTrace*>(r);
        QString date, time;
        cfg.FormatDateShort(static_cast<std::int64_t>(r->time), date, false);
        cfg.FormatTimeMs(r->time, time, false);
        text += (date + QLatin1Char('|') + time + QLatin1Char('|')).toLocal8Bit();
        // A record without text still gets its line, ending after the second bar.
        if (trace->text)
            text += trace->text;
        text += "\r\n";
    }
    QString why;
    if (WriteWholeFile(path, text, &why))
        return true;
    // A caller that asks for the reason tells the failure itself.
    if (error)
        *error = why;
    else
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] The trace records could not be written to [%s] (%s).",
                  qUtf8Printable(path), qUtf8Printable(why));
    return false;
}
