/*
 * Resolves a catalogue name, falling back to the library folder when EnsureDataFile returns
 * nothing.
 */
#include "enc/PresLib.h"

#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"

QString PresLibFile(const QString& name)
{
    const QString path = bvplatform::EnsureDataFile(QStringLiteral("PresLib/") + name);
    return path.isEmpty() ? GetPresLibFolder() + name : path;
}
