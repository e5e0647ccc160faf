#pragma once
// Replay of the public receiver logs of ../shared/testdata/nmea against gpsd's decoding of the
// same sentences (each X.log.chk holds every sentence followed by the reports gpsd made of it).
// A reader of the program is a function from one sentence to the positions it read and, when it
// refused the sentence, why. Every fix gpsd reports (a TPV report with a latitude, told once per
// time and place) is looked for among the positions the reader read from the sentences since
// gpsd's previous fix: the same place within 1e-7 degrees is a fix read; another place is a
// miss; no position at all is a fix not read, counted by what the reader made of those sentences:
// the sentence kinds when it refused none (a GLL for a reader of GGA and RMC, SkyTraq's own PSTI
// for every reader, a fix before the log told its date), else the first reason it refused one.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bvtest {

struct ReplayFix {
    double latitude = 0.0;
    double longitude = 0.0;
};

// What a reader made of one sentence.
struct ReplayStep {
    std::vector<ReplayFix> fixes;
    std::string refusal;   // empty unless the reader refused the sentence
};

// sentence: the line as recorded (no line end); received: a steadily rising receive time.
using ReplayReader = std::function<ReplayStep(const QByteArray& sentence, double received)>;

struct ReplayLog {
    QString name;
    int gpsd = 0;       // gpsd's fixes
    int matched = 0;    // of them, read by the reader at gpsd's place
    int ours = 0;       // the reader's fixes (distinct places between two of gpsd's reports)
    // Where the reader's fixes were, beside gpsd's: at the place gpsd reported next; at another
    // place than gpsd's report of that cycle (a receiver whose RMC and GGA of one second differ:
    // gpsd reports the cycle's last); before a report of no fix; after gpsd's last report.
    int oursAtGpsd = 0, oursOtherInCycle = 0, oursGpsdNoFix = 0, oursAfterLast = 0;
    // The sentences of the reader's fixes where gpsd reported none: "GGA quality 0", "GGA quality
    // 1, 0 satellites", "RMC status A".
    std::map<std::string, int> noFixSentences;
    std::map<std::string, int> notRead;      // gpsd's fixes the reader made no position of, by kinds or refusal
    std::map<std::string, int> refusals;     // sentences the reader refused, by reason
    std::vector<std::string> misses;         // gpsd's fixes the reader missed or read elsewhere
};

// The sentence kind: "GGA" for "$GPGGA,...", the proprietary address for "$P...".
inline std::string ReplayKind(const QByteArray& sentence)
{
    const QByteArray address = sentence.left(sentence.indexOf(','));
    if (address.startsWith("$P") || address.startsWith("!"))
        return address.mid(1).toStdString();
    return address.mid(3).toStdString();
}

// The sentence kinds that carry a position, in the logs and in the readers.
inline bool ReplayCarriesPosition(const std::string& kind)
{
    for (const char* k : {"GGA", "RMC", "GLL", "GNS", "PTNL", "PSTI", "PASHR"})
        if (kind == k)
            return true;
    return false;
}

