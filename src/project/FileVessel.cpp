/*
 * Reads and writes vessel files: parser callbacks build shape sets, reference points, the unit and
 * anchors, and Save writes them back as XML. In CFileVessel a start tag creates a pending object
 * that the matching end tag hands to the caller's list or to the anchors, with m_state deciding
 * which end tags and texts count. Numbers pass through shared helpers that keep the first
 * unreadable one in m_problem, which Load turns into a failure once the parse is over. CAnchors
 * can also parse a list by itself; it shares FillAnchor but takes more fields and drops the
 * problem. Ownership is by raw pointer: CAnchors deletes its anchors, while finished shape sets
 * belong to the caller.
 */
#include "project/FileVessel.h"

#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/Utf16.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"

#include <cstdio>
#include <string_view>
#include <type_traits>

namespace {
// A number of the file read whole and finite; false for anything else.
bool WholeNumber(const QString& text, double& value)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return ReadFieldNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}
bool WholeInteger(const QString& text, long& value)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return ReadFieldInteger(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}
QString NoNumber(const QString& what, const QString& element, const QString& text)
{
    // The three texts go into one arg() call because that replaces all places in a single pass;
    // with chained calls a "%3" inside text from the file would be replaced too. For x="abc" on
    // gps the result is: the x of <gps> is "abc", no number.
    return QStringLiteral("the %1 of <%2> is \"%3\", no number").arg(what, element, text);
}
// An attribute as a number: 0 when the attribute is left out; a value that is no number is a
// problem told in 'problem' (the first one kept) and reads as 0.
double Number(const SaxAttributes& a, const char* key, const QString& element, QString& problem)
{
    const QString name = QString::fromLatin1(key);
    if (!a.contains(name))
        return 0.0;
    double value = 0.0;
    if (!WholeNumber(a.value(name), value) && problem.isEmpty())
        problem = NoNumber(name, element, a.value(name));
    return value;
}
void ReadPoint(CShapeVertex& v, const SaxAttributes& a, const QString& element, QString& problem)
{
    v.x = Number(a, "x", element, problem);
    v.y = Number(a, "y", element, problem);
    v.z = Number(a, "z", element, problem);
}
// Anchor child elements; the vessel reader takes a subset, a list read by itself all of them. A
// number that is no number leaves its field as it was and is told in 'problem' (the first one).
void FillAnchor(CAnchor& anchor, const QString& element, const QString& text, bool full, QString& problem)
{
    const QString t = text.trimmed();
    double real = 0.0;
    long whole = 0;
    const auto number = [&](double& field) {
        if (WholeNumber(t, real))
            field = real;
        else if (problem.isEmpty())
            problem = NoNumber(QStringLiteral("text"), element, t);
    };
    // Takes fields of different widths, hence the cast to the field's own type. Negative text such
    // as "-1" is refused like text that is no number, since the fields filled here are unsigned or
    // a flag.
    const auto integer = [&](auto& field) {
        if (WholeInteger(t, whole) && whole >= 0)
            field = static_cast<std::remove_reference_t<decltype(field)>>(whole);
        else if (problem.isEmpty())
            problem = NoNumber(QStringLiteral("text"), element, t);
    };
    // Numbers are read from the trimmed copy, but the name is stored from the text as delivered,
    // blanks included. The test of full splits the chain: the elements above it are read for both
    // callers, those below it only for a list read by itself.
    if (element == QLatin1String("id"))
        integer(anchor.id);
    else if (element == QLatin1String("vessel"))
        integer(anchor.vessel);   // kept in 16 bits
    else if (element == QLatin1String("attachmentX"))
        number(anchor.attachmentX);
    else if (element == QLatin1String("attachmentY"))
        number(anchor.attachmentY);
    else if (element == QLatin1String("name"))
        anchor.name = text;
    else if (!full)
        return;
    else if (element == QLatin1String("visible")) {
        // Goes through a local because the flag is a bool; starting from the current value keeps
        // the flag when the text cannot be read. Any whole number above 0 means visible, so "2"
        // does as well as "1".
        long visible = anchor.visible ? 1 : 0;
        integer(visible);
        anchor.visible = visible != 0;
    } else if (element == QLatin1String("state"))
        integer(anchor.state);
    else if (element == QLatin1String("easting"))
        number(anchor.easting);
    else if (element == QLatin1String("northing"))
        number(anchor.northing);
}
// The text with every surrogate that is not half of a pair replaced by U+FFFD: such a unit is no
// character and would otherwise be lost on the way through UTF-8.
QString WholeCodePoints(const QString& text)
{
    QString out;
    out.reserve(text.size());
    ForEachCharacter(text, [&out](char32_t c) { out += QChar::fromUcs4(QChar::isSurrogate(c) ? char32_t(0xFFFD) : c); });
    return out;
}
} // namespace

