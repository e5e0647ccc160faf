#include "project/Soundings.h"

#include <QDir>
#include <QRectF>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/AppServices.h"
#include "foundation/DisplaySettings.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"
#include "project/GreedyWalk.h"
#include "project/TextFile.h"
#include "foundation/WholeFile.h"

// ---- record ----

CSoundingRecord* CSoundingRecord::Clone() const
{
    auto* r = new CSoundingRecord(*this);
    r->selected = false;
    r->reserved2 = 0;
    return r;
}

double CSoundingRecord::Corrected(double depth, double svCorr) const
{
    if (depth == kNoData)
        return kNoData;
    double d = depth;
    if (svCorr != kNoData)
        d += svCorr;
    if (draft != kNoData)
        d += draft;
    if (heave != kNoData)
        d -= heave;
    return d;
}

double CSoundingRecord::Reduced(double corrected, int mode) const
{
    if (corrected == kNoData || tide == kNoData)
        return corrected;
    return mode == 1 ? corrected - tide : tide - corrected;
}

// ---- file format ----

namespace {

// The SND fields in file order, with their decimals (-1: the flags).
struct Field {
    double CSoundingRecord::*member;
    int decimals;
};
const Field kSnd[20] = {
    {&CSoundingRecord::time, 3},         {&CSoundingRecord::easting, 3},  {&CSoundingRecord::northing, 3},
    {&CSoundingRecord::depthHi, 3},      {&CSoundingRecord::depthLo, 3},  {&CSoundingRecord::value1, 8},
    {&CSoundingRecord::value2, 8},       {&CSoundingRecord::value3, 8},   {&CSoundingRecord::heave, 3},
    {&CSoundingRecord::pitch, 3},        {&CSoundingRecord::roll, 3},     {&CSoundingRecord::ellipsoidHeight, 3},
    {&CSoundingRecord::tide, 3},         {&CSoundingRecord::speed, 2},    {&CSoundingRecord::heading, 2},
    {&CSoundingRecord::draft, 3},        {&CSoundingRecord::msl, 3},      {&CSoundingRecord::svCorrHi, 3},
    {&CSoundingRecord::svCorrLo, 3},     {&CSoundingRecord::orthoHeight, 3},
};
double CSoundingRecord::*const kBtm[8] = {
    &CSoundingRecord::bottomLossHi,   &CSoundingRecord::bottomLossLo, &CSoundingRecord::reflectivityHi,
    &CSoundingRecord::reflectivityLo, &CSoundingRecord::porosityHi,   &CSoundingRecord::porosityLo,
    &CSoundingRecord::densityHi,      &CSoundingRecord::densityLo,
};

QByteArray CleanText(QString& text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    return UnicodeToUtf8(text);
}

// Parses the hexadecimal flags (an optional 0x prefix, as "%lx" takes it).
bool ParseFlags(const char* p, const char* end, uint32_t& flags)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    unsigned long long v = 0;
    auto r = std::from_chars(p, end, v, 16);
    if (r.ec != std::errc())
        return false;
    flags = static_cast<uint32_t>(v);
    return true;
}

} // namespace

QByteArray CSounding::Serialize()
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(200 + m_records.size() * 240));
    AppendText(out, {});
    return out;
}

void CSounding::AppendText(QByteArray& out, const std::function<void()>& blockFull)
{
    out.append("NAM ").append(CleanText(name)).append("\r\n");
    out.append("CMT ").append(CleanText(comment)).append("\r\n");
    // The source is written on one line too: a line break in it would start a line of its own.
    QString src = source;
    out.append("SRC ").append(CleanText(src)).append("\r\n");
    out.append("ACT ").append(active ? "1" : "0").append("\r\n");
    out.append("VIS ").append(visible ? "1" : "0").append("\r\n");
    out.append("NDT -9999.00\r\n");
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (const CSoundingRecord* r : m_records) {
        out.append("SND");
        for (const Field& f : kSnd) {
            out.append(' ');
            AppendFixed(out, r->*(f.member), f.decimals);
        }
        char hex[11] = {' ', 0, 0, 0, 0, 0, 0, 0, 0, '\r', '\n'};   // " %08X\r\n"
        for (int k = 8, v = 0; k >= 1; --k, v += 4)
            hex[k] = kHexDigits[(r->flags >> v) & 0xF];
        out.append(hex, sizeof hex);
        if (r->flags & CSoundingRecord::SubBottomMask) {
            out.append("BTM");
            for (auto m : kBtm) {
                out.append(' ');
                AppendFixed(out, r->*m, 3);
            }
            out.append("\r\n");
        }
        if (blockFull)
            blockFull();
    }
}

