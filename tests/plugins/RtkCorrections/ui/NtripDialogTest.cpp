// The correction relay's configuration dialog through the staged plug-in's ConfigurePlugin
// export: the stream list filled from a real caster's source table (str2str), the settings it
// saves, and the password kept in the credentials file instead of the device parameters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CasterPeer.h"
#include "acquisition/Plugin.h"
#include "foundation/Credentials.h"
#include "foundation/DeviceConfig.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Looks a widget up by object name anywhere below the dialog. The result is null when no child of
// type T has that name, so a renamed widget shows up as a null pointer and not as a compile error.
template <typename T>
T* Child(QDialog* dialog, const char* name)
{
    return dialog->findChild<T*>(QLatin1String(name));
}

QPushButton* ButtonOf(QDialog* dialog, const QString& text)
{
    // text() returns a copy, so taking the '&' out changes nothing on the button itself. The '&'
    // marks the keyboard shortcut: a button labelled "&OK" is found as "OK". With no match the
    // result is null, and the callers below click it unchecked.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

} // namespace

TEST(NtripDialog, ListsStreamsAndKeepsThePasswordApart)
{
    BV_REQUIRE_PEER("str2str");
    bvtest::CCasterPeer caster;
    ASSERT_TRUE(caster.Start());
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/RtkCorrections.so")), 0);
    CDeviceConfig config;
    // The advanced options stay at their default here, which is what the empty fields in the first
    // dialog rest on. Connection 0 is also the value the Cancel step at the end expects to find
    // again.
    config.connection = 0;
    plugin.PutConfig(&config);
    const QString port = QString::number(caster.Port());

    // The first callable opens the dialog and the second works it. Each of the second callables
    // ends with a click on OK or Cancel, which lets ConfigurePlugin come back: 0 after OK, -1
    // after Cancel.
    int result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bathovista NTRIP Plugin"));
        QStringList titles;
        // isVisibleTo() asks whether a box would show once the dialog does, so a group hidden on
        // purpose is left out of the titles.
        for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
            if (g->isVisibleTo(dialog))
                titles << g->title();
        EXPECT_TRUE(titles.contains(QStringLiteral("NTRIP Caster Properties")));
        EXPECT_TRUE(titles.contains(QStringLiteral("RTCM Output Properties")));
        EXPECT_TRUE(titles.contains(QStringLiteral("VRS (Virtual Refrerence System) Properties")));
        auto* host = Child<QLineEdit>(dialog, "hostNameEdit");
        auto* portEdit = Child<QLineEdit>(dialog, "hostPortEdit");
        auto* user = Child<QLineEdit>(dialog, "userNameEdit");
        auto* password = Child<QLineEdit>(dialog, "passwordEdit");
        auto* streams = Child<QComboBox>(dialog, "streamList");
        auto* button = Child<QPushButton>(dialog, "streamButton");
        // The pointers are checked before anything is read through them. A failed ASSERT leaves
        // this lambda, not the whole test.
        ASSERT_TRUE(host && portEdit && user && password && streams && button);
        // A new device: empty caster fields, both boxes clear.
        EXPECT_TRUE(host->text().isEmpty() && portEdit->text().isEmpty() && user->text().isEmpty() &&
                    password->text().isEmpty() && streams->currentText().isEmpty());
        EXPECT_FALSE(Child<QCheckBox>(dialog, "sendPositionCheck")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(dialog, "overrideCheck")->isChecked());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);

        // Without a port the caster is not asked.
        QTest::keyClicks(host, QStringLiteral("127.0.0.1"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(streams->count(), 0);
        QTest::keyClicks(portEdit, port);
        QTest::mouseClick(button, Qt::LeftButton);
        // The caster offers one stream. It is listed and also becomes the current text, which is
        // where MountPnt=TEST in the saved options comes from.
        ASSERT_EQ(streams->count(), 1);
        EXPECT_EQ(streams->itemText(0), QStringLiteral("TEST"));
        EXPECT_EQ(streams->currentText(), QStringLiteral("TEST"));
        QTest::keyClicks(user, QStringLiteral("user"));
        QTest::keyClicks(password, QStringLiteral("Pa55-w0rd"));
        // This box is clicked and overrideCheck stays clear; the options expected below then hold
        // Initialize=1 and Manual=0.
        QTest::mouseClick(Child<QCheckBox>(dialog, "sendPositionCheck"), Qt::LeftButton);
        bvtest::SaveScreen(dialog, QStringLiteral("rtkcorrections_config"));
        ButtonOf(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig after;
    plugin.GetConfig(&after);
    // The whole string is compared, so the order of the keys counts, unset values are written as
    // empty ones, and a PassWord key would fail the test.
    EXPECT_EQ(after.advancedOptions,
              QStringLiteral("HostPort=%1;HostName=127.0.0.1;UserName=user;MountPnt=TEST;Longitude=;Latitude=;"
                             "Initialize=1;Manual=0;").arg(port));
    const QString owner = QStringLiteral("ntrip/user@127.0.0.1:%1").arg(port);
    EXPECT_EQ(CCredentials().Get(owner), QStringLiteral("Pa55-w0rd"));

    // A password an older version left in the parameters is shown, and moves out on OK; a
    // typed mount point is kept as typed.
    config.advancedOptions = QStringLiteral("HostName=127.0.0.1;HostPort=%1;UserName=old;PassWord=legacy;MountPnt=X;").arg(port);
    plugin.PutConfig(&config);
    result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "passwordEdit")->text(), QStringLiteral("legacy"));
        auto* streams = Child<QComboBox>(dialog, "streamList");
        // Typed keys go in at the cursor, so a mount point already in the field would be joined to
        // the typed text unless it is cleared first.
        streams->lineEdit()->clear();
        QTest::keyClicks(streams->lineEdit(), QStringLiteral("TYPED_MP"));
        ButtonOf(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(result, 0);
    plugin.GetConfig(&after);
    EXPECT_FALSE(after.advancedOptions.contains(QStringLiteral("PassWord"))) << after.advancedOptions.toStdString();
    EXPECT_TRUE(after.advancedOptions.contains(QStringLiteral("MountPnt=TYPED_MP;")));
    EXPECT_EQ(CCredentials().Get(QStringLiteral("ntrip/old@127.0.0.1:%1").arg(port)), QStringLiteral("legacy"));

    // Cancel after a change of the connection kind leaves the settings as they were.
    const QString saved = after.advancedOptions;
    result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("connectionList"));
        kind->setCurrentIndex(1);
        // Qt sends activated() when the user picks an entry, not when setCurrentIndex() changes
        // it. It is emitted by hand so that code listening for a user's choice runs too.
        emit kind->activated(1);
        ButtonOf(dialog, QStringLiteral("Cancel"))->click();
    });
    EXPECT_EQ(result, -1);
    plugin.GetConfig(&after);
    EXPECT_EQ(after.connection, 0);
    EXPECT_EQ(after.advancedOptions, saved);
}
