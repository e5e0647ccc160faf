// The trace records of a raw data file as text: only trace records, in file order, each on its own
// CR LF line with the local date and time before the text, whose bytes pass unchanged.
#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <ctime>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/RawDataTraceText.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

TEST(RawDataTraceText, OneLinePerTraceRecordWithItsLocalTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    setenv("TZ", "Europe/Amsterdam", 1);
    tzset();
    CConfiguration config;
    CCfg cfg;
    cfg.SetConfiguration(&config);
    CRawDataFile file;
    const char* texts[] = {"$GPGGA,1|2|3*00", "caf\xe9 \x01"};
    double time = 1700000000.25;
    for (const char* text : texts) {
        auto* trace = new CRawDataTrace;
        trace->time = time;
        ASSERT_TRUE(trace->SetText(text));
        file.AddRecord(trace);
        auto* position = new CRawDataPosition;
        position->time = time + 0.5;
        file.AddRecord(position);
        time += 3600.5;
    }
    auto* empty = new CRawDataTrace;
    empty->time = time;
    file.AddRecord(empty);

    const QString path = bvtest::NewTempFolder(QStringLiteral("trace-text")) + QStringLiteral("/trace.txt");
    ASSERT_TRUE(CRawDataTraceText::Write(file, cfg, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    auto prefix = [&cfg](double t) {
        QString date, clock;
        cfg.FormatDateShort(static_cast<std::int64_t>(t), date, false);
        cfg.FormatTimeMs(t, clock, false);
        return (date + QLatin1Char('|') + clock + QLatin1Char('|')).toLocal8Bit();
    };
    const double t0 = 1700000000.25, t1 = t0 + 3600.5, t2 = t1 + 3600.5;
    EXPECT_FALSE(prefix(t0).startsWith('|')) << "the date is there";
    EXPECT_EQ(text, prefix(t0) + "$GPGGA,1|2|3*00\r\n" + prefix(t1) + "caf\xe9 \x01\r\n" + prefix(t2) + "\r\n");

    EXPECT_FALSE(CRawDataTraceText::Write(file, cfg, bvtest::NewTempFolder(QStringLiteral("trace-text")) + QStringLiteral("/missing/trace.txt")));
    // On a full disk (a file-size limit) the file that was there stays, and the failure is told.
    {
        bvtest::CLogCapture log;
        bool written = true;
        {
            bvtest::CFileSizeLimit limit(40);
            ASSERT_TRUE(limit.IsActive());
            written = CRawDataTraceText::Write(file, cfg, path);
        }
        EXPECT_FALSE(written);
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), text);
        EXPECT_EQ(log.Texts(LOG_ERROR),
                  QStringList{QStringLiteral("[Survey] The trace records could not be written to [%1] (File too large).").arg(path)});
    }
    if (oldTz.isEmpty())
        unsetenv("TZ");
    else
        setenv("TZ", oldTz.constData(), 1);
    tzset();
}
