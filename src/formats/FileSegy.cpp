/*
 * Reads SEG-Y files into traces, raw data records and echo records. Import opens the files and
 * calls Read, which takes the text header, the binary header, a scan of the trace times and then
 * the traces one by one through ReadTrace. The binary header must come first, as it settles the
 * byte order, sample format and default counts that the trace reads depend on. When ReadTrace
 * returns false, Read learns from m_error, m_cutTrace and m_traceCount whether that was a failure,
 * a cut or the regular end. A cut after at least one whole trace keeps what was read and leaves a
 * warning.
 */
#include "formats/FileSegy.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "formats/EchoRecordOut.h"

namespace {

constexpr std::size_t kSegyTextHeader = 3200;
constexpr std::size_t kSegyBinaryHeader = 400;
constexpr std::size_t kSegyTraceHeader = 240;

// Bytes per sample of the supported data sample format codes; 0 for the others.
int SegyBytesPerSample(std::uint16_t format)
{
    switch (format) {
    case 1: case 2: case 5: return 4;
    case 3: case 11: return 2;
    case 6: return 8;
    case 8: return 1;
    default: return 0;
    }
}

// IBM System/360 single precision: sign, base-16 exponent biased by 64, 24-bit fraction.
double SegyIbmFloat(std::uint32_t bits)
{
    // 0x42640000 has the exponent 0x42 - 64 = 2 and the fraction 0x640000 = 6553600, and 6553600 ×
    // 2^(8 - 24) = 100. The -24 places the fraction below 1, and 4 × exponent turns powers of 16
    // into powers of 2.
    const std::uint32_t fraction = bits & 0x00FFFFFFu;
    if (fraction == 0)
        return 0.0;
    const int exponent = static_cast<int>((bits >> 24) & 0x7F) - 64;
    const double value = std::ldexp(static_cast<double>(fraction), 4 * exponent - 24);
    return (bits & 0x80000000u) ? -value : value;
}

// Amplitudes scaled into the echo range: value / 9 × 65535, held within 0 and 65535.
std::uint16_t SegyScaledAmplitude(double value)
{
    // 4.5 becomes 32767.5 and is cut to 32767. The negated test also sends NaN to 0, and both
    // bounds are settled before the cast, which is undefined for a double outside the target's
    // range.
    const double scaled = value / 9.0 * 65535.0;
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 65535.0 ? 65535 : static_cast<std::uint16_t>(scaled);
}

double SegySignedNmeaToDegrees(double value)
{
    return value < 0.0 ? -NmeaToDegrees(-value) : NmeaToDegrees(value);
}

double SegyScaled(double value, std::int16_t scalar)
{
    // A negative scalar divides, a positive one multiplies and 0 counts as 1: 12345 with -100
    // gives 123.45. The scalar is widened before it is negated, so -32768 has a valid opposite.
    if (scalar < 0)
        return value / -static_cast<double>(scalar);
    return value * (scalar == 0 ? 1 : scalar);
}

} // namespace

