// The settings dialogs of the navigation data and activity panes, and the value dialog: their
// controls, texts and defaults, what OK stores and that Cancel stores nothing.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ShellTestHelpers.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/UnitConverter.h"
#include "shell/dialogs/DialogActivityView.h"
#include "shell/dialogs/DialogDataView.h"
#include "shell/dialogs/DialogValue.h"
#include "shell/mainframe/LiveDisplays.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Drives the data view, activity view and value dialogs and checks what they show and what OK and
// Cancel leave behind. The two settings dialogs work over an initialised CSurveyApp: a test writes
// a record through app.config, builds a dialog that loads it, clicks a standard button through
// Press and reads the configuration back. The value dialog needs no app and keeps its result in
// its own valueText. Inside a test the blocks build on one another, since each new dialog starts
// from what the previous block stored, so their order matters.
void Press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Fetches the record anew on each call, so a check after a dialog sees what the configuration
// holds now and not an earlier copy.
CGlobalSettings Globals(CSurveyApp& app)
{
    CGlobalSettings g;
    app.config->GetGlobals(g);
    return g;
}

// Starts from the stored record and changes four fields, so the other global settings keep their
// values. The source 7 is a marker: the test looks for it again after OK to see that the dialog
// writes back into the full record.
void SetGlobals(CSurveyApp& app, int items, int size, int interval)
{
    CGlobalSettings g = Globals(app);
    g.dataViewItems = items;
    g.dataViewSize = size;
    g.dataViewInterval = interval;
    g.dataViewSource = 7;
    app.config->SetGlobals(g);
}

} // namespace

