// The NMEA 0183 input plug-in's configuration dialog and its sentence selection, opened through
// the staged plug-in's ConfigurePlugin export and driven offscreen as a user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"

namespace {

// Grabs the widget as it is drawn and writes it as a PNG into a screens folder beside the stage
// directory, which is made if absent. The results of making the folder and saving are ignored, so
// a picture that cannot be written does not fail the test.
void SaveScreen(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(BV_STAGE_DIR "/../screens");
    QDir().mkpath(folder);
    widget->grab().toImage().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Calls the action on the next modal dialog other than 'outer' once it shows.
void WhenShown(QDialog* outer, const std::function<void(QDialog*)>& action)
{
    // Only the pending timer holds the poll (the poll itself holds a weak handle), so it is freed
    // once the action has run.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [outer, action, self = std::weak_ptr<std::function<void()>>(poll)]() {
        // Null until some modal dialog opens. While a nested dialog is still on its way the active
        // one is 'outer', so the poll has to pass over that too.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == outer || !dialog->isVisible()) {
            // The lock succeeds because the timer callback now running still owns the poll. The
            // new timer takes over that ownership for the next try, 10 ms later.
            QTimer::singleShot(10, [again = self.lock()] { (*again)(); });
            return;
        }
        action(dialog);
    };
    // Nothing runs until an event loop turns. A modal dialog blocks its caller but spins a loop of
    // its own, so WhenShown must be called before the call or click that opens the dialog.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// Matches the exact text among visible buttons. The window check keeps out buttons of a dialog
// nested under this one, since findChildren searches the whole object tree. Gives null when none
// matches.
QPushButton* Button(QDialog* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == text && b->window() == dialog)
            return b;
    return nullptr;
}

// A click on the code of the row (which selects it), then Space, which flips its tick.
void ToggleRow(QTreeWidget* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    // Brings the row into view first, as the rectangle taken next is in viewport coordinates and a
    // click outside the viewport would miss it.
    list->scrollToItem(item);
    const QRect cell = list->visualItemRect(item);
    // Four pixels inside the right edge of the first column, away from the tick box at its left,
    // so the click only selects and the Space that follows is the one flip.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->columnWidth(0) - 4, cell.center().y()));
    QTest::keyClick(list->viewport(), Qt::Key_Space);
}

// Each row carries its own bit in UserRole, and the bits of the ticked rows are ORed together.
// Bits 0x4000 and 0x400000 ticked give 0x404000; no ticks give 0.
std::uint32_t CheckedMask(QTreeWidget* list)
{
    std::uint32_t mask = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            mask |= list->topLevelItem(i)->data(0, Qt::UserRole).toUInt();
    return mask;
}

class NmeaDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a plug-in
        // that did not load.
        ASSERT_EQ(m_plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/NmeaInput.so")), 0);
        CDeviceConfig config;
        config.id = 4;
        config.connection = 1;
        config.hostName = QStringLiteral("127.0.0.1");
        config.latency = 100;
        config.advancedOptions = QStringLiteral("sentences=01;");   // GGA alone
        m_plugin.PutConfig(&config);
    }
    // Reads the configuration back from the plug-in rather than from the dialog's widgets, so the
    // tests see what was really stored.
    CDeviceConfig Stored()
    {
        CDeviceConfig c;
        m_plugin.GetConfig(&c);
        return c;
    }
    CPlugin m_plugin;
};

} // namespace

