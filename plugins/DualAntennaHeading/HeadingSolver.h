#pragma once
// The heading of a vessel from two GNSS receivers: sentences of receiver A (primary antenna) and
// receiver B (secondary antenna) in, records and the true heading from A to B out. Pure
// computation, no link: the plug-in feeds it the lines it reads.
//
// A fix of B takes part in a heading only together with the fix of A it belongs to: when both
// GGA sentences carry their time of fix the two must be of the same epoch (the accepted fixes
// of the last few epochs wait for their partner, so a receiver whose sentences come later than
// the other's still pairs), otherwise they must have been received within kMaxReceiveGap of each
// other. A receiver B that stopped never lends an old position to a new fix of A.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <functional>
#include <utility>

class CRawData;

class CHeadingSolver {
public:
    static constexpr int kMaxSmoothing = 45;
    // Largest difference of two GGA times of fix (seconds) that counts as one epoch.
    static constexpr double kSameEpoch = 0.02;
    // Largest difference of receive times (seconds) for a pair without times of fix.
    static constexpr double kMaxReceiveGap = 1.0;
    // Accepted fixes kept per receiver while they wait for their partner.
    static constexpr std::size_t kMaxWaiting = 20;

    // A record made from a sentence with the flags it is posted with; the receiver owns it.
    using Sink = std::function<void(CRawData* record, std::uint16_t flags)>;

    // Fix code of a GGA fix quality: 0 and 6 give 0, 2 and 9 give 2, 4 gives 5, 5 gives 4,
    // any other value 1.
    static int FixCode(long quality);
    // Azimuth (degrees, 0 <= b < 360) at A of the geodesic from A to B on the WGS 84 ellipsoid.
    static double InitialBearing(double latA, double lonA, double latB, double lonB);
    // Brings a heading into 0 <= h < 360.
    static double NormaliseHeading(double degrees);

    // Decodes one sentence of antenna 1 (A) or 2 (B) received at 'time'. Records of A's GGA,
    // VTG and GSA go to the sink. False when the sentence was refused or not decoded.
    bool ParseSentence(const char* text, int antenna, double time, const Sink& sink);

    // The heading step after a pass: true with the true heading (offset added) when a pair of
    // fixes gave one.
    bool Step(double& heading);

    // Bearing from the mean of the last 'smoothing' positions of A to that of B; false until
    // the histories hold more than 'smoothing' pairs.
    bool ComputeHeading(double& bearing) const;

    // Smoothing clamped into 1..kMaxSmoothing.
    void SetSmoothing(long value);

    struct Fix {
        double longitude = 0.0;
        double latitude = 0.0;
        double received = 0.0;     // receive time, seconds since 1970
        double timeOfFix = -1.0;   // GGA time of fix, seconds of the UTC day; -1 when absent
    };

    int minQuality = 5;
    // Sentences refused because their checksum does not match, a field is no number or a fix has
    // no position; the last reason.
    int refusedSentences = 0;
    std::string lastRefusal;
    int smoothing = 1;
    double offset = 0.0;
    Fix a;   // the last accepted fix of each receiver
    Fix b;
    std::deque<Fix> waitingA;   // accepted fixes not paired yet, oldest first
    std::deque<Fix> waitingB;
    std::deque<std::pair<double, double>> historyA;   // (longitude, latitude), oldest first
    std::deque<std::pair<double, double>> historyB;
};
