#include "formats/FileAsciiImport.h"

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/FieldSeparator.h"
#include "foundation/FileAscii.h"
#include "foundation/HelperText.h"

#include <string>

namespace {

// The longest line read; longer lines are no point lines and are passed over.
constexpr qsizetype kAsciiLineMax = 2047;

// The locale of a name such as "en-US", "de_DE" or "C"; false for a name no locale has.
bool LocaleOfName(const QString& name, QLocale& out)
{
    const QString n = name.isEmpty() ? QStringLiteral("en-US") : name;
    if (n.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0 || n == QLatin1String("POSIX")) {
        out = QLocale::c();
        return true;
    }
    QLocale locale(n);
    if (locale.language() == QLocale::C)
        return false;
    out = locale;
    return true;
}

} // namespace

bool CFileAsciiImport::FieldNumber(const QString& field, double& value) const
{
    // The field in the one checked reading of numbers: the locale's minus and decimal separator
    // become '-' and '.', anything else beyond ASCII makes it no number.
    const QString minus = m_locale.negativeSign();
    const QString point = m_locale.decimalPoint();
    const bool asciiPoint = point.size() == 1 && point.at(0).unicode() < 0x80;
    const char decimal = asciiPoint ? static_cast<char>(point.at(0).unicode()) : '.';
    QString text = field;
    if (minus != QLatin1String("-"))
        text.replace(minus, QLatin1String("-"));
    if (!asciiPoint && !point.isEmpty())
        text.replace(point, QLatin1String("."));
    std::string narrow;
    narrow.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
        narrow += static_cast<char>(c.unicode());
    }
    return ReadLocaleNumber(narrow, decimal, value);
}

bool CFileAsciiImport::ReadCoordinate(const QString& field, bool isX, double& value, QString& why) const
{
    if (settings.coordinateFormat != 0) {
        // Degrees and minutes (and seconds) through the one reader of angle texts.
        QString text = field;
        const QString point = m_locale.decimalPoint();
        if (point != QLatin1String("."))
            text.replace(point, QLatin1String("."));
        QString reason;
        if (!ReadAngleText(text, settings.coordinateFormat, isX, value, &reason)) {
            why = QStringLiteral("with a %1 that is no angle (%2)")
                      .arg(isX ? QStringLiteral("longitude") : QStringLiteral("latitude"), reason);
            return false;
        }
        return true;
    }
    // Decimal degrees: a plain number of the locale as it is (an exponent included; its place is
    // checked with the line's), else through the same reader of angle texts: a sign or one
    // hemisphere letter (W or S, in either case, for the west and the south) before or after the
    // number covers it, a degree sign after it is part of it. The locale's minus and decimal
    // separator become '-' and '.'; with a separator other than a point, a point makes it no
    // number of the locale.
    if (FieldNumber(field, value))
        return true;
    const QString noNumber =
        QStringLiteral("with a %1 that is no number").arg(isX ? QStringLiteral("longitude") : QStringLiteral("latitude"));
    QString text = field;
    const QString minus = m_locale.negativeSign();
    const QString point = m_locale.decimalPoint();
    if (minus != QLatin1String("-"))
        text.replace(minus, QLatin1String("-"));
    if (point != QLatin1String(".")) {
        if (text.contains(QLatin1Char('.'))) {
            why = noNumber;
            return false;
        }
        text.replace(point, QLatin1String("."));
    }
    QString reason;
    if (!ReadAngleText(text, LATLON_DEGREES, isX, value, &reason)) {
        // A number beyond 90 or 180 degrees is told as a plain one is: at no place on earth.
        why = reason.startsWith(QLatin1String("beyond"))
                  ? QStringLiteral("at no place on earth (latitude beyond 90 or longitude beyond 180 degrees)")
                  : noNumber;
        return false;
    }
    return true;
}

bool CFileAsciiImport::Import(const QString& path, CRawDataFile* file)
{
    if (!file || path.isEmpty())
        return false;
    if (!Load(path) || m_points.empty())
        return false;
    double t = static_cast<double>(settings.startDate);
    for (const Point& p : m_points) {
        auto* depth = new CRawDataDepth();
        depth->depthHi = p.z + settings.draft;
        depth->flags = 0x2;
        depth->time = t;
        auto* position = new CRawDataPosition();
        position->longitude = p.x;
        position->latitude = p.y;
        position->flags = 0x1;
        position->time = t;
        file->AddRecord(depth);
        file->AddRecord(position);
        t += settings.timeStep;
    }
    return true;
}

