#pragma once
// HYPACK raw survey files of single-beam data: a line-oriented text with a header ended by "EOH"
// and one record line per measurement (tag, device number, seconds of the day, values).
//
// Import fills a raw data file with depths, positions, headings, motion, tides, GNSS quality,
// messages, fix marks and sound velocities; values come in metres (times the vertical factor of
// the "HVU" line) and the caller converts them into the map's units. Export writes a raw data
// file whose grid coordinates are already in the export system.
//
// Times: record lines carry UTC seconds of the day and "TND" the UTC date of the first record, so
// a file reads back at the instants it was written from whatever the computer's time zone. A time
// of day that falls back by more than half a day starts the next day.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "geodesy/CoordSys.h"
#include "geodesy/GeoidGrid.h"
#include "foundation/ReadRefusals.h"

class CCfg;
class CRawData;
class CRawDataFile;

class CFileHypack {
public:
    CFileHypack();
    ~CFileHypack();
    CFileHypack(const CFileHypack&) = delete;
    CFileHypack& operator=(const CFileHypack&) = delete;

    // 0 on success, -1 when the file is missing, does not begin with "FTP" or has no "EOH".
    // coordSys receives the reader's system (WGS84 geographic).
    int Import(const QString& path, CRawDataFile* file, CCoordSys& coordSys);
    // Reads from text already in memory (the same rules as Import).
    int ImportText(const std::string& text, CRawDataFile* file);

    // 0 when every line was written, -1 otherwise. cfg may be null: the ellipsoid, datum and
    // unit lines are then left out and positions without geographic coordinates get no "RAW"
    // line.
    int Export(const QString& path, CRawDataFile* file, const CCoordSys& exportSys, CCfg* cfg);

    // The encoding of a latitude or longitude in "RAW" lines and back.
    static double EncodeDegrees(double degrees);
    static double DecodeDegrees(double value);

    // The reader's state after an import (for inspection).
    double baseTime = 0.0;
    double horizontalFactor = 1.0;
    double verticalFactor = 1.0;
    struct Device {
        double offsets[7] = {0, 0, 0, 0, 0, 0, 0};   // unused, unused, vertical, yaw, roll, pitch, latency
    };
    std::map<int, Device> devices;
    // The lines of the last import refused by reason (a number field that is no number).
    SReadRefusals refusals;

private:
    int ReadHeader(const std::vector<std::string>& lines, std::size_t& next);
    void ReadRecords(const std::vector<std::string>& lines, std::size_t next, CRawDataFile* file);
    void ReadOffsets(const std::vector<std::string>& fields);
    CRawData* ReadRecord(const std::vector<std::string>& fields, CRawDataFile* file);
    const Device* FindDevice(int number) const;
    double DayTime(double secondsOfDay);

    bool WriteHeader(CRawDataFile* file, CCfg* cfg);
    bool WriteGeoid(CRawDataFile* file, CCfg* cfg);
    bool WriteRecords(CRawDataFile* file, CCfg* cfg);
    bool WritePosition(class CRawDataPosition* position, CCfg* cfg, double timeOfDay);
    bool Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::FILE* m_file = nullptr;
    CCoordSys m_exportSys;
    CGeoidGrid m_geoid;
    // RTK-fixed positions of the file being written that got no tide line: the geoid grid gives
    // no separation there.
    int m_tidesLeftOut = 0;
    double m_lastSecondsOfDay = -1.0;
    double m_dayShift = 0.0;
    bool m_writeFailed = false;
};
