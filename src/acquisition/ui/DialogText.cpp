#include "acquisition/ui/DialogText.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace dlgtext {

namespace {

locale_t CLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

double ReadDouble(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const double value = StrToDoubleC(bytes.constData(), &end);
    return end == bytes.constData() ? 0.0 : value;
}

std::int32_t ReadLong(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const long long value = ::strtoll_l(bytes.constData(), &end, 10, CLocale());
    if (end == bytes.constData())
        return 0;
    return static_cast<std::int32_t>(value);
}

std::uint32_t ReadUnsigned(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const unsigned long long value = ::strtoull_l(bytes.constData(), &end, 10, CLocale());
    if (end == bytes.constData())
        return 0;
    return static_cast<std::uint32_t>(value);
}

// The C library's printf in the C locale: its rounding (to the nearest, ties to even on the
// binary value) is what files and other programs show for the same format, which Qt's own
// formatting does not always match (0.125 with "%.2lf" is "0.12").
template <class T>
QString CFormat(const char* format, T value)
{
    return FormatText(format, value);
}

QString Format(const char* format, double value)
{
    return CFormat(format, value);
}

QString FormatLong(const char* format, long value)
{
    return CFormat(format, value);
}

QString FormatInt(const char* format, int value)
{
    return CFormat(format, value);
}

} // namespace dlgtext
