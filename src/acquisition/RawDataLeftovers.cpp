#include "acquisition/RawDataLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <map>
#include <vector>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataRecordLines.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/WholeFile.h"

namespace bvleftovers {

struct SLeftover {
    QString path;
    bool aside = false;
    qint64 changed = 0;   // ms since 1970
};

enum class Kind { Raw, Bin, Marker, Other };

Kind KindOf(const QString& target)
{
    const QString name = QFileInfo(target).fileName();
    if (name.endsWith(QLatin1String(".rescued")))
        return Kind::Marker;
    if (name.startsWith(QLatin1String("RAW")))
        return Kind::Raw;
    if (name.startsWith(QLatin1String("BIN")))
        return Kind::Bin;
    return Kind::Other;
}

// The temporaries of the folder by the file they were made for; ".old-" copies first (one of
// them is the file that was in place), then the oldest first.
std::map<QString, std::vector<SLeftover>> LeftoversIn(const QString& folder)
{
    std::map<QString, std::vector<SLeftover>> found;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        QString target;
        bool aside = false;
        if (entry.isSymLink() || !IsWholeFileLeftover(entry.absoluteFilePath(), &target, &aside))
            continue;
        // The folder's lock keeps other programs out, so the process number in a name says
        // nothing (a number is given again after a restart, even this run's own): only a save of
        // this run's own at work (an import on a worker) is never touched.
        if (IsLiveWholeFileTemporary(entry.absoluteFilePath()))
            continue;
        found[target].push_back({entry.absoluteFilePath(), aside, entry.lastModified().toMSecsSinceEpoch()});
    }
    for (auto& [target, copies] : found)
        std::stable_sort(copies.begin(), copies.end(), [](const SLeftover& a, const SLeftover& b) {
            return a.aside != b.aside ? a.aside : a.changed < b.changed;
        });
    return found;
}

// True when the RAW text at path reads whole: it ends with a line end and every record line of
// it reads as a record.
bool ReadsWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    CRawDataFile scratch;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() || !line.endsWith('\n'))
            return false;
        line.chop(1);
        if (!CRawDataFile::IsRecordLine(line.constData(), static_cast<std::size_t>(line.size())))
            continue;
        CRawData* record = scratch.ParseLine(line.constData(), static_cast<std::size_t>(line.size()));
        if (!record)
            return false;
        delete record;
    }
    return file.error() == QFileDevice::NoError;
}

// The bytes of the file up to the end of its last whole line; false when it cannot be read.
bool WholeLinesOf(const QString& path, QByteArray& lines, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    lines = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return false;
    }
    lines.truncate(lines.lastIndexOf('\n') + 1);
    return true;
}

qint64 RecordCount(const QString& path)
{
    return std::max<qint64>(0, RecordLineCount(path));
}

class CSettler {
public:
    CSettler(const QString& projectFolder, bool keepsBeside) : m_projectFolder(projectFolder), m_keepsBeside(keepsBeside) {}

    void Raw(const SLeftover& copy, const QString& target);
    void Bin(const SLeftover& copy, const QString& target);
    void Marker(const SLeftover& copy, const QString& target);

    QStringList told;

private:
    void Log(const SLeftover& copy, const QString& target, const QString& what) const;
    void Failed(const SLeftover& copy, const QString& target, const QString& step, const QString& why);
    void Remove(const SLeftover& copy, const QString& target, const QString& what);
    void Rename(const SLeftover& copy, const QString& target, const QString& what);
    void WriteLines(const SLeftover& copy, const QString& to, const QString& target, const QByteArray& lines,
                    const QString& what);
    QString FreeRawPath() const;
    bool HeldByTheFolder(const SLeftover& copy, const QString& target, std::vector<SRecordEntry>& lacking) const;
    void KeepRawBeside(const SLeftover& copy, const QString& target, std::vector<SRecordEntry> lacking, bool whole,
                       const QString& why);

