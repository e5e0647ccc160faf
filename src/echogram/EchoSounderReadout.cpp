/*
 * Prepares the figures of the echosounder display. A readout is built from live values and their
 * validity flags, and its largest value then picks one number format for all the texts. The
 * history is separate: it keeps two depth arrays in step and derives the graph's range from them.
 */
#include "echogram/EchoSounderReadout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "acquisition/GlobalData.h"
#include "foundation/HelperText.h"

CEchoSounderReadout CEchoSounderReadout::FromValues(double low, bool lowValid, double high, bool highValid, double tide)
{
    CEchoSounderReadout r;
    r.low = lowValid ? low : 0.0;
    if (highValid) {
        r.high = high;
        r.tide = tide;
        // A tide of 3.2 over a depth of 10.5 gives -7.3.
        r.corrected = tide != 0.0 ? tide - high : high;
    }
    return r;
}

CEchoSounderReadout CEchoSounderReadout::FromLiveState(const CGlobalData& live)
{
    return FromValues(live.depthLo, live.fresh[FRESH_DEPTH_LO] != 0, live.depthHi, live.fresh[FRESH_DEPTH_HI] != 0,
                      live.tide);
}

double CEchoSounderReadout::Largest() const
{
    return std::max({0.0, low, high, corrected, tide});
}

const char* CEchoSounderReadout::Format(double largest)
{
    if (largest < 10.0)
        return "%3.2lf";
    if (largest >= 100.0)
        return "%04.0lf";
    return "%04.1lf";
}

std::array<QString, 4> CEchoSounderReadout::Texts() const
{
    // With low 0, high 10.5 and tide 3.2 the largest is 10.5, so the texts read 00.0, 10.5, 03.2
    // and -7.3.
    const char* format = Format(Largest());
    std::array<QString, 4> out;
    const double values[4] = {low, high, tide, corrected};
    for (int i = 0; i < 4; ++i) {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, format, values[i]);
        out[static_cast<size_t>(i)] = QString::fromLatin1(buffer);
    }
    return out;
}

void CEchoSounderHistory::Add(double low, double high)
{
    if (m_count < kSize) {
        m_low[static_cast<size_t>(m_count)] = low;
        m_high[static_cast<size_t>(m_count)] = high;
        ++m_count;
        return;
    }
    // Source and target overlap, which memmove allows and memcpy does not. Both arrays shift
    // together so that an index means the same sample in each.
    std::memmove(m_low.data(), m_low.data() + 1, (kSize - 1) * sizeof(double));
    std::memmove(m_high.data(), m_high.data() + 1, (kSize - 1) * sizeof(double));
    m_low[kSize - 1] = low;
    m_high[kSize - 1] = high;
}

double CEchoSounderHistory::RangeMaximum() const
{
    double m = 2.0;
    // Slots not yet filled hold 0 and cannot raise the maximum above its floor of 2.
    for (int i = 0; i < kSize; ++i)
        m = std::max({m, m_low[static_cast<size_t>(i)], m_high[static_cast<size_t>(i)]});
    return RoundUpToStep(m, 10);
}
