#pragma once

// Readers of the comma-separated fields of an NMEA 0183 sentence, shared by the plug-ins that
// decode sentences themselves. A field may still carry the "*hh" checksum of the last field.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace nmeafield {

// The field without a trailing "*hh" checksum.
inline std::string_view Value(const std::string& field)
{
    std::string_view v(field);
    const std::size_t star = v.find('*');
    return star == std::string_view::npos ? v : v.substr(0, star);
}

namespace detail {
inline bool ReadNumber(const std::string& field, double& out, bool whole)
{
    std::string_view v = Value(field);
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty())
        return false;
    double value = 0.0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::fixed);
    if (res.ec != std::errc() || (whole && res.ptr != v.data() + v.size()) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}
} // namespace detail

// A decimal number at the start of the field (what follows it is ignored); false for an empty or
// unreadable field. out is left alone on false.
inline bool Number(const std::string& field, double& out)
{
    return detail::ReadNumber(field, out, false);
}

// A decimal number that is the whole field; false for an empty, unreadable or partly read field.
inline bool WholeNumber(const std::string& field, double& out)
{
    return detail::ReadNumber(field, out, true);
}

} // namespace nmeafield
