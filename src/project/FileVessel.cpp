#include "project/FileVessel.h"

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"

namespace {
double Number(const SaxAttributes& a, const char* key)
{
    return a.value(QString::fromLatin1(key)).trimmed().toDouble();
}
void ReadPoint(CShapeVertex& v, const SaxAttributes& a)
{
    v.x = Number(a, "x");
    v.y = Number(a, "y");
    v.z = Number(a, "z");
}
// Anchor child elements; the vessel reader takes a subset, a list read by itself all of them.
void FillAnchor(CAnchor& anchor, const QString& element, const QString& text, bool full)
{
    const QString t = text.trimmed();
    if (element == QLatin1String("id"))
        anchor.id = t.toUInt();
    else if (element == QLatin1String("vessel"))
        anchor.vessel = static_cast<uint16_t>(t.toUInt());
    else if (element == QLatin1String("attachmentX"))
        anchor.attachmentX = t.toDouble();
    else if (element == QLatin1String("attachmentY"))
        anchor.attachmentY = t.toDouble();
    else if (element == QLatin1String("name"))
        anchor.name = text;
    else if (!full)
        return;
    else if (element == QLatin1String("visible"))
        anchor.visible = t.toLong() != 0;
    else if (element == QLatin1String("state"))
        anchor.state = t.toUInt();
    else if (element == QLatin1String("easting"))
        anchor.easting = t.toDouble();
    else if (element == QLatin1String("northing"))
        anchor.northing = t.toDouble();
}
} // namespace

CAnchors::~CAnchors()
{
    RemoveAll();
}

void CAnchors::Add(CAnchor* anchor)
{
    if (anchor)
        m_anchors.push_back(anchor);
}

void CAnchors::RemoveAll()
{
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
    if (m_pending)
        FillAnchor(*m_pending, m_element, text, true);
}

CFileVessel::CFileVessel() = default;

CFileVessel::~CFileVessel()
{
    delete m_polyline;
    delete m_set;
    delete m_anchor;
}

int CFileVessel::Load(const QString& path, std::vector<CShapes*>& target)
{
    for (CShapes* s : target)
        delete s;
    target.clear();
    anchors.RemoveAll();
    m_target = &target;
    m_path = path;
    m_state = State::Idle;
    const int result = Parse(path);
    m_target = nullptr;
    return result == 0 ? 0 : -1;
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
        if (m_polyline)
            m_polyline->AddPoint(Number(a, "x"), Number(a, "y"), Number(a, "z"));
    } else if (name == QLatin1String("units")) {
        units = a.value(QStringLiteral("id")).trimmed().toInt();
    } else if (name == QLatin1String("gps")) {
        ReadPoint(gps, a);
    } else if (name == QLatin1String("txd")) {
        ReadPoint(txd, a);
    } else if (name == QLatin1String("mot")) {
        ReadPoint(mot, a);
    } else if (name == QLatin1String("piv")) {
        ReadPoint(piv, a);
    }
}

void CFileVessel::OnEndElement(const QString& name)
{
    m_element = name;
    if (name == QLatin1String("polyline") && m_state == State::Polyline) {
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
        if (m_set && m_target) {
            m_target->push_back(m_set);
            m_set = nullptr;
        }
        m_state = State::Idle;
    }
}

void CFileVessel::OnCharacters(const QString& text)
{
    if (m_state == State::Anchor && m_anchor)
        FillAnchor(*m_anchor, m_element, text, false);
}

void CFileVessel::OnError(const QString& message, int line, int column, int)
{
    WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Project] Vessel file [%s] line %d, column %d: %s", qUtf8Printable(m_path), line,
              column, qUtf8Printable(message));
}
