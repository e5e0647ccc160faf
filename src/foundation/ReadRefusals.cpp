#include "foundation/ReadRefusals.h"

#include <QStringList>
#include <cmath>

void SReadRefusals::Refuse(const QString& reason)
{
    for (SReason& r : reasons)
        if (r.text == reason) {
            ++r.count;
            return;
        }
    reasons.push_back({reason, 1});
}

bool SReadRefusals::AcceptPosition(double latitude, double longitude)
{
    if (std::isnan(latitude) || std::isnan(longitude)) {
        Refuse(QStringLiteral("with a latitude or longitude that is no number"));
        return false;
    }
    if (!(std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0)) {
        Refuse(QStringLiteral("at no place on earth (latitude beyond 90 or longitude beyond 180 degrees)"));
        return false;
    }
    return true;
}

int SReadRefusals::Total() const
{
    int total = 0;
    for (const SReason& r : reasons)
        total += r.count;
    return total;
}

QString SReadRefusals::Summary() const
{
    if (reasons.empty())
        return QString();
    QStringList parts;
    for (const SReason& r : reasons)
        parts << QStringLiteral("%1 %2").arg(r.count).arg(r.text);
    return QStringLiteral("%1 %2 refused: %3").arg(Total()).arg(records, parts.join(QStringLiteral(", ")));
}

QString SReadRefusals::NothingRead() const
{
    if (!fileFault.isEmpty())
        return fileFault;
    if (!reasons.empty())
        return Summary();
    return QStringLiteral("it holds no %1").arg(records);
}
