// Geoid models over a copy of the generated geodesy database and a loopback HTTP server that
// serves PROJ's EGM96 grid in a ZIP archive made by the test: the list's colours and numbers, the
// context menu, entry and validation, download and install (and a missing file, an archive whose
// entry leaves the folder), uninstall, and the calculator's separation against the grid and cct.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>

#include "../PeerTools.h"
#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/ui/DialogGeoidCalc.h"
#include "geodesy/ui/DialogSelectGeoid.h"
#include "geodesy/ui/GeodesyUiTestSupport.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "shell/ShellTestHelpers.h"

namespace {

// A small HTTP/1.0 server on 127.0.0.1: known paths get their bytes, anything else 404.
class CLoopbackHttp {
public:
    // Listens on a port chosen by the system and answers from signal handlers. The server lives in
    // the test's thread, so a request is served only while that thread processes events, also
    // during a download started from the dialog.
    CLoopbackHttp()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // One buffer per connection, since a request may arrive in several pieces. It is
                // freed in the disconnected handler below, together with the socket.
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
                    buffer->append(socket->readAll());
                    // The blank line ends the request headers; until it has arrived the request
                    // line may be incomplete.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // "GET /files/geoids/evil.zip HTTP/1.1" split at spaces has the path at index
                    // 1. value() gives an empty path instead of failing when there is no second
                    // part.
                    const QByteArray path = buffer->split(' ').value(1);
                    // Recorded before the lookup, so a path that gets a 404 is listed too.
                    requests << QString::fromLatin1(path);
                    const auto it = files.find(path);
                    if (it == files.end())
                        socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    else
                        socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                                      QByteArray::number(it->second.size()) + "\r\nConnection: close\r\n\r\n" + it->second);
                    // Closes after the pending bytes have been written, so the answer is not cut
                    // off.
                    socket->disconnectFromHost();
                    buffer->clear();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer]() {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
    }
    // Has no slash at the end, as the paths used as keys in files begin with one.
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Looked up when a request comes in, so a test can add entries after the server has started.
    // The key is the full path with its leading slash.
    std::map<QByteArray, QByteArray> files;
    QStringList requests;

private:
    QTcpServer m_server;
};

