// The chart downloader's worker against Python's HTTP server on the loopback: archives built
// from public test cells arrive and unpack into ENC_ROOT; a 404, an archive naming "../" or an
// absolute path, a page that is no archive and a cell name that is no file name each fail their
// own chart and nothing else. The cells to open are those the archive's exchange set catalogue
// lists, or the chart's own folder's cell without one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EncTestFiles.h"
#include "enc/EncProductCatalog.h"
#include "enc/ThreadDownloadEncs.h"
#include "support/HttpFolderServer.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

QByteArray ReadDownloadedBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

CEncCatalogCell DownloadCell(const QString& name, const QString& location)
{
    CEncCatalogCell cell;
    cell.name = name;
    cell.location = location;
    cell.kind = 2;
    return cell;
}

class ThreadDownloadEncsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        cells = bvtest::SharedTestData(QStringLiteral("enc"));
        BV_REQUIRE_SHARED_DATA(cells);
        BV_REQUIRE_PEER("python3");
        served = bvtest::NewTempFolder(QStringLiteral("served"));
        maps = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
        ASSERT_TRUE(QDir().mkpath(maps));
        const QString a = cells + QStringLiteral("/AA400001/");
        const QString b = cells + QStringLiteral("/AA400008/");
        ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/AA400001.zip"),
                                     {{QStringLiteral("ENC_ROOT/CATALOG.031"), a + QStringLiteral("CATALOG.031")},
                                      {QStringLiteral("ENC_ROOT/AA400001/AA400001.000"), a + QStringLiteral("AA400001.000")}}));
        ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/AA400008.zip"),
                                     {{QStringLiteral("ENC_ROOT/AA400008/AA400008.000"), b + QStringLiteral("AA400008.000")},
                                      {QStringLiteral("ENC_ROOT/AA400008/AA400008.001"), b + QStringLiteral("AA400008.001")},
                                      {QStringLiteral("README.TXT"), a + QStringLiteral("CATALOG.031")}}));
        // A harmless entry first, so a reader that writes as it goes would leave it behind.
        ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/EVIL1.zip"),
                                     {{QStringLiteral("ENC_ROOT/EVIL1/EVIL1.000"), a + QStringLiteral("AA400001.000")},
                                      {QStringLiteral("../evil"), a + QStringLiteral("CATALOG.031")}}));
        ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/EVIL2.zip"),
                                     {{QStringLiteral("ENC_ROOT/EVIL2/EVIL2.000"), a + QStringLiteral("AA400001.000")},
                                      {served + QStringLiteral("/absolute-evil"), a + QStringLiteral("CATALOG.031")}}));
        QFile page(served + QStringLiteral("/PAGE.zip"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>Service unavailable</body></html>\n");
        page.close();
    }

    QString cells, served, maps;
    bvtest::CLogCapture capture;
};

} // namespace

