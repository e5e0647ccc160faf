/*
 * Reads and writes the project file as XML. Load checks the file, then Read drives the SAX
 * callbacks: a start tag creates a pending object and sets m_state, the text fills its fields, and
 * the end tag hands it to its list. ApplyView sets the map system and the view once the whole file
 * is read; a file that cannot be read is replaced by its backup. Save and SaveCollection both go
 * through Write, which completes a temporary file, puts it in place and then renews the backup.
 * BindCollections has to run before either direction, because all of it works on the copied
 * pointers in m_objects.
 */
#include "project/FileProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BathovistaVersion.h"
#include "foundation/AppServices.h"
#include "foundation/DamagedCopy.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "platform/Clock.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/ProjectCollection.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Tides.h"
#include "project/Waypoints.h"

namespace {

// Shared by every CFileProject and empty until SetProjectObjects is called; BindCollections takes
// a copy for each load or save.
SProjectObjects g_objects;

double Now()
{
    // Milliseconds to seconds with the fraction kept: 1500 gives 1.5.
    return static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0;
}

void Log(int level, const QString& text)
{
    WriteLogText(Now(), level, QStringLiteral("Processing"), text);
}

// The text without white space at either end as bytes in buffer when it is short and ASCII (as
// numbers are); false otherwise.
bool ShortAscii(QStringView text, char (&buffer)[64], const char*& begin, const char*& end)
{
    // White space is cut before the length is tested, so padding around a number does not push it
    // off the fast path.
    const QChar* p = text.data();
    const QChar* q = p + text.size();
    while (p < q && p->isSpace())
        ++p;
    while (q > p && q[-1].isSpace())
        --q;
    // At most 63 characters pass. No terminating zero is written: the text ends at end, and both
    // pointers are good only as long as the caller's buffer.
    if (q - p >= static_cast<std::ptrdiff_t>(sizeof buffer))
        return false;
    char* out = buffer;
    for (; p < q; ++p) {
        const char16_t c = p->unicode();
        if (c >= 0x80)
            return false;
        *out++ = static_cast<char>(c);
    }
    begin = buffer;
    end = out;
    return true;
}

// Longest valid prefix; empty or malformed text reads as 0.
long ToLong(QStringView text)
{
    char buffer[64];
    const char *p = nullptr, *end = nullptr;
    if (ShortAscii(text, buffer, p, end)) {
        // Plain digits with an optional minus, too few to overflow.
        const char* s = p + (p < end && *p == '-' ? 1 : 0);
        long v = 0;
        const char* d = s;
        while (d < end && d - s < 18 && static_cast<unsigned>(*d - '0') < 10)
            v = v * 10 + (*d++ - '0');
        // Accepts a run of 1 to 17 digits, whatever follows it: "12abc" gives 12 and "-7" gives
        // -7. No digit at the start, a plus sign or a longer run goes on to strtol below.
        if (d > s && d - s < 18 && (d == end || static_cast<unsigned>(*d - '0') >= 10))
            return s > p ? -v : v;
    }
    const QByteArray b = text.trimmed().toLatin1();
    return std::strtol(b.constData(), nullptr, 10);
}
// A negative number is read as signed and then converted, so "-1" cut to 32 bits by the caller is
// 0xFFFFFFFF. Text without a number gives 0. The base is 16 for cell colours and 10 for the
// one-byte codes.
unsigned long ToUnsigned(QStringView text, int base)
{
    const QByteArray b = text.trimmed().toLatin1();
    if (b.startsWith('-'))
        return static_cast<unsigned long>(std::strtol(b.constData(), nullptr, base));
    return std::strtoul(b.constData(), nullptr, base);
}
// Plain decimals take the quick parser; whatever it declines goes to StrToDoubleC as a
// zero-terminated copy.
double ToDouble(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const char16_t* p = trimmed.utf16();
    double v = 0.0;
    if (ParsePlainDecimal(p, p + trimmed.size(), v))
        return v;
    return StrToDoubleC(trimmed.toLatin1().constData());
}
// Flags are numbers in the file: "1" is true, while "0", an empty text and a word such as "true"
// are false, because ToLong reads a text without digits as 0.
bool ToFlag(QStringView text)
{
    return ToLong(text) != 0;
}

// The elements the reader acts on, named once per event instead of by a chain of comparisons.
enum class EProjectElement {
    // Other covers the names that start or end nothing here, such as vertices, items or folders,
    // and the ones that only carry a value, such as lat; OnCharacters tells those apart by
    // m_element.
    Other, Vertex, Layers, Layer, Route, Comment, Waypoint, Cell, RoutePoint, Area, Section, Options,
    CurrentView, Projection, Profile, Soundings, RawFiles, Waypoints, Routes, Comments, Areas, Sections,
    Cells, Item, Colors, ColorSet, Color
};

// Sorts by length first and then compares only the few names of that length. Each candidate must
// stand under the case of its own length, since the comparison reads as many units as the name
// has. Upper and lower case differ: "routePoint" is found, "routepoint" is Other.
EProjectElement ProjectElementOf(QStringView name)
{
    using E = EProjectElement;
    // The size is the case's; only the units are compared.
    const auto is = [name](QStringView candidate) {
        return std::memcmp(name.utf16(), candidate.utf16(), static_cast<std::size_t>(name.size()) * 2) == 0;
    };
    switch (name.size()) {
    case 4:
        return is(u"area") ? E::Area : is(u"cell") ? E::Cell : is(u"item") ? E::Item : E::Other;
    case 5:
        return is(u"layer") ? E::Layer : is(u"route") ? E::Route : is(u"areas") ? E::Areas
            : is(u"cells") ? E::Cells : is(u"color") ? E::Color : E::Other;
    case 6:
        return is(u"vertex") ? E::Vertex : is(u"layers") ? E::Layers : is(u"routes") ? E::Routes
            : is(u"colors") ? E::Colors : E::Other;
    case 7:
        return is(u"comment") ? E::Comment : is(u"section") ? E::Section : is(u"options") ? E::Options
            : is(u"profile") ? E::Profile : E::Other;
    case 8:
        return is(u"waypoint") ? E::Waypoint : is(u"comments") ? E::Comments : is(u"sections") ? E::Sections
            : is(u"rawfiles") ? E::RawFiles : is(u"colorset") ? E::ColorSet : E::Other;
    case 9:
        return is(u"waypoints") ? E::Waypoints : is(u"soundings") ? E::Soundings : E::Other;
    case 10:
        return is(u"routePoint") ? E::RoutePoint : is(u"projection") ? E::Projection : E::Other;
    case 11:
        return is(u"currentview") ? E::CurrentView : E::Other;
    default:
        return E::Other;
    }
}

// For the "%s" arguments of the writer. The bytes live until the end of the full expression, so
// constData() may be passed straight into a call but not kept.
QByteArray U(const QString& text)
{
    return text.toUtf8();
}

// "%.<decimals>lf" of the value, as printf writes it.
QString FixedText(double value, int decimals)
{
    char buffer[kFixedTextMax];
    const char* end = FormatFixedC(buffer, value, decimals);
    return QString::fromLatin1(buffer, end - buffer);
}

// The text after the last separator (either kind, so that paths written on Windows resolve too).
QString FileNameOf(const QString& path)
{
    // A separator that does not occur gives -1, so the larger index is the last separator of
    // either kind: C:\Maps\a.tif gives a.tif. A path that ends in a separator gives an empty name.
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? path : path.mid(i + 1);
}

// "ErrorCode = 0x00000003, Line = 12, Column = 5 [message]": a parse error and where it is.
QString ParseErrorText(const QString& message, int line, int column, int code)
{
    return QString::asprintf("ErrorCode = 0x%08X, Line = %ld, Column = %ld [", static_cast<unsigned>(code),
                             static_cast<long>(line), static_cast<long>(column))
        + message + QLatin1Char(']');
}

// A file read only to see whether it parses: nothing is built, the first error is kept.
class CParseCheck : public CFileSax {
public:
    QString error;

protected:
    void OnStartElementView(QStringView, const CSaxAttributeViews&) override {}
    void OnEndElementView(QStringView) override {}
    void OnError(const QString& message, int line, int column, int code) override
    {
        if (error.isEmpty())
            error = ParseErrorText(message, line, column, code);
    }
};

// Why the file cannot be read as a project file; empty when it is complete and parses.
QString WhyUnreadable(const QString& file)
{
    // The tests run from the plainest reason to the most detailed, and the first that applies is
    // returned.
    if (!QFileInfo::exists(file))
        return QStringLiteral("it does not exist");
    if (GetFileSizeByName(file) == 0)
        return QStringLiteral("it is empty");
    CParseCheck check;
    const int parsed = check.Parse(file);
    // Looked at before the return value, because the parser's message with its line and column
    // says more than a failed call.
    if (!check.error.isEmpty())
        return check.error;
    if (parsed != 0)
        return QStringLiteral("it cannot be opened");
    // A file can parse without an error and still be no project, for instance when its root
    // element has another name.
    if (!CFileProject::IsComplete(file))
        return QStringLiteral("it has no project end tag");
    return QString();
}

} // namespace