bool CFileAsciiImport::Load(const QString& path)
{
    m_points.clear();
    m_error.clear();
    CFileAscii in;
    if (!in.Open(path)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] The selected file could not be opened, it is inaccessible, doesn't exist or doesn't "
                  "contain any data: [%s].",
                  qUtf8Printable(path));
        m_error = QStringLiteral("The file could not be read: %1.").arg(in.OpenError());
        return false;
    }
    return ApplySettings() && ReadPoints(in.GetText());
}

bool CFileAsciiImport::ApplySettings()
{
    if (!LocaleOfName(settings.localeName, m_locale)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. The selected locale [%s] could not be find on "
                  "this system.",
                  qUtf8Printable(settings.localeName));
        m_error = QStringLiteral("The selected locale [%1] could not be find on this system.").arg(settings.localeName);
        return false;
    }
    if (settings.coordinateFormat > 2) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. An invalid coordinate format has been "
                  "selected: [%d].",
                  static_cast<int>(settings.coordinateFormat));
        m_error = QStringLiteral("An invalid coordinate format has been selected: [%1].")
                      .arg(static_cast<int>(settings.coordinateFormat));
        return false;
    }
    m_separator = QChar(settings.separator);
    if (settings.separator == 0) {
        m_separator = QLatin1Char('?');
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[ASCII-Import] No separator character was selected, defaulting to auto-detect.");
    }
    if (settings.draft < 0.0) {
        settings.draft = 0.0;
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[ASCII-Import] An invalid draft was supplied (negative value), defaulting tot 0.0.");
    }
    return true;
}

