#include "PositionDesk/TextConversion.h"
#include <QFile>
#include <cstdio>
#include <string>

#include "foundation/FieldSeparator.h"
#include "foundation/FileAscii.h"
#include "foundation/WholeFile.h"

namespace textconversion {

namespace {

// The lines of a source file, read through the one reader of text files (a byte-order mark,
// UTF-16 and Windows-1252 decoded), as UTF-8 of any length; the line end ("\n" or "\r\n") is
// cut off and given apart.
class CLineReader {
public:
    explicit CLineReader(const QString& path) : m_open(CFileAscii::ReadUtf8(path, m_source)) {}

    bool IsOpen() const { return m_open; }
    bool Next(std::string_view& line, std::string_view& end)
    {
        const QByteArray& text = m_source.text;
        if (m_position >= text.size())
            return false;
        qsizetype lf = text.indexOf('\n', m_position);
        const qsizetype next = lf < 0 ? text.size() : lf + 1;
        qsizetype body = lf < 0 ? text.size() : lf;
        if (body > m_position && text.at(body - 1) == '\r')
            --body;
        line = std::string_view(text.constData() + m_position, static_cast<std::size_t>(body - m_position));
        end = std::string_view(text.constData() + body, static_cast<std::size_t>(next - body));
        m_position = next;
        return true;
    }
    // How far the reading is, and of how much.
    long long Position() const { return m_position; }
    long long Size() const { return m_source.text.size(); }
    // The source's encoding: the converted file is written in it, with its mark.
    const CFileAscii::SUtf8Text& Source() const { return m_source; }

private:
    CFileAscii::SUtf8Text m_source;
    bool m_open = false;
    qsizetype m_position = 0;
};

QString FieldText(const std::vector<std::string_view>& fields, int column)
{
    if (column < 1 || column > static_cast<int>(fields.size()))
        return {};
    const std::string_view f = fields[static_cast<std::size_t>(column - 1)];
    return QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
}

// The fields of the data lines as a run reads them: split as the field page lists them, and read
// in the chosen columns.
class CDataFields {
public:
    explicit CDataFields(const SWzdSettings& settings) : m_settings(settings), m_split(settings.GetSplit().toLatin1()) {}
    CDataFields(const SWzdSettings& settings, char16_t split) : m_settings(settings), m_split(1, static_cast<char>(split)) {}

    // The line's fields; true when they read as a point (x, y and a height when its field is not
    // empty).
    bool Read(std::string_view line, std::vector<std::string_view>& fields, double& x, double& y, double& h,
              bool& hasHeight) const
    {
        batchtext::SplitFields(line, std::string_view(m_split.constData(), static_cast<std::size_t>(m_split.size())), fields);
        return Parse(fields, x, y, h, hasHeight);
    }

private:
    bool Parse(const std::vector<std::string_view>& fields, double& x, double& y, double& h, bool& hasHeight) const
    {
        const SWzdSettings& s = m_settings;
        const auto field = [&](int column) -> std::string_view {
            if (column < 1 || column > static_cast<int>(fields.size()))
                return {};
            return fields[static_cast<std::size_t>(column - 1)];
        };
        bool ok = false;
        if (s.sourceGrid != 0) {
            ok = batchtext::ParseNumber(field(s.xColumn), x) && batchtext::ParseNumber(field(s.yColumn), y);
        } else {
            bool okX = false, okY = false;
            x = batchtext::ParseCoordinateText(field(s.xColumn), s.format, okX);
            y = batchtext::ParseCoordinateText(field(s.yColumn), s.format, okY);
            ok = okX && okY;
        }
        const std::string_view heightField = field(s.altitudeColumn);
        hasHeight = s.altitudeColumn > 0 && !heightField.empty();
        if (ok && hasHeight)
            ok = batchtext::ParseNumber(heightField, h);
        return ok;
    }

