/*
 * Checks CWebInstaller's downloads and ZIP extraction against a small HTTP server that runs on its
 * own thread inside the test process. A test first puts replies into the server's path table, then
 * downloads into a fresh folder and compares the return code, the bytes on disk, the folder
 * listing and the captured log lines. The server also records raw requests, which lets the proxy
 * and ZIP tests check what really went over the wire. Downloads need an opened session; unpacking
 * a local archive is also tried without one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "foundation/WebInstaller.h"

namespace {

// A one-request-per-connection HTTP server on 127.0.0.1 that answers from a table of paths.
class CLoopbackServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        qint64 announced = -1;   // Content-Length when it differs from the body (a cut transfer)
    };

    // Port 0 lets the kernel choose a free port, which getsockname then reads back, so parallel
    // runs do not collide. If a step fails, m_port stays 0 and no thread starts; the fixture's
    // SetUp turns that into a test failure.
    CLoopbackServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The order matters: Serve() still polls and accepts on m_listen until it has been joined, so
    // the socket is closed only afterwards. The join normally waits for at most one 50 ms poll,
    // longer if a connection is still being served.
    ~CLoopbackServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    int Port() const { return m_port; }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void Set(const QByteArray& path, const Reply& reply) { std::lock_guard<std::mutex> g(m_lock); m_replies[path] = reply; }
    // Returns a copy taken under the lock, so a test can inspect it while the server thread goes
    // on appending.
    QList<QByteArray> Requests() const { std::lock_guard<std::mutex> g(m_lock); return m_requests; }

private:
    // Connections are handled one after another on this single thread. Each gets one reply and is
    // then closed, in line with the Connection: close header.
    void Serve()
    {
        while (!m_stop) {
            // The short timeout is what lets the loop notice m_stop when no client connects; a
            // blocking accept would hang the destructor.
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            QByteArray request;
            char buf[4096];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers. A client that stays silent for 2 seconds or closes early ends the
            // loop, and whatever has arrived is still recorded and answered.
            while (!request.contains("\r\n\r\n")) {
                pollfd c{fd, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            // "GET <target> HTTP/1.1"; through a proxy the target is an absolute URL.
            QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
            if (target.startsWith("http://"))
                target = target.mid(target.indexOf('/', 7));
            Reply reply;
            {
                // The request is recorded before its reply is sent, so a test whose download has
                // succeeded will find it in Requests(). The reply is copied out so that the lock
                // is not held during the sending.
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.append(request);
                reply = m_replies.value(target, Reply{404, "not here", -1});
            }
            // An announced length above the body size makes a cut transfer: with 5000 announced
            // and 1500 bytes sent, the close arrives 3500 bytes early.
            const qint64 length = reply.announced >= 0 ? reply.announced : reply.body.size();
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Length: " +
                             QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + reply.body;
            const char* p2 = out.constData();
            qint64 left = out.size();
            while (left > 0) {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
                // that has hung up into an error return; otherwise SIGPIPE would end the whole
                // test process.
                const ssize_t n = ::send(fd, p2, static_cast<size_t>(left), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                p2 += n;
                left -= n;
            }
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    // Written by the destructor's thread and read by the server thread without m_lock, so it has
    // to be atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    QMap<QByteArray, Reply> m_replies;
    QList<QByteArray> m_requests;
};

// The log of a test, asked about the downloads.
class CDownloadLog : public bvtest::CLogCapture {
public:
    bool Has(int level, const QString& text) const { return HasLine(level, text, QStringLiteral("Downloads")); }
    // For messages whose tail is not fixed, such as a system or library reason after the colon.
    // Unlike Has(), it does not pass on a source name.
    bool HasPrefix(int level, const QString& prefix) const
    {
        for (const LogLine& l : Lines())
            if (l.level == level && l.text.startsWith(prefix))
                return true;
        return false;
    }
};

// Since 31 is odd, the pattern (7, 38, 69, ...) runs through all 256 byte values before it
// repeats. A body of 1500 bytes thus holds zeros, CR and LF, and would expose text conversion or a
// stop at the first zero.
QByteArray Body(int size)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return body;
}

// A file that cannot be opened reads as empty, so comparisons are meaningful only against content
// that is not empty.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WebInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps a proxy set in the environment away from the loopback requests. The variable stays
        // set for the rest of the process.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        ASSERT_GT(server.Port(), 0);
        folder = bvtest::NewTempFolder(QStringLiteral("download"));
    }

    // Hidden and system entries are included so that leftover temporary files and dangling links
    // show up too.
    QStringList FolderEntries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
    }

    CDownloadLog log;
    CLoopbackServer server;
    QString folder;
};

} // namespace

TEST_F(WebInstallerTest, DownloadWritesTheBodyExactly)
{
    const QByteArray body = Body(1500);
    server.Set("/files/grid.bin", {200, body, -1});
    CWebInstaller web;
    EXPECT_EQ(web.Download(server.Url("/files/grid.bin"), folder + "/grid.bin", 0), -1);   // no session
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(web.OpenSession(), 0);
    // A second open is refused, yet the first session stays usable, as the downloads below show.
    EXPECT_EQ(web.OpenSession(), -1);

    const QString url = server.Url("/files/grid.bin");
    ASSERT_EQ(web.Download(url, folder + "/grid.bin", 0), 0);
    EXPECT_EQ(ReadAll(folder + "/grid.bin"), body);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("grid.bin")});   // nothing left over
    EXPECT_TRUE(log.Has(LOG_INFO, "Starting download of: [" + url + "]."));
    EXPECT_TRUE(log.Has(LOG_SUCCESS, "Successfully downloaded file: [" + url + "]."));

    // A second download through the same session replaces the file.
    server.Set("/files/grid.bin", {200, "short", -1});
    // The new body is shorter than the old one, so a file overwritten without truncation would
    // keep a tail of old bytes.
    ASSERT_EQ(web.Download(url, folder + "/grid.bin", 0), 0);
    EXPECT_EQ(ReadAll(folder + "/grid.bin"), QByteArray("short"));
}

TEST_F(WebInstallerTest, FailuresAreLoggedAndLeaveNoFile)
{
    CWebInstaller web;
    ASSERT_EQ(web.OpenSession(), 0);

    struct Case {
        const char* name;
        QString url;
        QString destination;
        QString logged;   // level 1 line (prefix)
    };
    server.Set("/cut.bin", {200, Body(1500), 5000});
    const QString missing = server.Url("/missing.bin");
    const QString cut = server.Url("/cut.bin");
    // The "no folder" case uses the URL that would answer 404, yet expects the destination error:
    // that is the failure to be reported. Prefixes ending in a colon leave out the reason that
    // follows.
    const QList<Case> cases = {
        {"empty url", QString(), folder + "/a.bin", "Failed to download file. The URL or filename is empty."},
        {"empty destination", missing, QString(), "Failed to download file. The URL or filename is empty."},
        {"404", missing, folder + "/missing.bin",
         "Failed to download file. HTTP Error 404 occured while accessing URL '" + missing + "'."},
        {"cut transfer", cut, folder + "/cut.bin",
         "Failed to download file. Exception occured while accessing URL '" + cut + "': "},
        {"no folder", missing, folder + "/no/such/folder/x.bin",
         "Failed to download file. Failed to write destination file: [" + folder + "/no/such/folder/x.bin]."},
        {"not http", QStringLiteral("file:///etc/hostname"), folder + "/hostname",
         "Failed to download file. Exception occured while accessing URL 'file:///etc/hostname': "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases expect the same text, so a line left from the case before could otherwise
        // satisfy the check.
        log.Clear();
        EXPECT_EQ(web.Download(c.url, c.destination, 0), -1);
        EXPECT_TRUE(log.HasPrefix(LOG_ERROR, c.logged)) << qPrintable(log.Texts().value(1));
        EXPECT_TRUE(FolderEntries().isEmpty()) << qPrintable(FolderEntries().join(' '));
    }

    // A failed download keeps the file it would have replaced.
    QFile old(folder + "/cut.bin");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous grid");
    old.close();
    EXPECT_EQ(web.Download(cut, folder + "/cut.bin", 0), -1);
    EXPECT_EQ(ReadAll(folder + "/cut.bin"), QByteArray("previous grid"));
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("cut.bin")});
}

// The loopback server plays the proxy here. The host name ends in the reserved .invalid domain and
// cannot resolve, so the download succeeds only if the request goes to the proxy. That host is not
// in no_proxy either.
TEST_F(WebInstallerTest, ProxySettingsAreUsedAndThePasswordIsNotLogged)
{
    server.Set("/geoids/egm.bin", {200, "grid", -1});
    CWebInstaller web;
    ASSERT_EQ(web.OpenSession(), 0);
    CProxySettings proxy;
    proxy.use = true;
    proxy.server = QStringLiteral("127.0.0.1");
    proxy.port = server.Port();
    proxy.auth = true;
    proxy.account = QStringLiteral("surveyor");
    proxy.password = QStringLiteral("s3cret-Pa55");
    web.SetProxy(proxy);

    ASSERT_EQ(web.Download(QStringLiteral("http://geoids.example.invalid/geoids/egm.bin"), folder + "/egm.bin", 0), 0);
    EXPECT_EQ(ReadAll(folder + "/egm.bin"), QByteArray("grid"));
    const QList<QByteArray> requests = server.Requests();
    // Exactly one request means the credentials went out with the first attempt, without waiting
    // for a 407 challenge.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].startsWith("GET http://geoids.example.invalid/geoids/egm.bin HTTP/1.1\r\n"));
    EXPECT_TRUE(requests[0].contains("Proxy-Authorization: Basic " + QByteArray("surveyor:s3cret-Pa55").toBase64() + "\r\n"));
    // Looks for a fragment of the password in lines of every level, so a partly masked password
    // would be caught as well.
    for (const auto& e : log.Lines())
        EXPECT_FALSE(e.text.contains(QStringLiteral("s3cret"))) << qPrintable(e.text);
}

TEST_F(WebInstallerTest, UnzipExtractsOnlyInsideTheFolder)
{
    BV_REQUIRE_PEER("python3");

    // An outside folder reachable through a link that sits inside the target folder.
    const QString outside = bvtest::NewTempFolder(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, folder + "/linked"));
    const QString absoluteName = outside + "/absolute.txt";

    // The archive is written by Python's zipfile, independent of the reader under test.
    const QString zipPath = bvtest::NewTempFolder(QStringLiteral("zip")) + "/egm08.zip";
    // The first two entries are ordinary files. The next four would land outside the folder: by
    // "..", by ".." behind a subfolder, by an absolute name and through the existing link.
    // "missing/inner.txt" and "folder/" need subfolders that do not exist. The last is a symbolic
    // link: system 3 is Unix, and the upper 16 bits of external_attr hold the mode, whose 0o120000
    // marks a link.
    const QByteArray script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('egm08.geo', b'G' * 3000)\n"
        "z.writestr('readme.txt', 'grid of geoid heights\\n')\n"
        "z.writestr(zipfile.ZipInfo('../escape.txt'), 'out')\n"
        "z.writestr(zipfile.ZipInfo('a/../../escape2.txt'), 'out')\n"
        "z.writestr(zipfile.ZipInfo(sys.argv[2]), 'out')\n"
        "z.writestr(zipfile.ZipInfo('linked/planted.txt'), 'out')\n"
        "z.writestr(zipfile.ZipInfo('missing/inner.txt'), 'skipped')\n"
        "z.writestr(zipfile.ZipInfo('folder/'), '')\n"
        "link = zipfile.ZipInfo('shortcut')\n"
        "link.create_system = 3\n"
        "link.external_attr = 0o120777 << 16\n"
        "z.writestr(link, '../escape3.txt')\n"
        "z.close()\n";
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), zipPath, absoluteName},
                       {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    server.Set("/geoids/egm08.zip", {200, ReadAll(zipPath), -1});

    CWebInstaller web;
    ASSERT_EQ(web.OpenSession(), 0);
    // A request for the grid fetches and stores the zipped grid, then unpacks it.
    ASSERT_EQ(web.Download(server.Url("/geoids/egm08.geo"), folder + "/egm08.geo", 1), 0);
    // One request only: the .geo name is turned into .zip before anything is asked of the server.
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_TRUE(server.Requests()[0].startsWith("GET /geoids/egm08.zip HTTP/1.1"));

    EXPECT_EQ(ReadAll(folder + "/egm08.geo"), QByteArray(3000, 'G'));
    EXPECT_EQ(ReadAll(folder + "/readme.txt"), QByteArray("grid of geoid heights\n"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/egm08.zip"));   // archive deleted
    const QString parent = QFileInfo(folder).absolutePath();
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to notice a
    // "shortcut" created with a target that is not there.
    for (const QString& p : {parent + "/escape.txt", parent + "/escape2.txt", parent + "/escape3.txt", absoluteName,
                             outside + "/planted.txt", folder + "/shortcut"})
        EXPECT_FALSE(QFileInfo::exists(p) || QFileInfo(p).isSymLink()) << qPrintable(p);
    EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Neither "missing" nor "folder" appears: no subfolders are created for archive entries.
    // "linked" is the link made above.
    QStringList expected = {QStringLiteral("egm08.geo"), QStringLiteral("linked"), QStringLiteral("readme.txt")};
    EXPECT_EQ(FolderEntries(), expected);

    EXPECT_TRUE(log.Has(LOG_INFO, "Unzipping ZIP archive: [" + folder + "/egm08.zip]."));
    EXPECT_TRUE(log.Has(LOG_INFO, "Extracted file: [" + folder + "/egm08.geo]."));
    EXPECT_TRUE(log.Has(LOG_SUCCESS, QStringLiteral("Archive was unzipped successfully.")));
    for (const QString& name : {QStringLiteral("../escape.txt"), QStringLiteral("a/../../escape2.txt"), absoluteName,
                                QStringLiteral("linked/planted.txt")})
        EXPECT_TRUE(log.Has(LOG_ERROR, "Refused archive entry [" + name + "]: its path leaves the target folder."))
            << qPrintable(name);
    EXPECT_TRUE(log.Has(LOG_ERROR, QStringLiteral("Refused archive entry [shortcut]: links are not extracted.")));
}

TEST_F(WebInstallerTest, UnzipOfSomethingElseFails)
{
    const QString text = folder + "/notes.zip";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not an archive\n");
    f.close();

    CWebInstaller web;
    // Works on a local file, so no session is opened first.
    EXPECT_EQ(web.Unzip(text), -1);
    EXPECT_TRUE(log.HasPrefix(LOG_ERROR, QStringLiteral("Failed to open archive, or file isn't a valid ZIP file (")));
    EXPECT_FALSE(log.Has(LOG_SUCCESS, QStringLiteral("Archive was unzipped successfully.")));
    // The archive is deleted only in the successful case above; after a failure it stays.
    EXPECT_TRUE(QFileInfo::exists(text));   // kept for a look
    EXPECT_EQ(web.Unzip(QString()), -1);
    EXPECT_EQ(web.Unzip(folder + "/none.zip"), -1);
}
