#pragma once
// The set-up the tests share that record from the Simulator plugin: its depths and echosounder in
// the preferences, the application with the Simulator as its one device, and the plugin started
// with its sounding on. The helpers assert; call them inside ASSERT_NO_FATAL_FAILURE.
#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "platform/Profile.h"
#include "shell/mainframe/SurveyApp.h"

namespace apptest {

// The Simulator gives depths between 11.60 and 12.40 and its echosounder is on. Write this before
// the application is made.
inline void WriteSimulatorPreferences()
{
    const QString section = QStringLiteral("Preferences/Simulator");
    bvplatform::CProfile::WriteString(section, QStringLiteral("DepthL"), QStringLiteral("12.40"));
    bvplatform::CProfile::WriteString(section, QStringLiteral("DepthH"), QStringLiteral("11.60"));
    bvplatform::CProfile::WriteInt(section, QStringLiteral("EnableSounder"), 1);
}

// Plugs the objects into the application, makes its collections and sets the Simulator plugin as
// its one device (id 3).
inline void PlugInWithSimulator(CSurveyApp& app, CProjectObjects& objects)
{
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    auto* device = new CDeviceConfig();
    device->id = 3;
    device->pluginName = QStringLiteral("Bathovista Simulator Plugin");
    app.config->SetDevices({device});
    delete device;
}

// Starts the plugins, finds the Simulator's window on screen and presses its button 1014, which
// starts the sounding.
inline void StartSimulator(CSurveyApp& app)
{
    app.StartPlugins();
    ASSERT_EQ(app.devices.size(), 1u);
    ASSERT_NE(app.devices[0]->plugin, nullptr) << "Simulator.so did not start";
    QWidget* simulator = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Tervaloquine Bathovista Simulator") && w->isVisible())
            simulator = w;
    ASSERT_NE(simulator, nullptr);
    QTest::mouseClick(simulator->findChild<QPushButton*>(QStringLiteral("1014")), Qt::LeftButton);
}

} // namespace apptest
