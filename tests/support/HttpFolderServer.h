#pragma once
// Python's own HTTP server (python3 -m http.server) serving one folder on 127.0.0.1, on a port it
// picks itself; and ZIP archives written with Python's zipfile module, entry names exactly as
// given (also "../x" or "/x", which zipfile's own writer would clean).
#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace bvtest {

class CHttpFolderServer {
public:
    explicit CHttpFolderServer(const QString& folder)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder});
        if (!m_process.waitForStarted(5000))
            return;
        const QRegularExpression serving(QStringLiteral("port (\\d+)"));
        QByteArray output;
        for (int i = 0; i < 100 && m_port == 0; ++i) {
            if (m_process.waitForReadyRead(100))
                output += m_process.readAll();
            const auto m = serving.match(QString::fromUtf8(output));
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
        }
    }
    ~CHttpFolderServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }
    CHttpFolderServer(const CHttpFolderServer&) = delete;
    CHttpFolderServer& operator=(const CHttpFolderServer&) = delete;

    int Port() const { return m_port; }
    QString Url(const QString& file) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(file); }

private:
    QProcess m_process;
    int m_port = 0;
};

// Writes a ZIP archive (deflated) of (entry name, source file) pairs; true when Python did.
inline bool WriteZip(const QString& path, const std::vector<std::pair<QString, QString>>& entries)
{
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                    "    for name, source in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                                    "        z.writestr(zipfile.ZipInfo(name), open(source, 'rb').read())\n"),
                     path};
    for (const auto& [name, source] : entries)
        args << name << source;
    int code = -1;
    RunProgram(QStringLiteral("/usr/bin/python3"), args, {}, &code);
    return code == 0;
}

} // namespace bvtest