TEST_F(ThreadDownloadEncsTest, OneFailedChartLeavesTheOthersUnpacked)
{
    bvtest::CHttpFolderServer server(served);
    ASSERT_GT(server.Port(), 0);
    std::vector<CEncCatalogCell> list = {
        DownloadCell(QStringLiteral("AA400001"), server.Url(QStringLiteral("AA400001.zip"))),
        DownloadCell(QStringLiteral("NOPE0001"), server.Url(QStringLiteral("NOPE0001.zip"))),   // 404
        DownloadCell(QStringLiteral("EVIL1"), server.Url(QStringLiteral("EVIL1.zip"))),
        DownloadCell(QStringLiteral("EVIL2"), server.Url(QStringLiteral("EVIL2.zip"))),
        DownloadCell(QStringLiteral("PAGE"), server.Url(QStringLiteral("PAGE.zip"))),
        DownloadCell(QStringLiteral("../AA400008"), server.Url(QStringLiteral("AA400008.zip"))),
        DownloadCell(QStringLiteral("AA400008"), server.Url(QStringLiteral("AA400008.zip"))),
    };
    CThreadDownloadEncs thread;
    for (CEncCatalogCell& c : list)
        ASSERT_EQ(thread.AddChart(&c), 0);
    EXPECT_EQ(thread.AddChart(nullptr), -1);
    EXPECT_EQ(thread.DownloadCharts(new QString(maps)), 0);

    const QString root = maps + QStringLiteral("/ENC_ROOT/");
    // The two good charts, byte for byte, with the exchange set's catalogue; nothing outside ENC_ROOT.
    EXPECT_EQ(ReadDownloadedBytes(root + QStringLiteral("AA400001/AA400001.000")), ReadDownloadedBytes(cells + QStringLiteral("/AA400001/AA400001.000")));
    EXPECT_EQ(ReadDownloadedBytes(root + QStringLiteral("AA400008/AA400008.001")), ReadDownloadedBytes(cells + QStringLiteral("/AA400008/AA400008.001")));
    EXPECT_EQ(ReadDownloadedBytes(root + QStringLiteral("CATALOG.031")), ReadDownloadedBytes(cells + QStringLiteral("/AA400001/CATALOG.031")));
    EXPECT_FALSE(QFileInfo::exists(maps + QStringLiteral("/README.TXT")));
    EXPECT_EQ(list[0].zipPath, maps + QStringLiteral("/AA400001.zip"));
    EXPECT_EQ(list[6].zipPath, maps + QStringLiteral("/AA400008.zip"));

    // The failed ones: no ZIP path, and the refused archives made nothing at all.
    for (int i : {1, 2, 3, 4, 5})
        EXPECT_TRUE(list[i].zipPath.isEmpty()) << qPrintable(list[i].name);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("EVIL1")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("EVIL2")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(maps).path() + QStringLiteral("/evil")));
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/absolute-evil")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(maps).path() + QStringLiteral("/AA400008.zip")));
    // Every downloaded archive is gone from the map folder afterwards.
    EXPECT_EQ(QDir(maps).entryList(QDir::Files), QStringList());

    const QStringList lines = capture.ProgressLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("[ENC Downloader] Starting download process, downloading 7 charts."));
    EXPECT_EQ(lines.filter(QStringLiteral("Download completed.")).size(), 5) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("Failed to start download: [") + server.Url(QStringLiteral("NOPE0001.zip")) +
                           QStringLiteral("](HTTP 404"))
                  .size(),
              1);
    EXPECT_TRUE(lines.contains(QStringLiteral("[ENC Downloader] Refused chart name: [../AA400008].")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[ENC Downloader] 2 of 7 charts could not be downloaded.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[ENC Downloader] Created folder: [ENC_ROOT/].")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[ENC Downloader] Extracted file: [ENC_ROOT/AA400001/AA400001.000].")));
    EXPECT_EQ(lines.filter(QStringLiteral("Failed to open archive, or file isn't a valid ZIP file")).size(), 3);
    EXPECT_EQ(lines.value(lines.size() - 1),
              QStringLiteral("[ENC Downloader] Decompressing done, 3 charts could not be unpacked."));
    EXPECT_EQ(capture.ProgressEnds(), 1);
    // The log has the same lines without the prefix, failures at the error level.
    const std::vector<bvtest::CLogCapture::LogLine> log = capture.Lines(QStringLiteral("Downloads"));
    ASSERT_EQ(log.size(), static_cast<std::size_t>(lines.size()));
    EXPECT_EQ(log[1].text, QStringLiteral("Starting download: [") + list[0].location + QStringLiteral("]..."));
    EXPECT_EQ(log.back().level, LOG_ERROR);

    // A second run of a chart already there: ENC_ROOT is not made again.
    capture.Clear();
    ASSERT_EQ(thread.AddChart(&list[0]), 0);
    thread.DownloadCharts(new QString(maps));
    const QStringList again = capture.ProgressLines();
    EXPECT_TRUE(again.filter(QStringLiteral("Created folder")).isEmpty()) << qPrintable(again.join('\n'));
    EXPECT_EQ(again.value(again.size() - 1), QStringLiteral("[ENC Downloader] Decompressing done."));
}

TEST_F(ThreadDownloadEncsTest, RunsOnTheWorkerAndSaysWhenNothingWasChosen)
{
    CThreadDownloadEncs thread;
    ASSERT_EQ(thread.Start(5000), 1);
    ASSERT_EQ(thread.PostCommand2(reinterpret_cast<LPARAM>(new QString(maps))), 0);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return capture.ProgressEnds() == 1; }, 5000));
    EXPECT_EQ(capture.ProgressLines(), QStringList{QStringLiteral(
                                           "[ENC Downloader] No charts have been selected, aborting download process.")});
    // An unreachable address fails the chart (the port was just closed by the server's end).
    int closedPort = 0;
    {
        bvtest::CHttpFolderServer server(served);
        closedPort = server.Port();
    }
    ASSERT_GT(closedPort, 0);
    CEncCatalogCell cell = DownloadCell(QStringLiteral("AA400001"), QStringLiteral("http://127.0.0.1:%1/AA400001.zip").arg(closedPort));
    thread.PostCommand1(reinterpret_cast<LPARAM>(&cell));
    thread.PostCommand2(reinterpret_cast<LPARAM>(new QString(maps)));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return capture.ProgressEnds() == 2; }, 10000));
    EXPECT_EQ(thread.Stop(5000), 1);
    EXPECT_TRUE(cell.zipPath.isEmpty());
    EXPECT_EQ(capture.ProgressLines().filter(QStringLiteral("Failed to start download")).size(), 1);
    EXPECT_TRUE(capture.ProgressLines().filter(QStringLiteral("Download completed.")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(maps + QStringLiteral("/ENC_ROOT")));
}

