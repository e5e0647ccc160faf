#pragma once
// Downloads one file over HTTP or HTTPS and, when asked, unpacks it as a ZIP archive next to itself.
// Every step is written to the "Downloads" trace category; the caller only learns success or failure.
//
// A download is written under a temporary name in the destination's folder and renamed when it is
// complete, so a failed transfer never leaves a file that looks complete (nor spoils an older one).
// Archive entries are extracted only into the archive's own folder: names with "..", absolute names
// and links are refused and logged.
#include <QString>

// Proxy to use instead of the system's (the environment's http_proxy, https_proxy, no_proxy).
struct CProxySettings {
    bool use = false;        // use this proxy
    QString server;          // host name, "host:port" or a proxy URL
    int port = 0;            // 0: the port of 'server', else the default
    bool auth = false;       // send the account and password to the proxy
    QString account;
    QString password;        // secret: never logged
};

class CWebInstaller {
public:
    CWebInstaller();
    virtual ~CWebInstaller();

    CWebInstaller(const CWebInstaller&) = delete;
    CWebInstaller& operator=(const CWebInstaller&) = delete;

    // Creates the session. -1 when one exists already or it cannot be created; 0 otherwise.
    int OpenSession();

    // Proxy settings for the following downloads (the system's proxy when not set).
    void SetProxy(const CProxySettings& proxy);

    // Downloads the URL into the destination file. With unzip 1 the extension of both is replaced
    // by "zip" and the downloaded archive is extracted next to itself and deleted. 0 on success.
    int Download(const QString& url, const QString& destination, int unzip);

    // Extracts every file of the ZIP archive into the archive's folder and deletes the archive.
    // 0 when at least one entry was extracted, -1 otherwise.
    int Unzip(const QString& archive);

private:
    void* m_session = nullptr;   // the transfer handle
    CProxySettings m_proxy;
};
