// The address search: the query text with every field percent-encoded, the reading of the
// service's answer, and the window against a loopback HTTP server with canned answers (the
// request as the server saw it, the position shown, the log, failures that change nothing).
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/Geocoder.h"
#include "geodesy/ui/DialogFindAddress.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

using bvplatform::CProfile;

namespace {

// Answers every request with the status line and body given, and keeps the request lines.
class CannedHttpServer {
public:
    CannedHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    requests << QString::fromLatin1(m_pending[socket].left(m_pending[socket].indexOf("\r\n")));
                    m_pending.remove(socket);
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

    QByteArray status = "200 OK";
    QByteArray body;
    QStringList requests;

private:
    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
};

class AddressSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.SetDatabasePath(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        CCoordSys grid;
        ASSERT_EQ(cfg.LoadGrid(32631, grid), 0);
        cfg.SetMapCoordSys(grid);
        CProfile::DeleteSection(QStringLiteral("GeoCoding"));
        CProfile::WriteString(QStringLiteral("GeoCoding"), QStringLiteral("Server"), server.Address());
    }
    void TearDown() override { CProfile::DeleteSection(QStringLiteral("GeoCoding")); }

    // Clicks "Find..." and waits for the answer to be handled.
    static void Find(CDialogFindAddress& dialog)
    {
        QTest::mouseClick(dialog.FindButton(), Qt::LeftButton);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return !dialog.IsSearching() && dialog.FindButton()->isEnabled(); }, 20000));
    }

    CCfg cfg;
    CConfiguration config;
    CannedHttpServer server;
};

} // namespace

TEST(GeocodeQuery, FieldsJoinedByPlusWithSpacesAsPlusAndOtherCharactersEscaped)
{
    struct Case {
        const char *address, *city, *zip, *country, *query;
    };
    const Case cases[] = {
        {"Main Street 1", "Springfield", "12345", "Netherlands", "Main+Street+1+Springfield+12345+Netherlands"},
        {"Dam 1", "", "", "Netherlands", "Dam+1+++Netherlands"},
        {"A&B=C #1", "Caf\xc3\xa9", "1+2", "X/Y", "A%26B%3DC+%231+Caf%C3%A9+1%2B2+X%2FY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildGeocodeQuery(QString::fromUtf8(c.address), QString::fromUtf8(c.city), QString::fromUtf8(c.zip),
                                    QString::fromUtf8(c.country)),
                  QString::fromLatin1(c.query));
    EXPECT_EQ(BuildGeocodeUrl(QStringLiteral("https://geo.example/"), QStringLiteral("a+b")),
              QStringLiteral("https://geo.example/search?q=a+b&format=xml&polygon_text=1"));
}

TEST(GeocodeAnswer, FirstPlaceOrNothingChanged)
{
    struct Case {
        const char* xml;
        int result;
        double lat, lon;
    };
    const Case cases[] = {
        {"<searchresults><place lat=\"52.3731\" lon=\"4.8932\"/><place lat=\"1\" lon=\"2\"/></searchresults>", 0, 52.3731,
         4.8932},
        {"<searchresults timestamp=\"x\"></searchresults>", -1, 7, 8},                          // no place
        {"<searchresults><place lon=\"4.5\" lat=\"north\"/></searchresults>", -1, 7, 8},      // longitude alone
        {"<searchresults><place lat=\"95\" lon=\"4\"/></searchresults>", -1, 7, 8},           // out of range
        {"<other><place lat=\"1\" lon=\"2\"/></other>", -1, 7, 8},
        {"not xml", -1, 7, 8},
    };
    for (const Case& c : cases) {
        double lat = 7, lon = 8;
        QString latText, lonText;
        EXPECT_EQ(ParseGeocodeAnswer(QByteArray(c.xml), lat, lon, latText, lonText), c.result) << c.xml;
        EXPECT_EQ(lat, c.lat) << c.xml;
        EXPECT_EQ(lon, c.lon) << c.xml;
    }
}