int CSounding::Save(const QString& target)
{
    const QString file = target.isEmpty() ? path : target;
    if (file.isEmpty())
        return -1;
    // Written in blocks: a large set's text is never held whole.
    CAtomicTextFile out(file);
    AppendText(out.Block(), [&out] { out.WriteIfFull(); });
    saveError.clear();
    if (!out.Commit()) {
        saveError = QStringLiteral("The sounding file [%1] cannot be written: %2. The file there before is left as it was.")
                        .arg(file, out.Error());
        return -1;
    }
    modified = false;
    return 0;
}

bool CSounding::Load(const QString& file)
{
    CTextLineReader in(file);
    const auto cannotRead = [&file] {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Project] Cannot open sounding file: [%s].", qUtf8Printable(file));
    };
    if (!in.IsOpen()) {
        cannotRead();
        return false;
    }
    // The file is read a line at a time; the set takes its header only once the whole file is read.
    const std::size_t first = m_records.size();
    QString newName = name, newComment = comment, newSource = source;
    bool newActive = active, newVisible = visible;
    // Room for the soundings as this system writes them, some 200 bytes a line.
    m_records.reserve(first + static_cast<std::size_t>(in.FileSize() / 200));
    std::string_view line;
    while (in.Next(line)) {
        const char* p = line.data();
        const char* end = p + line.size();
        if (line.starts_with("SND ")) {
            double v[20];
            const char* rest = nullptr;
            const int n = ScanDoubles(p + 4, end, v, 20, &rest, in.Readable());
            // A line may end early (the fields after it keep their defaults), but a field that is
            // no finite number ("nan", "inf", "12.5m") is no sounding.
            if (n == 0 || (n < 20 && !TrimBlanks(std::string_view(rest, static_cast<std::size_t>(end - rest))).empty())) {
                WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Project] Sounding file [%s] line %d: unreadable sounding dropped.",
                          qUtf8Printable(file), in.LineNumber());
                continue;
            }
            auto* r = new CSoundingRecord;
            for (int k = 0; k < n; ++k)
                r->*(kSnd[k].member) = v[k];
            if (n == 20)
                ParseFlags(rest, end, r->flags);
            if (r->flags & CSoundingRecord::SubBottomMask) {
                const int sndLine = in.LineNumber();
                std::string_view btm;
                if (!in.Next(btm)) {
                    delete r;
                    if (in.Failed())
                        break;
                    WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Project] Sounding file [%s] line %d: sub-bottom line missing, sounding dropped.",
                              qUtf8Printable(file), sndLine);
                    continue;
                }
                double b[8];
                const char* btmEnd = btm.data() + btm.size();
                const char* btmRest = btmEnd;
                const int m = btm.size() > 4 ? ScanDoubles(btm.data() + 4, btmEnd, b, 8, &btmRest, in.Readable()) : 0;
                if (m < 8 && !TrimBlanks(std::string_view(btmRest, static_cast<std::size_t>(btmEnd - btmRest))).empty()) {
                    delete r;
                    WriteLogF(GetTimeSeconds(), LOG_WARNING, "General",
                              "[Project] Sounding file [%s] line %d: unreadable sub-bottom values, sounding dropped.",
                              qUtf8Printable(file), in.LineNumber());
                    continue;
                }
                for (int k = 0; k < m; ++k)
                    r->*(kBtm[k]) = b[k];
            }
            m_records.push_back(r);
            continue;
        }
        const QByteArray bytes = QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size()));
        const QByteArray key = bytes.left(4);
        const QString text = Utf8ToUnicode(bytes.mid(4)).trimmed();
        if (key == "NAM ")
            newName = text;
        else if (key == "CMT ")
            newComment = text;
        else if (key == "SRC ")
            newSource = text;
        else if (key == "ACT " || key == "VIS ") {
            const bool on = bytes.mid(4).trimmed().toLong() != 0;
            (key == "ACT " ? newActive : newVisible) = on;
        } else if (key != "NDT " && key != "BTM " && !bytes.trimmed().isEmpty()) {
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Project] Sounding file [%s] line %d: unknown line ignored.",
                      qUtf8Printable(file), in.LineNumber());
        }
    }
    if (in.Failed()) {
        // A file that breaks off while being read adds nothing.
        for (std::size_t k = first; k < m_records.size(); ++k)
            delete m_records[k];
        m_records.resize(first);
        cannotRead();
        return false;
    }
    name = newName;
    comment = newComment;
    source = newSource;
    active = newActive;
    visible = newVisible;
    m_records.shrink_to_fit();
    return true;
}

// ---- set ----

CSounding::~CSounding()
{
    for (CSoundingRecord* r : m_records)
        delete r;
}

