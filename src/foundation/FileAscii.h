#pragma once
// Reads a text file whole, recognises its byte-order mark and hands the text out line by line
// as UTF-16 characters. Serves the ASCII import; readers that work on bytes take the same text as
// UTF-8 (ReadUtf8), so that every text file another program wrote is decoded by one set of rules.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

class CFileAscii {
public:
    // Encoding found by Open.
    enum : uint8_t {
        ENCODING_SINGLE_BYTE = 1, // no byte-order mark: UTF-8 when the bytes are valid UTF-8, else Windows-1252
        ENCODING_UTF8 = 2,        // EF BB BF
        ENCODING_UTF16LE = 3,     // FF FE
        ENCODING_UTF16BE = 4,     // FE FF
    };

    CFileAscii();
    ~CFileAscii();

    CFileAscii(const CFileAscii&) = delete;
    CFileAscii& operator=(const CFileAscii&) = delete;

    // A file's text as UTF-8, and the encoding it was found in.
    struct SUtf8Text {
        QByteArray text;
        uint8_t encoding = ENCODING_SINGLE_BYTE;
        bool windows1252 = false; // no mark, and the bytes were not UTF-8
    };
    // The text of a file for a reader that works on bytes, decoded as Open decodes it and handed
    // out as UTF-8: the byte-order mark dropped, UTF-16 and Windows-1252 converted, UTF-8 as it
    // is. An empty file is an empty text. False, with the reason in error (completing "...
    // because", as OpenError), when the path is empty or the file cannot be opened or read.
    static bool ReadUtf8(const QString& path, SUtf8Text& out, QString* error = nullptr);
    // UTF-8 text in the encoding a file was read in, without the mark: for a writer that hands
    // the file back in the shape it came.
    static QByteArray EncodeLike(const SUtf8Text& source, QByteArrayView utf8);
    // The byte-order mark of an encoding: EF BB BF, FF FE or FE FF; empty without one.
    static QByteArray Mark(uint8_t encoding);

    // Loads and decodes the file; false for an empty path, a missing, unreadable or empty file.
    bool Open(const QString& path);
    // Why the last Open failed, completing "... because": "it cannot be opened (No such file or
    // directory)", "it is empty".
    const QString& OpenError() const { return m_error; }

    // Copies the next line into out (at most capacity - 1 characters) and always terminates it
    // with 0. True for a whole line: one ended by a line feed (consumed, not copied) or the last
    // line of the text. False when nothing is left, or when the line did not fit: then out holds
    // the first capacity - 1 characters and the next call continues in the same line.
    // A capacity of 1 holds no characters at all: a line that is not empty is then passed over
    // whole (false, out empty) and the next call starts at the following line.
    bool ReadLine(char16_t* out, int capacity);

    // True when, among the first 64 characters, the printable ones (0x20..0x7E, above 0xFF, CR
    // and LF) are at least as many as the others.
    bool IsText() const;

    // Posts the read percentage to the progress window when it moved by 1 or more.
    void ReportProgress();

    uint8_t GetEncoding() const { return m_encoding; }
    int64_t GetLength() const { return m_length; }
    int64_t GetPosition() const { return m_position; }
    // The whole decoded text.
    const QString& GetText() const { return m_text; }

private:
    double m_lastPercent = -1.0;
    uint8_t m_encoding = ENCODING_SINGLE_BYTE;
    int64_t m_length = 0;
    int64_t m_position = 0;
    QString m_text;
    QString m_error;
};
