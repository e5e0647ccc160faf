// The settings dialogs reached from the Miscellaneous page and the factory settings command: their
// controls, texts, defaults, validation and Cancel; date previews checked against babel; the
// proxy password kept out of config.xml, its backup and an export.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <sys/stat.h>

#include "ShellTestHelpers.h"
#include "foundation/Configuration.h"
#include "foundation/Credentials.h"
#include "foundation/HelperFiles.h"
#include "geodesy/LocaleTable.h"
#include "platform/Profile.h"
#include "shell/dialogs/DialogAutosave.h"
#include "shell/dialogs/DialogFactorySettings.h"
#include "shell/dialogs/DialogFooter.h"
#include "shell/dialogs/DialogLocales.h"
#include "shell/dialogs/DialogPlaceHolders.h"
#include "shell/dialogs/DialogProxy.h"
#include "shell/dialogs/DialogSystem.h"

using namespace shelltest;
using bvplatform::CProfile;

namespace {

// The dialogs' controls are found by object name, which is a numeric id in text form. findChild
// matches the type as well as the name, so T must be the control's class or a base of it; the
// default QWidget is enough for isEnabled(). A miss is recorded with the id and null is returned.
template <typename T = QWidget>
T* Control(QWidget* dialog, const char* id)
{
    T* w = dialog->findChild<T*>(QLatin1String(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Runs fn on the first visible top-level widget of type T once it is shown (modal dialogs).
template <typename T>
void WhenShown(std::function<void(T*)> fn)
{
    // Arm this before the call that opens the dialog: a modal dialog blocks its caller, and its
    // own event loop then delivers the timer. It looks once, after 30 ms, and does nothing if no T
    // is visible by then. fn is copied, but locals it captures by reference must still be alive
    // when it runs.
    QTimer::singleShot(30, [fn]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) {
                // fn usually closes the dialog, so the loop ends here rather than going on through
                // a list whose widgets may have changed.
                fn(t);
                return;
            }
    });
}

// A Windows picture as a babel (LDML) pattern: day names are "EEE"/"EEEE", "tt" is "a".
QString BabelPattern(QString picture)
{
    // The longest run goes first. With "ddd" replaced first, "dddd" would turn into "EEEd". In
    // this order "dddd, dd MMMM" becomes "EEEE, dd MMMM", and the two-letter "dd" is left alone.
    picture.replace(QStringLiteral("dddd"), QStringLiteral("EEEE"));
    picture.replace(QStringLiteral("ddd"), QStringLiteral("EEE"));
    picture.replace(QStringLiteral("tt"), QStringLiteral("a"));
    return picture;
}

} // namespace

// One footer dialog is filled, given a placeholder through the nested picker and accepted; a
// second one on the same configuration is then cancelled. The checks on CPrinterSettings after
// each show what was really stored.
TEST(SettingsDialogs, PlaceholdersListedFromCourseAndAppendedWithoutSeparator)
{
    CConfiguration config;
    CDialogFooter footer(&config);
    footer.show();
    EXPECT_EQ(footer.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Map Footer Content"));
    EXPECT_EQ(Control<QDateEdit>(&footer, "1238")->date(), QDate::currentDate()) << "no stored date: today";
    // Unchecked footer: lines greyed but their texts kept and stored.
    EXPECT_FALSE(Control<QCheckBox>(&footer, "1193")->isChecked());
    EXPECT_FALSE(Control(&footer, "1077")->isEnabled());
    EXPECT_FALSE(Control(&footer, "1238")->isEnabled());
    Control<QCheckBox>(&footer, "1193")->click();
    EXPECT_TRUE(Control(&footer, "1077")->isEnabled());
    Control<QLineEdit>(&footer, "1079")->setText(QStringLiteral("Depth at"));

    QStringList rows;
    bool stayedOpen = false;
    // The lambda fills rows and stayedOpen by reference while the click on 1421 below is still
    // blocked in the picker.
    WhenShown<CDialogPlaceHolders>([&](CDialogPlaceHolders* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select Placeholder"));
        for (int i = 0; i < d->List()->topLevelItemCount(); ++i)
            rows << d->List()->topLevelItem(i)->text(0);
        // Clearing the current item makes the refusal independent of any row the picker selects on
        // opening.
        d->List()->setCurrentItem(nullptr);
        d->accept();   // no row: stays open
        stayedOpen = d->isVisible();
        SaveScreen(Grab(d), QStringLiteral("select_placeholder"));
        d->List()->setCurrentItem(d->List()->findItems(QStringLiteral("<%TIME%>"), Qt::MatchExactly).first());
        d->accept();
    });
    // click() returns after the picker has closed, so rows and stayedOpen are final from here on.
    Control<QPushButton>(&footer, "1421")->click();   // line 3
    EXPECT_TRUE(stayedOpen);
    // This has to be an ASSERT: first() and last() below need a list that is not empty.
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows.first(), QStringLiteral("<%COURSE%>"));
    EXPECT_EQ(rows.last(), QStringLiteral("<%SECTION%>"));
    // The placeholder goes straight after the typed text, with no space put between them.
    EXPECT_EQ(Control<QLineEdit>(&footer, "1079")->text(), QStringLiteral("Depth at<%TIME%>"));
    SaveScreen(Grab(&footer), QStringLiteral("map_footer"));
    Control<QCheckBox>(&footer, "1193")->click();
    EXPECT_FALSE(Control(&footer, "1079")->isEnabled());
    footer.accept();

    CPrinterSettings printer;
    config.GetPrinter(printer);
    EXPECT_EQ(printer.comment3, QStringLiteral("Depth at<%TIME%>"));
    EXPECT_EQ(printer.enabled, 0);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(printer.dateYear, printer.dateMonth, printer.dateDay), today);