// decodes: the position sentence kinds the reader reads ("GGA", "RMC", "GLL", "PTNL" for GGK).
inline ReplayLog ReplayAgainstGpsd(const QString& chkPath, const ReplayReader& reader,
                                   const std::set<std::string>& decodes)
{
    ReplayLog result;
    result.name = QFileInfo(chkPath).fileName().chopped(QStringLiteral(".log.chk").size());
    QFile file(chkPath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.misses.push_back("cannot open " + chkPath.toStdString());
        return result;
    }
    struct Read {
        std::string sentence;
        ReplayStep step;
    };
    std::vector<Read> window;   // the sentences since gpsd's previous fix
    QByteArray lastKey;
    double received = 1.6e9;
    // The reader's fixes of a stretch, the distinct places it read, beside gpsd's report that ends
    // it (nullptr: a report of no fix; the end of the log when last).
    // Places already counted against gpsd's current fix (told again after each sentence of its cycle).
    std::vector<ReplayFix> places;
    const auto close = [&result, &places](const std::vector<Read>& sentences, const ReplayFix* gpsd, bool last) {
        const std::size_t counted = places.size();
        for (const Read& r : sentences)
            for (const ReplayFix& f : r.step.fixes) {
                bool known = false;
                for (const ReplayFix& p : places)
                    known = known || (std::fabs(p.latitude - f.latitude) < 1e-9 && std::fabs(p.longitude - f.longitude) < 1e-9);
                if (!known)
                    places.push_back(f);
            }
        result.ours += static_cast<int>(places.size() - counted);
        if (!gpsd && !last)
            for (const Read& r : sentences) {
                if (r.step.fixes.empty())
                    continue;
                const QList<QByteArray> f = QByteArray::fromStdString(r.sentence).split(',');
                std::string what = ReplayKind(QByteArray::fromStdString(r.sentence));
                if (what == "GGA" && f.size() > 7)
                    what += " quality " + f[6].toStdString() + (f[7].toInt() == 0 ? ", 0 satellites" : "");
                else if (what == "RMC" && f.size() > 2)
                    what += " status " + f[2].toStdString();
                ++result.noFixSentences[what];
            }
        for (std::size_t i = counted; i < places.size(); ++i) {
            const ReplayFix& p = places[i];
            if (last)
                ++result.oursAfterLast;
            else if (!gpsd)
                ++result.oursGpsdNoFix;
            else if (std::fabs(p.latitude - gpsd->latitude) <= 1e-7 && std::fabs(p.longitude - gpsd->longitude) <= 1e-7)
                ++result.oursAtGpsd;
            else
                ++result.oursOtherInCycle;
        }
    };
    int lineNo = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNo;
        if (line.startsWith('$') || line.startsWith('!')) {
            Read r{line.toStdString(), reader(line, received += 0.05)};
            if (!r.step.refusal.empty())
                ++result.refusals[r.step.refusal];
            window.push_back(std::move(r));
            continue;
        }
        if (!line.startsWith('{'))
            continue;
        const QJsonObject report = QJsonDocument::fromJson(line).object();
        if (report.value(QStringLiteral("class")).toString() != QStringLiteral("TPV"))
            continue;
        if (!report.contains(QStringLiteral("lat")) || !report.contains(QStringLiteral("lon"))) {
            close(window, nullptr, false);
            window.clear();
            places.clear();
            lastKey.clear();
            continue;
        }
        const double lat = report.value(QStringLiteral("lat")).toDouble();
        const double lon = report.value(QStringLiteral("lon")).toDouble();
        const QByteArray key = report.value(QStringLiteral("time")).toString().toLatin1() + " " +
                               QByteArray::number(lat, 'f', 9) + " " + QByteArray::number(lon, 'f', 9);
        const ReplayFix reported{lat, lon};
        if (key == lastKey) {
            // The same fix told again after another sentence of its cycle.
            close(window, &reported, false);
            window.clear();
            continue;
        }
        lastKey = key;
        places.clear();
        ++result.gpsd;
        bool read = false, any = false;
        std::string refused;
        std::set<std::string> kinds;
        for (const Read& r : window) {
            kinds.insert(ReplayKind(QByteArray::fromStdString(r.sentence)));
            for (const ReplayFix& f : r.step.fixes) {
                any = true;
                read = read || (std::fabs(f.latitude - lat) <= 1e-7 && std::fabs(f.longitude - lon) <= 1e-7);
            }
            if (!r.step.refusal.empty() && refused.empty())
                refused = "refused " + ReplayKind(QByteArray::fromStdString(r.sentence)) + " " + r.step.refusal;
        }
        if (read) {
            ++result.matched;
        } else if (!any) {
            std::string carried;
            for (const std::string& k : kinds)
                carried += (carried.empty() ? "" : " ") + k;
            ++result.notRead[refused.empty() ? "from " + carried : refused];
        } else if (std::string other; [&] {
                       for (const std::string& k : kinds)
                           if (ReplayCarriesPosition(k) && !decodes.count(k))
                               other += (other.empty() ? "" : " ") + k;
                       return !other.empty();
                   }()) {
            // gpsd's fix of the cycle is the place of a sentence the reader does not decode
            // (a receiver whose GGA and RMC of one second differ; gpsd reports the last).
            ++result.notRead["another place in the cycle's " + other];
        } else {
            char where[96];
            std::snprintf(where, sizeof where, " (gpsd %.9f %.9f)", lat, lon);
            result.misses.push_back(result.name.toStdString() + ".log.chk:" + std::to_string(lineNo) + where +
                                    " read elsewhere");
        }
        close(window, &reported, false);
        window.clear();
    }
    close(window, nullptr, true);
    return result;
}

// Every log with gpsd's decoding beside it, in name order.
inline QStringList ReplayLogs(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.log.chk")}, QDir::Files, QDir::Name);
}

// "name gpsd read ours" with a line end: the figure of one log a test asserts.
inline std::string ReplayFigure(const ReplayLog& log)
{
    char text[96];
    std::snprintf(text, sizeof text, "%-28s %3d %3d %3d\n", qPrintable(log.name), log.gpsd, log.matched, log.ours);
    return text;
}

// Every refusal of a run, "log: count reason" a line.
inline std::string ReplayRefusals(const ReplayLog& log)
{
    std::string text;
    for (const auto& [reason, n] : log.refusals)
        text += log.name.toStdString() + ": " + std::to_string(n) + " " + reason + "\n";
    return text;
}

