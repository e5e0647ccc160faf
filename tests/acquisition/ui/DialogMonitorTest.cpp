// The communications monitor with the real NMEA input plug-in reading a socat pseudo-terminal:
// raw lines are traced only while the monitor is open and show newest first; Hold keeps the
// list, Clear and Close delete the trace file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <unistd.h>

#include "LinkPeers.h"
#include "PluginTestSupport.h"
#include "support/RecordSink.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "acquisition/RawData.h"
#include "acquisition/ui/DialogMonitor.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "foundation/TraceLog.h"
#include "geodesy/Cfg.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"
#include "platform/WindowMessage.h"

namespace {

QStringList Rows(const CDialogMonitor& monitor)
{
    QStringList out;
    for (int i = 0; i < monitor.List()->topLevelItemCount(); ++i)
        out << monitor.List()->topLevelItem(i)->text(0);
    return out;
}

QByteArray Sentence(const char* body)
{
    QByteArray s = QByteArray(body) + "***";
    InsertSentenceChecksum(s);
    return s;
}

// The row texts end with the line; the formatted time stands before it.
bool EndsWithLines(const QStringList& rows, const QList<QByteArray>& lines)
{
    if (rows.size() != lines.size())
        return false;
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].endsWith(QLatin1Char(' ') + QString::fromLatin1(lines[i])) || rows[i].size() <= lines[i].size() + 8)
            return false;
    return true;
}

} // namespace

