#pragma once
// The lines of a GNSS survey buoy: its time of day, then an NMEA 0183 sentence or one of its own
// status and sensor sentences; or a "+OK" reply naming its recording files. Pure decoding: the
// plug-in posts what comes out.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CRawData;
class CTimeStamping;

// The buoy's state as its "$STATUS" sentences and "+OK" replies tell it.
struct BuoyStatus {
    long mode = 0;              // 0 autonomous, 1 real time
    long executionLevel = 0;    // 0 initialisation, 1 ZDA received, 2 synchronisation achieved
    long recordingMode = 0;     // 0 off, 1 on, 2 paused
    long immersion = 0;         // 0 out of the water, 1 in the water
    double batteryVoltage = 0.0;
    QString file1;
    QString file2;
};

class CBuoyDecoder {
public:
    // What one line gave. 'trace' is the sentence for the trace record (empty when the line
    // holds none), 'time' its record time (0 without a time prefix), 'nmea' true when the
    // sentence is one for the NMEA 0183 parser (GGA, VTG, DPT, DBT).
    struct Result {
        std::string sentence;
        double time = 0.0;
        bool nmea = false;
        bool statusChanged = false;
        // Why the sentence was refused (a field of the buoy's own sentence that is no number, a
        // checksum that does not match); empty when not.
        std::string refusal;
        // The sentence fails its checksum: no trace, no records, nothing for the NMEA parser.
        bool damaged = false;
        // Device records of the buoy's own sentences with their flags, in posting order.
        std::vector<std::pair<std::unique_ptr<CRawData>, std::uint16_t>> records;
    };

    // Decodes one line received at 'now' (UTC seconds). The time prefix is placed on the local
    // day that puts it nearest to 'now', so lines after midnight land on the new day.
    static Result Decode(const std::string& line, CTimeStamping& timeBase, double now, BuoyStatus& status);

    // The time prefix "h:m:s.ms" as a record time on the day of 'now'; 0 when it is not a
    // time of day.
    static double PrefixTime(const std::string& prefix, CTimeStamping& timeBase, double now);
};
