// The SPECTRE plug-ins' configuration dialog: "Network" links, the UDP link's incoming and
// outgoing ports, and no protocol list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "framework/spectre/ui/DialogSpectreConfig.h"
#include "support/GuiSupport.h"

// Opens the dialog on a UDP record, checks what it shows, switches the socket type to TCP and
// back, then accepts and compares the record with what was entered. The checks run in the second
// callback, while the dialog is open.
TEST(SpectreConfig, NetworkLinkWithIncomingAndOutgoingPorts)
{
    CDialogSpectreConfig dialog;
    dialog.record.connection = 1;
    // Socket type 1 is UDP and 0 is TCP, the same numbers as the indexes set in socketTypeList
    // below.
    dialog.record.socketType = 1;
    dialog.record.hostName = QStringLiteral("192.168.1.20");
    dialog.record.socketPortLocal = 5000;
    dialog.record.socketPortRemote = 5001;
    const int result = bvtest::RunDialog([&] { return dialog.exec(); }, [&](QDialog*) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dynautics SPECTRE AutoPilot Configuration"));
        EXPECT_EQ(dialog.connectionList->itemText(1), QStringLiteral("Network"));
        EXPECT_FALSE(dialog.protocolList->isVisible());
        auto* label3 = qobject_cast<QLabel*>(dialog.GetDlgItem(CDialogConfig::IDC_LABEL3));
        // A failed ASSERT leaves only this lambda, not the test, so the checks after RunDialog are
        // separate.
        ASSERT_NE(label3, nullptr);
        EXPECT_EQ(label3->text(), QStringLiteral("Incoming IP Port:"));
        EXPECT_TRUE(dialog.outgoingEdit->isVisible());
        EXPECT_EQ(dialog.outgoingEdit->text(), QStringLiteral("5001"));
        bvtest::SaveScreen(&dialog, QStringLiteral("spectre_config_udp"));
        dialog.outgoingEdit->setText(QStringLiteral("6001"));
        // TCP: the one port the plug-in connects to, no outgoing row.
        dialog.socketTypeList->setCurrentIndex(0);
        EXPECT_EQ(label3->text(), QStringLiteral("Host IP Port:"));
        EXPECT_FALSE(dialog.outgoingEdit->isVisible());
        // Back to UDP before OK: the 6001 typed earlier has to survive the time its field was
        // hidden.
        dialog.socketTypeList->setCurrentIndex(1);
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The edit replaced 5001; the incoming port and host were not touched and must come back
    // unchanged.
    EXPECT_EQ(dialog.record.socketPortRemote, 6001);
    EXPECT_EQ(dialog.record.socketPortLocal, 5000);
    EXPECT_EQ(dialog.record.hostName, QStringLiteral("192.168.1.20"));
}
