#include "shell/dialogs/ProjectReprojection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTide.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/FileProject.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

namespace {

constexpr std::int32_t kMetre = 9001;

void LogReprojection(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

// A length from the old system's unit to the new one's. Always through the metre: the unit table
// holds each unit's row to the metre, not rows between two other units (feet to US survey feet).
// The no-data value stays.
struct CLengthStep {
    CUnitConversion toMetre;
    CUnitConversion fromMetre;
    bool same = true;

    CLengthStep(const CUnitConverter& units, std::int32_t from, std::int32_t to)
    {
        from = from > 0 ? from : kMetre;
        to = to > 0 ? to : kMetre;
        same = from == to;
        toMetre = units.Resolve(from, kMetre);
        fromMetre = units.Resolve(kMetre, to);
    }
    double operator()(double value) const
    {
        if (same || value == kNoData)
            return value;
        return fromMetre.Apply(toMetre.Apply(value));
    }
    void Convert(double& value) const { value = (*this)(value); }
};

// One converted file waiting in the staging folder and the project file it replaces.
struct CStagedFile {
    QString staged;
    QString target;
    QString real;       // the file target's links lead to, once it is being replaced
    QString original;   // a second name of the replaced file until the run is over; empty when none
};

// Keeps the file at path as aside until the run is over: a second name (a hard link) where both
// are on one file system, else a copy. False when neither can be made.
bool KeepAside(const QString& path, const QString& aside)
{
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    return QFile::copy(path, aside);
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Unbuffered: a write that falls short is seen here (a buffered one would be lost at the commit).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// Registers the project objects with some of them replaced for one project file write, and
// puts the registration back when it goes.
class CObjectsSwap {
public:
    explicit CObjectsSwap(const SProjectObjects& replaced) : m_saved(GetProjectObjects())
    {
        SetProjectObjects(&replaced);
    }
    ~CObjectsSwap() { SetProjectObjects(&m_saved); }
    CObjectsSwap(const CObjectsSwap&) = delete;
    CObjectsSwap& operator=(const CObjectsSwap&) = delete;

private:
    SProjectObjects m_saved;
};

} // namespace

QString CProjectReprojection::StagingFolder(const QString& projectFolder)
{
    return projectFolder + QStringLiteral("/.reprojection");
}

int CProjectReprojection::Run(const CCoordSys& target, const COptions& options, QString& message)
{
    message.clear();
    m_positions = 0;
    CSurveyDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !m_app->GetMainFrame() || doc->GetPathName().isEmpty())
        return -1;
    const QString path = QFileInfo(doc->GetPathName()).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();

    if (m_app->options && m_app->options->recording) {
        message = QStringLiteral("You cannot convert a project while still recording data. Stop recording first.");
        return -1;
    }
    CCfg* cfg = m_app->cfg.get();
    const CUnitConverter* units = m_app->units.get();
    const SProjectObjects objects = GetProjectObjects();
    if (!cfg || !units || !objects.viewPort || !objects.areas || !m_app->sections || !m_app->soundings)
        return -1;
    const CCoordSys old = cfg->GetMapCoordSys();
    if (target.IsEqual(old)) {
        message = QStringLiteral("Please select a different projection then the old projection in order to convert the project.");
        return -1;
    }

    // The files on disk are made current first: the raw data files are converted from them.
    bool unsaved = doc->IsModified();
    for (CSounding* s : m_app->soundings->Elements())
        unsaved = unsaved || s->modified;
    if (m_app->rawDataFiles)
        for (const CRawDataFile* f : m_app->rawDataFiles->Files())
            unsaved = unsaved || f->modified;
    if (unsaved && !doc->DoFileSave()) {
        message = QStringLiteral("The project could not be saved before the conversion. Nothing has been converted.");
        return -1;
    }
    LogReprojection(LOG_RAW, QStringLiteral("[Project] Converting project [%1] from [%2] to [%3]...")
                                  .arg(path, old.projectedName, target.projectedName));

    const CLengthStep vertical(*units, old.verticalUnit, target.verticalUnit);
    const CLengthStep horizontal(*units, old.horizontalUnit, target.horizontalUnit);
    QString failedWhat;
    auto move = [&](double& x, double& y, const char* what) {
        if (!failedWhat.isEmpty())
            return;
        if (cfg->Transform(x, y, old, target) != 0) {
            failedWhat = QString::fromLatin1(what);
            return;
        }
        ++m_positions;
    };

    // Boundaries.
    std::unique_ptr<CAreas> areas;
    if (options.boundaries) {
        areas.reset(objects.areas->Clone());
        for (CArea* a : areas->Elements())
            for (CShapeVertex* v = a->GetFirstVertex(); v; v = a->GetNextVertex()) {
                move(v->x, v->y, "a boundary");
                vertical.Convert(v->z);
            }
    }
    // Survey sections and their design profiles (distance, level).
    std::unique_ptr<CSections> sections;
    if (options.sections) {
        sections.reset(m_app->sections->Clone());
        for (CSection* s : sections->Elements()) {
            for (CShapeVertex* v = s->GetFirstVertex(); v; v = s->GetNextVertex())
                move(v->x, v->y, "a survey section");
            for (CShapeVertex* p = s->GetFirstProfilePoint(); p; p = s->GetNextProfilePoint()) {
                p->x = horizontal.same ? p->x : horizontal.fromMetre.Apply(horizontal.toMetre.Apply(p->x));
                vertical.Convert(p->y);
            }
        }
    }
    // Sounding sets. Copying marks the source set modified: its own flag is kept.
    std::unique_ptr<CSoundings> soundings;
    if (options.soundings) {
        std::vector<bool> flags;
        for (CSounding* s : m_app->soundings->Elements())
            flags.push_back(s->modified);
        soundings.reset(m_app->soundings->Clone());
        for (std::size_t i = 0; i < flags.size(); ++i)
            m_app->soundings->Elements()[i]->modified = flags[i];
        for (CSounding* s : soundings->Elements())
            for (int i = 0; i < s->GetRecordCount() && failedWhat.isEmpty(); ++i) {
                CSoundingRecord* r = s->GetRecord(i);
                move(r->easting, r->northing, "a sounding");
                for (double* v : {&r->depthHi, &r->depthLo, &r->draft, &r->heave, &r->ellipsoidHeight, &r->msl,
                                  &r->orthoHeight, &r->tide})
                    vertical.Convert(*v);
            }
    }
    // Raw data files, read back from the three folders.
    struct CRawFolder {
        const char* name;
        bool on;
    };
    const CRawFolder rawFolders[] = {{"Backups", options.backupRaw}, {"Modified", options.modifiedRaw},
                                     {"RawData", options.originalRaw}};
    std::vector<std::unique_ptr<CRawDataFiles>> raw;
    for (const CRawFolder& f : rawFolders) {
        if (!f.on)
            continue;
        auto files = std::make_unique<CRawDataFiles>();
        files->LoadFolder(folder + QLatin1Char('/') + QLatin1String(f.name) + QLatin1Char('/'), true);
        for (CRawDataFile* file : files->Files()) {
            for (CRawData* r : file->records) {
                switch (r->type) {
                case RAWDATA_POSITION: {
                    auto* p = static_cast<CRawDataPosition*>(r);
                    // From the WGS84 position where there is one, else from the old grid position.
                    // A position that cannot be expressed in the new system loses its grid flag
                    // rather than keep coordinates of the old one.
                    if (p->flags & 0x1) {
                        double n = 0, e = 0;
                        if (cfg->WGS84ToCoordSys(p->latitude, p->longitude, n, e, target) == 0) {
                            p->northing = n;
                            p->easting = e;
                            p->flags |= 0x2;
                            ++m_positions;
                        } else {
                            p->flags &= static_cast<WORD>(~0x2);
                        }
                    } else if (p->flags & 0x2) {
                        double x = p->easting, y = p->northing;
                        if (cfg->Transform(x, y, old, target) == 0) {
                            p->easting = x;
                            p->northing = y;
                            ++m_positions;
                        } else {
                            p->flags &= static_cast<WORD>(~0x2);
                        }
                    }
                    if (p->flags & 0x4) {
                        vertical.Convert(p->ellipsoidHeight);
                        vertical.Convert(p->mslHeight);
                        vertical.Convert(p->geoidSeparation);
                    }
                    break;
                }
                case RAWDATA_DEPTH: {
                    auto* d = static_cast<CRawDataDepth*>(r);
                    if (d->flags & 0x1)
                        vertical.Convert(d->depthLo);
                    if (d->flags & 0x2)
                        vertical.Convert(d->depthHi);
                    break;
                }
                case RAWDATA_MOTION: {
                    auto* m = static_cast<CRawDataMotion*>(r);
                    if (m->flags & 0x1)
                        vertical.Convert(m->heave);
                    break;
                }
                case RAWDATA_TIDE: vertical.Convert(static_cast<CRawDataTide*>(r)->tide); break;
                default: break;
                }
            }
            // The file's own draft and antenna height are lengths of the vertical unit too.
            vertical.Convert(file->draft);
            vertical.Convert(file->antennaHeight);
            file->verticalUnit = target.verticalUnit > 0 ? target.verticalUnit : kMetre;
            file->horizontalUnit = target.horizontalUnit > 0 ? target.horizontalUnit : kMetre;
            // Its records are in the new system now: its header names that one, not the old.
            file->TakeRunningCoordSys();
            file->SetModified(true);
        }
        raw.push_back(std::move(files));
    }
    if (!failedWhat.isEmpty()) {
        message = QStringLiteral("Failed to convert project. A position of %1 could not be converted to the new "
                                 "projection. Nothing has been changed.").arg(failedWhat);
        LogReprojection(LOG_ERROR, QStringLiteral("[Project] ") + message);
        return -1;
    }

    // The view: both corners through the transformation, then the aspect ratio fitted.
    CViewPort view(*objects.viewPort);
    {
        double x1 = view.GetMinX(), y1 = view.GetMinY(), x2 = view.GetMaxX(), y2 = view.GetMaxY();
        cfg->Transform(x1, y1, old, target);
        cfg->Transform(x2, y2, old, target);
        const double rotation = view.GetRotation();
        view.SetView(x1, y1, x2, y2, x2 - x1, y2 - y1);
        view.SetRotation(rotation);
        view.FitAspectRatio();
    }

    // Everything converted is written into the staging folder, the raw data files and the project
    // file with the new system in force (their headers name it).
    const QString stage = StagingFolder(folder);
    QDir(stage).removeRecursively();
    std::vector<CStagedFile> staged;
    bool ok = QDir().mkpath(stage + QStringLiteral("/Backups"));
    // The record itself is installed, as the project file gives it: a catalogue system with
    // another vertical unit keeps that unit.
    auto install = [cfg](const CCoordSys& record) { cfg->EditMapCoordSys([&](CCoordSys& map) { map = record; }); };
    install(target);
    auto stageOne = [&](const QString& target, const QString& stagedPath, const std::function<bool()>& write) {
        if (!ok)
            return;
        if (Fails(QStringLiteral("stage:") + target) || !write()) {
            LogReprojection(LOG_ERROR, QStringLiteral("[Project] Failed to write the converted file of [%1].").arg(target));
            ok = false;
            return;
        }
        staged.push_back({stagedPath, target, QString(), QString()});
    };
    int n = 0;
    if (soundings)
        for (CSounding* s : soundings->Elements()) {
            if (s->path.isEmpty())
                continue;
            const QString to = QFileInfo(s->path).absoluteFilePath();
            const QString at = stage + QStringLiteral("/Soundings/%1_").arg(++n) + QFileInfo(to).fileName();
            stageOne(to, at, [&]() { return WriteWhole(at, s->Serialize()); });
        }
    for (std::size_t k = 0; k < raw.size(); ++k)
        for (CRawDataFile* file : raw[k]->Files()) {
            if (file->records.empty())
                continue;
            const QString to = QFileInfo(file->path).absoluteFilePath();
            // The staged file sits in a folder of the same name: the header tells Modified files.
            const QString at = stage + QStringLiteral("/%1/").arg(k) + QFileInfo(QFileInfo(to).absolutePath()).fileName() +
                               QLatin1Char('/') + QFileInfo(to).fileName();
            stageOne(to, at, [&]() { return file->Save(&at) == 0; });
        }
    {
        SProjectObjects replaced = objects;
        if (areas && areas->GetCount() > 0)
            replaced.areas = areas.get();
        if (sections && sections->GetCount() > 0)
            replaced.sections = sections.get();
        if (soundings && soundings->GetCount() > 0)
            replaced.soundings = soundings.get();
        replaced.viewPort = &view;
        const QString at = stage + QLatin1Char('/') + QFileInfo(path).fileName();
        stageOne(path, at, [&]() {
            CObjectsSwap swap(replaced);
            return CFileProject().Save(at) == 0;
        });
        const QString backup = CFileProject::GetBackupPath(at);
        if (ok && QFileInfo::exists(backup))
            staged.push_back({backup, CFileProject::GetBackupPath(path), QString(), QString()});
    }

    // The project's files are replaced one by one, each as the whole-file writer replaces a file:
    // a project file reached through symbolic links is the file the last of them leads to (the
    // links stay), and it keeps its owner, group and permissions. The replaced files are kept in the
    // stage folder until all are in; an original that cannot be put back stays there and is named.
    QStringList notPutBack;
    const auto putBack = [&](const CStagedFile& f) {
        if (f.original.isEmpty())
            return;
        QString why;
        if (Fails(QStringLiteral("restore:") + f.target) || !CopyFileReplacing(f.original, f.real, &why))
            notPutBack << QStringLiteral("[%1] is kept as [%2]").arg(f.target, f.original);
    };
    // A project file the user may not write (read-only, another user's) is not replaced behind
    // his back, though the folder would let the rename through: nothing is then changed.
    QString refused;
    for (const CStagedFile& f : staged) {
        const QString why = ok && refused.isEmpty() ? WholeFileRefusal(f.target) : QString();
        if (!why.isEmpty())
            refused = QStringLiteral("[%1] may not be written (%2)").arg(f.target, why);
    }
    if (!refused.isEmpty()) {
        LogReprojection(LOG_ERROR, QStringLiteral("[Project] The converted files are not put in place: %1.").arg(refused));
        install(old);
        QDir(stage).removeRecursively();
        message = QStringLiteral("Failed to convert project: %1. Nothing has been changed.").arg(refused);
        return -1;
    }
    if (ok) {
        QDir().mkpath(stage + QStringLiteral("/Replaced"));
        std::size_t done = 0;
        for (; done < staged.size(); ++done) {
            CStagedFile& f = staged[done];
            if (Fails(QStringLiteral("commit:") + f.target))
                break;
            f.real = WholeFileTarget(f.target);
            if (f.real.isEmpty())
                break;
            QDir().mkpath(QFileInfo(f.real).absolutePath());
            if (QFileInfo(f.real).isFile()) {
                f.original = stage + QStringLiteral("/Replaced/%1").arg(done);
                if (!KeepAside(f.real, f.original)) {
                    f.original.clear();
                    break;
                }
            }
            QString why;
            if (!CopyFileReplacing(f.staged, f.target, &why)) {
                LogReprojection(LOG_ERROR, QStringLiteral("[Project] [%1] could not be replaced: %2.").arg(f.target, why));
                f.original.clear();   // the file itself is still there
                break;
            }
        }
        if (done < staged.size()) {
            LogReprojection(LOG_ERROR, QStringLiteral("[Project] Failed to replace [%1]; the replaced files are put back.")
                                           .arg(staged[done].target));
            for (std::size_t i = done; i-- > 0;) {
                if (staged[i].original.isEmpty())
                    QFile::remove(staged[i].real);   // a new file: nothing was there
                else
                    putBack(staged[i]);
            }
            ok = false;
        }
    }
    if (!ok) {
        install(old);
        if (!notPutBack.isEmpty()) {
            // The stage folder holds originals that are not back in place: it stays.
            message = QStringLiteral("Failed to convert project. The converted files could not be written into the project "
                                     "folder, and %1 original file(s) could not be put back: %2. Put them back by hand.")
                          .arg(notPutBack.size())
                          .arg(notPutBack.join(QStringLiteral("; ")));
            LogReprojection(LOG_ERROR, QStringLiteral("[Project] ") + message);
            return -1;
        }
        QDir(stage).removeRecursively();
        message = QStringLiteral("Failed to convert project. The converted files could not be written into the project "
                                 "folder. Nothing has been changed.");
        return -1;
    }
    QDir(stage).removeRecursively();
    LogReprojection(LOG_SUCCESS, QStringLiteral("[Project] Converted %1 position(s) of project [%2].").arg(m_positions).arg(path));

    // The whole project is read again from its converted files; nothing of the old one in memory
    // may be written over them.
    doc->SetModifiedFlag(false);
    for (CSounding* s : m_app->soundings->Elements())
        s->modified = false;
    if (m_app->rawDataFiles)
        for (CRawDataFile* f : m_app->rawDataFiles->Files())
            f->SetModified(false);
    if (!doc->OnOpenDocument(path)) {
        message = QStringLiteral("The project was converted but could not be opened again. Please open it again.");
        return -1;
    }
    return 0;
}
