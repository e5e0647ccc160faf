/*
 * Reads a DXF drawing as pairs of lines, a group code and its value, and turns the entities into
 * shapes with colour, layer and handle. LoadShapes opens the stream and ParseSections hands each
 * section to its reader. The readers share m_code and m_value: an entity reader starts on its own
 * 0 pair and returns with the next 0 pair current, so the caller must look at that pair before it
 * reads on. Layers and blocks are looked up while entities are read, so they count only if they
 * come earlier in the file. A failure sets m_end, which ends the reading loops, and the shapes
 * read so far are not handed over.
 */
#include "map/readers/FileDxf.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeStyle.h"
#include "canvas/ShapeText.h"
#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/RegExp.h"

// The lines of a file, read in large blocks; a line may have any length. Line feeds end lines,
// a carriage return before one is dropped.
class CDxfLineStream {
public:
    ~CDxfLineStream()
    {
        if (m_file)
            std::fclose(m_file);
    }

    // Meant for one call per object, since a second one would overwrite m_file without closing it.
    // False leaves the buffer unallocated; Fill then stops at the null m_file before touching it.
    bool Open(const QString& path)
    {
        // Binary mode keeps the bytes read equal to the bytes in the file, so that Position and
        // Size can be compared for the progress.
        m_file = std::fopen(QFile::encodeName(path).constData(), "rb");
        if (!m_file)
            return false;
        m_size = static_cast<uint64_t>(std::max<qint64>(QFileInfo(path).size(), 0));
        m_buffer.reset(new char[kBlock]);
        return true;
    }

    // The next line without its end; false when no bytes are left.
    bool ReadLine(std::string& line)
    {
        // A line that crosses a block boundary is put together from pieces: the rest of one block
        // is appended, Fill loads the next, and the search for the line feed goes on there.
        line.clear();
        bool any = false;
        for (;;) {
            if (m_pos == m_len && !Fill())
                break;
            // Tells an empty line from the end of the file: at least one byte was there, even if
            // it was just the line feed.
            any = true;
            const char* start = m_buffer.get() + m_pos;
            const std::size_t left = m_len - m_pos;
            const auto* feed = static_cast<const char*>(std::memchr(start, '\n', left));
            if (feed) {
                line.append(start, static_cast<std::size_t>(feed - start));
                m_pos += static_cast<std::size_t>(feed - start) + 1;
                break;
            }
            line.append(start, left);
            m_pos = m_len;
        }
        if (!any)
            return false;
        // Done on the finished line and not per block, so a carriage return that ends one block
        // with its line feed opening the next is dropped as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A UTF-8 byte order mark can stand only before the first line; left in place, it would
        // make the first group code unreadable.
        if (++m_line == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        return true;
    }

    // May load the next block to find out. Nothing is lost by that, because Fill runs only when
    // the current block is used up.
    bool AtEnd()
    {
        return m_pos == m_len && !Fill();
    }

    // The number of lines handed out, which is also the 1-based number of the line read last; Fail
    // reports it.
    uint64_t Line() const { return m_line; }
    uint64_t Size() const { return m_size; }
    // The file offset of the next unread byte.
    uint64_t Position() const { return m_offset + m_pos; }

private:
    static constexpr std::size_t kBlock = 1 << 20;

    // Replaces the buffer, so it may be called only when m_pos has reached m_len; unread bytes
    // would be lost otherwise. m_offset moves on by the old block before m_len takes the new
    // length. At the end m_len becomes 0, so further calls leave the offset alone and return false
    // again.
    bool Fill()
    {
        if (!m_file)
            return false;
        m_offset += m_len;
        m_pos = 0;
        m_len = std::fread(m_buffer.get(), 1, kBlock, m_file);
        return m_len > 0;
    }

    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    // The file offset of the first byte in m_buffer.
    uint64_t m_offset = 0;
    uint64_t m_size = 0;
    uint64_t m_line = 0;
};

// The groups of one entity record as ReadPairs collects them. The initial values stand for groups
// the record leaves out, and the has flags tell a missing group from one given as zero.
struct CFileDxf::SEntity {
    std::string handle;
    std::string layer;
    std::string text;   // group 1 (MTEXT: groups 3 and 1 in file order)
    std::string name;   // group 2
    // 256 means the colour of the layer; ApplyColor looks it up.
    int32_t color = 256;
    // 1 marks paper space, which Accept turns away.
    int32_t paper = 0;
    int32_t flags = 0;
    // The default is straight up, for which OcsToWcs leaves a point untouched.
    double extrusion[3] = {0.0, 0.0, 1.0};
    double x[4] = {};   // groups 10 to 13
    double y[4] = {};   // 20 to 23
    double z[4] = {};   // 30 to 33
    double g38 = 0.0, g40 = 0.0, g41 = 0.0, g42 = 0.0, g43 = 0.0, g50 = 0.0, g51 = 0.0;
    bool has40 = false, has41 = false, has42 = false, has43 = false, has50 = false;
};

namespace {

// Which groups a record reader takes besides the geometry.
enum : unsigned {
    // The values are bits and can be combined, as ReadInsert does.
    kDxfAll = 0,
    kDxfNoColor = 1,       // 62 read and ignored
    kDxfNoPaper = 2,       // 67 not read
    kDxfNoExtrusion = 4,   // 210 to 230 not read
    kDxfMText = 8,         // groups 3 and 1 appended
};

// The colour index palette (index 7 black).
const uint8_t kDxfPalette[256][3] = {
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {0, 0, 0},
    {65, 65, 65}, {128, 128, 128}, {255, 0, 0}, {255, 170, 170}, {189, 0, 0}, {189, 126, 126}, {129, 0, 0}, {129, 86, 86},
    {104, 0, 0}, {104, 69, 69}, {79, 0, 0}, {79, 53, 53}, {255, 63, 0}, {255, 191, 170}, {189, 46, 0}, {189, 141, 126},
    {129, 31, 0}, {129, 96, 86}, {104, 25, 0}, {104, 78, 69}, {79, 19, 0}, {79, 59, 53}, {255, 127, 0}, {255, 212, 170},
    {189, 94, 0}, {189, 157, 126}, {129, 64, 0}, {129, 107, 86}, {104, 52, 0}, {104, 86, 69}, {79, 39, 0}, {79, 66, 53},
    {255, 191, 0}, {255, 234, 170}, {189, 141, 0}, {189, 173, 126}, {129, 96, 0}, {129, 118, 86}, {104, 78, 0}, {104, 95, 69},
    {79, 59, 0}, {79, 73, 53}, {255, 255, 0}, {255, 255, 170}, {189, 189, 0}, {189, 189, 126}, {129, 129, 0}, {129, 129, 86},
    {104, 104, 0}, {104, 104, 69}, {79, 79, 0}, {79, 79, 53}, {191, 255, 0}, {234, 255, 170}, {141, 189, 0}, {173, 189, 126},
    {96, 129, 0}, {118, 129, 86}, {78, 104, 0}, {95, 104, 69}, {59, 79, 0}, {73, 79, 53}, {127, 255, 0}, {212, 255, 170},
    {94, 189, 0}, {157, 189, 126}, {64, 129, 0}, {107, 129, 86}, {52, 104, 0}, {86, 104, 69}, {39, 79, 0}, {66, 79, 53},
    {63, 255, 0}, {191, 255, 170}, {46, 189, 0}, {141, 189, 126}, {31, 129, 0}, {96, 129, 86}, {25, 104, 0}, {78, 104, 69},
    {19, 79, 0}, {59, 79, 53}, {0, 255, 0}, {170, 255, 170}, {0, 189, 0}, {126, 189, 126}, {0, 129, 0}, {86, 129, 86},
    {0, 104, 0}, {69, 104, 69}, {0, 79, 0}, {53, 79, 53}, {0, 255, 63}, {170, 255, 191}, {0, 189, 46}, {126, 189, 141},
    {0, 129, 31}, {86, 129, 96}, {0, 104, 25}, {69, 104, 78}, {0, 79, 19}, {53, 79, 59}, {0, 255, 127}, {170, 255, 212},
    {0, 189, 94}, {126, 189, 157}, {0, 129, 64}, {86, 129, 107}, {0, 104, 52}, {69, 104, 86}, {0, 79, 39}, {53, 79, 66},
    {0, 255, 191}, {170, 255, 234}, {0, 189, 141}, {126, 189, 173}, {0, 129, 96}, {86, 129, 118}, {0, 104, 78}, {69, 104, 95},
    {0, 79, 59}, {53, 79, 73}, {0, 255, 255}, {170, 255, 255}, {0, 189, 189}, {126, 189, 189}, {0, 129, 129}, {86, 129, 129},
    {0, 104, 104}, {69, 104, 104}, {0, 79, 79}, {53, 79, 79}, {0, 191, 255}, {170, 234, 255}, {0, 141, 189}, {126, 173, 189},
    {0, 96, 129}, {86, 118, 129}, {0, 78, 104}, {69, 95, 104}, {0, 59, 79}, {53, 73, 79}, {0, 127, 255}, {170, 212, 255},
    {0, 94, 189}, {126, 157, 189}, {0, 64, 129}, {86, 107, 129}, {0, 52, 104}, {69, 86, 104}, {0, 39, 79}, {53, 66, 79},
    {0, 63, 255}, {170, 191, 255}, {0, 46, 189}, {126, 141, 189}, {0, 31, 129}, {86, 96, 129}, {0, 25, 104}, {69, 78, 104},
    {0, 19, 79}, {53, 59, 79}, {0, 0, 255}, {170, 170, 255}, {0, 0, 189}, {126, 126, 189}, {0, 0, 129}, {86, 86, 129},
    {0, 0, 104}, {69, 69, 104}, {0, 0, 79}, {53, 53, 79}, {63, 0, 255}, {191, 170, 255}, {46, 0, 189}, {141, 126, 189},
    {31, 0, 129}, {96, 86, 129}, {25, 0, 104}, {78, 69, 104}, {19, 0, 79}, {59, 53, 79}, {127, 0, 255}, {212, 170, 255},
    {94, 0, 189}, {157, 126, 189}, {64, 0, 129}, {107, 86, 129}, {52, 0, 104}, {86, 69, 104}, {39, 0, 79}, {66, 53, 79},
    {191, 0, 255}, {234, 170, 255}, {141, 0, 189}, {173, 126, 189}, {96, 0, 129}, {118, 86, 129}, {78, 0, 104}, {95, 69, 104},
    {59, 0, 79}, {73, 53, 79}, {255, 0, 255}, {255, 170, 255}, {189, 0, 189}, {189, 126, 189}, {129, 0, 129}, {129, 86, 129},
    {104, 0, 104}, {104, 69, 104}, {79, 0, 79}, {79, 53, 79}, {255, 0, 191}, {255, 170, 234}, {189, 0, 141}, {189, 126, 173},
    {129, 0, 96}, {129, 86, 118}, {104, 0, 78}, {104, 69, 95}, {79, 0, 59}, {79, 53, 73}, {255, 0, 127}, {255, 170, 212},
    {189, 0, 94}, {189, 126, 157}, {129, 0, 64}, {129, 86, 107}, {104, 0, 52}, {104, 69, 86}, {79, 0, 39}, {79, 53, 66},
    {255, 0, 63}, {255, 170, 191}, {189, 0, 46}, {189, 126, 141}, {129, 0, 31}, {129, 86, 96}, {104, 0, 25}, {104, 69, 78},
    {79, 0, 19}, {79, 53, 59}, {51, 51, 51}, {80, 80, 80}, {105, 105, 105}, {130, 130, 130}, {190, 190, 190}, {255, 255, 255},
};

constexpr double kDxfPi = 3.14159265358979323846;

// The line feed is missing from the set because ReadLine has already taken it off. A fixed set
// also keeps the result independent of the locale.
bool DxfBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal value between blanks, read whole and finite; false for anything else (an empty
// value, text after the number, NaN, a value beyond the range of a double).
bool DxfDouble(const std::string& s, double& value)
{
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && DxfBlank(*p))
        ++p;
    while (e > p && DxfBlank(e[-1]))
        --e;
    // std::from_chars takes no leading plus sign, so it is stepped over here.
    if (p < e && *p == '+')
        ++p;
    double v = 0.0;
    // std::from_chars ignores the locale, so the decimal sign stays a point even where the system
    // uses a comma.
    const auto r = std::from_chars(p, e, v);
    // The end pointer check refuses "12abc", and the finite check is needed because from_chars
    // accepts "inf" and "nan". On failure the caller's value stays as it was.
    if (r.ec != std::errc() || r.ptr != e || p == e || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// More lenient than DxfDouble: text after the digits is ignored, so "12abc" gives 12, and a value
// without a number gives 0 instead of failing the file. Values outside 32 bits are clamped, but
// one too large even for 64 bits gives 0.
int32_t DxfInt(const std::string& s)
{
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && DxfBlank(*p))
        ++p;
    if (p < e && *p == '+')
        ++p;
    long long v = 0;
    const auto r = std::from_chars(p, e, v);
    if (r.ec != std::errc())
        return 0;
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// A group code line: an optional sign and digits between blanks.
bool DxfCode(const std::string& s, int& code)
{
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && DxfBlank(*p))
        ++p;
    long long v = 0;
    const auto r = std::from_chars(p, e, v);
    if (r.ec != std::errc() || r.ptr == p)
        return false;
    // Only blanks may follow the digits. This strictness is what reveals a reader that has fallen
    // out of step and takes a value line for a code.
    for (const char* q = r.ptr; q < e; ++q)
        if (!DxfBlank(*q))
            return false;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    code = static_cast<int>(v);
    return true;
}

// True for an empty string too.
bool DxfIsBlank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), DxfBlank);
}