CAnchors::~CAnchors()
{
    RemoveAll();
}

// The list takes ownership and later deletes the anchor, so it must come from new and must not be
// added twice. Null is ignored.
void CAnchors::Add(CAnchor* anchor)
{
    if (anchor)
        m_anchors.push_back(anchor);
}

bool CAnchors::Remove(const CAnchor* anchor)
{
    // Compares addresses, not ids. The loop has to end right after erase, which invalidates the
    // iterator.
    for (auto it = m_anchors.begin(); it != m_anchors.end(); ++it)
        if (*it == anchor) {
            m_anchors.erase(it);
            return true;
        }
    return false;
}

CAnchor* CAnchors::CreateAnchor()
{
    uint32_t id = 1;
    // After each raised id the scan starts again from the front, because an anchor already passed
    // may have the new id. With ids 2, 1 in the list: 1 is taken by the second anchor, 2 then by
    // the first, and the third scan finds 3 free.
    for (bool taken = true; taken; ) {
        taken = false;
        for (const CAnchor* a : m_anchors)
            if (a->id == id) {
                taken = true;
                ++id;
                break;
            }
    }
    auto* anchor = new CAnchor;
    anchor->id = id;
    m_anchors.push_back(anchor);
    return anchor;
}

void CAnchors::RemoveAll()
{
    // The pending anchor is not in the list yet, so it needs its own delete. Pointers obtained
    // from GetAt or CreateAnchor dangle after this call.
    delete m_pending;
    m_pending = nullptr;
    for (CAnchor* a : m_anchors)
        delete a;
    m_anchors.clear();
}

void CAnchors::OnStartElement(const QString& name, SaxAttributes)
{
    m_element = name;
    if (name == QLatin1String("anchor")) {
        // A pending anchor whose end tag never came is dropped here instead of leaking.
        delete m_pending;
        m_pending = new CAnchor;
    }
}

void CAnchors::OnEndElement(const QString& name)
{
    m_element = name;
    if (name == QLatin1String("anchor") && m_pending) {
        m_anchors.push_back(m_pending);
        m_pending = nullptr;
    }
}

void CAnchors::OnCharacters(const QString& text)
{
    // The list of anchors by itself keeps a field whose text is no number as it was.
    QString ignored;
    if (m_pending)
        FillAnchor(*m_pending, m_element, text, true, ignored);
}

CFileVessel::CFileVessel() = default;

CFileVessel::~CFileVessel()
{
    // These are set only while an element is unfinished, for example when a parse stopped
    // half-way. Finished objects were handed on and their pointers cleared, so nothing is deleted
    // twice.
    delete m_polyline;
    delete m_set;
    delete m_anchor;
}

int CFileVessel::Load(const QString& path, std::vector<CShapes*>& target)
{
    // The old sets are deleted, not just unlisted, so the caller must own them and keep no other
    // pointers to them.
    for (CShapes* s : target)
        delete s;
    target.clear();
    anchors.RemoveAll();
    // The end of a shapes element delivers into this list. It is set only for the duration of the
    // parse, so no pointer to the caller's vector outlives the call.
    m_target = &target;
    m_path = path;
    m_state = State::Idle;
    m_problem.clear();
    const int result = Parse(path);
    m_target = nullptr;
    // Parsing continues past a bad number, so the check comes afterwards. Nothing is undone on
    // failure: the target, the points and the anchors keep what was read, and the caller must go
    // by the return value.
    if (result == 0 && !m_problem.isEmpty()) {
        // An offset read as 0 would move every sounding: the file is not taken.
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[Project] Vessel file [%1]: %2; the file was not loaded.").arg(path, m_problem));
        return -1;
    }
    return result == 0 ? 0 : -1;
}