void CSounding::AddRecord(CSoundingRecord* record)
{
    if (!record)
        return;
    m_records.push_back(record);
    modified = true;
}

void CSounding::AppendRecords(CSounding& other)
{
    for (CSoundingRecord* r = other.GetFirstRecord(); r; r = other.GetNextRecord())
        m_records.push_back(r->Clone());
    modified = true;
}

void CSounding::RemoveRecord(CSoundingRecord* record)
{
    auto it = std::find(m_records.begin(), m_records.end(), record);
    if (it != m_records.end()) {
        const auto index = static_cast<size_t>(it - m_records.begin());
        if (2 * index < m_screen.size())
            m_screen.erase(m_screen.begin() + static_cast<std::ptrdiff_t>(2 * index),
                           m_screen.begin() + static_cast<std::ptrdiff_t>(2 * index + 2));
        m_records.erase(it);
    }
    delete record;
    modified = true;
}

void CSounding::RemoveRecords(const std::vector<CSoundingRecord*>& records)
{
    if (records.empty())
        return;
    std::vector<CSoundingRecord*> doomed(records);
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    const auto isDoomed = [&doomed](CSoundingRecord* r) { return std::binary_search(doomed.begin(), doomed.end(), r); };
    std::vector<CSoundingRecord*> kept;
    kept.reserve(m_records.size());
    for (CSoundingRecord* r : m_records)
        if (isDoomed(r))
            delete r;
        else
            kept.push_back(r);
    m_records.swap(kept);
    modified = true;
}

void CSounding::RemoveAllRecords()
{
    for (CSoundingRecord* r : m_records)
        delete r;
    m_records.clear();
    m_screen.clear();
    m_cursor = 0;
}

void CSounding::SelectRecord(const CSoundingRecord* record)
{
    for (CSoundingRecord* r : m_records)
        r->selected = (r == record);
}

CSoundingRecord* CSounding::GetFirstRecord()
{
    m_cursor = 1;
    return m_records.empty() ? nullptr : m_records.front();
}

CSoundingRecord* CSounding::GetNextRecord()
{
    return m_cursor < m_records.size() ? m_records[m_cursor++] : nullptr;
}

CSoundingRecord* CSounding::GetRecord(int index) const
{
    return index >= 0 && index < GetRecordCount() ? m_records[static_cast<size_t>(index)] : nullptr;
}

bool CSounding::HasRecord(const CSoundingRecord* record) const
{
    return record && std::find(m_records.begin(), m_records.end(), record) != m_records.end();
}

CSounding* CSounding::Clone()
{
    auto* s = new CSounding;
    s->visible = visible;
    s->path = path;
    s->name = name;
    s->comment = comment;
    s->source = source;
    for (const CSoundingRecord* r : m_records)
        s->m_records.push_back(r->Clone());
    s->modified = true;
    modified = true;
    return s;
}

bool CSounding::HasTide() const
{
    return std::any_of(m_records.begin(), m_records.end(), [](const CSoundingRecord* r) { return r->tide != kNoData; });
}

void CSounding::GetDepthRange(double& min, double& max, int mode) const
{
    min = DBL_MAX;
    max = -DBL_MAX;
    for (const CSoundingRecord* r : m_records) {
        if (r->depthHi != kNoData) {
            const double d = r->GetReducedDepthHi(mode);
            min = std::min(min, d);
            max = std::max(max, d);
        }
        if (r->depthLo != kNoData) {
            const double d = r->GetReducedDepthLo(mode);
            min = std::min(min, d);
            max = std::max(max, d);
        }
    }
}

void CSounding::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (const CSoundingRecord* r : m_records) {
        if (r->easting == 0.0 && r->northing == 0.0)
            continue;
        minX = std::min(minX, r->easting);
        maxX = std::max(maxX, r->easting);
        minY = std::min(minY, r->northing);
        maxY = std::max(maxY, r->northing);
    }
}

