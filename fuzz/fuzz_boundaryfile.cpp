// WGS84 boundary files: any bytes parsed into latitude and longitude pairs, which must be those a
// reader taking every number with strtod finds.
#include <QByteArray>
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

// The number at p as strtod reads its word (at most 63 bytes up to a blank or a line end).
bool StrtodNumber(const char*& p, const char* end, double& value)
{
    std::string word;
    while (p + word.size() < end && word.size() < 63 && !Blank(p[word.size()]) && p[word.size()] != '\n')
        word += p[word.size()];
    if (word.empty())
        return false;
    char* stop = nullptr;
    value = std::strtod(word.c_str(), &stop);
    if (stop == word.c_str())
        return false;
    p += stop - word.c_str();
    return true;
}

std::vector<std::pair<double, double>> StrtodPairs(const char* p, const char* end)
{
    std::vector<std::pair<double, double>> pairs;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        while (q < lineEnd && Blank(*q))
            ++q;
        double lat = 0.0, lon = 0.0;
        if (StrtodNumber(q, lineEnd, lat) && q < lineEnd && Blank(*q)) {
            while (q < lineEnd && Blank(*q))
                ++q;
            if (StrtodNumber(q, lineEnd, lon) && std::isfinite(lat) && std::isfinite(lon))
                pairs.emplace_back(lat, lon);
        }
        p = lineEnd + 1;
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto pairs = ParseWgs84BoundaryText(text);
    const auto expected = StrtodPairs(text.constData(), text.constData() + text.size());
    if (pairs.size() != expected.size())
        std::abort();
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (std::memcmp(&pairs[i], &expected[i], sizeof pairs[i]) != 0 || !std::isfinite(pairs[i].first)
            || !std::isfinite(pairs[i].second))
            std::abort();
    return 0;
}