void CFileVessel::WritePoint(const char* name, const CShapeVertex& v)
{
    WriteNumberAttributesElement(name, {{"x", v.x, 3}, {"y", v.y, 3}, {"z", v.z, 3}});
}

int CFileVessel::Save(const QString& path, const std::vector<CShapes*>& sets)
{
    ResetIndent();
    // The results of the single writes below are not looked at; success is decided by CloseFile at
    // the end.
    if (path.isEmpty() || OpenFile(path) != 0)
        return SaveFailed(path);
    WriteDeclaration(QStringLiteral("UTF-8"));
    WriteStartElement(QStringLiteral("vessel"));
    if (units != 0)
        WriteElementAttributes(QStringLiteral("units"), {{QStringLiteral("id"), QString::number(units)}}, "%s", "");
    for (CShapes* set : sets) {
        if (!set)
            continue;
        char view[16];
        // Hexadecimal with at least two digits, matching the base 16 used on reading: 10 is
        // written as "0A", 300 as "12C". A 32-bit code needs at most eight digits, so the buffer
        // suffices.
        std::snprintf(view, sizeof view, "%02X", static_cast<unsigned>(set->GetViewCode()));
        WriteStartElementAttributes(QStringLiteral("shapes"), {{QStringLiteral("view"), QString::fromLatin1(view)}});
        for (unsigned i = 0; i < set->GetCount(); ++i) {
            CShape* shape = set->GetAt(i);
            if (!shape)
                break;
            // Other kinds are passed over, but their set is still written, so a set without
            // polylines comes back as an empty one.
            if (shape->GetType() != CShape::TypePolyline)
                continue;
            WriteStartElement(QStringLiteral("polyline"));
            for (unsigned k = 0; k < shape->GetVertexCount(); ++k)
                if (const CShapeVertex* v = shape->GetVertex(k))
                    WritePoint("vertex", *v);
            WriteEndElement(QStringLiteral("polyline"));
        }
        WriteEndElement(QStringLiteral("shapes"));
    }
    WritePoint("gps", gps);
    WritePoint("txd", txd);
    WritePoint("mot", mot);
    WritePoint("piv", piv);
    // Only these four fields of an anchor are stored; the others have their CAnchor defaults after
    // the file is loaded again. Attachments keep three decimals, so 1.23456 comes back as 1.235.
    WriteStartElement(QStringLiteral("anchors"));
    for (int i = 0; i < anchors.GetCount(); ++i) {
        const CAnchor* a = anchors.GetAt(i);
        WriteStartElement(QStringLiteral("anchor"));
        WriteElement(QStringLiteral("id"), "%u", static_cast<unsigned>(a->id));
        WriteElement(QStringLiteral("name"), "%s", WholeCodePoints(a->name).toUtf8().constData());
        WriteElement(QStringLiteral("attachmentX"), "%.3lf", a->attachmentX);
        WriteElement(QStringLiteral("attachmentY"), "%.3lf", a->attachmentY);
        WriteEndElement(QStringLiteral("anchor"));
    }
    WriteEndElement(QStringLiteral("anchors"));
    WriteEndElement(QStringLiteral("vessel"));
    return CloseFile() == 0 ? 0 : SaveFailed(path);
}

int CFileVessel::SaveFailed(const QString& path)
{
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                 QStringLiteral("[Vessel] The vessel file [%1] could not be written (%2); a file that was there is left as it was.")
                     .arg(path, WriteError()));
    return -1;
}

void CFileVessel::CopyViewShapes(const std::vector<CShapes*>& sets, CShapes* out, int32_t viewCode)
{
    if (!out || viewCode == 0)
        return;
    for (CShapes* s : sets)
        if (s && s->GetViewCode() == viewCode) {
            out->AppendCopies(s);
            return;
        }
}