qint64 CSounding::GetFileSize() const
{
    QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

double CSounding::DisplayValue(const CSoundingRecord& r, bool lowFreq, bool reversed)
{
    double v = lowFreq ? r.GetCorrectedDepthLo() : r.GetCorrectedDepthHi();
    if (v != kNoData && r.tide != kNoData) {
        v = r.tide - v;
        if (reversed)
            v = -v;
    }
    return v;
}

QString CSounding::FormatValue(double value, int resolution)
{
    // The text printf gives with "%.Nf": to_chars rounds the same way, without the locale and
    // format parsing that a map full of labels pays for every sounding.
    auto fixed = [value](int decimals) {
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        if (result.ec != std::errc())
            return FormatText(decimals == 0 ? "%.0f" : decimals == 1 ? "%.1f" : decimals == 2 ? "%.2f" : "%.3f", value);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    };
    switch (resolution) {
    case 0: return fixed(0);
    case 1: return fixed(1);
    case 2: return fixed(2);
    case 3: return fixed(3);
    default: break;
    }
    QString text = value <= 31.0 ? fixed(1) : fixed(0);
    text.remove(QStringLiteral(".0"));
    return text;
}

namespace {

// Which labels a sounding shows. A label is placed only where it overlaps no other; to keep the
// choice from changing as the view pans, everything is decided in label-sized cells of a grid
// fixed to the data (positions relative to the first record), and each 16 × 16 cell block is
// decided from its own labels and its neighbours': labels in one block go first come first
// served, in record order; then a label overlapping one of a neighbouring block that comes
// before its own (top to bottom, left to right) gives way. A label's fate thus depends on the
// labels within two blocks of it only, and the grid covers the view with two blocks to spare.
class CLabelBlocks {
public:
    static constexpr int kBlock = 16;

    // w, h: the label size; [u0, u1) × [v0, v1): where the labels that can show start.
    CLabelBlocks(float w, float h, double u0, double u1, double v0, double v1)
        : m_w(std::max(w, 1.0f)), m_h(std::max(h, 1.0f))
    {
        const auto blockOf = [](double value, float size) {
            return static_cast<long long>(std::floor(std::floor(value / size) / kBlock));
        };
        const long long bx0 = blockOf(u0, m_w) - 1, bx1 = blockOf(u1, m_w) + 1;
        const long long by0 = blockOf(v0, m_h) - 1, by1 = blockOf(v1, m_h) + 1;
        m_col0 = bx0 * kBlock;
        m_row0 = by0 * kBlock;
        m_cols = static_cast<int>(std::min<long long>((bx1 - bx0 + 1) * kBlock, 1 << 14));
        m_rows = static_cast<int>(std::min<long long>((by1 - by0 + 1) * kBlock, 1 << 14));
        m_cells.assign(static_cast<std::size_t>(m_cols) * static_cast<std::size_t>(m_rows), -1);
    }

    // Offers the label of candidate index at (u, v) in record order; false when it falls
    // outside the grid or is covered by one already placed in its block.
    bool Offer(int index, float u, float v)
    {
        const double c = std::floor(static_cast<double>(u) / m_w) - static_cast<double>(m_col0);
        const double r = std::floor(static_cast<double>(v) / m_h) - static_cast<double>(m_row0);
        if (!(c >= 0 && r >= 0 && c < m_cols && r < m_rows))
            return false;
        const int col = static_cast<int>(c), row = static_cast<int>(r);
        for (int rr = std::max(row - 1, row / kBlock * kBlock); rr <= std::min(row + 1, row / kBlock * kBlock + kBlock - 1); ++rr)
            for (int cc = std::max(col - 1, col / kBlock * kBlock); cc <= std::min(col + 1, col / kBlock * kBlock + kBlock - 1); ++cc)
                if (Overlaps(m_cells[Cell(cc, rr)], u, v))
                    return false;
        m_cells[Cell(col, row)] = static_cast<int>(m_labels.size());
        m_labels.push_back(Label{u, v, col, row, index});
        return true;
    }

    // Candidate indices of the labels kept, in the order offered.
    std::vector<int> Kept() const
    {
        std::vector<int> kept;
        kept.reserve(m_labels.size());
        for (const Label& label : m_labels) {
            const int block = label.row / kBlock * m_cols + label.col / kBlock;
            bool yields = false;
            for (int rr = std::max(label.row - 1, 0); rr <= std::min(label.row + 1, m_rows - 1) && !yields; ++rr)
                for (int cc = std::max(label.col - 1, 0); cc <= std::min(label.col + 1, m_cols - 1) && !yields; ++cc) {
                    if (rr / kBlock * m_cols + cc / kBlock >= block)
                        continue;   // the same block, or one after it
                    yields = Overlaps(m_cells[Cell(cc, rr)], label.u, label.v);
                }
            if (!yields)
                kept.push_back(label.index);
        }
        return kept;
    }

private:
    struct Label {
        float u, v;
        int col, row;
        int index;
    };
    std::size_t Cell(int col, int row) const { return static_cast<std::size_t>(row) * m_cols + col; }
    bool Overlaps(int label, float u, float v) const
    {
        if (label < 0)
            return false;
        const Label& other = m_labels[static_cast<std::size_t>(label)];
        return std::fabs(other.u - u) < m_w && std::fabs(other.v - v) < m_h;
    }

    float m_w, m_h;
    long long m_col0 = 0, m_row0 = 0;
    int m_cols = 0, m_rows = 0;
    std::vector<int> m_cells;   // the label placed in each cell (at most one), or -1
    std::vector<Label> m_labels;
};

// The chunks a walk over n records goes in: one for a set that is walked quickly anyway.
std::size_t WalkChunks(std::size_t n)
{
    return n < 262144 || CCanvas::BandThreads() <= 1 ? 1 : std::min<std::size_t>(16, n / 65536);
}

} // namespace

void CSounding::Draw(CViewPort* viewport, const CSoundingDrawContext& ctx)
{
    const CSoundingsSettings* st = ctx.settings;
    if (!visible || !viewport || !viewport->GetCanvas() || !st || !(st->showPositions || st->showValues || st->showTrack))
        return;
    CCanvas* canvas = viewport->GetCanvas();
    auto mark = canvas->CreateBrush(0, 0, 0, 1);
    auto yellow = canvas->CreateBrush(1, 1, 0, 1);
    if (!mark || !yellow || m_records.empty())
        return;
    // Positions relative to the first record, in pixels: the spacing of marks and the choice of
    // labels are worked out from these, which are the same in every view of one scale and
    // rotation, so a panned view shows the marks and labels a fresh one would. The screen
    // positions go to a second packed array: the passes below read both in order and touch a
    // record itself only for the few marks and labels drawn.
    const double ax = m_records[0]->easting, ay = m_records[0]->northing;
    const double ou = viewport->WorldToScreenX(ax, ay), ov = viewport->WorldToScreenY(ax, ay);
    // Whether a record has a depth to label goes to a third array in the same walk: the records
    // of a large set are read once a pass.
    std::vector<float>& screen = m_screen;
    screen.resize(2 * m_records.size());
    // The two work arrays stay with the set from one pass to the next: every entry is written
    // before it is read, and a large set's pages are not fetched anew each pass.
    std::vector<float>& relative = m_relative;
    std::vector<uint8_t>& hasDepth = m_hasDepth;
    relative.resize(2 * m_records.size());
    hasDepth.resize(st->showValues ? m_records.size() : 0);
    // A large set is read in parts at once (each part writes its own entries only).
    const CViewPort* view = viewport;
    CCanvas::ForEachPart(m_records.size(), 16384, [&](std::size_t begin, std::size_t end) {
        // Held in locals: the byte stores below could otherwise stand for any of them.
        CSoundingRecord* const* records = m_records.data();
        float* const screenXY = screen.data();
        float* const relativeXY = relative.data();
        uint8_t* const depthKnown = hasDepth.empty() ? nullptr : hasDepth.data();
        const bool lowFreq = ctx.showLowFreq;
        const double x0 = ax, y0 = ay, u0 = ou, v0 = ov;
        for (size_t i = begin; i < end; ++i) {
            const CSoundingRecord* r = records[i];
            const double u = view->WorldToScreenOffsetX(r->easting - x0, r->northing - y0);
            const double v = view->WorldToScreenOffsetY(r->easting - x0, r->northing - y0);
            screenXY[2 * i] = static_cast<float>(u0 + u);
            screenXY[2 * i + 1] = static_cast<float>(v0 + v);
            relativeXY[2 * i] = static_cast<float>(u);
            relativeXY[2 * i + 1] = static_cast<float>(v);
            if (depthKnown)
                depthKnown[i] = (lowFreq ? r->depthLo : r->depthHi) != kNoData;
        }
    });
    auto colorOf = [&](double value) {
        uint32_t rgb = 0;
        if (!ctx.colorFor || !ctx.colorFor(value, rgb))
            rgb = 0;
        return rgb;
    };
    if (st->showTrack) {
        CCanvas::SetBrushColor(mark.get(), CCanvas::ToColorF(st->trackColor));
        std::vector<float> pts;
        for (size_t i = 0; i < m_records.size(); ++i)
            if (m_records[i]->depthHi != kNoData) {
                pts.push_back(screen[2 * i]);
                pts.push_back(screen[2 * i + 1]);
            }
        const int n = static_cast<int>(pts.size() / 2);
        if (n > 1) {
            if (selected)
                canvas->DrawPolyline(yellow.get(), pts.data(), n, 4.0f);
            canvas->DrawPolyline(mark.get(), pts.data(), n, 2.0f);
        }
    }
    // Marks wholly off the part of the screen being drawn (all of it, or the strip a pan exposed)
    // are skipped before any drawing work.
    const float screenW = static_cast<float>(viewport->GetScreenWidth());
    const float screenH = static_cast<float>(viewport->GetScreenHeight());
    const QRectF reach = canvas->VisibleArea();
    const float reachL = static_cast<float>(reach.left()), reachT = static_cast<float>(reach.top());
    const float reachR = static_cast<float>(reach.right()), reachB = static_cast<float>(reach.bottom());
    auto offScreen = [&](float x, float y, float margin) {
        return x < reachL - margin || y < reachT - margin || x > reachR + margin || y > reachB + margin;
    };
    const float s = static_cast<float>(std::max(1, st->fixShapeSize));
    // The marks kept, in record order: a mark is left out within 4 pixels of the last one kept
    // (the first is always kept), then when it is wholly off the drawing. The walks read the
    // packed positions only.
    const auto markKeeps = [&relative](std::size_t last, std::size_t i) {
        return last == kNoneKept || std::fabs(relative[2 * i] - relative[2 * last]) > 4.0f ||
               std::fabs(relative[2 * i + 1] - relative[2 * last + 1]) > 4.0f;
    };
    std::vector<uint32_t> kept;
    const std::size_t chunks = WalkChunks(m_records.size());
    std::vector<std::vector<uint32_t>> ownMarks(chunks), ownLabels(chunks);
    auto keepMarks = [&] {
        std::vector<uint32_t> thinned = JoinWalks(ownMarks, m_records.size(), markKeeps);
        kept.reserve(thinned.size());
        for (const uint32_t i : thinned)
            if (!offScreen(screen[2 * i], screen[2 * i + 1], s + 4))
                kept.push_back(i);
    };
    // The label font, its reference size, and the labels placed: along a line, a label is offered
    // one label width after the last one offered; then the blocks above keep those that cover no
    // other. Labels that can reach the screen start within a label height of it, or eight label
    // widths to its left (long values).
    CTextFormatPtr format;
    float w = 0, h = 0;
    if (st->showValues) {
        double size = st->fontSize;
        if (st->fontUnits == 1)
            size = viewport->WorldToScreenDY(st->fontSize);
        else if (st->fontUnits == 2)
            size = viewport->WorldToScreenDY(st->fontSize * 0.3048);
        format = canvas->CreateTextFormat(QStringLiteral("Consolas"), static_cast<float>(size));
        const char* ref = st->depthResolution == 0 ? "99" : st->depthResolution == 2 ? "99.99" : st->depthResolution == 3 ? "99.999" : "99.9";
        if (format)
            canvas->MeasureText(format.get(), QString::fromLatin1(ref), w, h);
    }
    const float lw = std::max(w, 1.0f), lh = std::max(h, 1.0f);
    // Only records with a depth are offered, each one label width or more from the last one.
    const auto labelKeeps = [&](std::size_t last, std::size_t i) {
        if (!hasDepth[i])
            return false;
        if (last == kNoneKept)
            return true;
        const float u = relative[2 * i] - w / 2, v = relative[2 * i + 1] - h / 2 - 10;
        const float lastU = relative[2 * last] - w / 2, lastV = relative[2 * last + 1] - h / 2 - 10;
        return !((u - lastU) * (u - lastU) + (v - lastV) * (v - lastV) < w * w);
    };
    std::vector<int> candidates;
    auto placeLabels = [&] {
        CLabelBlocks blocks(w, h, -ou - 8.0 * lw, screenW - ou + lw, -ov - 2.0 * lh, screenH - ov + lh);
        for (const uint32_t i : JoinWalks(ownLabels, m_records.size(), labelKeeps))
            blocks.Offer(static_cast<int>(i), relative[2 * i] - w / 2, relative[2 * i + 1] - h / 2 - 10);
        candidates = blocks.Kept();
    };
    // The chunks of both walks at once, then each walk joined (the two at once).
    const bool marksOn = st->showPositions != 0, labelsOn = st->showValues && format;
    CCanvas::ForEachPart(chunks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            const std::size_t first = m_records.size() * c / chunks, last = m_records.size() * (c + 1) / chunks;
            if (marksOn)
                WalkChunk(first, last, markKeeps, ownMarks[c]);
            if (labelsOn)
                WalkChunk(first, last, labelKeeps, ownLabels[c]);
        }
    });
    if (marksOn && labelsOn)
        CCanvas::ForEachPart(2, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t job = begin; job < end; ++job)
                job == 0 ? keepMarks() : placeLabels();
        });
    else if (marksOn)
        keepMarks();
    else if (labelsOn)
        placeLabels();
    if (marksOn) {
        // The kept marks' centres and colours, and whether any is selected, in parts at once: the
        // records and the colour set are only read. The first colour is looked up here first,
        // which settles the colour set in use before the parts read it.
        const size_t n = kept.size();
        std::vector<float> centres(2 * n);
        std::vector<uint32_t> colors(n);
        std::vector<uint8_t> yellowUnder(n);
        if (n > 0)
            colors[0] = colorOf(DisplayValue(*m_records[kept[0]], ctx.showLowFreq, ctx.reversed));
        std::atomic<bool> anySelected{false};
        CCanvas::ForEachPart(n, 8192, [&](std::size_t begin, std::size_t end) {
            // Neighbouring soundings often share a value: its colour is looked up once.
            uint32_t lastRgb = 0;
            bool haveColor = false;
            double lastValue = 0.0;
            bool partSelected = false;
            for (size_t k = begin; k < end; ++k) {
                const size_t i = kept[k];
                centres[2 * k] = screen[2 * i];
                centres[2 * k + 1] = screen[2 * i + 1];
                const CSoundingRecord* r = m_records[i];
                const double value = DisplayValue(*r, ctx.showLowFreq, ctx.reversed);
                if (!haveColor || !(value == lastValue)) {
                    lastRgb = k == 0 ? colors[0] : colorOf(value);
                    lastValue = value;
                    haveColor = true;
                }
                colors[k] = lastRgb;
                yellowUnder[k] = r->selected || selected;
                partSelected = partSelected || yellowUnder[k];
            }
            if (partSelected)
                anySelected = true;
        });
        if (st->fixShape == 0 && !anySelected) {
            canvas->FillPixelSquares(centres.data(), colors.data(), static_cast<int>(n), s);
        } else {
            // Square marks go to the canvas in batches; a selected mark's yellow square is drawn
            // between the marks before it and its own, as one by one.
            size_t from = 0;
            auto flush = [&](size_t to) {
                if (to > from)
                    canvas->FillPixelSquares(centres.data() + 2 * from, colors.data() + from, static_cast<int>(to - from), s);
                from = to;
            };
            for (size_t k = 0; k < n; ++k) {
                const float sx = centres[2 * k], sy = centres[2 * k + 1];
                if (yellowUnder[k]) {
                    if (st->fixShape == 0) {
                        flush(k);
                        canvas->FillRectangle(yellow.get(), sx - s - 3, sy - s - 3, sx + s + 3, sy + s + 3);
                    } else {
                        canvas->FillEllipse(yellow.get(), sx, sy, s + 3, s + 3);
                    }
                }
                if (st->fixShape != 0) {
                    CCanvas::SetBrushColor(mark.get(), CCanvas::ToColorF(colors[k]));
                    canvas->FillEllipse(mark.get(), sx, sy, s, s);
                }
            }
            if (st->fixShape == 0)
                flush(n);
        }
    }
    if (labelsOn) {
        CCanvas::SetBrushColor(mark.get(), CColorF{0, 0, 0, 1});
        // The labels that can reach the drawing, with their values, colours and texts, worked out
        // in parts at once; the pictures are copied at the end, in bands.
        struct Label {
            float x = 0.0f, y = 0.0f;
            bool shown = false;
            uint32_t rgb = 0;
            QString text;
        };
        std::vector<Label> labels(candidates.size());
        if (st->showTextInColor && !candidates.empty())
            colorOf(0.0);   // settles the colour set in use before the parts read it
        CCanvas::ForEachPart(candidates.size(), 512, [&](std::size_t begin, std::size_t end) {
            // Neighbouring labels often share a value: its text and colour are made once. Equal
            // texts share one string, which the canvas finds its picture by at once.
            double lastValue = 0.0;
            bool haveLast = false;
            QString lastText;
            uint32_t lastRgb = 0;
            QString texts[64];   // by a hash of their characters
            for (size_t k = begin; k < end; ++k) {
                const auto i = static_cast<size_t>(candidates[k]);
                // Texts run to a few reference widths at most; the canvas checks the exact box.
                const float x = screen[2 * i] - w / 2, y = screen[2 * i + 1] - h / 2 - 10;
                if (x > reachR + lh || x + 8.0f * lw < reachL - lh || y > reachB + lh || y + 2.0f * lh < reachT - lh)
                    continue;
                const double value = DisplayValue(*m_records[i], ctx.showLowFreq, ctx.reversed);
                if (!haveLast || !(value == lastValue)) {
                    const QString text = FormatValue(value, st->depthResolution);
                    std::size_t hash = static_cast<std::size_t>(text.size());
                    for (const QChar c : text)
                        hash = hash * 31 + c.unicode();
                    QString& known = texts[hash % 64];
                    if (known != text)
                        known = text;
                    lastText = known;
                    lastRgb = st->showTextInColor ? colorOf(value) : 0;
                    lastValue = value;
                    haveLast = true;
                }
                Label& label = labels[k];
                label.x = x;
                label.y = y;
                label.shown = true;
                label.rgb = lastRgb;
                label.text = lastText;
            }
        });
        canvas->BeginLabelBatch();
        for (const Label& label : labels) {
            if (!label.shown)
                continue;
            if (st->showTextInColor)
                CCanvas::SetBrushColor(mark.get(), CCanvas::ToColorF(label.rgb));
            // The canvas leaves out the labels that do not reach the drawing.
            canvas->DrawLabelAt(mark.get(), label.x, label.y, format.get(), label.text);
        }
        canvas->EndLabelBatch();
    }
}

