// Recorded NMEA 0183 logs of real receivers and sounders imported whole, compared with gpsd's
// decoding of the same lines (the .chk files hold each sentence followed by gpsd's reports).
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "formats/FileNmea.h"
#include "support/TestSupport.h"

namespace {

QList<QByteArray> ChkLines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    QList<QByteArray> lines;
    while (!file.atEnd())
        lines << file.readLine().trimmed();
    return lines;
}

// True when 'got' appears in 'want' in order (every decoded value is one of gpsd's, none is
// invented or reordered).
bool IsSubsequence(const std::vector<double>& got, const std::vector<double>& want, double tolerance)
{
    std::size_t j = 0;
    for (double g : got) {
        while (j < want.size() && std::abs(want[j] - g) > tolerance)
            ++j;
        if (j == want.size())
            return false;
        ++j;
    }
    return true;
}

} // namespace

TEST(FileNmea, RealLogPositionsEqualGpsd)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_PEER_FILE(dir + "/ublox-8.log.chk");
    int total = 0;
    for (const char* name : {"ublox-8", "humminbird-M37", "hemi", "nmea-fuzzy-cases"}) {
        SCOPED_TRACE(name);
        const QList<QByteArray> chk = ChkLines(dir + "/" + name + ".log.chk");
        // The sounding date the import is given: the date of gpsd's first report.
        QDate date;
        for (const QByteArray& line : chk)
            if (line.startsWith("{\"class\":\"TPV\"") && line.contains("\"time\"")) {
                date = QDateTime::fromString(QJsonDocument::fromJson(line).object().value("time").toString(),
                                             Qt::ISODateWithMs).date();
                break;
            }
        ASSERT_TRUE(date.isValid());
        CRawDataFile file;
        CFileNmea reader;
        reader.SetDate(date.day(), date.month(), date.year());
        ASSERT_EQ(reader.ImportRawData(dir + "/" + name + ".log", &file), 0);
        // Only sentences that stand on a line of their own in the log are compared (gpsd also
        // finds sentences inside binary noise).
        QSet<QByteArray> logLines;
        for (const QByteArray& line : ChkLines(dir + "/" + name + ".log"))
            logLines.insert(line);
        std::multimap<qint64, const CRawDataPosition*> byTime;
        for (const CRawData* r : file.records)
            if (r->type == RAWDATA_POSITION)
                byTime.emplace(qRound64(r->time * 1000.0), static_cast<const CRawDataPosition*>(r));
        QByteArray sentence;
        int compared = 0;
        for (const QByteArray& line : chk) {
            if (line.startsWith('$')) {
                sentence = line;
                continue;
            }
            const QByteArray kind = sentence.mid(3, 3);
            if (!line.startsWith('{') || (kind != "GGA" && kind != "RMC") || !logLines.contains(sentence))
                continue;
            const QJsonObject tpv = QJsonDocument::fromJson(line).object();
            if (tpv.value("class").toString() != "TPV" || !tpv.contains("lat") || !tpv.contains("time"))
                continue;
            const qint64 ms = QDateTime::fromString(tpv.value("time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
            const auto [from, to] = byTime.equal_range(ms);
            bool found = false;
            for (auto it = from; it != to && !found; ++it)
                found = std::abs(it->second->latitude - tpv.value("lat").toDouble()) < 1e-7
                     && std::abs(it->second->longitude - tpv.value("lon").toDouble()) < 1e-7;
            EXPECT_TRUE(found) << sentence.constData();
            ++compared;
        }
        EXPECT_GT(compared, 0);
        total += compared;
    }
    EXPECT_GE(total, 30);
}

TEST(FileNmea, RealLogHeadingsAndDepthsEqualTheLinesGpsdRead)
{
    const QString dir = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_PEER_FILE(dir + "/hemi.log.chk");
    // Headings: gpsd's ATT reports of the HDT sentences.
    {
        CRawDataFile file;
        CFileNmea reader;
        reader.SetSentenceMask(NMEA_GGA | NMEA_HDT);
        reader.SetDate(7, 9, 2018);
        ASSERT_EQ(reader.ImportRawData(dir + "/hemi.log", &file), 0);
        std::vector<double> got, gpsd, lines;
        for (const CRawData* r : file.records)
            if (r->type == RAWDATA_HEADING && (r->flags & 0x1))
                got.push_back(static_cast<const CRawDataHeading*>(r)->trueHeading);
        QByteArray sentence;
        for (const QByteArray& line : ChkLines(dir + "/hemi.log.chk")) {
            if (line.startsWith('$')) {
                sentence = line;
                if (line.mid(3, 3) == "HDT" && !line.split(',').value(1).isEmpty())
                    lines.push_back(line.split(',').value(1).toDouble());
            } else if (line.startsWith("{\"class\":\"ATT\"") && sentence.mid(3, 3) == "HDT") {
                gpsd.push_back(QJsonDocument::fromJson(line).object().value("heading").toDouble());
            }
        }
        ASSERT_GE(gpsd.size(), 4u);
        EXPECT_TRUE(IsSubsequence(gpsd, got, 1e-9)) << "every heading gpsd reports is imported";
        EXPECT_TRUE(IsSubsequence(got, lines, 1e-9)) << "and every imported one is a sentence's";
        EXPECT_GE(got.size() * 10, lines.size() * 9) << got.size() << " of " << lines.size();
    }
    // Depths: the metres of the depth sentences among the lines gpsd read (its reports carry
    // no depth for them), with the draft added. Depths are stamped with the time of the last
    // fix, so a log needs fixes the parser decodes (sounder.log has GLL only).
    const struct {
        const char* name;
        std::uint32_t mask;
        const char* kind;
        int field;
    } logs[] = {{"humminbird-M37", NMEA_RMC | NMEA_GGA | NMEA_DPT, "DPT", 1}};
    for (const auto& log : logs) {
        SCOPED_TRACE(log.name);
        CRawDataFile file;
        CFileNmea reader;
        reader.SetSentenceMask(log.mask);
        reader.SetDate(16, 9, 2006);
        reader.SetDraft(0.5);
        ASSERT_EQ(reader.ImportRawData(dir + "/" + log.name + ".log", &file), 0);
        std::vector<double> got, want;
        for (const CRawData* r : file.records)
            if (r->type == RAWDATA_DEPTH && (r->flags & 0x2))
                got.push_back(static_cast<const CRawDataDepth*>(r)->depthHi - 0.5);
        for (const QByteArray& line : ChkLines(dir + "/" + log.name + ".log.chk"))
            if (line.startsWith('$') && line.mid(3, 3) == log.kind)
                want.push_back(line.split('*')[0].split(',').value(log.field).toDouble());
        ASSERT_FALSE(want.empty());
        EXPECT_FALSE(got.empty());
        EXPECT_TRUE(IsSubsequence(got, want, 1e-9));
    }
}

// A log with sentences whose fields do not read: those are refused and counted by reason, the
// good ones around them kept whole.
TEST(FileNmea, SentencesWithFieldsThatDoNotReadAreRefusedAndCounted)
{
    const QByteArray log = "$GPGGA,120000,5230.000,N,00430.000,W,1,08,0.9,5.4,M,46.9,M,,\r\n"
                           "$GPGGA,120001,52x30.000,N,00430.000,W,1,08,0.9,5.4,M,46.9,M,,\r\n"
                           "$GPGGA,120002,5230.000,N,004e1,W,1,08,0.9,5.4,M,46.9,M,,\r\n"
                           "$GPGGA,120003,-5230.000,N,00430.000,W,1,08,0.9,5.4,M,46.9,M,,\r\n"
                           "$SDDPT,2.2m,0.5\r\n"
                           "$GPGGA,120004,5230.060,N,00430.060,W,1,08,0.9,5.4,M,46.9,M,,\r\n"
                           "$SDDPT,2.2,0.5\r\n";
    CFileNmea reader;
    reader.SetDate(14, 3, 2024);
    CRawDataFile file;
    ASSERT_EQ(reader.ImportBytes(log.constData(), static_cast<std::size_t>(log.size()), &file), 0);
    constexpr double day = 1710374400.0;   // 2024-03-14
    QStringList positions;
    QStringList depths;
    for (const CRawData* r : file.records) {
        if (r->type == RAWDATA_POSITION) {
            const auto* p = static_cast<const CRawDataPosition*>(r);
            positions << QString::asprintf("%.0f %.6f %.6f", r->time - day, p->latitude, p->longitude);
        } else if (r->type == RAWDATA_DEPTH) {
            depths << QString::asprintf("%.0f %.2f", r->time - day, static_cast<const CRawDataDepth*>(r)->depthHi);
        }
    }
    EXPECT_EQ(positions.join(QLatin1Char('|')), QStringLiteral("43200 52.500000 -4.500000|43204 52.501000 -4.501000"));
    EXPECT_EQ(depths.join(QLatin1Char('|')), QStringLiteral("43204 2.70"));
    EXPECT_EQ(reader.Refusals().Summary(),
              QStringLiteral("4 NMEA sentences refused: 2 with a latitude that is no ddmm.mmm of at most 90 degrees, "
                             "1 with a longitude that is no dddmm.mmm of at most 180 degrees, "
                             "1 with a depth that is no number"));
}

// What an import tells with a log besides its records: sentences refused for their checksum
// counted like every other refusal (the records around them kept), a log that gave positions and
// no depth with the depth sentences it holds, a log of which the settings take nothing (three
// kinds named, the rest counted); bytes that are no sentence are neither refused nor named.
TEST(FileNmea, NoteTellsWhatTheLogGaveAndWhy)
{
    const QString humminbird = bvtest::SharedTestData(QStringLiteral("nmea/humminbird-M37.log"));
    BV_REQUIRE_SHARED_DATA(humminbird);
    QFile real(humminbird);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    QByteArray allBad, oneBad, fixesOnly, garbledDepths;
    for (int second = 0; second < 23; ++second)
        allBad += bvtest::NmeaFixAt(second, false);
    for (int second = 0; second < 4; ++second)
        oneBad += bvtest::NmeaFixAt(second, second != 2) + bvtest::NmeaSentence(QStringLiteral("SDDBT,%1.0,f,3.%1,M,1.7,F").arg(second).toLatin1());
    fixesOnly = bvtest::NmeaFixAt(0) + bvtest::NmeaFixAt(1) + bvtest::NmeaSentence("GPGSV,1,1,01,01,40,083,46");
    garbledDepths = bvtest::NmeaFixAt(0) + bvtest::NmeaSentence("SDDBT,10.0,f,3.0m,M,1.7,F") + bvtest::NmeaFixAt(1) + bvtest::NmeaSentence("SDDBT,10.0,f,3.0m,M,1.7,F");
    const std::uint32_t wizardMask = 0x2400009u;   // GGA VTG HDT XDR, and the depth sentence chosen
    const struct {
        const char* title;
        QByteArray log;
        std::uint32_t mask;
        const char* positions;   // "second latitude" of each position, '|' between
        const char* depths;      // "second depth" of each depth
        const char* summary;     // Refusals().Summary()
        const char* note;
    } cases[] = {
        {"a sounder's log of DPT depths read for DBT", real.readAll(), wizardMask | NMEA_DBT,
         "70864 44.435230|70868 44.435248|70872 44.435275|70876 44.435293|70880 44.435320|70884 44.435333|"
         "70874 44.435352|70878 44.435358",
         "", "",
         "8 positions and no depth imported: the log holds its depths as 33 $INDPT sentences, which the depth "
         "sentence setting (DBT) does not take"},
        {"every fix with a wrong checksum", allBad, wizardMask | NMEA_DBT, "", "",
         "23 NMEA sentences refused: 23 with a wrong checksum", "23 NMEA sentences refused: 23 with a wrong checksum"},
        {"one fix with a wrong checksum among good ones", oneBad, wizardMask | NMEA_DBT,
         // The depth after the refused fix has no fix to take its time from, as after any fix refused.
         "43200 52.500000|43201 52.500017|43203 52.500050", "43200 3.00|43201 3.10|43203 3.30",
         "1 NMEA sentences refused: 1 with a wrong checksum", "1 NMEA sentences refused: 1 with a wrong checksum"},
        {"fixes and no depth sentence", fixesOnly, wizardMask | NMEA_DBT, "43200 52.500000|43201 52.500017", "", "",
         "2 positions and no depth imported: the log holds no depth sentence"},
        {"depth sentences whose depths do not read", garbledDepths, wizardMask | NMEA_DBT, "43200 52.500000|43201 52.500017",
         "", "2 NMEA sentences refused: 2 with a depth in metres that is no number",
         "2 NMEA sentences refused: 2 with a depth in metres that is no number; 2 positions and no depth imported: its "
         "depth sentences (2 $SDDBT) gave none"},
        {"no sentence the settings take", bvtest::NmeaSentence("GPGLL,5230.000,N,00430.000,W,120000,A") + bvtest::NmeaSentence("SDDBT,1.0,f,0.3,M,0.2,F") +
                                              bvtest::NmeaSentence("GPGLL,5230.001,N,00430.000,W,120001,A"),
         wizardMask | NMEA_DPT, "", "", "", "the import settings take none of its sentences: 2 $GPGLL, 1 $SDDBT"},
        {"more kinds than a message lists, none of them taken",
         bvtest::NmeaSentence("GPGLL,5230.000,N,00430.000,W,120000,A") + bvtest::NmeaSentence("SDDBT,1.0,f,0.3,M,0.2,F") +
             bvtest::NmeaSentence("GPGLL,5230.001,N,00430.000,W,120001,A") + bvtest::NmeaSentence("GPGSV,1,1,01,01,40,083,46") +
             bvtest::NmeaSentence("GPGSA,A,3,01,,,,,,,,,,,,1.9,1.0,1.6") +
             bvtest::NmeaSentence("GPRMC,120002,A,5230.002,N,00430.000,W,0.0,0.0,140324,,"),
         wizardMask | NMEA_DPT, "", "", "",
         "the import settings take none of its sentences: 2 $GPGLL, 1 $SDDBT, 1 $GPGSV and 2 more"},
        // A sounder's log: depths, and positions in GLL, which give a depth no time.
        {"depth sentences and no fix to take their time from",
         bvtest::NmeaSentence("GPGLL,5230.000,N,00430.000,W,120000,A") + bvtest::NmeaSentence("SDDBT,1.0,f,0.3,M,0.2,F") +
             bvtest::NmeaSentence("GPGLL,5230.001,N,00430.000,W,120001,A") + bvtest::NmeaSentence("SDDBT,1.3,f,0.4,M,0.2,F"),
         wizardMask | NMEA_DBT, "", "", "",
         "its depth sentences (2 $SDDBT) have no time to take: a depth takes its time from the GGA, RMC or ZDA "
         "sentence before it, and the log holds none (its other sentences: 2 $GPGLL)"},
        {"depth sentences and fixes the settings leave out", bvtest::NmeaFixAt(0) + bvtest::NmeaSentence("SDDBT,1.0,f,0.3,M,0.2,F") +
                                                                  bvtest::NmeaFixAt(1),
         NMEA_DBT, "", "", "",
         "its depth sentences (1 $SDDBT) have no time to take: a depth takes its time from the GGA, RMC or ZDA "
         "sentence before it, and the import settings take none of the log's (2 $GPGGA)"},
        // Only a line that begins with a sentence is read; the others are told.
        {"some lines hold their sentence after a time stamp",
         bvtest::NmeaFixAt(0) + bvtest::NmeaSentence("SDDBT,1.0,f,3.0,M,0.2,F") + "12:00:01.250 " + bvtest::NmeaFixAt(1) +
             "12:00:01.300 " + bvtest::NmeaSentence("SDDBT,1.0,f,3.1,M,0.2,F") + "# logger restarted\r\n",
         wizardMask | NMEA_DBT, "43200 52.500000", "43200 3.00", "",
         "2 of its 5 lines hold NMEA sentences after other text, such as a time stamp; only lines that begin with a "
         "sentence are read (2 such lines, the first, line 3: \"12:00:01.250 $GPGGA,120001,5230.001,N,0…\")"},
        // Bytes of a binary file: runs of "$" and "!" among them are no sentences, damaged or not.
        {"bytes of no sentence", QByteArray("\x16\xcc$$$33@@@HHKKMM*12\n!!!''\x01\x02\r\n\xd6$GP GGA,1,2*00\n"
                                            "\x01$,1,2*00\n$\x11GP\x0fGGA,1,2*00\n!AB,*47"),
         wizardMask | NMEA_DBT, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CFileNmea reader;
        reader.SetSentenceMask(c.mask);
        reader.SetDate(14, 3, 2024);
        CRawDataFile file;
        ASSERT_EQ(reader.ImportBytes(c.log.constData(), static_cast<std::size_t>(c.log.size()), &file), 0);
        QStringList positions, depths;
        for (const CRawData* r : file.records) {
            const double second = std::fmod(r->time, 86400.0);
            if (r->type == RAWDATA_POSITION)
                positions << QString::asprintf("%.0f %.6f", second, static_cast<const CRawDataPosition*>(r)->latitude);
            else if (r->type == RAWDATA_DEPTH)
                depths << QString::asprintf("%.0f %.2f", second, static_cast<const CRawDataDepth*>(r)->depthHi);
        }
        EXPECT_EQ(positions.join(QLatin1Char('|')).toStdString(), c.positions);
        EXPECT_EQ(depths.join(QLatin1Char('|')).toStdString(), c.depths);
        EXPECT_EQ(reader.Refusals().Summary().toStdString(), c.summary);
        EXPECT_EQ(reader.Note().toStdString(), c.note);
    }
}
