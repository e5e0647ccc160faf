#pragma once
// Shared pieces of the chart tests: the map context filled for one test and emptied after it, and
// a UTM zone 31 north project.
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ColorSets.h"
#include "map/MapContext.h"

namespace charttest {

// Settings, geodesy (UTM 31N on WGS 84 when utm is set), colour sets, options and vessels in the
// map context while it lives.
struct CContext {
    explicit CContext(bool utm = true)
    {
        units.Load();
        cfg.SetUnitConverter(&units);
        cfg.SetConfiguration(&config);
        if (utm) {
            CCoordSys map;
            utmLoaded = cfg.LoadGrid(32631, map) == 0;
            cfg.SetMapCoordSys(map);
        }
        mobiles.AddDefaultVessel();
        CMapContext& c = MapContext();
        c = CMapContext();
        c.config = &config;
        c.cfg = &cfg;
        c.colorSets = &colorSets;
        c.options = &options;
        c.mobiles = &mobiles;
        c.units = &units;
    }
    ~CContext() { MapContext() = CMapContext(); }
    CGlobalSettings Globals() const
    {
        CGlobalSettings g;
        config.GetGlobals(g);
        return g;
    }
    CUnitConverter units;
    CConfiguration config;
    CCfg cfg;
    CColorSets colorSets;
    CGlobalOptions options;
    CMobiles mobiles;
    bool utmLoaded = false;
};

} // namespace charttest