    // A stored date is shown; Cancel stores nothing.
    printer.dateYear = 2019;
    printer.dateMonth = 2;
    printer.dateDay = 28;
    // The date is stored before the next dialog is constructed, as the dialog shows what the
    // configuration held at that point.
    config.SetPrinter(printer);
    CDialogFooter again(&config);
    EXPECT_EQ(Control<QDateEdit>(&again, "1238")->date(), QDate(2019, 2, 28));
    Control<QLineEdit>(&again, "1077")->setText(QStringLiteral("changed"));
    again.reject();
    config.GetPrinter(printer);
    EXPECT_TRUE(printer.comment1.isEmpty());
}

// The smallest interval is also the default. Lower numbers, negative ones and text that is no
// number all end at 120, while 120 itself and 300 pass unchanged.
TEST(SettingsDialogs, AutoSaveIntervalNeverBelow120)
{
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"30", 120}, {"abc", 120}, {"120", 120}, {"300", 300}, {"-5", 120}};
    for (const auto& c : cases) {
        // A new configuration for each row lets the defaults be checked every time and keeps one
        // row's result out of the next.
        CConfiguration config;
        CDialogAutosave dialog(&config);
        EXPECT_EQ(Control<QLineEdit>(&dialog, "1077")->text(), QStringLiteral("120"));
        EXPECT_TRUE(Control<QCheckBox>(&dialog, "1164")->isChecked());
        Control<QLineEdit>(&dialog, "1077")->setText(QLatin1String(c.typed));
        // The box starts ticked, so one click turns auto save off. The typed interval must still
        // go through the same lower limit, as with "30", which is stored as 120 with enabled 0.
        Control<QCheckBox>(&dialog, "1164")->click();   // unchecked: greyed, still stored
        EXPECT_FALSE(Control(&dialog, "1077")->isEnabled());
        dialog.accept();
        CAutoSaveSettings s;
        config.GetAutoSave(s);
        EXPECT_EQ(s.interval, c.stored) << c.typed;
        EXPECT_EQ(s.enabled, 0);
    }
    CConfiguration config;
    CDialogAutosave dialog(&config);
    dialog.show();
    SaveScreen(Grab(&dialog), QStringLiteral("auto_save"));
    // 999 is above the limit and OK would have kept it, so the 120 read back can only come from
    // Cancel.
    Control<QLineEdit>(&dialog, "1077")->setText(QStringLiteral("999"));
    dialog.reject();
    CAutoSaveSettings s;
    config.GetAutoSave(s);
    EXPECT_EQ(s.interval, 120);
}