    QString m_projectFolder;
    bool m_keepsBeside;
};

void CSettler::Log(const SLeftover& copy, const QString& target, const QString& what) const
{
    WriteLogF(GetTimeSeconds(), LOG_WARNING, "General", "[Survey] [%s] was left by a save of [%s] that did not end: %s.",
              qUtf8Printable(copy.path), qUtf8Printable(target), qUtf8Printable(what));
}

void CSettler::Failed(const SLeftover& copy, const QString& target, const QString& step, const QString& why)
{
    told << QStringLiteral("[Survey] [%1] was left by a save of [%2] that did not end; %3 failed: %4. Both are left "
                           "as they were; the project tries again when it is opened next.")
                .arg(copy.path, target, step, why);
}

void CSettler::Remove(const SLeftover& copy, const QString& target, const QString& what)
{
    QString why;
    if (!RemoveFile(copy.path, &why)) {
        Failed(copy, target, QStringLiteral("its removal (%1)").arg(what), why);
        return;
    }
    Log(copy, target, what + QStringLiteral("; it is removed"));
}

void CSettler::Rename(const SLeftover& copy, const QString& target, const QString& what)
{
    QString why;
    if (!ReplaceWithWholeFile(copy.path, target, &why)) {
        Failed(copy, target, QStringLiteral("taking the place of [%1] (%2)").arg(target, what), why);
        return;
    }
    Log(copy, target, what);
}

void CSettler::WriteLines(const SLeftover& copy, const QString& to, const QString& target, const QByteArray& lines,
                          const QString& what)
{
    QString why;
    if (!WriteWholeFile(to, lines, &why)) {
        Failed(copy, target, QStringLiteral("writing its whole lines to [%1] (%2)").arg(to, what), why);
        return;
    }
    // The new file's name on disk before the copy goes: a power cut in between leaves both, and
    // the next open finds the copy's records all in the file.
    if (!SyncFolderOf(to, &why) || !RemoveFile(copy.path, &why)) {
        // Its whole lines are where they belong; the copy is passed over by every listing.
        Log(copy, target, what + QStringLiteral("; the copy itself could not be removed (%1)").arg(why));
        return;
    }
    Log(copy, target, what);
}

QString CSettler::FreeRawPath() const
{
    return CRawDataFiles::FreeFilePath(m_projectFolder, {});
}

// Strikes from lacking (the copy's records its file lacks) those the other recordings of the
// copy's folder hold; true when none is left. A recording that cannot be read holds nothing here.
bool CSettler::HeldByTheFolder(const SLeftover& copy, const QString& target, std::vector<SRecordEntry>& lacking) const
{
    const QFileInfo targetInfo(target);
    const QFileInfoList entries = QFileInfo(copy.path)
                                      .dir()
                                      .entryInfoList({QStringLiteral("RAW*")}, QDir::Files | QDir::Hidden | QDir::System,
                                                     QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (lacking.empty())
            break;
        if (entry == targetInfo || IsWholeFileLeftover(entry.absoluteFilePath()) || KindOf(entry.fileName()) != Kind::Raw)
            continue;
        std::vector<SRecordEntry> left = lacking;
        qint64 records = 0;
        QString why;
        if (StrikeHeldBy(left, entry.absoluteFilePath(), entry.absoluteFilePath(), records, why))
            lacking.swap(left);
    }
    return lacking.empty();
}

// The copy's whole lines with only the records of it that no recording holds (its line numbers in
// kept, ascending), and the recording's name in its NAM lines.
QByteArray LinesKept(const QByteArray& lines, const std::vector<qint64>& kept, const QString& name)
{
    QByteArray out;
    out.reserve(lines.size());
    qint64 number = 0;
    auto next = kept.begin();
    for (qsizetype at = 0; at < lines.size();) {
        const qsizetype end = lines.indexOf('\n', at) + 1;   // the lines end with a line end
        const QByteArray line = lines.mid(at, end - at);
        at = end;
        ++number;
        if (CRawDataFile::IsRecordLine(line.constData(), static_cast<std::size_t>(line.size()))) {
            if (next != kept.end() && *next == number) {
                out += line;
                ++next;
            }
        } else if (line.startsWith("NAM ")) {
            out += "NAM " + name.toUtf8() + (line.endsWith("\r\n") ? "\r\n" : "\n");
        } else {
            out += line;
        }
    }
    return out;
}

