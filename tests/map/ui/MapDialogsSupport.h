#pragma once
// The application with its settings and geodesy (UTM zone 31 north), colour sets, layers and a
// chart view in the map context, the main-frame notifications caught; for the map dialog suites.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <memory>
#include <vector>

#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/ColorSets.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/LogCapture.h"

namespace mapdialogtest {

// A user's click on the child control with that resource number.
inline void Click(QWidget* parent, int id)
{
    auto* b = parent->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the edit's text by typing.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

struct CMapApp {
    CSurveyApp app;
    bvtest::CLogCapture notifications;
    CColorSets colorSets;
    CLayers layers;
    CChartView chartView;
    CMapApp()
    {
        app.InitCollections();
        CCoordSys utm;
        if (app.cfg->LoadGrid(32631, utm) == 0)
            app.cfg->SetMapCoordSys(utm);
        SetAppServices(&notifications);
        CMapContext& c = MapContext();
        c = CMapContext();
        c.config = app.config.get();
        c.cfg = app.cfg.get();
        c.units = app.units.get();
        c.options = app.options.get();
        c.mobiles = app.mobiles.get();
        c.colorSets = &colorSets;
        c.layers = &layers;
        c.chartView = &chartView;
        ProjectLists().layers = &layers;
    }
    ~CMapApp()
    {
        ProjectLists().layers = nullptr;
        MapContext() = CMapContext();
        SetAppServices(nullptr);
    }
};

// The texts of the next pop-up menu that opens, which is then closed.
class CMenuReader {
public:
    CMenuReader()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                texts.clear();
                for (QAction* a : menu->actions())
                    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
                defaultText = menu->defaultAction() ? menu->defaultAction()->text() : QString();
                menu->close();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;
    QString defaultText;

private:
    QTimer m_timer;
};

} // namespace mapdialogtest