QString DxfText(const std::string& s)
{
    // fromRawData borrows the bytes of s without copying them, which is enough here as s outlives
    // the call.
    return Utf8ToUnicode(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())));
}

// The handle as a hexadecimal number; 0 when missing or not hexadecimal.
int32_t DxfHandleId(const std::string& handle)
{
    if (handle.empty())
        return 0;
    uint32_t v = 0;
    for (char c : handle) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        // Each digit moves the number up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31. Beyond
        // eight digits the upper ones are shifted out, so "100000001" gives 1, and "FFFFFFFF"
        // becomes -1. Different long handles can thus share an id; the full text is kept in the
        // HANDLE attribute.
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(v);
}

bool DxfStarts(const std::string& s, const char* prefix)
{
    // A string shorter than the prefix compares unequal, so no length check is needed.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool DxfContains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

// A polygon is asked through its own type, and null counts as 0. ReadBlock sums these counts for
// the insertion limit.
uint64_t DxfVertexCount(CShape* shape)
{
    if (shape && shape->GetType() == CShape::TypePolygon)
        return static_cast<CShapePolygon*>(shape)->GetVertexCount();
    return shape ? shape->GetVertexCount() : 0;
}

void DxfLog(int level, const char* category, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QString::fromLatin1(category), text);
}

} // namespace

CFileDxf::CFileDxf() = default;

// The layers, the blocks and a polyline still waiting for its SEQEND belong to this object.
// m_entities and m_destination are borrowed during LoadShapes and are not deleted.
CFileDxf::~CFileDxf()
{
    for (auto& entry : m_layers)
        delete entry.second;
    for (auto& entry : m_blocks)
        delete entry.second;
    delete m_pending;
}