// A ZIP archive with the given entries, written by Python's zipfile.
QByteArray MakeZip(const QString& folder, const std::vector<std::pair<QString, QString>>& entries)
{
    const QString zip = folder + QStringLiteral("/made.zip");
    // The bytes returned at the end must come from this run and not from an archive left by an
    // earlier call in the same folder.
    QFile::remove(zip);
    // An entry without a source holds a few bytes of text.
    const QString filler = folder + QStringLiteral("/filler.txt");
    {
        // The scope closes the file, and so flushes it, before Python reads it.
        QFile f(filler);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("not a geoid\n");
    }
    // The archive path is passed as an argument, but sources and entry names are pasted between
    // single quotes, so they must not contain a quote or a backslash.
    QString script = QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n");
    for (const auto& [name, source] : entries)
        script += QStringLiteral("z.write('%1', '%2')\n").arg(source.isEmpty() ? filler : source, name);
    script += QStringLiteral("z.close()\n");
    // Starts as a failure, so a run that never sets the exit code is not taken for a success.
    int rc = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, zip}, {}, &rc);
    QFile f(zip);
    // Failure gives an empty array; callers assert that the result is not empty before they use
    // it.
    if (rc != 0 || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Finds a row by the model number in its user data, not by the shown text, which is 8000 higher
// (model 12 reads 8012). Returns null when the model is not listed, which the delete test relies
// on. Look a row up again after an action that may rebuild the list, as an older pointer may then
// dangle.
QTreeWidgetItem* RowOf(CDialogSelectGeoid& d, int model)
{
    for (int i = 0; i < d.List()->topLevelItemCount(); ++i)
        if (d.List()->topLevelItem(i)->data(0, Qt::UserRole).toInt() == model)
            return d.List()->topLevelItem(i);
    return nullptr;
}

// Builds the context menu without showing it, so no popup blocks the test, and turns separators
// into "-" so that grouping and order can be compared as well. The row is made current first, as a
// right click would do. The caller of BuildContextMenu owns the menu.
QStringList MenuTexts(CDialogSelectGeoid& d, QTreeWidgetItem* row)
{
    d.List()->setCurrentItem(row);
    std::unique_ptr<QMenu> menu(d.BuildContextMenu(row));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Runs a menu entry by its exact text, ampersand and dots included. The tests check the result
// straight after the call, so the action has to be finished when trigger() returns. An entry that
// is not found fails the test but does not stop it.
void Trigger(CDialogSelectGeoid& d, QTreeWidgetItem* row, const QString& text)
{
    d.List()->setCurrentItem(row);
    std::unique_ptr<QMenu> menu(d.BuildContextMenu(row));
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

// Gives a test its own database with four extra models and points downloads at the loopback
// server. The geoids folder is shared between tests, so SetUp clears what an earlier one may have
// left there.
class GeoidModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = geoui::CopyOfGeoDb();
        ASSERT_FALSE(db.isEmpty()) << "the generated geo.db is not staged";
        cfg.SetDatabasePath(db);
        QDir().mkpath(GetGeoidsFolder());
        // A leftover model file would make its row count as installed, and the menu would then
        // offer Uninstall in place of the download.
        for (const char* f : {"egm96_15.gtx", "evil.gtx", "missing.gtx", "evil.zip", "missing.zip", "egm96_15.zip"})
            QFile::remove(GetGeoidsFolder() + QLatin1String(f));
        // The place where the entry "../evil" would land if it were extracted as named: one level
        // above the geoids folder.
        QFile::remove(GetGeoidsFolder() + QStringLiteral("../evil"));
        // Model 12 can be installed, 13 has an archive whose entry leaves the folder, 14 is
        // answered with 404, and 36 gets no download entry in its menu.
        Sql("INSERT INTO tblGeoidModels ( numId, strDescription, strFile, numCountry ) VALUES "
            "( 12, 'EGM96 from PROJ', 'egm96_15.gtx', 1 ), ( 13, 'Evil archive', 'evil.gtx', 1 ), "
            "( 14, 'Not on the server', 'missing.gtx', 1 ), ( 36, 'Built in', 'builtin.geo', 1 )");
        // The server is a member and already listens when SetUp runs, so its port is known here.
        bvplatform::CProfile::WriteString(QStringLiteral("Downloads"), QStringLiteral("Server"), server.Address());
    }
    void TearDown() override { bvplatform::CProfile::DeleteSection(QStringLiteral("Downloads")); }
    // Runs one statement over a connection of its own and closes it again. An assertion that fails
    // in here leaves this function but not the calling test.
    void Sql(const char* sql)
    {
        CSQLite s;
        s.Initialize();
        ASSERT_EQ(s.Open(db), 0);
        ASSERT_EQ(s.ExecuteA(sql), 0) << sql;
        s.Close();
    }
    QString db;
    CCfg cfg;
    CLoopbackHttp server;
};

} // namespace