// A copy that holds records no recording holds: in RawData those records come into the project
// under a name of their own, with the name inside, as a rescued recording that is not a file's
// continuation; the copy goes once they are on disk. Cut between the two, the next open finds the
// copy's records all held by the folder's recordings and removes it.
void CSettler::KeepRawBeside(const SLeftover& copy, const QString& target, std::vector<SRecordEntry> lacking,
                             bool whole, const QString& why)
{
    const qint64 mine = RecordCount(copy.path);
    const qint64 theirs = RecordCount(target);
    if (HeldByTheFolder(copy, target, lacking)) {
        Remove(copy, target,
               QStringLiteral("its %1 records are all held by %2 and the other recordings of its folder")
                   .arg(mine)
                   .arg(QStringLiteral("[%1]").arg(target)));
        return;
    }
    if (!m_keepsBeside) {
        Log(copy, target,
            QStringLiteral("it holds records [%1] lacks (%2); it is left as it is (%3 records, the file %4)")
                .arg(target, why)
                .arg(mine)
                .arg(theirs));
        return;
    }
    const QString free = FreeRawPath();
    if (free.isEmpty()) {
        Failed(copy, target, QStringLiteral("keeping it beside [%1]").arg(target),
               QStringLiteral("no free name is left in RawData"));
        return;
    }
    std::vector<qint64> kept;
    kept.reserve(lacking.size());
    for (const SRecordEntry& e : lacking)
        kept.push_back(e.line);
    std::sort(kept.begin(), kept.end());
    QByteArray lines;
    QString failure;
    if (!WholeLinesOf(copy.path, lines, failure) ||
        !WriteWholeFile(free, LinesKept(lines, kept, QFileInfo(free).fileName()), &failure)) {
        Failed(copy, target, QStringLiteral("keeping its records as [%1]").arg(free), failure);
        return;
    }
    QString left;
    if (!SyncFolderOf(free, &left) || !RemoveFile(copy.path, &left))
        Log(copy, target,
            QStringLiteral("its records are kept as [%1]; the copy itself could not be removed (%2)").arg(free, left));
    Log(copy, target, QStringLiteral("it holds records [%1] lacks; it is kept as [%2]").arg(target, free));
    told << QStringLiteral("[Survey] [%1] was left by a save of [%2] that did not end, and [%2] is kept as it was: %3. "
                           "The %4 records of the copy that no recording of the project holds (of its %5%6) are in "
                           "the project as [%7], beside [%2] (%8 records).")
                .arg(copy.path, target, why)
                .arg(static_cast<qint64>(kept.size()))
                .arg(mine)
                .arg(whole ? QString() : QStringLiteral(", its cut last line dropped"))
                .arg(free)
                .arg(theirs);
}

