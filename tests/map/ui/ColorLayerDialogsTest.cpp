// The depth-colour dialogs (colour sets, a range, the range generator, the set manager) and the
// layer dialogs (properties and drawing order), driven as a user would. Pictures go to
// build/screens/.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "MapDialogsSupport.h"
#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeAttributes.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/ListCtrlEx.h"
#include "map/ColorSchemes.h"
#include "map/ui/DialogColor.h"
#include "map/ui/DialogColors.h"
#include "map/ui/DialogColorsAuto.h"
#include "map/ui/DialogLayer.h"
#include "map/ui/DialogLayers.h"
#include "map/ui/DialogSchemas.h"
#include "platform/Profile.h"
#include "project/Soundings.h"
#include "shell/dialogs/DialogValue.h"
#include "shell/dialogs/FileChooser.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

using namespace mapdialogtest;
using dlgtext::Find;

namespace {

// Range k runs from k to k + 1, so a test can tell by its lower bound which range survived a
// change. With ranges = 3 the set holds 0-1, 1-2 and 2-3, coloured 0x101010, 0x202020 and
// 0x303030. The pointer comes back after the set has joined the collection, so that a test can
// inspect it while a dialog works on it; the tests do not delete it.
CColorSet* NewSet(CColorSets& sets, const char* name, int ranges, bool selected = false)
{
    auto* set = new CColorSet;
    set->name = QString::fromLatin1(name);
    set->selected = selected;
    for (int k = 0; k < ranges; ++k) {
        // r lives for one pass of the loop only, while the tests read the ranges back much later,
        // so they rely on AddRange not holding on to this address.
        CColorRange r{double(k), double(k + 1), static_cast<uint32_t>(0x101010 * (k + 1))};
        set->AddRange(&r);
    }
    sets.Add(set);
    return set;
}

// Reads the settings afresh from the configuration, so a check sees what was stored and not what a
// dialog still shows.
int LegendPosition(CConfiguration* config)
{
    CMatrixSettings m;
    config->GetMatrix(m);
    return m.showColorLegend;
}

} // namespace

TEST(ColorDialogs, WithoutSetsTheCueShowsAndTheRangeButtonsAreOff)
{
    CMapApp f;
    CDialogColors dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Manage Color Sets"));
    EXPECT_EQ(dialog.SetsList()->placeholderText(), QStringLiteral("Click '...' to add a new color schema first."));
    // In the tests below 1027 adds a range, 1028 deletes the selected ones and 1182 opens the
    // generator. Without a set there is nothing they could work on.
    for (int id : {1027, 1028, 1001, 1182})
        EXPECT_FALSE(Find<QPushButton>(&dialog, id)->isEnabled()) << id;
    EXPECT_EQ(dialog.LegendList()->count(), 5);
    EXPECT_EQ(dialog.LegendList()->itemText(1), QStringLiteral("Display in upper-left  corner"));
    EXPECT_EQ(dialog.LegendList()->currentIndex(), 0);
    EXPECT_EQ(dialog.RangesList()->horizontalHeaderItem(0)->text(), QStringLiteral("Color"));
    dialog.show();
    bvtest::SaveScreen(&dialog, QStringLiteral("colors_dialog_empty"));
    // OK stores the shown first entry.
    CMatrixSettings m;
    // A 3 is stored after the dialog was built, so the final 0 can only come from OK. Reading the
    // settings first keeps their other fields as they were.
    f.app.config->GetMatrix(m);
    m.showColorLegend = 3;
    f.app.config->SetMatrix(m);
    Click(&dialog, 1);
    EXPECT_EQ(LegendPosition(f.app.config.get()), 0);
}