uint32_t CFileDxf::PaletteColor(int32_t n)
{
    // Numbers outside the palette give 0, black. This takes in 256 when no layer resolved it and
    // the negative numbers of layers that are switched off.
    if (n < 0 || n > 255)
        return 0;
    // Red goes into the lowest byte: index 1 (255, 0, 0) gives 0x0000FF and index 5 (0, 0, 255)
    // gives 0xFF0000. NearestColorIndex unpacks in the same order.
    return static_cast<uint32_t>(kDxfPalette[n][0]) | (static_cast<uint32_t>(kDxfPalette[n][1]) << 8)
        | (static_cast<uint32_t>(kDxfPalette[n][2]) << 16);
}

int32_t CFileDxf::NearestColorIndex(uint32_t color)
{
    const int r = static_cast<int>(color & 0xFF);
    const int g = static_cast<int>((color >> 8) & 0xFF);
    const int b = static_cast<int>((color >> 16) & 0xFF);
    int32_t best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = r - kDxfPalette[i][0];
        const long dg = g - kDxfPalette[i][1];
        const long db = b - kDxfPalette[i][2];
        const long d = dr * dr + dg * dg + db * db;
        // Squared distances are enough for comparing. Since only a smaller distance replaces the
        // best one, the lowest index wins among equal colours: pure red gives 1, although index 10
        // holds the same colour.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Turns a point from the entity's own coordinate system into world coordinates. The x axis is
// derived from the extrusion N, the y axis is N x X, and the point is the sum of the three axes
// weighted by its coordinates. N itself is not normalised, so it is expected to have unit length.
// For N = (0, 0, -1) the axes are (-1, 0, 0) and (0, 1, 0), and the point (5, 2, 1) becomes (-5,
// 2, -1).
void CFileDxf::OcsToWcs(double& x, double& y, double& z, const double extrusion[3])
{
    // The usual case returns before any arithmetic, so those points keep their full double
    // precision and are not touched by the float axes below.
    if (extrusion[0] == 0.0 && extrusion[1] == 0.0 && extrusion[2] == 1.0)
        return;
    const float n[3] = {static_cast<float>(extrusion[0]), static_cast<float>(extrusion[1]),
                        static_cast<float>(extrusion[2])};
    float ax[3];
    // Close to the vertical, (0, 0, 1) x N would be nearly zero and its direction unsteady, so the
    // y axis takes its place in the product. Both sides of the 1/64 limit must stay as they are,
    // or the entity's x axis would point elsewhere than the format defines.
    if (std::fabs(n[0]) < 1.0f / 64.0f && std::fabs(n[1]) < 1.0f / 64.0f) {
        ax[0] = n[2];   // (0, 1, 0) x N
        ax[1] = 0.0f;
        ax[2] = -n[0];
    } else {
        ax[0] = -n[1];  // (0, 0, 1) x N
        ax[1] = n[0];
        ax[2] = 0.0f;
    }
    const float la = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    // Written as a negation so that NaN is caught as well as zero.
    if (!(la > 0.0f) || !std::isfinite(la))
        return;   // no direction (a zero extrusion): the point stays where it is
    for (float& v : ax)
        v /= la;
    float ay[3] = {n[1] * ax[2] - n[2] * ax[1], n[2] * ax[0] - n[0] * ax[2], n[0] * ax[1] - n[1] * ax[0]};
    const float ly = std::sqrt(ay[0] * ay[0] + ay[1] * ay[1] + ay[2] * ay[2]);
    if (!(ly > 0.0f) || !std::isfinite(ly))
        return;
    for (float& v : ay)
        v /= ly;
    // Copies are needed because x and y are overwritten while the later sums still use the old
    // values.
    const double px = x, py = y, pz = z;
    x = px * ax[0] + py * ay[0] + pz * n[0];
    y = px * ax[1] + py * ay[1] + pz * n[1];
    z = px * ax[2] + py * ay[2] + pz * n[2];
}

// ---- Reading pairs

bool CFileDxf::NextPair()
{
    // Reads one code line and one value line into m_code and m_value. False means the end or a
    // failure, and m_end is set in both cases, so later calls return false as well. m_code may
    // then still hold an old code, so a loop that goes on looking at it has to check m_end too.
    // The value is not trimmed; names are compared as they stand.
    if (m_end)
        return false;
    if (!m_stream->ReadLine(m_codeLine)) {
        m_end = true;
        return false;
    }
    // From here on m_code holds the new code, while m_value still belongs to the pair before until
    // its own line is read.
    if (!DxfCode(m_codeLine, m_code)) {
        // Blank lines after the last pair are no fault.
        if (DxfIsBlank(m_codeLine) && m_stream->AtEnd()) {
            m_end = true;
            return false;
        }
        Fail("the line holds no group code");
        return false;
    }
    if (!m_stream->ReadLine(m_value)) {
        Fail("the file ends after this group code");
        return false;
    }
    return true;
}

void CFileDxf::Fail(const char* reason)
{
    // Setting m_end makes NextPair return false, which brings the nested reading loops to a stop
    // without each of them testing m_failed.
    m_end = true;
    // The first reason is kept, as it names the line where the reading went wrong; later ones
    // would only follow from it.
    if (m_failed)
        return;
    m_failed = true;
    m_failure = FormatText("%s (line %llu)", reason, static_cast<unsigned long long>(m_stream ? m_stream->Line() : 0));
}

double CFileDxf::Real()
{
    double value = 0.0;
    if (!DxfDouble(m_value, value)) {
        // A position, size or angle that cannot be read would put the entity somewhere else.
        const QByteArray reason = QStringLiteral("the value of group code %1 is no number").arg(m_code).toLatin1();
        Fail(reason.constData());
        return 0.0;
    }
    return value;
}

void CFileDxf::ReportProgress()
{
    if (!m_stream || m_stream->Size() == 0)
        return;
    // Capped at 100 in case more bytes are read than the size taken at opening.
    const auto percent = static_cast<int32_t>(std::min<uint64_t>(m_stream->Position() * 100 / m_stream->Size(), 100));
    // Called after each entity, so the main frame is told only when the whole percent changes.
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    AppServices().NotifyMainFrame(UM_PROGRESS_PERCENT, percent);
}

// Reads at least one pair before it tests the code. That matters because it is called while the
// record's own 0 pair is current.
void CFileDxf::SkipRecord()
{
    while (NextPair() && m_code != 0) {
    }
}

// Collects a record up to the next 0 pair and leaves that pair current. When a group repeats, the
// last value wins, apart from the text pieces of an MTEXT; entities whose groups repeat per vertex
// therefore need a loop of their own. Codes not listed are passed over with their values.
void CFileDxf::ReadPairs(SEntity& e, unsigned groups)
{
    while (NextPair()) {
        const int c = m_code;
        switch (c) {
        case 0:
            return;
        case 1:
            // A long MTEXT arrives as several groups 3 and a closing group 1, so the pieces are
            // joined in file order.
            if (groups & kDxfMText)
                e.text += m_value;
            else
                e.text = m_value;
            break;
        case 2:
            e.name = m_value;
            break;
        case 3:
            if (groups & kDxfMText)
                e.text += m_value;
            break;
        case 5:
            e.handle = m_value;
            break;
        case 8:
            e.layer = m_value;
            break;
        case 10: case 11: case 12: case 13:
            // The last digit selects the point: code 11 fills x[1], and code 21 below fills y[1].
            e.x[c - 10] = Real();
            break;
        case 20: case 21: case 22: case 23:
            e.y[c - 20] = Real();
            break;
        case 30: case 31: case 32: case 33:
            e.z[c - 30] = Real();
            break;
        case 38: e.g38 = Real(); break;
        case 40: e.g40 = Real(); e.has40 = true; break;
        case 41: e.g41 = Real(); e.has41 = true; break;
        case 42: e.g42 = Real(); e.has42 = true; break;
        case 43: e.g43 = Real(); e.has43 = true; break;
        case 50: e.g50 = Real(); e.has50 = true; break;
        case 51: e.g51 = Real(); break;
        case 62:
            if (!(groups & kDxfNoColor))
                e.color = DxfInt(m_value);
            break;
        case 67:
            if (!(groups & kDxfNoPaper))
                e.paper = DxfInt(m_value);
            break;
        case 70:
            e.flags = DxfInt(m_value);
            break;
        case 102:
            // An application group: passed over up to its closing brace, never past the record.
            while (NextPair() && m_code != 0 && m_value.find('}') == std::string::npos) {
            }
            // The inner loop may have stopped on the 0 pair of the next entity. Reading on from
            // there would swallow that entity's start.
            if (m_end || m_code == 0)
                return;
            break;
        case 210: case 220: case 230:
            // Codes 210, 220 and 230 map to the indices 0, 1 and 2.
            if (!(groups & kDxfNoExtrusion))
                e.extrusion[(c - 210) / 10] = Real();
            break;
        default:
            break;
        }
    }
}

// ---- Sections

void CFileDxf::ParseSections()
{
    DxfLog(LOG_INFO, "Processing", QStringLiteral("[DXF] Processing file..."));
    AppServices().NotifyMainFrame(UM_PROGRESS_LINE, 0);
    while (NextPair()) {
        if (m_code == 0 && m_value == "EOF")
            break;
        // "ENDSEC" does not contain "SECTION", so the end of a section is not mistaken for a
        // start.
        if (m_code == 0 && DxfContains(m_value, "SECTION")) {
            // The pair after the section start carries the section's name.
            if (!NextPair())
                break;
            if (DxfContains(m_value, "ENTITIES")) {
                ReadEntities();
            } else if (DxfContains(m_value, "TABLES")) {
                ReadLayerTable();
            } else if (DxfContains(m_value, "BLOCKS")) {
                ReadBlocks();
            } else {
                // Sections of no interest are read through to their end. The test for code 0 keeps
                // a text value that begins with ENDSEC from ending the section early.
                while (NextPair() && !(m_code == 0 && DxfStarts(m_value, "ENDSEC"))) {
                }
            }
        }
        ReportProgress();
    }
    ReportProgress();
    // Drops a polyline whose SEQEND never came.
    ClearPending();
    AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
}

void CFileDxf::ReadLayerTable()
{
    DxfLog(LOG_INFO, "Processing", QStringLiteral("[DXF] Processing 'TABLES' section..."));
    bool have = NextPair();
    while (have) {
        if (m_code == 0 && DxfStarts(m_value, "ENDSEC"))
            break;
        // The header alone is enough: once a layer table exists, even an empty one, RegisterLayer
        // adds no layers from entities.
        if (m_code == 2 && m_value == "LAYER")
            m_hasLayerTable = 1;   // the layer table's header
        if (m_code != 0 || m_value != "LAYER") {
            have = NextPair();
            continue;
        }
        m_hasLayerTable = 1;
        std::string name;
        int32_t color = 0;
        int32_t flags = 0;
        // Ends on the 0 pair after the entry, which may be the next LAYER. The outer loop must
        // therefore examine that pair before reading another one.
        while (NextPair() && m_code != 0) {
            if (m_code == 2)
                name = m_value;
            else if (m_code == 62)
                color = DxfInt(m_value);
            else if (m_code == 70)
                flags = DxfInt(m_value);
        }
        const QString layerName = DxfText(name);
        // The first definition of a name wins, and an entry without a name is ignored.
        if (!layerName.isEmpty() && m_layers.find(layerName) == m_layers.end()) {
            auto* layer = new CFileDxfLayer(layerName, color);
            // Bit 1 of the flags means frozen, so flags of 5 (4 + 1) give a frozen layer.
            layer->frozen = static_cast<uint8_t>(flags & 1);
            // A negative colour number is how the format marks a layer as switched off.
            layer->off = color < 0 ? 1 : 0;
            m_layers.emplace(layerName, layer);
        }
        have = !m_end;
    }
    DxfLog(LOG_SUCCESS, "Processing",
           FormatText("[DXF] 'TABLES' section processed, found %lu DXF layers.", static_cast<unsigned long>(m_layers.size())));
}

void CFileDxf::ReadBlocks()
{
    DxfLog(LOG_INFO, "Processing", QStringLiteral("[DXF] Processing 'BLOCKS' section..."));
    bool have = NextPair();
    while (have) {
        if (m_code == 0) {
            if (DxfStarts(m_value, "ENDSEC"))
                break;
            if (m_value == "BLOCK") {
                ReadBlock();
                // ReadBlock may have stopped on the ENDSEC pair, so the loop goes back to its
                // tests without reading a new pair.
                have = !m_end;
                continue;
            }
        }
        have = NextPair();
    }
    DxfLog(LOG_SUCCESS, "Processing",
           FormatText("[DXF] 'BLOCKS' section processed, cached %lu blocks.", static_cast<unsigned long>(m_blocks.size())));
}

// Reads the block's header up to its first entity, then the entities into the block itself, which
// serves as their target in the block's own coordinates. Insertions of earlier blocks are expanded
// on the way, so a stored block holds finished shapes and no references.
void CFileDxf::ReadBlock()
{
    auto block = std::make_unique<CFileDxfBlock>();
    int32_t paper = 0;
    while (NextPair() && m_code != 0) {
        switch (m_code) {
        case 2: block->name = DxfText(m_value); break;
        case 5: block->handle = DxfText(m_value); break;
        case 8: block->layerName = DxfText(m_value); break;
        case 10: block->baseX = Real(); break;
        case 20: block->baseY = Real(); break;
        case 62: block->colorNumber = DxfInt(m_value); break;
        case 67: paper = DxfInt(m_value); break;
        default: break;
        }
    }
    // m_value is an entity name here, since the header loop and the entity readers stop on a 0
    // pair.
    while (!m_end) {
        if (DxfContains(m_value, "ENDBLK") || DxfStarts(m_value, "ENDSEC"))
            break;
        if (!ReadEntity(m_value, block.get(), true))
            SkipRecord();
    }
    // A polyline left open must not run on into the next block or the entities.
    ClearPending();
    // A failed reading, a paper space block or a name already taken discards the block, and the
    // unique_ptr frees it. The first block of a name stays.
    if (m_failed || paper == 1 || m_blocks.find(block->name) != m_blocks.end())
        return;
    // Counted once here, so that ReadInsert can add up its cost without walking the shapes. Copies
    // from nested insertions are included, as they are ordinary shapes of this block by now.
    for (std::size_t i = 0; i < block->GetCount(); ++i)
        block->vertexCount += DxfVertexCount(block->GetAt(static_cast<unsigned>(i)));
    // Copied out first: the order in which arguments are evaluated is not fixed, and block->name
    // after release() would go through a null pointer.
    const QString name = block->name;
    m_blocks.emplace(name, block.release());
}

void CFileDxf::ReadEntities()
{
    DxfLog(LOG_INFO, "Processing", QStringLiteral("[DXF] Processing 'ENTITIES' section..."));
    CShapes* target = m_entities;
    bool have = NextPair();
    while (have) {
        // Pairs left over between records are passed until a 0 pair starts an entity.
        if (m_code != 0) {
            have = NextPair();
            continue;
        }
        if (DxfContains(m_value, "ENDSEC"))
            break;
        if (!ReadEntity(m_value, target, false))
            SkipRecord();
        ReportProgress();
        have = !m_end;
    }
    ClearPending();
    // m_entities holds only what this run has read, so the shapes already in the destination are
    // added for the message.
    long count = static_cast<long>(target->GetCount());
    if (m_destination)
        count += static_cast<long>(m_destination->GetCount());
    DxfLog(LOG_SUCCESS, "Processing", FormatText("[DXF] 'ENTITIES' section processed, added %ld map features to map layer.", count));
}

// True when a reader has consumed the record and the next 0 pair is current; false when nothing
// was read and the caller must skip the record. The callers pass m_value itself as the name, so
// its content changes as soon as a reader fetches a pair: it must not be looked at after a reader
// has run. Ellipses are taken outside blocks only.
bool CFileDxf::ReadEntity(const std::string& name, CShapes* target, bool inBlock)
{
    if (name == "LINE")
        ReadLine(target);
    else if (name == "VERTEX")
        ReadVertex();
    else if (name == "LWPOLYLINE")
        ReadLwPolyline(target);
    else if (name == "POLYLINE")
        ReadPolyline();
    else if (name == "SEQEND")
        ReadSeqEnd(target);
    else if (name == "TEXT")
        ReadText(target, 0);
    else if (name == "MTEXT")
        ReadText(target, 1);
    else if (name == "ATTRIB" || name == "ATTDEF")
        ReadText(target, 2);
    else if (name == "POINT")
        ReadPoint(target);
    else if (name == "CIRCLE")
        ReadCircle(target);
    else if (name == "ARC")
        ReadArc(target);
    else if (name == "INSERT")
        ReadInsert(target);
    else if (name == "SOLID")
        ReadFace(target, true);
    else if (name == "3DFACE")
        ReadFace(target, false);
    else if (name == "ELLIPSE" && !inBlock)
        ReadEllipse(target);
    else
        return false;
    return true;
}

// ---- Shapes of the entities

bool CFileDxf::IsLayerVisible(const QString& layerName) const
{
    const auto it = m_layers.find(layerName);
    // A layer the file does not describe counts as visible, so that its entities are not lost.
    return it == m_layers.end() || (!it->second->frozen && !it->second->off);
}

void CFileDxf::ApplyColor(CShape* shape, const QString& layerName, int32_t colorNumber) const
{
    // An existing style is kept and only its colours change. The polyline readers rely on this
    // when they set the line width before Decorate.
    CShapeStyle* style = shape->GetStyle();
    if (!style) {
        style = new CShapeStyle();
        shape->SetStyle(style);
    }
    // 256 takes the layer's colour, or palette entry 0 if the layer is unknown.
    if (colorNumber == 256) {
        const auto it = m_layers.find(layerName);
        colorNumber = it != m_layers.end() ? it->second->colorNumber : 0;
    }
    const uint32_t color = PaletteColor(colorNumber);
    style->lineColor = color;
    style->fillColor = color;
}

// Builds the list of layers from the entities in a file that has no layer table. The first entity
// on a layer gives it its colour number.
void CFileDxf::RegisterLayer(const QString& layerName, int32_t colorNumber)
{
    if (m_hasLayerTable || m_layers.find(layerName) != m_layers.end())
        return;
    m_layers.emplace(layerName, new CFileDxfLayer(layerName, colorNumber));
}

// Gives a new shape its id, attributes and colour. The colour is resolved before the layer is
// registered, so an entity does not find the entry it is about to create. The layer name comes
// from the caller, which has already checked its visibility.
void CFileDxf::Decorate(CShape* shape, const SEntity& e, const QString& layer, const QString& kindName,
                        const QString& kindValue)
{
    shape->SetId(DxfHandleId(e.handle));
    auto* attributes = new CShapeAttributes();
    attributes->AddPair(kindName, kindValue);
    attributes->AddPair(QStringLiteral("LAYER"), layer);
    attributes->AddPair(QStringLiteral("HANDLE"), DxfText(e.handle));
    shape->SetAttributes(attributes);
    ApplyColor(shape, layer, e.color);
    RegisterLayer(layer, e.color);
}

// Whether an entity belongs on the map: not in paper space and not on a hidden layer. The layer
// name is filled in as a by-product, but not for a paper space entity, which is turned away first.
bool CFileDxf::Accept(const SEntity& e, QString& layer) const
{
    if (e.paper == 1)
        return false;
    layer = DxfText(e.layer);
    return IsLayerVisible(layer);
}

void CFileDxf::ReadLine(CShapes* target)
{
    SEntity e;
    ReadPairs(e, kDxfAll);
    QString layer;
    // The test comes before the shape is created, so that an early return has nothing to free. The
    // other readers follow the same order.
    if (m_failed || !Accept(e, layer))
        return;
    auto* line = new CShapePolyline();
    for (int i = 0; i < 2; ++i) {
        double x = e.x[i], y = e.y[i], z = e.z[i];
        OcsToWcs(x, y, z, e.extrusion);
        line->AddPoint(x, y, z);
    }
    Decorate(line, e, layer, QStringLiteral("ENTITY"), QStringLiteral("LINE"));
    target->Add(line);
}

void CFileDxf::ReadPoint(CShapes* target)
{
    SEntity e;
    ReadPairs(e, kDxfAll);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    double x = e.x[0], y = e.y[0], z = e.z[0];
    OcsToWcs(x, y, z, e.extrusion);
    auto* point = new CShapePoint(x, y, z);
    Decorate(point, e, layer, QStringLiteral("ENTITY"), QStringLiteral("POINT"));
    target->Add(point);
}

void CFileDxf::ReadCircle(CShapes* target)
{
    SEntity e;
    ReadPairs(e, kDxfAll);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    double x = e.x[0], y = e.y[0], z = e.z[0];
    OcsToWcs(x, y, z, e.extrusion);
    CShapePolyline* circle = CreateCirclePolyline(x, y, e.g40);
    // The circle is created from x, y and the radius alone, so the height of the transformed
    // centre is set on its vertices afterwards.
    for (unsigned i = 0; i < circle->GetVertexCount(); ++i)
        circle->GetVertex(i)->z = z;
    Decorate(circle, e, layer, QStringLiteral("TYPE"), QStringLiteral("CIRLCE"));
    target->Add(circle);
}

void CFileDxf::ReadArc(CShapes* target)
{
    SEntity e;
    ReadPairs(e, kDxfAll);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    auto* arc = new CShapePolyline();
    // Angles are passed on in degrees and run counterclockwise. BuildArc transforms each point
    // with the extrusion, so the centre goes in untransformed.
    BuildArc(arc, e.x[0], e.y[0], e.z[0], e.extrusion, e.g40, e.g50, e.g51, false);
    Decorate(arc, e, layer, QStringLiteral("TYPE"), QStringLiteral("ARC"));
    target->Add(arc);
}

void CFileDxf::ReadEllipse(CShapes* target)
{
    SEntity e;
    // The default of a full turn has to be set before reading, so that a group 42 in the record
    // can replace it. The start defaults to 0.
    e.g42 = 2.0 * kDxfPi;
    ReadPairs(e, kDxfAll);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    // Centre and major axis are world points; the ellipse lies in the plane normal to the
    // extrusion, its minor axis turned a right angle from the major one in that plane.
    const double* n = e.extrusion;
    const double u[3] = {e.x[1], e.y[1], e.z[1]};
    const double a = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // Group 40 holds the ratio of the minor to the major axis here, not a radius.
    const double b = a * e.g40;
    // The minor direction is N x U. With N = (0, 0, 1) and the major axis (4, 0, 0) it is (0, 4,
    // 0), which becomes (0, 1, 0) after the division by its length. A ratio of 0.5 gives b = 2, so
    // a quarter turn lies at the centre plus (0, 2, 0).
    double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    auto* ellipse = new CShapePolyline();
    // Without a major axis, or with one parallel to the extrusion, there is no plane to draw in;
    // the polyline then stays without points.
    if (a > 0.0 && lv > 0.0) {
        for (double& c : v)
            c /= lv;
        double start = e.g41;
        double end = e.g42;
        // An arc over the zero angle is given with its end below its start: 3/2 pi to 1/2 pi
        // becomes 3/2 pi to 5/2 pi.
        if (end < start)
            end += 2.0 * kDxfPi;
        // Sixty steps give 61 points, both ends included. u still carries the length of the major
        // axis, whereas v has length 1 and is multiplied by b.
        for (int h = 0; h <= 60; ++h) {
            const double t = start + h * (end - start) / 60.0;
            const double ca = std::cos(t);
            const double sa = std::sin(t);
            ellipse->AddPoint(e.x[0] + ca * u[0] + b * sa * v[0], e.y[0] + ca * u[1] + b * sa * v[1],
                              e.z[0] + ca * u[2] + b * sa * v[2]);
        }
    }
    Decorate(ellipse, e, layer, QStringLiteral("TYPE"), QStringLiteral("ELLIPSE"));
    target->Add(ellipse);
}

void CFileDxf::ReadFace(CShapes* target, bool solid)
{
    SEntity e;
    ReadPairs(e, kDxfAll);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    double x[4], y[4], z[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = e.x[i];
        y[i] = e.y[i];
        z[i] = e.z[i];
        OcsToWcs(x[i], y[i], z[i], e.extrusion);
    }
    if (solid) {
        // The outline runs 1, 2, 4, 3: the third and fourth corners sit across from each other.
        auto* polygon = new CShapePolygon();
        for (int i : {0, 1, 3, 2})
            polygon->AddVertexToRing(new CShapeVertex(x[i], y[i], z[i]), 0);
        Decorate(polygon, e, layer, QStringLiteral("ENTITY"), QStringLiteral("SOLID"));
        target->Add(polygon);
    } else {
        auto* face = new CShapePolyline();
        // The corners of a 3DFACE already run around the outline, so they are taken in order.
        for (int i = 0; i < 4; ++i)
            face->AddPoint(x[i], y[i], z[i]);
        face->Close();
        Decorate(face, e, layer, QStringLiteral("ENTITY"), QStringLiteral("3DFACE"));
        target->Add(face);
    }
}

// Shared by three kinds, which also index the names below: 0 for TEXT, 1 for MTEXT and 2 for
// ATTRIB and ATTDEF. Other values would read past the table.
void CFileDxf::ReadText(CShapes* target, int kind)
{
    SEntity e;
    ReadPairs(e, kind == 1 ? kDxfMText : kDxfAll);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    if (kind == 2 && (e.flags & 1))
        return;   // an invisible attribute
    double x = e.x[0], y = e.y[0], z = e.z[0];
    OcsToWcs(x, y, z, e.extrusion);
    auto* text = new CShapeText();
    text->AddVertex(new CShapeVertex(x, y, z));
    text->SetHeight(e.g40);
    // The shape's angle runs opposite to the file's, so 30 becomes 330. A rotation given as 0
    // becomes 360, which also keeps it from being replaced by the direction below.
    double angle = e.has50 ? 360.0 - e.g50 : 0.0;
    // Without a rotation the direction vector in groups 11 and 21 decides. (0, 1) gives -90, the
    // same turn as 270 from a rotation of 90; a missing vector gives 0.
    if (angle == 0.0)
        angle = std::atan2(-e.y[1], e.x[1]) * 180.0 / kDxfPi;
    text->SetAngle(angle);
    text->SetText(DxfText(e.text));
    static const QString kinds[3] = {QStringLiteral("TEXT"), QStringLiteral("MTEXT"), QStringLiteral("ATTRIB")};
    Decorate(text, e, layer, QStringLiteral("ENTITY"), kinds[kind]);
    // Must come after Decorate: a colour code inside the text is to replace the entity's colour,
    // and Decorate would overwrite it.
    StripTextCodes(text);
    target->Add(text);
}

// Has its own loop because groups 10, 20 and 42 repeat for each vertex, where ReadPairs would keep
// the last ones. The end of a vertex is seen only when the next one begins.
void CFileDxf::ReadLwPolyline(CShapes* target)
{
    SEntity e;
    std::vector<CFileDxfVertex> vertices;
    double x = 0.0, y = 0.0, bulge = 0.0;
    bool hasX = false, hasY = false;
    // Moves the collected vertex to the list if both coordinates are there. The bulge is reset,
    // since a vertex without group 42 starts a straight segment. For the codes 10, 20, 42, 10 the
    // second 10 stores the first vertex together with its bulge.
    auto store = [&] {
        if (hasX && hasY) {
            vertices.push_back(CFileDxfVertex{x, y, e.g38, bulge, 0});
            bulge = 0.0;
        }
        hasX = hasY = false;
    };
    m_extrusion[0] = 0.0;
    m_extrusion[1] = 0.0;
    m_extrusion[2] = 1.0;
    while (NextPair() && m_code != 0) {
        switch (m_code) {
        case 5: e.handle = m_value; break;
        case 8: e.layer = m_value; break;
        case 62: e.color = DxfInt(m_value); break;
        case 38: e.g38 = Real(); break;
        case 10:
            if (hasX && hasY)
                store();
            x = Real();
            hasX = true;
            break;
        case 20:
            if (hasX && hasY)
                store();
            y = Real();
            hasY = true;
            break;
        case 42: bulge = Real(); break;
        case 43: e.g43 = Real(); break;
        case 70: e.flags = DxfInt(m_value); break;
        case 102:
            while (NextPair() && m_code != 0 && m_value.find('}') == std::string::npos) {
            }
            break;
        default: break;   // 67, 90 and 210 to 230 among them
        }
        // The loop over an application group may have stopped on the next entity's 0 pair, which
        // must stay current for the caller.
        if (m_end || m_code == 0)
            break;
    }
    // No further coordinate follows the last vertex, so it is stored here.
    store();
    if (m_failed)
        return;
    const QString layer = DxfText(e.layer);
    if (!IsLayerVisible(layer))
        return;
    // Bit 1 closes the line. Repeating the first vertex lets the last one's bulge shape the
    // closing segment like any other.
    if ((e.flags & 1) && !vertices.empty())
        vertices.push_back(vertices.front());
    auto* line = new CShapePolyline();
    const double up[3] = {0.0, 0.0, 1.0};
    BuildBulgePolyline(line, vertices, up);
    auto* style = new CShapeStyle();
    if (e.g43 != 0.0)
        style->lineWidth = static_cast<float>(2.0 * e.g43);
    // Has to be set before Decorate, which puts the colours into this style and leaves the width
    // alone.
    line->SetStyle(style);
    Decorate(line, e, layer, QStringLiteral("ENTITY"), QStringLiteral("LWPOLYLINE"));
    target->Add(line);
}

// Reads only the head of a polyline. Its vertices follow as VERTEX records of their own and a
// SEQEND completes it, so m_pending, m_vertices, m_polylineFlags and m_extrusion carry the state
// across those records.
void CFileDxf::ReadPolyline()
{
    ClearPending();
    m_extrusion[0] = 0.0;
    m_extrusion[1] = 0.0;
    m_extrusion[2] = 1.0;
    SEntity e;
    ReadPairs(e, kDxfNoPaper);
    if (m_failed)
        return;
    std::copy(e.extrusion, e.extrusion + 3, m_extrusion);
    m_polylineFlags = e.flags;
    const QString layer = DxfText(e.layer);
    // Without a pending shape the vertices that follow are still collected, and ReadSeqEnd throws
    // them away.
    if (!IsLayerVisible(layer))
        return;
    m_pending = new CShapePolyline();
    auto* style = new CShapeStyle();
    style->lineWidth = e.has40 ? static_cast<float>(2.0 * e.g40) : 1.0f;
    m_pending->SetStyle(style);
    // Done now, as the handle, layer and colour of the head are gone by the time SEQEND arrives.
    Decorate(m_pending, e, layer, QStringLiteral("ENTITY"), QStringLiteral("POLYLINE"));
}

void CFileDxf::ReadVertex()
{
    CFileDxfVertex v;
    while (NextPair() && m_code != 0) {
        switch (m_code) {
        case 10: v.x = Real(); break;
        case 20: v.y = Real(); break;
        case 30: v.z = Real(); break;
        case 42: v.bulge = Real(); break;
        case 70: v.flags = DxfInt(m_value); break;
        default: break;
        }
    }
    // Flags of exactly 16 mark a control point of a spline's frame, which does not lie on the
    // drawn curve.
    if (!m_failed && v.flags != 16)
        m_vertices.push_back(v);
}

void CFileDxf::ReadSeqEnd(CShapes* target)
{
    SkipRecord();
    // A SEQEND can also close the attributes of an insertion or a polyline on a hidden layer.
    // Nothing is pending then, and only the vertex list is emptied.
    if (m_pending && !m_failed) {
        if ((m_polylineFlags & 1) && !m_vertices.empty())
            m_vertices.push_back(m_vertices.front());
        BuildBulgePolyline(m_pending, m_vertices, m_extrusion);
        target->Add(m_pending);
        // The target has the shape now; the pointer is cleared so that ClearPending and the
        // destructor do not delete it.
        m_pending = nullptr;
    }
    m_vertices.clear();
}

void CFileDxf::ReadInsert(CShapes* target)
{
    SEntity e;
    ReadPairs(e, kDxfNoColor | kDxfNoExtrusion);
    QString layer;
    if (m_failed || !Accept(e, layer))
        return;
    const auto it = m_blocks.find(DxfText(e.name));
    // A block that was dropped or has not been read yet yields nothing. As a block enters m_blocks
    // only after its end, it cannot insert itself, and the loop below does not append to the list
    // it walks.
    if (it == m_blocks.end())
        return;
    CFileDxfBlock* block = it->second;
    // The points are counted before copying, so a drawing with nested insertions is refused before
    // it fills the memory. Such counts multiply: a block of 1000 points inserted ten times in a
    // second block, which is inserted ten times itself, asks for 100000. The sum runs over all
    // insertions, including those inside blocks.
    m_copied += block->vertexCount;
    if (m_copied > m_copyLimit) {
        Fail("the block insertions ask for more points than a map layer can hold");
        return;
    }
    RegisterLayer(layer, 256);
    // A missing scale means 1, while a scale given as 0 is taken as it is.
    const double sx = e.has41 ? e.g41 : 1.0;
    const double sy = e.has42 ? e.g42 : 1.0;
    const double sz = e.has43 ? e.g43 : 1.0;
    const QString handle = DxfText(e.handle);
    const int32_t id = DxfHandleId(e.handle);
    for (std::size_t i = 0; i < block->GetCount(); ++i) {
        const CShape* shape = block->GetAt(static_cast<unsigned>(i));
        CShape* copy = shape ? shape->Clone() : nullptr;
        if (!copy)
            continue;
        // The block's base point is its origin.
        copy->Offset(-block->baseX, -block->baseY, 0.0);
        // Scaling and rotation work about the origin, so the base point has to be moved there
        // first and the insertion point added last. With base (10, 0), scale 3, no rotation and
        // insertion at (100, 50), a vertex at (12, 0) goes to 2, then 6, and ends at (106, 50).
        copy->Scale(sx, sy, sz);
        copy->Rotate(e.g50);
        copy->Offset(e.x[0], e.y[0], e.z[0]);
        // The copies of one insertion share its id, in place of the ids of the block's entities.
        copy->SetId(id);
        CShapeAttributes* attributes = copy->GetAttributes();
        if (!attributes) {
            attributes = new CShapeAttributes();
            copy->SetAttributes(attributes);
        }
        attributes->AddPair(QStringLiteral("LAYER"), layer);
        attributes->AddPair(QStringLiteral("HANDLE"), handle);
        target->Add(copy);
    }
}

// ---- Geometry

void CFileDxf::BuildArc(CShapePolyline* line, double cx, double cy, double cz, const double extrusion[3],
                        double radius, double startAngle, double endAngle, bool clockwise) const
{
    // Angles come in degrees. The points are computed in the entity's own plane, and each is then
    // turned into world coordinates.
    const double start = startAngle * kDxfPi / 180.0;
    double end = endAngle * kDxfPi / 180.0;
    auto add = [&](double a) {
        double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a), z = cz;
        OcsToWcs(x, y, z, extrusion);
        line->AddPoint(x, y, z);
    };
    // At most 181 steps whatever the angles, so that angles far beyond a turn cannot stall the
    // loop on a step that no longer moves the angle.
    if (!clockwise) {
        // An end at or below the start lies one turn further on: 350 to 10 degrees runs to 370, in
        // steps of 20 / 180 degrees. Equal angles give a full circle.
        if (end - 1e-10 < start)
            end += 2.0 * kDxfPi;
        const double step = (end - start) / 180.0;
        for (int k = 0; k <= 180; ++k) {
            const double a = start + k * step;
            // Rounding may carry the last step past the end; the negated test also stops on NaN.
            if (!(a <= end))
                break;
            add(a);
        }
    } else {
        // The mirror image of the case above: 10 to 350 degrees clockwise runs down to -10.
        if (start < end + 1e-10)
            end -= 2.0 * kDxfPi;
        const double step = (start - end) / 180.0;
        for (int k = 0; k <= 180; ++k) {
            const double a = start - k * step;
            if (!(a >= end))
                break;
            add(a);
        }
    }
    // Puts the exact end angle last, even if rounding stopped the loop a step early. If the loop
    // did reach the end, this repeats the point.
    add(end);
}