// Three dialogs run in turn on the same profile keys: OK with nothing ticked, OK with one box
// ticked, then Cancel. Each step relies on the values the one before left behind.
TEST(SettingsDialogs, FactoryResetsAreWrittenAndTheRestartMessageShownOnce)
{
    const char* const names[] = {"ResetToolbarButtons", "ResetDockingWindows", "ResetConfiguration", "ResetGeodesyData"};
    // Starting from 1 shows that OK writes the zeros itself. The default of -1 in the reads below
    // tells a key that is absent from one that holds 0.
    for (const char* n : names)
        CProfile::WriteInt(QStringLiteral("Preferences"), QLatin1String(n), 1);   // earlier requests
    {
        CDialogFactorySettings dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Reset Factory Settings"));
        for (const char* id : {"1633", "1634", "1635", "1796"})
            EXPECT_FALSE(Control<QCheckBox>(&dialog, id)->isChecked());
        CBoxAnswerer ok(QMessageBox::Ok);
        dialog.accept();
        // An empty list of texts proves something only after a full sweep that began after
        // accept(): a box opened by then would have been answered and recorded.
        ASSERT_TRUE(ok.Sweep());
        EXPECT_TRUE(ok.texts.isEmpty());
    }
    for (const char* n : names)
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QLatin1String(n), -1), 0) << n << ": withdrawn";
    {
        CDialogFactorySettings dialog;
        dialog.show();
        Control<QCheckBox>(&dialog, "1635")->click();
        SaveScreen(Grab(&dialog), QStringLiteral("factory_settings"));
        CBoxAnswerer ok(QMessageBox::Ok);
        dialog.accept();
        // The wait covers a message that opens after accept() has returned. One that blocks inside
        // accept() is answered by the timer of ok.
        ASSERT_TRUE(PumpUntil([&] { return !ok.texts.isEmpty(); }, 10000));
        // Comparing the whole list also fails if a second box was answered by now.
        EXPECT_EQ(ok.texts, QStringList{QStringLiteral(
                                "In order to apply the factory settings for the selected item(s), please restart the software now !")});
    }
    // The order is that of names: ticking 1635 sets the third key, ResetConfiguration, and the
    // others are written as 0.
    const int expected[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QLatin1String(names[i]), -1), expected[i]) << names[i];
    {
        CDialogFactorySettings dialog;
        Control<QCheckBox>(&dialog, "1796")->click();
        dialog.reject();
    }
    // The 0 is left from the second dialog. Had Cancel stored the ticked box 1796, the key would
    // read 1.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ResetGeodesyData"), -1), 0) << "Cancel writes nothing";
}

// The previews of en-US, de-DE and fr-FR agree with babel for the same picture and date.
TEST(SettingsDialogs, DatePreviewsAgreeWithBabel)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    BV_REQUIRE_PEER_FILE(QStringLiteral("/usr/lib/python3/dist-packages/babel/__init__.py"));
    // The script below builds the same date and time by hand, so both sides match only if this
    // instant is formatted as 15:34:56. An afternoon hour also tells the clocks apart: H gives 15
    // and h gives 3.
    const std::int64_t when = 1781451296;   // 2026-06-14 15:34:56 UTC, a Sunday
    const struct {
        std::int32_t lcid;
        const char* babel;
    } locales[] = {{1033, "en_US"}, {1031, "de_DE"}, {1036, "fr_FR"}};
    // Each input line holds a kind (D or T), a locale and a pattern, separated by tabs, and gives
    // one output line. All pictures thus go through a single run of the interpreter.
    QString script = QStringLiteral(
        "import sys, datetime\nfrom babel.dates import format_date, format_time\n"
        "d = datetime.datetime(2026, 6, 14, 15, 34, 56)\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    kind, loc, pat = line.split('\\t')\n"
        "    f = format_date(d.date(), pat, locale=loc) if kind == 'D' else format_time(d.time(), pat, locale=loc)\n"
        "    print(f)\n");
    QStringList input, ours;
    for (const auto& l : locales) {
        QStringList dates = LongDatePictures(l.lcid) + ShortDatePictures(l.lcid);
        // These pictures are tried in each locale whatever its own lists contain.
        dates << QStringLiteral("dddd, dd MMMM, yyyy") << QStringLiteral("M/d/yyyy");
        for (const QString& picture : dates) {
            // input and ours grow together, so index i means the same picture in both and in
            // babel's answer. The two-argument arg() fills both places in one pass, so a percent
            // sign in a picture is not taken for a place marker.
            input << QStringLiteral("D\t%1\t%2").arg(QLatin1String(l.babel), BabelPattern(picture));
            ours << CDialogLocales::FormatDate(l.lcid, picture, when);
        }
        QStringList times = TimePictures(l.lcid);
        times << QStringLiteral("H:mm:ss") << QStringLiteral("h:mm:ss tt");
        for (const QString& picture : times) {
            input << QStringLiteral("T\t%1\t%2").arg(QLatin1String(l.babel), BabelPattern(picture));
            ours << CDialogLocales::FormatTime(l.lcid, picture, when);
        }
    }
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(python, {QStringLiteral("-c"), script}, input.join(QLatin1Char('\n')).toUtf8(), &exitCode);
    ASSERT_EQ(exitCode, 0);
    // Skipping empty parts drops the one after the last newline. An empty result from babel would
    // be dropped too, and then the size check stops the test before lines are compared out of
    // step.
    const QStringList theirs = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(theirs.size(), ours.size());
    for (int i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << qPrintable(input[i]);
}

