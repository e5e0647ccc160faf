#pragma once
// Numbers in the designer's edit fields: written with the C locale, read with a plain conversion
// (text that is no number reads as 0, text after the number is ignored).
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace hullshaper {

inline double TextToDouble(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

inline QString DoubleToText(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

} // namespace hullshaper
