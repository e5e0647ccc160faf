// The map dialogs as the executable plugs them in: the format choice is given the file being
// imported and hands back the chosen kind and format; the layer properties open on the layer of
// the index the project explorer names.
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "map/Layers.h"
#include "map/ui/DialogLayer.h"
#include "map/ui/DialogSelectFormat.h"
#include "shell/mainframe/DialogSubject.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"

TEST(MapDialogsWiring, FormatChoiceAndLayerProperties)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    CWiring::PlugAll(app, objects);
    app.InitCollections();

    SMapFormatChoice choice;
    choice.path = QStringLiteral("/maps/survey.unknown");
    int shown = 0;
    const int result = bvtest::RunDialog(
        [&] { return app.RunDialog(QStringLiteral("CDialogSelectFormat"), nullptr, QStringLiteral("Import Map"), &choice); },
        [&](QDialog* d) {
            auto* dialog = dynamic_cast<CDialogSelectFormat*>(d);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->FormatList()->count();
            dialog->FormatList()->setCurrentRow(3);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, static_cast<int>(CLayers::FormatNames().size()));
    EXPECT_EQ(choice.kind, LAYER_RASTER);
    EXPECT_EQ(choice.format, MAP_GEOTIFF);

    // A PNG world file names exactly one format: only that entry is offered.
    choice = SMapFormatChoice();
    choice.path = QStringLiteral("/maps/chart.pgw");
    bvtest::RunDialog(
        [&] { return app.RunDialog(QStringLiteral("CDialogSelectFormat"), nullptr, QStringLiteral("Import Map"), &choice); },
        [&](QDialog* d) {
            auto* dialog = dynamic_cast<CDialogSelectFormat*>(d);
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->FormatList()->count(), 1);
            EXPECT_EQ(dialog->FormatList()->item(0)->text(), QStringLiteral("Portable Network Graphics File (*.png)"));
        });

    auto* layer = new CLayer;
    layer->name = QStringLiteral("harbour.png");
    layer->path = QStringLiteral("/maps/harbour.png");
    layer->kind = LAYER_RASTER;
    objects.Layers()->Add(layer);
    int index = 0;
    QString named;
    bvtest::RunDialog(
        [&] { return app.RunDialog(QStringLiteral("CDialogLayer"), nullptr, QStringLiteral("Map Properties"), &index); },
        [&](QDialog* d) {
            auto* dialog = dynamic_cast<CDialogLayer*>(d);
            ASSERT_NE(dialog, nullptr);
            named = dialog->PropertyGrid()->topLevelItem(0)->child(0)->text(1);
        });
    EXPECT_EQ(named, QStringLiteral("harbour.png"));
    CWiring::UnplugAll(app, objects);
}
