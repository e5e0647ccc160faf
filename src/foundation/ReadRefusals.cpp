/*
 * Tallies the records a reader turned away in two separate lists, refused and passed over, and
 * words them for the user. Refusals and passed records go through one counting helper, and both
 * lists are worded by one listing helper. Totals and texts are worked out from the lists at each
 * call, so there is no stored sum to keep in step. Nothing here empties the lists, so an object
 * used for a second file carries the first one's counts on.
 */
#include "foundation/ReadRefusals.h"

#include <QStringList>
#include <cmath>

namespace {

// Reasons are matched by their exact text, so a reason holding a varying value would get an entry
// for each value.
void Count(std::vector<SReadRefusals::SReason>& counts, const QString& reason)
{
    for (SReadRefusals::SReason& r : counts)
        if (r.text == reason) {
            ++r.count;
            return;
        }
    counts.push_back({reason, 1});
}

int Sum(const std::vector<SReadRefusals::SReason>& counts)
{
    int total = 0;
    for (const SReadRefusals::SReason& r : counts)
        total += r.count;
    return total;
}

QString Listed(const std::vector<SReadRefusals::SReason>& counts, const QString& records, const char* what)
{
    if (counts.empty())
        return QString();
    QStringList parts;
    for (const SReadRefusals::SReason& r : counts)
        parts << QStringLiteral("%1 %2").arg(r.count).arg(r.text);
    return QStringLiteral("%1 %2 %3: %4").arg(Sum(counts)).arg(records, QLatin1String(what), parts.join(QStringLiteral(", ")));
}

} // namespace

void SReadRefusals::Refuse(const QString& reason)
{
    Count(reasons, reason);
}

void SReadRefusals::PassOver(const QString& reason)
{
    Count(passed, reason);
}

bool SReadRefusals::AcceptPosition(double latitude, double longitude)
{
    if (std::isnan(latitude) || std::isnan(longitude)) {
        Refuse(QStringLiteral("with a latitude or longitude that is no number"));
        return false;
    }
    // The limits themselves pass: 90 and -180 are accepted, 90.1 is refused, and so is an infinite
    // value.
    if (!(std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0)) {
        Refuse(QStringLiteral("at no place on earth (latitude beyond 90 or longitude beyond 180 degrees)"));
        return false;
    }
    return true;
}

int SReadRefusals::Total() const
{
    return Sum(reasons);
}

int SReadRefusals::PassedTotal() const
{
    return Sum(passed);
}

QString SReadRefusals::Summary() const
{
    return Listed(reasons, records, "refused");
}

QString SReadRefusals::Told() const
{
    QStringList told;
    if (!reasons.empty())
        told << Summary();
    if (!note.isEmpty())
        told << note;
    return told.join(QStringLiteral("; "));
}

QString SReadRefusals::PassedSummary() const
{
    return Listed(passed, records, "passed over");
}

QString SReadRefusals::ImportedInPart(int read) const
{
    if (reasons.empty())
        return note;
    QStringList parts;
    // A single reason goes without its count, which would only repeat the total before it.
    for (const SReason& r : reasons)
        parts << (reasons.size() == 1 ? r.text : QStringLiteral("%1 %2").arg(r.count).arg(r.text));
    const int refused = Total();
    const QString imported = QStringLiteral("%1 of %2 %3 imported; %4 refused: %5")
                                 .arg(read)
                                 .arg(read + refused)
                                 .arg(records)
                                 .arg(refused)
                                 .arg(parts.join(QStringLiteral(", ")));
    return note.isEmpty() ? imported : imported + QStringLiteral("; ") + note;
}

QString SReadRefusals::NothingRead() const
{
    if (!fileFault.isEmpty())
        return fileFault;
    QStringList told;
    if (!reasons.empty())
        told << Summary();
    if (!passed.empty())
        told << PassedSummary();
    // Tested before the note is added, so a note alone does not hide that no records were found.
    if (told.isEmpty())
        told << QStringLiteral("it holds no %1").arg(records);
    if (!note.isEmpty())
        told << note;
    return told.join(QStringLiteral("; "));
}