// Turns vertices with bulges into points. A bulge is the tangent of a quarter of the arc's angle,
// positive for counterclockwise, and describes the segment from its vertex to the next. A straight
// segment adds just its start, since the next vertex brings the end. The list is empty afterwards.
void CFileDxf::BuildBulgePolyline(CShapePolyline* line, std::vector<CFileDxfVertex>& list, const double extrusion[3])
{
    const std::size_t n = list.size();
    auto append = [&](const CFileDxfVertex& v) {
        double x = v.x, y = v.y, z = v.z;
        OcsToWcs(x, y, z, extrusion);
        line->AddPoint(x, y, z);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const CFileDxfVertex& v = list[i];
        const bool last = i + 1 == n;
        if (v.bulge == 0.0) {
            append(v);
            continue;
        }
        if (last) {
            // The end point was drawn by the arc before it; after a straight segment it still
            // ends the line.
            if (i == 0 || list[i - 1].bulge == 0.0)
                append(v);
            continue;
        }
        const CFileDxfVertex& w = list[i + 1];
        const double dx = w.x - v.x, dy = w.y - v.y, dz = w.z - v.z;
        const double c = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Two vertices at the same place would lead to a division by zero below.
        if (!(c > 0.0)) {
            append(v);   // no chord, no arc
            continue;
        }
        // For (0, 0) to (2, 0) with bulge 0.5 the angle is about 106.26 degrees, h is 1, r is 1 /
        // 0.8 = 1.25 and d is 0.75. The centre lies at (1, 0.75), and the arc runs from 216.87 to
        // 323.13 degrees, below the chord.
        const double theta = 4.0 * std::atan(v.bulge);
        const double h = c / 2.0;
        const double r = std::fabs(h / std::sin(theta / 2.0));
        // acos covers only the upper half turn, so the sign of dy picks the other half. The clamp
        // keeps a rounding error beyond 1 from giving NaN.
        double phi = std::acos(std::clamp(dx / c, -1.0, 1.0));
        if (dy / c < 0.0)
            phi = 2.0 * kDxfPi - phi;
        // In a half circle r equals h, and rounding may make the difference slightly negative.
        double d = std::sqrt(std::fabs(r * r - h * h));
        // The centre lies at a right angle to the chord, on its left for a positive bulge and on
        // its right for a negative one.
        const double psi = v.bulge > 0.0 ? phi + kDxfPi / 2.0 : phi - kDxfPi / 2.0;
        // Beyond half a turn the centre changes to the other side of the chord. With bulge 2 on
        // the chord above, r is 1.25 again, but d is -0.75 and the centre (1, -0.75).
        if (std::fabs(theta) > kDxfPi)
            d = -d;
        const double cx = (v.x + w.x) / 2.0 + d * std::cos(psi);
        const double cy = (v.y + w.y) / 2.0 + d * std::sin(psi);
        // The arc is drawn level, at the mean height of its two ends.
        const double cz = (v.z + w.z) / 2.0;
        // The angle from the centre to a point, from 0 up to a full turn, found in the same way as
        // phi.
        auto direction = [&](double px, double py) {
            const double ex = px - cx, ey = py - cy;
            const double len = std::sqrt(ex * ex + ey * ey);
            double a = len > 0.0 ? std::acos(std::clamp(ex / len, -1.0, 1.0)) : 0.0;
            if (ey < 0.0)
                a = 2.0 * kDxfPi - a;
            return a;
        };
        const double startAngle = direction(v.x, v.y) * 180.0 / kDxfPi;
        const double endAngle = direction(w.x, w.y) * 180.0 / kDxfPi;
        // The arc begins at v and ends at w, so neither is appended separately.
        BuildArc(line, cx, cy, cz, extrusion, r, startAngle, endAngle, v.bulge < 0.0);
    }
    list.clear();
}

