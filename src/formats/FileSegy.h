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
    // Imports every trace; 0 on success, -1 with Error() set. A file that ends inside a trace
    // (or whose trace gives no length) keeps the whole traces before it: 0, with Warning() set
    // and logged; when there are none, -1.
    int Import(const QString& path, CRawDataFile* file);
    // Reads the file's traces from a stream without a raw data file (the BIN output may be null).
    int Read(std::FILE* in, std::FILE* bin, CRawDataFile* file);
    // After a read that stopped before the end of the file: the trace it stopped in (1-based)
    // and what the surveyor is told (the trace, and how many whole traces were kept); 0 and
    // empty when every trace was whole.
    std::uint32_t CutTrace() const { return m_cutTrace; }
    const QString& Warning() const { return m_warning; }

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
    // Notes that the file ends inside the next trace (inside its header when header), with
    // `present` of its (or its header's) `whole` bytes there; false.
    bool EndsInsideTrace(bool header, std::int64_t present, std::int64_t whole);
    double TraceTime(const unsigned char* h) const;
    std::uint16_t TraceSampleCount(const unsigned char* h) const;
    bool TraceCoordinates(const unsigned char* h, double& x, double& y, bool& geographic) const;
    std::uint16_t U16(const unsigned char* p) const;
    std::uint32_t U32(const unsigned char* p) const;
    std::int16_t I16(const unsigned char* p) const { return static_cast<std::int16_t>(U16(p)); }
    std::int32_t I32(const unsigned char* p) const { return static_cast<std::int32_t>(U32(p)); }
    std::int64_t FirstTrace() const { return 3600 + 3200 * static_cast<std::int64_t>(m_extended); }

    QString m_error;
    QString m_warning;
    QString m_stopReason;           // where and why the read stopped before the end of the file
    bool m_restMissing = false;     // the file ends there (rather than a trace giving no length)
    std::uint32_t m_cutTrace = 0;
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
