#pragma once
// SEG-Y files: a 3200-byte textual header, a 400-byte binary header, extended textual headers
// and traces of a 240-byte header and samples, in big- or little-endian order (decided by the
// data sample format code). The import turns each trace into an echo record of the raw data
// file's BIN twin, a depth record and, when the trace header holds one, a position record.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "acquisition/BinRecord.h"

class CRawDataFile;

struct CSegyTrace {
    std::uint32_t number = 0;       // 1-based, in file order
    int channel = 1;                // 1 high frequency, 2 low frequency
    double time = 0.0;
    bool hasPosition = false;
    bool geographic = false;        // x, y in degrees; else in the file's length unit
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;             // metres
    double secondDepth = 0.0;
    double start = 0.0;             // metres
    double end = 0.0;
    std::vector<std::uint16_t> samples;
};

class CFileSeg {
public:
    // Imports every trace; 0 on success (also when a trace stops the read), -1 with Error() set.
    int Import(const QString& path, CRawDataFile* file);
    // Reads the file's traces from a stream without a raw data file (the BIN output may be null).
    int Read(std::FILE* in, std::FILE* bin, CRawDataFile* file);

    bool gridSystem = false;        // a grid coordinate system was chosen for the import

    const QString& Error() const { return m_error; }
    std::uint16_t FormatCode() const { return m_format; }
    bool BigEndian() const { return m_bigEndian; }
    std::uint32_t TraceCount() const { return m_traceCount; }
    std::uint16_t SampleInterval() const { return m_globalInterval; }
    const std::vector<CSegyTrace>& Traces() const { return m_traces; }
    bool keepTraces = false;        // keep the traces read (tests, checks)

    // Converts n samples of the file's format to 16-bit echo samples.
    std::vector<std::uint16_t> ConvertSamples(const unsigned char* bytes, std::size_t n) const;

private:
    int Fail(const QString& text);
    bool ReadBinaryHeader(std::FILE* in);
    void ScanTraceTimes(std::FILE* in);
    bool ReadTrace(std::FILE* in, std::FILE* bin, CRawDataFile* file);
    double TraceTime(const unsigned char* h) const;
    std::uint16_t TraceSampleCount(const unsigned char* h) const;
    bool TraceCoordinates(const unsigned char* h, double& x, double& y, bool& geographic) const;
    std::uint16_t U16(const unsigned char* p) const;
    std::uint32_t U32(const unsigned char* p) const;
    std::int16_t I16(const unsigned char* p) const { return static_cast<std::int16_t>(U16(p)); }
    std::int32_t I32(const unsigned char* p) const { return static_cast<std::int32_t>(U32(p)); }
    std::int64_t FirstTrace() const { return 3600 + 3200 * static_cast<std::int64_t>(m_extended); }

    QString m_error;
    std::uint16_t m_format = 3;
    std::uint16_t m_bytesPerSample = 2;
    bool m_bigEndian = true;
    std::uint16_t m_extended = 0;
    bool m_fixedLength = false;
    std::uint16_t m_globalCount = 0;
    std::uint16_t m_globalInterval = 0;
    std::uint16_t m_units = 9001;
    int m_sampleScale = 1;
    std::uint32_t m_traceCount = 0;
    binrecord::WindowChangeCount m_rangeChanges;   // traces whose range an echo header could not hold as read
    double m_traceTime = 0.0;
    double m_timeStep = 0.0;
    std::int64_t m_fileSize = 0;
    std::vector<CSegyTrace> m_traces;
};