std::uint16_t CFileSeg::U16(const unsigned char* p) const
{
    // The byte order comes from m_bigEndian, so values read before ReadBinaryHeader has settled it
    // mean nothing.
    return m_bigEndian ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t CFileSeg::U32(const unsigned char* p) const
{
    const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
    return m_bigEndian ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3 : b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

int CFileSeg::Fail(const QString& text)
{
    // The result is always -1, so a caller can record, log and return a failure in one statement.
    m_error = text;
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%s", qUtf8Printable(text));
    return -1;
}

std::vector<std::uint16_t> CFileSeg::ConvertSamples(const unsigned char* bytes, std::size_t n) const
{
    std::vector<std::uint16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* p = bytes + i * m_bytesPerSample;
        switch (m_format) {
        case 1: out[i] = SegyScaledAmplitude(SegyIbmFloat(U32(p))); break;
        case 5: {
            const std::uint32_t bits = U32(p);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            out[i] = SegyScaledAmplitude(value);
            break;
        }
        case 6: {
            // The half with the sign and exponent comes first in a big-endian file and second in a
            // little-endian one. The joined bits are then copied into the double unchanged.
            const std::uint64_t hi = U32(m_bigEndian ? p : p + 4), lo = U32(m_bigEndian ? p + 4 : p);
            const std::uint64_t bits = (hi << 32) | lo;
            double value;
            std::memcpy(&value, &bits, sizeof value);
            out[i] = SegyScaledAmplitude(value);
            break;
        }
        // Keeps the upper 16 of 32 bits: 0x12345678 becomes 0x1234. The sign bit stays on top, so
        // a negative sample lands at 0x8000 or above.
        case 2: out[i] = static_cast<std::uint16_t>(U32(p) >> 16); break;
        case 3: {
            // Recorders that store 10-bit amplitudes are scaled up, within the 16-bit range.
            const std::int32_t value = static_cast<std::int32_t>(I16(p)) * m_sampleScale;
            // With a scale of 64, 511 becomes 32704, while 1000 would be 64000 and is held at
            // 32767. Negative values keep their two's complement bits in the unsigned result, so
            // -1 is stored as 65535.
            out[i] = static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
            break;
        }
        case 8: out[i] = static_cast<std::uint16_t>(p[0] << 8); break;
        default: out[i] = U16(p); break;   // 11: unsigned 16-bit
        }
    }
    return out;
}

bool CFileSeg::ReadBinaryHeader(std::FILE* in)
{
    const double now = GetTimeSeconds();
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Processing main file header...");
    unsigned char h[kSegyBinaryHeader];
    if (std::fread(h, 1, sizeof h, in) != sizeof h) {
        Fail(QStringLiteral("[SEG-Y] Failed to parse SEG-Y file header. No more bytes in file."));
        return false;
    }
    m_bigEndian = true;
    // The format code is a small number, so its size tells the byte order. Code 5 from a
    // little-endian file reads as 0x0500 = 1280 here, which is over 255; read again the other way
    // it is 5.
    m_format = U16(h + 24);
    if (m_format > 255) {
        m_bigEndian = false;
        m_format = U16(h + 24);
    }
    m_bytesPerSample = static_cast<std::uint16_t>(SegyBytesPerSample(m_format));
    if (m_bytesPerSample == 0 || m_format == 4 || m_format == 7 || m_format == 9 || m_format == 10) {
        Fail(QStringLiteral("[SEG-Y] Failed to parse SEG-Y file header. Invalid or unsupported data type encountered: [%1].")
                 .arg(m_format));
        return false;
    }
    m_globalInterval = U16(h + 16);
    m_globalCount = U16(h + 20);
    m_units = U16(h + 54) == 1 ? 9001 : 9002;
    m_extended = U16(h + 304);
    // From revision 1 on, the fixed-length trace flag makes the binary header's count hold for
    // every trace, whatever stale count a trace header carries.
    m_fixedLength = h[300] >= 1 && U16(h + 302) == 1 && m_globalCount != 0;
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] File is encoded using big endian byte order = [%s]",
              m_bigEndian ? "YES" : "NO");
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] File standard revision = [%02X]", static_cast<unsigned>(h[300]));
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Sample data type = [%02X]", static_cast<unsigned>(m_format));
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Global sample interval = [%ld] microseconds.", static_cast<long>(m_globalInterval));
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Global sample count = [%ld] samples.", static_cast<long>(m_globalCount));
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Bytes per sample = [%ld].", static_cast<long>(m_bytesPerSample));
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Units of measurement = [%s].", m_units == 9001 ? "meter" : "feet");
    WriteLogF(now, LOG_INFO, "Processing", "[SEG-Y] Number of Extended Textual File Header records following = [%d].",
              static_cast<int>(m_extended));
    return true;
}

std::uint16_t CFileSeg::TraceSampleCount(const unsigned char* h) const
{
    // ReadTrace and ScanTraceTimes both take their count from here, as the two must step over the
    // same number of bytes to meet the same trace headers.
    if (m_fixedLength)
        return m_globalCount;
    return U16(h + 114) ? U16(h + 114) : m_globalCount;
}

