// The Ping Data dialog: what it shows of a record, the two depths it writes back, the speed in the
// configured unit, the easting / northing switch and the sub-bottom button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SoundingsTestSupport.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "processing/ui/DialogPing.h"
#include "support/GuiSupport.h"

using soundingtest::CAppFixture;

namespace {

// Reads all unit settings, changes one and writes them back, so the other units keep what the
// fixture set up. A dialog built afterwards picks the unit up.
void SetSpeedUnit(CAppFixture& f, int unit)
{
    CUnitsSettings units;
    f.app.config->GetUnits(units);
    units.speedUnits = unit;
    f.app.config->SetUnits(units);
}

void SetGridFlag(CAppFixture& f, bool grid)
{
    CGlobalSettings globals;
    f.app.config->GetGlobals(globals);
    globals.useProjection = grid ? 1 : 0;
    f.app.config->SetGlobals(globals);
}

} // namespace

TEST(PingData, ShowsEveryValueOfTheRecord)
{
    // Every value put into the record differs from the others, so a field wired to the wrong
    // member shows up as a wrong text.
    CAppFixture f;
    SetGridFlag(f, true);
    // Unit 1 is km/h, the unit the record itself uses, so the speed of 12.0 appears unconverted as
    // "12.00".
    SetSpeedUnit(f, 1);
    CSounding* set = f.AddSet(1);
    CSoundingRecord* r = set->GetRecord(0);
    r->tide = 0.25;
    r->draft = 0.5;
    r->heave = -0.125;
    r->pitch = 1.234;
    r->roll = -2.5;
    r->svCorrLo = 0.011;
    r->svCorrHi = 0.022;
    r->heading = 271.25;
    r->speed = 12.0;
    r->ellipsoidHeight = 45.678;
    r->value2 = 7.0;
    CDialogPing dialog(r, set, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Ping Data"));
    struct Expect {
        int id;
        const char* text;
    } expected[] = {
        {CDialogPing::IDC_DEPTH_LO, "20.000"}, {CDialogPing::IDC_DEPTH_HI, "10.000"},
        {CDialogPing::IDC_TIDE, "0.250"},      {CDialogPing::IDC_DRAFT, "0.500"},
        {CDialogPing::IDC_HEAVE, "-0.125"},    {CDialogPing::IDC_PITCH, "1.23"},
        {CDialogPing::IDC_ROLL, "-2.50"},      {CDialogPing::IDC_SV_LO, "0.011"},
        {CDialogPing::IDC_SV_HI, "0.022"},     {CDialogPing::IDC_HEADING, "271.2"},
        {CDialogPing::IDC_SPEED, "12.00"},     {CDialogPing::IDC_ELLIPSOID, "45.678"},
        {CDialogPing::IDC_ORTHOMETRIC, "N/A"}, {CDialogPing::IDC_MSL, "N/A"},
        {CDialogPing::IDC_VALUE1, "N/A"},      {CDialogPing::IDC_VALUE2, "7.000"},
        {CDialogPing::IDC_LONGITUDE, "500000.000"}, {CDialogPing::IDC_LATITUDE, "5800000.000"},
    };
    // The number of decimals depends on the field: depths and corrections have three, pitch, roll
    // and speed two, heading one, so 271.25 reads 271.2. Members this test leaves unset, such as
    // value1, read "N/A". In grid mode the longitude field holds the easting and the latitude
    // field the northing.
    for (const Expect& e : expected)
        EXPECT_EQ(dialog.Field(e.id)->text(), QString::fromLatin1(e.text)) << e.id;
    EXPECT_EQ(dialog.Field(CDialogPing::IDC_SOUNDING)->text(), set->name);
    // The time is only required to be present; its exact text is not pinned down here.
    EXPECT_NE(dialog.Field(CDialogPing::IDC_TIME)->text(), QStringLiteral("N/A"));
    EXPECT_EQ(dialog.Caption(CDialogPing::IDC_LATITUDE)->text(), QStringLiteral("Northing:"));
    EXPECT_EQ(dialog.Caption(CDialogPing::IDC_LONGITUDE)->text(), QStringLiteral("Easting:"));
    for (int id : {CDialogPing::IDC_TIDE, CDialogPing::IDC_SPEED, CDialogPing::IDC_LATITUDE})
        EXPECT_TRUE(dialog.Field(id)->isReadOnly()) << id;
    EXPECT_FALSE(dialog.Field(CDialogPing::IDC_DEPTH_HI)->isReadOnly());
    EXPECT_TRUE(dialog.GridBox()->isChecked());
    dialog.show();
    bvtest::SaveScreen(&dialog, QStringLiteral("ping_data"));

    // Without the flag: "Latitude:" and "Longitude:" in the configured style.
    dialog.GridBox()->click();
    EXPECT_EQ(dialog.Caption(CDialogPing::IDC_LATITUDE)->text(), QStringLiteral("Latitude:"));
    EXPECT_NE(dialog.Field(CDialogPing::IDC_LATITUDE)->text(), QStringLiteral("5800000.000"));
    CGlobalSettings globals;
    // Read back from the configuration while the dialog is still open, so the stored flag cannot
    // come from closing it.
    f.app.config->GetGlobals(globals);
    EXPECT_EQ(globals.useProjection, 0) << "the switch is stored at once";
}

TEST(PingData, SpeedInEachUnit)
{
    // Speeds are held in km/h and converted for display: 16.09344 / 1.609344 = 10 mph, 18.52 /
    // 1.852 = 10 knots, 36 / 3.6 = 10 m/s.
    struct Case {
        int unit;
        double kmh;
        const char* text;
        const char* label;
    } cases[] = {
        {0, 16.09344, "10.00", "mph"},
        {1, 18.52, "18.52", "kmh"},
        {2, 18.52, "10.00", "kts"},   // the international nautical mile, 1.852 km
        {3, 36.0, "10.00", "m/s"},
    };
    CAppFixture f;
    CSounding* set = f.AddSet(1);
    for (const Case& c : cases) {
        SetSpeedUnit(f, c.unit);
        set->GetRecord(0)->speed = c.kmh;
        // Built anew for each case, after the unit and the speed have been set, since the texts
        // are checked right after construction.
        CDialogPing dialog(set->GetRecord(0), set, nullptr);
        EXPECT_EQ(dialog.Field(CDialogPing::IDC_SPEED)->text(), QString::fromLatin1(c.text)) << c.unit;
        EXPECT_EQ(CDialogPing::SpeedLabel(c.unit), QString::fromLatin1(c.label));
        EXPECT_TRUE(dialog.findChildren<QLabel*>().size() > 0);
        bool labelShown = false;
        // The unit's label is not looked up by id; it is enough that one of the dialog's labels
        // carries exactly this text.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labelShown |= label->text() == QString::fromLatin1(c.label);
        EXPECT_TRUE(labelShown) << c.label;
    }
}

TEST(PingData, NotAvailableStoresNoDepthAndBottomButtonFollowsTheFlags)
{
    CAppFixture f;
    CSounding* set = f.AddSet(2);
    CSoundingRecord* r = set->GetRecord(0);
    // This flag is what makes the bottom button appear for record 0. Record 1 does not get it and
    // serves as the counterpart further down.
    r->flags = 0x1000;
    bvtest::RunDialog(
        [&] {
            CDialogPing dialog(r, set, nullptr);
            return dialog.exec();
        },
        [](QDialog* d) {
            auto* ping = static_cast<CDialogPing*>(d);
            EXPECT_TRUE(ping->BottomButton()->isVisible()) << "bottom values present";
            // The focus goes to the Hi depth with its whole text selected.
            EXPECT_EQ(ping->focusWidget(), ping->Field(CDialogPing::IDC_DEPTH_HI));
            EXPECT_EQ(ping->Field(CDialogPing::IDC_DEPTH_HI)->selectedText(), QStringLiteral("10.000"));
            QLineEdit* hi = ping->Field(CDialogPing::IDC_DEPTH_HI);
            hi->selectAll();
            // Typing "N/A" is how a user marks a depth as missing; OK turns it into kNoData. The
            // other field gets text with no number in it, to show that the two are stored
            // differently.
            QTest::keyClicks(hi, QStringLiteral("N/A"));
            QLineEdit* lo = ping->Field(CDialogPing::IDC_DEPTH_LO);
            lo->selectAll();
            QTest::keyClicks(lo, QStringLiteral("abc"));
            ping->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
    EXPECT_EQ(r->depthHi, kNoData);
    EXPECT_EQ(r->depthLo, 0.0) << "text that is no number stores 0";

    CDialogPing plain(set->GetRecord(1), set, nullptr);
    // Shown before the check, because a button in a window that is not shown is never visible and
    // the expectation would hold for the wrong reason.
    plain.show();
    EXPECT_FALSE(plain.BottomButton()->isVisible()) << "no bottom values";

    struct Parse {
        const char* text;
        double value;
    } parses[] = {{"N/A", kNoData}, {" 12.5 ", 12.5}, {"3.25m", 3.25}, {"", 0.0}, {"-1e2", -100.0}};
    // Parsing takes the number at the front, skips blanks and ignores what follows: "3.25m" gives
    // 3.25 and "-1e2" gives -100. Empty text counts as 0, not as missing.
    for (const Parse& p : parses)
        EXPECT_EQ(CDialogPing::ParseDepth(QString::fromLatin1(p.text)), p.value) << p.text;
}

TEST(PingData, SwitchingTheBoxStoresTheDepthEvenWhenCancelled)
{
    CAppFixture f;
    // Starts with the flag off, so that the click below switches the box on.
    SetGridFlag(f, false);
    CSounding* set = f.AddSet(1);
    CSoundingRecord* r = set->GetRecord(0);
    bvtest::RunDialog(
        [&] {
            CDialogPing dialog(r, set, nullptr);
            return dialog.exec();
        },
        [](QDialog* d) {
            auto* ping = static_cast<CDialogPing*>(d);
            ping->Field(CDialogPing::IDC_DEPTH_LO)->setText(QStringLiteral("4.5"));
            ping->GridBox()->click();
            // The typed "4.5" comes back as "4.500": the click stored the depth in the record and
            // then filled the field again from it.
            EXPECT_EQ(ping->Field(CDialogPing::IDC_DEPTH_LO)->text(), QStringLiteral("4.500"));
            // Typed after the switch and followed by Cancel (button "2"), so this value must not
            // reach the record.
            ping->Field(CDialogPing::IDC_DEPTH_LO)->setText(QStringLiteral("9.0"));
            ping->findChild<QPushButton*>(QStringLiteral("2"))->click();
        });
    EXPECT_EQ(r->depthLo, 4.5) << "the switch took the depth over; Cancel keeps that, not the later text";
    // The Hi depth was not edited and comes through the switch unchanged.
    EXPECT_EQ(r->depthHi, 10.0);
}
