#pragma once
// The geodesy service of the settings window tests: the generated unit table and a map system
// whose horizontal and vertical units the test chooses.
#include <QTest>

#include "../../shell/ShellTestHelpers.h"
#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"

#include <ostream>

// Readable texts in the assertions' messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace uitest {

struct Geo {
    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;

    explicit Geo(int verticalUnit = 9001, int horizontalUnit = 9001)
    {
        units.LoadFrom(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        cfg.SetUnitConverter(&units);
        cfg.SetConfiguration(&config);
        cfg.EditMapCoordSys([&](CCoordSys& map) {
            map.verticalUnit = verticalUnit;
            map.horizontalUnit = horizontalUnit;
        });
    }
};

// Shows a window and waits until it is the active one, as it is for a user typing into it.
inline bool ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window, 2000);
}

} // namespace uitest
