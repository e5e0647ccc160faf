/*
 * Turns side-scan pings into byte-exact records and back, and streams them to and from disk. A
 * reader looked up by format code fills the ping list; the conversion step then rewrites positions
 * in place and smooths them, so it has to follow the reading. Saving passes the pings to the
 * streaming writer, which other code can also drive directly: open, add pings, close. The writer
 * remembers its first failure, refuses later pings and settles the outcome at close. The table of
 * readers is shared by the whole process and guarded by a mutex.
 */
#include "echogram/SideScanFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"

namespace {

// Four characters without a terminating zero, so sizeof gives exactly the bytes to copy or
// compare.
constexpr char kMagic[4] = {'B', 'V', 'S', 'S'};

std::mutex& ReaderLock()
{
    static std::mutex lock;
    return lock;
}

// A function-local static is built on first use, so a reader can be registered even while other
// static objects are still being initialised. Callers must hold ReaderLock() while they use the
// returned reference.
std::map<int, CSideScanFile::Reader>& ReaderTable()
{
    static std::map<int, CSideScanFile::Reader> readers;
    return readers;
}

// Returns a copy, so the reader runs after the lock is released and may itself register readers
// without deadlocking. An unknown code yields an empty function, which tests as false.
CSideScanFile::Reader FindReader(int formatCode)
{
    std::lock_guard<std::mutex> guard(ReaderLock());
    const auto it = ReaderTable().find(formatCode);
    return it == ReaderTable().end() ? CSideScanFile::Reader() : it->second;
}

void FillFileHeader(std::uint8_t* block)
{
    std::memset(block, 0, CSideScanFile::kFileHeaderSize);
    std::memcpy(block, kMagic, sizeof kMagic);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Ping

CSideScanPing::CSideScanPing(const SSideScanNav& nav, std::uint16_t channel, float range,
                             const std::vector<std::uint16_t>& samples)
{
    // Has to come first: header bytes that no setter writes must reach the file as zeros.
    header.fill(0);
    SetPingNumber(nav.pingNumber);
    SetChannel(channel);
    SetTime(nav.time);
    SetAltitude(nav.altitude);
    SetPosition(nav.x, nav.y);
    SetSpeed(nav.speed);
    SetHeading(nav.heading);
    SetShipHeading(nav.shipHeading);
    SetRange(range);
    // Stored directly at the offsets that SourceFlagA() and SourceFlagB() read back.
    header[79] = nav.sourceFlagA;
    header[80] = nav.sourceFlagB;
    SetSamples(samples);
}

// The sample count field has 16 bits, which sets the limit; the byte count needs 32. Given 70,000
// samples, the first 65,535 are kept and the byte count becomes 131,070.
void CSideScanPing::SetSamples(const std::vector<std::uint16_t>& samples)
{
    const std::size_t n = std::min<std::size_t>(samples.size(), 0xFFFF);
    bytes.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(samples[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(samples[i] >> 8);
    }
    PutU16(6, static_cast<std::uint16_t>(n));
    PutU32(81, static_cast<std::uint32_t>(n * 2));
}

std::uint32_t CSideScanPing::U32(int at) const
{
    // The casts come before the shifts because a byte is promoted to signed int, where 0x80
    // shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(header[at]) | (static_cast<std::uint32_t>(header[at + 1]) << 8) |
           (static_cast<std::uint32_t>(header[at + 2]) << 16) | (static_cast<std::uint32_t>(header[at + 3]) << 24);
}

// Collects the bytes from the highest address down, so the byte at the lowest address ends up
// least significant. The copy through memcpy avoids reading a double through a pointer to an
// offset such as 10, which is not aligned for one.
double CSideScanPing::F64(int at) const
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | header[at + i];
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float CSideScanPing::F32(int at) const
{
    const std::uint32_t bits = U32(at);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void CSideScanPing::PutU16(int at, std::uint16_t v)
{
    header[at] = static_cast<std::uint8_t>(v);
    header[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void CSideScanPing::PutU32(int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void CSideScanPing::PutF64(int at, double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (int i = 0; i < 8; ++i)
        header[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void CSideScanPing::PutF32(int at, float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    PutU32(at, bits);
}

// ---------------------------------------------------------------------------------------------
// Writer

CSideScanWriter::~CSideScanWriter()
{
    // A stream still open here was never closed by its owner. Marking it failed makes Close()
    // abandon the new file instead of putting it in place; an earlier write error keeps its own
    // reason.
    if (m_file) {
        if (!m_failed)
            m_why = QStringLiteral("the file was not finished");
        m_failed = true;
        Close();
    }
}

bool CSideScanWriter::Open(const QString& path, const std::uint8_t* headerBlock)
{
    // Reopening first completes the previous file, whose result is not returned here, so call
    // Close() yourself when it matters.
    if (m_file)
        Close();
    m_failed = false;
    m_path = path;
    if (path.isEmpty())
        return false;
    // Written whole: a new file beside the target takes its name when complete, so a file that
    // was cut short by a failure or a crash never stands under the real name.
    m_out = std::make_unique<CWholeFileStream>(path);
    // Borrowed from m_out, which has to outlive each use of this pointer.
    m_file = m_out->File();
    if (!m_file) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[SideScan] Writing the sidescan file failed (%s), file = [%s].",
                  qUtf8Printable(m_out->Error()), qUtf8Printable(m_path));
        m_out.reset();
        return false;
    }
    std::uint8_t block[CSideScanFile::kFileHeaderSize];
    if (headerBlock)
        std::memcpy(block, headerBlock, sizeof block);
    else
        FillFileHeader(block);
    // After a failed header write the stream stays open although Open() returns false; Close()
    // must still run to abandon the file and log the reason.
    if (std::fwrite(block, 1, sizeof block, m_file) != sizeof block) {
        m_failed = true;
        m_why = QString::fromLocal8Bit(std::strerror(errno));
    }
    return !m_failed;
}

bool CSideScanWriter::AddPing(const SSideScanNav& nav, std::uint16_t channel, float range,
                              const std::vector<std::uint16_t>& samples)
{
    return AddPing(CSideScanPing(nav, channel, range, samples));
}

bool CSideScanWriter::AddPing(const CSideScanPing& ping)
{
    // After one failure nothing more is written, so m_why keeps the first cause.
    if (!m_file || m_failed)
        return false;
    // As many sample bytes as the header announces; bytes the ping lacks are written as zeros.
    const std::size_t count = ping.SampleByteCount();
    // The written length must equal the announced one, because Load() finds the next ping header
    // by it. With 2,000 bytes announced and 1,500 held, 500 zeros follow; with 2,500 held, the
    // last 500 are left out.
    const std::size_t held = std::min(count, ping.bytes.size());
    bool ok = std::fwrite(ping.header.data(), 1, ping.header.size(), m_file) == ping.header.size();
    ok = ok && (held == 0 || std::fwrite(ping.bytes.data(), 1, held, m_file) == held);
    for (std::size_t i = held; ok && i < count; ++i)
        ok = std::fputc(0, m_file) != EOF;
    if (!ok && !m_failed) {
        m_failed = true;
        m_why = QString::fromLocal8Bit(std::strerror(errno));
    }
    return ok;
}

bool CSideScanWriter::Close()
{
    if (!m_file)
        return false;
    // Cleared before m_out finishes, so a second Close() returns false at the top without logging
    // again.
    m_file = nullptr;
    // Copied because m_why is cleared for the next Open() before the message is logged.
    QString why = m_why;
    if (m_failed)
        m_out->Abandon();
    else if (!m_out->Finish())
        why = m_out->Error();
    const bool ok = !m_failed && why.isEmpty();
    m_out.reset();
    m_why.clear();
    if (!ok)
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[SideScan] Writing the sidescan file failed (%s), file = [%s].",
                  qUtf8Printable(why.isEmpty() ? QStringLiteral("a write failed") : why), qUtf8Printable(m_path));
    return ok;
}

// ---------------------------------------------------------------------------------------------
// File

CSideScanFile::CSideScanFile()
{
    // A recording that was never loaded needs a valid block too, since Save() writes headerBlock
    // as it stands.
    FillFileHeader(headerBlock.data());
}

CSideScanFile::~CSideScanFile() = default;

// A second reader for the same code replaces the first.
void CSideScanFile::RegisterReader(int formatCode, Reader reader)
{
    std::lock_guard<std::mutex> guard(ReaderLock());
    if (reader)
        ReaderTable()[formatCode] = std::move(reader);
    else
        ReaderTable().erase(formatCode);
}

void CSideScanFile::AddPing(CSideScanPing&& ping)
{
    m_pings.push_back(std::move(ping));
}

void CSideScanFile::AddPing(const SSideScanNav& nav, std::uint16_t channel, float range,
                            const std::vector<std::uint16_t>& samples)
{
    m_pings.emplace_back(nav, channel, range, samples);
}

// Restarts the walk that GetNextPing() continues. The pointers lead into m_pings, so adding pings
// can invalidate them and sorting can put another ping behind them.
const CSideScanPing* CSideScanFile::GetFirstPing()
{
    m_cursor = 0;
    return GetNextPing();
}

const CSideScanPing* CSideScanFile::GetNextPing()
{
    return m_cursor < m_pings.size() ? &m_pings[m_cursor++] : nullptr;
}

// Starts from 0, which is therefore the result for an empty list; a NaN range is passed over
// because its comparison is false.
float CSideScanFile::GetMaxRange() const
{
    float largest = 0.0f;
    for (const CSideScanPing& p : m_pings)
        largest = std::max(largest, p.Range());
    return largest;
}

// The stable sort leaves pings of equal time, such as a port and starboard pair, in the order they
// were added.
void CSideScanFile::SortPingsByTime()
{
    std::stable_sort(m_pings.begin(), m_pings.end(),
                     [](const CSideScanPing& a, const CSideScanPing& b) { return a.Time() < b.Time(); });
}

void CSideScanFile::SmoothPositions(int n)
{
    const std::size_t count = m_pings.size();
    if (n % 2 == 0 || n < 3 || n > 255 || count < static_cast<std::size_t>(n))
        return;
    // Half the window. With n = 5, h is 2 and ping i sits at index i + 2 of the padded arrays, in
    // the middle of entries i to i + 4.
    const std::size_t h = static_cast<std::size_t>(n - 1) / 2;
    // The positions of every ping, padded at both ends with the first and last position; a ping
    // without a position is a gap: it keeps none and is left out of the means around it (a zero
    // would pull its neighbours toward the origin of the grid).
    std::vector<double> xs(count + 2 * h, 0.0), ys(count + 2 * h, 0.0);
    std::vector<char> has(count + 2 * h, 0);
    const CSideScanPing* first = nullptr;
    const CSideScanPing* last = nullptr;
    for (const CSideScanPing& p : m_pings)
        if (p.HasPosition()) {
            if (!first)
                first = &p;
            last = &p;
        }
    // Without a single positioned ping there is nothing to pad with or to average.
    if (!first)
        return;
    for (std::size_t i = 0; i < h; ++i) {
        xs[i] = first->X();
        ys[i] = first->Y();
        has[i] = 1;
        xs[h + count + i] = last->X();
        ys[h + count + i] = last->Y();
        has[h + count + i] = 1;
    }
    // The means are taken from these copies, so positions already smoothed do not feed into later
    // windows.
    for (std::size_t i = 0; i < count; ++i) {
        has[h + i] = m_pings[i].HasPosition() ? 1 : 0;
        xs[h + i] = m_pings[i].X();
        ys[h + i] = m_pings[i].Y();
    }
    // Running sums over the window.
    double sx = 0.0, sy = 0.0;
    std::size_t k = 0;
    // Loads the first n - 1 entries; the main loop adds the one still missing before it takes the
    // first mean.
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(n); ++j)
        if (has[j]) {
            sx += xs[j];
            sy += ys[j];
            ++k;
        }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t in = i + 2 * h;
        if (has[in]) {
            sx += xs[in];
            sy += ys[in];
            ++k;
        }
        // k counts the positioned entries in the window and is the divisor. If one of five is a
        // gap, the sum is divided by 4.
        if (has[h + i] && k > 0)
            m_pings[i].SetPosition(sx / static_cast<double>(k), sy / static_cast<double>(k));
        if (has[i]) {
            sx -= xs[i];
            sy -= ys[i];
            --k;
        }
    }
}

bool CSideScanFile::Import(const QString& path, int formatCode)
{
    if (!ReadSource(path, formatCode))
        return false;
    ConvertToMap(path);
    return true;
}

// A code without a reader succeeds without adding pings, and FormatCode is still recorded. A
// failing reader leaves FormatCode unchanged.
bool CSideScanFile::ReadSource(const QString& path, int formatCode)
{
    m_unconverted = 0;
    if (path.isEmpty())
        return false;
    if (const Reader reader = FindReader(formatCode); reader && !reader(*this, path))
        return false;
    FormatCode = formatCode;
    return true;
}

// Treats each positioned ping in the list as degrees, not just those read last, so positions
// already in grid metres must not go through it again. Without a configuration they are neither
// converted nor smoothed.
void CSideScanFile::ConvertToMap(const QString& path)
{
    m_unconverted = 0;
    if (std::none_of(m_pings.begin(), m_pings.end(), [](const CSideScanPing& p) { return p.X() != 0.0 || p.Y() != 0.0; }))
        return;
    if (!m_cfg)
        return;
    for (CSideScanPing& p : m_pings) {
        if (!p.HasPosition())
            continue;
        double northing = 0.0, easting = 0.0;
        // Latitude goes in first and northing comes out first, while SetPosition() takes easting
        // first; hence the crossed arguments. A return of 0 means success.
        if (m_cfg->WGS84ToMap(p.Y(), p.X(), northing, easting) == 0 && std::isfinite(northing) && std::isfinite(easting)) {
            p.SetPosition(easting, northing);
        } else {
            // Degrees among grid metres would be averaged and painted as metres: the ping loses
            // its position instead.
            p.SetPosition(0.0, 0.0);
            ++m_unconverted;
        }
    }
    if (m_unconverted > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                  "[SideScan] %u ping position(s) could not be converted to the map projection and are not used, file = [%s].",
                  m_unconverted, qUtf8Printable(path));
    // A window of 99 pings; SmoothPositions() leaves a recording with fewer than 99 untouched.
    SmoothPositions(99);
}

bool CSideScanFile::Load(const QString& path)
{
    if (path.isEmpty())
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!in)
        return false;
    struct stat info {};
    const std::int64_t size = fstat(fileno(in.get()), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
    std::array<std::uint8_t, kFileHeaderSize> block{};
    if (std::fread(block.data(), 1, block.size(), in.get()) != block.size())
        return false;
    if (std::memcmp(block.data(), kMagic, sizeof kMagic) != 0)
        return false;
    // Taken over after the magic matched, so a foreign file leaves the old block alone. Save()
    // writes these bytes back, including those nothing here interprets.
    headerBlock = block;
    std::int64_t at = kFileHeaderSize;
    for (;;) {
        CSideScanPing ping;
        // The normal end of the file as well as a cut header: there is no ping count to check
        // against.
        if (std::fread(ping.header.data(), 1, ping.header.size(), in.get()) != ping.header.size())
            return true;
        // Tracks the read position for the length check below. A first ping of 1,000 sample bytes
        // starts them at 256 + 128 = 384 and needs a file of at least 1,384 bytes.
        at += CSideScanPing::kHeaderSize;
        const std::uint32_t count = ping.SampleByteCount();
        if (count == 0)
            continue;
        // A count beyond the end of the file is a cut last ping: nothing after it can be read, so
        // no buffer is made for it.
        if (static_cast<std::int64_t>(count) > size - at)
            return true;
        ping.bytes.resize(count);
        if (std::fread(ping.bytes.data(), 1, count, in.get()) != count)
            return true;
        at += count;
        m_pings.push_back(std::move(ping));
    }
}

bool CSideScanFile::Save(const QString& path) const
{
    CSideScanWriter out;
    if (!out.Open(path, headerBlock.data())) {
        // Discards and logs a file that was created but whose header could not be written; does
        // nothing when none was created.
        out.Close();
        return false;
    }
    for (const CSideScanPing& p : m_pings)
        if (!out.AddPing(p))
            break;
    // Close() also reports an AddPing() failure that ended the loop, so its result covers the
    // whole save.
    return out.Close();
}
