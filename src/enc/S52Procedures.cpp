// The conditional symbology procedures: instructions computed from a feature's attributes, the
// display settings and the other features of the layer, executed at once.
#include "enc/S52.h"

#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"
#include "enc/S52Rules.h"
#include "map/Layer.h"

#include <cstring>

namespace {

constexpr long kCoalne = 30, kDepare = 42, kDrgare = 46, kObstrn = 86, kUwtroc = 153;
// Stands for a missing VALSOU. It lies far above any usable safety contour, so IsolatedDanger
// turns it away at its depth test.
constexpr double kNoSounding = 1000000.0;

// The result is -1 for a null feature, one without attributes and one without OBJL. That matches
// no class code compared here, so callers need no test of their own. Text that is not a number
// gives 0.
long ClassOfS52(const CShape* feature)
{
    const CShapeAttributes* attributes = feature ? feature->GetAttributes() : nullptr;
    if (!attributes)
        return -1;
    const CShapeAttribute* objl = attributes->Find(QStringLiteral("OBJL"));
    return objl ? objl->value.toLong() : -1;
}

} // namespace

void CS52::ConditionalSymbology(CShape* feature, CViewPort* view, const char* instruction)
{
    static const char* const kNames[] = {"DEPARE02", "DEPARE01", "DEPCNT03", "DEPCNT02", "SLCONS03",
                                         "LIGHTS05", "TOPMAR01", "SOUNDG02", "WRECKS03", "WRECKS02",
                                         "RESARE03", "QUAPOS01", "OBSTRN04"};
    const char* found = nullptr;
    // The name may stand anywhere in the instruction, and the first one in the list that occurs is
    // taken. An unlisted procedure draws nothing.
    for (const char* name : kNames)
        if (std::strstr(instruction, name)) {
            found = name;
            break;
        }
    if (!found)
        return;
    const uint16_t type = feature->GetType();
    if (std::strncmp(found, "DEPARE", 6) == 0) {
        DepthArea(feature, view);
    } else if (std::strncmp(found, "DEPCNT", 6) == 0) {
        ExecuteInstruction(feature, view, "LS(SOLD,1,DEPCN)");
    } else if (std::strcmp(found, "SLCONS03") == 0) {
        if (type == CShape::TypePolyline || type == CShape::TypePolygon)
            ExecuteInstruction(feature, view, "LS(SOLD,2,CSTLN)");
    } else if (std::strcmp(found, "LIGHTS05") == 0) {
        Lights(feature, view);
    } else if (std::strcmp(found, "TOPMAR01") == 0) {
        Topmark(feature, view);
    } else if (std::strcmp(found, "SOUNDG02") == 0) {
        Soundings(feature, view);
    } else if (std::strncmp(found, "WRECKS", 6) == 0) {
        Wreck(feature, view);
    } else if (std::strcmp(found, "RESARE03") == 0) {
        QString restriction;
        GetAttributeString(feature, "RESTRN", restriction);
    } else if (std::strcmp(found, "QUAPOS01") == 0) {
        if (type != CShape::TypePolyline)
            return;
        unsigned long conrad = 0;
        if (ClassOfS52(feature) == kCoalne && GetAttributeInt(feature, "CONRAD", conrad) && conrad == 1) {
            // The wide line goes first: the one-pixel coast line then lies on the three-pixel one
            // and leaves a pixel of CHMGF on either side. In the other order it would be hidden.
            ExecuteInstruction(feature, view, "LS(SOLD,3,CHMGF);");
            ExecuteInstruction(feature, view, "LS(SOLD,1,CSTLN);");
        } else {
            ExecuteInstruction(feature, view, "LS(SOLD,1,CSTLN);");
        }
    } else if (std::strcmp(found, "OBSTRN04") == 0) {
        Obstruction(feature, view);
    }
}

void CS52::DepthArea(CShape* feature, CViewPort* view)
{
    double d1 = 0, d2 = 0;
    const bool hasD1 = GetAttributeDouble(feature, "DRVAL1", d1);
    const bool hasD2 = GetAttributeDouble(feature, "DRVAL2", d2);
    const std::string fill =
        std::string("AC(") + S52DepthAreaColor(hasD1, d1, hasD2, d2, shallowContour, safetyContour, deepContour) + ");";
    // The fill comes before the dashed boundary of a dredged area, as it would otherwise cover the
    // inner half of that line.
    ExecuteInstruction(feature, view, fill.c_str());
    if (ClassOfS52(feature) == kDrgare)
        ExecuteInstruction(feature, view, "LS(DASH,1,CHGRF);");
}

