#include "map/readers/FileGpx.h"

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/ReadRefusals.h"
#include "foundation/Utf16.h"
#include "project/Waypoints.h"

namespace {

// Reads an attribute as a decimal number; ok is cleared when it is missing or unreadable.
double GpxNumber(const SaxAttributes& attributes, const QString& name, bool& ok)
{
    bool read = false;
    const double value = attributes.value(name).trimmed().toDouble(&read);
    ok = ok && read;
    return read ? value : 0.0;
}

// A name as the writer takes element text, a C string of UTF-8: a NUL would end it and a lone
// surrogate has no UTF-8, so both go as U+FFFD, as the writer writes every other character XML
// cannot hold.
QByteArray GpxName(const QString& name)
{
    QString text;
    text.reserve(name.size());
    ForEachCharacter(name, [&text](char32_t c) {
        if (c == 0 || QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        text += QChar::fromUcs4(c);
    });
    return text.toUtf8();
}

} // namespace

CFileGpx::CFileGpx() = default;

// The route owns its waypoints.
CFileGpx::~CFileGpx() = default;

int CFileGpx::Load(const QString& path, CRoute* route, SReadRefusals* refusals)
{
    SReadRefusals own;
    m_refusals = refusals ? refusals : &own;
    m_reportErrors = !refusals;
    m_refusals->records = QStringLiteral("GPX route points (rtept)");
    int result = -1;
    if (!path.isEmpty() && route) {
        m_route = route;
        m_path = path;
        m_waypoint = nullptr;
        m_state = 0;
        result = Parse(path);
        m_waypoint = nullptr;
        // A parse that stopped without an XML error could not open the file.
        if (result != 0 && m_refusals->fileFault.isEmpty())
            m_refusals->fileFault = QStringLiteral("it cannot be opened");
    }
    m_refusals = nullptr;
    return result;
}

void CFileGpx::OnStartElement(const QString& name, SaxAttributes attributes)
{
    m_element = name;
    if (name == QLatin1StringView("gpx")) {
        m_state = 1;
    } else if (name == QLatin1StringView("rte")) {
        m_state = 4;
    } else if (name == QLatin1StringView("rtept")) {
        // Named by its "name" element only; every point of the file at a place on earth is kept.
        bool ok = true;
        const double longitude = GpxNumber(attributes, QStringLiteral("lon"), ok);
        const double latitude = GpxNumber(attributes, QStringLiteral("lat"), ok);
        m_waypoint = nullptr;
        SReadRefusals scratch;
        SReadRefusals& told = m_refusals ? *m_refusals : scratch;
        if (!ok)
            told.Refuse(QStringLiteral("without a lat and lon that are numbers"));
        else if (told.AcceptPosition(latitude, longitude) && m_route)
            m_waypoint = m_route->AddFromFile(QString());
        if (m_waypoint) {
            m_waypoint->longitude = longitude;
            m_waypoint->latitude = latitude;
        }
        m_state = 5;
    }
}

void CFileGpx::OnCharacters(const QString& text)
{
    if (m_state == 5 && m_waypoint && m_element == QLatin1StringView("name"))
        m_waypoint->name += text;
}

void CFileGpx::OnEndElement(const QString& name)
{
    m_element = name;
    if (name == QLatin1StringView("rtept")) {
        m_waypoint = nullptr;
        m_state = 4;
    }
}

void CFileGpx::OnError(const QString& message, int line, int column, int code)
{
    // The caller that takes the refusals tells the user; the error is reported here otherwise.
    if (m_refusals && m_refusals->fileFault.isEmpty())
        m_refusals->fileFault =
            QStringLiteral("it is no well-formed XML (line %1, column %2: %3)").arg(line).arg(column).arg(message);
    if (!m_reportErrors)
        return;
    AppServices().ReportError(9, 0, FormatText("ErrorCode = 0x%08X, Line = %ld, Column = %ld [%s] in [%s]", static_cast<unsigned>(code),
                                               static_cast<long>(line), static_cast<long>(column), qUtf8Printable(message),
                                               qUtf8Printable(m_path)));
}

int CFileGpx::WriteRoute(const QString& path, CRoute* route, QString* why)
{
    if (path.isEmpty() || !route)
        return -1;
    ResetIndent();
    if (OpenFile(path) != 0)
        return WriteFailed(path, why);
    WriteDeclaration(QStringLiteral("UTF-8"));
    SaxAttributes gpx;
    gpx.insert(QStringLiteral("creator"), QStringLiteral("Tervaloquine Bathovista"));
    gpx.insert(QStringLiteral("version"), QStringLiteral("1.1"));
    gpx.insert(QStringLiteral("xmlns"), QStringLiteral("http://www.topografix.com/GPX/1/1"));
    WriteStartElementAttributes(QStringLiteral("gpx"), gpx);
    WriteStartElement(QStringLiteral("rte"));
    WriteElement(QStringLiteral("name"), "%s", "Active Bathovista Route");
    for (const CWaypoint* waypoint : route->Elements()) {
        SaxAttributes point;
        point.insert(QStringLiteral("lat"), QString::asprintf("%.8lf", waypoint->latitude));
        point.insert(QStringLiteral("lon"), QString::asprintf("%.8lf", waypoint->longitude));
        WriteStartElementAttributes(QStringLiteral("rtept"), point);
        WriteElement(QStringLiteral("ele"), "%.2lf", 0.0);
        WriteElement(QStringLiteral("name"), "%s", GpxName(waypoint->name).constData());
        WriteElement(QStringLiteral("type"), "%s", "Waypoint");
        WriteEndElement(QStringLiteral("rtept"));
    }
    WriteEndElement(QStringLiteral("rte"));
    WriteEndElement(QStringLiteral("gpx"));
    return CloseFile() == 0 ? 0 : WriteFailed(path, why);
}

int CFileGpx::WriteFailed(const QString& path, QString* why)
{
    if (why) {
        *why = WriteError();
        return -1;
    }
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                 QStringLiteral("[GPX] The route could not be written to [%1] (%2); a file that was there is left as it was.")
                     .arg(path, WriteError()));
    return -1;
}
