// Little-endian payload fields (inline part of MavlinkFraming.h).
#include <cstring>
#include <algorithm>
#include <bit>
#include <type_traits>

namespace bvmavlink {

template <typename T>
T ReadField(const std::uint8_t* payload, std::size_t offset)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = payload[offset + i];
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <typename T>
void WriteField(std::uint8_t* payload, std::size_t offset, T value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        payload[offset + i] = bytes[i];
}

} // namespace bvmavlink
