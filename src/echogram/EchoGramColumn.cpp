/*
 * Holds the samples of one ping and looks them up by depth. AllocSamples gives the zeroed array
 * once, the owner then fills it and sets range, draft, offset and stretch, and lookups work from
 * those fields. Resample builds its new array through the same lookup, so both follow one rule for
 * positions.
 */
#include "echogram/EchoGramColumn.h"

#include <cmath>
#include <new>

CEchoGramColumn::CEchoGramColumn() = default;
CEchoGramColumn::~CEchoGramColumn() = default;

bool CEchoGramColumn::AllocSamples(std::uint32_t n)
{
    if (samples || count != 0 || n > kMaxSamples)
        return false;
    samples.reset(new (std::nothrow) std::uint16_t[n + 1]());
    if (!samples)
        return false;
    count = n;
    return true;
}

std::uint16_t CEchoGramColumn::SampleAtDepth(double d) const
{
    return SampleAtDepth(d, stretch != 0.0 ? stretch : 1.0);
}

std::uint16_t CEchoGramColumn::SampleAtDepth(double d, double f) const
{
    if (!samples || count == 0 || !(range > 0.0))
        return 0;
    // Range is already stretched, so offset, depth and draft are multiplied by f to match. With
    // range 20, 10 samples, draft 1, offset 0 and f 1, a depth of 8 gives position 3.5 and the
    // mean of samples 3 and 4.
    const double step = (range - offset * f) / static_cast<double>(count);
    if (!(step > 0.0))
        return 0;
    const double position = (d * f - draft * f - offset * f) / step;
    // Positions outside the samples (and values that are not numbers) give 0 before any cast.
    if (!(position > -1.0) || position >= static_cast<double>(count))
        return 0;
    const auto index = static_cast<std::int64_t>(position); // towards zero
    if (index < 0 || index + 1 >= static_cast<std::int64_t>(count))
        return 0;
    const std::uint32_t sum = static_cast<std::uint32_t>(samples[index]) + samples[index + 1];
    return static_cast<std::uint16_t>(sum / 2);
}

void CEchoGramColumn::Resample(std::uint32_t k)
{
    const std::uint64_t wanted = static_cast<std::uint64_t>(k) * count;
    if (!samples || wanted == 0 || wanted > kMaxSamples)
        return;
    const auto n = static_cast<std::uint32_t>(wanted);
    std::unique_ptr<std::uint16_t[]> fresh(new (std::nothrow) std::uint16_t[n + 1]());
    if (!fresh)
        return;
    const double span = range - offset;
    const double s = span / n;
    // Every entry of the new array stays inside it, whatever the rounding of the positions.
    if (s > 0.0) {
        // Range and offset are divided up directly here, so the lookup runs with factor 1. The old
        // array and count must stay in place until the loop ends, because SampleAtDepth reads
        // them.
        for (std::uint32_t j = 0; j <= n; ++j) {
            const double p = j * s;
            if (!(p < span))
                break;
            fresh[j] = SampleAtDepth(draft + offset + p, 1.0);
        }
    }
    samples = std::move(fresh);
    count = n;
}
