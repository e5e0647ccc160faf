#pragma once
// Number readers for large text files whose buffer can be read a little past the text being
// read. They read 16 bytes at once and give exactly what ParsePlainDecimal and a plain loop over
// hexadecimal digits give; anything they do not take at once goes to those readers.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/HelperText.h"

namespace bvscan {

// Bytes that must be readable after the end of the text handed to these readers.
constexpr std::ptrdiff_t kReadAhead = 17;

namespace detail {

#if defined(__SSE2__)
// The 16 bytes moved up by 'bits' (0 to 127) towards the last, zeros coming in at the first.
inline __m128i ShiftUp(__m128i v, int bits)
{
    // A lane shifted by 64 or more (the count a negative number gives included) becomes zero.
    const __m128i low = _mm_slli_si128(v, 8);
    return _mm_or_si128(_mm_or_si128(_mm_sll_epi64(v, _mm_cvtsi32_si128(bits)),
                                     _mm_srl_epi64(low, _mm_cvtsi32_si128(64 - bits))),
                        _mm_sll_epi64(low, _mm_cvtsi32_si128(bits - 64)));
}
#endif

inline constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace detail

// ParsePlainDecimal(p, end, value) for text whose bytes up to 'readable' may be read (the bytes
// after end are never part of the number). A number of at most 15 digits is read at once.
[[gnu::always_inline]] inline bool ParsePlainDecimalAhead(const char*& p, const char* end, const char* readable,
                                                          double& value)
{
#if defined(__SSE2__)
    const char* s = p;
    if (s < end && readable - s >= kReadAhead) {
        const bool negative = *s == '-';
        if (negative || *s == '+')
            ++s;
        const std::ptrdiff_t limit = end - s;
        const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const __m128i inside = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(limit < 16 ? limit : 16)), index);
        const __m128i isDigit =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values), inside);
        const unsigned stops = ~static_cast<unsigned>(_mm_movemask_epi8(isDigit));   // bits 16 and up set
        const int whole = std::countr_zero(stops);
        int fraction = 0;
        int stop = whole;
        const bool point = whole < limit && s[whole] == '.';
        if (point) {
            fraction = std::countr_zero(stops >> (whole + 1));
            stop = whole + 1 + fraction;
        }
        // Taken here when the number ends inside the 16 bytes.
        if (stop < 16) {
            if (whole + fraction == 0)
                return false;
            if (stop < limit) {
                const unsigned next = static_cast<unsigned char>(s[stop]) | 0x20u;
                if (next == 'e' || next == 'x')
                    return false;
            }
            // The digits end at the last byte, with the point (or, without one, the zero after
            // the digits) before the decimals; what came before the number reads as zeros.
            const __m128i aligned =
                detail::ShiftUp(_mm_and_si128(values, isDigit), 8 * (16 - stop - (point ? 0 : 1)));
            // The point taken out: the whole digits move up one byte next to the decimals.
            const __m128i decimals = _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(15 - fraction)));
            const __m128i joined =
                _mm_or_si128(_mm_and_si128(decimals, aligned), _mm_slli_si128(_mm_andnot_si128(decimals, aligned), 1));
            // Digits to pairs, pairs to fours, fours to eights, the first eight the higher.
            const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(joined, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                                                _mm_srli_epi16(joined, 8));
            const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
            const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(1 << 16 | 10000));
            const std::uint64_t both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
            const std::uint64_t mantissa = (both & 0xFFFFFFFFu) * 100000000u + (both >> 32);
            // Both operands are exact, so the one rounding of the division gives the nearest double.
            const double v = static_cast<double>(mantissa) / detail::kPow10[fraction];
            value = negative ? -v : v;
            p = s + stop;
            return true;
        }
    }
#else
    (void)readable;
#endif
    return ParsePlainDecimal(p, end, value);
}

// Eight hexadecimal digits at p, both cases, not followed by another hexadecimal digit before
// end; the bytes up to 'readable' may be read. False, with out untouched, for anything else.
inline bool ReadEightHexDigits(const char* p, const char* end, const char* readable, std::uint32_t& out)
{
#if defined(__SSE2__)
    if (end - p < 8 || readable - p < 9)
        return false;
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i decimal = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if ((_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)) & 0xFF) != 0xFF)
        return false;
    if (end - p > 8) {
        const unsigned next = static_cast<unsigned char>(p[8]);
        if (next - '0' < 10u || (next | 0x20u) - 'a' < 6u)
            return false;
    }
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                         _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    std::uint64_t v = static_cast<std::uint64_t>(_mm_cvtsi128_si64(nibbles));
    v = __builtin_bswap64(v);   // the first digit in the top byte
    v = (v | (v >> 4)) & 0x00FF00FF00FF00FFull;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    v = (v | (v >> 16)) & 0x00000000FFFFFFFFull;
    out = static_cast<std::uint32_t>(v);
    return true;
#else
    (void)p;
    (void)end;
    (void)readable;
    (void)out;
    return false;
#endif
}

} // namespace bvscan
