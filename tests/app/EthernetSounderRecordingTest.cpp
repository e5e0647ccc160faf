// An Ethernet echosounder in the running program: the project's one device is the UDP sounder
// plug-in, a test sends it depth and sample datagrams for 5 s while the program records; the RAW
// file holds the depths, the BIN file beside it the echo blocks (read back with the program's BIN
// reader), and the live high-frequency echogram pane draws the echo band where the samples put it.
#include <QDockWidget>
#include <QFile>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppSetUp.h"

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"
#include "echogram/ui/EchoGram.h"
#include "echogram/ui/ViewEchogram.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"

namespace ethrecording {

constexpr int kSamples = 200;      // over a 20 m range: 0.1 m a sample
constexpr int kBandFirst = 100;    // the bottom echo: samples 100 to 119, 10.0 m to 12.0 m
constexpr int kBandEnd = 120;

QByteArray Le32(std::uint32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return b;
}
QByteArray LeFloat(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return Le32(v);
}

QByteArray DepthDatagram(float depth)
{
    QByteArray d(28, 0);
    d[0] = 'D';
    d[1] = '1';
    d[2] = ',';
    d.replace(12, 4, LeFloat(depth));
    return d;
}

// Levels: 100 above the bottom, 2000 in the band, 500 below it. Once the range has seen 100 and
// 2000 they come out as 0, 65535 and 65535 x 400 / 1900 = 13797.
QByteArray SampleDatagram()
{
    QByteArray b(44 + 2 * kSamples, 0);
    b[0] = 'Q';
    b[1] = '1';
    b[2] = ',';
    b.replace(16, 4, LeFloat(11.0f));
    b.replace(24, 4, LeFloat(20.0f));
    b.replace(28, 4, Le32(kSamples));
    for (int i = 0; i < kSamples; ++i) {
        const std::uint16_t s = i < kBandFirst ? 100 : i < kBandEnd ? 2000 : 500;
        b[44 + 2 * i] = static_cast<char>(s);
        b[45 + 2 * i] = static_cast<char>(s >> 8);
    }
    return b;
}

class CSender {
public:
    explicit CSender(int port) : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(static_cast<std::uint16_t>(port));
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~CSender() { ::close(m_fd); }
    void Send(const QByteArray& bytes)
    {
        ::sendto(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&m_to),
                 sizeof m_to);
    }

private:
    int m_fd;
    sockaddr_in m_to{};
};

int FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(EthernetSounderRecording, DatagramsToRawBinAndTheLiveEchogram)
{
    // The high-frequency pane shows 0 to 25 m.
    double range = 25.0;
    QByteArray stored(8, 0);
    std::memcpy(stored.data(), &range, 8);
    bvplatform::CProfile::WriteBinary(QStringLiteral("Echogram"), QStringLiteral("RangeHi"), stored);

    CSurveyApp app;
    CProjectObjects objects(&app);
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    const int port = FreeUdpPort();
    {
        CDeviceConfig device;
        device.id = 3;
        device.pluginName = QStringLiteral("Kongsberg KongsbergSounder series Ethernet Plugin for Bathovista");
        device.connection = 1;
        device.socketType = 1;
        device.advancedOptions = QStringLiteral("port=%1;").arg(port);
        app.config->SetDevices({&device});
    }
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("ethsounder"), QStringLiteral("Ethernet.prj")));
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1200, 800)));
        frame->Action(33607)->trigger();   // View > high-frequency echogram
        QDockWidget* dock = frame->Pane(162);
        ASSERT_NE(dock, nullptr);
        ASSERT_TRUE(shelltest::PumpUntil([&] { return dock->width() >= 240; }, 10000));
        auto* pane = qobject_cast<CViewEchogram*>(dock->widget());
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->Channel(), 1);

        app.StartPlugins();
        ASSERT_EQ(app.devices.size(), 1u);
        ASSERT_NE(app.devices[0]->plugin, nullptr) << "KongsbergSounder.so did not start";
        frame->OnToggleRecording();
        ASSERT_TRUE(app.options->recording);
        CRawDataFile* recording = frame->GetActiveRawDataFile();
        ASSERT_NE(recording, nullptr);

        // A ping every 20 ms for 5 s.
        CSender sender(port);
        const QByteArray samples = SampleDatagram();
        const std::uint64_t end = bvplatform::TickCount64() + 5000;
        int sent = 0;
        while (bvplatform::TickCount64() < end) {
            sender.Send(DepthDatagram(12.5f));
            sender.Send(samples);
            ++sent;
            bvtest::PumpFor(20); // the sounder's ping rate, not a wait: what the pings bring is waited for below
        }
        // Each ping's depth comes before its echo block, and they are routed in the order sent: one
        // depth past three quarters of the pings means three quarters of the echo blocks are in too.
        auto highDepths = [recording] {
            int n = 0;
            for (const CRawData* r : recording->records)
                n += r->type == RAWDATA_DEPTH && (r->flags & 0x2) ? 1 : 0;
            return n;
        };
        ASSERT_TRUE(shelltest::PumpUntil([&] { return highDepths() > sent * 3 / 4; }, 20000)) << highDepths() << " of " << sent;
        frame->OnToggleRecording();
        ASSERT_FALSE(app.options->recording);

        // The live pane: a column per ping; in the newest columns the rows of the band (10 to
        // 12 m) have the colour of the strongest level, the rows below it a second colour, the
        // rows above it none.
        const auto& columns = pane->Echogram()->Columns();
        ASSERT_GE(columns.size(), 100u);
        ASSERT_TRUE(shelltest::PumpUntil([&] { return !pane->IsDirty(); }, 10000));
        const QImage picture = pane->Echogram()->grab().toImage();
        bvtest::SaveScreen(picture, QStringLiteral("echogram_ethernet_sounder"));
        // Three pixels left of the newest column's place; the rows of a depth d lie at
        // top + (bottom - top) * d / 25 of the plot, which WorldToScreen gives.
        const double t = columns.back()->time;
        auto pixel = [&](double depth) {
            const QPointF at = pane->Echogram()->WorldToScreen(t, depth);
            return picture.pixelColor(static_cast<int>(at.x()) - 3, static_cast<int>(at.y()));
        };
        // Where no column is drawn: the plot's background at that depth.
        auto background = [&](double depth) {
            const QPointF at = pane->Echogram()->WorldToScreen(pane->Echogram()->xMin, depth);
            return picture.pixelColor(static_cast<int>(at.x()) + 3, static_cast<int>(at.y()));
        };
        // Depths off the grid lines (every 5 m). Level 0 above the bottom draws nothing.
        const QColor above = pixel(3.3);
        const QColor band = pixel(11.0);
        const QColor below = pixel(16.6);
        for (double d : {1.2, 3.3, 6.6, 8.8})
            EXPECT_EQ(pixel(d), background(d)) << d;
        EXPECT_EQ(pixel(10.3), band);
        EXPECT_EQ(pixel(11.7), band);
        EXPECT_EQ(pixel(13.3), below);
        EXPECT_EQ(pixel(19.4), below);
        EXPECT_NE(above, band);
        EXPECT_NE(below, band);
        EXPECT_NE(below, above);

        app.StopPlugins();
        const QString rawPath = recording->path;

        // The RAW file: the high-frequency depths of the pings.
        CRawDataFile copy;
        ASSERT_EQ(copy.Load(&rawPath), 0);
        int depths = 0;
        for (CRawData* rec = copy.GetFirstRecord(); rec; rec = copy.GetNextRecord()) {
            if (rec->type != RAWDATA_DEPTH || !(rec->flags & 0x2))
                continue;
            ++depths;
            EXPECT_EQ(rec->word & 0xFF, 3u);
            EXPECT_DOUBLE_EQ(static_cast<CRawDataDepth*>(rec)->depthHi, 12.5);
        }
        EXPECT_GE(depths, sent * 3 / 4);

        // The BIN file: an echo block per ping, as the plug-in built it.
        std::FILE* stream = std::fopen(BinPathOfRawFile(rawPath).toLocal8Bit().constData(), "rb");
        ASSERT_NE(stream, nullptr) << qPrintable(BinPathOfRawFile(rawPath));
        CBinReader reader(stream);
        CBinRecordHeader prefix;
        CEchoHeader header;
        std::unique_ptr<CEchoGramColumn> column;
        int pings = 0;
        while (reader.Next(prefix, header, column) == CBinReader::Result::Ping) {
            ++pings;
            EXPECT_EQ(header.channel, '1');
            EXPECT_EQ(header.depthUnit, 'M');
            EXPECT_EQ(header.depth, 1100u);
            EXPECT_EQ(header.rangeEnd, 20u);
            ASSERT_EQ(header.sampleCount, kSamples);
            EXPECT_EQ(header.bytesPerSample, 2);
            EXPECT_EQ(prefix.word & 0xFF, 3u);
            if (pings > 1) {
                EXPECT_EQ(column->Samples()[50], 0);
                EXPECT_EQ(column->Samples()[110], 65535);
                EXPECT_NEAR(column->Samples()[150], 13797, 1);   // single-precision levels
            }
        }
        std::fclose(stream);
        EXPECT_GE(pings, sent * 3 / 4);
    }
    CWiring::UnplugAll(app, objects);
}

} // namespace ethrecording