void CSettler::Raw(const SLeftover& copy, const QString& target)
{
    if (QFileInfo(copy.path).size() == 0) {
        Remove(copy, target, QStringLiteral("it is empty"));
        return;
    }
    const QString copyName = QStringLiteral("[%1]").arg(copy.path);
    const QString targetName = QStringLiteral("[%1]").arg(target);
    const bool whole = copy.aside || ReadsWhole(copy.path);
    if (!QFileInfo::exists(target)) {
        if (whole) {
            Rename(copy, target,
                   QStringLiteral("%1 is missing; it takes its place (%2 records)")
                       .arg(targetName)
                       .arg(RecordCount(copy.path)));
            return;
        }
        QByteArray lines;
        QString why;
        if (!WholeLinesOf(copy.path, lines, why)) {
            Failed(copy, target, QStringLiteral("reading it"), why);
            return;
        }
        if (lines.isEmpty()) {
            Remove(copy, target, QStringLiteral("it holds no whole line"));
            return;
        }
        WriteLines(copy, target, target, lines,
                   QStringLiteral("%1 is missing and its last line is cut; its whole lines (%2 records) are kept as "
                                  "%1, the cut line is dropped")
                       .arg(targetName)
                       .arg(RecordCount(copy.path)));
        return;
    }
    // The records are compared each as often as it stands, in any order, the depth start markers
    // a save derives aside: a save writes those first, a load sorts them in by time.
    // The copy's records that the file lacks:
    std::vector<SRecordEntry> lacking;
    qint64 mine = 0;
    qint64 theirs = 0;
    QString why;
    if (!ReadRecordEntries(copy.path, QStringLiteral("it"), lacking, mine, why) ||
        !StrikeHeldBy(lacking, target, targetName, theirs, why)) {
        Failed(copy, target, QStringLiteral("comparing its records with those of %1").arg(targetName), why);
        return;
    }
    if (copy.aside) {
        if (lacking.empty())
            Remove(copy, target,
                   QStringLiteral("it is the old file set aside; its %1 records are among the %2 of %3")
                       .arg(mine)
                       .arg(theirs)
                       .arg(targetName));
        else
            // The file stays whatever it holds of the copy's: the copy is what it replaced.
            KeepRawBeside(copy, target, std::move(lacking), true,
                          QStringLiteral("the copy is the old file that save set aside, and it holds records %1 lacks")
                              .arg(targetName));
        return;
    }
    // The file's records all the copy's: the copy is a later save of the recording.
    const SHeld continued = RecordsHeld(target, copy.path, copyName);
    if (whole && continued.whole) {
        Rename(copy, target,
               QStringLiteral("it is the whole newer save: the %1 records of %2 are among its %3; it takes its place")
                   .arg(continued.records)
                   .arg(targetName)
                   .arg(continued.rescued));
        return;
    }
    if (lacking.empty()) {
        Remove(copy, target,
               QStringLiteral("%1its %2 records are among the %3 of %4")
                   .arg(whole ? QString() : QStringLiteral("its last line is cut; "))
                   .arg(mine)
                   .arg(theirs)
                   .arg(targetName));
        return;
    }
    if (continued.whole) {
        // Cut where the save stopped, but past the file's records: its whole lines hold all the
        // file does and more.
        QByteArray lines;
        if (!WholeLinesOf(copy.path, lines, why)) {
            Failed(copy, target, QStringLiteral("reading it"), why);
            return;
        }
        WriteLines(copy, target, target, lines,
                   QStringLiteral("its last line is cut; the %1 records of %2 are among its %3 whole ones, "
                                  "which take the place of %2 (the cut line is dropped)")
                       .arg(continued.records)
                       .arg(targetName)
                       .arg(continued.rescued));
        return;
    }
    KeepRawBeside(copy, target, std::move(lacking), whole, continued.why);
}

