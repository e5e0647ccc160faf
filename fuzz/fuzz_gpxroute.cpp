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
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            text += c;
            text += name.at(++i);
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF
                   || (c.unicode() < 0x20 && !XmlWhiteSpace(c))) {
            text += QChar(QChar::ReplacementCharacter);
        } else {
            text += c;
        }
    }
    if (std::all_of(text.cbegin(), text.cend(), XmlWhiteSpace)
        && (text.startsWith(u'\n') || text.startsWith(u'\r') || text.count(u' ') == text.size()))
        return QString();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const auto route = bvfuzz::RouteFromInput(data, size);
    const QString path = bvfuzz::ScratchFolder() + QStringLiteral("/route.gpx");
    BV_FUZZ_CHECK(CFileGpx().WriteRoute(path, route.get()) == 0);
    CRoute read;
    BV_FUZZ_CHECK(CFileGpx().Load(path, &read) == 0);
    bvfuzz::CheckRouteReadBack(*route, read, 5e-9 + 1e-12, [](int, const QString& name) { return XmlText(name); });
    return 0;
}
