// The geoid windows as the executable plugs them in: the RTK page of the preferences chooses a
// model in the geoid model dialog, and the geoid calculator opens by its class name.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "geodesy/ui/DialogGeoidCalc.h"
#include "geodesy/ui/DialogSelectGeoid.h"
#include "shell/ShellTestHelpers.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/preferences/PropertyPage.h"
#include "shell/preferences/PropertySheetPreferences.h"

// Opens two dialogs the way a user or a command reaches them, never constructing either one here.
// The wiring is plugged in before the collections are initialised and the preferences sheet is
// built. Both dialogs are modal, so each is opened inside bvtest::RunDialog, whose second function
// acts on the dialog while the opening call is still waiting. That function sets the flag seen,
// which is cleared between the two halves so that each proves its own dialog appeared.
TEST(GeoidWindows, RtkPageChoosesAModelInTheModelDialog)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    CPropertySheetPreferences sheet(&app);
    sheet.SetActivePage(CPropertySheetPreferences::Rtk);
    sheet.show();
    QWidget* page = sheet.Page(CPropertySheetPreferences::Rtk);
    auto* select = page->findChild<QPushButton*>(QStringLiteral("1392"));
    ASSERT_NE(select, nullptr);
    auto* enable = page->findChild<QCheckBox*>();   // tides from RTK heights: the model controls open
    ASSERT_NE(enable, nullptr);
    // A click on a box already ticked would clear it, so it is clicked only when needed. The click
    // lands near the left edge because the middle of a wide check box can lie outside its
    // clickable part.
    if (!enable->isChecked())
        QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(8, enable->height() / 2));
    ASSERT_TRUE(select->isEnabled());
    bool seen = false;
    shelltest::CBoxAnswerer none(QMessageBox::Ok);
    bvtest::RunDialog([&]() { QTest::mouseClick(select, Qt::LeftButton); return 0; },
                      [&](QDialog* dialog) {
                          auto* models = dynamic_cast<CDialogSelectGeoid*>(dialog);
                          // A failed assertion in this function leaves only the function, not the
                          // test, so seen stays false and the check after RunDialog fails too.
                          ASSERT_NE(models, nullptr) << dialog->metaObject()->className();
                          seen = true;
                          models->Reselect(1);   // the shipped EGM96 model
                          QTest::mouseClick(models->OkButton(), Qt::LeftButton);
                      });
    EXPECT_TRUE(seen);
    EXPECT_EQ(none.texts, QStringList()) << "no \"not available yet\" and no question: the model is installed";
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("1078"))->text(), QStringLiteral("EGM96 (15 minutes)"));
    sheet.reject();

    seen = false;
    bvtest::RunDialog([&]() { return app.RunDialog(QStringLiteral("CDialogGeoidCalc"), nullptr, QStringLiteral("Geoid Calculator")); },
                      [&](QDialog* dialog) {
                          seen = dynamic_cast<CDialogGeoidCalc*>(dialog) != nullptr;
                          dialog->close();
                      });
    EXPECT_TRUE(seen);
}