TEST_F(ThreadDownloadEncsTest, CancelEndsAHangingTransferAndKeepsWhatArrived)
{
    bvtest::CHttpFolderServer server(served);
    ASSERT_GT(server.Port(), 0);
    // A server that takes the connection and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const QString hanging = QStringLiteral("http://127.0.0.1:%1/AA400008.zip").arg(ntohs(addr.sin_port));

    std::vector<CEncCatalogCell> list = {
        DownloadCell(QStringLiteral("AA400001"), server.Url(QStringLiteral("AA400001.zip"))),
        DownloadCell(QStringLiteral("AA400008"), hanging),
        DownloadCell(QStringLiteral("AA400008"), server.Url(QStringLiteral("AA400008.zip"))),
    };
    CThreadDownloadEncs thread;
    ASSERT_EQ(thread.Start(5000), 1);
    EXPECT_TRUE(thread.IsRunFinished());
    thread.BeginRun();
    for (CEncCatalogCell& c : list)
        thread.PostCommand1(reinterpret_cast<LPARAM>(&c));
    thread.PostCommand2(reinterpret_cast<LPARAM>(new QString(maps)));
    auto said = [&](const QString& text) { return !capture.ProgressLines().filter(text).isEmpty(); };
    ASSERT_TRUE(bvtest::PumpUntil([&] { return said(QStringLiteral("Starting download: [") + hanging); }, 10000));
    bvtest::PumpFor(200); // still not finished after 200 ms: the silent server holds the run
    EXPECT_FALSE(thread.IsRunFinished());
    thread.CancelRun();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return thread.IsRunFinished(); }, 5000));
    EXPECT_EQ(thread.Stop(5000), 1);
    ::close(silent);

    EXPECT_EQ(list[0].zipPath, maps + QStringLiteral("/AA400001.zip"));
    EXPECT_TRUE(list[1].zipPath.isEmpty());
    EXPECT_TRUE(list[2].zipPath.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(maps + QStringLiteral("/ENC_ROOT/AA400001/AA400001.000")));
    EXPECT_FALSE(QFileInfo::exists(maps + QStringLiteral("/ENC_ROOT/AA400008")));
    EXPECT_TRUE(said(QStringLiteral("[ENC Downloader] 2 of 3 charts could not be downloaded.")));
    EXPECT_EQ(capture.ProgressLines().filter(server.Url(QStringLiteral("AA400008.zip"))).size(), 0) << "the chart after it is not tried";
}

