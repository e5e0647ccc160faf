/*
 * Builds one map picture for a chosen area out of web map tiles. Download picks a zoom level,
 * replaces the area by the edges of a tile block around its centre, fetches the tiles one after
 * another into a temporary folder and hands them to StitchTiles, which writes a single PNG. A
 * tile's place in the address list sets both its file name and its position in the picture, so
 * these steps must keep the same order. Failures are logged and kept in text members, while the
 * return codes are just 0 or -1.
 */
#include "map/TileDownloader.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/WholeFile.h"
#include "platform/Profile.h"

namespace {

const char* const kDownloads = "Downloads";
const char* const kDownloadSection = "Preferences\\Download";

void LogDownload(int level, const QString& text)
{
    WriteLogText(static_cast<double>(std::time(nullptr)), level, QString::fromLatin1(kDownloads), text);
}

} // namespace

const std::vector<CMapTileService>& CTileDownloader::Services()
{
    // The fourth value selects the argument order in TileUrl, so a service with a new pattern
    // needs a matching case there. The list is static, so the pointers FindService returns stay
    // valid.
    static const std::vector<CMapTileService> services = {
        {1, "OpenStreetMaps", "/%d/%d/%d.png", 0, "ServerOpenStreetMap", "http://tile.openstreetmap.org"},
        {2, "Google Maps (Streets)", "/vt/lyrs=m&x=%d&y=%d&z=%d", 1, "ServerGoogle", "http://mt1.google.com"},
        {3, "Google Maps (Satellite)", "/vt/lyrs=s&x=%d&y=%d&z=%d", 1, "ServerGoogle", "http://mt1.google.com"},
        {4, "Google Maps (Terrain)", "/vt/lyrs=p&x=%d&y=%d&z=%d", 1, "ServerGoogle", "http://mt1.google.com"},
        {5, "Google Maps (Hybrid)", "/vt/lyrs=y&x=%d&y=%d&z=%d", 1, "ServerGoogle", "http://mt1.google.com"},
        {6, "Bing Maps (Streets)", "/tiles/r%ls.jpeg?g=689&mkt=en-us&lbl=l1&stl=h", 2, "ServerBing",
         "http://ecn.t0.tiles.virtualearth.net"},
        {7, "Bing Maps (Satellite)", "/tiles/a%ls.jpeg?g=689&mkt=en-us&lbl=l1&stl=h", 2, "ServerBing",
         "http://ecn.t0.tiles.virtualearth.net"},
        {8, "Bing Maps (Hybrid)", "/tiles/h%ls.jpeg?g=689&mkt=en-us&lbl=l1&stl=h", 2, "ServerBing",
         "http://ecn.t0.tiles.virtualearth.net"},
        {13, "ArcGIS Map Service (Topo)", "/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/%d/%d/%d.png", 3,
         "ServerArcGIS", "http://services.arcgisonline.com"},
    };
    return services;
}

const CMapTileService* CTileDownloader::FindService(int id)
{
    for (const CMapTileService& s : Services())
        if (s.id == id)
            return &s;
    return nullptr;
}

// The answer decides the extension in TileFile. Download and StitchTiles must both ask here, or
// the stitching would look for names that were never written.
bool CTileDownloader::IsJpegService(int id)
{
    return id == 3 || id == 4 || id == 5 || id == 7 || id == 8;
}

