#pragma once
// Shared pieces of the reference-system dialog tests: private copies of the generated geodesy
// database and the grid numbers a tree shows under an item.
#include <QFile>
#include <QString>
#include <QTreeWidgetItem>
#include <vector>

#include "platform/PlatformPaths.h"
#include "support/TestSupport.h"

namespace geoui {

// A private, writable copy of the generated geo.db; empty when it is not staged.
inline QString CopyOfGeoDb()
{
    const QString factory = bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
    const QString copy = bvtest::NewTempFolder() + QStringLiteral("/geo.db");
    if (!QFile::copy(factory, copy))
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

inline std::vector<int> GridsUnder(const QTreeWidgetItem* item, int role = Qt::UserRole)
{
    std::vector<int> grids;
    for (int i = 0; i < item->childCount(); ++i)
        grids.push_back(item->child(i)->data(0, role).toInt());
    return grids;
}

} // namespace geoui
