#include "formats/FileNmea.h"

#include <QFile>
#include <cstring>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

// The longest line that can be a sentence of a log.
constexpr std::size_t kNmeaLogLineMax = 1024;
// Bytes between two progress reports.
constexpr std::size_t kNmeaProgressStep = 1u << 20;

} // namespace

CFileNmea::CFileNmea() : m_parser(std::make_unique<CNMEAParser>()) {}

CFileNmea::~CFileNmea() = default;

void CFileNmea::SetDate(int day, int month, int year)
{
    m_day = day;
    m_month = month;
    m_year = year;
}

int CFileNmea::ImportRawData(const QString& path, CRawDataFile* file)
{
    if (!file || !m_parser)
        return -1;
    QFile in(path);
    if (path.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[NMEA-Import] The file [%s] could not be opened",
                  qUtf8Printable(path));
        return -1;
    }
    const qint64 size = in.size();
    const uchar* mapped = size > 0 ? in.map(0, size) : nullptr;
    if (mapped)
        return ImportBytes(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size), file);
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[NMEA-Import] The file [%s] could not be read",
                  qUtf8Printable(path));
        return -1;
    }
    return ImportBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()), file);
}

int CFileNmea::ImportBytes(const char* bytes, std::size_t size, CRawDataFile* file)
{
    if (!file || !m_parser)
        return -1;
    // A fresh parser per log: no date or fix state carries over from an earlier file.
    m_parser = std::make_unique<CNMEAParser>();
    if (m_day != 0 || m_month != 0 || m_year != 0)
        m_parser->SetDate(m_day, m_month, m_year);
    m_parser->SetSentenceMask(m_mask);
    m_refusals = SReadRefusals();
    m_refusals.records = QStringLiteral("NMEA sentences");
    QString firstRefused;   // "line 12: latitude "52x30.000" is no ..."

    const std::size_t first = file->records.size();
    std::size_t lineNumber = 0;
    char line[kNmeaLogLineMax + 1];
    std::size_t at = 0;
    std::size_t nextReport = kNmeaProgressStep;
    while (at < size) {
        const void* lf = std::memchr(bytes + at, '\n', size - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) : size;
        std::size_t length = end - at;
        if (length > 0 && bytes[at + length - 1] == '\r')
            --length;
        ++lineNumber;
        if (length > 0 && length <= kNmeaLogLineMax) {
            std::memcpy(line, bytes + at, length);
            line[length] = '\0';
            const int refused = m_parser->refusedSentences;
            m_parser->ParseToFile(line, file, 0.0);
            if (m_parser->refusedSentences != refused) {
                m_refusals.Refuse(QString::fromStdString(m_parser->lastRefusalKind));
                if (firstRefused.isEmpty())
                    firstRefused = QStringLiteral("line %1: %2").arg(lineNumber).arg(
                        QString::fromStdString(m_parser->lastRefusal));
            }
        }
        at = end + 1;
        if (m_progress && at >= nextReport) {
            nextReport = at + kNmeaProgressStep;
            if (!m_progress->Report(static_cast<double>(at) / static_cast<double>(size)))
                return -1;
        }
    }
    if (m_refusals.Total() > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[NMEA-Import] %s (the first on %s).",
                  qUtf8Printable(m_refusals.Summary()), qUtf8Printable(firstRefused));
    if (m_draft != 0.0) {
        for (std::size_t i = first; i < file->records.size(); ++i) {
            CRawData* r = file->records[i];
            if (r->type != RAWDATA_DEPTH)
                continue;
            auto* depth = static_cast<CRawDataDepth*>(r);
            if (depth->flags & 0x1)
                depth->depthLo += m_draft;
            if (depth->flags & 0x2)
                depth->depthHi += m_draft;
        }
    }
    if (m_progress && !m_progress->Report(1.0))
        return -1;
    return 0;
}