// What a read changes besides adding to the lists.
struct CFileProject::SBeforeRead {
    // Load fills this before the first Read and UndoRead puts it back. A setting that the
    // callbacks come to change while parsing needs a field here, a line in Load and a line in
    // UndoRead.
    SProjectOptions options;
    CCoordSys map;
    uint8_t showMaps = 1, showGrids = 1, showSideScan = 1;
    bool comments = true, waypoints = true, routes = true, areas = true, sections = true, soundings = true;
    uint8_t sectionMode = 0;
    int16_t cellUnits = 0;
    uint8_t rawFiles = 1;
};

// Copies the set of pointers, and null empties it. A CFileProject that has already bound its
// objects keeps its own copy until its next load or save.
void SetProjectObjects(const SProjectObjects* objects)
{
    g_objects = objects ? *objects : SProjectObjects{};
}

const SProjectObjects& GetProjectObjects()
{
    return g_objects;
}

CFileProject::CFileProject() = default;

CFileProject::~CFileProject()
{
    ClearPending();
}

// Deletes the objects whose end tag was not reached. Objects handed to a list have had their
// pointer set to null in OnEndElementView, so they are not deleted here. The pointers are cleared
// because this runs after each Read and again in the destructor.
void CFileProject::ClearPending()
{
    delete m_layer;
    delete m_comment;
    delete m_waypoint;
    delete m_route;
    delete m_area;
    delete m_section;
    delete m_cell;
    m_layer = nullptr;
    m_comment = nullptr;
    m_waypoint = nullptr;
    m_route = nullptr;
    m_area = nullptr;
    m_section = nullptr;
    m_cell = nullptr;
}

bool CFileProject::BindCollections()
{
    m_objects = g_objects;
    const SProjectObjects& o = m_objects;
    // cfg and viewPort are not required here: Load asks for them itself, and WriteBody leaves out
    // the projection or the view when they are null.
    m_bound = o.layers && o.colorSets && o.comments && o.waypoints && o.routes && o.areas && o.sections && o.cells
              && o.options && o.rawFilesVisible && o.soundings;
    return m_bound;
}

// The backup has the same name in a Backups folder beside the project: /p/Job/a.xml gives
// /p/Job/Backups/a.xml.
QString CFileProject::GetBackupPath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/Backups/") + info.fileName();
}

// A plain search for the end tag, without parsing: a file cut off while it was written lacks it.
// It does not tell whether the rest is well formed; Read or WhyUnreadable finds that out.
bool CFileProject::IsComplete(const QString& path)
{
    if (path.isEmpty() || GetFileSizeByName(path) == 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Searched in blocks that overlap by the length of the tag, so no line length matters.
    static const QByteArray tag("</project>");
    QByteArray carry;
    while (!file.atEnd()) {
        QByteArray block = file.read(1 << 16);
        // A read that returns nothing before the end would otherwise keep the loop going for ever.
        if (block.isEmpty())
            break;
        block.prepend(carry);
        if (block.contains(tag))
            return true;
        // Keeps 9 bytes, one less than the 10 of the tag. If a block ends in "</proj" and the next
        // begins with "ect>", the two meet in the next search.
        carry = block.right(tag.size() - 1);
    }
    return false;
}

// Finds the file that a layer entry of the project means. The result is filled in each case: with
// the first place where the file exists, or with a path that names where it was looked for.
// Without a file name or a project path the entry is returned unchanged.
void CFileProject::ResolveFolders(const QString& path, QString& result) const
{
    result = path;
    const QString name = FileNameOf(path);
    if (name.isEmpty() || m_projectPath.isEmpty())
        return;
    // The folder is taken whole: a project named relative to where the program started is read
    // from there once, while it is being opened, and its entries from the folder found then.
    const QString folder = AppendBackslash(QFileInfo(m_projectPath).absolutePath());
    // A relative entry is read against the project's folder (one that climbs out of it names a
    // map kept beside the project), then its Maps folder; never against wherever the program
    // happens to run.
    const bool relative = !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('\\')) &&
                          !(path.size() > 1 && path.at(1) == QLatin1Char(':'));
    // An absolute path that exists is taken as it is. One that does not exist is searched for by
    // its bare name in the project's folders below, so C:\Old\a.tif can be found as Maps/a.tif
    // beside the project.
    if (!relative && FileExists(path))
        return;
    QString lookedFor = path;
    if (relative) {
        // Backslashes become slashes so that cleanPath can resolve the steps: with the project
        // folder /p/Job/ the entry ..\Charts\a.tif gives /p/Charts/a.tif first and
        // /p/Job/Charts/a.tif second, the latter by way of Maps.
        const QString entry = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        lookedFor = QDir::cleanPath(folder + entry);
        for (const QString& candidate : {lookedFor, QDir::cleanPath(folder + QStringLiteral("Maps/") + entry)})
            if (FileExists(candidate)) {
                result = candidate;
                return;
            }
    }
    QString base;
    // The name without its last extension is the folder below ENC_ROOT: AB1.000 is looked for as
    // Maps/ENC_ROOT/AB1/AB1.000. A dot in first place does not count as the start of an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base = name.left(dot);
    const QString candidates[] = {
        AppendBackslash(folder + QStringLiteral("Maps")) + name,
        AppendBackslash(folder + QStringLiteral("Matrices")) + name,
        AppendBackslash(folder + QStringLiteral("SideScan")) + name,
        AppendBackslash(AppendBackslash(folder + QStringLiteral("Maps/ENC_ROOT")) + base) + name,
    };
    // The order of the candidates decides when the same name exists in more than one folder.
    for (const QString& c : candidates)
        if (FileExists(c)) {
            result = c;
            return;
        }
    // Found nowhere: the place it was first looked for, so that the opening names that place.
    result = lookedFor;
}

// ---------------------------------------------------------------------------------------------
// Reading

int CFileProject::Load(const QString& path)
{
    // The view and the coordinate system are needed as well as the lists, because the code below
    // and ApplyView use them without testing for null.
    if (!BindCollections() || !m_objects.viewPort || !m_objects.cfg) {
        Log(LOG_ERROR, QStringLiteral("[Project] Cannot load [%1]: the project lists are not available.").arg(path));
        return -1;
    }
    m_projectPath = path;
    const SProjectObjects& o = m_objects;
    // Taken before the first Read, since the callbacks write switches and options straight into
    // the live objects. The contents of the lists are not kept, and Load does not empty them: it
    // adds to what they hold, so they have to be empty beforehand.
    SBeforeRead before;
    before.options = o.options->GetProjectOptions();
    before.map = o.cfg->GetMapCoordSys();
    o.layers->GetSwitches(before.showMaps, before.showGrids, before.showSideScan);
    before.comments = o.comments->visible;
    before.waypoints = o.waypoints->visible;
    before.routes = o.routes->visible;
    before.areas = o.areas->visible;
    before.sections = o.sections->visible;
    before.sectionMode = o.sections->mode;
    before.cellUnits = o.cells->units;
    before.soundings = o.soundings->visible;
    before.rawFiles = *o.rawFilesVisible;

    // Why the project file cannot be read; empty once it was.
    QString fault;
    bool readInPart = false;
    // A file without its end tag is not parsed into the lists at all, so readInPart stays false
    // and there is nothing to undo for it.
    if (IsComplete(path)) {
        if (Read(path) == 0) {
            ApplyView();
            return 0;
        }
        readInPart = true;
        // A failed Parse that reported no error leaves m_parseError empty; the message then says
        // that the file cannot be opened.
        fault = m_parseError.isEmpty() ? QStringLiteral("it cannot be opened") : m_parseError;
    } else {
        fault = WhyUnreadable(path);
        // WhyUnreadable looks at the file anew and may find nothing wrong if it changed in the
        // meantime; the message still gets a reason.
        if (fault.isEmpty())
            fault = QStringLiteral("it has no project end tag");
    }

    // The backup takes the file's place only when it is itself complete and parses.
    const QString backup = GetBackupPath(path);
    // The backup is parsed with CParseCheck, which builds nothing, so testing it leaves the lists
    // alone.
    const QString backupFault = WhyUnreadable(backup);
    if (!backupFault.isEmpty()) {
        // A backup that does not exist yet (a project never saved since it was made) is a reason too.
        AppServices().ReportError(9, m_parseErrorCode,
                    QStringLiteral("[Project] The project file [%1] cannot be read (%2), and its backup [%3] cannot take "
                                   "its place (%4); nothing was loaded.").arg(path, fault, backup, backupFault));
        return -1;
    }
    // Needed before the second Read: the objects read ahead of the error would otherwise be in the
    // lists next to the same ones from the backup.
    if (readInPart)
        UndoRead(before);
    // The damaged file may hold work newer than the backup: it is replaced only once a whole copy
    // of it is kept beside, never over an earlier copy.
    QString kept;
    // With no file at the path there is nothing to keep; kept stays empty and the backup is copied
    // straight into place.
    if (QFileInfo::exists(path)) {
        QString why;
        kept = KeepDamagedCopy(path, &why);
        // Without a copy the restore does not take place, and the damaged file stays on disk
        // untouched.
        if (kept.isEmpty()) {
            AppServices().ReportError(9, 0,
                        QStringLiteral("[Project] The project file [%1] cannot be read (%2). It is left as it is and "
                                       "nothing was loaded: no copy of it could be kept (%4), so its backup [%3] was not "
                                       "restored over it.")
                            .arg(path, fault, backup, why));
            return -1;
        }
    }
    QString why;
    // The backup is copied, not moved, so it is still there if this step or the read after it
    // fails.
    if (!CopyFileReplacing(backup, path, &why)) {
        AppServices().ReportError(9, 0, QStringLiteral("[Project] The project file [%1] cannot be read (%2) and its backup "
                                                       "could not be restored (%3).").arg(path, fault, why)
                                        + (kept.isEmpty() ? QString() : QStringLiteral(" A copy of the damaged file is kept as [%1].").arg(kept)));
        return -1;
    }
    AppServices().ReportError(8 | LOG_WARNING, 0,
                QStringLiteral("[Project] The project file [%1] could not be read (%2); it was restored from its backup [%3]")
                    .arg(path, fault, backup)
                    + (kept.isEmpty() ? QStringLiteral(".") : QStringLiteral(" and the damaged file is kept as [%1].").arg(kept)));
    // Read clears the earlier error, so the message and code reported here belong to the restored
    // file.
    if (Read(path) != 0) {
        AppServices().ReportError(9, m_parseErrorCode, m_parseError + QStringLiteral(" in [%1]").arg(path));
        return -1;
    }
    ApplyView();
    return 0;
}

