#include "foundation/FileAscii.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include "platform/AnsiCodec.h"
#include "foundation/AppServices.h"

namespace {

QString FromUtf16(const char* data, qsizetype bytes, bool bigEndian)
{
    const qsizetype units = bytes / 2;
    QString text(units, Qt::Uninitialized);
    QChar* dst = text.data();
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = bigEndian ? qFromBigEndian<char16_t>(data + 2 * i) : qFromLittleEndian<char16_t>(data + 2 * i);
        dst[i] = QChar(u);
    }
    return text;
}

} // namespace

CFileAscii::CFileAscii() = default;

CFileAscii::~CFileAscii() = default;

bool CFileAscii::Open(const QString& path)
{
    m_text.clear();
    m_length = 0;
    m_position = 0;
    m_encoding = ENCODING_SINGLE_BYTE;
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("no file is chosen");
        return false;
    }
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
            return false;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_error = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
            return false;
        }
    }
    if (bytes.isEmpty()) {
        m_error = QStringLiteral("it is empty");
        return false;
    }

    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        m_encoding = ENCODING_UTF16LE;
        m_text = FromUtf16(bytes.constData() + 2, n - 2, false);
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        m_encoding = ENCODING_UTF16BE;
        m_text = FromUtf16(bytes.constData() + 2, n - 2, true);
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_encoding = ENCODING_UTF8;
        m_text = QString::fromUtf8(bytes.constData() + 3, n - 3);
    } else {
        // Without a mark: UTF-8 when the bytes are valid UTF-8 (plain ASCII included), else the
        // ANSI code page.
        m_encoding = ENCODING_SINGLE_BYTE;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            text = bvplatform::AnsiToUnicode(bytes);
        m_text = std::move(text);
    }
    m_length = m_text.size();
    m_position = 0;
    m_lastPercent = -1.0;
    return true;
}

bool CFileAscii::ReadLine(char16_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return false;
    out[0] = 0;
    if (m_position >= m_length)
        return false;

    const QChar* data = m_text.constData();
    const int64_t room = capacity - 1;
    int64_t copied = 0;
    while (m_position < m_length && copied < room) {
        const char16_t c = data[m_position++].unicode();
        if (c == u'\n') {
            out[copied] = 0;
            return true;
        }
        out[copied++] = c;
    }
    out[copied] = 0;
    if (m_position >= m_length)
        return true; // the last line, without a line feed
    if (data[m_position] == QLatin1Char('\n')) {
        ++m_position; // the line filled the buffer exactly
        return true;
    }
    if (room == 0) {
        // A buffer with no room for a single character can never take the line: it is passed
        // over whole, so that a reading loop still moves on.
        while (m_position < m_length && data[m_position++] != QLatin1Char('\n')) {
        }
    }
    return false;
}

bool CFileAscii::IsText() const
{
    const int64_t count = m_length < 64 ? m_length : 64;
    int printable = 0;
    int others = 0;
    for (int64_t i = 0; i < count; ++i) {
        const char16_t c = m_text.at(static_cast<qsizetype>(i)).unicode();
        if ((c >= 0x20 && c <= 0x7E) || c > 0xFF || c == u'\r' || c == u'\n')
            ++printable;
        else
            ++others;
    }
    return printable >= others;
}

void CFileAscii::ReportProgress()
{
    if (m_length <= 0)
        return;
    const double percent = static_cast<double>(m_position) / static_cast<double>(m_length) * 100.0;
    if (percent - m_lastPercent < 1.0 && m_lastPercent - percent < 1.0)
        return;
    m_lastPercent = percent;
    // Posted, never sent: a reading loop on a worker thread does not wait for the window.
    AppServices().PostProgressPercent(static_cast<int>(percent));
}
