#pragma once
// A small HTTP server on the loopback interface that answers tile requests "/z/x/y.png" with PNG
// tiles it draws itself (a pattern that differs from tile to tile and pixel to pixel), a 404 for
// one tile and a cut-off answer for another. It runs in the thread that made it; the client must
// run elsewhere (or in a nested event loop).
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStringList>

namespace tiletest {

// The colour of pixel (i, j) of tile (x, y).
inline QRgb TilePixel(int x, int y, int i, int j)
{
    return qRgba((x * 37 + i) & 0xFF, (y * 53 + j) & 0xFF, ((i ^ j) + x + y) & 0xFF, 255);
}

inline QByteArray TilePng(int x, int y)
{
    QImage tile(256, 256, QImage::Format_ARGB32);
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i)
            tile.setPixel(i, j, TilePixel(x, y, i, j));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

class CTileServer : public QTcpServer {
public:
    CTileServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                    m_pending.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    QString missing;      // the path answered 404
    QString cutOff;       // the path answered with half its body
    QStringList requests;

private:
    void Answer(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(pending.split(' ').value(1));
        pending.clear();
        requests << path;
        static const QRegularExpression tile(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const auto m = tile.match(path);
        if (path == missing || !m.hasMatch()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 22\r\n\r\n"
                          "<html>no tile</html>\r\n");
            return;
        }
        const QByteArray png = TilePng(m.captured(2).toInt(), m.captured(3).toInt());
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                QByteArray::number(png.size()) + "\r\n\r\n";
        if (path == cutOff) {
            socket->write(head + png.left(png.size() / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(head + png);
    }
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace tiletest