// The first part starts from settings the dialog cannot show as they are, locale 0 and an unknown
// picture, and checks what it falls back to. The second opens the same dialog from System Settings
// and checks what outlives Cancel and OK there.
TEST(SettingsDialogs, TimeAndDateFormatsDefaultsListsAndCancelOfSystemSettings)
{
    CConfiguration config;
    CSystemSettings system;
    system.locale = 0;
    system.formatDateShort = QStringLiteral("no such picture");
    config.SetSystem(system);
    {
        CDialogLocales dialog(&config);
        dialog.show();
        auto* language = Control<QComboBox>(&dialog, "1015");
        EXPECT_EQ(language->currentData().toInt(), 1033) << "locale 0 shows 1033";
        EXPECT_EQ(Control<QComboBox>(&dialog, "1017")->currentIndex(), 0) << "an unknown picture picks the first";
        EXPECT_EQ(Control<QComboBox>(&dialog, "1017")->currentText(), ShortDatePictures(1033).first());
        EXPECT_NE(Control<QLabel>(&dialog, "1367")->text(), QStringLiteral("N/A"));
        // Changing the language refills the lists with entry 0 and previews.
        const int german = language->findData(1031);
        // findData gives -1 for a language that is not listed.
        ASSERT_GE(german, 0);
        language->setCurrentIndex(german);
        // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the test sends it itself to have the lists refilled.
        emit language->activated(german);
        EXPECT_EQ(Control<QComboBox>(&dialog, "1175")->currentText(), LongDatePictures(1031).first());
        // A fixed instant makes the label comparable with FormatDate called for the same second.
        dialog.SetPreviewTime(1781451296);
        dialog.Preview();
        EXPECT_EQ(Control<QLabel>(&dialog, "1368")->text(),
                  CDialogLocales::FormatDate(1031, LongDatePictures(1031).first(), 1781451296));
        SaveScreen(Grab(&dialog), QStringLiteral("time_and_date_formats"));
        dialog.accept();
    }
    config.GetSystem(system);
    EXPECT_EQ(system.locale, 1031);
    EXPECT_EQ(system.formatDateLong, LongDatePictures(1031).first());
    EXPECT_EQ(system.formatTime, TimePictures(1031).first());

    // Formats changed from System Settings survive cancelling System Settings.
    CDialogSystem dialogSystem(&config);
    dialogSystem.show();
    SaveScreen(Grab(&dialogSystem), QStringLiteral("system_settings"));
    // The inner accept() writes the French locale to the shared configuration at once, while
    // System Settings is still open; its later reject() does not take that back.
    WhenShown<CDialogLocales>([](CDialogLocales* d) {
        auto* language = d->findChild<QComboBox*>(QStringLiteral("1015"));
        const int french = language->findData(1036);
        language->setCurrentIndex(french);
        emit language->activated(french);
        d->accept();
    });
    Control<QPushButton>(&dialogSystem, "1370")->click();
    // This change belongs to the outer dialog and must be lost with it, so recentOnStartup still
    // reads 0.
    Control<QCheckBox>(&dialogSystem, "1600")->click();
    dialogSystem.reject();
    config.GetSystem(system);
    EXPECT_EQ(system.locale, 1036);
    EXPECT_EQ(system.recentOnStartup, 0);
    // The new dialog starts from the stored 0, so a single click on 1600 ends as 1.
    CDialogSystem okSystem(&config);
    Control<QCheckBox>(&okSystem, "1600")->click();
    Control<QCheckBox>(&okSystem, "1018")->click();
    okSystem.accept();
    config.GetSystem(system);
    EXPECT_EQ(system.recentOnStartup, 1);
    EXPECT_EQ(system.disableScreenSaver, 1);
    EXPECT_EQ(system.locale, 1036) << "OK keeps what the sub-dialog stored";
}