double CFileSeg::TraceTime(const unsigned char* h) const
{
    // 0.0 stands for no usable time. The header has a day of the year, so the time is built for 1
    // January and the other days are added: day 32 adds 31 × 86400 = 2678400 seconds.
    const int year = U16(h + 156), day = U16(h + 158), hour = U16(h + 160), minute = U16(h + 162),
              second = U16(h + 164);
    if (year < 1970 || year > 2199 || day < 1 || day > 366 || hour > 23 || minute > 60 || second > 60)
        return 0.0;
    const std::int64_t t = MakeUtcTime(1, 1, year, hour, minute, second);
    return t < 0 ? 0.0 : static_cast<double>(t) + (day - 1) * 86400.0;
}

bool CFileSeg::TraceCoordinates(const unsigned char* h, double& x, double& y, bool& geographic) const
{
    std::uint16_t units = U16(h + 88);
    if (units == 0)
        units = 1;
    const std::int16_t scalar = I16(h + 70);
    auto f64 = [this](const unsigned char* p) {
        const std::uint64_t hi = U32(m_bigEndian ? p : p + 4), lo = U32(m_bigEndian ? p + 4 : p);
        const std::uint64_t bits = (hi << 32) | lo;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    // Two doubles are tried first and taken only when both lie in the range of degrees. Values
    // outside it, such as large projected ones, fall through to the integer pairs below.
    x = f64(h + 182);
    y = f64(h + 190);
    // Files before revision 2 hold other fields in these bytes; what they make as doubles is
    // mostly a denormal or tiny number, never a real coordinate.
    if (std::isfinite(x) && std::isfinite(y) && std::abs(x) >= 1.0e-6 && std::abs(y) >= 1.0e-6) {
        if (units == 2) {
            x = SegySignedNmeaToDegrees(x);
            y = SegySignedNmeaToDegrees(y);
        }
        if (x > -180.0 && x < 180.0 && y > -90.0 && y < 90.0) {
            geographic = true;
            return true;
        }
    }
    x = y = 0.0;
    // Offsets of x and y in the trace header, tried in this order. A pair counts only when both
    // values are non-zero, so a coordinate of exactly 0 is taken as absent.
    static const int kPairs[3][2] = {{72, 76}, {180, 184}, {200, 204}};
    for (const auto& pair : kPairs) {
        if (x != 0.0 && y != 0.0)
            break;
        x = SegyScaled(I32(h + pair[0]), scalar);
        y = SegyScaled(I32(h + pair[1]), scalar);
    }
    if (x == 0.0 || y == 0.0)
        return false;
    // Unit 1 is a length, so x and y become easting and northing. Unit 3 is already degrees, and 2
    // is seconds of arc: 3600000 with scalar -100 is 36000 seconds, or 10 degrees. Other codes
    // give no position.
    geographic = units != 1;
    if (units == 1 || units == 3)
        return true;
    if (units == 2) {
        x /= 3600.0;
        y /= 3600.0;
        return true;
    }
    return false;
}

void CFileSeg::ScanTraceTimes(std::FILE* in)
{
    // Only headers are read here; seeks pass over the samples. The place in the file is changed,
    // so Read must seek back to the first trace afterwards. When no step is found, m_timeStep
    // stays 0 and ReadTrace goes by the time in each trace.
    if (std::fseek(in, static_cast<long>(FirstTrace()), SEEK_SET) != 0)
        return;
    std::vector<double> times;
    unsigned char h[kSegyTraceHeader];
    while (std::fread(h, 1, sizeof h, in) == sizeof h) {
        const std::uint16_t n = TraceSampleCount(h);
        const std::uint16_t interval = U16(h + 116) ? U16(h + 116) : m_globalInterval;
        if (n == 0 || interval == 0)
            return;
        if (std::fseek(in, static_cast<long>(n) * m_bytesPerSample, SEEK_CUR) != 0)
            break;
        times.push_back(TraceTime(h));
    }
    // The first trace keeps the first time and the last one the last time; the steps between
    // are even.
    if (times.size() < 2)
        return;
    // Times 100, 100, 101, 101, 102 give a step of 2 / 4 = 0.5. m_traceTime starts one step early,
    // at 99.5, because ReadTrace adds the step before it uses the time; the traces get 100, 100.5,
    // 101, 101.5 and 102.
    const double step = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
    if (step != 0.0) {
        m_timeStep = step;
        m_traceTime = times.front() - step;
    }
}

bool CFileSeg::EndsInsideTrace(bool header, std::int64_t present, std::int64_t whole)
{
    // m_traceCount holds whole traces only, so the cut one has the next number. Being other than
    // 0, it tells Read that the end was not a regular one, and the false below lets ReadTrace pass
    // this result on to stop the loop.
    m_cutTrace = m_traceCount + 1;
    m_stopReason = QStringLiteral("The file ends inside %1trace %2 (%3 of its %4 bytes are there)")
                       .arg(header ? QStringLiteral("the header of ") : QString())
                       .arg(m_cutTrace)
                       .arg(present)
                       .arg(whole);
    m_restMissing = true;
    return false;
}

bool CFileSeg::ReadTrace(std::FILE* in, std::FILE* bin, CRawDataFile* file)
{
    // The end of the file after a whole trace ends the list; any other end is inside a trace.
    const std::int64_t start = static_cast<std::int64_t>(std::ftell(in));
    if (start < 0) {
        m_error = QStringLiteral("[SEG-Y] Failed to read SEG-Y file. The place in the file cannot be told, aborting.");
        return false;
    }
    // The one return that leaves both m_error and m_cutTrace unset, which Read takes as the
    // regular end.
    if (start >= m_fileSize)
        return false;
    unsigned char h[kSegyTraceHeader];
    const std::size_t got = std::fread(h, 1, sizeof h, in);
    if (got != sizeof h)
        return EndsInsideTrace(true, static_cast<std::int64_t>(got), static_cast<std::int64_t>(kSegyTraceHeader));
    CSegyTrace trace;
    const std::uint16_t n = TraceSampleCount(h);
    const std::uint16_t interval = U16(h + 116) ? U16(h + 116) : m_globalInterval;
    if (n == 0 || interval == 0) {
        // Without its length the trace cannot be passed over: nothing after it can be read.
        m_cutTrace = m_traceCount + 1;
        m_stopReason = QStringLiteral("Trace %1 gives no %2, so neither it nor anything after it can be read")
                           .arg(m_cutTrace)
                           .arg(n == 0 ? QStringLiteral("sample count") : QStringLiteral("sample interval"));
        m_restMissing = false;
        return false;
    }
    // The samples must be in the file before anything is allocated for them.
    const std::int64_t size = static_cast<std::int64_t>(n) * m_bytesPerSample;
    const std::int64_t here = start + static_cast<std::int64_t>(kSegyTraceHeader);
    if (size > m_fileSize - here)
        return EndsInsideTrace(false, m_fileSize - start, static_cast<std::int64_t>(kSegyTraceHeader) + size);
    // The speed of sound is the first of two header fields that lies within 1401 to 1599,
    // otherwise 1500 stays. The bounds keep an empty or unrelated value from setting the scale of
    // the range.
    double v = 1500.0;
    for (const std::int16_t candidate : {I16(h + 92), I16(h + 208)}) {
        if (candidate > 1400 && candidate < 1600) {
            v = candidate;
            break;
        }
    }
    // Echo times cover the way out and back, so half the speed turns them into range. At 1500, a
    // delay of 20 ms starts the trace at 0.02 × 750 = 15 m, and 1000 samples at 50 microseconds
    // span 37.5 m more.
    const double half = v / 2.0;
    trace.channel = I32(h + 12) == 2 ? 2 : 1;
    // The time scalar (0 means 1) gives the delay in milliseconds.
    trace.start = SegyScaled(I16(h + 108), I16(h + 214)) / 1000.0 * half;
    const double elevation = I32(h + 48) / 100.0;
    // A field of 250 gives 2.5; a value not between 0 and 5 leaves 0.
    trace.secondDepth = elevation > 0.0 && elevation < 5.0 ? elevation : 0.0;
    trace.end = interval / 1000000.0 * n * half + trace.start;
    // With a step from the scan, the trace's own time is not used. Without one, a trace lacking a
    // time is put a second after the one before it, or, for the first, after the time Read set at
    // its start.
    if (m_timeStep != 0.0) {
        m_traceTime += m_timeStep;
    } else {
        const double t = TraceTime(h);
        m_traceTime = t != 0.0 ? t : m_traceTime + 1.0;
    }
    trace.time = m_traceTime;
    trace.hasPosition = TraceCoordinates(h, trace.x, trace.y, trace.geographic);
    // Three fields are tried in turn, the next only while the depth is still 0. The last is a
    // float taken unscaled, where an infinite or NaN value becomes 0.
    const std::int16_t depthScalar = I16(h + 68);
    trace.depth = SegyScaled(I32(h + 60), depthScalar);
    if (trace.depth == 0.0)
        trace.depth = SegyScaled(I32(h + 64), depthScalar);
    if (trace.depth == 0.0) {
        const std::uint32_t bits = U32(h + 40);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        trace.depth = std::isfinite(value) ? value : 0.0;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), in); read != bytes.size())
        return EndsInsideTrace(false, static_cast<std::int64_t>(kSegyTraceHeader + read),
                               static_cast<std::int64_t>(kSegyTraceHeader) + size);
    trace.samples = ConvertSamples(bytes.data(), n);
    // Counted only now that the samples are in, so that a cut trace is never among the whole ones
    // told in the messages.
    trace.number = ++m_traceCount;
    if (file) {
        // Read can do without file or bin. Flag 1 goes with longitude and latitude, 2 with easting
        // and northing; Import looks at these flags to see whether a grid system is needed.
        if (trace.hasPosition) {
            auto* position = new CRawDataPosition();
            position->time = trace.time;
            if (trace.geographic) {
                position->longitude = trace.x;
                position->latitude = trace.y;
                position->flags = 1;
            } else {
                position->easting = trace.x;
                position->northing = trace.y;
                position->flags = 2;
            }
            file->AddRecord(position);
        }
        auto* depth = new CRawDataDepth();
        depth->time = trace.time;
        depth->depthHi = trace.depth;
        depth->flags = 2;
        file->AddRecord(depth);
    }
    if (bin) {
        unsigned char header[CEchoHeader::kSize];
        echoout::StartEchoHeader(header, trace.channel == 1 ? '1' : '2', 'C', 'M');
        binrecord::PutLe32(header + 8, trace.number);
        echoout::PutBe32(header + 14, 0xFFFFFFFFu);   // no time of day: the prefix time holds the time
        echoout::PutBe32(header + 18, echoout::SaturateU32(trace.depth * 100.0));
        echoout::PutBe16(header + 22, echoout::Low16(trace.secondDepth * 100.0));
        // The range in centimetres while the end fits them; what could not be kept is told.
        m_rangeChanges.Add(binrecord::PutWindow(header, trace.start, trace.end));
        echoout::PutBe16(header + 50, n);
        echoout::PutBe16(header + 52, 2);
        if (!echoout::AppendEchoRecord(bin, trace.time, header, trace.samples)) {
            m_error = QStringLiteral("[SEG-Y] Failed to write an echo record, aborting.");
            return false;
        }
    }
    // Done last, because the move empties the samples that the echo record above still needs.
    if (keepTraces)
        m_traces.push_back(std::move(trace));
    return true;
}

