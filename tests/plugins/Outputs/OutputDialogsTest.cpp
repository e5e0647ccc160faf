// The dialogs of the output plug-ins through the staged plug-ins' ConfigurePlugin export, driven
// as a user would: the NMEA output's link-only dialog, and the ASCII output's settings, format
// and placeholder dialogs with what OK and Cancel keep.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Tests modal dialogs from callbacks that run while ConfigurePlugin is still waiting for the
// dialog to close. Each test loads a staged library, puts a config in, drives the settings dialog
// in a callback given to RunDialog, and reads the config back with GetConfig to see what was kept.
// Dialogs opened from that dialog go through OpenAndDrive, whose callbacks nest in the same way.
// Widgets are found by object name or by caption, so renaming either in a plug-in breaks the
// look-up here. A failed ASSERT inside a callback leaves only that callback; the test body goes on
// to its own checks.
QPushButton* ButtonOf(QWidget* dialog, const QString& text)
{
    // The caption must match in full, dots included, and hidden buttons are passed over. With
    // several matches the first one found wins.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// A widget counts as visible only when its parents are shown too, so a group on a hidden page is
// left out. The titles come in child order, and callers compare the list in that order.
QStringList VisibleGroups(QWidget* dialog)
{
    QStringList titles;
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
        if (g->isVisible())
            titles << g->title();
    return titles;
}

bool HasVisibleLabel(QWidget* dialog, const QString& text)
{
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == text)
            return true;
    return false;
}

// Every control shown sits inside the window.
void ExpectInside(QWidget* dialog)
{
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Only direct children are compared: geometry() is relative to the parent, so the
        // rectangle of a deeper widget would be in other coordinates than the dialog's rect().
        if (w->isVisible() && w->parentWidget() == dialog) {
            EXPECT_TRUE(dialog->rect().contains(w->geometry())) << w->metaObject()->className();
        }
    }
}

// Clicks a button that opens a modal dialog over the one the button is in and drives the new one;
// what is under it stays open. A dialog the action leaves open is rejected.
void OpenAndDrive(QPushButton* button, const std::function<void(QDialog*)>& action)
{
    // This leaves only OpenAndDrive when the button is missing; the caller carries on with its
    // next line.
    ASSERT_NE(button, nullptr);
    // Remembered so that the poll can tell the dialog the button sits in from the one the click
    // opens.
    QWidget* under = QApplication::activeModalWidget();
    bool shown = false;
    // click() does not return while a modal dialog it opened is running, so the new dialog has to
    // be driven from a timer that fires in that dialog's event loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!top || top == under || !top->isVisible())
            return;
        // Stopped before the action runs: an action may call OpenAndDrive itself, and in that
        // inner event loop this timer would take the inner dialog for its own and run the action
        // again.
        poll.stop();
        shown = true;
        // The action may close the dialog and so have it deleted; the QPointer then turns null
        // instead of dangling.
        QPointer<QDialog> driven(top);
        action(top);
        // Also reached when an ASSERT ended the action early. A dialog left open here would keep
        // click() below from returning.
        if (driven && driven->isVisible())
            driven->reject();
    });
    poll.start();
    // Gives up after 10 s if no dialog was driven, rejecting the modal one on top so that click()
    // can return. With poll as the context object the shot is dropped once this function has
    // returned, and an inactive poll makes it do nothing during a long action.
    QTimer::singleShot(10000, &poll, [&] {
        if (poll.isActive()) {
            poll.stop();
            if (auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget()); top && top != under)
                top->reject();
        }
    });
    button->click();
    // When the click opens no dialog, click() comes straight back, and the check below fails
    // without waiting for the 10 s limit.
    poll.stop();
    EXPECT_TRUE(shown) << "no dialog opened from " << button->text().toStdString();
}

// Looks up one value in a "key=value;" list, taking the first match. The key is compared together
// with its "=", and "(absent)" keeps a missing key apart from an empty value: "interval=" gives an
// empty string.
QString Parameter(const QString& parameters, const QString& key)
{
    for (const QString& token : parameters.split(QLatin1Char(';')))
        if (token.startsWith(key + QLatin1Char('=')))
            return token.mid(key.size() + 1);
    return QStringLiteral("(absent)");
}

} // namespace