// Parses one file into the live lists. The state of an earlier read is reset first, because Load
// may call this twice on one object, once for the damaged file and once for the restored one.
int CFileProject::Read(const QString& file)
{
    Log(LOG_INFO, QStringLiteral("[Project] Loading project file: [%1].").arg(file));
    m_parseError.clear();
    m_parseErrorCode = 0;
    // A file without a projection element therefore gives ApplyView a default coordinate system,
    // not the one of the file read before.
    m_projection = CCoordSys();
    m_skew = 0.0;
    // Stays false until a known view value is read; ApplyView then chooses the default view.
    m_viewRead = false;
    m_state = EState::Idle;
    m_element.clear();
    m_waypointNames.clear();
    m_waypointNamesFilled = false;
    m_routePointNames.clear();
    const int result = Parse(file);
    // A parse that stopped at an error leaves objects without their end tag.
    ClearPending();
    return result == 0 ? 0 : -1;
}

// Empties the lists and puts back the settings saved by Load. Each visible flag is set after its
// list is emptied: CComments::RemoveAll, for one, sets it to true, which would wipe out the
// restored value.
void CFileProject::UndoRead(const SBeforeRead& before)
{
    const SProjectObjects& o = m_objects;
    o.layers->RemoveAllLayers();
    o.layers->SetSwitches(before.showMaps, before.showGrids, before.showSideScan);
    o.colorSets->RemoveAllColorSets();
    o.comments->RemoveAll();
    o.comments->visible = before.comments;
    o.waypoints->RemoveAll();
    o.waypoints->visible = before.waypoints;
    o.routes->RemoveAll();
    o.routes->visible = before.routes;
    o.areas->RemoveAll();
    o.areas->visible = before.areas;
    o.sections->RemoveAll();
    o.sections->visible = before.sections;
    o.sections->mode = before.sectionMode;
    o.cells->RemoveAll();
    o.cells->units = before.cellUnits;
    o.soundings->visible = before.soundings;
    *o.rawFilesVisible = before.rawFiles;
    o.options->SetProjectOptions(before.options);
    o.cfg->EditMapCoordSys([&before](CCoordSys& map) { map = before.map; });
}

// Called by Load only after a Read that succeeded. The coordinate system is set before the view,
// whose limits are map coordinates in that system.
void CFileProject::ApplyView()
{
    Log(LOG_SUCCESS, QStringLiteral("[Project] Successfully loaded project."));
    m_objects.cfg->SetMapCoordSys(m_projection);
    m_objects.cfg->CheckDatumGridFiles();
    CViewPort* view = m_objects.viewPort;
    if (m_viewRead) {
        view->SetView(m_minX, m_minY, m_maxX, m_maxY, m_delX, m_delY);
        // m_skew was reset to 0 by Read, so a view saved without a Skew value is shown unrotated.
        view->SetRotation(m_skew);
    } else {
        view->SetDefaultView();
    }
    // Comes last, as it adjusts whichever view was set above.
    view->FitAspectRatio();
}

// Opens the pending object and sets m_state, which gives the value names inside it their meaning:
// "name" fills a layer, a waypoint or a cell depending on the state. The state is not put back at
// an end tag; it lasts until another start tag sets it.
void CFileProject::OnStartElementView(QStringView name, const CSaxAttributeViews& a)
{
    const EProjectElement element = ProjectElementOf(name);
    // The name is kept for the element's text (the buffer keeps its room). No value is named
    // "vertex", so the text of a vertex is never read and the most frequent name is not kept.
    m_element.resize(0);
    if (element != EProjectElement::Vertex)
        m_element.append(name);
    const SProjectObjects& o = m_objects;
    switch (element) {
    case EProjectElement::Vertex: {
        // Vertices are most of a large project file.
        const double x = ToDouble(a.Value(u"X"));
        const double y = ToDouble(a.Value(u"Y"));
        const double z = ToDouble(a.Value(u"Z"));
        // A pending boundary takes the vertex before a pending section does; with neither, the
        // vertex is dropped.
        if (m_area)
            m_area->AppendVertex(new CShapeVertex(x, y, z));
        else if (m_section) {
            // Profile points carry the distance in X and the level in Z, while the end points of
            // the section carry X and Y.
            if (m_state == EState::Profile)
                m_section->AddProfilePoint(x, z);
            else
                m_section->AddVertex(x, y);
        }
        break;
    }
    case EProjectElement::Layers:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing map layers..."));
        o.layers->SetSwitches(ToFlag(a.Value(u"showMaps")), ToFlag(a.Value(u"showGrids")),
                              ToFlag(a.Value(u"showSideScan")));
        break;
    case EProjectElement::Layer:
        // A second start tag before the end tag replaces the unfinished object instead of losing
        // track of it. The other kinds below do the same.
        delete m_layer;
        m_layer = new SMapLayerRecord;
        m_state = EState::Layer;
        break;
    case EProjectElement::Route:
        delete m_route;
        m_route = new CRoute;
        // A route has its own values in attributes; the texts inside it belong to its points.
        m_route->name = a.Value(u"name").toString();
        m_route->description = a.Value(u"description").toString();
        m_route->visible = ToFlag(a.Value(u"visible"));
        m_route->active = ToFlag(a.Value(u"active"));
        // Names are kept distinct within one route, so two routes may use the same point name.
        m_routePointNames.clear();
        m_state = EState::Route;
        break;
    case EProjectElement::Comment:
        delete m_comment;
        m_comment = new CComment;
        m_state = EState::Comment;
        break;
    case EProjectElement::Waypoint:
        delete m_waypoint;
        m_waypoint = new CWaypoint;
        m_state = EState::Waypoint;
        break;
    case EProjectElement::Cell:
        delete m_cell;
        m_cell = new CTitleBlockCell;
        m_state = EState::Cell;
        break;
    case EProjectElement::RoutePoint:
        delete m_waypoint;
        // Route points share m_waypoint with the waypoints of the list. The state decides which
        // values are read, and the end tag's name decides where the object goes.
        m_waypoint = new CWaypoint;
        m_state = EState::Route;
        break;
    case EProjectElement::Area:
        delete m_area;
        m_area = new CArea;
        m_state = EState::Boundary;
        break;
    case EProjectElement::Section:
        delete m_section;
        m_section = new CSection;
        // Stays when the section has no name text, because OnCharacters replaces the name instead
        // of adding to it.
        m_section->name = QStringLiteral("Untitled");
        m_section->visible = true;
        m_state = EState::Section;
        break;
    case EProjectElement::Options:
        // Starts from the current options, so a value that the file does not name keeps its
        // present setting.
        m_options = o.options->GetProjectOptions();
        m_state = EState::Options;
        break;
    case EProjectElement::CurrentView:
        m_state = EState::View;
        break;
    case EProjectElement::Projection:
        m_state = EState::Projection;
        break;
    case EProjectElement::Profile:
        // The state is not set back to Section when the profile ends, so the end points, name and
        // flags of a section have to come before its profile, as WriteSections writes them.
        m_state = EState::Profile;
        break;
    case EProjectElement::Soundings:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing soundings..."));
        // The flag itself is the text of the visible element inside, which OnCharacters takes
        // while this state lasts.
        m_state = EState::SoundingFolder;
        break;
    case EProjectElement::RawFiles:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing raw data files..."));
        m_state = EState::RawDataFolder;
        break;
    case EProjectElement::Waypoints:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing waypoints..."));
        o.waypoints->visible = ToFlag(a.Value(u"visible"));
        break;
    case EProjectElement::Routes:
        o.routes->visible = ToFlag(a.Value(u"visible"));
        break;
    case EProjectElement::Comments:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing comments..."));
        o.comments->visible = ToFlag(a.Value(u"visible"));
        break;
    case EProjectElement::Areas:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing boundaries..."));
        o.areas->visible = ToFlag(a.Value(u"visible"));
        break;
    case EProjectElement::Sections:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing sections..."));
        // The number in the file is reduced to 0 or 1.
        o.sections->mode = ToFlag(a.Value(u"mode")) ? 1 : 0;
        o.sections->visible = ToFlag(a.Value(u"visible"));
        break;
    case EProjectElement::Cells:
        o.cells->units = static_cast<int16_t>(ToLong(a.Value(u"units")));
        break;
    case EProjectElement::Item:
        // An item outside a cell has no owner and is ignored.
        if (m_cell)
            m_cell->items.emplace_back(static_cast<int32_t>(ToLong(a.Value(u"itemType"))),
                                       a.Value(u"itemName").toString());
        break;
    case EProjectElement::Colors:
        Log(LOG_INFO, QStringLiteral("[Project] Parsing colors..."));
        // Handles colour ranges that stand directly in a colors element: they form one set under a
        // fixed name. WriteColorSets writes colorset elements, which bring their own name.
        m_colorSet.ranges.clear();
        m_colorSet.name = QStringLiteral("Imported Colors");
        break;
    case EProjectElement::ColorSet:
        m_colorSet.ranges.clear();
        m_colorSet.name = a.Value(u"name").toString();
        m_colorSet.selected = ToFlag(a.Value(u"current"));
        break;
    case EProjectElement::Color:
        // Only prepares the range; the end tag of the color adds it to the set.
        m_range.color = HexToColor(a.Value(u"value").toString());
        m_range.lower = ToDouble(a.Value(u"lower"));
        m_range.upper = ToDouble(a.Value(u"upper"));
        break;
    case EProjectElement::Other:
        break;
    }
}