void CS52::Lights(CShape* feature, CViewPort* view)
{
    if (feature->GetType() != CShape::TypePoint)
        return;
    SS52Light light;
    light.hasColour = GetAttributeString(feature, "COLOUR", light.colour);
    unsigned long catlit = 0;
    light.hasCatlit = GetAttributeInt(feature, "CATLIT", catlit);
    light.catlit = static_cast<long>(catlit);
    // A sector needs both limits; when SECTR1 is missing, SECTR2 is not read and the light counts
    // as having no sectors.
    light.hasSectors = GetAttributeDouble(feature, "SECTR1", light.sector1) &&
                       GetAttributeDouble(feature, "SECTR2", light.sector2);
    const std::string instruction = S52LightInstruction(light);
    if (!instruction.empty())
        ExecuteInstruction(feature, view, instruction.c_str());
}

void CS52::Topmark(CShape* feature, CViewPort* view)
{
    unsigned long topshp = 0;
    // This comes before the type test, so a line or an area without TOPSHP also gets the question
    // mark, at its centre.
    if (!GetAttributeInt(feature, "TOPSHP", topshp)) {
        ExecuteInstruction(feature, view, "SY(QUESMRK1)");
        return;
    }
    if (feature->GetType() != CShape::TypePoint)
        return;
    const CShapeVertex& p = static_cast<CShapePoint*>(feature)->GetPoint();
    const std::string instruction =
        std::string("SY(") + S52TopmarkSymbol(static_cast<long>(topshp), IsOnFloatingObject(p.x, p.y)) + ")";
    ExecuteInstruction(feature, view, instruction.c_str());
}

void CS52::Soundings(CShape* feature, CViewPort* view)
{
    if (!showSoundings || feature->GetType() != CShape::TypeMultiPoint)
        return;
    std::string figure;
    for (unsigned i = 0; i < feature->GetVertexCount(); ++i) {
        const CShapeVertex* v = feature->GetVertex(i);
        if (!v || !view->IsPointVisible(v->x, v->y, 0))
            continue;
        // FeaturePosition has no case for a multipoint, so a sounding is drawn through a temporary
        // point at its vertex, whose z is the depth. The point ends with the loop pass, so nothing
        // may keep a pointer to it.
        CShapePoint point(v->x, v->y, v->z);
        SoundingFigures(v->z, figure);
        RunInstructions(&point, view, figure.c_str());
    }
}

void CS52::SoundingFigures(double depth, std::string& out) const
{
    out = S52SoundingFigure(depth, safetyContour);
}

// Sets out to the danger symbol when a shallow point lies in deep water and otherwise leaves it as
// it was, so callers pass an empty string. With a safety contour of 30, a wreck at depth 12 inside
// an area with DRVAL1 40 is marked; if DRVAL1 is 20, that area is passed over.
void CS52::IsolatedDanger(CShape* feature, CViewPort* view, double depth, std::string& out)
{
    if (!m_layer || !m_layer->shapes || m_layer->shapes->GetCount() == 0 || depth > safetyContour ||
        feature->GetType() != CShape::TypePoint)
        return;
    const CShapeVertex& p = static_cast<CShapePoint*>(feature)->GetPoint();
    if (!view->IsPointVisible(p.x, p.y, 0))
        return;
    CShapes* shapes = m_layer->shapes;
    for (unsigned i = 0; i < shapes->GetCount(); ++i) {
        CShape* area = shapes->GetAt(i);
        if (!area || area->GetType() != CShape::TypePolygon)
            continue;
        const long classCode = ClassOfS52(area);
        if (classCode != kDepare && classCode != kDrgare)
            continue;
        double drval1 = 0;
        // The attribute tests come before the hit test, so the geometry is examined just for areas
        // deep enough to matter.
        if (!GetAttributeDouble(area, "DRVAL1", drval1) || drval1 < safetyContour)
            continue;
        if (!area->HitTest(view, p.x, p.y))
            continue;
        // A missing WATLEV counts as 0, so the danger is marked. The first area that fits ends the
        // search, also when WATLEV 1 or 2 suppresses the symbol.
        unsigned long watlev = 0;
        GetAttributeInt(feature, "WATLEV", watlev);
        if (watlev != 1 && watlev != 2)
            out = "SY(ISODGR01);";
        return;
    }
}

