#pragma once
// One blocking HTTP(S) GET into memory through libcurl, for a worker thread. The proxy settings
// are honoured as by the downloads (the system's proxy when none is set).
#include <QByteArray>
#include <QString>
#include <atomic>

#include "foundation/WebInstaller.h"

struct CHttpReply {
    bool transferred = false;   // a complete answer arrived (whatever its status)
    long status = 0;            // HTTP status code; 0 when none was read
    QString statusText;         // the reason phrase of the status line
    QByteArray body;
    QString error;              // what went wrong with the transfer
};

// Gets the URL (http or https only). The transfer stops when cancel becomes true, after at most
// timeoutSeconds, or when the body grows beyond maxBytes.
CHttpReply HttpGet(const QString& url, const CProxySettings& proxy, const std::atomic<bool>* cancel = nullptr,
                   long timeoutSeconds = 60, qsizetype maxBytes = 16 * 1024 * 1024);