// Stores a value by the pair of m_state and the name in m_element. Most text fields are added to,
// so a text that arrives in several parts is joined, while numbers and flags take the part
// received last.
void CFileProject::OnCharacters(const QString& text)
{
    const SProjectObjects& o = m_objects;
    // These two states are tested before the element name, as each stands for a single flag.
    if (m_state == EState::SoundingFolder) {
        o.soundings->visible = ToFlag(text);
        return;
    }
    if (m_state == EState::RawDataFolder) {
        *o.rawFilesVisible = ToFlag(text) ? 1 : 0;
        return;
    }
    // Empty after an end tag, so white space between two elements cannot overwrite the value just
    // read.
    if (m_element.isEmpty())
        return;
    const QString& e = m_element;
    auto is = [&e](const char* name) { return e == QLatin1String(name); };

    switch (m_state) {
    case EState::Options: {
        SProjectOptions& p = m_options;
        if (is("name")) p.name += text;
        else if (is("desc")) p.description += text;
        else if (is("surveyor")) p.surveyor += text;
        else if (is("designMatrix")) p.designMatrix += text;
        else if (is("swapDesignMatrix")) p.swapDesignMatrix = ToFlag(text) ? 1 : 0;
        else if (is("gainTimeVariableGain")) p.gainTimeVariableGain = ToDouble(text);
        else if (is("gainAcousticLoss")) p.gainAcousticLoss = ToDouble(text);
        else if (is("overDredge")) p.overDredge = ToDouble(text);
        else if (is("underDredge")) p.underDredge = ToDouble(text);
        else if (is("colorPalette")) p.colorPalette = static_cast<int32_t>(ToLong(text));
        else break;
        // Reached only for a known name, since the last branch above leaves the switch. The whole
        // set of options goes back after each value, so the live options follow the file while it
        // is read.
        o.options->SetProjectOptions(p);
        break;
    }
    case EState::View:
        if (is("MinX")) m_minX = ToDouble(text);
        else if (is("MinY")) m_minY = ToDouble(text);
        else if (is("MaxX")) m_maxX = ToDouble(text);
        else if (is("MaxY")) m_maxY = ToDouble(text);
        else if (is("DelX")) m_delX = ToDouble(text);
        else if (is("DelY")) m_delY = ToDouble(text);
        else if (is("Skew")) m_skew = ToDouble(text);
        else break;
        // Any one known value counts as a saved view; the corners and sizes are kept until
        // ApplyView uses them together.
        m_viewRead = true;
        break;
    case EState::Layer:
        if (!m_layer) break;
        // Opacity and brightness are taken as they stand and limited at the layer's end tag; the
        // file path is resolved there too, when its text is complete.
        if (is("name")) m_layer->name += text;
        else if (is("file")) m_layer->file += text;
        else if (is("format")) m_layer->format = static_cast<int32_t>(ToLong(text));
        else if (is("type")) m_layer->kind = static_cast<int32_t>(ToLong(text));
        else if (is("mapgrid")) m_layer->mapGrid = static_cast<int32_t>(ToLong(text));
        else if (is("mapdatum")) m_layer->mapDatum = static_cast<int32_t>(ToLong(text));
        else if (is("active")) m_layer->active = ToFlag(text);
        else if (is("locked")) m_layer->locked = ToFlag(text);
        else if (is("visible")) m_layer->visible = ToFlag(text);
        else if (is("mapOpacity")) m_layer->opacity = static_cast<float>(ToDouble(text));
        else if (is("mapBrightness")) m_layer->brightness = static_cast<float>(ToDouble(text));
        break;
    case EState::Projection: {
        CCoordSys& p = m_projection;
        auto i32 = [&text] { return static_cast<int32_t>(ToLong(text)); };
        // The names must agree letter for letter with WriteProjection,
        // projectionEllipsoidFlatenning included, or the value is silently left at its default.
        // projectionId and projectionEllipsoidName are written there but not read here.
        if (is("grid")) p.gridId = i32();
        else if (is("projectionName")) p.projectedName = text;
        else if (is("projectionUnitsH")) p.horizontalUnit = i32();
        else if (is("projectionUnitsV")) p.verticalUnit = i32();
        else if (is("projectionMethod")) p.projectionMethod = i32();
        else if (is("projectionEllipsoidId")) p.ellipsoidId = i32();
        else if (is("projectionEllipsoidAxis")) p.axisA = ToDouble(text);
        else if (is("projectionEllipsoidFlatenning")) p.inverseFlattening = ToDouble(text);
        else if (is("projectionDatumId")) p.datumId = i32();
        else if (is("projectionDatumName")) p.geographicName = text;
        else if (is("projectionDatumGridFile")) p.datumGridFile = text;
        else if (is("projectionDatumGridFileX")) p.eastingsGridFile = text;
        else if (is("projectionDatumGridFileY")) p.northingsGridFile = text;
        else if (is("projectionDatumTranslationX")) p.deltaX = ToDouble(text);
        else if (is("projectionDatumTranslationY")) p.deltaY = ToDouble(text);
        else if (is("projectionDatumTranslationZ")) p.deltaZ = ToDouble(text);
        else if (is("projectionDatumRotationX")) p.rotationX = ToDouble(text);
        else if (is("projectionDatumRotationY")) p.rotationY = ToDouble(text);
        else if (is("projectionDatumRotationZ")) p.rotationZ = ToDouble(text);
        else if (is("projectionDatumPrimeMeridian")) p.primeMeridianId = i32();
        else if (is("projectionDatumScaleFactor")) p.scalePpm = ToDouble(text);
        else if (is("projectionDatumTransformation")) p.datumMethod = i32();
        else if (is("projectionFalseEasting")) p.falseEasting = ToDouble(text);
        else if (is("projectionFalseNorthing")) p.falseNorthing = ToDouble(text);
        else if (is("projectionLatitudeOrigin")) p.latitudeOrigin = ToDouble(text);
        else if (is("projectionLongitudeOrigin")) p.longitudeOrigin = ToDouble(text);
        else if (is("projectionParallel1")) p.parallelNorth = ToDouble(text);
        else if (is("projectionParallel2")) p.parallelSouth = ToDouble(text);
        else if (is("projectionAzimuth")) p.azimuth = ToDouble(text);
        else if (is("projectionRectifiedSkewAngle")) p.rectifiedGridAngle = ToDouble(text);
        else if (is("projectionScaleFactor")) p.scaleFactor = ToDouble(text);
        else if (is("projectionLocalGridId")) p.localGridId = i32();
        else if (is("projectionLocalOriginX")) p.localOriginX = ToDouble(text);
        else if (is("projectionLocalOriginY")) p.localOriginY = ToDouble(text);
        else if (is("projectionLocalTranslationX")) p.localTranslationX = ToDouble(text);
        else if (is("projectionLocalTranslationY")) p.localTranslationY = ToDouble(text);
        else if (is("projectionLocalAxis")) p.localAxisRotation = ToDouble(text);
        else if (is("projectionLocalScale")) p.localScaleFactor = ToDouble(text);
        break;
    }
    case EState::Comment:
        if (!m_comment) break;
        // Colours are read as signed numbers, as WriteComments stores them: 0xFFFFFFFF is in the
        // file as -1, and the cast gives the same 32 bits back. Without lat or lon the position
        // stays not a number, and the list refuses the comment at its end tag.
        if (is("text")) m_comment->text += text;
        else if (is("font")) m_comment->font += text;
        else if (is("visible")) m_comment->visible = ToFlag(text);
        else if (is("size")) m_comment->size = static_cast<int32_t>(ToLong(text));
        else if (is("bcol")) m_comment->backColor = static_cast<uint32_t>(ToLong(text));
        else if (is("fcol")) m_comment->textColor = static_cast<uint32_t>(ToLong(text));
        else if (is("lat")) m_comment->latitude = ToDouble(text);
        else if (is("lon")) m_comment->longitude = ToDouble(text);
        break;
    case EState::Waypoint:
        if (!m_waypoint) break;
        if (is("name")) m_waypoint->name += text;
        else if (is("file")) m_waypoint->photoFile += text;
        else if (is("lat")) m_waypoint->latitude = ToDouble(text);
        else if (is("lon")) m_waypoint->longitude = ToDouble(text);
        else if (is("bcol")) m_waypoint->backColor = static_cast<uint32_t>(ToLong(text));
        else if (is("fcol")) m_waypoint->textColor = static_cast<uint32_t>(ToLong(text));
        else if (is("sym")) m_waypoint->symbol = static_cast<int32_t>(ToLong(text));
        else if (is("label")) m_waypoint->label = ToFlag(text);
        else if (is("visible")) m_waypoint->visible = ToFlag(text);
        break;
    case EState::Route:
        // Between two points there is no pending waypoint, and a text found there is ignored.
        if (!m_waypoint) break;
        if (is("name")) m_waypoint->name += text;
        else if (is("lat")) m_waypoint->latitude = ToDouble(text);
        else if (is("lon")) m_waypoint->longitude = ToDouble(text);
        else if (is("sym")) m_waypoint->symbol = static_cast<int32_t>(ToLong(text));
        break;
    case EState::Boundary:
        if (!m_area) break;
        // The name is replaced by each text, the description is added to.
        if (is("name")) m_area->name = text;
        else if (is("description")) m_area->description += text;
        else if (is("hasValues")) m_area->hasValues = ToFlag(text);
        else if (is("isShoreLine")) m_area->isShoreLine = ToFlag(text);
        else if (is("active")) m_area->active = ToFlag(text);
        else if (is("visible")) m_area->visible = ToFlag(text);
        break;
    case EState::Section:
        if (!m_section) break;
        if (is("name")) m_section->name = text;
        else if (is("active")) m_section->active = ToFlag(text);
        else if (is("visible")) m_section->visible = ToFlag(text);
        break;
    case EState::Cell: {
        if (!m_cell) break;
        // Only the names inside a cell are compared without regard to case: colorfg is read like
        // colorFG.
        auto ci = [&e](const char* name) { return e.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        // Keeps the low eight bits: 257 becomes 1.
        auto u8 = [&text] { return static_cast<uint8_t>(ToUnsigned(text, 10)); };
        CTitleBlockCell& c = *m_cell;
        if (ci("x")) c.x = ToDouble(text);
        else if (ci("y")) c.y = ToDouble(text);
        else if (ci("width")) c.width = ToDouble(text);
        else if (ci("height")) c.height = ToDouble(text);
        else if (ci("textHeightLabel")) c.textHeightLabel = ToDouble(text);
        else if (ci("textHeightValue")) c.textHeightValue = ToDouble(text);
        else if (ci("name")) c.name += text;
        else if (ci("text")) c.text += text;
        else if (ci("caption")) c.caption += text;
        else if (ci("placeholder")) c.placeholder += text;
        else if (ci("imagefile")) c.imageFile += text;
        else if (ci("colorFG")) c.colorFG = static_cast<uint32_t>(ToUnsigned(text, 16));
        else if (ci("colorBG")) c.colorBG = static_cast<uint32_t>(ToUnsigned(text, 16));
        else if (ci("type")) c.type = u8();
        else if (ci("alignValueV")) c.alignValueV = u8();
        else if (ci("alignValueH")) c.alignValueH = u8();
        else if (ci("alignLabelV")) c.alignLabelV = u8();
        else if (ci("alignLabelH")) c.alignLabelH = u8();
        break;
    }
    default:
        break;
    }
}

// Passes each finished object on and clears its pointer, which is what keeps ClearPending from
// deleting an object that a list now owns. An end tag without a pending object does nothing for
// these kinds.
void CFileProject::OnEndElementView(QStringView name)
{
    const SProjectObjects& o = m_objects;
    switch (ProjectElementOf(name)) {
    case EProjectElement::Layer:
        if (!m_layer)
            break;
        // A stored opacity of 1.50 becomes 1, and a negative one 0.
        m_layer->opacity = std::clamp(m_layer->opacity, 0.0f, 1.0f);
        m_layer->brightness = std::clamp(m_layer->brightness, 0.0f, 1.0f);
        {
            QString resolved;
            // The resolved path is handed over next to the record, which still holds the path as
            // the project file names it.
            ResolveFolders(m_layer->file, resolved);
            o.layers->OpenAndAddLayer(*m_layer, resolved);
        }
        // The list was given the record and not the pointer, so the reader deletes it here, unlike
        // the objects below that the lists take over.
        delete m_layer;
        m_layer = nullptr;
        break;
    case EProjectElement::Projection: {
        // Applied during the parse, without waiting for ApplyView, so that the map system is in
        // place when the layers that follow in the file are opened.
        const CCoordSys read = m_projection;
        if (o.cfg)
            o.cfg->EditMapCoordSys([&read](CCoordSys& map) {
                // The file holds neither of these two values, so they are carried over from the
                // present system; the assignment would otherwise reset them.
                const double meridian = map.primeMeridian;
                const int32_t country = map.countryId;
                map = read;
                map.primeMeridian = meridian;
                map.countryId = country;
            });
        break;
    }
    case EProjectElement::Color:
        m_colorSet.ranges.push_back(m_range);
        break;
    case EProjectElement::ColorSet:
    case EProjectElement::Colors:
        // The set is passed by value or reference and stays here; the next start tag of a set
        // clears its ranges.
        o.colorSets->AddColorSet(m_colorSet);
        break;
    case EProjectElement::Waypoint:
        if (!m_waypoint)
            break;
        // A name already in the list gets a " - Copy (n)" suffix rather than being dropped.
        if (!m_waypointNamesFilled) {
            // Done once in each read, at the first waypoint, so the names already in the list
            // count as taken too. Read empties the index and its flag, because the list may have
            // changed since.
            for (const CWaypoint* w : o.waypoints->Elements())
                m_waypointNames.insert(w->name);
            m_waypointNamesFilled = true;
        }
        // False means that the waypoint was not taken and is still owned here.
        if (!o.waypoints->AddRenamingDuplicate(m_waypoint, &m_waypointNames))
            delete m_waypoint;
        m_waypoint = nullptr;
        break;
    case EProjectElement::RoutePoint:
        if (!m_waypoint)
            break;
        // A point outside any route, or refused by the route, is deleted.
        if (!m_route || !m_route->AddRenamingDuplicate(m_waypoint, &m_routePointNames))
            delete m_waypoint;
        m_waypoint = nullptr;
        break;
    case EProjectElement::Route:
        if (!m_route)
            break;
        if (m_route->name.isEmpty())
            m_route->name = QStringLiteral("Default Route");
        o.routes->Add(m_route);
        m_route = nullptr;
        break;
    case EProjectElement::Comment: {
        if (!m_comment)
            break;
        // Add returns nothing, so the count before and after tells whether the comment was taken.
        // One without a position is refused and would leak without the delete.
        const int before = o.comments->GetCount();
        o.comments->Add(m_comment);
        if (o.comments->GetCount() == before)
            delete m_comment;
        m_comment = nullptr;
        break;
    }
    case EProjectElement::Area: {
        if (!m_area)
            break;
        // Kept in a local variable because the boundary is needed once more after the member is
        // cleared; it is made active only when it is in the list.
        CArea* area = m_area;
        m_area = nullptr;
        o.areas->Add(area);
        if (area->active)
            o.areas->SetActive(area);
        break;
    }
    case EProjectElement::Section:
        if (!m_section)
            break;
        o.sections->Add(m_section);
        m_section = nullptr;
        break;
    case EProjectElement::Cell:
        if (!m_cell)
            break;
        o.cells->Add(m_cell);
        m_cell = nullptr;
        break;
    default:
        break;
    }
    // The name of the enclosing element is not restored, so the text of an element is read only
    // ahead of its first child.
    m_element.resize(0);
}

void CFileProject::OnError(const QString& message, int line, int column, int code)
{
    // Reported by Load once it knows whether the backup can take the file's place.
    if (m_parseError.isEmpty()) {
        // Later errors often follow from the first, so only the first is kept, together with its
        // code for the reports in Load.
        m_parseError = ParseErrorText(message, line, column, code);
        m_parseErrorCode = code;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

int CFileProject::Save(const QString& path)
{
    if (!BindCollections()) {
        AppServices().ReportError(9, 0, QStringLiteral("[Project] Cannot save [%1]: the project lists are not available.").arg(path));
        return -1;
    }
    // A null collection stands for the live lists of the open project.
    return Write(path, nullptr);
}

// Writes the lists of the collection in place of the live ones. The map system, the view and the
// folder flags still come from the bound objects, so those have to be set as well.
int CFileProject::SaveCollection(const QString& path, CProjectCollection* collection)
{
    if (!collection || !BindCollections())
        return -1;
    return Write(path, collection);
}

// The file at the path is left alone until a complete new one is on disk. Each failure before the
// replacement reports its reason and returns -1 with the earlier file still in place.
int CFileProject::Write(const QString& path, CProjectCollection* collection)
{
    m_projectPath = path;
    // Written beside the file a save replaces (the end of the path's links), and put in its
    // place with its owner, group and permissions.
    const QString replaced = WholeFileTarget(path);
    // For a path that is a link to /q/a.xml this gives /q/a.xml.saving, beside the real file. If
    // no target is found, the path itself is used.
    const QString temp = (replaced.isEmpty() ? path : replaced) + QStringLiteral(".saving");
    // Settled before anything is written, since the messages below have to describe the state that
    // the save started from.
    const QString kept = QFileInfo::exists(path) ? QStringLiteral("the previous file is kept") : QStringLiteral("no file was written");
    ResetIndent();
    // The file is collected in memory: room for about what the last save wrote.
    ReserveOutput(static_cast<std::size_t>(std::max<qint64>(QFileInfo(path).size(), 0)) + 65536);
    if (OpenFile(temp) != 0) {
        AppServices().ReportError(9, 0, QStringLiteral("[Project] The project file [%1] cannot be written: [%2] cannot be "
                                                       "created: %3; %4.")
                                            .arg(path, temp, WriteError(), kept));
        return -1;
    }
    WriteDeclaration(QStringLiteral("UTF-8"));
    SaxAttributes root;
    root.insert(QStringLiteral("build"), QStringLiteral(BV_VERSION));
    root.insert(QStringLiteral("version"), QStringLiteral(BV_VERSION_SHORT));
    WriteStartElementAttributes(QStringLiteral("project"), root);
    WriteBody(collection);
    WriteEndElement(QStringLiteral("project"));
    // The results of the element calls above are not examined one by one, so a failed write, as on
    // a full disk, is found here.
    if (CloseFile() != 0) {
        QFile::remove(temp);
        AppServices().ReportError(9, 0, QStringLiteral("[Project] The project file [%1] could not be written completely: %2; "
                                                       "%3.")
                                            .arg(path, WriteError(), kept));
        return -1;
    }
    // Reads the temporary file back from disk with the same test that Load uses, so a file that
    // Load would reject for its missing end tag does not replace a good one.
    if (!IsComplete(temp)) {
        QFile::remove(temp);
        AppServices().ReportError(9, 0, QStringLiteral("[Project] The project file [%1] was written without its end tag (read "
                                                       "back from [%2]); %3.")
                                            .arg(path, temp, kept));
        return -1;
    }
    QString why;
    // The temporary file is removed if this fails, so no leftover stays beside the project.
    if (!ReplaceWithWholeFile(temp, path, &why)) {
        QFile::remove(temp);
        AppServices().ReportError(9, 0, QStringLiteral("[Project] The project file [%1] could not be replaced: %2; %3.")
                                            .arg(path, why, kept));
        return -1;
    }
    const QString backup = GetBackupPath(path);
    QDir().mkpath(QFileInfo(backup).path());
    // Copied only after the project file was replaced, so the backup equals the last complete
    // save. A failure is just a warning and the save still returns 0, because the project itself
    // is already on disk; it also covers a Backups folder that could not be made.
    if (!CopyFileReplacing(path, backup, &why))
        AppServices().ReportError(8 | LOG_WARNING, 0,
                    QStringLiteral("[Project] The backup copy [%1] of the project file could not be written (%2); the copy "
                                   "that was there is left as it was.").arg(backup, why));
    return 0;
}

// The order matters to the reader: the projection comes before the layers, so the map system is
// set before they are opened. With a collection the lists are taken from it, otherwise from the
// live objects.
void CFileProject::WriteBody(CProjectCollection* c)
{
    const SProjectObjects& o = m_objects;
    if (o.cfg)
        WriteProjection();
    WriteOptions(c ? c->options.GetProjectOptions() : o.options->GetProjectOptions());
    if (o.viewPort)
        WriteView();
    // Both branches of the conditional need one common type, hence the cast to the interface.
    WriteColorSets(c ? static_cast<const IColorSetList&>(c->colorSets) : *o.colorSets);
    WriteLayers(c ? static_cast<const IMapLayerList&>(c->layers) : *o.layers);
    // The switch for showing comments comes from the live list even when a collection is written;
    // the other lists bring their own.
    WriteComments(c ? c->comments : *o.comments, o.comments->visible);
    WriteWaypoints(c ? c->waypoints : *o.waypoints);
    WriteRoutes(c ? c->routes : *o.routes);
    WriteAreas(c ? c->areas : *o.areas);
    WriteSections(c ? c->sections : *o.sections);
    // Title block cells are written for the live project only, not for a collection.
    if (!c && o.cells)
        WriteCells(*o.cells);
    WriteFolders();
}

void CFileProject::WriteProjection()
{
    const CCoordSys p = m_objects.cfg->GetMapCoordSys();
    const QString e = QStringLiteral("projection");
    WriteStartElement(e);
    // Short writers for one value each: l for whole numbers, s for text as UTF-8, and d9, d4 and
    // d3 for 9, 4 and 3 decimals. Angles and scale factors use d9, datum translations d4, and
    // false origins and local shifts d3, so those lengths are kept to a thousandth of their unit.
    auto l = [this](const char* name, long v) { WriteElement(QLatin1String(name), "%ld", v); };
    auto s = [this](const char* name, const QString& v) { WriteElement(QLatin1String(name), "%s", U(v).constData()); };
    auto d9 = [this](const char* name, double v) { WriteElement(QLatin1String(name), "%.9lf", v); };
    auto d4 = [this](const char* name, double v) { WriteElement(QLatin1String(name), "%.4lf", v); };
    auto d3 = [this](const char* name, double v) { WriteElement(QLatin1String(name), "%.3lf", v); };
    l("grid", p.gridId);
    // Repeats the number written as grid; the reader takes the value from grid.
    l("projectionId", p.gridId);
    s("projectionName", p.projectedName);
    l("projectionUnitsH", p.horizontalUnit);
    l("projectionUnitsV", p.verticalUnit);
    l("projectionMethod", p.projectionMethod);
    l("projectionEllipsoidId", p.ellipsoidId);
    s("projectionEllipsoidName", p.geographicName);
    d9("projectionEllipsoidAxis", p.axisA);
    d9("projectionEllipsoidFlatenning", p.inverseFlattening);
    l("projectionDatumId", p.datumId);
    s("projectionDatumName", p.geographicName);
    s("projectionDatumGridFile", p.datumGridFile);
    s("projectionDatumGridFileX", p.eastingsGridFile);
    s("projectionDatumGridFileY", p.northingsGridFile);
    d4("projectionDatumTranslationX", p.deltaX);
    d4("projectionDatumTranslationY", p.deltaY);
    d4("projectionDatumTranslationZ", p.deltaZ);
    d9("projectionDatumRotationX", p.rotationX);
    d9("projectionDatumRotationY", p.rotationY);
    d9("projectionDatumRotationZ", p.rotationZ);
    l("projectionDatumPrimeMeridian", p.primeMeridianId);
    d9("projectionDatumScaleFactor", p.scalePpm);
    l("projectionDatumTransformation", p.datumMethod);
    d3("projectionFalseEasting", p.falseEasting);
    d3("projectionFalseNorthing", p.falseNorthing);
    d9("projectionLatitudeOrigin", p.latitudeOrigin);
    d9("projectionLongitudeOrigin", p.longitudeOrigin);
    d9("projectionParallel1", p.parallelNorth);
    d9("projectionParallel2", p.parallelSouth);
    d9("projectionAzimuth", p.azimuth);
    d9("projectionRectifiedSkewAngle", p.rectifiedGridAngle);
    d9("projectionScaleFactor", p.scaleFactor);
    l("projectionLocalGridId", p.localGridId);
    d3("projectionLocalOriginX", p.localOriginX);
    d3("projectionLocalOriginY", p.localOriginY);
    d3("projectionLocalTranslationX", p.localTranslationX);
    d3("projectionLocalTranslationY", p.localTranslationY);
    d9("projectionLocalAxis", p.localAxisRotation);
    d9("projectionLocalScale", p.localScaleFactor);
    WriteEndElement(e);
}

// The decimals limit what survives a save: a gain of 12.34 is read back as 12.3, and a dredge
// value of 0.1234 as 0.123.
void CFileProject::WriteOptions(const SProjectOptions& p)
{
    const QString e = QStringLiteral("options");
    WriteStartElement(e);
    WriteElement(QStringLiteral("name"), "%s", U(p.name).constData());
    WriteElement(QStringLiteral("desc"), "%s", U(p.description).constData());
    WriteElement(QStringLiteral("surveyor"), "%s", U(p.surveyor).constData());
    WriteElement(QStringLiteral("gainTimeVariableGain"), "%.1lf", p.gainTimeVariableGain);
    WriteElement(QStringLiteral("gainAcousticLoss"), "%.1lf", p.gainAcousticLoss);
    WriteElement(QStringLiteral("colorPalette"), "%ld", static_cast<long>(p.colorPalette));
    WriteElement(QStringLiteral("underDredge"), "%.3lf", p.underDredge);
    WriteElement(QStringLiteral("overDredge"), "%.3lf", p.overDredge);
    WriteElement(QStringLiteral("designMatrix"), "%s", U(p.designMatrix).constData());
    WriteElement(QStringLiteral("swapDesignMatrix"), "%ld", static_cast<long>(p.swapDesignMatrix));
    WriteEndElement(e);
}

void CFileProject::WriteView()
{
    const CViewPort* v = m_objects.viewPort;
    const QString e = QStringLiteral("currentview");
    WriteStartElement(e);
    // The corners and the width and height are all stored, because ApplyView passes the six values
    // together to SetView.
    WriteElement(QStringLiteral("MinX"), "%.8lf", v->GetMinX());
    WriteElement(QStringLiteral("MinY"), "%.8lf", v->GetMinY());
    WriteElement(QStringLiteral("MaxX"), "%.8lf", v->GetMaxX());
    WriteElement(QStringLiteral("MaxY"), "%.8lf", v->GetMaxY());
    WriteElement(QStringLiteral("DelX"), "%.8lf", v->GetWorldWidth());
    WriteElement(QStringLiteral("DelY"), "%.8lf", v->GetWorldHeight());
    WriteElement(QStringLiteral("Skew"), "%.3lf", v->GetRotation());
    WriteEndElement(e);
}

void CFileProject::WriteColorSets(const IColorSetList& sets)
{
    // The reader does not act on this outer name; the colorset elements inside it are what it
    // picks up.
    const QString e = QStringLiteral("colorsets");
    WriteStartElement(e);
    for (int i = 0; i < sets.GetColorSetCount(); ++i) {
        const SColorSetRecord set = sets.GetColorSet(i);
        SaxAttributes a;
        a.insert(QStringLiteral("current"), QString::number(set.selected ? 1 : 0));
        a.insert(QStringLiteral("name"), set.name);
        WriteStartElementAttributes(QStringLiteral("colorset"), a);
        for (const SColorRange& r : set.ranges) {
            SaxAttributes c;
            c.insert(QStringLiteral("lower"), FixedText(r.lower, 3));
            c.insert(QStringLiteral("upper"), FixedText(r.upper, 3));
            // The lowest byte is written first: the number 0x00FF8000 gives "0080FF". The highest
            // byte is left out. HexToColor has to undo this same order.
            c.insert(QStringLiteral("value"), QString::asprintf("%02X%02X%02X", r.color & 0xFF, (r.color >> 8) & 0xFF,
                                                               (r.color >> 16) & 0xFF));
            // Everything is in the attributes, so the element has an empty text.
            WriteElementAttributes(QStringLiteral("color"), c, "%s", "");
        }
        WriteEndElement(QStringLiteral("colorset"));
    }
    WriteEndElement(e);
}

void CFileProject::WriteLayers(const IMapLayerList& layers)
{
    // Starting values of 1 show everything, should a list leave a switch unset.
    uint8_t maps = 1, grids = 1, sideScan = 1;
    layers.GetSwitches(maps, grids, sideScan);
    SaxAttributes a;
    a.insert(QStringLiteral("showGrids"), QString::number(grids));
    a.insert(QStringLiteral("showMaps"), QString::number(maps));
    a.insert(QStringLiteral("showSideScan"), QString::number(sideScan));
    const QString e = QStringLiteral("layers");
    WriteStartElementAttributes(e, a);
    for (int i = 0; i < layers.GetLayerCount(); ++i) {
        const SMapLayerRecord l = layers.GetLayer(i);
        // An entry without a file could not be opened again by a later load.
        if (l.file.isEmpty())
            continue;
        WriteStartElement(QStringLiteral("layer"));
        WriteElement(QStringLiteral("name"), "%s", U(l.name).constData());
        WriteElement(QStringLiteral("file"), "%s", U(l.file).constData());
        // The element called type holds the member kind, and the reader puts it back there.
        WriteElement(QStringLiteral("type"), "%ld", static_cast<long>(l.kind));
        WriteElement(QStringLiteral("format"), "%ld", static_cast<long>(l.format));
        WriteElement(QStringLiteral("active"), "%ld", static_cast<long>(l.active));
        WriteElement(QStringLiteral("locked"), "%ld", static_cast<long>(l.locked));
        // Two decimals are kept: 0.333 is read back as 0.33.
        WriteElement(QStringLiteral("mapOpacity"), "%.2f", static_cast<double>(l.opacity));
        WriteElement(QStringLiteral("mapBrightness"), "%.2f", static_cast<double>(l.brightness));
        WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(l.visible));
        WriteElement(QStringLiteral("mapdatum"), "%ld", static_cast<long>(l.mapDatum));
        WriteElement(QStringLiteral("mapgrid"), "%ld", static_cast<long>(l.mapGrid));
        WriteEndElement(QStringLiteral("layer"));
    }
    WriteEndElement(e);
}

// The flag is a parameter because WriteBody takes it from the live list and not from the list
// being written.
void CFileProject::WriteComments(const CComments& comments, bool visible)
{
    SaxAttributes a;
    a.insert(QStringLiteral("visible"), QString::number(visible ? 1 : 0));
    const QString e = QStringLiteral("comments");
    WriteStartElementAttributes(e, a);
    for (const CComment* c : comments.Elements()) {
        WriteStartElement(QStringLiteral("comment"));
        WriteElement(QStringLiteral("text"), "%s", U(c->text).constData());
        WriteElement(QStringLiteral("font"), "%s", U(c->font).constData());
        WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(c->visible));
        WriteElement(QStringLiteral("size"), "%ld", static_cast<long>(c->size));
        // The step through a signed 32-bit number makes 0xFFFFFFFF come out as -1 where long has
        // 64 bits too, instead of 4294967295; the reader's cast restores the bits.
        WriteElement(QStringLiteral("fcol"), "%ld", static_cast<long>(static_cast<int32_t>(c->textColor)));
        WriteElement(QStringLiteral("bcol"), "%ld", static_cast<long>(static_cast<int32_t>(c->backColor)));
        // The eighth decimal of a degree of latitude is about one millimetre on the ground.
        WriteElement(QStringLiteral("lat"), "%.8lf", c->latitude);
        WriteElement(QStringLiteral("lon"), "%.8lf", c->longitude);
        WriteEndElement(QStringLiteral("comment"));
    }
    WriteEndElement(e);
}

void CFileProject::WriteWaypoints(const CWaypoints& waypoints)
{
    SaxAttributes a;
    a.insert(QStringLiteral("visible"), QString::number(waypoints.visible ? 1 : 0));
    const QString e = QStringLiteral("waypoints");
    WriteStartElementAttributes(e, a);
    for (const CWaypoint* w : waypoints.Elements()) {
        WriteStartElement(QStringLiteral("waypoint"));
        WriteElement(QStringLiteral("name"), "%s", U(w->name).constData());
        // The photo's path is stored under the name file.
        WriteElement(QStringLiteral("file"), "%s", U(w->photoFile).constData());
        WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(w->visible));
        WriteElement(QStringLiteral("lat"), "%.8lf", w->latitude);
        WriteElement(QStringLiteral("lon"), "%.8lf", w->longitude);
        // Signed like the colours of the comments, and read back by the same cast.
        WriteElement(QStringLiteral("fcol"), "%ld", static_cast<long>(static_cast<int32_t>(w->textColor)));
        WriteElement(QStringLiteral("bcol"), "%ld", static_cast<long>(static_cast<int32_t>(w->backColor)));
        WriteElement(QStringLiteral("sym"), "%ld", static_cast<long>(w->symbol));
        WriteElement(QStringLiteral("label"), "%ld", static_cast<long>(w->label));
        WriteEndElement(QStringLiteral("waypoint"));
    }
    WriteEndElement(e);
}

