/*
 * Keeps one target per MMSI, built up from the AIS reports that arrive, and draws the targets on
 * the chart. Update finds or creates the target and copies just the fields its kind of report
 * carries; PurgeStale deletes those not heard of for a while. Draw stores each target's screen
 * position and a drawn flag, and HitTest reads these, so a hit refers to the last drawing. The
 * list owns its targets, and pointers handed out end with the purge or the list.
 */
#include "acquisition/Targets.h"

#include <cmath>

#include "acquisition/RawDataAis.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

namespace {

// Indexed directly by navStatus 0 to 8, so the order matters and the range test in
// GetNavStatusText must follow the length.
const char* const kNavStatus[] = {
    "Under way using engine", "At anchor", "Not under command", "Restricted manoeuverability",
    "Constrained by her draught", "Moored", "Aground", "Engaged in Fishing", "Under way sailing",
};

const char* const kNavAid = "NAVAID/SART/MOB";

// The ranges whose codes x1 to x4 name the hazardous categories A to D.
QString HazardText(const char* kind, int code)
{
    // The last digit selects the category: 72 gives 2, and 'A' + 2 - 1 is B, while 70 stands for
    // all ships of the type.
    const int last = code % 10;
    if (last == 0)
        return QStringLiteral("%1, all ships of this type").arg(QLatin1String(kind));
    if (last >= 1 && last <= 4)
        return QStringLiteral("%1, Hazardous category %2").arg(QLatin1String(kind)).arg(QChar('A' + last - 1));
    return QString();
}

} // namespace

bool CTarget::HasPosition() const
{
    // The limits themselves count as no position, and so does a NaN, for which both comparisons
    // are false.
    return std::abs(latitude) < AIS_LATITUDE_NOT_AVAILABLE && std::abs(longitude) < AIS_LONGITUDE_NOT_AVAILABLE;
}

QString& CTarget::GetNavStatusText(QString& text) const
{
    // Class 0 is tested first, so the stored status of such a target is not shown.
    if (aisClass == 0)
        text = QLatin1String(kNavAid);
    else if (navStatus >= 0 && navStatus <= 8)
        text = QLatin1String(kNavStatus[navStatus]);
    else
        text = QStringLiteral("Not defined");
    return text;
}

QString& CTarget::GetShipTypeText(QString& text) const
{
    if (aisClass == 0) {
        text = QLatin1String(kNavAid);
        return text;
    }
    const int code = shipType;
    // The caller's string may hold older text, which would defeat the empty test at the end.
    text.clear();
    switch (code) {
    case 20: text = QStringLiteral("Wing in ground (WIG), all ships of this type"); break;
    case 30: text = QStringLiteral("Fishing"); break;
    case 31: text = QStringLiteral("Towing"); break;
    case 32: text = QStringLiteral("Towing: length exceeds 200m or breadth exceeds 25m"); break;
    case 33: text = QStringLiteral("Dredging or underwater ops"); break;
    case 34: text = QStringLiteral("Diving ops"); break;
    case 35: text = QStringLiteral("Military ops"); break;
    case 36: text = QStringLiteral("Sailing"); break;
    case 37: text = QStringLiteral("Pleasure Craft"); break;
    case 49: text = QStringLiteral("High speed craft (HSC), No additional information"); break;
    case 50: text = QStringLiteral("Pilot Vessel"); break;
    case 51: text = QStringLiteral("Search and Rescue vessel"); break;
    case 52: text = QStringLiteral("Tug"); break;
    case 53: text = QStringLiteral("Port Tender"); break;
    case 54: text = QStringLiteral("Anti-pollution equipment"); break;
    case 55: text = QStringLiteral("Law Enforcement"); break;
    case 56:
    case 57: text = QStringLiteral("Spare - Local Vessel"); break;
    case 58: text = QStringLiteral("Medical Transport"); break;
    case 59: text = QStringLiteral("Noncombatant ship according to RR Resolution No. 18"); break;
    case 69: text = QStringLiteral("Passenger, No additional information"); break;
    case 79: text = QStringLiteral("Cargo, No additional information"); break;
    case 89: text = QStringLiteral("Tanker, No additional information"); break;
    case 99: text = QStringLiteral("Other Type, no additional information"); break;
    // Codes x0 to x4 are worded by HazardText; 20 has its own case above, so that range starts at
    // 21. Codes that match nothing, such as 25 or 45, leave the text empty and end as "Not
    // available".
    default:
        if (code >= 21 && code <= 24)
            text = HazardText("Wing in ground (WIG)", code);
        else if (code >= 40 && code <= 44)
            text = HazardText("High speed craft (HSC)", code);
        else if (code >= 60 && code <= 64)
            text = HazardText("Passenger", code);
        else if (code >= 70 && code <= 74)
            text = HazardText("Cargo", code);
        else if (code >= 80 && code <= 84)
            text = HazardText("Tanker", code);
        else if (code >= 90 && code <= 94)
            text = HazardText("Other Type", code);
        break;
    }
    if (text.isEmpty())
        text = QStringLiteral("Not available");
    return text;
}