TEST(CommunicationsMonitor, NmeaInputOnAPseudoTerminal)
{
    BV_REQUIRE_PEER("socat");
    // A host is writing the trace.
    WriteLogText(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), QStringLiteral("[Survey] Test host started."));
    const QString root = bvtest::NewTempFolder(QStringLiteral("monitorroot"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BV_NMEAINPUT_SO), root + QStringLiteral("/Plugins/NmeaInput.so")));
    bvplatform::SetProgramRootOverride(root);
    CPluginManager manager;
    std::unique_ptr<CPlugin> plugin(manager.CreatePlugin(QStringLiteral("Bathovista NMEA0183 plugin #1")));
    ASSERT_NE(plugin, nullptr);

    bvtest::CSocatPair pair(bvtest::NewTempFolder() + "/devA", bvtest::NewTempFolder() + "/devB");
    ASSERT_TRUE(pair.Start());
    ASSERT_TRUE(bvplatform::MapSerialPort(45, pair.linkA));
    const int peer = pair.OpenPeerEnd();
    ASSERT_GE(peer, 0);
    bvtest::CRecordSink sink;   // receives the plug-in's records and frees them
    CDeviceConfig config;
    config.id = 4;
    config.pluginName = QStringLiteral("Bathovista NMEA0183 plugin #1");
    config.connection = 0;
    config.serialPort = 45;
    config.serialSpeed = 9600;
    plugin->PutConfig(&config);
    plugin->PutParent(RegisterMessageWindow(&sink));
    ASSERT_EQ(plugin->StartPlugin(), 0);
    // Opening the port purges what came before: sentences go out until one comes through.
    ASSERT_TRUE(bvtest::ProbeUntilThrough(
        [&](int k) { return bvtest::WriteAll(peer, Sentence(("$SDDPT," + std::to_string(100 + k) + ".0,0.0").c_str()) + "\r\n"); },
        [&](int k) {
            const std::vector<double> depths = sink.Depths();
            return !depths.empty() && depths.back() == 100.0 + k;
        }));

    const QString trace = bvtrace::TraceFilePath(QStringLiteral("NmeaInput.so"));
    QFile::remove(trace);
    auto send = [&](const QByteArray& line) { ASSERT_TRUE(bvtest::WriteAll(peer, line + "\r\n")); };
    auto lines = [&]() { return bvtest::TraceLines(QStringLiteral("NmeaInput.so")); };

    // Without the monitor nothing is traced: not once the sentence is through.
    send(Sentence("$SDDPT,4.5,0.0"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !sink.Depths().empty() && sink.Depths().back() == 4.5; }, 10000));
    EXPECT_FALSE(QFile::exists(trace));

    CConfiguration settings;
    CCfg cfg;
    cfg.SetConfiguration(&settings);
    {
        CDialogMonitor monitor(plugin.get(), &cfg);
        EXPECT_EQ(monitor.TracePath(), trace);
        monitor.show();
        EXPECT_EQ(monitor.windowTitle(), QStringLiteral("Communications Monitor"));
        EXPECT_NE(FindWindowW(QStringLiteral("Communications Monitor")), nullptr);
        EXPECT_EQ(monitor.List()->headerItem()->text(0), QStringLiteral("Received"));
        auto* hold = monitor.findChild<QPushButton*>(QStringLiteral("1256"));
        ASSERT_NE(hold, nullptr);
        EXPECT_EQ(hold->text(), QStringLiteral("Pause"));

        // A text with "|" keeps it whole.
        const QList<QByteArray> sent = {Sentence("$SDDPT,5.0,0.0"), Sentence("$GPTXT,01,01,02,a|b|c"),
                                        Sentence("$SDDPT,5.5,0.0")};
        for (const QByteArray& s : sent)
            send(s);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return monitor.List()->topLevelItemCount() == 3; }, 10000))
            << Rows(monitor).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(EndsWithLines(Rows(monitor), {sent[2], sent[1], sent[0]})) << Rows(monitor).join(QLatin1Char('\n')).toStdString();
        QString first;
        cfg.FormatDateTime(0.0, first, false);
        EXPECT_FALSE(first.isEmpty());
        monitor.resize(640, 300);
        bvtest::SaveScreen(&monitor, QStringLiteral("communications_monitor"));

        // Held: the list keeps what it shows while lines arrive; copying takes the file.
        hold->click();
        EXPECT_TRUE(monitor.IsHeld());
        EXPECT_EQ(hold->text(), QStringLiteral("Resume"));
        send(Sentence("$SDDPT,6.0,0.0"));
        ASSERT_TRUE(bvtest::PumpUntil([&] { return lines().size() == 4; }, 10000));
        bvtest::PumpFor(300); // held: no refresh within three periods of the list's 100 ms timer
        EXPECT_EQ(monitor.List()->topLevelItemCount(), 3);
        QTimer answer;
        QStringList boxTexts;
        QObject::connect(&answer, &QTimer::timeout, [&]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    boxTexts << box->text();
                    box->accept();
                }
        });
        answer.start(20);
        monitor.findChild<QPushButton*>(QStringLiteral("1182"))->click();
        answer.stop();
        EXPECT_EQ(boxTexts, QStringList{QStringLiteral("Data successfully copied to Clipboard !")});
        const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(EndsWithLines(copied, {sent[0], sent[1], sent[2], Sentence("$SDDPT,6.0,0.0")}))
            << QApplication::clipboard()->text().toStdString();

        // Clear empties the list and the file; the next line refills it.
        hold->click();
        EXPECT_EQ(hold->text(), QStringLiteral("Pause"));
        monitor.findChild<QPushButton*>(QStringLiteral("1196"))->click();
        EXPECT_EQ(monitor.List()->topLevelItemCount(), 0);
        EXPECT_FALSE(QFile::exists(trace));
        send(Sentence("$SDDPT,7.0,0.0"));
        ASSERT_TRUE(bvtest::PumpUntil([&] { return monitor.List()->topLevelItemCount() == 1; }, 10000));
        EXPECT_TRUE(EndsWithLines(Rows(monitor), {Sentence("$SDDPT,7.0,0.0")}));

        // Close: the trace file goes, and so does the tracing.
        monitor.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(monitor.result(), QDialog::Accepted);
        EXPECT_FALSE(QFile::exists(trace));
        EXPECT_EQ(FindWindowW(QStringLiteral("Communications Monitor")), nullptr);
    }
    send(Sentence("$SDDPT,8.0,0.0"));
    // A line is traced before it is parsed: once its depth is through, a trace would be there.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !sink.Depths().empty() && sink.Depths().back() == 8.0; }, 10000));
    EXPECT_FALSE(QFile::exists(trace));

    plugin->StopPlugin();
    ::close(peer);
    bvplatform::SetProgramRootOverride(bvtest::StageDir());   // as the test main set it
}

TEST(CommunicationsMonitor, WithoutPluginShowsNothing)
{
    CDialogMonitor monitor(nullptr, nullptr);
    EXPECT_TRUE(monitor.TracePath().isEmpty());
    monitor.RefreshList();
    EXPECT_EQ(monitor.List()->topLevelItemCount(), 0);
    monitor.reject();
}
