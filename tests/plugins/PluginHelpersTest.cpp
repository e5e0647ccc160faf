// The helpers every plug-in compiles in: device parameters, field splitting, error texts,
// checksums and the "ET" depth line.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <cmath>
#include <string>

#include "foundation/AppServices.h"
#include "framework/PluginApp.h"
#include "framework/PluginHelpers.h"
#include "support/TestSupport.h"
#include "foundation/TraceLog.h"
#include "platform/Clock.h"

namespace {

TEST(PluginParameters, GetMatchesWholeKeys)
{
    struct Case {
        const char* parameters;
        const char* key;
        const char* def;
        const char* separators;
        const char* expected;
    } cases[] = {
        {"mode=1;protocol=0A;", "protocol", "", "", "0A"},
        {"mode=1; protocol = 0A ;", "protocol", "", "", "0A"},
        // A key is never matched as the prefix of a longer one.
        {"protocolX=5;", "protocol", "none", "", "none"},
        {"PortA=3;Port=7;", "Port", "", "", "7"},
        {"HostPortA=1;", "PortA", "d", "", "d"},
        {"Port=1;", "port", "d", "", "d"},
        {"", "protocol", "d", "", "d"},
        {"a=1", "", "d", "", "d"},
        // The value is the text after the token's last "=".
        {"url=a=b;", "url", "", "", "b"},
        {"a=1,b=2", "b", "", ",", "2"},
        {";;a=1;;b=2", "b", "", "", "2"},
        {"a=;", "a", "d", "", ""},
    };
    for (const Case& c : cases) {
        QString value = QStringLiteral("stale");
        const QString& result = GetParameter(QString::fromLatin1(c.parameters), value, QString::fromLatin1(c.key),
                                             QString::fromLatin1(c.def), QString::fromLatin1(c.separators));
        EXPECT_EQ(result, QString::fromLatin1(c.expected)) << c.parameters << " / " << c.key;
        EXPECT_EQ(&result, &value);
    }
}

TEST(PluginParameters, SetChangesOnlyTheKeyAndKeepsSeparators)
{
    struct Case {
        const char* before;
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"", "protocol", "03", "protocol=03;"},
        {"protocol=0A;units=1;", "protocol", "03", "protocol=03;units=1;"},
        {"units=1;protocol=0A;", "protocol", "03", "units=1;protocol=03;"},
        // Neighbouring keys that contain the key are left alone.
        {"HostPortA=1;PortA=1;", "PortA", "2", "HostPortA=1;PortA=2;"},
        {"PortAB=1;", "PortA", "2", "PortAB=1;PortA=2;"},
        // A string without a final separator gets one before the new token.
        {"a=1", "b", "2", "a=1;b=2;"},
        {"  a=1;  ", "b", "2", "a=1;b=2;"},
        {"a=1;", "", "2", "a=1;"},
    };
    for (const Case& c : cases) {
        QString parameters = QString::fromLatin1(c.before);
        SetParameter(parameters, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(parameters, QString::fromLatin1(c.expected)) << c.before << " / " << c.key;
    }
    // What SetParameter writes, GetParameter reads back.
    QString parameters = QStringLiteral("Host=sonar;HostPort=4001;");
    SetParameter(parameters, QStringLiteral("Port"), QStringLiteral("5"));
    QString value;
    EXPECT_EQ(GetParameter(parameters, value, QStringLiteral("Port")), QStringLiteral("5"));
    EXPECT_EQ(GetParameter(parameters, value, QStringLiteral("HostPort")), QStringLiteral("4001"));
    EXPECT_EQ(GetParameter(parameters, value, QStringLiteral("Host")), QStringLiteral("sonar"));
}

TEST(PluginParameters, NumbersWithDefaults)
{
    const QString p = QStringLiteral("rate=12;scale=0.0004;letter=x;empty=;neg=-3.5e2;");
    EXPECT_EQ(GetParameterInt(p, QStringLiteral("rate"), 99), 12);
    EXPECT_EQ(GetParameterInt(p, QStringLiteral("letter"), 99), 0);
    EXPECT_EQ(GetParameterInt(p, QStringLiteral("empty"), 99), 99);
    EXPECT_EQ(GetParameterInt(p, QStringLiteral("missing"), 99), 99);
    EXPECT_EQ(GetParameterInt(p, QStringLiteral("ra"), 99), 99);
    EXPECT_DOUBLE_EQ(GetParameterDouble(p, QStringLiteral("scale"), 1.0), 0.0004);
    EXPECT_DOUBLE_EQ(GetParameterDouble(p, QStringLiteral("neg"), 1.0), -350.0);
    EXPECT_DOUBLE_EQ(GetParameterDouble(p, QStringLiteral("missing"), 1.5), 1.5);
}

TEST(PluginParameters, NumbersKeepAPointUnderADecimalCommaLocale)
{
    // A host built on Qt runs with the user's locale; the parameter string always holds points.
    bvtest::CDecimalCommaLocale german;
    BV_REQUIRE_DECIMAL_COMMA(german);
    const QString p = QStringLiteral("scale=0.5;offset=-12.25;");
    const double scale = GetParameterDouble(p, QStringLiteral("scale"), 1.0);
    const double offset = GetParameterDouble(p, QStringLiteral("offset"), 1.0);
    german.Restore();
    EXPECT_DOUBLE_EQ(scale, 0.5);
    EXPECT_DOUBLE_EQ(offset, -12.25);
}

TEST(PluginSplitString, FieldCounts)
{
    struct Case {
        const char* text;
        int count;
        const char* last;
    } cases[] = {
        {"", 0, nullptr},
        {"a", 1, "a"},
        {"a,b", 2, "b"},
        {"a,b,", 2, "b"},
        {"a,,", 3, ""},
        {",", 2, ""},
        {",a", 2, "a"},
        {"a,,b", 3, "b"},
        {"$GPHDT,123.4,T*1B\r\nrest", 3, "T*1B"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        int count = -1;
        char** fields = SplitString(text.data(), &count);
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(fields[count], nullptr);
        if (c.last) {
            ASSERT_GT(count, 0);
            EXPECT_STREQ(fields[count - 1], c.last) << c.text;
        }
        FreeSplitString(fields);
    }
}

TEST(PluginSentenceChecksum, Cases)
{
    EXPECT_EQ(IsSentenceChecksumValid(QStringLiteral("$GPHDT,,T*1B")), 1);
    EXPECT_EQ(IsSentenceChecksumValid(QStringLiteral("$GPHDT,,T*1C")), 0);
    EXPECT_EQ(IsSentenceChecksumValid(QStringLiteral("$GPHDT,123.4,T")), 1);
    EXPECT_EQ(IsSentenceChecksumValid(QStringLiteral("$A*00")), 0);
    EXPECT_EQ(IsSentenceChecksumValid(QStringLiteral("$AB*03")), 1);
    EXPECT_EQ(IsSentenceChecksumValid(QString()), 0);
}

TEST(PluginSentenceChecksum, RecordedReceiverLog)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("nmea/hemi.log"));
    BV_REQUIRE_SHARED_DATA(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int checked = 0;
    while (!f.atEnd()) {
        QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString sentence = QString::fromLatin1(line);
        EXPECT_EQ(IsSentenceChecksumValid(sentence), 1) << line.constData();
        // One changed character breaks the sum.
        QString changed = sentence;
        changed[1] = changed[1] == QLatin1Char('G') ? QLatin1Char('H') : QLatin1Char('G');
        EXPECT_EQ(IsSentenceChecksumValid(changed), 0) << line.constData();
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(PluginEtDepthLine, Cases)
{
    struct Case {
        const char* line;
        double low;
        double high;
        int lowValid;
        int highValid;
        int mark;
    } cases[] = {
        {"xetXL 01234 xx", 12.34, 0.0, 1, 0, 0},
        {"xetXH 01234 xx", 0.0, 12.34, 0, 1, 0},
        {"FetOL 01234 xx", 0.0, 0.0, 0, 0, 1},
        {"xetEH 01234 xx", 0.0, 0.0, 0, 0, 0},
        // Upper-case "ET": tenths of feet.
        {"xETXL 00100 xx", 100.0 / 10.0 * 0.3048, 0.0, 1, 0, 0},
        {"xetXB 01000 02000", 20.0, 10.0, 1, 1, 0},
        {"xetEB 01000 02000", 20.0, 0.0, 1, 0, 0},
        {"xetOB 01000 02000", 0.0, 10.0, 0, 1, 0},
        // Too short, or "ET" not at position 1.
        {"xetXL 0123", 0.0, 0.0, 0, 0, 0},
        {"xxetL 01234 xx", 0.0, 0.0, 0, 0, 0},
        {"", 0.0, 0.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double low = -1, high = -1;
        int lowValid = -1, highValid = -1, mark = -1;
        ParseEtDepthLine(c.line, &low, &high, &lowValid, &highValid, &mark);
        EXPECT_NEAR(low, c.low, 1e-9) << c.line;
        EXPECT_NEAR(high, c.high, 1e-9) << c.line;
        EXPECT_EQ(lowValid, c.lowValid) << c.line;
        EXPECT_EQ(highValid, c.highValid) << c.line;
        EXPECT_EQ(mark, c.mark) << c.line;
    }
    ParseEtDepthLine(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(PluginErrorText, KnownAndUnknownCodes)
{
    QString text;
    EXPECT_EQ(GetErrorText(0, text), QStringLiteral("Succes"));
    EXPECT_EQ(GetErrorText(10212, text),
              QStringLiteral("Failed to open TCP connection, timeout while trying to connect to host."));
    EXPECT_EQ(GetErrorText(10202, text),
              QStringLiteral("Failed to open the selected serial port because it no longer exists."));
    EXPECT_EQ(GetErrorText(10218, text),
              QStringLiteral("Failed to open TCP connection because the host refused it: nothing listens on that port."));
    EXPECT_EQ(GetErrorText(10234, text),
              QStringLiteral("Failed to open UDP connection. Failed to bind socket. The specified port could already be in use."));
    EXPECT_EQ(GetErrorText(10206, text), QStringLiteral("Unknown Error"));
    EXPECT_EQ(&GetErrorText(-1, text), &text);
}

TEST(PluginTraceLog, EntryTextKeepsAPointUnderADecimalCommaLocale)
{
    { bvtrace::CTraceLock hostStarted; }
    class CLocalApp : public CPluginApp {
    public:
        CLocalApp() : CPluginApp(QStringLiteral("Local")) {}
    } app;
    bvtest::CDecimalCommaLocale german;
    BV_REQUIRE_DECIMAL_COMMA(german);
    app.WriteLog(12.5, 4, QStringLiteral("PluginLocale"), "depth %.2f m", 3.25);
    german.Restore();

    QFile f(bvtrace::TraceFilePath(QStringLiteral("PluginLocale")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].trimmed(), QByteArray("1|12.500|4|[Local] depth 3.25 m"));
}

} // namespace

namespace {

// A plug-in whose pass is deaf to the stop until the test releases it, and that keeps the error
// entries it writes.
class CStuckProbe : public CPluginApp {
public:
    CStuckProbe() : CPluginApp(QStringLiteral("StuckProbe")) {}
    bvplatform::CSyncEvent entered{true, false};
    bvplatform::CSyncEvent release{true, false};
    std::atomic<int> inPass{0};
    std::atomic<int> mostInPass{0};
    std::atomic<int> passes{0};
    QStringList Told()
    {
        std::lock_guard<std::mutex> guard(m_toldLock);
        return m_told;
    }
    void WriteLogText(double time, int level, const QString& category, const QString& text) override
    {
        {
            std::lock_guard<std::mutex> guard(m_toldLock);
            if (level == LOG_ERROR)
                m_told << text;
        }
        CPluginApp::WriteLogText(time, level, category, text);
    }

protected:
    void Process() override
    {
        const int now = ++inPass;
        for (int most = mostInPass.load(); now > most && !mostInPass.compare_exchange_weak(most, now);)
            ;
        ++passes;
        entered.Set();
        if (!release.Wait(0))
            release.Wait(20000);   // deaf to the stop until the test releases it
        else
            WaitForStop(50);
        --inPass;
    }

private:
    std::mutex m_toldLock;
    QStringList m_told;
};

} // namespace

// A worker thread stuck in its pass (a device call that does not return) outlasts the stop wait
// and is left to end by itself. A start meanwhile must not run a second worker beside it on the
// same link: it waits for the old one to end, and while it does not, refuses and says why.
TEST(PluginRestart, AWorkerLeftRunningByTheStopIsEndedBeforeTheNextStart)
{
    // The host writes the trace before plug-ins run; without it their entries are dropped.
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Restart test host started."));

    CStuckProbe app;
    app.stopWaitMs = 200;
    ASSERT_EQ(app.StartPlugin(), 0);
    ASSERT_TRUE(app.entered.Wait(20000));
    EXPECT_EQ(app.StopPlugin(), -1);   // the worker did not end in time: left to end by itself

    const int passesBefore = app.passes.load();
    EXPECT_EQ(app.StartPlugin(), -1);
    EXPECT_EQ(app.passes.load(), passesBefore) << "no second worker ran";
    EXPECT_EQ(app.Told(), QStringList{QStringLiteral(
                              "Plugin background process (thread #1) of the previous run has not ended (the start "
                              "waited 0.2 s for it): the plugin is not started again until it ends.")});

    // Released, the old worker ends (its stop work and end pause included) within the start's wait.
    app.release.Set();
    app.stopWaitMs = 5000;
    app.entered.Reset();
    ASSERT_EQ(app.StartPlugin(), 0);
    ASSERT_TRUE(app.entered.Wait(20000));
    EXPECT_EQ(app.StopPlugin(), 0);
    EXPECT_EQ(app.mostInPass.load(), 1) << "two workers in their pass at once";
    EXPECT_EQ(app.Told().size(), 1);
}

// The stop waits its bound for a stuck worker; the end of the plug-in after it does not wait for
// the same worker again. It says once that the worker was left and keeps the object whole (the
// worker waits on one of its members) until the worker has ended; only then may it go.
TEST(PluginRestart, TheEndAfterAStopThatLeftAWorkerWaitsNoMoreAndKeepsTheObjectUntilItEnds)
{
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] End test host started."));

    auto* app = new CStuckProbe;
    // Long enough that one wait stands clear of two on a loaded machine.
    const unsigned bound = 1000;
    app->stopWaitMs = bound;
    ASSERT_EQ(app->StartPlugin(), 0);
    ASSERT_TRUE(app->entered.Wait(20000));

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(app->StopPlugin(), -1);
    EXPECT_FALSE(app->EndPlugin()) << "the worker still runs: the object must be kept";
    EXPECT_FALSE(app->EndPlugin());
    EXPECT_LT(clock.elapsed(), 2 * bound) << "the stop and the end waited for the worker more than once";
    // Thread #2 ends at the stop after its end pause; when the stop's wait for thread #1 used up
    // the bound before that, it is named as well.
    const QString left = QStringLiteral(
        "Plugin background process (thread #%1) did not end within 1.0 s of the stop: it is left running, and the "
        "plugin stays in memory until the program ends.");
    const QStringList told = app->Told();
    EXPECT_EQ(told.size(), 1) << qPrintable(told.join(QLatin1Char('\n')));
    const QString line = told.value(0);
    EXPECT_TRUE(line == left.arg(QLatin1String("1")) || line == left.arg(QLatin1String("1, #2"))) << qPrintable(line);

    // Released, the worker ends inside the whole object; then the object may go.
    app->release.Set();
    bool ended = false;
    for (int i = 0; i < 400 && !(ended = app->EndPlugin()); ++i)
        bvplatform::SleepMilliseconds(25);
    EXPECT_TRUE(ended);
    EXPECT_EQ(app->Told(), told);
    EXPECT_EQ(app->mostInPass.load(), 1);
    delete app;
}