CTargets::~CTargets()
{
    // The list holds plain pointers that it owns, so they are deleted one by one.
    for (CTarget* t : m_targets)
        delete t;
}

CTarget* CTargets::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_targets[static_cast<size_t>(index)] : nullptr;
}

CTarget* CTargets::Find(std::uint32_t mmsi) const
{
    // A linear search. At most one target can match, since Update adds a target only after this
    // has found none.
    for (CTarget* t : m_targets)
        if (t->mmsi == mmsi)
            return t;
    return nullptr;
}

CTarget* CTargets::Update(const CRawDataAis& r)
{
    const auto mmsi = static_cast<std::uint32_t>(r.mmsi);
    const WORD kind = r.flags;
    const bool known = kind == AIS_REPORT_POSITION_A || kind == AIS_REPORT_BASE_STATION ||
                       kind == AIS_REPORT_STATIC_VOYAGE || kind == AIS_REPORT_POSITION_B ||
                       kind == AIS_REPORT_STATIC_A || kind == AIS_REPORT_STATIC_B;
    // Rejected before the lookup, so that a report of another kind neither creates a target nor
    // refreshes the time of an existing one.
    if (mmsi == 0 || !known)
        return nullptr;
    CTarget* t = Find(mmsi);
    if (!t) {
        t = new CTarget;
        t->mmsi = mmsi;
        m_targets.push_back(t);
    }
    // A station without a fix sends 181 degrees of longitude or 91 of latitude: it keeps the
    // position it had (or none) and the rest of the report still counts.
    const bool position = std::abs(r.latitude) < AIS_LATITUDE_NOT_AVAILABLE &&
                          std::abs(r.longitude) < AIS_LONGITUDE_NOT_AVAILABLE;
    // Both coordinates are taken or neither, so a position never mixes two reports.
    auto copyPosition = [&] {
        if (position) {
            t->latitude = r.latitude;
            t->longitude = r.longitude;
        }
    };
    switch (kind) {
    case AIS_REPORT_POSITION_A:
        t->cog = r.cog;
        copyPosition();
        t->sog = r.sog;
        t->navStatus = r.navStatus;
        break;
    case AIS_REPORT_BASE_STATION:
        copyPosition();
        break;
    case AIS_REPORT_STATIC_VOYAGE:
        t->callSign = r.callSign;
        t->destination = r.destination;
        t->name = r.shipName;
        t->toBow = r.toBow;
        t->toStern = r.toStern;
        t->toPort = r.toPort;
        t->toStarboard = r.toStarboard;
        t->shipType = r.shipType;
        break;
    // Unlike the class A position report, this one leaves navStatus as it was.
    case AIS_REPORT_POSITION_B:
        t->cog = r.cog;
        copyPosition();
        t->sog = r.sog;
        break;
    // The name comes in this report and the call sign, dimensions and ship type in the next kind;
    // each leaves the other's fields alone, so the two add up in whatever order they arrive.
    case AIS_REPORT_STATIC_A:
        t->name = r.shipName;
        break;
    case AIS_REPORT_STATIC_B:
        t->callSign = r.callSign;
        t->toBow = r.toBow;
        t->toStern = r.toStern;
        t->toPort = r.toPort;
        t->toStarboard = r.toStarboard;
        t->shipType = r.shipType;
        break;
    default:
        break;
    }
    // Done for every accepted report, even one without a position, so any of them keeps the target
    // from being purged.
    t->aisClass = r.aisClass;
    t->lastUpdate = static_cast<std::uint32_t>(r.received);
    return t;
}

