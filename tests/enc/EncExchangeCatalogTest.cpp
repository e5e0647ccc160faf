// The exchange set catalogue reader: every CATALOG.031 of the public test cells lists the files an
// independent reading (Python over the record directory) finds and, as base cells, exactly the
// ".000" files beside it; paths written with either separator are normalised and those that
// would leave the set refused; a file that is no catalogue fails with a reason.
#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>
#include <algorithm>

#include "EncTestFiles.h"
#include "enc/EncExchangeCatalog.h"
#include "support/TestSupport.h"

namespace {

// Reads each catalogue named on the command line with the record layout of ISO 8211 and prints
// "<path>\t<FILE>" per CATD field (FILE follows the two fixed subfields RCNM and RCID), and
// "<path>\t!" where a record does not hold together (the files before it are printed).
const char* const kPythonCatalogueFiles = R"(
import sys
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    try:
        pos = int(data[0:5])
        while pos + 24 <= len(data):
            leader = data[pos:pos + 24]
            length, base = int(leader[0:5]), int(leader[12:17])
            sl, sp, st = int(leader[20:21]), int(leader[21:22]), int(leader[23:24])
            record = data[pos:pos + length]
            p = 24
            while record[p] != 0x1e:
                tag = record[p:p + st].decode()
                flen = int(record[p + st:p + st + sl])
                fpos = int(record[p + st + sl:p + st + sl + sp])
                if tag == 'CATD':
                    field = record[base + fpos:base + fpos + flen]
                    print(path + '\t' + field[12:].split(b'\x1f')[0].decode('latin-1').rstrip(' '))
                p += st + sl + sp
            pos += length
    except (ValueError, IndexError):
        print(path + '\t!')
)";

std::vector<std::string> SortedNames(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(EncExchangeCatalog, EveryPublicCatalogueListsTheCellsBesideIt)
{
    const QString cells = bvtest::SharedTestData(QStringLiteral("enc"));
    BV_REQUIRE_SHARED_DATA(cells);
    BV_REQUIRE_PEER("python3");
    QStringList catalogues;
    for (const QString& folder : QDir(cells).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(cells + QLatin1Char('/') + folder + QStringLiteral("/CATALOG.031")))
            catalogues << cells + QLatin1Char('/') + folder + QStringLiteral("/CATALOG.031");
    ASSERT_GE(catalogues.size(), 20);

    int exitCode = -1;
    const QByteArray printed =
        bvtest::RunProgram(QStringLiteral("/usr/bin/python3"),
                           QStringList{QStringLiteral("-c"), QString::fromLatin1(kPythonCatalogueFiles)} + catalogues,
                           {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    QMap<QString, std::vector<std::string>> expected;
    QStringList broken;
    for (const QByteArray& line : printed.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        const QString path = QString::fromUtf8(line.left(tab));
        if (line.mid(tab + 1) == "!")
            broken << path;
        else
            expected[path].push_back(line.mid(tab + 1).toStdString());
    }
    // One of the sets has a record whose stated length is wrong: the files before it are listed.
    EXPECT_EQ(broken.size(), 1) << qPrintable(broken.join(' '));

    for (const QString& path : catalogues) {
        SCOPED_TRACE(path.toStdString());
        CEncExchangeCatalog catalogue;
        EXPECT_EQ(catalogue.Read(QFile::encodeName(path).toStdString()), !broken.contains(path)) << catalogue.Error();
        EXPECT_EQ(catalogue.Files(), expected.value(path));
        // The base cells are the ".000" files actually in the set's folder.
        std::vector<std::string> present;
        for (const QString& name : QFileInfo(path).dir().entryList({QStringLiteral("*.000")}, QDir::Files))
            present.push_back(name.toStdString());
        std::vector<std::string> refused;
        EXPECT_EQ(SortedNames(catalogue.BaseCells(&refused)), SortedNames(present));
        EXPECT_TRUE(refused.empty());
    }
}

TEST(EncExchangeCatalog, NormalisesSeparatorsAndRefusesPathsLeavingTheSet)
{
    const QByteArray bytes = EncExchangeCatalogue({
        "CATALOG.031",
        "GB100001\\GB100001.000",
        "GB100001\\GB100001.001",
        ".\\SUB//GB200002/./GB200002.000",
        "GB100001/GB100001.000",  // the first one again
        "../x.000",
        "GB1\\..\\..\\y.000",
        "/etc/z.000",
        "\\\\server\\share\\w.000",
        "C:\\CELLS\\V.000",
        "README.TXT",
        "GB300003.000   ",
    });
    CEncExchangeCatalog catalogue;
    ASSERT_TRUE(catalogue.ReadMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())))
        << catalogue.Error();
    ASSERT_EQ(catalogue.Files().size(), 12u);
    EXPECT_EQ(catalogue.Files()[1], "GB100001\\GB100001.000");
    EXPECT_EQ(catalogue.Files()[11], "GB300003.000");
    std::vector<std::string> refused;
    EXPECT_EQ(catalogue.BaseCells(&refused),
              (std::vector<std::string>{"GB100001/GB100001.000", "SUB/GB200002/GB200002.000", "GB300003.000"}));
    EXPECT_EQ(refused, (std::vector<std::string>{"../x.000", "GB1\\..\\..\\y.000", "/etc/z.000",
                                                 "\\\\server\\share\\w.000", "C:\\CELLS\\V.000"}));

    const struct {
        const char* written;
        const char* normalised;
    } paths[] = {
        {"A\\B.000", "A/B.000"}, {"A/./B.000", "A/B.000"},  {"..", ""},          {"A/../B.000", ""},
        {"", ""},                {"A\tB.000", ""},          {"a:b.000", ""},     {"..A/B...000", "..A/B...000"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(CEncExchangeCatalog::NormalisePath(p.written), p.normalised) << p.written;
}

TEST(EncExchangeCatalog, FailsOnFilesThatAreNoCatalogueAndKeepsWhatCameBeforeAFault)
{
    CEncFixtureDir dir;
    const QByteArray good = EncExchangeCatalogue({"A/A.000", "B/B.000", "C/C.000"});
    struct Case {
        const char* name;
        QByteArray bytes;
        std::size_t files;
        const char* error;
    };
    const Case cases[] = {
        {"text.031", QByteArray("not a catalogue\n"), 0, "leader"},
        // An ISO 8211 file without a catalogue directory field (a chart cell's descriptive record).
        {"cell.031", EncIso8211Record('L', {{"0001", QByteArray("0100;&   ISO 8211 Record Identifier\x1f\x1f(I(5))\x1e")}}),
         0, "CATD"},
        {"cut.031", good.left(good.size() - 20), 2, "record"},
    };
    for (const Case& c : cases) {
        CEncExchangeCatalog catalogue;
        EXPECT_FALSE(catalogue.Read(QFile::encodeName(dir.Write(QLatin1String(c.name), c.bytes)).toStdString())) << c.name;
        EXPECT_EQ(catalogue.Files().size(), c.files) << c.name;
        EXPECT_NE(catalogue.Error().find(c.error), std::string::npos) << c.name << ": " << catalogue.Error();
    }
    CEncExchangeCatalog missing;
    EXPECT_FALSE(missing.Read(QFile::encodeName(dir.Path() + QStringLiteral("none.031")).toStdString()));
    EXPECT_FALSE(missing.Error().empty());
}