TEST(SentenceOutputDialog, LinkSettingsOnly)
{
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(bvtest::StageDir() + QStringLiteral("/Plugins/SentenceOutput.so")), 0);
    CDeviceConfig config;
    // Starts on the serial link, so the change to the socket fields is seen happening and the
    // saved connection must go from 0 to 1.
    config.connection = 0;
    plugin.PutConfig(&config);
    const int result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("NMEA0183 - Output - Plugin"));
        EXPECT_EQ(VisibleGroups(dialog), QStringList{QStringLiteral("Connection")});
        EXPECT_FALSE(HasVisibleLabel(dialog, QStringLiteral("Protocol:")));
        EXPECT_TRUE(HasVisibleLabel(dialog, QStringLiteral("Serial Port:")));
        auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("connectionList"));
        ASSERT_NE(kind, nullptr);
        bvtest::SaveScreen(dialog, QStringLiteral("sentenceoutput_config"));
        // To a UDP socket.
        kind->setCurrentIndex(1);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so it is emitted by hand for slots connected to it.
        emit kind->activated(1);
        EXPECT_TRUE(HasVisibleLabel(dialog, QStringLiteral("Host IP:")));
        auto* socket = dialog->findChild<QComboBox*>(QStringLiteral("socketTypeList"));
        socket->setCurrentIndex(1);
        auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit"));
        // keyClicks adds to the text already there, so the field is emptied first.
        host->clear();
        QTest::keyClicks(host, QStringLiteral("192.168.1.20"));
        auto* port = dialog->findChild<QLineEdit*>(QStringLiteral("portEdit"));
        port->clear();
        QTest::keyClicks(port, QStringLiteral("10110"));
        // Everything sits inside the window.
        ExpectInside(dialog);
        bvtest::SaveScreen(dialog, QStringLiteral("sentenceoutput_config_udp"));
        ButtonOf(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig after;
    plugin.GetConfig(&after);
    EXPECT_EQ(after.connection, 1);
    EXPECT_EQ(after.socketType, 1);
    EXPECT_EQ(after.hostName, QStringLiteral("192.168.1.20"));
    // The number typed into portEdit comes back as the local port.
    EXPECT_EQ(after.socketPortLocal, 10110);
    EXPECT_EQ(after.advancedOptions, QString()) << "the output has no parameters of its own";
}

TEST(AsciiOutputDialogs, FormatBuiltWithTheButtonsIsSavedOnOk)
{
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(bvtest::StageDir() + QStringLiteral("/Plugins/AsciiOutput.so")), 0);
    CDeviceConfig config;
    config.connection = 1;
    // unitsV=9003 has to show as Feet below. unitsH is left out, so its list has to show the
    // default, Meters.
    config.advancedOptions = QStringLiteral("interval=250;unitsV=9003;format=<%DEPTH%>;");
    plugin.PutConfig(&config);

    const int result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ASCII Output Plugin Configuration"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(VisibleGroups(dialog), (QStringList{QStringLiteral("Connection"), QStringLiteral("Output")}));
        for (const char* label : {"Interval:", "ms", "Vertical Units:", "Hortizontal Units:"})
            EXPECT_TRUE(HasVisibleLabel(dialog, QString::fromLatin1(label))) << label;
        auto* interval = dialog->findChild<QLineEdit*>(QStringLiteral("1001"));
        auto* unitsV = dialog->findChild<QComboBox*>(QStringLiteral("1008"));
        auto* unitsH = dialog->findChild<QComboBox*>(QStringLiteral("1009"));
        ASSERT_TRUE(interval && unitsV && unitsH);
        EXPECT_EQ(interval->text(), QStringLiteral("250"));
        EXPECT_EQ(unitsV->currentText(), QStringLiteral("Feet"));
        EXPECT_EQ(unitsH->currentText(), QStringLiteral("Meters"));
        // Index 1 is chosen further down, so the list must have a second entry.
        ASSERT_EQ(unitsH->count(), 2);
        ExpectInside(dialog);
        bvtest::SaveScreen(dialog, QStringLiteral("asciioutput_config"));

        OpenAndDrive(ButtonOf(dialog, QStringLiteral("Define Output Format...")), [&](QDialog* format) {
            EXPECT_EQ(format->windowTitle(), QStringLiteral("Define ASCII Output Format"));
            auto* edit = format->findChild<QLineEdit*>(QStringLiteral("1006"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), QStringLiteral("<%DEPTH%>"));
            ButtonOf(format, QStringLiteral("Add Tab"))->click();
            OpenAndDrive(ButtonOf(format, QStringLiteral("Add Placeholder...")), [&](QDialog* select) {
                EXPECT_EQ(select->windowTitle(), QStringLiteral("Select Placeholder"));
                auto* list = select->findChild<QTableWidget*>(QStringLiteral("1007"));
                ASSERT_NE(list, nullptr);
                // An ASSERT because the rows 13 and 24 are used below, and item() returns null for
                // a row that does not exist.
                ASSERT_EQ(list->rowCount(), 25);
                EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Placeholder"));
                EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Description"));
                EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("<%EASTING%>"));
                EXPECT_EQ(list->item(24, 1)->text(), QStringLiteral("The current second (00-59)."));
                EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
                EXPECT_TRUE(list->showGrid());
                // 30 % and 70 % of the room beside the scroll bar.
                EXPECT_NEAR(list->columnWidth(1), list->columnWidth(0) * 7.0 / 3.0, 3.0);
                bvtest::SaveScreen(select, QStringLiteral("asciioutput_placeholders"));
                // OK with no row chosen keeps the dialog open.
                ButtonOf(select, QStringLiteral("OK"))->click();
                EXPECT_TRUE(select->isVisible());
                // A double click on the heave row chooses it.
                const QRect cell = list->visualItemRect(list->item(13, 1));
                // The view accepts a double click only on the cell pressed before it, so a plain
                // click goes first. Both go to the viewport, which receives the mouse events and
                // whose coordinates visualItemRect uses.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            });
            // Add Tab and the chosen placeholder were each appended to the <%DEPTH%> from the
            // config.
            EXPECT_EQ(edit->text(), QStringLiteral("<%DEPTH%><TAB><%HEAVE%>"));
            ButtonOf(format, QStringLiteral("Add Carriage Return"))->click();
            ButtonOf(format, QStringLiteral("Add Line Feed"))->click();
            EXPECT_EQ(edit->text(), QStringLiteral("<%DEPTH%><TAB><%HEAVE%><CR><LF>"));
            bvtest::SaveScreen(format, QStringLiteral("asciioutput_format"));
            ButtonOf(format, QStringLiteral("OK"))->click();
        });
        // A text that is no number saves 0.
        interval->setText(QStringLiteral("fast"));
        // Index 1 is saved as 9003, the code that showed as Feet in the vertical list.
        unitsH->setCurrentIndex(1);
        ButtonOf(dialog, QStringLiteral("OK"))->click();
    });
    EXPECT_EQ(result, 0);
    CDeviceConfig after;
    plugin.GetConfig(&after);
    EXPECT_EQ(Parameter(after.advancedOptions, QStringLiteral("format")), QStringLiteral("<%DEPTH%><TAB><%HEAVE%><CR><LF>"));
    EXPECT_EQ(Parameter(after.advancedOptions, QStringLiteral("interval")), QStringLiteral("0"));
    EXPECT_EQ(Parameter(after.advancedOptions, QStringLiteral("unitsH")), QStringLiteral("9003"));
    // Not touched in the dialog, so the value read in must be written back unchanged.
    EXPECT_EQ(Parameter(after.advancedOptions, QStringLiteral("unitsV")), QStringLiteral("9003"));
}

