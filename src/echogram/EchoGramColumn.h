#pragma once
// One ping of an echogram: where its samples lie below the water surface and the samples
// themselves (16-bit amplitudes), with the bottom depth the sounder reported.
#include <cstdint>
#include <memory>

class CEchoGramColumn {
public:
    static constexpr std::uint32_t kMaxSamples = 3200;

    CEchoGramColumn();
    virtual ~CEchoGramColumn();
    CEchoGramColumn(const CEchoGramColumn&) = delete;
    CEchoGramColumn& operator=(const CEchoGramColumn&) = delete;

    // Room for n samples (n + 1 entries, zeroed). False when samples exist already, the count is
    // not 0, or n is above 3200.
    bool AllocSamples(std::uint32_t n);
    // The amplitude at a depth below the water surface: the mean of the sample pair around it,
    // 0 outside the samples (the last sample is never returned on its own).
    std::uint16_t SampleAtDepth(double depth) const;
    // Multiplies the number of samples by k, each new sample taken at its depth from the old
    // ones; nothing when the new count would exceed 3200 or the column has no samples.
    void Resample(std::uint32_t k);

    std::uint16_t* Samples() { return samples.get(); }
    const std::uint16_t* Samples() const { return samples.get(); }

    double top = 0.0;
    double range = 0.0;
    double time = 0.0;
    double depth = 0.0;
    double draft = 0.0;
    double offset = 0.0;
    double stretch = 0.0;
    std::uint32_t count = 0;
    std::uint16_t channel = 1;
    std::unique_ptr<std::uint16_t[]> samples;

private:
    std::uint16_t SampleAtDepth(double depth, double stretchFactor) const;
};