TEST(ColorDialogs, RangesAreAddedEditedDeletedLiveAndCancelKeepsThem)
{
    CMapApp f;
    // The selected set is empty and the other has five ranges, so the row count alone shows which
    // set the dialog lists.
    NewSet(f.colorSets, "Depth", 0, true);
    CColorSet* other = NewSet(f.colorSets, "Elevation", 5);
    CMatrixSettings m;
    f.app.config->GetMatrix(m);
    // Position 2 has to be stored before the dialog is built, which then shows it. It is also the
    // value that must still be there after Cancel.
    m.showColorLegend = 2;
    f.app.config->SetMatrix(m);

    CDialogColors dialog;
    dialog.show();
    EXPECT_EQ(dialog.SetsList()->count(), 2);
    EXPECT_EQ(dialog.SetsList()->currentText(), QStringLiteral("Depth"));
    EXPECT_EQ(dialog.LegendList()->currentIndex(), 2);
    EXPECT_EQ(dialog.RangesList()->GetItemCount(), 0);

    // Add...: the range dialog starts at 0.00 / 0.00, black; the typed range goes to the end.
    for (const char* bounds : {"1.5 3.25", "0 1.5"}) {
        // "1.5 3.25" splits into b[0] = "1.5" and b[1] = "3.25". The second pair lies below the
        // first, so appending and sorting would give different orders.
        const QStringList b = QString::fromLatin1(bounds).split(QLatin1Char(' '));
        // The first lambda opens the range dialog by a click; the second gets that dialog and
        // drives it. The fixed 1 is the return value of the opening lambda, not the answer of the
        // range dialog.
        const int result = bvtest::RunDialog([&] { Click(&dialog, 1027); return 1; }, [&](QDialog* d) {
            auto* range = dynamic_cast<CDialogColor*>(d);
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(range->windowTitle(), QStringLiteral("Edit Color Range"));
            EXPECT_EQ(range->LowerEdit()->text(), QStringLiteral("0.00"));
            EXPECT_EQ(range->GetColor(), 0u);
            TypeInto(range->LowerEdit(), b[0]);
            TypeInto(range->UpperEdit(), b[1]);
            range->SetColor(0x0000FF);
            bvtest::SaveScreen(range, QStringLiteral("color_range_dialog"));
            Click(range, 1);
        });
        EXPECT_EQ(result, 1);
    }
    // The set is read from the collection while the colour dialog is still open and without its
    // OK, so this shows that a confirmed range takes effect at once.
    CColorSet* depth = f.colorSets.GetAt(0);
    ASSERT_EQ(depth->GetRangeCount(), 2);
    EXPECT_EQ(depth->GetRangeAt(0)->lower, 1.5);
    EXPECT_EQ(depth->GetRangeAt(0)->upper, 3.25);
    EXPECT_EQ(depth->GetRangeAt(1)->lower, 0.0);   // appended, not sorted
    EXPECT_EQ(depth->GetRangeAt(1)->colour, 0x0000FFu);
    // Column 0 holds the colour and column 1 the lower bound as text with two decimals, so 1.5
    // appears as 1.50.
    EXPECT_EQ(dialog.RangesList()->GetItemText(0, 1), QStringLiteral("1.50"));
    EXPECT_EQ(dialog.RangesList()->GetCellColor(1, 0), 0x0000FFu);

    // Edit... on the second row through a double-click; text that is no number reads as 0.
    dialog.RangesList()->setCurrentCell(1, 1);
    // The signal is emitted directly in place of two mouse clicks. The row was made current just
    // before, as a real double-click would have done.
    bvtest::RunDialog([&] { emit dialog.RangesList()->cellDoubleClicked(1, 1); return 1; }, [&](QDialog* d) {
        auto* range = dynamic_cast<CDialogColor*>(d);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->UpperEdit()->text(), QStringLiteral("1.50"));
        TypeInto(range->UpperEdit(), QStringLiteral("deep"));
        Click(range, 1);
    });
    // "deep" is accepted as 0, which leaves the range running from 0 to 0. The dialog does not
    // refuse such a range.
    EXPECT_EQ(depth->GetRangeAt(1)->upper, 0.0);

    // Switching the set shows its ranges; the context menu offers one or many.
    dialog.SetsList()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test has to emit it to make the dialog switch sets.
    emit dialog.SetsList()->activated(1);
    // The switch changes the selection in the collection itself, not just the rows on view.
    EXPECT_EQ(f.colorSets.GetSelected(), other);
    ASSERT_EQ(dialog.RangesList()->GetItemCount(), 5);
    {
        // The reader collects the entries of the menu opened within this block. The block ends it
        // before the second reader is made for the next menu.
        CMenuReader menu;
        dialog.RangesList()->selectRow(0);
        // The position is the centre of a cell in viewport coordinates, so the request points at a
        // row that is really selected.
        emit dialog.RangesList()->customContextMenuRequested(dialog.RangesList()->visualItemRect(dialog.RangesList()->item(0, 1)).center());
        EXPECT_EQ(menu.texts, QStringList({QStringLiteral("&Edit Color..."), QStringLiteral("&Add Color..."),
                                           QStringLiteral("&Remove Color...")}));
        EXPECT_EQ(menu.defaultText, QStringLiteral("&Edit Color..."));
    }
    // Delete... removes three selected rows without a question.
    dialog.RangesList()->clearSelection();
    for (int row : {0, 2, 4})
        dialog.RangesList()->SetItemSelected(row, true);
    {
        CMenuReader menu;
        emit dialog.RangesList()->customContextMenuRequested(dialog.RangesList()->visualItemRect(dialog.RangesList()->item(2, 1)).center());
        // With three rows selected the edit entry is gone, since it works on one range, and the
        // remove entry is in the plural.
        EXPECT_EQ(menu.texts, QStringList({QStringLiteral("&Add Color..."), QStringLiteral("&Remove Colors...")}));
    }
    Click(&dialog, 1028);
    // The lower bounds were 0, 1, 2, 3, 4; without rows 0, 2 and 4 the bounds 1 and 3 remain.
    // Deleting upwards with unadjusted indexes would fail here: once row 0 is gone, row 2 is the
    // range starting at 3.
    ASSERT_EQ(other->GetRangeCount(), 2);
    EXPECT_EQ(other->GetRangeAt(0)->lower, 1.0);
    EXPECT_EQ(other->GetRangeAt(1)->lower, 3.0);
    bvtest::SaveScreen(&dialog, QStringLiteral("colors_dialog_ranges"));

    // Cancel keeps the ranges but not a changed legend position.
    dialog.LegendList()->setCurrentIndex(4);
    Click(&dialog, 2);
    EXPECT_EQ(other->GetRangeCount(), 2);
    // Entry 4 was chosen in the list but never stored, so the 2 from the start of the test
    // remains.
    EXPECT_EQ(LegendPosition(f.app.config.get()), 2);
}