int CFileSeg::Read(std::FILE* in, std::FILE* bin, CRawDataFile* file)
{
    m_traceCount = 0;
    m_cutTrace = 0;
    m_stopReason.clear();
    m_warning.clear();
    m_traces.clear();
    m_traceTime = GetTimeSeconds();
    m_timeStep = 0.0;
    std::fseek(in, 0, SEEK_END);
    m_fileSize = static_cast<std::int64_t>(std::ftell(in));
    std::fseek(in, 0, SEEK_SET);
    unsigned char text[kSegyTextHeader];
    if (std::fread(text, 1, sizeof text, in) != sizeof text)
        return Fail(QStringLiteral("[SEG-Y] Failed to read SEG-Y file. The 3200 byte ASCII header is missing."));
    static const char kSky[] = "SkyHub";
    // The search leaves out the closing NUL of kSky. It compares plain ASCII bytes, so a text
    // header in EBCDIC gives a scale of 1.
    m_sampleScale = std::search(text, text + sizeof text, kSky, kSky + 6) != text + sizeof text ? 64 : 1;
    if (!ReadBinaryHeader(in))
        return -1;
    ScanTraceTimes(in);
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[SEG-Y] Processing SEG-Y traces...");
    // A seek past the end of a file can succeed, so the size is compared before it. A file that
    // ends exactly where the first trace would begin passes here and is told below as holding no
    // trace.
    if (FirstTrace() > m_fileSize)
        return Fail(QStringLiteral("[SEG-Y] Failed to read SEG-Y file. The file ends inside its %1 extended textual "
                                   "header(s): it holds no trace.")
                        .arg(m_extended));
    if (std::fseek(in, static_cast<long>(FirstTrace()), SEEK_SET) != 0)
        return -1;
    // ReadTrace reports a failure only through m_error, so the text must be empty before the loop.
    // Such a failure returns -1 even when whole traces came before it, unlike a cut.
    m_error.clear();
    m_rangeChanges = binrecord::WindowChangeCount();
    while (ReadTrace(in, bin, file)) {
    }
    LogWindowChanges(QStringLiteral("[SEG-Y]"), m_rangeChanges, QStringLiteral("traces"));
    if (!m_error.isEmpty())
        return Fail(m_error);
    // Headers and no trace (a recorder that stopped after writing them) give nothing to import.
    if (m_cutTrace == 0 && m_traceCount == 0)
        return Fail(QStringLiteral("[SEG-Y] Failed to read SEG-Y file. The file holds no trace: it ends after its "
                                   "headers (%1 bytes).")
                        .arg(m_fileSize));
    if (m_cutTrace == 0)
        return 0;
    // A file that stops inside its first trace holds nothing to keep.
    if (m_traceCount == 0)
        return Fail(QStringLiteral("[SEG-Y] Failed to read SEG-Y file. %1: no whole trace comes before it.").arg(m_stopReason));
    m_warning = QStringLiteral("%1: the %2 whole trace(s) before it were kept%3.")
                    .arg(m_stopReason)
                    .arg(m_traceCount)
                    .arg(m_restMissing ? QStringLiteral(", the rest of the file is missing") : QString());
    return 0;
}