void CFileProject::WriteRoutes(const CRoutes& routes)
{
    SaxAttributes a;
    a.insert(QStringLiteral("visible"), QString::number(routes.visible ? 1 : 0));
    const QString e = QStringLiteral("routes");
    WriteStartElementAttributes(e, a);
    for (const CRoute* r : routes.Elements()) {
        // The route's own values are attributes, since the reader creates the route from its start
        // tag and treats the texts inside as values of a point.
        SaxAttributes ra;
        ra.insert(QStringLiteral("description"), r->description);
        ra.insert(QStringLiteral("name"), r->name);
        ra.insert(QStringLiteral("visible"), QString::number(r->visible ? 1 : 0));
        WriteStartElementAttributes(QStringLiteral("route"), ra);
        for (const CWaypoint* p : r->Elements()) {
            // Must keep its capital P, as ProjectElementOf compares the case.
            WriteStartElement(QStringLiteral("routePoint"));
            WriteElement(QStringLiteral("name"), "%s", U(p->name).constData());
            WriteElement(QStringLiteral("lat"), "%.8lf", p->latitude);
            WriteElement(QStringLiteral("lon"), "%.8lf", p->longitude);
            WriteElement(QStringLiteral("sym"), "%ld", static_cast<long>(p->symbol));
            WriteEndElement(QStringLiteral("routePoint"));
        }
        WriteEndElement(QStringLiteral("route"));
    }
    WriteEndElement(e);
}