TEST_F(GeoidModels, InstalledFromTheServerMatchesCctAndTheCalculatorShowsIt)
{
    BV_REQUIRE_PEER("cct");
    BV_REQUIRE_PEER("python3");
    const QString gtx = geotest::ProjDataFile(QStringLiteral("egm96_15.gtx"));
    BV_REQUIRE_PEER_FILE(gtx);
    const QString folder = bvtest::NewTempFolder();
    // The path asked for is built from the model's file name with its extension replaced:
    // egm96_15.gtx is fetched as /files/geoids/egm96_15.zip.
    server.files["/files/geoids/egm96_15.zip"] = MakeZip(folder, {{QStringLiteral("egm96_15.gtx"), gtx}});
    ASSERT_FALSE(server.files["/files/geoids/egm96_15.zip"].isEmpty());

    CDialogSelectGeoid d(nullptr, &cfg);
    d.show();
    QTreeWidgetItem* row = RowOf(d, 12);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), QStringLiteral("8012"));
    EXPECT_EQ(row->foreground(1).color(), QColor(207, 0, 0)) << "not installed: red";
    EXPECT_EQ(MenuTexts(d, row), (QStringList{"&Modify...", "-", "&Add...", "&Add Copy...", "-", "&Delete from list...",
                                              "-", "&Download and Install"}));
    EXPECT_EQ(MenuTexts(d, RowOf(d, 36)),
              (QStringList{"&Modify...", "-", "&Add...", "&Add Copy...", "-", "&Delete from list..."}));
    {
        // Set up although no box is expected: a box that did appear would be answered and recorded
        // instead of blocking, and the empty list shows that a successful install is silent.
        shelltest::CBoxAnswerer none(QMessageBox::Ok);
        Trigger(d, row, QStringLiteral("&Download and Install"));
        EXPECT_EQ(none.texts, QStringList());
    }
    EXPECT_EQ(server.requests, QStringList{"/files/geoids/egm96_15.zip"});
    // Looked up again, since the install may have rebuilt the rows.
    row = RowOf(d, 12);
    EXPECT_EQ(row->foreground(1).color(), QColor(Qt::black));
    EXPECT_EQ(MenuTexts(d, row).last(), QStringLiteral("&Uninstall..."));
    EXPECT_FALSE(QFileInfo::exists(GetGeoidsFolder() + QStringLiteral("egm96_15.zip"))) << "the archive is removed";
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("select_geoid_dialog"));

    // The installed model gives PROJ's separations (bilinear, as PROJ interpolates).
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(GetGeoidsFolder() + QStringLiteral("egm96_15.gtx")), 0);
    // Selects bilinear interpolation to match cct. With the default method the values would differ
    // by more than the millimetre allowed below.
    grid.method = 1;
    // Longitude comes first, then latitude and a height of 0. Both sides of the date line and
    // points close to the poles are included because wrapping and edge rows are where a grid
    // look-up goes wrong most easily.
    std::vector<geotest::Point3> points = {
        {0.0, 0.0, 0.0},      {179.9, 0.0, 0.0},    {-179.9, 0.0, 0.0},  {180.0, 10.0, 0.0},  {-180.0, 10.0, 0.0},
        {4.3, 52.1, 0.0},     {-74.01, 40.7, 0.0},  {151.2, -33.9, 0.0}, {78.5, 29.6, 0.0},   {-5.0, 36.0, 0.0},
        {120.123, 89.9, 0.0}, {-60.7, -89.8, 0.0},  {-157.9, 21.3, 0.0}, {29.0, -26.2, 0.0},  {3.0, 51.9, 0.0},
        {-70.25, -33.45, 0.0}, {139.7, 35.7, 0.0},  {-0.1, 51.5, 0.0},   {18.4, -33.9, 0.0},  {-122.4, 37.8, 0.0},
    };
    // With an input height of 0 the third output value is the shift itself; six decimals keep
    // rounding far below the tolerance.
    const std::vector<geotest::Point3> peer =
        geotest::RunPeer(QStringLiteral("cct"), {"-d", "6", "+proj=vgridshift", "+grids=egm96_15.gtx"}, points);
    ASSERT_EQ(peer.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double n = 0.0;
        ASSERT_TRUE(grid.GetHeight(points[i][0], points[i][1], n)) << i;
        // The forward vgridshift subtracts the separation, so a height of 0 comes out as minus the
        // separation and the sign is turned back here.
        EXPECT_NEAR(n, -peer[i][2], 0.001) << points[i][0] << " " << points[i][1];
    }

    // The calculator on the installed model: the separation of the grid, four decimals, metres.
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\GeoidCalc"));
    CDialogGeoidCalc calc(nullptr, &cfg);
    calc.show();
    EXPECT_EQ(calc.ResultText()->text(), QStringLiteral("N/A"));
    calc.SetModel(12);
    EXPECT_EQ(calc.ModelText()->text(), QStringLiteral("EGM96 from PROJ"));
    // Latitude comes first here, while GetHeight takes longitude first; the same point is written
    // as 4.3, 52.1 below.
    calc.SetPosition(52.1, 4.3);
    QTest::mouseClick(calc.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    // Loaded afresh with its method left alone, because the calculator uses the default and not
    // the bilinear look-up chosen for cct. Should the grid have no value, NAN prints as text that
    // matches no number.
    CGeoidGrid bicubic;
    ASSERT_EQ(bicubic.Load(GetGeoidsFolder() + QStringLiteral("egm96_15.gtx")), 0);
    EXPECT_EQ(calc.ResultText()->text(), QString::asprintf("%.4lf", bicubic.GetHeight(4.3, 52.1).value_or(NAN)));
    EXPECT_FALSE(calc.ProjectedSwitch()->isEnabled()) << "the map grid has no projection";
    EXPECT_FALSE(calc.findChild<QPushButton*>(QStringLiteral("1400"))->isEnabled()) << "no address search wired";
    shelltest::SaveScreen(shelltest::Grab(&calc), QStringLiteral("geoid_calculator"));
    calc.close();
    // Read after close(), so this checks that the chosen model is remembered for the next time.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences\\GeoidCalc"), QStringLiteral("GeoidId"), 0), 12);

    // Uninstall removes the file and keeps the row.
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        Trigger(d, RowOf(d, 12), QStringLiteral("&Uninstall..."));
    }
    EXPECT_FALSE(QFileInfo::exists(GetGeoidsFolder() + QStringLiteral("egm96_15.gtx")));
    ASSERT_NE(RowOf(d, 12), nullptr);
    EXPECT_EQ(RowOf(d, 12)->foreground(1).color(), QColor(207, 0, 0));
}

