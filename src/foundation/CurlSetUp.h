#pragma once
// The libcurl set-up shared by the transfers of the foundation (downloads and HTTP GETs).

#include <QByteArray>
#include <curl/curl.h>

#include "foundation/WebInstaller.h"

// The proxy strings libcurl reads while a transfer runs: keep them until it ends, then wipe the
// password.
struct CCurlProxyText {
    QByteArray server;
    QByteArray account;
    QByteArray password;
};

// Options every transfer shares: HTTP and HTTPS only (also on redirects, at most 10 followed), no
// signals, 30 s to connect, and the given proxy when it is in use (else the system's).
void CurlSetUpTransfer(CURL* curl, const CProxySettings& proxy, CCurlProxyText& text);