// The proxy password is a password field and never reaches config.xml, config.bak or an export;
// the credentials file is the owner's only.
TEST(SettingsDialogs, ProxyPasswordStaysOutOfTheSettingsFiles)
{
    // With no settings file left from another test, the second Save below backs up a file that
    // this test wrote.
    QFile::remove(GetConfigFolder() + QStringLiteral("config.xml"));
    CConfiguration config;
    {
        CDialogProxy dialog(&config);
        dialog.show();
        EXPECT_EQ(Control<QLineEdit>(&dialog, "1584")->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(Control(&dialog, "1077")->isEnabled());
        EXPECT_FALSE(Control(&dialog, "1586")->isEnabled());
        // The controls are greyed on two levels: 1585 frees the address field 1077, but the
        // password field 1584 also needs 1586 ticked.
        Control<QCheckBox>(&dialog, "1585")->click();
        EXPECT_TRUE(Control(&dialog, "1077")->isEnabled());
        EXPECT_FALSE(Control(&dialog, "1584")->isEnabled());
        Control<QCheckBox>(&dialog, "1586")->click();
        EXPECT_TRUE(Control(&dialog, "1584")->isEnabled());
        Control<QLineEdit>(&dialog, "1077")->setText(QStringLiteral("proxy.example:3128"));
        Control<QLineEdit>(&dialog, "1078")->setText(QStringLiteral("surveyor"));
        Control<QLineEdit>(&dialog, "1584")->setText(QStringLiteral("S3cret-Pr0xy"));
        SaveScreen(Grab(&dialog), QStringLiteral("proxy_server"));
        Control<QCheckBox>(&dialog, "1585")->click();   // greyed again, texts still stored
        dialog.accept();
    }
    ASSERT_EQ(config.Save(), 0);
    ASSERT_EQ(config.Save(), 0);   // a backup of the first
    const QString exported = bvtest::NewTempFolder(QStringLiteral("export")) + QStringLiteral("/export.xml");
    ASSERT_EQ(config.SaveFile(exported), 0);
    for (const QString& path : {GetConfigFolder() + QStringLiteral("config.xml"), GetConfigFolder() + QStringLiteral("config.bak"), exported}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QByteArray text = f.readAll();
        // Finding the user name shows that the proxy settings did reach this file. Without it, the
        // missing password would prove nothing.
        EXPECT_TRUE(text.contains("surveyor")) << qPrintable(path);
        EXPECT_FALSE(text.contains("S3cret-Pr0xy")) << qPrintable(path);
    }
    CCredentials credentials;
    EXPECT_EQ(credentials.Get(QLatin1String(CConfiguration::ProxyPasswordOwner)), QStringLiteral("S3cret-Pr0xy"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(credentials.Path()).constData(), &info), 0);
    // st_mode also carries the file type, so the mask leaves just the permission bits; 0600 is
    // read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second configuration is loaded from disk. As config.xml has no password in it, the text
    // shown in 1584 must come from the credentials.
    CConfiguration reloaded;
    ASSERT_EQ(reloaded.Load(), 0);
    CDialogProxy shown(&reloaded);
    EXPECT_EQ(Control<QLineEdit>(&shown, "1584")->text(), QStringLiteral("S3cret-Pr0xy"));
    EXPECT_EQ(Control<QLineEdit>(&shown, "1077")->text(), QStringLiteral("proxy.example:3128"));
    // Both boxes come back as they were left: 1585 unticked, and 1586 still ticked although it was
    // greyed when the dialog was accepted.
    EXPECT_FALSE(Control<QCheckBox>(&shown, "1585")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&shown, "1586")->isChecked());
}