TEST_F(GeoidModels, MissingFilesAndEscapingEntriesInstallNothing)
{
    BV_REQUIRE_PEER("python3");
    const QString folder = bvtest::NewTempFolder();
    // The empty source makes MakeZip store the filler text under this name. The archive itself is
    // valid, so it is the entry's name that is put to the test.
    server.files["/files/geoids/evil.zip"] = MakeZip(folder, {{QStringLiteral("../evil"), QString()}});
    ASSERT_FALSE(server.files["/files/geoids/evil.zip"].isEmpty());
    CDialogSelectGeoid d(nullptr, &cfg);
    d.show();
    const QString failure = QStringLiteral("Failed to download and/or install the geoid model. Please refer to the "
                                           "Bathovista event log (Help => Event Log) for more information on this failure.");
    // Model 13 downloads but its content is refused, and model 14 is not found on the server. Both
    // end in the same message and stay red.
    for (int model : {13, 14}) {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        Trigger(d, RowOf(d, model), QStringLiteral("&Download and Install"));
        EXPECT_EQ(ok.texts, QStringList{failure}) << model;
        EXPECT_EQ(RowOf(d, model)->foreground(1).color(), QColor(207, 0, 0)) << model;
    }
    // Both requests reached the server, so the refusal of model 13 comes after the download and
    // not from a failure to connect.
    EXPECT_EQ(server.requests, (QStringList{"/files/geoids/evil.zip", "/files/geoids/missing.zip"}));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(GetGeoidsFolder() + QStringLiteral("../evil")).absoluteFilePath()));
    // A failed attempt must leave no model file, as that would turn the row into an installed one.
    for (const char* f : {"evil.gtx", "missing.gtx", "missing.zip"})
        EXPECT_FALSE(QFileInfo::exists(GetGeoidsFolder() + QLatin1String(f))) << f;
}

TEST_F(GeoidModels, EntriesAreValidatedAndStoredWithQuotesIntact)
{
    BV_REQUIRE_PEER("sqlite3");
    CDialogSelectGeoid d(nullptr, &cfg);
    d.show();
    // A row with a name is selected first, so the empty name field further down shows that Add
    // starts blank and does not take over the selection.
    d.Reselect(12);
    EXPECT_EQ(d.NameText()->text(), QStringLiteral("EGM96 from PROJ"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1027")), Qt::LeftButton);
    EXPECT_EQ(d.OkButton()->text(), QStringLiteral("&Save"));
    // The list is locked during an entry, so the selection cannot change underneath the fields
    // being typed.
    EXPECT_FALSE(d.List()->isEnabled());
    EXPECT_TRUE(d.NameText()->text().isEmpty());
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{"Missing required field: Name."});
    }
    EXPECT_EQ(d.OkButton()->text(), QStringLiteral("&Save")) << "still entering";
    // The apostrophe would end an SQL string literal if it were not escaped or bound.
    QTest::keyClicks(d.NameText(), QStringLiteral("O'Neil geoid"));
    QTest::keyClicks(d.FileText(), QStringLiteral("../outside.geo"));
    d.CountryBox()->setCurrentIndex(d.CountryBox()->findText(QStringLiteral("Ireland")));
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{"The file must be a file name without a folder."});
    }
    // setText replaces the refused name, whereas typing would add to it.
    d.FileText()->setText(QStringLiteral("oneil.geo"));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_EQ(d.OkButton()->text(), QStringLiteral("OK"));
    // Read with the sqlite3 program and not through the dialog, so the check covers what is in the
    // database file. The program joins the columns with "|".
    const QString row = QString::fromUtf8(bvtest::RunProgram(
        QStringLiteral("sqlite3"), {db, QStringLiteral("SELECT strDescription, strFile FROM tblGeoidModels WHERE strFile = 'oneil.geo'")})).trimmed();
    EXPECT_EQ(row, QStringLiteral("O'Neil geoid|oneil.geo"));
    EXPECT_EQ(d.NameText()->text(), QStringLiteral("O'Neil geoid")) << "the new model is shown";

    // Cancel during an entry returns to the list; OK then chooses; a model not installed is
    // confirmed and No gives none.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1042")), Qt::LeftButton);
    // The same button has two roles: during an entry it ends the entry and the window stays open.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.List()->isEnabled());
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Created after OK was accepted, because the question comes from GetSelectedGeoid and not from
    // the OK button. Answering No turns the choice into 0.
    shelltest::CBoxAnswerer no(QMessageBox::No);
    EXPECT_EQ(d.GetSelectedGeoid(), 0);
    EXPECT_EQ(no.texts, QStringList{"The selected geoid model hasn't been installed.\nAre you sure you want to use it ?"});
}

