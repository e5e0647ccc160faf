// The latitude and longitude edit driven with keys as a user types: the styles' texts, the
// hemisphere letters, the refused characters and values out of range.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "foundation/ui/EditLatLon.h"

using bvtest::SaveScreen;

TEST(EditLatLon, StylesShowAndReadBack)
{
    struct Case {
        bool longitude;
        int style;
        double value;
        const char16_t* shown;
    };
    const Case cases[] = {
        {false, 0, -52.5, u"S 52.50000000°"},
        {false, 1, -52.5, u"S 52°30.00000'"},
        {false, 2, -52.5, u"S 52°30'00.0000\""},
        {true, 0, 4.25, u"E 004.25000000°"},
        {true, 1, 4.25, u"E 004°15.00000'"},
        {true, 2, 4.25, u"E 004°15'00.0000\""},
        {true, 2, -179.99, u"W 179°59'24.0000\""},
        {false, 3, 12.3456, u"12.346"},
    };
    for (const Case& c : cases) {
        CEditLatLon edit;
        edit.SetFormat(c.style);
        ASSERT_TRUE(c.longitude ? edit.SetLongitude(c.value) : edit.SetLatitude(c.value));
        EXPECT_EQ(edit.displayText(), QString::fromUtf16(c.shown)) << c.style << " " << c.value;
        const double back = c.longitude ? edit.GetLongitude() : edit.GetLatitude();
        EXPECT_NEAR(back, c.style == 3 ? 12.346 : c.value, 1e-9) << c.style << " " << c.value;
        EXPECT_EQ(edit.inputMask().isEmpty(), c.style == 3);
    }
}

TEST(EditLatLon, TypedKeys)
{
    CEditLatLon edit;
    edit.resize(200, 24);
    edit.show();
    edit.SetFormat(1);
    edit.SetLatitude(52.5);
    ASSERT_EQ(edit.displayText(), QStringLiteral("N 52°30.00000'"));

    // Hemisphere letters: lower case becomes upper case, others are refused.
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, 's');
    EXPECT_EQ(edit.displayText(), QStringLiteral("S 52°30.00000'"));
    EXPECT_DOUBLE_EQ(edit.GetLatitude(), -52.5);
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, 'x');
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, 'E');   // a longitude letter in a latitude
    EXPECT_EQ(edit.displayText(), QStringLiteral("S 52°30.00000'"));

    // Digits that take the value out of range are refused; others are taken.
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, '9');   // 92 degrees
    EXPECT_EQ(edit.displayText(), QStringLiteral("S 52°30.00000'"));
    edit.setCursorPosition(5);
    QTest::keyClick(&edit, '7');   // 70 minutes
    EXPECT_EQ(edit.displayText(), QStringLiteral("S 52°30.00000'"));
    edit.setCursorPosition(5);
    QTest::keyClick(&edit, '4');
    EXPECT_EQ(edit.displayText(), QStringLiteral("S 52°40.00000'"));
    EXPECT_NEAR(edit.GetLatitude(), -(52.0 + 40.0 / 60.0), 1e-12);
    SaveScreen(&edit, QStringLiteral("EditLatLon_minutes"));

    // A longitude takes E and W, and up to 180 degrees.
    CEditLatLon lon;
    lon.show();
    lon.SetFormat(0);
    lon.SetLongitude(4.25);
    lon.setCursorPosition(0);
    QTest::keyClick(&lon, 'w');
    lon.setCursorPosition(2);
    QTest::keyClick(&lon, '1');
    EXPECT_EQ(lon.displayText(), QStringLiteral("W 104.25000000°"));
    lon.setCursorPosition(2);
    QTest::keyClick(&lon, '2');   // 204 degrees
    EXPECT_EQ(lon.displayText(), QStringLiteral("W 104.25000000°"));
    EXPECT_DOUBLE_EQ(lon.GetLongitude(), -104.25);

    // Grid style: a plain number with sign and point, letters refused.
    CEditLatLon grid;
    grid.show();
    grid.SetFormat(3);
    grid.SetLatitude(12.3456);
    grid.setCursorPosition(0);
    QTest::keyClick(&grid, '-');
    QTest::keyClick(&grid, 'a');
    EXPECT_EQ(grid.displayText(), QStringLiteral("-12.346"));
    EXPECT_DOUBLE_EQ(grid.GetLatitude(), -12.346);

    // Grid coordinates are not angles: a northing of millions shows and reads back.
    EXPECT_TRUE(grid.SetLatitude(5816546.5005));
    EXPECT_EQ(grid.displayText(), QStringLiteral("5816546.501"));
    EXPECT_DOUBLE_EQ(grid.GetLatitude(), 5816546.501);
    EXPECT_TRUE(grid.SetLongitude(-250000.25));
    EXPECT_DOUBLE_EQ(grid.GetLongitude(), -250000.25);
}

TEST(EditLatLon, OutOfRangeValuesAndStyleChanges)
{
    CEditLatLon edit;
    edit.SetLatitude(45.0);
    const QString before = edit.displayText();
    EXPECT_FALSE(edit.SetLatitude(90.5));
    EXPECT_FALSE(edit.SetLatitude(std::nan("")));
    EXPECT_TRUE(edit.SetLatitude(-90.0));
    EXPECT_TRUE(edit.SetLatitude(45.0));
    EXPECT_EQ(edit.displayText(), before);
    EXPECT_FALSE(edit.SetLongitude(-180.5));
    EXPECT_TRUE(edit.SetLongitude(180.0));

    // A new style alone leaves the text as it was.
    edit.SetLatitude(45.0);
    edit.SetFormat(2);
    EXPECT_EQ(edit.displayText(), before);
}
