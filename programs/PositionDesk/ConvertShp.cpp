#include "PositionDesk/ConvertShp.h"
#include <utility>
#include <cstring>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "foundation/WholeFileSet.h"
#include "project/MapFileCopy.h"
#include <shapefil.h>
#include <memory>

namespace {

// The path without a ".shp" ending in any letter case, and that ending.
void SplitShpName(const QString& shp, QString& base, QString& ending)
{
    const QFileInfo info(shp);
    if (info.suffix().compare(QStringLiteral("shp"), Qt::CaseInsensitive) == 0) {
        base = shp.left(shp.size() - 4);
        ending = info.suffix();
    } else {
        base = shp;
        ending.clear();
    }
}

struct ShpCloser {
    void operator()(SHPInfo* h) const
    {
        if (h)
            SHPClose(h);
    }
};
using ShpHandle = std::unique_ptr<SHPInfo, ShpCloser>;

struct ObjectDeleter {
    void operator()(SHPObject* o) const
    {
        if (o)
            SHPDestroyObject(o);
    }
};

// The entry of the folder (entries) that a shapefile named as shp would be read with but that is
// not its own alone: a side file another map of that name is read with too (a projection file of
// "roads.dxf" for "roads.shp"), or, with no shapefile of that name there, any file a reader would
// take as the shapefile's. Empty when the shapefile there, with its side files, may be replaced
// as one set.
QString SharedSideFile(const QString& shp, const QStringList& entries)
{
    const QString name = QFileInfo(shp).fileName();
    const QString stem = QFileInfo(shp).completeBaseName() + QLatin1Char('.');
    QStringList own;   // the shapefile's files that are there, the main file aside
    bool shapefileThere = false;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            shapefileThere = true;
            continue;
        }
        if (!entry.startsWith(stem, Qt::CaseInsensitive))
            continue;
        const QString extension = entry.mid(stem.size()).toLower();
        if (extension == QLatin1String("shp") || CMapFileCopy::SideFileExtensions(shp).contains(extension))
            own << entry;
    }
    if (!shapefileThere)
        return CMapFileCopy::NameTakenBy(shp, name, entries);
    // Every other file of that name is taken for a map: what its reader would look for beside it
    // is shared.
    const QDir folder = QFileInfo(shp).absoluteDir();
    for (const QString& entry : entries) {
        if (!entry.startsWith(stem, Qt::CaseInsensitive) || own.contains(entry) ||
            entry.compare(name, Qt::CaseInsensitive) == 0)
            continue;
        const QString shared = CMapFileCopy::NameTakenBy(folder.filePath(entry), entry, own);
        if (!shared.isEmpty())
            return shared;
    }
    return QString();
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

QString CConvertShp::SourceCompanion(const QString& shp, const char* ending)
{
    QString base, shpEnding;
    SplitShpName(shp, base, shpEnding);
    const QString lower = QString::fromLatin1(ending).toLower();
    const QString preferred = base + QLatin1Char('.') + (shpEnding == shpEnding.toUpper() && !shpEnding.isEmpty()
                                                             ? lower.toUpper()
                                                             : lower);
    if (QFileInfo::exists(preferred))
        return preferred;
    const QFileInfo info(base + QLatin1Char('.') + lower);
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return preferred;
}

QString CConvertShp::DestinationCompanion(const QString& shp, const char* ending)
{
    QString base, shpEnding;
    SplitShpName(shp, base, shpEnding);
    const QString lower = QString::fromLatin1(ending).toLower();
    const bool upper = !shpEnding.isEmpty() && shpEnding == shpEnding.toUpper();
    return base + QLatin1Char('.') + (upper ? lower.toUpper() : lower);
}