void CFileProject::WriteAreas(const CAreas& areas)
{
    SaxAttributes a;
    a.insert(QStringLiteral("visible"), QString::number(areas.visible ? 1 : 0));
    const QString e = QStringLiteral("areas");
    WriteStartElementAttributes(e, a);
    for (const CArea* area : areas.Elements()) {
        WriteStartElement(QStringLiteral("area"));
        // Written as texts inside the area, which the reader takes while the state is Boundary;
        // the vertices that follow do not change that state.
        WriteElement(QStringLiteral("name"), "%s", U(area->name).constData());
        WriteElement(QStringLiteral("description"), "%s", U(area->description).constData());
        WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(area->visible));
        WriteElement(QStringLiteral("active"), "%ld", static_cast<long>(area->active));
        WriteElement(QStringLiteral("hasValues"), "%ld", static_cast<long>(area->hasValues));
        WriteElement(QStringLiteral("isShoreLine"), "%ld", static_cast<long>(area->isShoreLine));
        WriteStartElement(QStringLiteral("vertices"));
        for (int i = 0; i < area->GetVertexCount(); ++i) {
            const CShapeVertex* v = area->GetVertex(i);
            // Coordinates are rounded to three decimals: 12.3456 becomes 12.346.
            WriteNumberAttributesElement("vertex", {{"X", v->x, 3}, {"Y", v->y, 3}, {"Z", v->z, 3}});
        }
        WriteEndElement(QStringLiteral("vertices"));
        WriteEndElement(QStringLiteral("area"));
    }
    WriteEndElement(e);
}