// "name gpsd matched ours [not read: ...] [refused: ...]" for the report of a run.
inline std::string ReplayLine(const ReplayLog& log)
{
    char head[160];
    std::snprintf(head, sizeof head, "%-28s gpsd %3d read %3d ours %3d (%3d at gpsd's, %3d other in cycle, %2d gpsd no fix, %2d after)",
                  qPrintable(log.name), log.gpsd, log.matched, log.ours, log.oursAtGpsd, log.oursOtherInCycle,
                  log.oursGpsdNoFix, log.oursAfterLast);
    std::string text = head;
    for (const auto& [why, n] : log.notRead)
        text += " | not read " + std::to_string(n) + " (" + why + ")";
    for (const auto& [what, n] : log.noFixSentences)
        text += " | gpsd no fix from " + std::to_string(n) + " " + what;
    for (const auto& [reason, n] : log.refusals)
        text += " | refused " + std::to_string(n) + " " + reason;
    return text;
}

// A whole run over every log: each log through a fresh reader made by `make`.
struct ReplayRun {
    std::string table;      // ReplayLine of each log, for the test's output
    std::string figure;     // ReplayFigure of each log, what a test asserts
    std::string refusals;   // ReplayRefusals of each log
    std::vector<std::string> misses;
};

inline ReplayRun ReplayEveryLog(const QString& folder, const std::function<ReplayReader()>& make,
                                const std::set<std::string>& decodes, const std::string& label = {})
{
    ReplayRun run;
    for (const QString& log : ReplayLogs(folder)) {
        const ReplayLog l = ReplayAgainstGpsd(folder + "/" + log, make(), decodes);
        for (const std::string& miss : l.misses)
            run.misses.push_back(label + miss);
        run.table += label + ReplayLine(l) + "\n";
        run.figure += ReplayFigure(l);
        run.refusals += ReplayRefusals(l);
    }
    return run;
}

// The figure of every reader of GGA alone (the heading solver, the buoy's decoder): gpsd's
// fixes, those read at gpsd's place, and the reader's fixes.
inline const char* const kGgaOnlyFigure =
    "GPSmap-76S                     1   1  12\n"
    "ac12                           8   1   7\n"
    "ais-18-27                      0   0   0\n"
    "ais-nmea                     161 160 163\n"
    "blumax-gps009                  4   4   5\n"
    "bn-9015                        6   6  10\n"
    "bt-q818                       11  10  10\n"
    "bt451                         13  12  13\n"
    "bu353-glonass                  9   8   8\n"
    "bu353s4                       26  25  25\n"
    "ch-4701                       27  27  27\n"
    "ch-4711                        8   7  14\n"
    "eXplorist110                   0   0   9\n"
    "garmin-10x                    10   9  10\n"
    "garmin25lp                     9   9  19\n"
    "geos-1m                        7   7   7\n"
    "gp-320fw-2019-03-28           20  19  20\n"
    "gp-320fw-2019-04-06-overflow  20  19  19\n"
    "gps-360                       13  12  13\n"
    "gr601-w                       10   9   9\n"
    "haicom-305N                   67  67  73\n"
    "hemi                           6   6  21\n"
    "holux-gm-210                   0   0  11\n"
    "humminbird-M37                31   7   8\n"
    "iTrek                         35  23  23\n"
    "magellan-ec10                 21   0   0\n"
    "motorola-t805                 16  16  16\n"
    "mt3339                        31  30  30\n"
    "mtk-3301                       5   5   5\n"
    "myguide-3100                  11  11  13\n"
    "nd-1005                       17  16  16\n"
    "nmea-fuzzy-cases              15  14  14\n"
    "nokia-ld-4w                   20  19  19\n"
    "pharos-360                    21  20  20\n"
    "pypilot                        0   0   0\n"
    "skytraq-dgps                  97  96  96\n"
    "skytraq-fix                   12  11  11\n"
    "skytraq-fixB                   7   6   6\n"
    "skytraq                        0   0   0\n"
    "sl869                          8   8  15\n"
    "sounder                        3   0   0\n"
    "tn200-all                      0   0   0\n"
    "tn200                          0   0   0\n"
    "tnt-revolution                 0   0   0\n"
    "tr737A+                        9   9   9\n"
    "ublox-8                       72  71  72\n"
    "ublox-lea-4h                   9   9   9\n"
    "ublox-lea-5h                  19  13  18\n"
    "ublox-lea-5q                   0   0   0\n"
    "ublox-zed-f9p-nmea            29  28  29\n"
    "venus634lp                     6   6   6\n";

} // namespace bvtest
