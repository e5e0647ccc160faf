#pragma once
// An application with its settings and geodesy, a project open in a fresh folder with UTM zone 31
// north as its map system, and what the sounding windows tell the map view and the main window.
#include <QDir>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace soundingtest {

struct CAppFixture {
    CSurveyApp app;
    bvtest::CLogCapture notifications;   // what the windows tell the main window
    std::vector<unsigned> mapView;
    QString folder;   // the project's Soundings folder, with a final "/"

    CAppFixture()
    {
        app.InitCollections();
        SetAppServices(&notifications);
        CCoordSys utm;
        if (app.cfg->LoadGrid(32631, utm) == 0)
            app.cfg->SetMapCoordSys(utm);
        const QString project = bvtest::NewTempFolder(QStringLiteral("Soundings"));
        CreateProjectFolders(project);
        notifications.SetDocument(project + QStringLiteral("/Test.prj"));
        folder = project + QStringLiteral("/Soundings/");
        QDir().mkpath(folder);
        app.shellSlots.mapView = [this](unsigned code, std::intptr_t) { mapView.push_back(code); };
    }
    ~CAppFixture()
    {
        app.shellSlots = CShellSlots();
        SetAppServices(nullptr);
    }

    // A new set in the project with n records: record i at (500000 + i, 5800000 + 2 i), time
    // 1700000000 + i, depths 10 + i (Hi) and 20 + i (Lo).
    CSounding* AddSet(int n)
    {
        CSounding* s = app.soundings->AddNew(folder);
        for (int i = 0; i < n; ++i) {
            auto* r = new CSoundingRecord;
            r->easting = 500000.0 + i;
            r->northing = 5800000.0 + 2.0 * i;
            r->time = 1700000000.0 + i;
            r->depthHi = 10.0 + i;
            r->depthLo = 20.0 + i;
            s->AddRecord(r);
        }
        s->Save();
        return s;
    }
};

} // namespace soundingtest
