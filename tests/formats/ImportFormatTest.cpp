// The format tables of the import wizards: rows, flags, and which files a row lists.
#include <gtest/gtest.h>

#include "formats/ImportFormat.h"

TEST(ImportFormat, RawDataTableOrderAndFlags)
{
    const auto& rows = RawDataImportFormats();
    ASSERT_EQ(rows.size(), 17u);
    std::vector<int> codes;
    for (const CImportFormat& r : rows)
        codes.push_back(r.code);
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 0, 7, 13, 14, 15, 12, 8, 10, 11, 16, 19, 20, 21}));
    EXPECT_EQ(rows.front().code, 1) << "a wizard without a stored format preselects NMEA, not CSV";

    const struct {
        int code;
        int flags;
    } cases[] = {{1, 0x0D}, {0, 0x1E}, {2, 0x02}, {3, 0x02}, {16, 0x0C}, {8, 0}, {21, 0},
                 {5, 0},    {6, 0},    {9, 0},    {17, 0},   {18, 0},    {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetImportFormatFlags(c.code), c.flags) << c.code;
    for (const CImportFormat& r : rows)
        EXPECT_FALSE(ImportFormatHelpText(r.code).isEmpty()) << r.code;
    EXPECT_TRUE(ImportFormatHelpText(20).contains(QLatin1String("\"Reson 7K Center\"")));
    EXPECT_TRUE(ImportFormatHelpText(10).contains(QLatin1Char('\n')));

    const auto& side = SideScanImportFormats();
    ASSERT_EQ(side.size(), 5u);
    EXPECT_EQ(side[0].code, 2);
    EXPECT_EQ(side[2].code, 16);
}

TEST(ImportFormat, RowsAdmitFilesByExtension)
{
    const struct {
        int code;
        const char* path;
        bool admitted;
    } cases[] = {
        {1, "/d/log", true},          // empty list: every file, also without extension
        {1, "/d/log.txt", true},
        {16, "/d/a.SL2", true},       // case does not matter
        {16, "/d/a.sl3", true},
        {16, "/d/a", false},          // the empty element after the last ";" matches nothing
        {16, "/d/a.", false},
        {3, "/d/x.su", true},
        {3, "/d/x.sgy.bak", false},
        {13, "/d/x.odc", true},
    };
    for (const auto& c : cases) {
        const CImportFormat* row = FindRawDataImportFormat(c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_EQ(ImportFormatAdmits(*row, QString::fromLatin1(c.path)), c.admitted) << c.code << " " << c.path;
    }
}