TEST(AsciiOutputDialogs, CancelDiscardsAndSeparatorsAreRefused)
{
    CPlugin plugin;
    ASSERT_EQ(plugin.Load(bvtest::StageDir() + QStringLiteral("/Plugins/AsciiOutput.so")), 0);
    CDeviceConfig config;
    config.connection = 1;
    config.advancedOptions = QStringLiteral("format=<%EASTING%><LF>;");
    plugin.PutConfig(&config);

    const int result = bvtest::RunDialog([&] { return plugin.ConfigurePlugin(); }, [&](QDialog* dialog) {
        auto* interval = dialog->findChild<QLineEdit*>(QStringLiteral("1001"));
        ASSERT_NE(interval, nullptr);
        // The config names neither an interval nor units, so the dialog shows its defaults, 1000
        // and Meters.
        EXPECT_EQ(interval->text(), QStringLiteral("1000"));
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("1008"))->currentText(), QStringLiteral("Meters"));
        OpenAndDrive(ButtonOf(dialog, QStringLiteral("Define Output Format...")), [&](QDialog* format) {
            auto* edit = format->findChild<QLineEdit*>(QStringLiteral("1006"));
            ASSERT_NE(edit, nullptr);
            // ";" and "=" would cut the kept format short: OK says so and the dialog stays.
            edit->setText(QStringLiteral("<%EASTING%>;<%NORTHING%>"));
            // Split at ";", the text just set would keep only <%EASTING%>. The message box is
            // modal over the format dialog, so OpenAndDrive can drive it like any other dialog.
            OpenAndDrive(ButtonOf(format, QStringLiteral("OK")), [&](QDialog* box) {
                EXPECT_NE(qobject_cast<QMessageBox*>(box), nullptr);
                EXPECT_TRUE(qobject_cast<QMessageBox*>(box)->text().contains(QStringLiteral("';' and '='")));
                box->accept();
            });
            EXPECT_TRUE(format->isVisible());
            // A format that OK accepts, different from the one in the config, so that the outer
            // Cancel has a change to discard.
            edit->setText(QStringLiteral("<%NORTHING%><LF>"));
            ButtonOf(format, QStringLiteral("OK"))->click();
        });
        // The settings dialog's Cancel drops the new format with the rest.
        ButtonOf(dialog, QStringLiteral("Cancel"))->click();
    });
    EXPECT_EQ(result, -1);
    CDeviceConfig after;
    plugin.GetConfig(&after);
    // The whole string is compared rather than single parameters, so defaults such as the interval
    // of 1000 must not be added on Cancel either.
    EXPECT_EQ(after.advancedOptions, QStringLiteral("format=<%EASTING%><LF>;"));
}