bool CS52::IsOnFloatingObject(double x, double y)
{
    if (!m_layer || !m_layer->shapes)
        return false;
    CShapes* shapes = m_layer->shapes;
    for (unsigned i = 0; i < shapes->GetCount(); ++i) {
        CShape* s = shapes->GetAt(i);
        if (!s || s->GetType() != CShape::TypePoint)
            continue;
        const long c = ClassOfS52(s);
        if (!((c >= 14 && c <= 19) || c == 84 || c == 17029))
            continue;
        const CShapeVertex& p = static_cast<CShapePoint*>(s)->GetPoint();
        // Exact equality without a tolerance: a topmark counts as floating when its carrier is
        // stored at the very same coordinates.
        if (p.x == x && p.y == y)
            return true;
    }
    return false;
}

// Chooses the depth for the danger test in three steps: the wreck's own VALSOU, else the DRVAL1 of
// the depth areas around it, else a value from WATLEV and CATWRK. The areas are searched for point
// features alone.
void CS52::Wreck(CShape* feature, CViewPort* view)
{
    double v = kNoSounding;
    const bool hasValsou = GetAttributeDouble(feature, "VALSOU", v);
    unsigned long value = 0;
    const long catwrk = GetAttributeInt(feature, "CATWRK", value) ? static_cast<long>(value) : -1;
    const long watlev = GetAttributeInt(feature, "WATLEV", value) ? static_cast<long>(value) : -1;
    std::string figure;
    double depth = v;
    if (hasValsou) {
        SoundingFigures(v, figure);
    } else {
        bool found = false;
        if (feature->GetType() == CShape::TypePoint && m_layer && m_layer->shapes) {
            const CShapeVertex& p = static_cast<CShapePoint*>(feature)->GetPoint();
            CShapes* shapes = m_layer->shapes;
            for (unsigned i = 0; i < shapes->GetCount(); ++i) {
                CShape* area = shapes->GetAt(i);
                double drval1 = 0;
                if (!area || area->GetType() != CShape::TypePolygon || ClassOfS52(area) != kDepare ||
                    !GetAttributeDouble(area, "DRVAL1", drval1) || !area->HitTest(view, p.x, p.y))
                    continue;
                // The largest DRVAL1 of the areas containing the point wins. The first hit has to
                // be taken without comparing, because depth still holds kNoSounding and no real
                // value would exceed it.
                if (!found || drval1 > depth)
                    depth = drval1;
                found = true;
            }
        }
        // WATLEV is asked first: a wreck with WATLEV 3 and CATWRK 1 gets 0.0, not 20.1. With
        // neither attribute, both are -1 and the depth is -15.0.
        if (!found)
            depth = watlev == 3 || watlev == 5 ? 0.0 : catwrk == 1 ? 20.1 : -15.0;
    }
    std::string danger;
    IsolatedDanger(feature, view, depth, danger);
    if (feature->GetType() != CShape::TypePoint)
        return;
    // Receives v, not the estimated depth; hasValsou tells whether v is a real sounding.
    const std::string instructions = S52WreckInstructions(hasValsou, v, catwrk, watlev, danger, figure);
    RunInstructions(feature, view, instructions.c_str());
}

void CS52::Obstruction(CShape* feature, CViewPort* view)
{
    unsigned long value = 0;
    const long watlev = GetAttributeInt(feature, "WATLEV", value) ? static_cast<long>(value) : 0;
    const long catobs = GetAttributeInt(feature, "CATOBS", value) ? static_cast<long>(value) : 0;
    double v = kNoSounding;
    const bool hasValsou = GetAttributeDouble(feature, "VALSOU", v);
    std::string figure;
    if (hasValsou)
        SoundingFigures(v, figure);
    std::string danger;
    // Without VALSOU, v is expected to be still kNoSounding, so no danger symbol results. Unlike
    // Wreck, this procedure estimates no depth from the surrounding areas.
    IsolatedDanger(feature, view, v, danger);
    if (feature->GetType() != CShape::TypePoint)
        return;
    const std::string instructions =
        S52ObstructionInstructions(ClassOfS52(feature), hasValsou, v, catobs, watlev, danger, figure);
    if (!instructions.empty())
        RunInstructions(feature, view, instructions.c_str());
}