QString CTileDownloader::ServiceHost(int id)
{
    const CMapTileService* s = FindService(id);
    if (!s)
        return QString();
    // A host from the user's profile replaces the built-in one.
    QString host = bvplatform::CProfile::GetString(QString::fromLatin1(kDownloadSection),
                                                   QString::fromLatin1(s->hostKey), QString::fromLatin1(s->defaultHost))
                       .trimmed();
    // The service paths begin with a slash, so slashes at the host's end are cut to avoid doubling
    // them.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// The two corners may come in any order; the other methods rely on minimum and maximum being
// sorted.
void CTileDownloader::SetArea(double lon1, double lat1, double lon2, double lat2)
{
    m_minLon = std::min(lon1, lon2);
    m_maxLon = std::max(lon1, lon2);
    m_minLat = std::min(lat1, lat2);
    m_maxLat = std::max(lat1, lat2);
}

void CTileDownloader::GetBounds(double& minLon, double& minLat, double& maxLon, double& maxLat) const
{
    minLon = std::min(m_minLon, m_maxLon);
    maxLon = std::max(m_minLon, m_maxLon);
    minLat = std::min(m_minLat, m_maxLat);
    maxLat = std::max(m_minLat, m_maxLat);
}

// Columns count eastwards from longitude -180: longitude 5 at zoom 9 gives 263. The result is not
// clamped, so longitude 180 at zoom 3 gives 8, one past the last column.
int CTileDownloader::TileX(double longitude, int zoom)
{
    return static_cast<int>(std::floor((longitude + 180.0) / 360.0 * std::ldexp(1.0, zoom)));
}

// Web Mercator rows count southwards from the top: at zoom 3 the equator gives row 4 and latitude
// 60 gives row 2. At the poles the formula has no finite value.
int CTileDownloader::TileY(double latitude, int zoom)
{
    const double r = latitude * M_PI / 180.0;
    return static_cast<int>(
        std::floor((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * std::ldexp(1.0, zoom)));
}

// Gives the west edge of a column; the east edge is the west edge of column x + 1. Column 4 at
// zoom 3 starts at longitude 0.
double CTileDownloader::TileWest(int x, int zoom)
{
    return x / std::ldexp(1.0, zoom) * 360.0 - 180.0;
}

// The inverse of TileY for a row's upper edge, with the exponentials forming a hyperbolic sine. At
// zoom 3, row 4 gives 0 and row 0 gives about 85.05, the northern limit of the projection.
double CTileDownloader::TileNorth(int y, int zoom)
{
    const double a = M_PI - y * 2.0 * M_PI / std::ldexp(1.0, zoom);
    return std::atan((std::exp(a) - std::exp(-a)) / 2.0) * 180.0 / M_PI;
}

// Each zoom level adds one digit, highest bit first: the column bit counts 1 and the row bit 2.
// Column 5, row 3 at zoom 3 gives "123". Leading zeros stay, so the key is as long as the zoom.
QString CTileDownloader::GetQuadKey(int x, int y, int zoom)
{
    QString key;
    for (int bit = zoom - 1; bit >= 0; --bit)
        key += QChar(u'0' + ((x >> bit) & 1) + 2 * ((y >> bit) & 1));
    return key;
}

// Goes from fine to coarse until the block of 11 columns around the centre sticks out of the area
// on one side, then takes one level coarser, where it covers both sides. For longitudes 0 to 10
// the block at zoom 9 spans about 1.4 to 9.1 and still lies inside; at zoom 8 it starts at -2.8,
// so the result is 7. Only longitudes decide.
int CTileDownloader::ChooseZoom(int lowest, int highest) const
{
    const double fx = ((m_minLon + m_maxLon) / 2.0 + 180.0) / 360.0;
    for (int z = highest; z >= lowest; --z) {
        const int x = static_cast<int>(std::floor(std::ldexp(1.0, z) * fx));
        const double west = TileWest(x - 5, z);
        const double east = TileWest(x + 6, z);
        // With a lowest level of 1, a match there returns 0, the same value as no match at all;
        // Download treats both as failure.
        if (m_minLon > west || east > m_maxLon)
            return z - 1;
    }
    return 0;
}

QString CTileDownloader::TileUrl(int x, int y, int zoom) const
{
    const CMapTileService* s = FindService(m_service);
    if (!s)
        return QString();
    QString path;
    switch (s->arguments) {
    case 0: path = QString::asprintf(s->path, zoom, x, y); break;
    case 1: path = QString::asprintf(s->path, x, y, zoom); break;
    // The key is a QString, which cannot be passed through a printf argument, so the placeholder
    // is replaced as text.
    case 2: path = QString::fromLatin1(s->path).replace(QLatin1String("%ls"), GetQuadKey(x, y, zoom)); break;
    default: path = QString::asprintf(s->path, zoom, y, x); break;
    }
    return ServiceHost(m_service) + path;
}

// The number starts at 1 and is padded to four digits: 7 gives "tile0007.png". Without a folder
// the name is empty, which StitchTiles checks.
QString CTileDownloader::TileFile(int k, bool jpeg) const
{
    if (!m_tileFolder)
        return QString();
    return QDir(m_tileFolder->path()).filePath(QString::asprintf("tile%04d.%s", k, jpeg ? "jpg" : "png"));
}

bool CTileDownloader::MakeTileFolder()
{
    if (m_tileFolder)
        return true;
    // QTemporaryDir does not create missing parent folders, so the parent has to exist first.
    QDir().mkpath(GetTempFolder());
    // A new folder of this job's own (mode 0700), so nobody else's file stands at a tile's name.
    auto folder = std::make_shared<QTemporaryDir>(QDir(GetTempFolder()).filePath(QStringLiteral("tiles-XXXXXX")));
    if (!folder->isValid()) {
        m_failure = QStringLiteral("The folder for the map tiles cannot be made in [%1]: %2.")
                        .arg(GetTempFolder(), folder->errorString());
        LogDownload(LOG_ERROR, m_failure);
        return false;
    }
    // The folder is kept for later downloads by the same object. QTemporaryDir deletes its
    // directory when destroyed, so the last owner of the pointer ends it.
    m_tileFolder = std::move(folder);
    return true;
}

void CTileDownloader::CleanupTempFolder(bool jpeg) const
{
    if (!m_tileFolder)
        return;
    LogDownload(LOG_INFO, QStringLiteral("Cleaning up temporary download folder..."));
    auto remove = [](const QString& path) {
        if (!QFile::exists(path))
            return;
        LogDownload(LOG_INFO, QStringLiteral("Removing temporary tile file: [%1].").arg(path));
        QFile file(path);
        if (!file.remove())
            LogDownload(LOG_ERROR, QStringLiteral("Failed to remove temporary tile file: [%1]. The operation returned "
                                                  "with error code: [0x%2].")
                                       .arg(path)
                                       .arg(static_cast<unsigned>(file.error()), 8, 16, QLatin1Char('0')));
    };
    for (int k = 1; k <= kBlock * kBlock; ++k)
        remove(TileFile(k, jpeg));
    LogDownload(LOG_INFO, QStringLiteral("Cleaning up temporary download folder completed."));
}

// The callback is optional. Callers here send either a text with -1 or an empty text with a
// percentage.
void CTileDownloader::Report(const QString& text, int percent) const
{
    if (progress)
        progress(text, percent);
}

// Returns 0 once the picture is written, else -1. A cancelled job leaves m_failure empty, which
// sets it apart from the other ways to fail.
int CTileDownloader::Download(const QString& outputPath)
{
    m_failedTiles = 0;
    m_urls.clear();
    m_failure.clear();
    m_shortfall.clear();
    m_firstTileFailure.clear();
    if (!FindService(m_service)) {
        m_failure = QStringLiteral("The map service %1 is unknown.").arg(m_service);
        return -1;
    }
    const int z = ChooseZoom(1, 20);
    if (z == 0) {
        m_failure = QStringLiteral("No zoom level of the map tiles fits the area.");
        return -1;
    }
    // The centre tile has to be worked out before the area is overwritten below.
    const double centreLon = (m_minLon + m_maxLon) / 2.0;
    const double centreLat = (m_minLat + m_maxLat) / 2.0;
    const int x = TileX(centreLon, z);
    const int y = TileY(centreLat, z);
    m_minLon = TileWest(x - 5, z);
    m_maxLat = TileNorth(y - 4, z);
    // The west edge of column x + 6 is the east edge of column x + 5, the last one fetched.
    m_maxLon = TileWest(x + 6, z);
    m_minLat = TileNorth(y + 5, z);

    // Row by row from the north, and west to east within a row: StitchTiles recovers each position
    // from this order alone.
    for (int row = y - 4; row <= y + 6; ++row)
        for (int column = x - 5; column <= x + 5; ++column)
            m_urls << TileUrl(column, row, z);

    const bool jpeg = IsJpegService(m_service);
    if (!MakeTileFolder())
        return -1;
    // The folder may come from an earlier run; a tile left there would be stitched in wherever the
    // new download failed.
    CleanupTempFolder(jpeg);
    Report(QStringLiteral("Downloading tiles, please wait..."), -1);
    bool anyArrived = false;
    for (int k = 1; k <= m_urls.size(); ++k) {
        if (cancel)
            break;
        Report(QString(), k * 100 / static_cast<int>(m_urls.size()));
        bool done = false;
        // Reset for each tile, because DownloadUrlToFile may not run at all once cancel is set.
        m_unreachable = false;
        for (int attempt = 0; attempt < 3 && !done && !cancel; ++attempt) {
            done = DownloadUrlToFile(m_urls[k - 1], TileFile(k, jpeg)) == 0;
            // A server that cannot be found or reached before any tile came will not serve the
            // rest either (no network, a wrong address): trying each tile would only keep the
            // user waiting for the same answer.
            if (!done && m_unreachable && !anyArrived)
                break;
        }
        // From here on an unreachable server costs only the tile concerned and no longer ends the
        // job.
        if (done)
            anyArrived = true;
        // A tile interrupted by cancelling is not counted as failed.
        if (!done && !cancel)
            ++m_failedTiles;
        if (!done && !cancel && m_unreachable && !anyArrived) {
            m_failure = QStringLiteral("The map server %1 cannot be reached; the download was stopped at the first tile and "
                                       "no map is made.")
                            .arg(ServiceHost(m_service));
            LogDownload(LOG_ERROR, m_failure);
            CleanupTempFolder(jpeg);
            return -1;
        }
    }
    // Also catches a cancel that came during the last tile, before any picture is written.
    if (cancel) {
        LogDownload(LOG_INFO, QStringLiteral("Download cancelled."));
        CleanupTempFolder(jpeg);
        return -1;
    }
    if (m_failedTiles == m_urls.size()) {
        // Nothing came: an empty picture would be loaded as a map that shows nothing.
        m_failure = QStringLiteral("None of the %1 map tiles could be downloaded; no map is made.").arg(m_urls.size());
        LogDownload(LOG_ERROR, m_failure);
        CleanupTempFolder(jpeg);
        return -1;
    }
    // Missing tiles do not stop the job: the picture is still made, and the shortfall is kept
    // apart from m_failure so the caller can warn about it.
    if (m_failedTiles > 0) {
        m_shortfall = QStringLiteral("%1 of %2 map tiles could not be downloaded; their part of the map stays empty.")
                          .arg(m_failedTiles)
                          .arg(m_urls.size());
        LogDownload(LOG_ERROR, m_shortfall);
    }
    return StitchTiles(outputPath);
}

// Fetches one tile and blocks until it is done, while a local event loop keeps events running. The
// file is written only if the answer is status 200 and decodes as a picture, so StitchTiles never
// meets an error page saved as a tile.
int CTileDownloader::DownloadUrlToFile(const QString& url, const QString& path)
{
    LogDownload(LOG_INFO, QStringLiteral("Starting download of: [%1].").arg(url));
    QNetworkAccessManager manager;
    // The system's proxy (the environment's http_proxy, https_proxy and no_proxy), never for this machine.
    const QUrl address(url);
    const QHostAddress host(address.host());
    if (!host.isLoopback() && address.host() != QLatin1String("localhost")) {
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(address));
        manager.setProxy(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first());
    } else {
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
    QNetworkRequest request{address};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutSeconds * 1000);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Bathovista"));
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    // The cancel flag sends no signal, so it is polled every 50 ms. Aborting makes the reply emit
    // finished, which ends the loop even when the transfer has stalled.
    QObject::connect(&watch, &QTimer::timeout, reply, [this, reply]() {
        if (cancel)
            reply->abort();
    });
    watch.start(50);
    // A reply that had already finished would emit no further signal, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    watch.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::UnknownNetworkError:   // among them "Network unreachable"
        // Status 0 means that no HTTP answer came. A server that did answer counts as reachable,
        // whatever the error.
        m_unreachable = status == 0;
        break;
    default: m_unreachable = false; break;
    }
    const QByteArray body = reply->readAll();
    QString failure;
    // The status is tested first because Qt also reports a 404 as a network error, and the plain
    // number says more. A transfer that breaks off after status 200 falls to the second test, and
    // a page sent in place of a picture to the last.
    if (status != 0 && status != 200)
        failure = QStringLiteral("HTTP status %1").arg(status);
    else if (reply->error() != QNetworkReply::NoError)
        failure = reply->errorString().left(2048);
    else if (status != 200)
        failure = QStringLiteral("no HTTP answer");
    else if (QImage::fromData(body).isNull())
        failure = QStringLiteral("the answer (%1 bytes) is not a picture").arg(body.size());
    reply->deleteLater();
    QString why;
    if (failure.isEmpty() && !WriteWholeFile(path, body, &why))
        failure = QStringLiteral("The tile file [%1] cannot be written: %2.").arg(path, why);
    if (failure.isEmpty())
        return 0;
    const QString what = QStringLiteral("%1. %2").arg(url, failure);
    LogDownload(LOG_ERROR, QStringLiteral("Failed to download file: ") + what);
    // Only the first failure is kept; later ones, including repeats of the same tile, go to the
    // log alone.
    if (m_firstTileFailure.isEmpty())
        m_firstTileFailure = what;
    return -1;
}

