#include "PositionDesk/TextConversion.h"
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "foundation/WholeFile.h"

namespace textconversion {

namespace {

// Reads lines of any length; the line end ("\n" or "\r\n") is cut off and given apart.
class CLineReader {
public:
    explicit CLineReader(const QString& path) : m_file(std::fopen(QFile::encodeName(path).constData(), "rb")) {}
    ~CLineReader()
    {
        if (m_file)
            std::fclose(m_file);
        std::free(m_buffer);
    }
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    bool Next(std::string_view& line, std::string_view& end)
    {
        const ssize_t n = ::getline(&m_buffer, &m_capacity, m_file);
        if (n <= 0)
            return false;
        std::size_t body = static_cast<std::size_t>(n);
        if (body > 0 && m_buffer[body - 1] == '\n')
            --body;
        if (body > 0 && m_buffer[body - 1] == '\r')
            --body;
        line = std::string_view(m_buffer, body);
        end = std::string_view(m_buffer + body, static_cast<std::size_t>(n) - body);
        return true;
    }
    long long Position() const { return m_file ? static_cast<long long>(::ftello(m_file)) : 0; }

private:
    std::FILE* m_file = nullptr;
    char* m_buffer = nullptr;
    std::size_t m_capacity = 0;
};

QString FieldText(const std::vector<std::string_view>& fields, int column)
{
    if (column < 1 || column > static_cast<int>(fields.size()))
        return {};
    const std::string_view f = fields[static_cast<std::size_t>(column - 1)];
    return QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size()));
}

void AppendNumber(std::string& out, const char* format, double value)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, value);
    if (n > 0)
        out.append(text, static_cast<std::size_t>(std::min<int>(n, static_cast<int>(sizeof text) - 1)));
}

} // namespace

bool ReadFieldNames(SWzdSettings& settings, QStringList& names)
{
    names.clear();
    CLineReader reader(settings.sourcePath);
    if (!reader.IsOpen())
        return false;
    std::string_view line, end;
    if (!reader.Next(line, end))
        return false;
    const std::string first(line);
    QString separator;
    if (settings.separatorChoice == 0) {
        std::string_view second;
        if (!reader.Next(second, end))
            return false;
        separator = batchtext::DetectSeparator(second);
        if (separator.isEmpty())
            return false;
    } else {
        separator = batchtext::SeparatorOfChoice(settings.separatorChoice);
    }
    settings.detectedSeparator = separator;
    const QByteArray delimiters = separator.toLatin1();
    std::vector<std::string_view> fields;
    batchtext::SplitFields(first, std::string_view(delimiters.constData(), delimiters.size()), fields);
    for (std::string_view f : fields)
        names << QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size()));
    return true;
}

std::vector<QStringList> ReadPreview(const SWzdSettings& settings, int limit)
{
    std::vector<QStringList> rows;
    CLineReader reader(settings.sourcePath);
    if (!reader.IsOpen())
        return rows;
    std::string_view line, end;
    if (settings.headers && !reader.Next(line, end))
        return rows;
    const QByteArray delimiters = settings.GetSeparator().toLatin1();
    std::vector<std::string_view> fields;
    while (static_cast<int>(rows.size()) < limit && reader.Next(line, end)) {
        batchtext::SplitFields(line, std::string_view(delimiters.constData(), delimiters.size()), fields);
        QStringList row{FieldText(fields, settings.xColumn), FieldText(fields, settings.yColumn)};
        if (settings.altitudeColumn > 0)
            row << FieldText(fields, settings.altitudeColumn);
        rows.push_back(row);
    }
    return rows;
}

