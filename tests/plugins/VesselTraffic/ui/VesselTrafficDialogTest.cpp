// The AIS receiver's configuration dialog through the staged plug-in's ConfigurePlugin export:
// caption, the "CRC Check:" list and the parameter it saves; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "support/GuiSupport.h"
#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"

namespace {

// Runs a table of stored parameter strings through one loaded plug-in: PutConfig hands over the
// settings, ConfigurePlugin opens the dialog, a callback inspects it and clicks a button, and
// GetConfig fetches what was kept. The click has to come from the callback, because the test gets
// control back from ConfigurePlugin only with the final result. Button finds the button by its
// caption, dropping mnemonic ampersands from a copy of the text, and gives nullptr when none
// matches.
QPushButton* Button(QDialog* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

} // namespace

TEST(VesselTrafficDialog, ChecksumSwitch)
{
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/VesselTraffic.so")), 0);
    // "CRC=no;" is shown as Disabled, yet after Cancel it must come back as "no" and not as "0": a
    // cancelled dialog does not even normalise the text.
    const struct {
        const char* stored;
        const char* preselected;
        int pick;              // -1: Cancel
        const char* saved;
    } cases[] = {
        {"", "Enabled", 0, "CRC=0;"},
        {"CRC=0;", "Disabled", 1, "CRC=1;"},
        {"CRC=no;", "Disabled", -1, "CRC=no;"},
        {"CRC=1;", "Enabled", -1, "CRC=1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CDeviceConfig config;
        config.connection = 1;
        config.advancedOptions = QLatin1String(c.stored);
        plugin.PutConfig(&config);
        const int result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configure AIS Receiver"));
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("crcList"));
            ASSERT_NE(list, nullptr);
            auto* group = qobject_cast<QGroupBox*>(list->parentWidget());
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), QStringLiteral("Advanced"));
            bool label = false;
            for (QLabel* l : group->findChildren<QLabel*>())
                label = label || l->text() == QStringLiteral("CRC Check:");
            EXPECT_TRUE(label);
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->itemText(0), QStringLiteral("Disabled"));
            EXPECT_EQ(list->itemData(0).toInt(), 0);
            EXPECT_EQ(list->itemText(1), QStringLiteral("Enabled"));
            EXPECT_EQ(list->itemData(1).toInt(), 1);
            EXPECT_EQ(list->currentText(), QLatin1String(c.preselected));
            // Static, so the count outlives the callback of one case and the picture is taken for
            // the first case alone.
            static int shot = 0;
            if (shot++ == 0) {
                bvtest::SaveScreen(dialog, QStringLiteral("vesseltraffic_config"));
            }
            if (c.pick >= 0) {
                // Row and stored digit agree, as the item data checked above shows: picking row 1
                // saves "CRC=1;".
                list->setCurrentIndex(c.pick);
                Button(dialog, QStringLiteral("OK"))->click();
            } else {
                Button(dialog, QStringLiteral("Cancel"))->click();
            }
        });
        EXPECT_EQ(result, c.pick >= 0 ? 0 : -1);
        CDeviceConfig after;
        plugin.GetConfig(&after);
        EXPECT_EQ(after.advancedOptions, QLatin1String(c.saved));
    }
}