void CFileVessel::OnStartElement(const QString& name, SaxAttributes a)
{
    m_element = name;
    if (name == QLatin1String("shapes")) {
        delete m_set;
        m_set = new CShapes;
        bool ok = false;
        int32_t view = static_cast<int32_t>(a.value(QStringLiteral("view")).trimmed().toUInt(&ok, 16));
        // A view that is missing, unreadable or 0 becomes 1. Code 0 must not reach a set, because
        // CopyViewShapes takes it as a request to copy nothing.
        m_set->SetViewCode(ok && view != 0 ? view : 1);
        m_state = State::Shapes;
    } else if (name == QLatin1String("anchor")) {
        delete m_anchor;
        m_anchor = new CAnchor;
        m_state = State::Anchor;
    } else if (name == QLatin1String("polyline")) {
        delete m_polyline;
        m_polyline = new CShapePolyline;
        m_state = State::Polyline;
    } else if (name == QLatin1String("vertex")) {
        // A vertex outside a polyline is ignored.
        if (m_polyline)
        {
            // x and y are read in statements of their own because the evaluation order of call
            // arguments is unspecified; this way the problem kept is the first in the order x, y,
            // z.
            const double x = Number(a, "x", name, m_problem);
            const double y = Number(a, "y", name, m_problem);
            m_polyline->AddPoint(x, y, Number(a, "z", name, m_problem));
        }
    } else if (name == QLatin1String("units")) {
        long id = 0;
        // Without an id the unit becomes 0, the value for which Save writes no units element. An
        // unreadable id leaves the unit unchanged and makes Load fail.
        if (!a.contains(QStringLiteral("id")) || WholeInteger(a.value(QStringLiteral("id")), id))
            units = static_cast<int32_t>(id);
        else if (m_problem.isEmpty())
            m_problem = NoNumber(QStringLiteral("id"), name, a.value(QStringLiteral("id")));
    } else if (name == QLatin1String("gps")) {
        ReadPoint(gps, a, name, m_problem);
    } else if (name == QLatin1String("txd")) {
        ReadPoint(txd, a, name, m_problem);
    } else if (name == QLatin1String("mot")) {
        ReadPoint(mot, a, name, m_problem);
    } else if (name == QLatin1String("piv")) {
        ReadPoint(piv, a, name, m_problem);
    }
}

void CFileVessel::OnEndElement(const QString& name)
{
    m_element = name;
    if (name == QLatin1String("polyline") && m_state == State::Polyline) {
        // The set takes the polyline over, so the pointer is cleared to prevent a second delete. A
        // polyline that stands outside any shapes element has no set to go to and is dropped.
        if (m_polyline && m_set) {
            m_set->Add(m_polyline);
            m_polyline = nullptr;
        } else {
            delete m_polyline;
            m_polyline = nullptr;
        }
        m_state = State::Shapes;
    } else if (name == QLatin1String("anchor") && m_state == State::Anchor) {
        anchors.Add(m_anchor);
        m_anchor = nullptr;
        m_state = State::Idle;
    } else if (name == QLatin1String("shapes") && m_state == State::Shapes) {
        // Only a set whose end tag was reached gets to the caller; an unfinished one stays in
        // m_set and is deleted with the reader or at the next shapes element.
        if (m_set && m_target) {
            m_target->push_back(m_set);
            m_set = nullptr;
        }
        m_state = State::Idle;
    }
}

void CFileVessel::OnCharacters(const QString& text)
{
    // Text counts only inside an anchor. Unlike in CAnchors, an unreadable number is recorded in
    // m_problem, so one bad anchor field makes the whole Load fail.
    if (m_state == State::Anchor && m_anchor)
        FillAnchor(*m_anchor, m_element, text, false, m_problem);
}

void CFileVessel::OnError(const QString& message, int line, int column, int)
{
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Project] Vessel file [%s] line %d, column %d: %s", qUtf8Printable(m_path), line,
              column, qUtf8Printable(message));
}