int CTileDownloader::StitchTiles(const QString& outputPath)
{
    Report(QStringLiteral("Combining tiles, please wait..."), -1);
    LogDownload(LOG_INFO, QStringLiteral("Combining map tiles..."));
    QImage image(kImageSize, kImageSize, QImage::Format_ARGB32);
    if (image.isNull()) {
        m_failure = QStringLiteral("There is no memory for the map picture of %1 by %1 pixels.").arg(kImageSize);
        LogDownload(LOG_ERROR, m_failure);
        return -1;
    }
    // A new QImage holds undefined pixels; the fill makes the place of each missing tile
    // transparent.
    image.fill(Qt::transparent);
    const bool jpeg = IsJpegService(m_service);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is encoded.
        QPainter painter(&image);
        // Source mode copies a tile's pixels with their transparency instead of blending them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // m starts at 0 and the file numbers at 1. In a block 11 wide, m = 13 is file 14 and lands
        // in column 2 of row 1.
        for (int m = 0; m < kBlock * kBlock; ++m) {
            const QString file = TileFile(m + 1, jpeg);
            if (file.isEmpty())
                continue;
            QImage tile(file);
            if (!tile.isNull())
                painter.drawImage(QPoint(kTileSize * (m % kBlock), kTileSize * (m / kBlock)),
                                  tile.convertToFormat(QImage::Format_ARGB32), QRect(0, 0, kTileSize, kTileSize));
            // Each tile is removed once used, whether it could be read or not, so the folder is
            // left without them.
            QFile::remove(file);
            Report(QString(), m * 100 / (kBlock * kBlock));
        }
    }
    // Encoded into memory, then written whole: an image writer writing into the file itself may
    // stop short and still say it succeeded.
    QByteArray encoded;
    QString reason;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            reason = QStringLiteral("the picture could not be encoded");
    }
    // The last test supplies a text when the write failed without giving a reason; otherwise the
    // failure would pass as success below.
    if (reason.isEmpty() && !WriteWholeFile(outputPath, encoded, &reason) && reason.isEmpty())
        reason = QStringLiteral("the file could not be written");
    if (!reason.isEmpty()) {
        m_failure = QStringLiteral("The downloaded tiles could not be combined into the picture [%1]: %2.").arg(outputPath, reason);
        LogDownload(LOG_ERROR, m_failure);
        return -1;
    }
    Report(QString(), 100);
    LogDownload(LOG_SUCCESS, QStringLiteral("Map file successfully saved: [%1].").arg(outputPath));
    return 0;
}
