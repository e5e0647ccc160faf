#include "foundation/FileAscii.h"

#include <QFile>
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

namespace {

// The whole file; false with the reason when it cannot be opened or read.
bool ReadBytes(const QString& path, QByteArray& bytes, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("no file is chosen");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        return false;
    }
    return true;
}

// The encoding of a file's bytes by its byte-order mark, and the length of the mark.
uint8_t EncodingOf(const QByteArray& bytes, qsizetype& markLength)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    markLength = 2;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return CFileAscii::ENCODING_UTF16LE;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return CFileAscii::ENCODING_UTF16BE;
    markLength = 3;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return CFileAscii::ENCODING_UTF8;
    markLength = 0;
    return CFileAscii::ENCODING_SINGLE_BYTE;
}

} // namespace

bool CFileAscii::Open(const QString& path)
{
    m_text.clear();
    m_length = 0;
    m_position = 0;
    m_encoding = ENCODING_SINGLE_BYTE;
    m_error.clear();
    QByteArray bytes;
    if (!ReadBytes(path, bytes, m_error))
        return false;
    if (bytes.isEmpty()) {
        m_error = QStringLiteral("it is empty");
        return false;
    }

    qsizetype mark = 0;
    m_encoding = EncodingOf(bytes, mark);
    const char* body = bytes.constData() + mark;
    const qsizetype n = bytes.size() - mark;
    if (m_encoding == ENCODING_UTF16LE || m_encoding == ENCODING_UTF16BE) {
        m_text = FromUtf16(body, n, m_encoding == ENCODING_UTF16BE);
    } else if (m_encoding == ENCODING_UTF8) {
        m_text = QString::fromUtf8(body, n);
    } else {
        // Without a mark: UTF-8 when the bytes are valid UTF-8 (plain ASCII included), else the
        // ANSI code page.
        m_text = bytes.isValidUtf8() ? QString::fromUtf8(bytes) : bvplatform::AnsiToUnicode(bytes);
    }
    m_length = m_text.size();
    m_position = 0;
    m_lastPercent = -1.0;
    return true;
}

bool CFileAscii::ReadUtf8(const QString& path, SUtf8Text& out, QString* error)
{
    out = SUtf8Text();
    QByteArray bytes;
    QString why;
    if (!ReadBytes(path, bytes, why)) {
        if (error)
            *error = why;
        return false;
    }
    qsizetype mark = 0;
    out.encoding = EncodingOf(bytes, mark);
    switch (out.encoding) {
    case ENCODING_UTF16LE:
    case ENCODING_UTF16BE:
        out.text = FromUtf16(bytes.constData() + mark, bytes.size() - mark, out.encoding == ENCODING_UTF16BE).toUtf8();
        break;
    case ENCODING_UTF8:
        // Taken as it is, as Open takes it: a byte that is no UTF-8 is the reader's to refuse.
        bytes.remove(0, mark);
        out.text = std::move(bytes);
        break;
    default:
        // The same rule as Open's, without a copy for the usual file of UTF-8 or ASCII.
        if (bytes.isValidUtf8()) {
            out.text = std::move(bytes);
        } else {
            out.windows1252 = true;
            out.text = bvplatform::AnsiToUnicode(bytes).toUtf8();
        }
        break;
    }
    return true;
}

QByteArray CFileAscii::EncodeLike(const SUtf8Text& source, QByteArrayView utf8)
{
    switch (source.encoding) {
    case ENCODING_UTF16LE:
    case ENCODING_UTF16BE: {
        const QString text = QString::fromUtf8(utf8);
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            if (source.encoding == ENCODING_UTF16BE)
                qToBigEndian<char16_t>(u, out.data() + 2 * i);
            else
                qToLittleEndian<char16_t>(u, out.data() + 2 * i);
        }
        return out;
    }
    case ENCODING_UTF8: return utf8.toByteArray();
    default:
        return source.windows1252 ? bvplatform::UnicodeToAnsi(QString::fromUtf8(utf8)) : utf8.toByteArray();
    }
}

QByteArray CFileAscii::Mark(uint8_t encoding)
{
    switch (encoding) {
    case ENCODING_UTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case ENCODING_UTF16LE: return QByteArray("\xFF\xFE", 2);
    case ENCODING_UTF16BE: return QByteArray("\xFE\xFF", 2);
    default: return QByteArray();
    }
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