void CTargets::PurgeStale(std::uint32_t now)
{
    // The survivors are collected in their old order and swapped in. With now at 1000 a last
    // update of 700 stays and 699 is deleted. The test for an earlier time comes first because the
    // unsigned difference would wrap to a huge age for a later one.
    std::vector<CTarget*> kept;
    kept.reserve(m_targets.size());
    for (CTarget* t : m_targets) {
        // A last update in the future keeps the target.
        if (t->lastUpdate < now && now - t->lastUpdate > 300)
            delete t;
        else
            kept.push_back(t);
    }
    m_targets.swap(kept);
}

void CTargets::Draw(CViewPort* view, const TargetProjection& toMap)
{
    CCanvas* canvas = view ? view->GetCanvas() : nullptr;
    if (!canvas || !canvas->IsDrawing())
        return;
    const CBrushPtr black = canvas->CreateBrush(0.0f, 0.0f, 0.0f, 1.0f);
    const CBrushPtr yellow = canvas->CreateBrush(1.0f, 1.0f, 0.0f, 1.0f);
    const CBrushPtr green = canvas->CreateBrush(0.5647f, 0.9333f, 0.5647f, 1.0f);
    const double viewRotation = view->GetRotation();
    for (CTarget* t : m_targets) {
        // Cleared before the checks, so that a target skipped by one of them cannot be hit at its
        // former place.
        t->drawn = false;
        if (!toMap || !t->HasPosition())
            continue;
        double northing = 0.0, easting = 0.0;
        if (!toMap(t->latitude, t->longitude, northing, easting))
            continue;
        // The projection fills northing before easting, while the view takes easting first.
        const double sx = view->WorldToScreenX(easting, northing);
        const double sy = view->WorldToScreenY(easting, northing);
        // Converting a double that is not finite or does not fit is undefined, so such points are
        // dropped first; 1e9 lies well within the 32-bit range of about 2.1e9.
        if (!std::isfinite(sx) || !std::isfinite(sy) || std::abs(sx) > 1e9 || std::abs(sy) > 1e9)
            continue;
        // Rounded towards zero, and the marker is drawn from these whole numbers so that it sits
        // exactly where HitTest looks.
        t->screenX = static_cast<std::int32_t>(sx);
        t->screenY = static_cast<std::int32_t>(sy);
        t->drawn = true;
        const float x = static_cast<float>(t->screenX);
        const float y = static_cast<float>(t->screenY);
        if (t->aisClass == 0) {
            // A square of 12 by 12 around the position, which the rotation by 45 degrees stands on
            // its corner.
            const float diamond[] = {x - 6, y - 6, x + 6, y - 6, x + 6, y + 6, x - 6, y + 6};
            canvas->SetRotation(x, y, 45.0f);
            canvas->DrawPolyline(black.get(), diamond, 4, 1.0f);
            // The rotation stays set on the canvas, so it is put back before anything that must
            // not turn with it.
            canvas->SetRotation(0.0f, 0.0f, 0.0f);
            canvas->DrawLine(black.get(), x, y - 3, x, y + 3, 1.0f);
            // The same upright stroke turned by 90 degrees makes the crossbar.
            canvas->SetRotation(x, y, 90.0f);
            canvas->DrawLine(black.get(), x, y - 3, x, y + 3, 1.0f);
            canvas->SetRotation(0.0f, 0.0f, 0.0f);
        } else if (t->aisClass == 1 || t->aisClass == 2) {
            // Unrotated, the tip points up the screen, 12 above the position, so a course of 0 in
            // an unrotated view points up.
            const float triangle[] = {x, y - 12, x + 6, y + 12, x - 6, y + 12};
            // The course turns the marker, and with it the view's own rotation.
            canvas->SetRotation(x, y, static_cast<float>(std::fmod(t->cog + viewRotation, 360.0)));
            // Yellow until a report has brought the name, green from then on.
            canvas->FillPolygon(t->name.isEmpty() ? yellow.get() : green.get(), triangle, 3);
            canvas->DrawPolyline(black.get(), triangle, 3, 1.0f);
            canvas->SetRotation(0.0f, 0.0f, 0.0f);
        }
    }
}

CTarget* CTargets::HitTest(const QRect& rect) const
{
    // Where markers overlap, the first in the list wins, not the nearest.
    for (CTarget* t : m_targets) {
        if (!t->drawn)
            continue;
        // The right and bottom edges are excluded: left 10 with width 5 covers 10 to 14. QRect's
        // right() would give 14 itself, so the sum is used with a strict comparison.
        if (t->screenX >= rect.left() && t->screenX < rect.left() + rect.width() && t->screenY >= rect.top() &&
            t->screenY < rect.top() + rect.height())
            return t;
    }
    return nullptr;
}