// ---- list ----

CSounding* CSoundings::GetActive() const
{
    for (CSounding* s : m_elements)
        if (s->active)
            return s;
    return nullptr;
}

CSounding* CSoundings::AddNew(const QString& folder)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    for (int n = 1; n <= 10000; ++n) {
        const QString name = QStringLiteral("SNDG%1").arg(n, 5, 10, QLatin1Char('0'));
        if (NameUsed(name) || QFileInfo::exists(dir + name))
            continue;
        auto* s = new CSounding;
        s->name = name;
        s->path = dir + name;
        s->Save();
        Append(s);
        return s;
    }
    return nullptr;
}

int CSoundings::LoadFolder(const QString& folder)
{
    QDir dir(folder);
    int loaded = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (IsWholeFileTemporary(info.fileName()))
            continue;   // a save that did not end left it; the sounding file itself is read
        auto* s = new CSounding;
        s->path = info.absoluteFilePath();
        s->name = info.fileName();
        if (!s->Load(s->path)) {
            delete s;
            continue;
        }
        // Two files naming the same set are both kept; the later one is renamed as a copy is.
        if (NameUsed(s->name)) {
            const QString old = s->name;
            s->name = FreeCopyName(old, [this](const QString& n) { return NameUsed(n); });
            WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Project] Sounding file [%s]: the name [%s] is taken, loaded as [%s].",
                      qUtf8Printable(s->path), qUtf8Printable(old), qUtf8Printable(s->name));
        }
        s->modified = false;
        Append(s);
        ++loaded;
    }
    return loaded;
}

