#include "echogram/BottomDetection.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"

CBottomDetection::~CBottomDetection() = default;

double CBottomDetection::FindBottom(const CEchoGramColumn& column, const CBottomDetectionSettings& settings)
{
    // The samples span the sampled window, from its start (the column's offset) to its end (the
    // range), both below the transducer: sample i lies at offset + i x (range - offset) / n, as the
    // echogram draws it.
    const double R = column.range;
    const double top = column.offset;
    const std::uint32_t n = column.count;
    const std::uint16_t* s = column.Samples();
    // A ping without a window has no depth scale: nothing to search (and no division by zero).
    if (!(R > 0.0) || !(top >= 0.0) || !(R > top) || n == 0 || !s)
        return -1.0;
    const double span = R - top;
    const double start = std::max({static_cast<double>(settings.bottomSearchMin), column.top, top});
    const double end = std::min<double>(settings.bottomSearchMax, R);
    if (!(end > start))
        return -1.0;
    const auto i0 = static_cast<std::int64_t>((start - top) / span * n);
    auto i1 = static_cast<std::int64_t>((end - top) / span * n);
    // Samples hold n + 1 entries; s[i + 1] stays inside for i < n.
    i1 = std::min<std::int64_t>(i1, n);
    const double threshold = settings.bottomSearchThreshold;
    for (std::int64_t i = std::max<std::int64_t>(i0, 0); i < i1; ++i) {
        const double a = std::max<std::uint16_t>(s[i], 1000);
        const double b = std::max<std::uint16_t>(s[i + 1], 1000);
        if (b / a >= threshold)
            return top + static_cast<double>(i + 1) / n * span;
    }
    return -1.0;
}

void CBottomDetection::RemoveChannelDepths(CRawDataFile& file, int channel)
{
    const WORD bit = channel == 2 ? 0x1 : 0x2;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        if (r->type != RAWDATA_DEPTH)
            continue;
        r->flags = static_cast<WORD>(r->flags & ~bit);
        if (r->flags == 0)
            r->word |= RAWDATA_WORD_DELETED;
    }
    file.PurgeMarkedRecords();
}

bool CBottomDetection::LoadColumns(const CRawDataFile& file)
{
    m_columns.clear();
    const QString path = BinPathOfRawFile(file.path);
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!stream)
        return false;
    CBinReader reader(stream);
    CEchoTimeBase timeBase(&file);
    CBinRecordHeader prefix;
    CEchoHeader header;
    std::unique_ptr<CEchoGramColumn> column;
    for (;;) {
        const CBinReader::Result result = reader.Next(prefix, header, column);
        if (result == CBinReader::Result::End || result == CBinReader::Result::BadWidth)
            break;
        if (result == CBinReader::Result::Skipped)
            continue;
        column->time = timeBase.TimeOf(prefix, header);
        ConvertEchoHeader(header, m_verticalUnit, *column);
        if (column->channel != m_settings.bottomChannel)
            continue;
        // The search window is given in the project's unit: the range is converted without the
        // display's rounding to whole steps, and the sounder's own depth is not taken over.
        double range = header.WindowEnd();
        const bool feet = header.depthUnit == 'F';
        const bool metreProject = m_verticalUnit == 9001;
        if (feet && metreProject)
            range *= 0.3048;
        else if (!feet && !metreProject)
            range /= 0.3048;
        column->range = range;
        column->stretch = 0.0;
        column->depth = 0.0;
        m_columns.push_back(std::move(column));
    }
    std::fclose(stream);
    return true;
}

int CBottomDetection::Detect(CRawDataFile& file)
{
    int found = 0;
    for (const auto& column : m_columns) {
        const double d = FindBottom(*column, m_settings);
        if (d < 0.0)
            continue;
        auto* depth = new CRawDataDepth;
        depth->time = column->time;
        if (m_settings.bottomChannel == 2) {
            depth->flags = 0x1;
            depth->depthLo = column->draft + d;
        } else {
            depth->flags = 0x2;
            depth->depthHi = column->draft + d;
        }
        file.AddRecord(depth);
        ++found;
    }
    return found;
}

bool CBottomDetection::Run(CRawDataFile* file)
{
    if (!file)
        return false;
    if (!LoadColumns(*file) || m_columns.empty()) {
        m_columns.clear();
        return false;
    }
    RemoveChannelDepths(*file, m_settings.bottomChannel);
    Detect(*file);
    file->SortByTime();
    if (m_settings.bottomSmoothing) {
        if (m_settings.bottomChannel == 2)
            file->MedianFilterDepthLo(5);
        else
            file->MedianFilterDepthHi(5);
    }
    m_columns.clear();
    return true;
}