TEST_F(AddressSearch, LoopbackServerAnswerFillsThePositionAndTheLog)
{
    server.body = "<?xml version=\"1.0\"?><searchresults><place lat=\"52.3731\" lon=\"4.8932\" "
                  "display_name=\"Dam\"/></searchresults>";
    CDialogFindAddress dialog(nullptr, &cfg, &config);
    QFile::remove(dialog.LogPath());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_GT(dialog.CountryList()->count(), 100);
    dialog.AddressEdit()->setText(QStringLiteral("Dam 1&2"));
    dialog.ZipEdit()->setText(QStringLiteral("1012"));
    dialog.CityEdit()->setText(QStringLiteral("Amsterdam"));
    dialog.CountryList()->setCurrentIndex(dialog.CountryList()->findText(QStringLiteral("Netherlands")));
    ASSERT_NO_FATAL_FAILURE(Find(dialog));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0],
              QStringLiteral("GET /search?q=Dam+1%262+Amsterdam+1012+Netherlands&format=xml&polygon_text=1 HTTP/1.1"));
    EXPECT_EQ(dialog.GetLatitude(), 52.3731);
    EXPECT_EQ(dialog.GetLongitude(), 4.8932);
    QString shown;
    FormatLatitude(52.3731, 0, shown);
    EXPECT_EQ(dialog.FirstResult()->text(), shown);
    bvtest::SaveScreen(&dialog, QStringLiteral("find-address"));

    // Grid coordinates of the project system, as the geodesy service converts them.
    QTest::mouseClick(dialog.ProjectionBox(), Qt::LeftButton);
    double northing = 0, easting = 0;
    ASSERT_EQ(cfg.WGS84ToMap(52.3731, 4.8932, northing, easting), 0);
    EXPECT_EQ(dialog.FirstResult()->text(), QString::asprintf("%.3lf", northing));
    EXPECT_EQ(dialog.SecondResult()->text(), QString::asprintf("%.3lf", easting));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("GeoCoding"), QStringLiteral("Projection"), 0), 1);   // saved at once

    // A server error and an answer without a place leave the position and the texts as they were.
    for (const QByteArray& status : {QByteArray("500 Internal Server Error"), QByteArray("200 OK")}) {
        server.status = status;
        server.body = "<searchresults></searchresults>";
        ASSERT_NO_FATAL_FAILURE(Find(dialog));
        EXPECT_EQ(dialog.GetLatitude(), 52.3731);
        EXPECT_EQ(dialog.FirstResult()->text(), QString::asprintf("%.3lf", northing));
    }
    QFile log(dialog.LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("HTTP REQUEST:\r\n\r\n") + server.Address().chopped(1) +
                              QStringLiteral("/search?q=Dam+1%262")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("HTTP STATUS CODE: [200]")));
    EXPECT_TRUE(text.contains(QStringLiteral("HTTP STATUS TEXT: [Internal Server Error]")));
    EXPECT_TRUE(text.contains(QStringLiteral("PARSING LONGITUDE: [4.8932]")));
    EXPECT_TRUE(text.contains(QStringLiteral("PARSING LATITUDE:  [52.3731]")));
    dialog.reject();
    // The switch saved the whole form at once, although the window was then cancelled.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("GeoCoding"), QStringLiteral("Address")), QStringLiteral("Dam 1&2"));
}

TEST_F(AddressSearch, ClosingWhileTheServerIsSilentDoesNotWait)
{
    QTcpServer silent;   // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    CProfile::WriteString(QStringLiteral("GeoCoding"), QStringLiteral("Server"),
                          QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    auto dialog = std::make_unique<CDialogFindAddress>(nullptr, &cfg, &config);
    dialog->show();
    QTest::mouseClick(dialog->FindButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->IsSearching());
    EXPECT_FALSE(dialog->FindButton()->isEnabled());
    // The window still answers meanwhile: a timer of its thread fires while the request hangs.
    bool ticked = false;
    QTimer::singleShot(20, dialog.get(), [&] { ticked = true; });
    ASSERT_TRUE(bvtest::PumpUntil([&] { return ticked; }, 10000));
    EXPECT_TRUE(dialog->IsSearching());
    ASSERT_TRUE(bvtest::PumpUntil([&] { return silent.hasPendingConnections(); }, 10000));
    QTcpSocket* request = silent.nextPendingConnection();
    ASSERT_NE(request, nullptr);
    // Closing cancels the request and ends the worker. The server never answers, so a window that
    // waited for the answer would never get past this line.
    dialog.reset();
    // The request was dropped by the closing window: the server sees its connection end.
    EXPECT_TRUE(bvtest::PumpUntil([&] { return request->state() != QAbstractSocket::ConnectedState; }, 10000));
}