TEST_F(ThreadDownloadEncsTest, OpensTheCellsTheArchivesCatalogueLists)
{
    // A set laid out as the public one (catalogue and cell side by side in ENC_ROOT, the cell
    // named otherwise than the chart); a set whose catalogue names its cells with either
    // separator in folders of their own, one missing, one climbing out and one reached through a
    // link that leaves ENC_ROOT (which the set also tries to unpack into); a set whose catalogue names a cell that is not there; a set without catalogue.
    const QString c13 = cells + QStringLiteral("/AA400013/");
    ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/AA400013.zip"),
                                 {{QStringLiteral("ENC_ROOT/CATALOG.031"), c13 + QStringLiteral("CATALOG.031")},
                                  {QStringLiteral("ENC_ROOT/00400013.000"), c13 + QStringLiteral("00400013.000")}}));
    CEncFixtureDir fixtures;
    const QString catalogue = fixtures.Write(
        QStringLiteral("CATALOG.031"),
        EncExchangeCatalogue({"CATALOG.031", "SETX\\CELLS\\AA400003.000", "AA400004/AA400004.000", "MISSING\\MISSING.000",
                              "..\\AA400005.000", "LINK/OUTSIDE.000", "README.TXT"}));
    ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/SETX.zip"),
                                 {{QStringLiteral("ENC_ROOT/CATALOG.031"), catalogue},
                                  {QStringLiteral("ENC_ROOT/SETX/CELLS/AA400003.000"), cells + QStringLiteral("/AA400003/AA400003.000")},
                                  {QStringLiteral("ENC_ROOT/AA400004/AA400004.000"), cells + QStringLiteral("/AA400004/AA400004.000")},
                                  {QStringLiteral("ENC_ROOT/LINK/INJECTED.000"), cells + QStringLiteral("/AA400004/AA400004.000")}}));
    const QString root = maps + QStringLiteral("/ENC_ROOT/");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::copy(cells + QStringLiteral("/AA400005/AA400005.000"), served + QStringLiteral("/OUTSIDE.000")));
    ASSERT_TRUE(QFile::link(served, root + QStringLiteral("LINK")));
    // A folder where the set puts a cell: that file cannot be made.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("AA400004/AA400004.000")));

    bvtest::CHttpFolderServer server(served);
    ASSERT_GT(server.Port(), 0);
    std::vector<CEncCatalogCell> list = {
        DownloadCell(QStringLiteral("AA400013"), server.Url(QStringLiteral("AA400013.zip"))),
        DownloadCell(QStringLiteral("SETX"), server.Url(QStringLiteral("SETX.zip"))),
        DownloadCell(QStringLiteral("AA400001"), server.Url(QStringLiteral("AA400001.zip"))),
        DownloadCell(QStringLiteral("AA400008"), server.Url(QStringLiteral("AA400008.zip"))),
        DownloadCell(QStringLiteral("EVIL1"), server.Url(QStringLiteral("EVIL1.zip"))),
    };
    list[4].cellFiles << QStringLiteral("stale");
    CThreadDownloadEncs thread;
    for (CEncCatalogCell& c : list)
        ASSERT_EQ(thread.AddChart(&c), 0);
    EXPECT_EQ(thread.DownloadCharts(new QString(maps)), 0);

    EXPECT_EQ(list[0].cellFiles, QStringList{root + QStringLiteral("00400013.000")});
    EXPECT_EQ(ReadDownloadedBytes(list[0].cellFiles.value(0)), ReadDownloadedBytes(c13 + QStringLiteral("00400013.000")));
    EXPECT_EQ(list[1].cellFiles, QStringList{root + QStringLiteral("SETX/CELLS/AA400003.000")});
    // The catalogue names ENC_ROOT/AA400001.000, which the archive does not hold: the chart's own
    // folder is opened instead; so it is for the archive without catalogue.
    EXPECT_EQ(list[2].cellFiles, QStringList{root + QStringLiteral("AA400001/AA400001.000")});
    EXPECT_EQ(list[3].cellFiles, QStringList{root + QStringLiteral("AA400008/AA400008.000")});
    // The set's own folders are made below ENC_ROOT, but nothing is written through the link.
    EXPECT_EQ(ReadDownloadedBytes(list[1].cellFiles.value(0)), ReadDownloadedBytes(cells + QStringLiteral("/AA400003/AA400003.000")));
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/INJECTED.000")));
    EXPECT_TRUE(list[4].zipPath.isEmpty());
    EXPECT_TRUE(list[4].cellFiles.isEmpty());

    const QStringList lines = capture.ProgressLines();
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "[ENC Downloader] Cell listed in [ENC_ROOT/CATALOG.031] is missing: [ENC_ROOT/MISSING/MISSING.000].")))
        << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("[ENC Downloader] Cell listed in [ENC_ROOT/CATALOG.031] is missing: [ENC_ROOT/AA400001.000].")));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("[ENC Downloader] Refused cell path listed in [ENC_ROOT/CATALOG.031]: [..\\AA400005.000].")));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("[ENC Downloader] Refused cell path listed in [ENC_ROOT/CATALOG.031]: [LINK/OUTSIDE.000].")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[ENC Downloader] Created folder: [ENC_ROOT/SETX/CELLS/].")));
    EXPECT_EQ(lines.filter(QStringLiteral("listed in")).size(), 5) << qPrintable(lines.join(QLatin1Char('\n')));
    // The files the set could not make: each named with its reason, the chart told as unpacked
    // in part, and the run's last line counts it.
    EXPECT_EQ(lines.filter(QStringLiteral("not written")),
              QStringList({QStringLiteral("[ENC Downloader] File not written: [ENC_ROOT/AA400004/AA400004.000] (Is a directory)."),
                           QStringLiteral("[ENC Downloader] File not written: [ENC_ROOT/LINK/INJECTED.000] (the folder "
                                          "[ENC_ROOT/LINK/] leads outside ENC_ROOT).")}))
        << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("[ENC Downloader] Chart [SETX] unpacked in part: 2 files could not be written.")));
    EXPECT_EQ(lines.value(lines.size() - 1),
              QStringLiteral("[ENC Downloader] Decompressing done, 1 charts could not be unpacked, 1 unpacked in part."));
    // Missing cells are warnings, refused ones errors, in the Downloads log.
    int warnings = 0, errors = 0;
    for (const bvtest::CLogCapture::LogLine& e : capture.Lines(QStringLiteral("Downloads"))) {
        warnings += e.text.startsWith(QStringLiteral("Cell listed in")) && e.level == LOG_WARNING;
        errors += e.text.startsWith(QStringLiteral("Refused cell path")) && e.level == LOG_ERROR;
    }
    EXPECT_EQ(warnings, 3);
    EXPECT_EQ(errors, 2);
}

