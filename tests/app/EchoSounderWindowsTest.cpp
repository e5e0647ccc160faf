// The echosounder windows as the executable plugs them in: Tools > Echosounder opens and closes the
// echosounder display, which the Simulator feeds through the record router; the Miscellaneous page
// of the preferences opens the chart annotation settings; the sub-bottom values open by class name.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "SimulatorSetUp.h"

#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/ui/DialogAnnotation.h"
#include "echogram/ui/DialogEchoSounder.h"
#include "echogram/ui/MFCGraph.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "platform/Profile.h"
#include "project/Soundings.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/preferences/PropertyPage.h"
#include "shell/preferences/PropertySheetPreferences.h"

using shelltest::PumpUntil;

namespace {

// Two tests work the plugged-in program through its own commands, buttons and dialogs and compare
// what the widgets show with fixed values. The first opens a project and a main window and polls
// with PumpUntil, since the Simulator's depths arrive only while events are pumped; ShownReadOuts
// gives it the four texts as one list, so they are compared as a set from one moment. The second
// needs no main window: it stores annotation settings, changes them through the preferences, reads
// them back, and then shows a sounding record by dialog class name. Both unplug while app and
// objects still exist.
QStringList ShownReadOuts(CDialogEchoSounder* d)
{
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << d->ReadOut(i)->text();
    return texts;
}

} // namespace

TEST(EchoSounderWindows, ToolsMenuTogglesTheDisplayThatTheSimulatorFeeds)
{
    apptest::WriteSimulatorPreferences();
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInWithSimulator(app, objects));
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("echosounder"), QStringLiteral("Sounder.prj")));
    {
        // The window lives in this inner scope so that it is destroyed before the check on
        // GetMainFrame and before UnplugAll.
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1200, 800)));
        ASSERT_NO_FATAL_FAILURE(apptest::StartSimulator(app));

        QAction* command = frame->Action(ID_ECHOSOUNDER);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text().remove(QLatin1Char('&')), QStringLiteral("Echosounder"));
        command->trigger();
        // QPointer turns null when the dialog is deleted, so the wait after the second trigger
        // sees a real deletion and not just a hidden window.
        QPointer<CDialogEchoSounder> display = frame->findChild<CDialogEchoSounder*>();
        ASSERT_FALSE(display.isNull()) << "Tools > Echosounder opened no display";
        EXPECT_TRUE(display->isVisible());

        // The Simulator's depths reach the read-outs (the largest, 12.4, gives one decimal) and
        // the graph: red low frequency, blue high frequency, depth range 0..20.
        const QStringList expected = {"12.4", "11.6", "00.0", "11.6"};
        EXPECT_TRUE(PumpUntil([&] { return ShownReadOuts(display) == expected; }, 60000))
            << ShownReadOuts(display).join(QLatin1Char(' ')).toStdString();
        CMFCGraph* graph = display->Graph();
        EXPECT_TRUE(PumpUntil([&] { return graph->Series1().size() >= 4 && graph->Series3().size() >= 4; }, 60000));
        EXPECT_EQ(graph->Extent().yMax, 20.0);
        EXPECT_EQ(graph->Series1().back().y, 12.4);
        EXPECT_EQ(graph->Series3().back().y, 11.6);
        // The newest sample's column: red 12.4 / 20 and blue 11.6 / 20 down the plot.
        const QImage picture = bvtest::SaveScreen(display, QStringLiteral("echosounder_display_simulator"));
        (void)picture;
        const QImage img = graph->Picture();
        const CRectF plot = graph->PlotRect();
        // A point's x is one more than its column, and the plot is 500 columns wide: a newest x of
        // 5 gives i = 4, which lies 4/500 of the way across.
        const double i = graph->Series1().back().x - 1;
        const int x = static_cast<int>(plot.left + (plot.right - plot.left) * i / 500.0);
        // Depth 0 is at the top: 12.4 / 20 is 0.62 of the height and 11.6 / 20 is 0.58, so on a
        // plot 100 pixels high the two points lie only four rows apart.
        const int red = static_cast<int>(plot.top + (plot.bottom - plot.top) * 12.4 / 20.0);
        const int blue = static_cast<int>(plot.top + (plot.bottom - plot.top) * 11.6 / 20.0);
        // Each point is tested for a strong and a weak channel, because a white background would
        // pass the strong test alone.
        EXPECT_GT(img.pixelColor(x, red).red(), 200);
        EXPECT_LT(img.pixelColor(x, red).blue(), 100);
        EXPECT_GT(img.pixelColor(x, blue).blue(), 200);
        EXPECT_LT(img.pixelColor(x, blue).red(), 100);

        // The command again closes it; once more opens a new one with an empty history.
        command->trigger();
        EXPECT_TRUE(PumpUntil([&] { return display.isNull(); }, 5000));
        command->trigger();
        display = frame->findChild<CDialogEchoSounder*>();
        ASSERT_FALSE(display.isNull());
        // The bound is not zero because the Simulator is still running and may already have
        // delivered a sample; the first display's graph had at least four points.
        EXPECT_LT(display->History().Count(), 3);
        // The feed stops while the display still exists, before the closing brace destroys both.
        app.StopPlugins();
        // The open display goes with the main window.
    }
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    CWiring::UnplugAll(app, objects);
}