bool CFileAsciiImport::ReadPoints(const QString& text)
{
    m_error.clear();
    if (text.isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. The file seems to be empty, or reading from "
                  "file failed.");
        m_error = QStringLiteral("The file seems to be empty, or reading from file failed.");
        return false;
    }
    const qsizetype size = text.size();
    qsizetype at = 0;
    int skipped = 0;
    m_refusals = SReadRefusals();
    m_refusals.records = QStringLiteral("lines");
    qsizetype nextReport = 1 << 16;
    // Auto decides the separator on the first line that gives a point; how TABs split the text on
    // every data line of it (the lines skipped and overlong ones are none), for every line.
    fieldseparator::STabSplit decided;
    const bool automatic = m_separator == QLatin1Char('?');
    if (automatic) {
        const auto forEachLine = [&](auto&& visit) {
            int line = 0;
            for (qsizetype from = 0; from < size;) {
                qsizetype lf = text.indexOf(QLatin1Char('\n'), from);
                if (lf < 0)
                    lf = size;
                QStringView view = QStringView(text).mid(from, lf - from);
                from = lf + 1;
                if (line++ < settings.linesToSkip)
                    continue;
                if (view.endsWith(QLatin1Char('\r')))
                    view.chop(1);
                if (view.size() <= kAsciiLineMax && !visit(view))
                    return;
            }
        };
        Point point;
        QString why;
        decided = fieldseparator::DecideTabSplit(forEachLine, [&](QStringView line, char16_t separator) {
            return ReadLine(line.toString(), QChar(separator), point, why);
        });
    }
    const char16_t tabSplit = decided.split;
    while (at < size) {
        qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
        if (lf < 0)
            lf = size;
        qsizetype length = lf - at;
        const qsizetype start = at;
        at = lf + 1;
        if (m_progress && at >= nextReport) {
            nextReport = at + (1 << 16);
            if (!m_progress->Report(static_cast<double>(at) / static_cast<double>(size)))
                return false;
        }
        if (skipped < settings.linesToSkip) {
            ++skipped;
            continue;
        }
        if (length > 0 && text[start + length - 1] == QLatin1Char('\r'))
            --length;
        if (length > kAsciiLineMax) {
            m_refusals.Refuse(QStringLiteral("longer than %1 characters").arg(kAsciiLineMax));
            continue;
        }
        const QString line = text.mid(start, length);
        Point point;
        QString why;
        bool read = false;
        const auto reads = [&](char16_t candidate) { return ReadLine(line, QChar(candidate), point, why); };
        if (m_separator == QLatin1Char('?')) {
            // Auto: the separator that splits the line into fields that read; the first line that
            // gives a point so fixes it for the rest of the file. A line before it that gives none
            // is refused for the reason the separator it most likely means gives.
            const char16_t found = fieldseparator::FirstThatReads(line, reads);
            if (found != 0) {
                m_separator = QChar(fieldseparator::Kept(found, tabSplit));
                read = ReadLine(line, m_separator, point, why);
            } else if (const char16_t likely = fieldseparator::FirstInLine(line); likely != 0) {
                ReadLine(line, QChar(fieldseparator::Kept(likely, tabSplit)), point, why);
            } else if (!line.trimmed().isEmpty()) {
                why = QStringLiteral("without a field separator (TAB, \";\", \",\", \"|\" or a blank)");
            }
        } else {
            read = ReadLine(line, m_separator, point, why);
        }
        if (read)
            m_points.push_back(point);
        else if (!why.isEmpty())
            m_refusals.Refuse(why);
    }
    // The split Auto took is told where the surveyor may have meant another.
    const char16_t used = m_separator.unicode();
    if (automatic && (decided.split == fieldseparator::kTabRuns ? used == fieldseparator::kTabRuns
                                                                 : decided.columnsLeftEmpty && (used == u'\t' || used == u'?')))
        m_refusals.note = fieldseparator::NoteOf(decided);
    if (!m_refusals.Told().isEmpty())
        WriteLogF(GetTimeSeconds(), m_points.empty() ? LOG_ERROR : LOG_WARNING, "Processing",
                  "[ASCII-Import] %d point(s) read; %s.", static_cast<int>(m_points.size()),
                  qUtf8Printable(m_refusals.Told()));
    if (m_points.empty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. Failed to parse coordinates, please check "
                  "your import settings.");
        m_error = QStringLiteral("No line gave a point (%1); please check the import settings.")
                      .arg(m_refusals.NothingRead());
        return false;
    }
    return true;
}

bool CFileAsciiImport::ReadLine(const QString& line, QChar separator, Point& point, QString& why) const
{
    why.clear();
    // Every separator ends a field, so an empty field keeps its column (only blanks and runs of
    // TABs align them).
    QStringList fields;
    fieldseparator::SplitFields(QStringView(line), separator.unicode(), [&](qsizetype begin, qsizetype end) {
        fields.push_back(line.mid(begin, end - begin).trimmed());
    });
    // A line of nothing but separators and blanks holds no record.
    bool blank = true;
    for (const QString& f : fields)
        blank = blank && f.isEmpty();
    if (blank)
        return false;
    // An empty field is no value: the line is refused as one without it.
    const auto field = [&](int column) -> const QString* {
        return column >= 1 && column <= fields.size() && !fields[column - 1].isEmpty() ? &fields[column - 1]
                                                                                        : nullptr;
    };
    // Every line gives its own point: a field missing, or one that does not read, refuses the
    // line (no value of the line before, no position at 0, no depth of 0).
    const QString* fx = field(settings.xColumn);
    const QString* fy = field(settings.yColumn);
    const QString* fz = field(settings.zColumn);
    if (!fx || !fy || !fz) {
        why = QStringLiteral("without a %1 field")
                  .arg(!fx   ? QStringLiteral("longitude")
                       : !fy ? QStringLiteral("latitude")
                             : QStringLiteral("depth"));
        return false;
    }
    Point read;
    if (!ReadCoordinate(*fx, true, read.x, why) || !ReadCoordinate(*fy, false, read.y, why))
        return false;
    if (SReadRefusals place; !place.AcceptPosition(read.y, read.x)) {
        why = place.reasons.front().text;
        return false;
    }
    if (!FieldNumber(*fz, read.z)) {
        why = QStringLiteral("with a depth that is no number");
        return false;
    }
    point = read;
    return true;
}