TEST_F(NmeaDialogs, ChosenSentencesAndLatencyReachThePlugin)
{
    // Set just before OK is clicked, so it stays false if the dialog never came up or an assertion
    // left the callback early.
    bool seen = false;
    WhenShown(nullptr, [&](QDialog* config) {
        EXPECT_EQ(config->windowTitle(), QStringLiteral("Configure NMEA0183 Channel"));
        auto* latency = config->findChild<QLineEdit*>(QStringLiteral("latencyEdit"));
        auto* sentences = config->findChild<QPushButton*>(QStringLiteral("sentencesButton"));
        ASSERT_TRUE(latency && sentences);
        EXPECT_EQ(latency->text(), QStringLiteral("100"));
        SaveScreen(config, QStringLiteral("nmeainput_config"));

        // Queued before the click on the sentences button, because that click does not return
        // while the chooser is open. This also keeps the locals captured by reference alive.
        WhenShown(config, [&](QDialog* chooser) {
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("NMEA0183 Sentences"));
            auto* list = chooser->findChild<QTreeWidget*>(QStringLiteral("sentenceList"));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->topLevelItemCount(), 20);
            EXPECT_EQ(CheckedMask(list), 0x1u) << "the stored selection shows";
            SaveScreen(chooser, QStringLiteral("nmeainput_sentences"));
            QTest::mouseClick(Button(chooser, QStringLiteral("Select All")), Qt::LeftButton);
            // Twenty bits set, one for each of the twenty rows; the mask has gaps, so a row's
            // index is not its bit number.
            EXPECT_EQ(CheckedMask(list), 0xF70F1FFu);
            QTest::mouseClick(Button(chooser, QStringLiteral("Select None")), Qt::LeftButton);
            EXPECT_EQ(CheckedMask(list), 0u);
            ToggleRow(list, 12);   // DBT
            ToggleRow(list, 17);   // HDT
            EXPECT_EQ(list->topLevelItem(12)->text(0), QStringLiteral("DBT"));
            EXPECT_EQ(CheckedMask(list), 0x404000u);
            QTest::mouseClick(Button(chooser, QStringLiteral("OK")), Qt::LeftButton);
        });
        QTest::mouseClick(sentences, Qt::LeftButton);   // returns when the chooser has closed

        // Selecting the old text makes the typed digits replace 100 instead of joining it.
        latency->selectAll();
        QTest::keyClicks(latency, QStringLiteral("250"));
        seen = true;
        QTest::mouseClick(Button(config, QStringLiteral("OK")), Qt::LeftButton);
    });
    // Blocks until the dialog closes, with the queued callback running inside it; 0 is the result
    // after OK, -1 after Cancel.
    EXPECT_EQ(m_plugin.ConfigurePlugin(), 0);
    EXPECT_TRUE(seen);
    const CDeviceConfig stored = Stored();
    // The mask is stored as hexadecimal digits without a prefix, so 0x404000 reads 404000.
    EXPECT_TRUE(stored.advancedOptions.contains(QStringLiteral("sentences=404000;"))) << qPrintable(stored.advancedOptions);
    EXPECT_EQ(stored.latency, 250);
    // The dialog has to carry over settings it was not asked to change.
    EXPECT_EQ(stored.id, 4);
}

TEST_F(NmeaDialogs, CancelKeepsTheSelectionAndTheSettings)
{
    const CDeviceConfig before = Stored();
    WhenShown(nullptr, [&](QDialog* config) {
        auto* sentences = config->findChild<QPushButton*>(QStringLiteral("sentencesButton"));
        ASSERT_NE(sentences, nullptr);
        WhenShown(config, [&](QDialog* chooser) {
            auto* list = chooser->findChild<QTreeWidget*>(QStringLiteral("sentenceList"));
            QTest::mouseClick(Button(chooser, QStringLiteral("Select All")), Qt::LeftButton);
            // Proves that Select All changed the ticks, so Cancel has something to discard.
            ASSERT_NE(CheckedMask(list), 0x1u);
            QTest::mouseClick(Button(chooser, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        QTest::mouseClick(sentences, Qt::LeftButton);
        // The selection the dialog holds is still GGA alone: open it again to see.
        WhenShown(config, [&](QDialog* chooser) {
            EXPECT_EQ(CheckedMask(chooser->findChild<QTreeWidget*>(QStringLiteral("sentenceList"))), 0x1u);
            QTest::mouseClick(Button(chooser, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        QTest::mouseClick(sentences, Qt::LeftButton);
        auto* latency = config->findChild<QLineEdit*>(QStringLiteral("latencyEdit"));
        latency->selectAll();
        // An edit that must be lost: the stored latency is expected to be 100 still.
        QTest::keyClicks(latency, QStringLiteral("999"));
        QTest::mouseClick(Button(config, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    EXPECT_EQ(m_plugin.ConfigurePlugin(), -1);
    const CDeviceConfig after = Stored();
    EXPECT_EQ(after.advancedOptions, before.advancedOptions);
    EXPECT_EQ(after.latency, 100);
}
