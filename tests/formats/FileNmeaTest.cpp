// Recorded NMEA 0183 logs of real receivers and sounders imported whole, compared with gpsd's
// decoding of the same lines (the .chk files hold each sentence followed by gpsd's reports).
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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