int CFileSeg::Import(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[SEG-Y] Starting import of SEG-Y file: [%s]", qUtf8Printable(path));
    // The source is opened before the echo file, whose mode empties what is there, so a source
    // that cannot be opened leaves the echo file as it was. Both handles close on every return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!in)
        return Fail(QStringLiteral("[SEG-Y] Failed to import SEG-Y file. The file [%1] could not be opened for reading.").arg(path));
    const QString binPath = BinPathOfRawFile(file->path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> bin(std::fopen(QFile::encodeName(binPath).constData(), "wb+"),
                                                         &std::fclose);
    if (!bin)
        return Fail(QStringLiteral("[SEG-Y] Failed to import SEG-Y file. The file [%1] could not be opened for writing.").arg(binPath));
    if (Read(in.get(), bin.get(), file) != 0)
        return -1;
    // Echo records may still sit in the stream's buffer, and a full disk may show up only when
    // they are written out.
    if (std::fflush(bin.get()) != 0)
        return Fail(QStringLiteral("[SEG-Y] Failed to write the echo records to [%1].").arg(binPath));
    // Positions in the file's length unit need the grid system they are in.
    if (!gridSystem) {
        // This runs after the read, as only the records tell whether the coordinates are
        // projected. It goes through all records of the file, so positions that were there before
        // count too.
        for (const CRawData* r : file->records) {
            if (r->type == RAWDATA_POSITION && (r->flags & 0x2) && !(r->flags & 0x1))
                return Fail(QStringLiteral("[SEG-Y] The traces hold projected coordinates; choose their coordinate system "
                                           "for the import."));
        }
    }
    if (!m_warning.isEmpty()) {
        // Kept, and told: an import of part of a file is no plain success.
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[SEG-Y] The file [%s] has been imported as raw data in part. %s",
                  qUtf8Printable(path), qUtf8Printable(m_warning));
        return 0;
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing", "[SEG-Y] File has been imported as raw data successfully.");
    return 0;
}
