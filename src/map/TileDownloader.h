#pragma once
// The background-map downloader: picks a zoom level for a small geographic area, fetches the
// 11 x 11 block of 256-pixel web map tiles around its centre over HTTP(S), stitches them into one
// 2816 x 2816 PNG and reports the geographic bounds of the part of the image that the caller
// georeferences (the 11 columns and the first 9 tile rows).
//
// The tile servers are settings (profile section "Preferences\Download", one address per server
// family with scheme and host, e.g. "http://tile.openstreetmap.org"), so a user can switch a
// server to HTTPS or to a mirror. Download blocks the calling thread while it fetches; the
// download dialog runs it on a worker thread. Progress and the cancel request cross threads
// through the callback and the atomic flag.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;

struct CMapTileService {
    int id;
    const char* name;        // display name
    const char* path;        // request path and query
    int arguments;           // 0 zoom, x, y; 1 x, y, zoom; 2 quadkey; 3 zoom, y, x
    const char* hostKey;     // the setting of its server
    const char* defaultHost; // the server when the setting is absent
};

class CTileDownloader {
public:
    static constexpr int kBlock = 11;        // tiles each way
    static constexpr int kTileSize = 256;    // pixels
    static constexpr int kImageSize = kBlock * kTileSize;
    static constexpr int kGeoreferencedRows = 9;   // the tile rows the bounds span

    CTileDownloader() = default;

    // Stores the area ordered into minimum and maximum, whatever the order of the arguments.
    void SetArea(double lon1, double lat1, double lon2, double lat2);
    void SetService(int id) { m_service = id; }
    int GetService() const { return m_service; }
    void GetBounds(double& minLon, double& minLat, double& maxLon, double& maxLat) const;

    // The whole job: zoom, tile block, cleanup of the temporary folder, downloads, stitching into
    // outputPath (always PNG). On return the area holds the bounds of the georeferenced part.
    // 0 when the image was written; -1 when no zoom fits, the service is unknown, the job was
    // cancelled, the server cannot be found or reached before the first tile arrived (the job
    // stops there) or the image could not be written. Tiles that failed are logged and counted
    // (GetFailedTiles); their squares stay transparent.
    int Download(const QString& outputPath);
    int GetFailedTiles() const { return m_failedTiles; }
    // Why the last Download made no image, as logged; empty when it made one or was cancelled.
    const QString& GetFailure() const { return m_failure; }
    // What the image of the last Download lacks (tiles that failed), as logged; empty when nothing.
    const QString& GetShortfall() const { return m_shortfall; }
    // "<address>. <failure>" of the first tile that could not be fetched; empty when none failed.
    const QString& GetFirstTileFailure() const { return m_firstTileFailure; }
    const QStringList& GetUrls() const { return m_urls; }

    // Progress: a status text, or a percentage with an empty text. Called on the downloading
    // thread.
    std::function<void(const QString& text, int percent)> progress;
    // Set (from any thread) to stop the job at the next tile.
    std::atomic<bool> cancel{false};
    // Seconds a single request may take.
    int timeoutSeconds = 30;

    // The zoom one below the first (counting down from highest) at which the 11 columns around
    // the centre column reach past the area's west or east limit; 0 when none passes.
    int ChooseZoom(int lowest, int highest) const;
    // The request of one tile at the service's server; empty for an unknown service.
    QString TileUrl(int x, int y, int zoom) const;

    // Web Mercator tile numbering and edges.
    static int TileX(double longitude, int zoom);
    static int TileY(double latitude, int zoom);
    static double TileWest(int x, int zoom);
    static double TileNorth(int y, int zoom);
    static QString GetQuadKey(int x, int y, int zoom);

    static const std::vector<CMapTileService>& Services();
    static const CMapTileService* FindService(int id);
    static bool IsJpegService(int id);
    // The server address of a service (setting or default), without a trailing slash.
    static QString ServiceHost(int id);
    // Removes the tile files 1 to 121 of the given type from this job's own folder.
    void CleanupTempFolder(bool jpeg) const;
    // The file of tile number k (1-based) in this job's own folder inside the data folder's Temp
    // (made by Download, removed with the job): two jobs, in one program or two, never share a
    // tile. Empty before the folder is made.
    QString TileFile(int k, bool jpeg) const;
    // Makes this job's own folder (kept when it is there); false when it cannot be made.
    bool MakeTileFolder();
    // Puts the tile files into one image; tiles that cannot be read leave a transparent square.
    // Each tile file is deleted. 0, or -1 when the image cannot be made or written.
    int StitchTiles(const QString& outputPath);

private:
    // One request into a file: 0, or -1 with the reason logged (network error, HTTP status other
    // than 200, a body that is not a picture).
    int DownloadUrlToFile(const QString& url, const QString& path);
    void Report(const QString& text, int percent) const;

    double m_minLon = 0.0, m_minLat = 0.0, m_maxLon = 0.0, m_maxLat = 0.0;
    int m_service = 3;
    QStringList m_urls;
    int m_failedTiles = 0;
    QString m_failure;
    QString m_shortfall;
    QString m_firstTileFailure;
    // The last request failed because its server could not be found or reached.
    bool m_unreachable = false;
    std::shared_ptr<QTemporaryDir> m_tileFolder;
};
