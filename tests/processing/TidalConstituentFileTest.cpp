// Constituent list files of tidal stations: every constituent of a file read whole, and every line
// that holds something but no constituent refused with its number and reason.
#include <gtest/gtest.h>

#include <QStringList>

#include "processing/TidalConstituentFile.h"

namespace {

// Feeds the bytes of whole constituent files to ReadTidalConstituents and compares both of its
// results, the accepted rows and the refused lines. Rows and Refusals flatten these into text with
// one line per entry, so that order, count and content are checked in one comparison and a
// mismatch is readable. Names that were stored earlier take a separate path through
// TidalConstituentName.
QString Rows(const std::vector<STidalConstituentRow>& rows)
{
    QStringList out;
    for (const STidalConstituentRow& r : rows)
        out << QString::asprintf("%s %.4f %.2f", qPrintable(r.name), r.amplitude, r.phase);
    return out.join(QLatin1Char('\n'));
}

QString Refusals(const std::vector<STidalConstituentRefusal>& refused)
{
    QStringList out;
    // The two-argument form of arg fills both places in one pass, so a percent sign in the quoted
    // line cannot be taken for the place of the reason.
    for (const STidalConstituentRefusal& r : refused)
        out << QStringLiteral("%1 [%2] %3").arg(r.line).arg(r.text, r.reason);
    return out.join(QLatin1Char('\n'));
}

} // namespace

TEST(TidalConstituentFile, EveryConstituentIsReadWholeAndEveryOtherLineIsTold)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* rows;
        const char* refused;
    };
    const Case cases[] = {
        {"a byte-order mark before the first name",
         "\xEF\xBB\xBFM2 0.4120 120.5\r\nS2 0.1500 150.25\r\nK1 0.0980 300.00\r\nO1 0.0700 280.10\r\n",
         "M2 0.4120 120.50\nS2 0.1500 150.25\nK1 0.0980 300.00\nO1 0.0700 280.10", ""},
        {"a decimal comma and a unit",
         "\xEF\xBB\xBFM2\t0,4120\t120.5\r\nS2\t0.1500\t150.25\r\nK1\t0.0980m\t300.0\r\nO1\t0.0700\t280.10deg\r\n",
         "S2 0.1500 150.25",
         "1 [M2 0,4120 120.5] the amplitude \"0,4120\" is no number with a decimal point\n"
         "3 [K1 0.0980m 300.0] the amplitude \"0.0980m\" is no number with a decimal point\n"
         "4 [O1 0.0700 280.10deg] the phase \"280.10deg\" is no number with a decimal point"},
        {"comments, blank lines, short and unreadable lines",
         "# station 42\n\n   \r\n  M2  0.5   120\nS2 1 2\nQ1 0.1234\nN2 nan 12\nL2 0.01 inf\nNAME-LONGER-THAN-EIGHT 1 2 extra\n",
         "M2 0.5000 120.00\nNAME-LONGER-THAN-EIGHT 1.0000 2.00",
         "5 [S2 1 2] a line of 8 characters or fewer is no constituent line\n"
         "6 [Q1 0.1234] it holds no name, amplitude and phase\n"
         "7 [N2 nan 12] the amplitude \"nan\" is no number with a decimal point\n"
         "8 [L2 0.01 inf] the phase \"inf\" is no number with a decimal point"},
        {"a negative amplitude and indented comments",
         "M2 0.5000 120.0\n  # indented comment 1 2\n\t# tabbed comment 3 4\nS2 -0.1500 150.25\n"
         "O1 0.0700 -80.10\n",
         "M2 0.5000 120.00\nO1 0.0700 -80.10",
         "4 [S2 -0.1500 150.25] the amplitude \"-0.1500\" is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own list, so refusals of an earlier case cannot enter the comparison.
        std::vector<STidalConstituentRefusal> refused;
        const auto rows = ReadTidalConstituents(c.text, &refused);
        EXPECT_EQ(Rows(rows).toStdString(), c.rows);
        EXPECT_EQ(Refusals(refused).toStdString(), c.refused);
    }
}

// A name stored by an older version with the byte-order mark of its file in front, in either
// form, is the constituent's name; other names stay as they are.
TEST(TidalConstituentFile, StoredNamesLoseAByteOrderMark)
{
    // The three characters are the UTF-8 bytes of the mark taken one by one as Latin-1, and U+FEFF
    // is the mark decoded properly. It is removed only at the front, as the fourth case shows.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\u00EF\u00BB\u00BFM2"), QStringLiteral("M2")},
        {QStringLiteral("\uFEFFS2"), QStringLiteral("S2")},
        {QStringLiteral("K1"), QStringLiteral("K1")},
        {QStringLiteral("M2\u00EF\u00BB\u00BF"), QStringLiteral("M2\u00EF\u00BB\u00BF")},
        {QString(), QString()},
    };
    for (const auto& [stored, name] : cases)
        EXPECT_EQ(TidalConstituentName(stored), name) << qPrintable(stored);
}
