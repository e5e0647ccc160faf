// The autopilot plug-in's settings dialogs driven as a user would: the message check list (its
// rows, Select All / None, OK and Cancel) and the configuration dialog's button that stores the
// choice as "Messages", with the UDP link's incoming and outgoing ports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "AutopilotMicro/DialogAutopilotConfig.h"
#include "AutopilotMicro/DialogMessages.h"
#include "framework/PluginHelpers.h"
#include "support/GuiSupport.h"

namespace {

// Reads the ids from column 0 in row order, so expected lists must follow the order of the rows,
// not the order of the ids in the selection text. A partially checked row would not count.
QStringList Checked(QTreeWidget* list)
{
    QStringList ids;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            ids << list->topLevelItem(i)->text(0);
    return ids;
}

// Finds the button by its object name at any depth below the dialog. The fatal check needs a
// function returning void, and it leaves only this helper: the caller carries on after a failure.
// The click is delivered synchronously, so directly connected slots have run by the time this
// returns.
void Click(QDialog* dialog, const char* name)
{
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Toggles a row's check box with the space key, as the keyboard does.
void Toggle(QTreeWidget* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    // Sets the state on the item itself, so neither the focus nor the current row matters.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Reads the "Messages" entry out of a parameter string. The "(absent)" default keeps a missing
// entry distinct from one stored with an empty value, a difference the end of the configuration
// test depends on.
QString Messages(const QString& parameters)
{
    QString value;
    GetParameter(parameters, value, QStringLiteral("Messages"), QStringLiteral("(absent)"));
    return value;
}

} // namespace

TEST(AutopilotDialogs, MessageListChecksAndRebuildsTheSelection)
{
    struct Case {
        const char* name;
        QString start;
        // In row order, as Checked() returns them.
        QStringList checkedAtOpen;
        // Runs while the dialog is open, after the opening state has been compared and before the
        // closing button is clicked.
        std::function<void(CDialogMessages*)> act;
        const char* button;
        // The selection expected after closing; for Cancel this is the starting text.
        QString result;
    };
    // Rows stand in the order 24, 30, 31, 33, so toggling row 1 turns "24,30,31,33" into
    // "24,31,33". Id 99 has no row, so "99,24" opens with one check and OK gives back "24". An
    // empty start opens with no row checked.
    const Case cases[] = {
        {"all four, 30 unchecked", QStringLiteral("24,30,31,33"), {"24", "30", "31", "33"},
         [](CDialogMessages* d) { Toggle(d->list, 1); }, "okButton", QStringLiteral("24,31,33")},
        {"unknown id dropped", QStringLiteral("99,24"), {"24"}, [](CDialogMessages*) {}, "okButton", QStringLiteral("24")},
        {"none", QStringLiteral("24,30"), {"24", "30"}, [](CDialogMessages* d) { Click(d, "selectNone"); }, "okButton",
         QString()},
        {"all", QString(), {}, [](CDialogMessages* d) { Click(d, "selectAll"); }, "okButton",
         QStringLiteral("24,30,31,33")},
        {"cancel keeps", QStringLiteral("31"), {"31"}, [](CDialogMessages* d) { Click(d, "selectAll"); },
         "cancelButton", QStringLiteral("31")},
    };
    for (const Case& c : cases) {
        CDialogMessages dialog;
        // Set before exec(), because the rows checked at opening come from it.
        dialog.selection = c.start;
        // exec() blocks until the dialog closes, so the second callable has to do its work while
        // the first is still running, and must end by clicking a button that closes the dialog.
        bvtest::RunDialog([&] { return dialog.exec(); },
                          [&](QDialog*) {
                              EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Decoded Messages"));
                              // Fatal because row 3 is dereferenced next.
                              ASSERT_EQ(dialog.list->topLevelItemCount(), 4) << c.name;
                              EXPECT_EQ(dialog.list->topLevelItem(3)->text(1),
                                        QStringLiteral("MAVLINK_MSG_ID_GLOBAL_POSITION_INT"));
                              EXPECT_EQ(Checked(dialog.list), c.checkedAtOpen) << c.name;
                              c.act(&dialog);
                              // Converted to std::string because == on two char pointers would
                              // compare addresses. The picture is taken after the toggle, so it
                              // shows row 1 unchecked.
                              if (std::string(c.name) == "all four, 30 unchecked")
                                  bvtest::SaveScreen(&dialog, QStringLiteral("mavlink_messages"));
                              Click(&dialog, c.button);
                          });
        EXPECT_EQ(dialog.selection, c.result) << c.name;
    }
}

TEST(AutopilotDialogs, ConfigurationStoresMessagesAndPorts)
{
    CDialogAutopilotConfig dialog;
    dialog.record.connection = 1;
    // Matches index 1 of the socket type list used below, the choice with separate incoming and
    // outgoing ports.
    dialog.record.socketType = 1;
    dialog.record.hostName = QStringLiteral("127.0.0.1");
    dialog.record.socketPortLocal = 14550;
    dialog.record.socketPortRemote = 14555;
    dialog.record.advancedOptions = QStringLiteral("Messages=24,30,31,33");
    const int result = bvtest::RunDialog([&] { return dialog.exec(); },
                                         [&](QDialog*) {
                                             EXPECT_EQ(dialog.windowTitle(),
                                                       QStringLiteral("MAVLink AutoPilot plugin for Bathovista"));
                                             // The cast gives null if the control is not a label.
                                             // The pointer is kept because the same label is read
                                             // again after the socket type changes.
                                             auto* label3 = qobject_cast<QLabel*>(dialog.GetDlgItem(CDialogConfig::IDC_LABEL3));
                                             ASSERT_NE(label3, nullptr);
                                             EXPECT_EQ(label3->text(), QStringLiteral("Incoming IP Port:"));
                                             EXPECT_TRUE(dialog.outgoingEdit->isVisible());
                                             EXPECT_EQ(dialog.outgoingEdit->text(), QStringLiteral("14555"));
                                             EXPECT_EQ(dialog.manualLink->toolTip(), CDialogAutopilotConfig::ManualAddress());
                                             bvtest::SaveScreen(&dialog, QStringLiteral("mavlink_config_udp"));
                                             // The message list over the record: uncheck ATTITUDE, OK.
                                             bvtest::RunDialog([&] { QTest::mouseClick(dialog.messagesButton, Qt::LeftButton); return 0; },
                                                               [&](QDialog* list) {
                                                                   // The configuration dialog creates the list itself,
                                                                   // so the test reaches it only through the pointer
                                                                   // handed to this callable.
                                                                   auto* messages = static_cast<CDialogMessages*>(list);
                                                                   Toggle(messages->list, 1);
                                                                   Click(list, "okButton");
                                                               });
                                             // The choice is in the record as soon as the list is
                                             // accepted, before the configuration dialog's own OK.
                                             EXPECT_EQ(Messages(dialog.record.advancedOptions), QStringLiteral("24,31,33"));
                                             // Cancel in the list leaves the value.
                                             bvtest::RunDialog([&] { QTest::mouseClick(dialog.messagesButton, Qt::LeftButton); return 0; },
                                                               [&](QDialog* list) { Click(list, "selectNone"); Click(list, "cancelButton"); });
                                             EXPECT_EQ(Messages(dialog.record.advancedOptions), QStringLiteral("24,31,33"));
                                             // Typed before switching to TCP and back, so the port
                                             // check at the end also shows that the edit keeps its
                                             // text while hidden.
                                             dialog.outgoingEdit->setText(QStringLiteral("14560"));
                                             // TCP: one port, no outgoing row.
                                             dialog.socketTypeList->setCurrentIndex(0);
                                             EXPECT_EQ(label3->text(), QStringLiteral("Host IP Port:"));
                                             EXPECT_FALSE(dialog.outgoingEdit->isVisible());
                                             // Back to the two-port choice before OK, so that the
                                             // outgoing port is in use when the record is stored.
                                             dialog.socketTypeList->setCurrentIndex(1);
                                             Click(&dialog, "okButton");
                                         });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.record.socketPortRemote, 14560);
    EXPECT_EQ(Messages(dialog.record.advancedOptions), QStringLiteral("24,31,33"));

    // No row checked stores an empty value, which stays empty (the plug-in then decodes nothing).
    CDialogAutopilotConfig second;
    // With no "Messages" entry at all, the list opens with all four rows checked, unlike the empty
    // selection given directly to the list in the test above.
    second.record.advancedOptions = QString();
    bvtest::RunDialog([&] { return second.exec(); },
                      [&](QDialog*) {
                          bvtest::RunDialog([&] { QTest::mouseClick(second.messagesButton, Qt::LeftButton); return 0; },
                                            [&](QDialog* list) {
                                                EXPECT_EQ(Checked(static_cast<CDialogMessages*>(list)->list).size(), 4);
                                                Click(list, "selectNone");
                                                Click(list, "okButton");
                                            });
                          Click(&second, "okButton");
                      });
    // A null and an empty QString compare equal, so this accepts either, but not the "(absent)"
    // marker.
    EXPECT_EQ(Messages(second.record.advancedOptions), QString());
}