void CSettler::Bin(const SLeftover& copy, const QString& target)
{
    const qint64 bytes = QFileInfo(copy.path).size();
    if (bytes == 0) {
        Remove(copy, target, QStringLiteral("it is empty"));
        return;
    }
    const QString targetName = QStringLiteral("[%1]").arg(target);
    if (!QFileInfo::exists(target)) {
        Rename(copy, target, QStringLiteral("%1 is missing; it takes its place (%2 bytes)").arg(targetName).arg(bytes));
        return;
    }
    const qint64 theirs = QFileInfo(target).size();
    if (!copy.aside && BeginningOf(target, copy.path)) {
        Rename(copy, target,
               QStringLiteral("its first %1 bytes are those of %2; it takes its place (%3 bytes)")
                   .arg(theirs)
                   .arg(targetName)
                   .arg(bytes));
        return;
    }
    if (BeginningOf(copy.path, target)) {
        Remove(copy, target, QStringLiteral("its %1 bytes are the first of %2's %3").arg(bytes).arg(targetName).arg(theirs));
        return;
    }
    if (!m_keepsBeside) {
        Log(copy, target, QStringLiteral("its bytes are not those of %1; it is left as it is").arg(targetName));
        return;
    }
    const QString free = FreeRawPath();
    const QString freeBin = free.isEmpty() ? QString() : CRawDataFile::BinPathOf(free);
    QString why;
    if (freeBin.isEmpty() || !ReplaceWithWholeFile(copy.path, freeBin, &why)) {
        Failed(copy, target, QStringLiteral("keeping it beside [%1]").arg(target),
               freeBin.isEmpty() ? QStringLiteral("no free name is left in RawData") : why);
        return;
    }
    Log(copy, target, QStringLiteral("its bytes are not those of %1; it is kept as [%2]").arg(targetName, freeBin));
    told << QStringLiteral("[Survey] [%1] was left by a save of the echo samples [%2] that did not end; it holds "
                           "samples that are not those of [%2] (%3 bytes, the file %4). It is kept as [%5], which no "
                           "recording of the project reads; [%2] is kept as it was.")
                .arg(copy.path, target)
                .arg(bytes)
                .arg(theirs)
                .arg(freeBin);
}

void CSettler::Marker(const SLeftover& copy, const QString& target)
{
    QFile file(copy.path);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
    if (!QFileInfo::exists(target) && text.endsWith('\n'))
        Rename(copy, target, QStringLiteral("there is no marker; it takes its place"));
    else
        Remove(copy, target, text.endsWith('\n') ? QStringLiteral("the marker is there") : QStringLiteral("it is cut"));
}

} // namespace bvleftovers

QStringList CRawDataLeftovers::Settle(const QString& folder, const QString& projectFolder)
{
    using namespace bvleftovers;
    const bool rawData = QFileInfo(folder).absoluteFilePath() ==
                         QFileInfo(projectFolder + QStringLiteral("/RawData")).absoluteFilePath();
    CSettler settler(projectFolder, rawData);
    const auto leftovers = LeftoversIn(folder);
    QSet<QString> missingTargets;
    for (const auto& entry : leftovers)
        if (!QFileInfo::exists(entry.first))
            missingTargets.insert(entry.first);
    // The copies of files that are missing first: such a copy may be the records of another copy
    // kept beside its file by a settling that a crash cut before the rename; once it has its name,
    // the other copy's records are found held by it and nothing is kept a second time.
    for (const bool missing : {true, false})
        for (const auto& [target, copies] : leftovers) {
            if (missingTargets.contains(target) != missing)
                continue;
            for (const SLeftover& copy : copies)
                switch (KindOf(target)) {
                case Kind::Raw:
                    settler.Raw(copy, target);
                    break;
                case Kind::Bin:
                    settler.Bin(copy, target);
                    break;
                case Kind::Marker:
                    settler.Marker(copy, target);
                    break;
                case Kind::Other:
                    break;   // passed over by every listing; nothing here tells what it should be
                }
        }
    return settler.told;
}

QStringList CRawDataLeftovers::SettleMarkers(const QString& folder, const QString& rawDataFolder)
{
    using namespace bvleftovers;
    const QString ours = QFileInfo(rawDataFolder).absoluteFilePath();
    CSettler settler(QString(), false);
    for (const auto& [target, copies] : LeftoversIn(folder)) {
        if (KindOf(target) != Kind::Marker)
            continue;
        for (const SLeftover& copy : copies) {
            QFile file(copy.path);
            const QString names = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
            if (!names.isEmpty() && QFileInfo(QFileInfo(names).absolutePath()).absoluteFilePath() == ours)
                settler.Marker(copy, target);
        }
    }
    return settler.told;
}