TEST_F(GeoidModels, ListNumbersColoursAndMenusWithoutTheServer)
{
    CDialogSelectGeoid d(nullptr, &cfg);
    // Set before the window is shown, as a caller with an earlier choice would do.
    d.SetSelectedGeoid(13);
    d.show();
    QTreeWidgetItem* row = RowOf(d, 13);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), QStringLiteral("8013"));
    EXPECT_EQ(row->text(1), QStringLiteral("Evil archive"));
    EXPECT_EQ(row->foreground(1).color(), QColor(207, 0, 0));
    EXPECT_EQ(MenuTexts(d, RowOf(d, 36)),
              (QStringList{"&Modify...", "-", "&Add...", "&Add Copy...", "-", "&Delete from list..."}));
    // Delete asks; No keeps the row, Yes removes it (the file would stay on disk).
    d.Reselect(14);
    {
        shelltest::CBoxAnswerer no(QMessageBox::No);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1041")), Qt::LeftButton);
        EXPECT_EQ(no.texts, QStringList{"Are you sure you want to delete this geoid model ?\nYou cannot undo this action."});
    }
    EXPECT_NE(RowOf(d, 14), nullptr);
    {
        shelltest::CBoxAnswerer yes(QMessageBox::Yes);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1041")), Qt::LeftButton);
    }
    // The lookup by model number gives null once the row is gone from the list.
    EXPECT_EQ(RowOf(d, 14), nullptr);
    // OK without a chosen row says so and stays.
    d.List()->clearSelection();
    {
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        EXPECT_EQ(ok.texts, QStringList{"You did not select a geoid model from the list. Select a geoidel or click "
                                        "'Cancel' to exit this dialog."});
    }
    EXPECT_TRUE(d.isVisible());
}