TEST(DataViewOptions, ControlsDefaultsAndStoredMask)
{
    CSurveyApp app;
    app.InitCollections();
    // The mask 0xFFFF sets bits 0 to 15. Sixteen entries are listed, yet two of them stay
    // unchecked, so the row of an entry is not always its bit.
    SetGlobals(app, 0xFFFF, 90, 1000);
    {
        CDialogDataView dialog(&app);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Data View Options"));
        QListWidget* items = dialog.Items();
        ASSERT_EQ(items->count(), 16);
        QStringList unchecked;
        for (int i = 0; i < items->count(); ++i)
            if (items->item(i)->checkState() != Qt::Checked)
                unchecked << items->item(i)->text();
        EXPECT_EQ(unchecked, (QStringList{"Time (Local)", "Time (UTC)"}));
        EXPECT_EQ(items->item(0)->text(), QStringLiteral("Position - Geographic"));
        EXPECT_EQ(items->item(15)->text(), QStringLiteral("Recording"));
        EXPECT_EQ(dialog.FontSize()->count(), 15);
        EXPECT_EQ(dialog.FontSize()->itemText(0), QStringLiteral("6"));
        // The item data holds the size in tenths of a point: the text 20 carries 200, and the
        // stored 90 selects the text 9.
        EXPECT_EQ(dialog.FontSize()->itemData(14).toInt(), 200);
        EXPECT_EQ(dialog.FontSize()->currentText(), QStringLiteral("9"));
        EXPECT_EQ(dialog.Interval()->count(), 5);
        EXPECT_EQ(dialog.Interval()->currentText(), QStringLiteral("1000"));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("1097"))->text(), QStringLiteral("Select &All"));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("1080"))->text(), QStringLiteral("Select &None"));
        dialog.resize(360, 520);
        shelltest::SaveScreen(shelltest::Grab(&dialog), QStringLiteral("data_view_options"));
        Press(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Fourteen checked entries give bits 0 to 13, which is 0x3FFF; bits 14 and 15 of the stored
    // 0xFFFF belong to no entry and are dropped by OK.
    EXPECT_EQ(Globals(app).dataViewItems, 0x3FFF);
    EXPECT_EQ(Globals(app).dataViewSource, 7) << "the source is not the dialog's";

    // Only "Time (UTC)", 20 points, 2500 ms.
    {
        CDialogDataView dialog(&app);
        // Clears the fourteen checks loaded from the stored mask first, so the single entry
        // checked below is the whole selection.
        dialog.findChild<QPushButton*>(QStringLiteral("1080"))->click();
        for (int i = 0; i < dialog.Items()->count(); ++i)
            if (dialog.Items()->item(i)->text() == QStringLiteral("Time (UTC)"))
                dialog.Items()->item(i)->setCheckState(Qt::Checked);
        dialog.FontSize()->setCurrentIndex(14);
        dialog.Interval()->setCurrentIndex(4);
        Press(dialog, QDialogButtonBox::Ok);
    }
    // 0x40000 is bit 18, although the list has only sixteen rows: the mask is built from a bit
    // kept for each entry, not from its row number.
    EXPECT_EQ(Globals(app).dataViewItems, 0x40000);
    EXPECT_EQ(Globals(app).dataViewSize, 200);
    EXPECT_EQ(Globals(app).dataViewInterval, 2500);

    // Select All then Cancel: nothing stored.
    {
        CDialogDataView dialog(&app);
        // Shows that a new dialog loads the 200 stored by the block before.
        EXPECT_EQ(dialog.FontSize()->currentText(), QStringLiteral("20"));
        dialog.findChild<QPushButton*>(QStringLiteral("1097"))->click();
        for (int i = 0; i < dialog.Items()->count(); ++i)
            EXPECT_EQ(dialog.Items()->item(i)->checkState(), Qt::Checked);
        dialog.FontSize()->setCurrentIndex(0);
        Press(dialog, QDialogButtonBox::Cancel);
    }
    EXPECT_EQ(Globals(app).dataViewItems, 0x40000);
    EXPECT_EQ(Globals(app).dataViewSize, 200);

    // A stored size or period that no entry offers selects nothing and is kept by OK.
    SetGlobals(app, 0x1, 95, 300);
    {
        CDialogDataView dialog(&app);
        // 95 would be 9.5 points, which the list lacks. With index -1 a combo box has no current
        // data, and converting that to a number gives 0, so OK must leave the stored field alone
        // instead of writing the selection.
        EXPECT_EQ(dialog.FontSize()->currentIndex(), -1);
        EXPECT_EQ(dialog.Interval()->currentIndex(), -1);
        Press(dialog, QDialogButtonBox::Ok);
    }
    EXPECT_EQ(Globals(app).dataViewSize, 95);
    EXPECT_EQ(Globals(app).dataViewInterval, 300);

    // Registered by class name for the windows of other parts of the program.
    livedisplays::Plug(app);
    EXPECT_EQ(app.shellSlots.dialogs.count(QStringLiteral("CDialogDataView")), 1u);
    EXPECT_EQ(app.shellSlots.dialogs.count(QStringLiteral("CDialogActivityView")), 1u);
    // Queued before RunDialog because that call returns only when the dialog has closed; the timer
    // fires inside the dialog's own event loop and rejects it there.
    QTimer::singleShot(100, []() {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    // A cancelled dialog comes back as 2, not as QDialog::Rejected, which is 0.
    EXPECT_EQ(app.RunDialog(QStringLiteral("CDialogDataView"), nullptr, QStringLiteral("Data View Options")), 2);
}

// Follows a colour from the colour dialog to the sample, then to the stored record. Two decisions
// are kept apart: cancelling the colour dialog drops one choice, cancelling the settings dialog
// drops them all.
TEST(ActivityViewSettings, ColoursShownChosenAndKept)
{
    CSurveyApp app;
    app.InitCollections();
    CActivityViewSettings record;
    // 99 entries and colours off are never touched through the dialog; they are compared after OK
    // to show that storing colours does not reset the rest of the record.
    record.numberEntries = 99;
    record.useColors = 0;
    app.config->SetActivityView(record);
    auto pick = [](CDialogActivityView& dialog, const char* button, const QColor& colour, bool ok) {
        // The answer is queued before the click, since the click opens the colour dialog and the
        // checks after pick rely on that dialog being closed again. The colour is captured by
        // value, the settings dialog by reference because it outlives the call.
        QTimer::singleShot(50, [&dialog, colour, ok]() {
            ASSERT_NE(dialog.ColorDialog(), nullptr);
            dialog.ColorDialog()->setCurrentColor(colour);
            if (ok)
                dialog.ColorDialog()->accept();
            else
                dialog.ColorDialog()->reject();
        });
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
    {
        CDialogActivityView dialog(&app);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Activity View Settings"));
        // Control names and default colours are paired by index, so the two arrays must stay in
        // the same order.
        const char* edits[] = {"1077", "1320", "1078", "1179", "1125"};
        const QColor defaults[] = {QColor(0, 0, 0), QColor(100, 0, 0), QColor(100, 100, 0), QColor(100, 100, 0),
                                   QColor(100, 0, 0)};
        for (int i = 0; i < 5; ++i) {
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(edits[i]));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), QStringLiteral("Tervaloquine Bathovista - Activity View"));
            EXPECT_EQ(edit->palette().color(QPalette::Text), defaults[i]) << edits[i];
        }
        dialog.resize(460, 220);
        shelltest::SaveScreen(shelltest::Grab(&dialog), QStringLiteral("activity_view_settings"));
        // The warning colour chosen, then Cancel: nothing stored.
        pick(dialog, "1443", QColor(10, 20, 30), true);
        // The sample takes the new colour at once, before anything is stored.
        EXPECT_EQ(dialog.Sample(2)->palette().color(QPalette::Text), QColor(10, 20, 30));
        Press(dialog, QDialogButtonBox::Cancel);
    }
    CActivityViewSettings stored;
    app.config->GetActivityView(stored);
    // The default (100, 100, 0) is 0x64 in red and green: 0x64 + (0x64 << 8) = 0x006464. The
    // colour (10, 20, 30) picked above has not reached the store.
    EXPECT_EQ(stored.colorWarning, 0x006464u);

    {
        CDialogActivityView dialog(&app);
        pick(dialog, "1174", QColor(1, 2, 3), false);   // the colour dialog cancelled
        EXPECT_EQ(dialog.Color(3), 0x006464u);
        pick(dialog, "1420", QColor(0x12, 0x34, 0x56), true);
        Press(dialog, QDialogButtonBox::Ok);
    }
    app.config->GetActivityView(stored);
    // 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412, the reverse of the usual RRGGBB reading.
    EXPECT_EQ(stored.colorInfo, 0x563412u) << "red in the low byte";
    EXPECT_EQ(stored.colorSuccess, 0x006464u);
    EXPECT_EQ(stored.numberEntries, 99u);
    EXPECT_EQ(stored.useColors, 0);
}

