// A split-beam echosounder recording imported by its reader and drawn in the sounding echogram
// window: the echo records of the BIN file become the water column on the time axis of the
// recorded depths.
#include <QDir>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

#include "EchoGramTestSupport.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawFileTestSupport.h"
#include "echogram/ui/DialogProfile.h"
#include "echogram/ui/EchoGram.h"
#include "formats/FileKng.h"
#include "foundation/Configuration.h"
#include "project/Soundings.h"
#include "support/TestSupport.h"

namespace {

void KngPut32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray KngGram(const char* type, double seconds, const QByteArray& data)
{
    const quint64 ft = quint64((seconds + 11644473600.0) * 1e7 + 0.5);
    QByteArray b;
    KngPut32(b, quint32(12 + data.size()));
    b.append(type, 4);
    KngPut32(b, quint32(ft));
    KngPut32(b, quint32(ft >> 32));
    b.append(data);
    KngPut32(b, quint32(12 + data.size()));
    return b;
}

} // namespace

TEST(ImportedEchogram, KongsbergRecordingDrawsItsWaterColumn)
{
    bvtest::CInstalledHost host;
    bvtest::CLogCapture services;
    CConfiguration config;
    const double t0 = 1700000000.0;
    // Depths of 12 m every second from t0+2 (the window places the pings from the first depth);
    // pings every 0.1 s from t0+2 to t0+8, 100 samples over the 30 m range: weak water above
    // sample 40 (12 m), strong bottom below.
    QByteArray recording;
    for (int i = 2; i <= 10; ++i) {
        QByteArray dep;
        KngPut32(dep, 1);
        const float depth = 12.0f;
        quint32 bits;
        std::memcpy(&bits, &depth, 4);
        KngPut32(dep, bits);
        recording.append(KngGram("DEP0", t0 + i, dep));
    }
    for (int k = 20; k <= 80; ++k) {
        QByteArray raw0(72, '\0');
        raw0[0] = 1;
        raw0[68] = 100;
        for (int i = 0; i < 100; ++i) {
            const quint16 v = quint16((i < 40 ? 300 : 50000) - 0x7FFF);   // the reader adds 0x7FFF
            raw0.append(char(v & 0xFF));
            raw0.append(char(v >> 8));
        }
        recording.append(KngGram("RAW0", t0 + 0.1 * k, raw0));
    }
    const QString folder = bvtest::NewTempFolder(QStringLiteral("importedechogram"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/RawData")));
    const QString input = folder + QStringLiteral("/D20231114-T221320.raw");
    ASSERT_TRUE(bvtest::WriteAll(input, recording));

    CRawDataFiles files;
    auto* file = new CRawDataFile;
    file->path = folder + QStringLiteral("/RawData/RAW00001.RAW");
    file->name = QStringLiteral("RAW00001");
    {
        CFileKng reader;
        ASSERT_EQ(reader.ImportRawData(input, file), 0);
        EXPECT_EQ(reader.EchoCount(), 61u);
    }
    ASSERT_EQ(file->Save(), 0);
    files.Add(file);

    CSoundings soundings;
    auto* set = new CSounding;
    set->name = QStringLiteral("SNDG00001");
    set->source = QStringLiteral("RAW00001");
    for (int i = 0; i <= 10; ++i) {
        auto* r = new CSoundingRecord;
        r->time = t0 + i;
        r->depthHi = 12.0;
        set->AddRecord(r);
    }
    soundings.Add(set);

    CDialogProfile d(set, nullptr, &soundings, &files, &config, 9001);
    d.resize(900, 700);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    CEchoGram* water = d.WaterColumn();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return water->Picture().size() == water->size(); }, 10000));
    ASSERT_EQ(water->Columns().size(), 61u);
    EXPECT_DOUBLE_EQ(water->yMax, 30.0);
    // The strong bottom (dark red) spans t0+2 .. t0+8 below 12 m; the weak water above is not drawn.
    const QImage picture = water->Picture();
    const QRectF pb = water->PlotRect();
    const auto rowOf = [&](double depth) {
        return qRound(pb.top() + (depth - water->yMin) / (water->yMax - water->yMin) * pb.height());
    };
    const auto echoSpan = [&](int y) {
        int first = -1, last = -1;
        for (int x = qRound(pb.left()); x < qRound(pb.right()); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 100 && c.green() < 110 && c.blue() < 110) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return std::make_pair(first, last);
    };
    const auto [from, to] = echoSpan(rowOf(20.0));
    EXPECT_NEAR(from, pb.left() + 0.2 * pb.width(), 3.0);
    EXPECT_NEAR(to, pb.left() + 0.8 * pb.width(), 6.0);
    EXPECT_EQ(echoSpan(rowOf(6.0)).first, -1);
    echotest::SaveScreen(d.grab().toImage(), QStringLiteral("imported_kongsberg_echogram"));
}
