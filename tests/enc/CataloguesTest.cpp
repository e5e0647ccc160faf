/*
 * Checks the S-57 class and attribute catalogues in two ways. The first test loads the staged XML
 * files and compares them with codes that CsvCodes reads from the CSV source tables, so the
 * expected values don't pass through the loaders under test. The second writes small XML files
 * into a temporary folder to pin down duplicates, letter case, defaults, repeated loads and
 * failures. Loading returns 0 on success and -1 on failure.
 */
#include "EncTestFiles.h"
#include "enc/S57Catalogues.h"

#include <gtest/gtest.h>

namespace {

// Code and acronym columns of a CSV table whose first line is a header; quotes group commas.
std::vector<std::pair<long, std::string>> CsvCodes(const QString& path, int acronymColumn)
{
    std::vector<std::pair<long, std::string>> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    bool header = true;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // Trimming also drops the carriage return of a CRLF file, which would otherwise end up in
        // the last column.
        const QByteArray line = raw.trimmed();
        if (header || line.isEmpty()) {
            header = false;
            continue;
        }
        // Starts with one empty column, so characters can be appended at once and cols[0] exists
        // for every line.
        std::vector<std::string> cols(1);
        bool quoted = false;
        for (char c : line) {
            // A quote only toggles the state and is not copied: 1,"a,b",C gives the three columns
            // 1 / a,b / C.
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                cols.emplace_back();
            else
                cols.back() += c;
        }
        // Lines too short to hold the acronym are skipped. std::stol throws if the first column
        // doesn't start with a number.
        if (static_cast<int>(cols.size()) > acronymColumn)
            rows.emplace_back(std::stol(cols[0]), cols[static_cast<size_t>(acronymColumn)]);
    }
    return rows;
}

TEST(S57Catalogues, StagedAcronymsEqualTheS57Tables)
{
    const auto classRows = CsvCodes(S52Source(QStringLiteral("s57objectclasses.csv")), 2);
    const auto attributeRows = CsvCodes(S52Source(QStringLiteral("s57attributes.csv")), 2);
    // A CSV file that can't be opened yields no rows, so these minimums stop the test before it
    // compares against an empty table.
    ASSERT_GT(classRows.size(), 150u);
    ASSERT_GT(attributeRows.size(), 150u);

    CS57Classes classes;
    ASSERT_EQ(classes.Load(StagedPresLib() + QStringLiteral("S57ObjectClasses.xml")), 0);
    CS57Attributes attributes;
    ASSERT_EQ(attributes.Load(StagedPresLib() + QStringLiteral("S57Attributes.xml")), 0);

    // An acronym may occur on several rows; try_emplace keeps the first code, the same rule the
    // catalogues follow, and makes the map sizes count distinct acronyms.
    std::map<std::string, long> firstClass, firstAttribute;
    for (const auto& [code, acronym] : classRows)
        firstClass.try_emplace(acronym, code);
    for (const auto& [code, acronym] : attributeRows)
        firstAttribute.try_emplace(acronym, code);
    EXPECT_EQ(classes.Count(), firstClass.size());
    EXPECT_EQ(attributes.Count(), firstAttribute.size());
    // Together with the equal counts above, finding every expected acronym shows that the
    // catalogue has no extra ones.
    for (const auto& [acronym, code] : firstClass) {
        const int32_t* got = classes.Find(acronym.c_str());
        ASSERT_NE(got, nullptr) << acronym;
        EXPECT_EQ(*got, code) << acronym;
    }
    for (const auto& [acronym, code] : firstAttribute) {
        const CS57Attribute* got = attributes.Find(acronym.c_str());
        ASSERT_NE(got, nullptr) << acronym;
        EXPECT_EQ(got->code, code) << acronym;
    }
    // Fixed codes, independent of what the CSV files say.
    ASSERT_NE(classes.Find("DEPARE"), nullptr);
    EXPECT_EQ(*classes.Find("DEPARE"), 42);
    ASSERT_NE(attributes.Find("DRVAL1"), nullptr);
    EXPECT_EQ(attributes.Find("DRVAL1")->code, 87);
    EXPECT_EQ(attributes.Find("DRVAL1")->type, 'F');
}

TEST(S57Catalogues, AcronymRulesOfTheFiles)
{
    CEncFixtureDir dir;
    const QString a = dir.Write(QStringLiteral("a.xml"),
        "<Attributes><attribute><Name>DRVAL1</Name><Id>87</Id><Type>F</Type><Class>F</Class></attribute>"
        "<Attribute><Name>DRVAL1</Name><Id>88</Id></Attribute>"
        "<Attribute><Name>BIGONE</Name><Id>65623</Id></Attribute>"
        "<Attribute><Name>NOIDEN</Name></Attribute></Attributes>");
    CS57Attributes attributes;
    ASSERT_EQ(attributes.Load(a), 0);
    ASSERT_NE(attributes.Find("DRVAL1"), nullptr);
    EXPECT_EQ(attributes.Find("DRVAL1")->code, 87);       // the first of two stays
    EXPECT_EQ(attributes.Find("drval1"), nullptr);        // case counts
    EXPECT_EQ(attributes.Find("BIGONE")->code, 87);       // 65623 modulo 65536
    EXPECT_EQ(attributes.Find("NOIDEN")->code, 0);
    EXPECT_EQ(attributes.Find("NOIDEN")->type, 'E');
    EXPECT_EQ(attributes.Find("NOIDEN")->attributeClass, 'F');
    // A second load adds to the catalogue.
    ASSERT_EQ(attributes.Load(dir.Write(QStringLiteral("b.xml"), "<A><Attribute><Name>X</Name><Id>5</Id></Attribute></A>")), 0);
    // Three distinct names from the first file (DRVAL1 counts once) plus X.
    EXPECT_EQ(attributes.Count(), 4u);

    const QString c = dir.Write(QStringLiteral("c.xml"),
        "<ObjectClasses><Class><Name>DEPARE</Name><Id>42</Id></Class>"
        "<CLASS><Name>DEPARE</Name><Id>43</Id></CLASS><Class><Name>NEG</Name><Id>-3</Id></Class></ObjectClasses>");
    CS57Classes classes;
    ASSERT_EQ(classes.Load(c), 0);
    ASSERT_NE(classes.Find("DEPARE"), nullptr);
    EXPECT_EQ(*classes.Find("DEPARE"), 42);
    EXPECT_EQ(*classes.Find("NEG"), -3);
    EXPECT_EQ(classes.Find("depare"), nullptr);
    // Loading clears the class catalogue first.
    ASSERT_EQ(classes.Load(dir.Write(QStringLiteral("d.xml"), "<O><Class><Name>LNDARE</Name><Id>71</Id></Class></O>")), 0);
    EXPECT_EQ(classes.Find("DEPARE"), nullptr);
    EXPECT_EQ(classes.Count(), 1u);

    // Unclosed elements and a missing file give the same result, -1.
    EXPECT_EQ(classes.Load(dir.Write(QStringLiteral("e.xml"), "<O><Class>")), -1);
    EXPECT_EQ(attributes.Load(dir.Path() + QStringLiteral("none.xml")), -1);
}

} // namespace