// A chart unpacked over the one already in the map folder, on a nearly full disk (a file-size
// limit: the first cell file fits, the second does not): the chart that was there stays whole, not
// half old and half new; the failure names the file and the reason. Without the limit both files
// are replaced.
TEST(ThreadDownloadEncsUnpack, AChartThatCannotBeUnpackedWholeLeavesTheOldOneAsItWas)
{
    BV_REQUIRE_PEER("python3");
    const QString maps = bvtest::NewTempFolder(QStringLiteral("project")) + QStringLiteral("/Maps");
    const QString cellFolder = maps + QStringLiteral("/ENC_ROOT/AA400001");
    ASSERT_TRUE(QDir().mkpath(cellFolder));
    const QString base = cellFolder + QStringLiteral("/AA400001.000");
    const QString update = cellFolder + QStringLiteral("/AA400001.001");
    const QByteArray oldBase = QByteArray("old base cell ").repeated(40);
    const QByteArray oldUpdate = QByteArray("old update ").repeated(30);
    const QByteArray newBase(1000, 'b');
    const QByteArray newUpdate(20000, 'u');
    const QString sources = bvtest::NewTempFolder(QStringLiteral("sources"));
    for (const auto& [path, bytes] : {std::pair{base, oldBase}, std::pair{update, oldUpdate},
                                      std::pair{sources + QStringLiteral("/000"), newBase},
                                      std::pair{sources + QStringLiteral("/001"), newUpdate}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const QString zip = maps + QStringLiteral("/AA400001.zip");
    ASSERT_TRUE(bvtest::WriteZip(zip, {{QStringLiteral("ENC_ROOT/AA400001/AA400001.000"), sources + QStringLiteral("/000")},
                                       {QStringLiteral("ENC_ROOT/AA400001/AA400001.001"), sources + QStringLiteral("/001")}}));
    const QStringList before = QDir(cellFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    CEncCatalogCell cell = DownloadCell(QStringLiteral("AA400001"), QString());
    cell.zipPath = zip;
    CThreadDownloadEncs thread;
    bvtest::CLogCapture capture;
    bool unpacked = true;
    {
        bvtest::CFileSizeLimit limit(8000);
        ASSERT_TRUE(limit.IsActive());
        unpacked = thread.UnzipChart(&cell);
    }
    EXPECT_FALSE(unpacked);
    EXPECT_EQ(ReadDownloadedBytes(base), oldBase);
    EXPECT_EQ(ReadDownloadedBytes(update), oldUpdate);
    EXPECT_EQ(QDir(cellFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
        << "nothing is left beside the chart";
    EXPECT_TRUE(cell.cellFiles.isEmpty());
    const QString told = QStringLiteral("Failed to unpack [%1]: [%2] cannot be written (File too large); the chart's files "
                                        "that were there are left as they were.")
                             .arg(zip, update);
    EXPECT_EQ(capture.ProgressLines().filter(QStringLiteral("Failed")),
              QStringList{QStringLiteral("[ENC Downloader] ") + told});
    EXPECT_EQ(capture.ProgressLines().filter(QStringLiteral("Extracted file")), QStringList{});

    EXPECT_TRUE(thread.UnzipChart(&cell));
    EXPECT_EQ(ReadDownloadedBytes(base), newBase);
    EXPECT_EQ(ReadDownloadedBytes(update), newUpdate);
    EXPECT_EQ(QDir(cellFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(cell.cellFiles, QStringList{base});
}
