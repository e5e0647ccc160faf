// Write-then-read of GPX route files: whatever route the input builds, the file written gives back
// every route point, at its position to the eight decimals written, with its name as XML holds it.
#include "RouteFuzz.h"
#include "map/readers/FileGpx.h"

namespace {

bool XmlWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The name as the file gives it back: every character XML cannot hold (controls other than tab,
// line feed and carriage return, lone surrogates, U+FFFE, U+FFFF) as U+FFFD. A name of XML white
// space only that starts with a line end, or holds spaces only, reads back empty: the reader takes
// it for the indentation between elements.
QString XmlText(const QString& name)
{
    QString text;
    ForEachCharacter(name, [&text](char32_t c) {
        if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF || (c < 0x20 && !XmlWhiteSpace(QChar(c))))
            c = QChar::ReplacementCharacter;
        text += QChar::fromUcs4(c);
    });
    if (std::all_of(text.cbegin(), text.cend(), XmlWhiteSpace)
        && (text.startsWith(u'\n') || text.startsWith(u'\r') || text.count(u' ') == text.size()))
        return QString();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::CheckRouteFile(
        data, size, "route.gpx", [](const QString& path, CRoute* route) { return CFileGpx().WriteRoute(path, route); },
        [](const QString& path, CRoute* route, SReadRefusals* refusals) { return CFileGpx().Load(path, route, refusals); }, false, 5e-9 + 1e-12,
        [](int, const QString& name) { return XmlText(name); });
    return 0;
}