TEST(ColorDialogs, GeneratorFillsTheCurrentSetKeepsItsInputsAndRefusesBadOnes)
{
    CMapApp f;
    // The generator remembers its inputs in this section. Values left by an earlier run would
    // replace the defaults checked below, so the section goes first.
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences"));
    // Two ranges to start with tell a refusal, which leaves 2, from a successful run, which
    // replaces them with 4.
    CColorSet* set = NewSet(f.colorSets, "Depth", 2, true);
    CDialogColors dialog;
    dialog.show();
    // The stored defaults, then a refused interval (message 2034, the set unchanged), then a good one.
    bvtest::RunDialog([&] { Click(&dialog, 1182); return 1; }, [&](QDialog* d) {
        auto* gen = dynamic_cast<CDialogColorsAuto*>(d);
        ASSERT_NE(gen, nullptr);
        EXPECT_EQ(gen->windowTitle(), QStringLiteral("Generate Color Ranges"));
        EXPECT_EQ(gen->MinimumEdit()->text(), QStringLiteral("0.00"));
        EXPECT_EQ(gen->MaximumEdit()->text(), QStringLiteral("5.00"));
        EXPECT_EQ(gen->IntervalEdit()->text(), QStringLiteral("0.25"));
        EXPECT_EQ(gen->SchemeList()->currentText(), QStringLiteral("All colors"));
        EXPECT_EQ(gen->SchemeList()->count(), 7);
        EXPECT_FALSE(gen->ReverseCheck()->isChecked());
        bvtest::SaveScreen(gen, QStringLiteral("colors_generator"));
        TypeInto(gen->MaximumEdit(), QStringLiteral("10"));
        // From 0 to 10 in steps of 0.3 takes more than 33 steps, which the generator refuses as
        // too many.
        TypeInto(gen->IntervalEdit(), QStringLiteral("0.3"));
        QString message;
        // The message box opens while the generator is still up, so a second RunDialog is nested
        // in the handler of the first.
        bvtest::RunDialog([&] { Click(gen, 1); return 1; }, [&](QDialog* box) {
            message = static_cast<QMessageBox*>(box)->text();
            EXPECT_EQ(box->objectName(), QStringLiteral("2034"));
        });
        EXPECT_EQ(message, ColorRangeMessage(IDS_COLORS_TOO_MANY));
        // After the refusal the generator stays open, so the user can correct the input without
        // typing everything again.
        EXPECT_TRUE(gen->isVisible());
        EXPECT_EQ(set->GetRangeCount(), 2);
        // From 0 to 4 in steps of 1 gives the four ranges 0-1, 1-2, 2-3 and 3-4.
        TypeInto(gen->MaximumEdit(), QStringLiteral("4"));
        TypeInto(gen->IntervalEdit(), QStringLiteral("1"));
        gen->SchemeList()->setCurrentIndex(1);
        QTest::mouseClick(gen->ReverseCheck(), Qt::LeftButton);
        Click(gen, 1);
    });
    ASSERT_EQ(set->GetRangeCount(), 4);
    // The low byte holds t = 192 and the third byte 255 - 192 = 63. Without the reversal this
    // colour would not come first.
    EXPECT_EQ(set->GetRangeAt(0)->colour, 192u | (63u << 16));   // reversed ramp: t = 192 first
    EXPECT_EQ(dialog.RangesList()->GetItemCount(), 4);
    // The text is stored as typed, "4" and not "4.00"; the interval likewise comes back as "1"
    // below.
    EXPECT_EQ(bvplatform::CProfile::GetString(QStringLiteral("Preferences"), QStringLiteral("ColorsMax")), QStringLiteral("4"));
    // The scheme is stored counting from 1, so list index 1 is written as 2.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ColorsScheme"), 0), 2);
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ColorsReversed"), 0), 1);
    // The next opening shows what was stored; a stored scheme outside 1..7 selects none.
    bvplatform::CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ColorsScheme"), 9);
    // Building the dialog is enough to load the stored inputs, so it need not be shown.
    CDialogColorsAuto again(&f.colorSets);
    EXPECT_EQ(again.IntervalEdit()->text(), QStringLiteral("1"));
    EXPECT_TRUE(again.ReverseCheck()->isChecked());
    EXPECT_EQ(again.SchemeList()->currentIndex(), -1);
    // The two sounding buttons: the smallest depth rounded down, the largest rounded up.
    EXPECT_TRUE(again.MinimumEdit()->text() == QStringLiteral("0.00"));
    Click(&again, 1420);   // no soundings: unchanged
    EXPECT_EQ(again.MinimumEdit()->text(), QStringLiteral("0.00"));
    // The smallest depth is in the second sounding and the largest in the first, so both have to
    // be searched. 1.7 rounds down to 1 and 7.3 up to 8.
    const double depths[][2] = {{2.4, 7.3}, {1.7, 3.0}};
    for (const auto& pair : depths) {
        auto* sounding = new CSounding;
        for (double d : pair) {
            auto* r = new CSoundingRecord;
            r->depthHi = d;
            sounding->AddRecord(r);
        }
        f.app.soundings->Add(sounding);
    }
    Click(&again, 1420);
    Click(&again, 1443);
    EXPECT_EQ(again.MinimumEdit()->text(), QStringLiteral("1.00"));
    EXPECT_EQ(again.MaximumEdit()->text(), QStringLiteral("8.00"));
}