// Drops a polyline that can no longer be completed, together with its vertices. Harmless when
// nothing is pending, since deleting null does nothing.
void CFileDxf::ClearPending()
{
    delete m_pending;
    m_pending = nullptr;
    m_vertices.clear();
}

// ---- Text codes

void CFileDxf::StripTextCodes(CShapeText* shape)
{
    QString text = shape->GetText();
    // Formatting codes begin with a backslash. A text without one keeps its braces and carets as
    // ordinary characters; only the %% codes further down apply to it.
    if (text.contains(QLatin1Char('\\'))) {
        CRegExp re;
        static const char* const kDeleted[] = {
            R"(\{)",
            R"(\})",
            // Font codes end at their own semicolon, never at one further on.
            R"(\\[Ff]([^|;]*)(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?(?:\|([bicp])(\d+))?;)",
            R"(\\A(\d+);)",
            R"(\\H(\d*\.?\d+)(x?);)",
            R"(\\L)",
            R"(\\l)",
        };
        // Removes the codes that have no counterpart in the shape. From {\fArial|b0|i0;Text\P2}
        // the braces go first, then the font code up to its semicolon; the next step turns \P into
        // a line break, which leaves "Text" and "2" on two lines.
        for (const char* pattern : kDeleted)
            re.Replace(text, QString(), QString::fromLatin1(pattern), 0);
        re.Replace(text, QStringLiteral("\n"), QStringLiteral(R"(\\P)"), 0);
        re.Replace(text, QString(), QStringLiteral(R"(\\p(?:x?i(\d*\.?\d+);)?)"), 0);
        int32_t number = 0;
        const QString colorCode = QStringLiteral(R"(\\C(\d+);)");
        if (re.Match(text, colorCode) && re.GetGroupLong(1, number) == 0) {
            // The shape has one style, so the first colour code colours the whole text. The layer
            // name is empty because the number is given outright.
            ApplyColor(shape, QString(), number);
            re.Replace(text, QString(), colorCode, 0);
        }
        const QString trueColorCode = QStringLiteral(R"(\\c(\d+);)");
        if (re.Match(text, trueColorCode) && re.GetGroupLong(1, number) == 0) {
            // The number packs the colour with red in the lowest byte, so 255 is pure red and
            // gives index 1. Running after the index code, a true colour replaces it.
            ApplyColor(shape, QString(), NearestColorIndex(static_cast<uint32_t>(number)));
            re.Replace(text, QString(), trueColorCode, 0);
        }
        const QString unicode = QStringLiteral(R"(\\[Uu]\+([0-9a-fA-F]{4}))");
        uint32_t code = 0;
        // Replaced one at a time because each code stands for a different character. Every round
        // shortens the text, so the loop comes to an end.
        while (re.Match(text, unicode) && re.GetGroupHex(1, code) == 0) {
            const QChar c(static_cast<char16_t>(code));
            // A dollar sign introduces a group reference in the replacement text and has to be
            // doubled to stand for itself.
            re.Replace(text, c == QLatin1Char('$') ? QStringLiteral("$$") : QString(c), unicode, 1);
        }
        const QString caret = QStringLiteral(R"(\^([A-Z]))");
        char16_t letter = 0;
        while (re.Match(text, caret) && re.GetGroupChar(1, letter) == 0)
            re.Replace(text, QString(QChar(static_cast<char16_t>(letter ^ 0x40))), caret, 1);
    }
    // These codes need no backslash and so are replaced in any text: the diameter, degree and
    // plus-minus signs. "45%%d" becomes 45 followed by the degree sign.
    text.replace(QStringLiteral("%%c"), QStringLiteral(u"\u2300")).replace(QStringLiteral("%%C"), QStringLiteral(u"\u2300"));
    text.replace(QStringLiteral("%%d"), QStringLiteral(u"\u00B0")).replace(QStringLiteral("%%D"), QStringLiteral(u"\u00B0"));
    text.replace(QStringLiteral("%%p"), QStringLiteral(u"\u00B1")).replace(QStringLiteral("%%P"), QStringLiteral(u"\u00B1"));
    shape->SetText(text);
}