// The calculator, as a user drives it: a model chosen, a position typed, Calculate. Where the
// model's grid gives no separation (beside a node without data, outside its bounds, where the
// 4 x 4 neighbourhood leaves the grid) it says so, never 0.0000; a separation of the factory EGM96
// grid over the Indian Ocean low is PROJ's (vgridshift gives -87.2741 m at 74.40 E 14.10 N, which
// the bicubic look-up meets within 0.1 m on this steep slope of the geoid).
TEST_F(GeoidModels, CalculatorSaysWhereTheModelHasNoValue)
{
    // 21 x 21 nodes over 0 .. 20 E, 30 .. 50 N, 30 m but the node at 10 E 40 N.
    {
        // Writes the grid by hand: the mark "GEOD", six doubles with the bounds and the node
        // spacing, then 21 x 21 floats, all little-endian. That makes 4 + 48 + 1764 = 1816 bytes.
        QFile f(GetGeoidsFolder() + QStringLiteral("gap.geo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data("GEOD");
        for (double h : {0.0, 30.0, 20.0, 50.0, 1.0, 1.0}) {
            char b[8];
            qToLittleEndian(h, b);
            data.append(b, 8);
        }
        // Node 10, 10 is the middle of the grid, so it lies at 10 E 40 N whether the rows run
        // north or south (30 + 10 or 50 - 10). Its -9999 marks it as having no data.
        for (int row = 0; row < 21; ++row)
            for (int col = 0; col < 21; ++col) {
                char b[4];
                qToLittleEndian(row == 10 && col == 10 ? -9999.0f : 30.0f, b);
                data.append(b, 4);
            }
        ASSERT_EQ(f.write(data), data.size());
    }
    Sql("INSERT INTO tblGeoidModels ( numId, strDescription, strFile, numCountry ) VALUES "
        "( 40, 'With a gap', 'gap.geo', 1 )");
    ASSERT_FALSE(bvplatform::EnsureDataFile(QStringLiteral("Geoids/egm96_15.geo")).isEmpty())
        << "the geoid grid is not staged";

    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\GeoidCalc"));
    CDialogGeoidCalc calc(nullptr, &cfg);
    int next = 0;
    // Takes the place of the model list: the calculator gets whatever next holds at the moment of
    // the click, so a case sets it beforehand.
    calc.selectGeoid = [&next](std::int32_t, QWidget*) { return next; };
    calc.show();
    // The keys a user types into the masked boxes of decimal degrees ("N 14.10000000°").
    const auto keys = [](double degrees, bool longitude) {
        // The mask supplies the point and the degree sign, so just the digits are typed, padded to
        // full width. 14.1 north becomes N1410000000 and 74.4 east becomes E07440000000; without
        // the leading zero the digits would land in the wrong places.
        const double a = std::fabs(degrees);
        const QString digits = QString::asprintf(longitude ? "%012.8f" : "%011.8f", a).remove(QLatin1Char('.'));
        return QString(QLatin1Char(longitude ? (degrees < 0 ? 'W' : 'E') : (degrees < 0 ? 'S' : 'N'))) + digits;
    };
    // For model 40 the look-up needs the nodes around the position. 40.5 N 10.5 E uses 9 to 12 E
    // and 39 to 42 N, and 39 N 9 E uses 8 to 11 E and 38 to 41 N; both include the empty node and
    // give N/A. 45.5 N 15.5 E uses 14 to 17 E and 44 to 47 N, away from it, and gives 30. 25 E
    // lies beyond the eastern edge at 20 E.
    const struct Case {
        int model;
        double latitude, longitude;
        const char* shown;   // a pattern when it starts with '^'
    } cases[] = {
        {1, 14.1, 74.4, "^-87\\.[23]\\d{3}$"},
        {1, 89.9, 10.0, "N/A"},   // bicubic: two rows beyond the position are not in the grid
        {1, -6.5, 68.0, "^-\\d\\d\\.\\d{4}$"},
        {40, 45.5, 15.5, "30.0000"},
        {40, 40.5, 10.5, "N/A"},
        {40, 35.5, 5.5, "30.0000"},
        {40, 39.0, 9.0, "N/A"},
        {40, 40.0, 25.0, "N/A"},
        {40, 45.0, 5.0, "30.0000"},
    };
    // The keys typed below fit the mask of this format and no other.
    ASSERT_EQ(calc.LatitudeEdit()->GetFormat(), 0) << "decimal degrees";
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::asprintf("%.2f %.2f model %d", c.latitude, c.longitude, c.model).toStdString());
        next = c.model;
        QTest::mouseClick(calc.findChild<QPushButton*>(QStringLiteral("1126")), Qt::LeftButton);
        ASSERT_EQ(calc.Model(), c.model);
        for (CEditLatLon* edit : {calc.LatitudeEdit(), calc.LongitudeEdit()}) {
            edit->setFocus();
            // Typing into a masked box overwrites from the cursor on, so it has to start at the
            // hemisphere letter.
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClicks(edit, keys(edit == calc.LatitudeEdit() ? c.latitude : c.longitude,
                                        edit == calc.LongitudeEdit()));
        }
        // Confirms that the keys arrived as the intended position, so a wrong result below cannot
        // be blamed on the typing.
        ASSERT_NEAR(calc.LatitudeEdit()->GetLatitude(), c.latitude, 1e-9) << qPrintable(calc.LatitudeEdit()->text());
        ASSERT_NEAR(calc.LongitudeEdit()->GetLongitude(), c.longitude, 1e-9) << qPrintable(calc.LongitudeEdit()->text());
        QTest::mouseClick(calc.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        const QString shown = calc.ResultText()->text();
        // The pattern also demands four decimals, which a comparison of numbers would not notice.
        if (c.shown[0] == '^') {
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.shown)).match(shown).hasMatch()) << qPrintable(shown);
            if (c.model == 1 && c.latitude == 14.1) {
                // The pattern alone admits -87.2000 to -87.3999; this ties the value to PROJ's
                // within 0.1 m.
                EXPECT_NEAR(shown.toDouble(), -87.2741, 0.1);
            }
        } else {
            EXPECT_EQ(shown.toStdString(), c.shown);
        }
    }
    shelltest::SaveScreen(shelltest::Grab(&calc), QStringLiteral("geoid_calculator_no_value"));
    calc.close();
}
