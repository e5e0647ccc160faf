// WGS84 boundary files: any bytes parsed into latitude and longitude pairs, which must be those a
// reader taking every whole decimal field with strtod finds (latitude within 90, longitude within
// 180 degrees, no value out of a double's range); every other line that is not blank is counted as refused.
#include <QByteArray>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "project/BoundaryFile.h"

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The word at p (up to a blank or the line's end) as strtod reads it: the whole word, in decimal
// (no hexadecimal form), finite.
bool StrtodNumber(const char*& p, const char* end, double& value)
{
    std::string word;
    while (p < end && !Blank(*p))
        word += *p++;
    if (word.empty() || word.find_first_of("xX") != std::string::npos || Blank(word.front()))
        return false;
    char* stop = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &stop);
    // A value beyond the range of a double is no number: too large, or so small that it reads as
    // zero (a subnormal value is read as it is).
    return stop == word.c_str() + word.size() && !(errno == ERANGE && value == 0.0) && std::isfinite(value);
}

std::vector<std::pair<double, double>> StrtodPairs(const char* p, const char* end, int& refused)
{
    std::vector<std::pair<double, double>> pairs;
    refused = 0;
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        while (q < lineEnd && Blank(*q))
            ++q;
        double lat = 0.0, lon = 0.0;
        if (q < lineEnd) {
            bool ok = StrtodNumber(q, lineEnd, lat);
            while (q < lineEnd && Blank(*q))
                ++q;
            ok = StrtodNumber(q, lineEnd, lon) && ok;
            if (ok && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0)
                pairs.emplace_back(lat, lon);
            else
                ++refused;
        }
        p = lineEnd + 1;
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int refused = -1;
    const auto pairs = ParseWgs84BoundaryText(text, &refused);
    int expectedRefused = -1;
    const auto expected = StrtodPairs(text.constData(), text.constData() + text.size(), expectedRefused);
    if (pairs.size() != expected.size() || refused != expectedRefused)
        std::abort();
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (std::memcmp(&pairs[i], &expected[i], sizeof pairs[i]) != 0)
            std::abort();
    return 0;
}