// ---- Loading

int CFileDxf::LoadShapes(const QString& path, CShapes* target)
{
    m_stream = std::make_unique<CDxfLineStream>();
    m_failure.clear();
    const bool opened = m_stream->Open(path);
    // Saved at once, since the calls that follow may change errno.
    const int openError = errno;
    if (!opened || m_stream->Size() == 0) {
        m_stream.reset();
        m_failure = opened ? QStringLiteral("the file is empty")
                           : QStringLiteral("the file cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(openError)));
        DxfLog(LOG_ERROR, "General",
               FormatText("[DXF] Failed to open AutoCAD DXF file. Either the file does not exist, or it is empty: [%s].",
                          qUtf8Printable(path)));
        return -1;
    }
    DxfLog(LOG_SUCCESS, "Processing", FormatText("[DXF] Successfully opened file: [%s].", qUtf8Printable(path)));
    if (!target) {
        m_stream.reset();
        return -1;
    }
    // The shapes gather in this local container first, and the target receives them only after the
    // whole file was read without a failure.
    CShapes read;
    m_entities = &read;
    m_destination = target;
    // Clears the end and failure state of an earlier run, without which NextPair would refuse to
    // read.
    m_end = false;
    m_failed = false;
    ParseSections();
    // Points to a local object and must not outlive this call.
    m_entities = nullptr;
    m_destination = nullptr;
    const bool failed = m_failed;
    m_stream.reset();
    if (failed) {
        // Nothing of a broken file reaches the map: a half-read drawing would look complete.
        DxfLog(LOG_ERROR, "General",
               FormatText("[DXF] Failed to read AutoCAD DXF file, %s: [%s].", qUtf8Printable(m_failure), qUtf8Printable(path)));
        return -1;
    }
    target->TakeAll(&read);
    return 0;
}
