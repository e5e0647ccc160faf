#include "platform/AnsiCodec.h"

namespace bvplatform {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five undefined positions.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

} // namespace

QString AnsiToUnicode(const char* data, qsizetype length)
{
    QString out;
    out.resize(length);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80 && c < 0xA0) {
            const char16_t u = kHigh[c - 0x80];
            dst[i] = QChar(u ? u : c);   // undefined bytes map to the C1 control of the same value
        } else {
            dst[i] = QChar(c);
        }
    }
    return out;
}

QByteArray UnicodeToAnsi(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        char c = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            c = static_cast<char>(u);
        } else if (u >= 0x80 && u < 0xA0) {
            // C1 controls survive only where Windows-1252 leaves the position undefined.
            if (kHigh[u - 0x80] == 0)
                c = static_cast<char>(u);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (kHigh[k] == u) {
                    c = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        dst[i] = c;
    }
    return out;
}

} // namespace bvplatform