TEST(ColorDialogs, SetManagerAddsCopiesRenamesRemovesExportsAndImports)
{
    CMapApp f;
    CColorSet* depth = NewSet(f.colorSets, "Depth", 3, true);
    NewSet(f.colorSets, "Elevation", 1);
    CDialogSchemas dialog(&f.colorSets);
    dialog.show();
    EXPECT_EQ(dialog.SetsList()->rowCount(), 2);
    EXPECT_EQ(dialog.SetsList()->horizontalHeaderItem(0)->text(), QStringLiteral("Color Set Name"));
    // Clicks button id, checks the text the name dialog starts with, types a new name and
    // confirms. An empty start belongs to a new set or a copy, the current name to a rename.
    auto name = [&](int id, const QString& expectedStart, const QString& typed) {
        bvtest::RunDialog([&] { Click(&dialog, id); return 1; }, [&](QDialog* d) {
            auto* value = dynamic_cast<CDialogValue*>(d);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->Label()->text(), QStringLiteral("Name:"));
            EXPECT_EQ(value->ValueEdit()->text(), expectedStart);
            TypeInto(value->ValueEdit(), typed);
            QTest::mouseClick(value->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    };
    // Add Copy of the current set makes the copy current.
    dialog.SetsList()->setCurrentCell(0, 0);
    name(1166, QString(), QStringLiteral("Depth copy"));
    ASSERT_EQ(f.colorSets.GetCount(), 3);
    EXPECT_EQ(f.colorSets.GetSelected()->name, QStringLiteral("Depth copy"));
    EXPECT_EQ(f.colorSets.GetSelected()->GetRangeCount(), 3);
    // The selected mark moves from the original to the copy instead of being set on both.
    EXPECT_FALSE(depth->selected);
    // Add Copy of another set leaves the current set.
    dialog.SetsList()->setCurrentCell(1, 0);
    name(1166, QString(), QStringLiteral("Elevation copy"));
    EXPECT_EQ(f.colorSets.GetSelected()->name, QStringLiteral("Depth copy"));
    // Add: an empty set, not selected. Rename with the current name shown.
    name(1027, QString(), QStringLiteral("Empty"));
    // Index 4 is the end of the list: Depth, Elevation, Depth copy, Elevation copy, Empty.
    EXPECT_EQ(f.colorSets.GetAt(4)->GetRangeCount(), 0);
    dialog.SetsList()->setCurrentCell(4, 0);
    name(1174, QStringLiteral("Empty"), QStringLiteral("Blank"));
    EXPECT_EQ(dialog.SetsList()->item(4, 0)->text(), QStringLiteral("Blank"));
    {
        CMenuReader menu;
        emit dialog.SetsList()->customContextMenuRequested(dialog.SetsList()->visualItemRect(dialog.SetsList()->item(0, 0)).center());
        EXPECT_EQ(menu.texts, QStringList({QStringLiteral("&Rename Schema..."), QStringLiteral("&Add Schema..."),
                                           QStringLiteral("&Add Copy..."), QStringLiteral("&Remove Schema...")}));
    }
    bvtest::SaveScreen(&dialog, QStringLiteral("color_set_manager"));

    // Export to a name without ".xml" (appended), then Remove (answered Yes), then Import it back.
    QTemporaryDir dir;
    QString asked;
    // Stands in for the file chooser, and r.save tells the two uses apart: the export gets "sets",
    // the import "sets.xml". The lambda refers to local variables, so it must not stay installed
    // after the test.
    FileChooserOverride() = [&](SFileRequest& r) {
        asked = r.filter;
        return QStringList{dir.filePath(r.save ? QStringLiteral("sets") : QStringLiteral("sets.xml"))};
    };
    Click(&dialog, 1387);
    EXPECT_EQ(asked, QStringLiteral("Colorset Collection Files (*.xml)|*.xml|"));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("sets.xml"))));
    dialog.SetsList()->setCurrentCell(4, 0);
    QString question;
    bvtest::RunDialog([&] { Click(&dialog, 1028); return 1; }, [&](QDialog* box) {
        question = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(question, QStringLiteral("Are you sure you want to delete the selected color set including its colors?"));
    // Five sets less the one removed. The import then brings the count back to five, with Blank in
    // its old row.
    EXPECT_EQ(f.colorSets.GetCount(), 4);
    Click(&dialog, 1386);
    EXPECT_EQ(f.colorSets.GetCount(), 5);
    EXPECT_EQ(dialog.SetsList()->item(4, 0)->text(), QStringLiteral("Blank"));

    // An import of a damaged file and an export that cannot be written are told in a box with the
    // file and the reason; the sets stay.
    const QString damaged = dir.filePath(QStringLiteral("damaged.xml"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<colorsets>\n <colorset name=\"Cut\" selected=\"0\">\n");
    }
    const QString blocked = dir.filePath(QStringLiteral("blocked.xml"));
    // A directory with the name of the target makes writing fail for any user, without a change of
    // file permissions.
    ASSERT_TRUE(QDir().mkpath(blocked));
    // Each case names the button to press, the path the chooser returns and the full text the user
    // must see.
    const struct {
        int button;
        QString chosen, told;
    } failures[] = {
        {1386, damaged,
         QStringLiteral("Colour sets not imported from [%1]: line 3, column 1: Premature end of document; the sets are kept.")
             .arg(damaged)},
        {1387, blocked,
         QStringLiteral("Colour sets cannot be saved to [%1]: Is a directory; the file there before is left as it was.")
             .arg(blocked)},
    };
    for (const auto& c : failures) {
        FileChooserOverride() = [&](SFileRequest&) { return QStringList{c.chosen}; };
        QString told;
        bvtest::RunDialog([&] { Click(&dialog, c.button); return 1; }, [&](QDialog* box) {
            told = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(f.colorSets.GetCount(), 5);
    }
    // An empty function takes the override out again. The last lambda refers to a loop variable
    // that no longer exists, so leaving it would break a later test that opens the chooser.
    FileChooserOverride() = FileChooserFunction();
}

TEST(LayerDialogs, PropertiesClampShowAndMoveTheSliders)
{
    CMapApp f;
    auto* raster = new CLayer;
    raster->name = QStringLiteral("chart.png");
    raster->path = QStringLiteral("/maps/chart.png");
    raster->kind = LAYER_RASTER;
    raster->format = MAP_PNG;
    // Deliberately above the full value of 1, to see it limited when the dialog is built.
    raster->opacity = 1.7f;
    raster->brightness = 0.5f;
    raster->properties->AddPair(QStringLiteral("PIXELS"), QStringLiteral("2816 x 2816"));
    f.layers.Add(raster);
    CDialogLayer dialog(raster);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Layer properties and display options"));
    // The limit is written back to the layer, not just shown, so the picture and the text agree on
    // 100 %.
    EXPECT_FLOAT_EQ(raster->opacity, 1.0f);
    EXPECT_EQ(dialog.OpacityText()->text(), QStringLiteral("100 %"));
    EXPECT_EQ(dialog.BrightnessText()->text(), QStringLiteral("50 %"));
    QTreeWidget* grid = dialog.PropertyGrid();
    // One group comes from the layer itself, the other from the PIXELS pair added above.
    ASSERT_EQ(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Miscellaneous"));
    EXPECT_EQ(grid->topLevelItem(0)->child(1)->text(1), QStringLiteral("Raster"));
    EXPECT_EQ(grid->topLevelItem(0)->child(2)->text(1), CLayer::FormatName(MAP_PNG));
    EXPECT_EQ(grid->topLevelItem(1)->child(0)->text(0), QStringLiteral("PIXELS"));
    // The brightness slider to 37 with the keyboard: the layer and the text follow, the map redraws.
    dialog.BrightnessSlider()->setFocus();
    // Home puts the slider at its minimum whatever it showed before. From there 37 single steps
    // make 37 %, stored as the fraction 0.37.
    QTest::keyClick(dialog.BrightnessSlider(), Qt::Key_Home);
    for (int k = 0; k < 37; ++k)
        QTest::keyClick(dialog.BrightnessSlider(), Qt::Key_Right);
    EXPECT_FLOAT_EQ(raster->brightness, 0.37f);
    EXPECT_EQ(dialog.BrightnessText()->text(), QStringLiteral("37 %"));
    // At least one notice, since the number sent during the many key steps is not what matters
    // here.
    EXPECT_GE(f.notifications.NoticeCount(UM_REDRAW_MAP), 1);
    bvtest::SaveScreen(&dialog, QStringLiteral("layer_properties"));
    Click(&dialog, 2);   // Cancel keeps the value
    EXPECT_FLOAT_EQ(raster->brightness, 0.37f);

    // A vector layer has no picture to fade or brighten, so both sliders are off. It gets no
    // property pairs here, and its grid has a single group.
    auto* vector = new CLayer;
    vector->kind = LAYER_VECTOR;
    vector->name = QStringLiteral("coast.shp");
    f.layers.Add(vector);
    CDialogLayer vectorDialog(vector);
    EXPECT_FALSE(vectorDialog.OpacitySlider()->isEnabled());
    EXPECT_FALSE(vectorDialog.BrightnessSlider()->isEnabled());
    EXPECT_FALSE(Find<QLabel>(&vectorDialog, 1713)->isEnabled());
    EXPECT_EQ(vectorDialog.PropertyGrid()->topLevelItemCount(), 1);
}

TEST(LayerDialogs, DrawingOrderListsFrontFirstAndMovesOneStep)
{
    CMapApp f;
    for (const char* name : {"A", "B", "C"}) {
        auto* layer = new CLayer;
        layer->name = QString::fromLatin1(name);
        layer->path = QStringLiteral("/maps/") + layer->name;
        // B differs from its neighbours in kind and is hidden, so the test also shows that a
        // hidden layer is still listed.
        layer->kind = name[0] == 'B' ? LAYER_MATRIX : LAYER_RASTER;
        layer->visible = name[0] != 'B';
        f.layers.Add(layer);
    }
    // Reads the collection from index 0, the back of the map, to the front. The list runs the
    // other way, so "ABC" here reads "CBA" in shown.
    auto order = [&] {
        QString s;
        for (int i = 0; i < f.layers.GetCount(); ++i)
            s += f.layers.GetAt(i)->name;
        return s;
    };
    auto shown = [](CDialogLayers& d) {
        QString s;
        for (int i = 0; i < d.LayerList()->topLevelItemCount(); ++i)
            s += d.LayerList()->topLevelItem(i)->text(0);
        return s;
    };
    CDialogLayers dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Adjust map drawing order"));
    EXPECT_EQ(shown(dialog), QStringLiteral("CBA"));
    EXPECT_EQ(dialog.LayerList()->topLevelItem(1)->text(1), QStringLiteral("Matrix"));
    EXPECT_FALSE(Find<QPushButton>(&dialog, 1273)->isEnabled());
    // A user click on A's row, then "Move To Front".
    QTreeWidgetItem* a = dialog.LayerList()->topLevelItem(2);
    // The click goes to the viewport, which receives the mouse events of the list and in whose
    // coordinates visualItemRect answers.
    QTest::mouseClick(dialog.LayerList()->viewport(), Qt::LeftButton, {}, dialog.LayerList()->visualItemRect(a).center());
    EXPECT_TRUE(Find<QPushButton>(&dialog, 1273)->isEnabled());
    Click(&dialog, 1273);
    // A moves from index 0 to 1 and changes places with B only. C stays in front, so the button
    // moves by one step in spite of its text.
    EXPECT_EQ(order(), QStringLiteral("BAC"));
    EXPECT_EQ(shown(dialog), QStringLiteral("CAB"));
    // The moved layer stays selected, so the button can be pressed again without a new click on
    // the row. The two clicks on "Move To Back" below depend on this.
    ASSERT_EQ(dialog.LayerList()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.LayerList()->selectedItems().first()->text(0), QStringLiteral("A"));
    EXPECT_EQ(f.notifications.NoticeCount(UM_REDRAW_MAP), 1);
    // "Move To Back" twice: A goes behind B, then stays.
    Click(&dialog, 1192);
    Click(&dialog, 1192);
    EXPECT_EQ(order(), QStringLiteral("ABC"));
    // "Move To Front" on the front-most changes nothing but refreshes the list and the map.
    QTest::mouseClick(dialog.LayerList()->viewport(), Qt::LeftButton, {},
                      dialog.LayerList()->visualItemRect(dialog.LayerList()->topLevelItem(0)).center());
    Click(&dialog, 1273);
    EXPECT_EQ(order(), QStringLiteral("ABC"));
    // One notice for the first move, two for "Move To Back" and one for the last click: 1 + 2 + 1
    // = 4. Clicks that change nothing count too.
    EXPECT_EQ(f.notifications.NoticeCount(UM_REDRAW_MAP), 4);
    bvtest::SaveScreen(&dialog, QStringLiteral("layer_drawing_order"));
    // Layer Properties... opens the properties of the selected layer.
    bvtest::RunDialog([&] { Click(&dialog, 1365); return 1; }, [&](QDialog* d) {
        auto* properties = dynamic_cast<CDialogLayer*>(d);
        ASSERT_NE(properties, nullptr);
        // C was the last row clicked and is still selected, so its name must be in the first row
        // of the grid.
        EXPECT_EQ(properties->PropertyGrid()->topLevelItem(0)->child(0)->text(1), QStringLiteral("C"));
        Click(properties, 1);
    });
}