void CFileProject::WriteSections(const CSections& sections)
{
    SaxAttributes a;
    a.insert(QStringLiteral("mode"), QString::number(sections.mode));
    a.insert(QStringLiteral("visible"), QString::number(sections.visible ? 1 : 0));
    const QString e = QStringLiteral("sections");
    WriteStartElementAttributes(e, a);
    for (CSection* s : sections.Elements()) {
        WriteStartElement(QStringLiteral("section"));
        WriteElement(QStringLiteral("name"), "%s", U(s->name).constData());
        WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(s->visible));
        WriteStartElement(QStringLiteral("vertices"));
        // Only the two end points are stored, or fewer when the section has fewer vertices.
        for (int i = 0; i < 2 && i < s->GetVertexCount(); ++i) {
            const CShapeVertex* v = s->GetVertex(i);
            WriteNumberAttributesElement("vertex", {{"X", v->x, 3}, {"Y", v->y, 3}});
        }
        // Stands after the end points because the reader treats each vertex that follows this
        // start tag as a profile point until the next section begins.
        WriteStartElement(QStringLiteral("profile"));
        // Profile points keep the level in y.
        for (const CShapeVertex* p = s->GetFirstProfilePoint(); p; p = s->GetNextProfilePoint())
            WriteNumberAttributesElement("vertex", {{"X", p->x, 3}, {"Z", p->y, 3}});
        WriteEndElement(QStringLiteral("profile"));
        WriteEndElement(QStringLiteral("vertices"));
        WriteEndElement(QStringLiteral("section"));
    }
    WriteEndElement(e);
}