// Checks the defaults with OnInitDialog called directly, then the caller's own texts with the
// dialog shown, cancelled, shown again and accepted.
TEST(ValueDialog, UnitLabelValueAndCancel)
{
    CSurveyApp app;
    app.InitCollections();
    ASSERT_NE(app.units, nullptr);
    QString metre;
    // The expected name comes from the converter, so the test does not depend on its wording; it
    // must not be empty, or the case with code 9001 would look like the case without a unit.
    app.units->GetUnitShortName(9001, metre);
    ASSERT_FALSE(metre.isEmpty());

    struct Case {
        int unit;
        QString unitText;   // set by the caller
        QString shown;
    };
    // No unit gives an empty label, a code gives the converter's short name, and a text set by the
    // caller is shown as it is when the code is 0.
    const Case cases[] = {{0, QString(), QString()}, {9001, QString(), metre}, {0, QStringLiteral("pcs"), QStringLiteral("pcs")}};
    for (const Case& c : cases) {
        CDialogValue dialog;
        dialog.unitCode = c.unit;
        dialog.unitText = c.unitText;
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.UnitLabel()->text(), c.shown) << c.unit;
        EXPECT_EQ(dialog.Label()->text(), QStringLiteral("Value:"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modify Value"));
        EXPECT_EQ(dialog.ValueEdit()->text(), QStringLiteral("<Enter Value>"));
    }

    CDialogValue dialog;
    dialog.caption = QStringLiteral("Comment");
    dialog.labelText = QStringLiteral("Text:");
    dialog.valueText = QStringLiteral("old");
    // The caption and texts were set after construction, so showing the dialog has to bring them
    // into the controls; OnInitDialog is not called by hand here.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Comment"));
    ASSERT_TRUE(shelltest::DeliverQueued());
    shelltest::SaveScreen(shelltest::Grab(&dialog), QStringLiteral("value_dialog"));
    EXPECT_EQ(dialog.Label()->text(), QStringLiteral("Text:"));
    // The value is free text, not a number: the commas, the space and the percent sign must come
    // back unchanged.
    dialog.ValueEdit()->setText(QStringLiteral("new, 12,5 %"));
    Press(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.valueText, QStringLiteral("old"));
    dialog.show();
    // Typed again so that the result does not depend on whether the edit kept its text across
    // Cancel and the second show.
    dialog.ValueEdit()->setText(QStringLiteral("new, 12,5 %"));
    Press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.valueText, QStringLiteral("new, 12,5 %"));
}