EBatchEnd CConvertShp::Run()
{
    const SWzdSettings& s = m_run.settings;
    if (m_run.status)
        m_run.status(QStringLiteral("Converting ESRI shapefile, please wait..."));
    auto fail = [&](const QString& text) {
        m_run.error(text);
        return EBatchEnd::Failed;
    };
    // Each failure names the file and the reason.
    auto failInput = [&](const QString& path, const QString& reason) {
        return fail(QStringLiteral("Error during conversion: Failed to open input file [%1]: %2.").arg(path, reason));
    };
    auto failOutput = [&](const QString& path, const QString& reason) {
        return fail(QStringLiteral("Error during conversion: Failed to write output file [%1]: %2.").arg(path, reason));
    };

    const QString sourceShp = QFileInfo(s.sourcePath).absoluteFilePath();
    const QString sourceShx = SourceCompanion(sourceShp, "shx");
    const QString sourceDbf = SourceCompanion(sourceShp, "dbf");
    for (const QString& path : {sourceShp, sourceShx})
        if (!QFileInfo(path).isFile())
            return failInput(path, QFileInfo::exists(path) ? QStringLiteral("it is no file")
                                                           : QStringLiteral("the file does not exist"));

    // Work folder beside the destination; shapelib reaches the source through links whose names
    // it can build itself.
    const QFileInfo destination(s.destinationPath);
    QTemporaryDir work(destination.absolutePath() + QStringLiteral("/.shpconvert-XXXXXX"));
    if (!work.isValid())
        return failOutput(destination.absoluteFilePath(),
                          QStringLiteral("no work folder can be made beside it: %1").arg(work.errorString()));
    const QString in = work.filePath(QStringLiteral("in"));
    const QString out = work.filePath(QStringLiteral("out"));
    for (const auto& [source, link] : {std::pair{sourceShp, in + QStringLiteral(".shp")}, std::pair{sourceShx, in + QStringLiteral(".shx")}}) {
        QFile file(source);
        if (!file.link(link))
            return failInput(source, file.errorString());
    }

    ShpHandle input(SHPOpen(Native(in).constData(), "rb"));
    if (!input)
        return failInput(sourceShp, QStringLiteral("it is no shapefile that can be read"));
    int count = 0, type = 0;
    double minBound[4], maxBound[4];
    SHPGetInfo(input.get(), &count, &type, minBound, maxBound);
    ShpHandle output(SHPCreate(Native(out).constData(), type));
    if (!output)
        return failOutput(destination.absoluteFilePath(), QStringLiteral("the shapefile cannot be created in the work folder"));

    int last = -1;
    bool goOn = true;
    for (int i = 0; i < count && goOn; ++i) {
        goOn = m_run.keepGoing();
        m_run.Progress(count > 0 ? static_cast<int>(static_cast<long long>(i) * 100 / count) : 0, last);
        std::unique_ptr<SHPObject, ObjectDeleter> shape(SHPReadObject(input.get(), i));
        if (!shape)
            return fail(QStringLiteral("Error during conversion: record %1 of the input file cannot be read.")
                            .arg(i + 1));
        for (int v = 0; v < shape->nVertices; ++v) {
            double height = 0.0;
            if (!m_run.ConvertPoint(shape->padfX[v], shape->padfY[v], height))
                return fail(QStringLiteral("Error during conversion: a point of record %1 cannot be converted "
                                           "between the two systems.")
                                .arg(i + 1));
        }
        if (shape->nSHPType != SHPT_NULL)
            SHPComputeExtents(shape.get());
        if (SHPWriteObject(output.get(), -1, shape.get()) < 0)
            return failOutput(destination.absoluteFilePath(), QStringLiteral("record %1 cannot be written").arg(i + 1));
    }
    input.reset();
    output.reset();
    if (!goOn)
        return EBatchEnd::Aborted;

    if (!m_run.keepGoing())
        return EBatchEnd::Aborted;

    // The new shapefile takes the place of one that is there as one set: its geometry, index and
    // the source's attribute table (byte for byte, with the code page it is read in) are all
    // written whole before any of them takes its name, and the files of the old shapefile the new
    // one lacks go with them (an old projection file would place the converted points in the old
    // system, an old table would give them the old attributes, an old spatial index would find
    // the old shapes). On any failure the shapefile that was there is left as it was.
    //
    // A side file the shapefile would be read with may belong to another map of the same name as
    // well (a "roads.prj" beside "roads.dxf" is the drawing's projection): it is neither removed nor
    // replaced. The converted shapefile then takes the first free " (n)" name, and the surveyor is
    // told where it went. A name with no shapefile there is free only when none of the files a
    // reader would take as the shapefile's own is there either.
    QString destShp = destination.absoluteFilePath();
    const QDir folder = destination.absoluteDir();
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QString takenBy = SharedSideFile(destShp, entries);
    if (!takenBy.isEmpty()) {
        QString base, ending;
        SplitShpName(destination.fileName(), base, ending);
        const QString dotEnding = ending.isEmpty() ? QString() : QLatin1Char('.') + ending;
        QString name;
        for (int n = 2;; ++n) {
            name = base + QStringLiteral(" (%1)").arg(n) + dotEnding;
            if (CMapFileCopy::NameIsFree(destShp, name, entries))
                break;
        }
        destShp = folder.filePath(name);
    }
    const bool haveDbf = QFileInfo(sourceDbf).isFile();
    const QString sourceCpg = SourceCompanion(sourceShp, "cpg");
    const bool haveCpg = haveDbf && QFileInfo(sourceCpg).isFile();
    CWholeFileSet set;
    QStringList members{destShp};
    set.Copy(out + QStringLiteral(".shp"), destShp);
    members << DestinationCompanion(destShp, "shx");
    set.Copy(out + QStringLiteral(".shx"), members.last());
    if (haveDbf) {
        members << DestinationCompanion(destShp, "dbf");
        set.Copy(sourceDbf, members.last());
    }
    if (haveCpg) {
        members << DestinationCompanion(destShp, "cpg");
        set.Copy(sourceCpg, members.last());
    }
    const QString stem = QFileInfo(destShp).completeBaseName() + QLatin1Char('.');
    if (takenBy.isEmpty())
        for (const QString& extension : CMapFileCopy::SideFileExtensions(destShp))
            for (const QString& entry : entries)
                if (entry.compare(stem + extension, Qt::CaseInsensitive) == 0 && !members.contains(folder.filePath(entry)))
                    set.Drop(folder.filePath(entry));
    if (!set.Commit()) {
        const QString reason = set.Reason() + QStringLiteral("; the shapefile that was there is left as it was");
        if (set.FailedFile() == sourceDbf || set.FailedFile() == sourceCpg)
            return failInput(set.FailedFile(), reason);
        return failOutput(set.FailedFile().startsWith(work.path()) ? destShp : set.FailedFile(), reason);
    }
    m_run.Progress(100, last);
    if (!takenBy.isEmpty() && m_run.error)
        m_run.error(QStringLiteral("The converted shapefile is written as [%1]: [%2] beside [%3] may belong to another map "
                                   "and is left as it was.")
                        .arg(destShp, folder.filePath(takenBy), destination.absoluteFilePath()));
    return EBatchEnd::Completed;
}