TEST(EchoSounderWindows, PreferencesOpenTheAnnotationSettingsAndASoundingItsSubBottomValues)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    CAnnotationSettings s;
    // Starting from 0 means that the 1 read back at the end can only come from the click on the
    // check box; label is never touched and must come back unchanged.
    s.enabled = 0;
    s.label = 1;
    s.text = QStringLiteral("Line <%SECTION%>");
    app.config->SetAnnotation(s);
    {
        CPropertySheetPreferences sheet(&app);
        sheet.SetActivePage(CPropertySheetPreferences::Misc);
        sheet.show();
        auto* setup = sheet.Page(CPropertySheetPreferences::Misc)->findChild<QPushButton*>(QStringLiteral("1509"));
        ASSERT_NE(setup, nullptr);
        // An ASSERT in the handler leaves only the handler, so this flag tells the test that the
        // right dialog opened.
        bool seen = false;
        bvtest::RunDialog([&]() { QTest::mouseClick(setup, Qt::LeftButton); return 0; },
                          [&](QDialog* dialog) {
                              ASSERT_NE(qobject_cast<CDialogAnnotation*>(dialog), nullptr) << dialog->metaObject()->className();
                              seen = true;
                              auto* enabled = dialog->findChild<QCheckBox*>(QStringLiteral("1193"));
                              auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("1077"));
                              EXPECT_FALSE(enabled->isChecked());
                              EXPECT_FALSE(text->isEnabled());
                              EXPECT_EQ(text->text(), QStringLiteral("Line <%SECTION%>"));
                              // The click is aimed at the box at the left edge, since the middle
                              // of a wide check box can lie beyond its label, where a click does
                              // nothing.
                              QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(8, enabled->height() / 2));
                              EXPECT_TRUE(text->isEnabled());
                              QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                          });
        EXPECT_TRUE(seen);
        // The sheet is rejected, so the stored change must come from the annotation dialog's own
        // button.
        sheet.reject();
    }
    CAnnotationSettings stored;
    app.config->GetAnnotation(stored);
    EXPECT_EQ(stored.enabled, 1);
    EXPECT_EQ(stored.label, 1);

    CSoundingRecord record;
    record.flags = 0x8000;
    record.densityHi = 1.5;
    record.densityLo = 2.25;
    QStringList shown;
    // RunDialog passes on the dialog's result, and 1 is QDialog::Accepted. The record is a local
    // handed over by address, so it has to outlive the dialog.
    const int result = bvtest::RunDialog(
        [&]() {
            return app.RunDialog(QStringLiteral("CDialogBottom"), nullptr, QStringLiteral("Sub Bottom"),
                                 CDialogSubject(&record));
        },
        [&](QDialog* dialog) {
            // The order of the ids is the order of the expected list: 1077 gives N/A, 1125 gives
            // 1.5 as 1.50 and 1126 gives 2.25.
            for (int id : {1077, 1125, 1126})
                shown << dialog->findChild<QLineEdit*>(QString::number(id))->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, (QStringList{"N/A", "1.50", "2.25"}));
    CWiring::UnplugAll(app, objects);
}