    const SWzdSettings& m_settings;
    const QByteArray m_split;
};

// Calls visit(line) for every line of a UTF-8 text (without its line end) until it returns false.
template <class Visit>
void ForEachLine(const QByteArray& text, Visit&& visit)
{
    for (qsizetype from = 0; from < text.size();) {
        qsizetype lf = text.indexOf('\n', from);
        if (lf < 0)
            lf = text.size();
        qsizetype body = lf;
        if (body > from && text.at(body - 1) == '\r')
            --body;
        if (!visit(std::string_view(text.constData() + from, static_cast<std::size_t>(body - from))))
            return;
        from = lf + 1;
    }
}

// Autodetect split the source at TAB, and every line whose chosen columns read at TAB or at runs
// of TABs leaves one of them empty at its TABs: the TABs may only align the columns.
bool ColumnsLeftEmpty(const SWzdSettings& s, const QByteArray& text)
{
    if (s.separatorChoice != 0 || s.detectedTabRuns || s.detectedSeparator != QLatin1String("\t"))
        return false;
    const fieldseparator::STabSplit decided = fieldseparator::DecideTabSplit(
        [&text](auto&& visit) { ForEachLine(text, visit); },
        [&s](std::string_view line, char16_t split) {
            std::vector<std::string_view> fields;
            double x = 0.0, y = 0.0, h = 0.0;
            bool hasHeight = false;
            return CDataFields(s, split).Read(line, fields, x, y, h, hasHeight);
        });
    return decided.columnsLeftEmpty;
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
    settings.splitNote.clear();
    CLineReader reader(settings.sourcePath);
    if (!reader.IsOpen())
        return false;
    std::string_view first, end;
    if (!reader.Next(first, end))
        return false;
    // Every line of the source, in turn, for Autodetect.
    const auto forEachLine = [&reader](auto&& visit) { ForEachLine(reader.Source().text, visit); };
    QString separator;
    bool tabRuns = false;
    if (settings.separatorChoice == 0) {
        // The first line that reads as coordinates decides (column names and blank lines above
        // it do not); when none does, the first candidate the second line holds.
        std::string_view second;
        int number = 0;
        forEachLine([&](std::string_view line) {
            if (++number == 2)
                second = line;
            separator = batchtext::DetectSeparator(line);
            return separator.isEmpty();
        });
        if (separator.isEmpty()) {
            const char16_t likely =
                fieldseparator::FirstInLine(QString::fromUtf8(second.data(), static_cast<qsizetype>(second.size())));
            if (likely == 0)
                return false;
            separator = QString(QChar(likely));
        }
        // Where a TAB stands in its lines, the lines that hold two coordinates (the columns are
        // not chosen yet) tell whether its TABs split the text (a TSV) or align its columns
        // (split at runs of TABs), for every line; a TAB found is still the one written between
        // the fields.
        const fieldseparator::STabSplit decided = fieldseparator::DecideTabSplit(
            forEachLine, [](std::string_view text, char16_t c) { return batchtext::SplitsIntoCoordinates(text, static_cast<char>(c)); });
        const char16_t kept = fieldseparator::Kept(separator.at(0).unicode(), decided.split);
        tabRuns = kept == fieldseparator::kTabRuns;
        separator = QString(QChar(tabRuns ? u'\t' : kept));
        if (tabRuns)
            settings.splitNote = fieldseparator::AlignedNote() + QLatin1Char('.');
    } else {
        separator = batchtext::SeparatorOfChoice(settings.separatorChoice);
    }
    settings.detectedSeparator = separator;
    settings.detectedTabRuns = tabRuns;
    const QByteArray split = settings.GetSplit().toLatin1();
    std::vector<std::string_view> fields;
    batchtext::SplitFields(first, std::string_view(split.constData(), static_cast<std::size_t>(split.size())), fields);
    for (std::string_view f : fields)
        names << QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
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
    const CDataFields data(settings);
    std::vector<std::string_view> fields;
    while (static_cast<int>(rows.size()) < limit && reader.Next(line, end)) {
        double x = 0.0, y = 0.0, h = 0.0;
        bool hasHeight = false;
        data.Read(line, fields, x, y, h, hasHeight);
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
    const long long size = reader.Size();
    // Written whole: dropped unfinished, the new file goes and a file that was there stays.
    CWholeFileDevice output(s.destinationPath);
    if (!output.Device()) {
        run.error(QStringLiteral("Error during conversion: Failed to open output file (%1).").arg(output.Error()));
        return EBatchEnd::Failed;
    }
    if (size == 0)
        return output.Finish() ? EBatchEnd::Completed : EBatchEnd::Failed;

    // The new file has the encoding and the mark of the source, so that the program that wrote
    // the source reads it alike.
    QByteArray mark = CFileAscii::Mark(reader.Source().encoding);
    std::string out;
    out.reserve(1 << 17);
    auto flush = [&]() {
        const QByteArrayView text(out.data(), static_cast<qsizetype>(out.size()));
        const QByteArray bytes = mark + CFileAscii::EncodeLike(reader.Source(), text);
        if (output.Device()->write(bytes) != bytes.size())
            return false;
        mark.clear();
        out.clear();
        return true;
    };

    std::string_view line, end;
    if (s.headers && reader.Next(line, end)) {
        out.append(line);
        out.append(end);
    }
    const QByteArray delimiters = s.GetSplit().toLatin1();
    const std::string_view delims(delimiters.constData(), static_cast<std::size_t>(delimiters.size()));
    const QByteArray separator = s.GetSeparator().toLatin1();
    const char joiner = separator.isEmpty() ? ',' : separator.at(0);
    const char* xyFormat = s.destinationGrid != 0 ? "%3.3f" : "%3.8f";
    std::vector<std::string_view> fields;
    int last = -1;
    long long lineNumber = s.headers ? 1 : 0;
    // A line split at its blanks is written with one separator between its fields.
    const CDataFields data(s);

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
            double x = 0.0, y = 0.0, h = 0.0;
            bool hasHeight = false;
            const bool ok = data.Read(line, fields, x, y, h, hasHeight);
            if (!ok)
                return fail(QStringLiteral("Error during conversion: line %1 holds no readable coordinates.%2")
                                .arg(lineNumber)
                                .arg(ColumnsLeftEmpty(s, reader.Source().text)
                                         ? QStringLiteral(" Every line leaves a chosen column empty between its TABs; if "
                                                          "the file's TABs only align its columns, choose 'Space "
                                                          "Separated'.")
                                         : QString()));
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