EBatchEnd Run(const SBatchRun& run)
{
    const SWzdSettings& s = run.settings;
    if (run.status)
        run.status(QStringLiteral("Currently converting CSV file, please wait..."));
    CLineReader reader(s.sourcePath);
    if (!reader.IsOpen()) {
        run.error(QStringLiteral("Error during conversion: Failed to open input file."));
        return EBatchEnd::Failed;
    }
    const long long size = QFileInfo(s.sourcePath).size();
    // Written whole: dropped unfinished, the new file goes and a file that was there stays.
    CWholeFileDevice output(s.destinationPath);
    if (!output.Device()) {
        run.error(QStringLiteral("Error during conversion: Failed to open output file (%1).").arg(output.Error()));
        return EBatchEnd::Failed;
    }
    if (size == 0)
        return output.Finish() ? EBatchEnd::Completed : EBatchEnd::Failed;

    std::string out;
    out.reserve(1 << 17);
    auto flush = [&]() {
        if (output.Device()->write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()))
            return false;
        out.clear();
        return true;
    };

    std::string_view line, end;
    if (s.headers && reader.Next(line, end)) {
        out.append(line);
        out.append(end);
    }
    const QByteArray delimiters = s.GetSeparator().toLatin1();
    const std::string_view delims(delimiters.constData(), static_cast<std::size_t>(delimiters.size()));
    const char joiner = delimiters.isEmpty() ? ',' : delimiters.at(0);
    const char* xyFormat = s.destinationGrid != 0 ? "%3.3f" : "%3.8f";
    const bool gridSource = s.sourceGrid != 0;
    std::vector<std::string_view> fields;
    int last = -1;
    long long lineNumber = s.headers ? 1 : 0;

    auto fail = [&](const QString& text) {
        run.error(text);
        return EBatchEnd::Failed;
    };

    while (reader.Next(line, end)) {
        ++lineNumber;
        const bool goOn = run.keepGoing();
        if (size > 0)
            run.Progress(static_cast<int>(reader.Position() * 100 / size), last);

        batchtext::SplitFields(line, delims, fields);
        if (fields.empty()) {
            out.append(line);
            out.append(end);
        } else {
            const auto field = [&](int column) -> std::string_view {
                if (column < 1 || column > static_cast<int>(fields.size()))
                    return {};
                return fields[static_cast<std::size_t>(column - 1)];
            };
            double x = 0.0, y = 0.0, h = 0.0;
            bool ok = false;
            if (gridSource) {
                ok = batchtext::ParseNumber(field(s.xColumn), x) && batchtext::ParseNumber(field(s.yColumn), y);
            } else {
                bool okX = false, okY = false;
                x = batchtext::ParseCoordinateText(field(s.xColumn), s.format, okX);
                y = batchtext::ParseCoordinateText(field(s.yColumn), s.format, okY);
                ok = okX && okY;
            }
            const std::string_view heightField = field(s.altitudeColumn);
            const bool hasHeight = s.altitudeColumn > 0 && !heightField.empty();
            if (ok && hasHeight)
                ok = batchtext::ParseNumber(heightField, h);
            if (!ok)
                return fail(QStringLiteral("Error during conversion: line %1 holds no readable coordinates.")
                                .arg(lineNumber));
            if (!run.ConvertPoint(x, y, h))
                return fail(QStringLiteral("Error during conversion: the point of line %1 cannot be converted "
                                           "between the two systems.")
                                .arg(lineNumber));
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    out += joiner;
                const int column = static_cast<int>(i) + 1;
                if (column == s.xColumn)
                    AppendNumber(out, xyFormat, x);
                else if (column == s.yColumn)
                    AppendNumber(out, xyFormat, y);
                else if (column == s.altitudeColumn && hasHeight)
                    AppendNumber(out, "%3.3f", h);
                else
                    out.append(fields[i]);
            }
            out.append(end);
        }
        if (out.size() >= (1 << 16) && !flush())
            return fail(QStringLiteral("Error during conversion: Failed to write output file."));
        if (!goOn) {
            return EBatchEnd::Aborted;
        }
    }
    if (!flush() || !output.Finish()) {
        run.error(QStringLiteral("Error during conversion: Failed to write output file (%1).").arg(output.Error()));
        return EBatchEnd::Failed;
    }
    return EBatchEnd::Completed;
}

} // namespace textconversion