bool CSoundings::SaveModified()
{
    bool ok = true;
    for (CSounding* s : m_elements)
        if (s->modified && s->Save() != 0)
            ok = false;
    return ok;
}

bool CSoundings::Delete(CSounding* set, QString* why)
{
    if (why)
        why->clear();
    if (!set)
        return true;
    QString reason;
    if (!RemoveFile(set->path, &reason)) {
        const QString text = QStringLiteral("The sounding file [%1] could not be deleted: %2. The sounding \"%3\" stays "
                                            "in the project as it was.").arg(set->path, reason, set->name);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Project] ") + text);
        if (why)
            *why = text;
        return false;
    }
    auto it = std::find(m_elements.begin(), m_elements.end(), set);
    if (it != m_elements.end())
        m_elements.erase(it);
    delete set;
    return true;
}

void CSoundings::RemoveAll(bool deleteFiles, QStringList* failures)
{
    if (deleteFiles) {
        const std::vector<CSounding*> sets = m_elements;
        for (CSounding* s : sets) {
            QString why;
            if (!Delete(s, &why) && failures)
                *failures << why;
        }
        return;
    }
    DeleteAll();
}

CSounding* CSoundings::FindByRecord(const CSoundingRecord* record) const
{
    for (CSounding* s : m_elements)
        if (s->HasRecord(record))
            return s;
    return nullptr;
}

CSounding* CSoundings::GetNextOf(const CSounding* set) const
{
    auto it = std::find(m_elements.begin(), m_elements.end(), set);
    if (it == m_elements.end())
        return nullptr;
    return (it + 1 == m_elements.end()) ? *it : *(it + 1);
}

CSounding* CSoundings::GetPreviousOf(const CSounding* set) const
{
    if (m_elements.empty())
        return nullptr;
    auto it = std::find(m_elements.begin(), m_elements.end(), set);
    if (it == m_elements.end())
        return m_elements.back();
    return it == m_elements.begin() ? *it : *(it - 1);
}

void CSoundings::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const
{
    for (const CSounding* s : m_elements)
        if (s->visible)
            s->GetBounds(minX, minY, maxX, maxY);
}

CSoundings* CSoundings::Clone() const
{
    auto* list = new CSoundings;
    for (CSounding* s : m_elements)
        list->Append(s->Clone());
    return list;
}

void CSoundings::Draw(CViewPort* viewport, const CSoundingDrawContext& context)
{
    if (!visible || !viewport)
        return;
    for (CSounding* s : m_elements)
        s->Draw(viewport, context);
}