// Writes the title block, each cell with its values as texts and its list of items. The units
// belong to the whole block and are an attribute.
void CFileProject::WriteCells(const CTitleBlockCells& cells)
{
    SaxAttributes a;
    a.insert(QStringLiteral("units"), QString::number(cells.units));
    const QString e = QStringLiteral("cells");
    WriteStartElementAttributes(e, a);
    for (const CTitleBlockCell* c : cells.Elements()) {
        WriteStartElement(QStringLiteral("cell"));
        // Widened to unsigned so that the one-byte code is printed as a number for "%u".
        WriteElement(QStringLiteral("type"), "%u", static_cast<unsigned>(c->type));
        WriteElement(QStringLiteral("x"), "%.3lf", c->x);
        WriteElement(QStringLiteral("y"), "%.3lf", c->y);
        WriteElement(QStringLiteral("width"), "%.3lf", c->width);
        WriteElement(QStringLiteral("height"), "%.3lf", c->height);
        WriteElement(QStringLiteral("name"), "%s", U(c->name).constData());
        WriteElement(QStringLiteral("text"), "%s", U(c->text).constData());
        WriteElement(QStringLiteral("caption"), "%s", U(c->caption).constData());
        WriteElement(QStringLiteral("placeholder"), "%s", U(c->placeholder).constData());
        WriteElement(QStringLiteral("imagefile"), "%s", U(c->imageFile).constData());
        WriteElement(QStringLiteral("textHeightLabel"), "%.3lf", c->textHeightLabel);
        WriteElement(QStringLiteral("textHeightValue"), "%.3lf", c->textHeightValue);
        // Eight hexadecimal digits, which the reader parses with base 16; the comment and waypoint
        // colours are decimal instead.
        WriteElement(QStringLiteral("colorFG"), "%08X", static_cast<unsigned>(c->colorFG));
        WriteElement(QStringLiteral("colorBG"), "%08X", static_cast<unsigned>(c->colorBG));
        WriteElement(QStringLiteral("alignValueV"), "%u", static_cast<unsigned>(c->alignValueV));
        WriteElement(QStringLiteral("alignValueH"), "%u", static_cast<unsigned>(c->alignValueH));
        WriteElement(QStringLiteral("alignLabelV"), "%u", static_cast<unsigned>(c->alignLabelV));
        WriteElement(QStringLiteral("alignLabelH"), "%u", static_cast<unsigned>(c->alignLabelH));
        WriteStartElement(QStringLiteral("items"));
        // An item is a pair with the type first and the name second, the order in which the reader
        // builds it.
        for (const auto& item : c->items) {
            SaxAttributes ia;
            ia.insert(QStringLiteral("itemName"), item.second);
            ia.insert(QStringLiteral("itemType"), QString::number(item.first));
            WriteElementAttributes(QStringLiteral("item"), ia, "%s", "");
        }
        WriteEndElement(QStringLiteral("items"));
        WriteEndElement(QStringLiteral("cell"));
    }
    WriteEndElement(e);
}

// Stores the two folder flags that have no list of their own in the file. The element names
// soundings and rawfiles set the reader's state, and the text of the visible element inside is
// then taken as the flag.
void CFileProject::WriteFolders()
{
    const SProjectObjects& o = m_objects;
    WriteStartElement(QStringLiteral("folders"));
    WriteStartElement(QStringLiteral("soundings"));
    WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(o.soundings->visible));
    WriteEndElement(QStringLiteral("soundings"));
    WriteStartElement(QStringLiteral("rawfiles"));
    WriteElement(QStringLiteral("visible"), "%ld", static_cast<long>(*o.rawFilesVisible));
    WriteEndElement(QStringLiteral("rawfiles"));
    WriteEndElement(QStringLiteral("folders"));
}
