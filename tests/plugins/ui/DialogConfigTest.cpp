// The plug-in configuration dialog driven offscreen as a user drives it: lists, rows, texts and
// limits; what OK stores in the settings; and Cancel, which changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "framework/PluginApp.h"
#include "framework/ui/DialogConfig.h"
#include "platform/SerialPorts.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Drives a small dialog derived from CDialogConfig with synthetic keys and clicks, and compares
// its widgets and its record with expected values. The first three tests fill dialog.record, show
// the dialog without a modal loop and read the record back after the click. The last one goes
// through RunConfigDialog and the ConfigurePlugin export, where settings travel from the app's
// config into the dialog and return only on OK. There the input is queued on a timer beforehand,
// since the modal call blocks until the dialog closes. CSounderDialog itself supplies just a title
// and the protocol entries.
class CSounderDialog : public CDialogConfig {
public:
    explicit CSounderDialog(QWidget* parent = nullptr) : CDialogConfig(parent)
    {
        setWindowTitle(QStringLiteral("Sounder Configuration"));
    }

protected:
    // Gives the rows of protocolList as caption and number. The number, not the row, is what gets
    // saved, as two hex digits: 3 becomes "protocol=03;" and 0x1A becomes "protocol=1A;".
    QList<QPair<QString, int>> ProtocolEntries() const override
    {
        return {{QStringLiteral("NMEA DBT"), 1}, {QStringLiteral("ET depth"), 3}, {QStringLiteral("Binary"), 0x1A}};
    }
};

// Declared here so that the last test can call the export which the macro at the end of the file
// provides. C linkage makes both name the same function.
extern "C" int ConfigurePlugin();

// An app object whose config the last test reads directly. ConfigurePlugin takes no argument, yet
// its result is expected in this object, so the probe has to be alive when the export is called.
class CDialogProbe : public CPluginApp {
public:
    CDialogProbe() : CPluginApp(QStringLiteral("DialogProbe")) {}
};

QStringList Texts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// toInt gives 0 for an entry without data, which looks the same as a real 0; the captions are
// therefore compared as well.
QList<int> Data(const QComboBox* list)
{
    QList<int> data;
    for (int i = 0; i < list->count(); ++i)
        data << list->itemData(i).toInt();
    return data;
}

using bvtest::SaveScreen;

