#pragma once
// The values of the echosounder display, apart from its window: the four read-outs taken from a
// vessel's live state, the one format they share, and the history of the last 500 depths of
// both frequencies with the y range the graph of it takes.
#include <QString>
#include <array>

class CGlobalData;

// Low- and high-frequency depth, tide and corrected depth as the read-outs show them.
struct CEchoSounderReadout {
    double low = 0.0;
    double high = 0.0;
    double tide = 0.0;
    double corrected = 0.0;

    // Low: the low-frequency depth when valid, else 0. With a valid high-frequency depth: that
    // depth, the tide, and the corrected depth tide - depth (the bottom elevation) when the tide
    // is not 0, else the depth itself; without one, high, tide and corrected are 0.
    static CEchoSounderReadout FromLiveState(const CGlobalData& live);
    static CEchoSounderReadout FromValues(double low, bool lowValid, double high, bool highValid, double tide);

    // The largest of 0 and the four values: it picks the format of all four.
    double Largest() const;
    // "%3.2lf" below 10, "%04.0lf" from 100 on, else "%04.1lf".
    static const char* Format(double largest);
    // The four texts, low, high, tide, corrected, in the format of the largest value.
    std::array<QString, 4> Texts() const;
};

// The last kSize depths of both frequencies, oldest first; an invalid depth is stored as 0.
class CEchoSounderHistory {
public:
    static constexpr int kSize = 500;

    // Appends one sample; once full, the oldest is dropped.
    void Add(double low, double high);
    int Count() const { return m_count; }
    const std::array<double, kSize>& Low() const { return m_low; }
    const std::array<double, kSize>& High() const { return m_high; }
    // The top of the graph's depth range: the largest of 2 and every stored value, rounded up to
    // the next step of a tenth of its decade (3.7 -> 4, 12 -> 20, 37 -> 40).
    double RangeMaximum() const;

private:
    std::array<double, kSize> m_low{};
    std::array<double, kSize> m_high{};
    int m_count = 0;
};
