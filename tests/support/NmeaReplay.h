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

} // namespace bvtest
