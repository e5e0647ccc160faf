// The NMEA checksum tool: completing and checking sentences, and its window driven by a user.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "StarCheckDlg.h"
#include "support/GuiSupport.h"

namespace {

// These tests pin down how a sentence is completed with its checksum and how a stated checksum is
// compared with a calculated one. Two tables of literal cases go straight to the starcheck
// functions, and a third test drives the dialog with clicks and keys and reads its Result field.
// The message constants and the verdict text are shared by the tables and the window test, so the
// wording is held to the character in both places.
const QString kNoDollar = QStringLiteral(
    "The sentence does not seem to be a valid NMEA0183 checksum. The dollar sign prefix is missing.");
const QString kInvalid = QStringLiteral(
    "The sentence does not seem to be a valid NMEA0183 checksum. The sentence contains invalid characters.");

// For a row with error set, the result is the message rather than a sentence or verdict. The
// sentence is read as Latin-1, so \xe9 becomes one non-ASCII character.
struct SCase {
    const char* sentence;
    bool error;
    QString result;
};

TEST(StarCheck, CalculateCases)
{
    // The checksum is the XOR of the characters after the leading dollar signs, so a lone "$"
    // gives 00. In "gpgll,a" the pairs of g and l cancel, leaving 0x70 ^ 0x2C ^ 0x61 = 0x3D.
    const SCase cases[] = {
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D", false, QStringLiteral("$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24")},
        {"$$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D", false, QStringLiteral("$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24")},
        {"$", false, QStringLiteral("$*00")},
        {"$gpgll,a", false, QStringLiteral("$gpgll,a*3D")},
        {"", true, kNoDollar},
        {" $GPVTG", true, kNoDollar},
        {"$GPVTG*24", true, QStringLiteral("Please enter a NMEA0183 sentence without a checksum field (*XX)")},
        {"$GPVTG,\t1", true, kInvalid},
        {"$GPVTG,\xe9", true, kInvalid},
    };
    for (const SCase& c : cases) {
        const starcheck::SOutcome outcome = starcheck::Calculate(QString::fromLatin1(c.sentence));
        EXPECT_EQ(outcome.error, c.error) << c.sentence;
        EXPECT_EQ(outcome.text, c.result) << c.sentence;
    }
}

// Differing checksums give "ERROR" in the text while the outcome's error flag stays false; that
// flag is for sentences that cannot be evaluated.
QString Verdict(unsigned stated, unsigned calculated)
{
    return QString::asprintf("Sentence Checksum = [0x%02X], Calculated Checksum = [0x%02X], Result = %s", stated,
                             calculated, stated == calculated ? "OK" : "ERROR");
}

TEST(StarCheck, CheckCases)
{
    // The stated value is read as hex up to the first other character and cut to its low byte:
    // "2G4" gives 0x02, "124" gives 0x24 and an empty field 0x00. In "$A*B*41" it follows the last
    // star, while the calculation stops at the first one, covering just "A" (0x41).
    const SCase cases[] = {
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24", false, Verdict(0x24, 0x24)},
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*2", false, Verdict(0x02, 0x24)},
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*124", false, Verdict(0x24, 0x24)},
        {"$gpgll,a*3d", false, Verdict(0x3D, 0x3D)},
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*2a", false, Verdict(0x2A, 0x24)},
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*", false, Verdict(0x00, 0x24)},
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*2G4", false, Verdict(0x02, 0x24)},
        {"$$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24", false, Verdict(0x24, 0x24)},
        {"$A*B*41", false, Verdict(0x41, 0x41)},
        {"", true, kNoDollar},
        {" $GPVTG*24", true, kNoDollar},
        {"$GPVTG,230.0", true, QStringLiteral("The sentence does not contain a checksum field")},
        {"$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24\r\n", true, kInvalid},
        {"$GPVTG,\t230.0*24", true, kInvalid},
    };
    for (const SCase& c : cases) {
        const starcheck::SOutcome outcome = starcheck::Check(QString::fromLatin1(c.sentence));
        EXPECT_EQ(outcome.error, c.error) << c.sentence;
        EXPECT_EQ(outcome.text, c.result) << c.sentence;
    }
}

TEST(StarCheckWindow, UserCompletesChecksAndMeetsAnError)
{
    CStarCheckDlg dialog;
    dialog.show();
    auto* toComplete = dialog.findChild<QLineEdit*>(QStringLiteral("1000"));
    auto* toCheck = dialog.findChild<QLineEdit*>(QStringLiteral("1002"));
    auto* result = dialog.findChild<QLineEdit*>(QStringLiteral("1004"));
    // The widgets are found by object name; stopping here keeps a missing field from being
    // dereferenced below.
    ASSERT_TRUE(toComplete && toCheck && result);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - NMEA0183 Checksum Calculator"));
    EXPECT_EQ(result->text(), QStringLiteral("N/A"));
    EXPECT_TRUE(result->isReadOnly());

    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1001")), Qt::LeftButton);
    EXPECT_EQ(result->text(), QStringLiteral("$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*24"));
    bvtest::SaveScreen(&dialog, QStringLiteral("starcheck-calculated"));

    // Typed keys are added to the text already in a field, so it is emptied first.
    toCheck->clear();
    QTest::keyClicks(toCheck, QStringLiteral("$GPVTG,230.0,T,231.3,M,3.0,N,5.6,K,D*124"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1003")), Qt::LeftButton);
    EXPECT_EQ(result->text(), Verdict(0x24, 0x24));

    // An error is shown in a message box and left in the Result field.
    toComplete->clear();
    QTest::keyClicks(toComplete, QStringLiteral("GPVTG,1"));
    QString shown;
    bvtest::RunDialog(
        [&] {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1001")), Qt::LeftButton);
            return 0;
        },
        [&](QDialog* box) {
            // The text is copied out before the box is accepted. The cast is unchecked and relies
            // on the dialog being a QMessageBox.
            shown = static_cast<QMessageBox*>(box)->text();
            box->accept();
        });
    EXPECT_EQ(shown, kNoDollar);
    EXPECT_EQ(result->text(), kNoDollar);
}

} // namespace