// Chooses a list entry by keyboard, as a user does.
void ChooseWithKeys(QComboBox* list, int index)
{
    // The index must be a row the list has: a key press on the last row moves no further, and the
    // loop ends only when the wanted row is reached. Each press steps one row, so the rows in
    // between are selected on the way.
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

void TypeInto(QLineEdit* edit, const QString& text)
{
    // The old text is removed first, so the result is the typed text alone. Typing goes through
    // the edit's validator and length limit, which setText would bypass; the cases with letters in
    // the port field depend on that difference.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

TEST(DialogConfig, ShowsEveryFieldWithItsTextsAndRows)
{
    // A plain file plays the serial device: being present at the mapped path is enough for the
    // port to be listed.
    const QString device = bvtest::NewTempFolder(QStringLiteral("ports")) + QStringLiteral("/ttyUSB-test");
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(bvplatform::MapSerialPort(12, device));
    // Mapping a path that does not exist succeeds too. The port is left out later, when the dialog
    // fills its list.
    ASSERT_TRUE(bvplatform::MapSerialPort(13, device + QStringLiteral("-gone")));

    CSounderDialog dialog;
    // The record is set after construction and before show, and the controls are expected to
    // reflect it once the dialog is up.
    dialog.record.connection = 0;
    dialog.record.serialPort = 12;
    dialog.record.serialSpeed = 38400;
    dialog.record.serialFormat = 3;
    dialog.show();
    // The checks of visibility further down and the screenshot need a window that is really on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveScreen(&dialog, QStringLiteral("DialogConfig_serial"));

    // Expected sizes go through the dialog's own DialogRect conversion, so no pixel counts are
    // fixed here.
    const QRect whole = dialog.DialogRect(0, 0, 232, 162);
    EXPECT_EQ(dialog.size(), whole.size());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sounder Configuration"));
    EXPECT_EQ(Texts(dialog.connectionList), (QStringList{"Serial", "TCP/IP"}));
    EXPECT_EQ(Data(dialog.connectionList), (QList<int>{0, 1}));
    EXPECT_EQ(Texts(dialog.socketTypeList), (QStringList{"TCP", "UDP"}));
    EXPECT_EQ(Data(dialog.socketTypeList), (QList<int>{0, 1}));
    EXPECT_EQ(Texts(dialog.speedList), (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    // The data of a speed is the speed itself, while a format is known by its number from 0 to 3.
    // That is why the record above holds 38400 for one and 3 for the other.
    EXPECT_EQ(Data(dialog.speedList), (QList<int>{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
    EXPECT_EQ(Texts(dialog.formatList), (QStringList{"N-8-1", "E-7-1", "N-8-2", "E-7-2"}));
    EXPECT_EQ(Data(dialog.formatList), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(Texts(dialog.protocolList), (QStringList{"NMEA DBT", "ET depth", "Binary"}));

    // The mapped device that exists is offered by number and path; the one that is gone is not.
    const int twelve = dialog.portList->findData(12);
    ASSERT_GE(twelve, 0);
    EXPECT_EQ(dialog.portList->itemText(twelve), QStringLiteral("Serial COM12 (%1)").arg(device));
    EXPECT_LT(dialog.portList->findData(13), 0);

    // The record is shown.
    EXPECT_EQ(dialog.connectionList->currentText(), QStringLiteral("Serial"));
    EXPECT_EQ(dialog.portList->currentData().toInt(), 12);
    EXPECT_EQ(dialog.speedList->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(dialog.formatList->currentText(), QStringLiteral("E-7-2"));
    EXPECT_EQ(dialog.protocolList->currentData().toInt(), 3);   // no "protocol" key: the default

    // Serial rows: captions and the three serial lists over the placeholders.
    auto label = [&](int id) { return static_cast<QLabel*>(dialog.GetDlgItem(id))->text(); };
    EXPECT_EQ(label(CDialogConfig::IDC_LABEL1), QStringLiteral("Serial Port:"));
    EXPECT_EQ(label(CDialogConfig::IDC_LABEL2), QStringLiteral("Serial Speed:"));
    EXPECT_EQ(label(CDialogConfig::IDC_LABEL3), QStringLiteral("Serial Format:"));
    EXPECT_EQ(dialog.label1Text, QStringLiteral("Serial Port:"));
    EXPECT_TRUE(dialog.portList->isVisible() && dialog.speedList->isVisible() && dialog.formatList->isVisible());
    EXPECT_FALSE(dialog.socketTypeList->isVisible() || dialog.hostEdit->isVisible() || dialog.portEdit->isVisible());
    // The placeholders fix where a row lies, and the real controls take over their geometry.
    EXPECT_EQ(dialog.portList->geometry(), dialog.GetDlgItem(CDialogConfig::IDC_ROW1)->geometry());
    EXPECT_EQ(dialog.speedList->geometry(), dialog.GetDlgItem(CDialogConfig::IDC_ROW2)->geometry());
    // The speed list and the host edit share row 2. The edit already has its place while hidden,
    // so a change of connection kind only has to swap which of the two is visible.
    EXPECT_EQ(dialog.hostEdit->geometry(), dialog.GetDlgItem(CDialogConfig::IDC_ROW2)->geometry());
    EXPECT_EQ(dialog.GetDlgItem(CDialogConfig::IDC_HOST), dialog.hostEdit);
    EXPECT_EQ(dialog.GetDlgItem(CDialogConfig::IDC_PORT), dialog.portEdit);
    // The placeholder stays hidden, otherwise it would lie under or over the control that uses its
    // place.
    EXPECT_FALSE(dialog.GetDlgItem(CDialogConfig::IDC_ROW1)->isVisible());

    const auto groups = dialog.findChildren<QGroupBox*>();
    QStringList titles;
    for (const QGroupBox* g : groups)
        titles << g->title();
    EXPECT_TRUE(titles.contains(QStringLiteral("Connection")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Echosounder Device")));
    auto* ok = static_cast<QPushButton*>(dialog.GetDlgItem(CDialogConfig::IDC_OK));
    auto* cancel = static_cast<QPushButton*>(dialog.GetDlgItem(CDialogConfig::IDC_CANCEL));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // OK runs from 125 to 125 + 50 = 175, exactly where Cancel begins.
    EXPECT_EQ(ok->geometry(), dialog.DialogRect(125, 141, 50, 14));
    EXPECT_EQ(cancel->geometry(), dialog.DialogRect(175, 141, 50, 14));

    // The pictures: a green tick through (6,12) with a clear corner; a red cross through its middle.
    const QImage tick = ok->icon().pixmap(16, 16).toImage();
    const QImage cross = cancel->icon().pixmap(16, 16).toImage();
    EXPECT_GT(tick.pixelColor(6, 12).green(), 100);
    EXPECT_LT(tick.pixelColor(6, 12).red(), 60);
    EXPECT_EQ(tick.pixelColor(15, 15).alpha(), 0);
    EXPECT_GT(cross.pixelColor(8, 8).red(), 150);
    EXPECT_LT(cross.pixelColor(8, 8).green(), 60);
    EXPECT_EQ(cross.pixelColor(8, 1).alpha(), 0);

    // Network rows after choosing TCP/IP.
    ChooseWithKeys(dialog.connectionList, 1);
    EXPECT_EQ(label(CDialogConfig::IDC_LABEL1), QStringLiteral("Socket Type:"));
    EXPECT_EQ(label(CDialogConfig::IDC_LABEL2), QStringLiteral("Host IP:"));
    EXPECT_EQ(label(CDialogConfig::IDC_LABEL3), QStringLiteral("Host IP Port:"));
    EXPECT_TRUE(dialog.socketTypeList->isVisible() && dialog.hostEdit->isVisible() && dialog.portEdit->isVisible());
    EXPECT_FALSE(dialog.portList->isVisible() || dialog.speedList->isVisible() || dialog.formatList->isVisible());
    SaveScreen(&dialog, QStringLiteral("DialogConfig_network"));
}

TEST(DialogConfig, OkStoresWhatTheUserChoseAcrossBothBlocks)
{
    CSounderDialog dialog;
    dialog.record.connection = 0;
    dialog.record.serialSpeed = 14400;   // not in the list: the first entry is shown
    dialog.record.advancedOptions = QStringLiteral("mode=2");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.speedList->currentText(), QStringLiteral("1200"));

    // The format is picked while the serial rows are still visible; the switch to TCP/IP in the
    // next step hides this list.
    ChooseWithKeys(dialog.formatList, 2);
    ChooseWithKeys(dialog.connectionList, 1);
    EXPECT_EQ(dialog.record.connection, 1);   // the change of kind saves at once
    // Leaving the serial block has to store its values before the network block is shown, or the
    // chosen format would be lost.
    EXPECT_EQ(dialog.record.serialFormat, 2);
    ChooseWithKeys(dialog.socketTypeList, 1);
    TypeInto(dialog.hostEdit, QStringLiteral("192.168.1.20"));
    TypeInto(dialog.portEdit, QStringLiteral("4001"));
    // Back to serial and again to the network: both blocks keep their values.
    ChooseWithKeys(dialog.connectionList, 0);
    EXPECT_EQ(dialog.formatList->currentText(), QStringLiteral("N-8-2"));
    ChooseWithKeys(dialog.connectionList, 1);
    EXPECT_EQ(dialog.hostEdit->text(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(dialog.socketTypeList->currentText(), QStringLiteral("UDP"));
    ChooseWithKeys(dialog.protocolList, 2);

    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(CDialogConfig::IDC_OK)), Qt::LeftButton);
    // The dialog was shown without exec, so the outcome is read from result().
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.record.connection, 1);
    EXPECT_EQ(dialog.record.socketType, 1);
    EXPECT_EQ(dialog.record.hostName, QStringLiteral("192.168.1.20"));
    // The port is typed as text and stored as a number.
    EXPECT_EQ(dialog.record.socketPortLocal, 4001);
    // OK saves what the lists show, including the hidden serial block: the unlisted 14400 was
    // displayed as 1200, so 1200 replaces it.
    EXPECT_EQ(dialog.record.serialSpeed, 1200);
    EXPECT_EQ(dialog.record.serialFormat, 2);
    // The stored "mode=2" had no closing semicolon. It gets one before the new key is appended,
    // and the unrelated parameter survives.
    EXPECT_EQ(dialog.record.advancedOptions, QStringLiteral("mode=2;protocol=1A;"));
}

TEST(DialogConfig, EmptyParametersAndOddInputAreSavedAsRules)
{
    struct Case {
        QString parameters;
        QString portText;
        bool noPorts;
        QString expectedParameters;
        int expectedPort;
    };
    // Without a protocol key the default 3 is saved as "03". An unknown number behaves
    // differently: 7F matches no entry, so the first one, 1, is shown and saved as "01" in the
    // same place, before "x=1;". Letters in the port leave nothing behind: "abc" gives 0 and
    // "12ab" gives 12.
    const Case cases[] = {
        {QString(), QStringLiteral("4001"), false, QStringLiteral("protocol=03;"), 4001},
        {QStringLiteral("protocol=01;"), QStringLiteral("abc"), false, QStringLiteral("protocol=01;"), 0},
        {QStringLiteral("protocol=7F;x=1;"), QStringLiteral("12ab"), true, QStringLiteral("protocol=01;x=1;"), 12},
    };
    for (const Case& c : cases) {
        CSounderDialog dialog;
        dialog.record.connection = 1;
        dialog.record.advancedOptions = c.parameters;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Emptied after show, because by then the dialog has filled the list. With no current
        // entry there is no port number to read.
        if (c.noPorts)
            dialog.portList->clear();   // a machine without serial ports
        TypeInto(dialog.portEdit, c.portText);
        QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(CDialogConfig::IDC_OK)), Qt::LeftButton);
        EXPECT_EQ(dialog.record.advancedOptions, c.expectedParameters) << qPrintable(c.parameters);
        EXPECT_EQ(dialog.record.socketPortLocal, c.expectedPort) << qPrintable(c.portText);
        if (c.noPorts) {
            // -1 stands for no port. It is stored although the connection is a network one, since
            // OK saves both blocks.
            EXPECT_EQ(dialog.record.serialPort, -1);
        }
    }
}

TEST(DialogConfig, CancelLeavesThePluginSettingsAndOkHandsThemOver)
{
    CDialogProbe app;
    app.config.connection = 0;
    app.config.serialPort = 3;
    app.config.hostName = QStringLiteral("keep");
    app.config.advancedOptions = QStringLiteral("a=1;");
    // A copy of the whole config, so the comparison after Cancel covers more than the two fields
    // the user touches.
    const CDeviceConfig before = app.config;

    // The user changes the kind and the host, then cancels.
    QTimer::singleShot(0, [] {
        // This runs inside the modal loop that RunConfigDialog starts, hence the timer has to be
        // queued before that call. The dialog is found as the active modal widget, as the export
        // used later does not hand out its dialog.
        auto* dialog = qobject_cast<CDialogConfig*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(dialog, nullptr);
        // Changing the kind writes to the dialog's record at once, as an earlier test shows.
        // Cancel can undo it only because that record is separate from the app's config.
        ChooseWithKeys(dialog->connectionList, 1);
        TypeInto(dialog->hostEdit, QStringLiteral("other"));
        QTest::mouseClick(static_cast<QPushButton*>(dialog->GetDlgItem(CDialogConfig::IDC_CANCEL)), Qt::LeftButton);
    });
    {
        // The block destroys this dialog before the next one opens.
        CSounderDialog dialog;
        EXPECT_EQ(RunConfigDialog(app, dialog), -1);
    }
    EXPECT_TRUE(app.config == before);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDialogConfig*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The host field is filled although the stored connection is serial and the field is
        // hidden at this point. "keep" also shows that "other" from the cancelled run went
        // nowhere.
        EXPECT_EQ(dialog->hostEdit->text(), QStringLiteral("keep"));   // shows the plug-in's settings
        ChooseWithKeys(dialog->connectionList, 1);
        TypeInto(dialog->hostEdit, QStringLiteral("other"));
        QTest::keyClick(dialog, Qt::Key_Return);   // the default button
    });
    // Through the plug-in's export this time.
    EXPECT_EQ(ConfigurePlugin(), 0);
    EXPECT_EQ(app.config.connection, 1);
    EXPECT_EQ(app.config.hostName, QStringLiteral("other"));
    // The protocol list was not touched, yet OK adds its default after the existing "a=1;".
    EXPECT_EQ(app.config.advancedOptions, QStringLiteral("a=1;protocol=03;"));
}

} // namespace

// The export a plug-in with this dialog has.
BV_PLUGIN_EXPORT_CONFIGURE(CSounderDialog)
