/*
 * Turns foreign survey files into raw data files of a project. Run takes the selected files in
 * turn: it claims a new raw data file, calls the reader registered for the format code, then
 * either keeps the result in the Outcome or deletes what was written. The readers parse, complete
 * the records through ConvertRecords and save. ImportFiles does this in the calling thread; Start
 * does it in another, and its outcome must then go to AdoptInto to reach the collection. Progress,
 * note, failure reason and extent are members, so one object carries one run at a time.
 */
#include "formats/RawDataImport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "acquisition/RawData.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataTide.h"
#include "formats/FileAsciiImport.h"
#include "formats/FileCee.h"
#include "formats/FileDSO.h"
#include "formats/FileHypack.h"
#include "formats/FileGSF.h"
#include "formats/FileKng.h"
#include "formats/FileLow.h"
#include "formats/FileReson.h"
#include "formats/FileOdc.h"
#include "formats/FileSonarsuiteClient.h"
#include "formats/FileNmea.h"
#include "formats/FileSegy.h"
#include "formats/FileSes.h"
#include "formats/FileXtf.h"
#include "formats/ImportFormat.h"
#include "foundation/AppServices.h"
#include "foundation/ImportProgressRecord.h"
#include "foundation/HelperText.h"
#include "foundation/UnitConverter.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"

namespace {

// Start value of the extent: the minimums begin at it and the maximums at its negative, so any
// real coordinate replaces them. HasExtent recognises an untouched extent by these exact values.
constexpr double kExtentStart = std::numeric_limits<double>::max();

// The readers by format code. The lock is needed because RegisterReader can be called while an
// import thread looks a reader up. The run is handed to a reader as an argument and not stored in
// the table, so one table serves all import objects.
struct ReaderTable {
    std::mutex lock;
    std::map<std::int32_t, CRawDataImport::Reader> readers;

    using Reader = CRawDataImport::Reader;
    ReaderTable()
    {
        readers[IMPORT_FORMAT_ASCII] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            return run.ImportAscii(path, file);
        };
        readers[IMPORT_FORMAT_NMEA] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            return run.ImportNmea(path, file);
        };
        readers[IMPORT_FORMAT_RAWDATA] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            return run.ImportRawDataFile(path, file);
        };
        readers[IMPORT_FORMAT_XTF] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            return run.ImportXtf(path, file);
        };
        readers[IMPORT_FORMAT_INNOMAR] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            return run.ImportSes(path, file);
        };
        readers[IMPORT_FORMAT_SEGY] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            return run.ImportSegy(path, file);
        };
        // HYPACK raw files hold WGS84 positions and values in metres.
        readers[IMPORT_FORMAT_HYPACK] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileHypack reader;
            CCoordSys system;
            // The conversion is reached only after a successful read. It adds map coordinates to
            // the WGS84 positions and brings lengths from metres (9001) to the map's vertical
            // unit, which must be done before saving.
            if (reader.Import(path, file, system) != 0 || run.ConvertRecords(file, 9001, run.MapVerticalUnit()) != 0)
                return -1;
            return run.SaveImported(file);
        };
        // Sounder recordings: the reader fills the file and its BIN twin, then the records are
        // completed and the file saved.
        const auto finish = [](CRawDataImport& run, CRawDataFile* file, int result) {
            // The read result is passed in instead of being tested by each reader, which lets a
            // reader set its note or reason first and leave the rest to this step. The lambdas
            // below capture it by value, since this local is gone once the constructor ends.
            if (result != 0 || run.ConvertRecords(file, 9001, run.MapVerticalUnit()) != 0)
                return -1;
            return run.SaveImported(file);
        };
        readers[IMPORT_FORMAT_CEE] = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileCee reader;
            if (reader.ImportLog(path, file) != 0)
                return -1;
            // A log without its echoes is imported; echoes that could not be written are not.
            if (reader.ImportEchoes(CFileCee::EchoPathOf(path), file) == -2)
                return -1;
            return finish(run, file, 0);
        };
        readers[IMPORT_FORMAT_KONGSBERG] = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileKng reader;
            const int read = reader.ImportRawData(path, file);
            // The reader writes no log: its window changes are told here, once for the file.
            LogWindowChanges(QStringLiteral("[Import]"), reader.WindowChanges(), QStringLiteral("echo records of [%1]").arg(path));
            run.SetImportNote(reader.Warning());
            return finish(run, file, read);
        };
        readers[IMPORT_FORMAT_ODOM] = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileDSO reader;
            const int read = reader.ImportRawData(path, file);
            // Set before the result is judged: Run shows the note beside an imported file, or adds
            // it to the refusal of a file that gave no record.
            run.SetImportNote(reader.Warning());
            return finish(run, file, read);
        };
        // Records passed over (damaged, or cut by the end of the file) are told in the closing
        // message as well as in the log.
        readers[IMPORT_FORMAT_RESON] = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileReson reader;
            const bool read = reader.ImportSingleBeam(path, file);
            run.SetImportNote(reader.Warning());
            if (!read)
                run.SetFailureReason(reader.Error());
            return finish(run, file, read ? 0 : -1);
        };
        readers[IMPORT_FORMAT_GSF] = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileGSF reader;
            const bool read = reader.ImportSingleBeam(path, file);
            run.SetImportNote(reader.Warning());
            return finish(run, file, read ? 0 : -1);
        };
        // Sonar logs: records sorted by time, completed, then the positions smoothed.
        readers[IMPORT_FORMAT_LOWRANCE] = [](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileLow reader;
            reader.settings = run.settings;
            // The chosen date is used only when the settings hold no start date and all three
            // parts are set. The change is made in the reader's own copy, so the settings of the
            // run stay as they were for the next file.
            if (reader.settings.startDate == 0 && run.dateYear > 0 && run.dateMonth > 0 && run.dateDay > 0) {
                std::tm day{};
                // tm counts years from 1900 and months from 0: 5 March 2024 is 124, 2, 5. With
                // tm_isdst at -1, mktime finds out itself whether summer time applies on that day,
                // so the result is local midnight in both halves of the year.
                day.tm_year = run.dateYear - 1900;
                day.tm_mon = run.dateMonth - 1;
                day.tm_mday = run.dateDay;
                day.tm_isdst = -1;
                const std::time_t midnight = std::mktime(&day);
                // -1 is how mktime reports a date it cannot represent; the start date then stays
                // 0.
                if (midnight != std::time_t(-1))
                    reader.settings.startDate = std::int64_t(midnight);
            }
            if (reader.ImportRawData(path, file) != 0)
                return -1;
            run.SetImportNote(reader.Warning());
            file->SortByTime();
            // With equal units only the map coordinates are filled in; depths keep the values the
            // reader gave them.
            if (run.ConvertRecords(file, 9001, 9001) != 0)
                return -1;
            CFileLow::MedianFilterPositions(file, 99);
            return run.SaveImported(file);
        };
        readers[IMPORT_FORMAT_KEB] = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileSonarsuiteClient reader;
            const int read = reader.ImportRawData(path, file);
            run.SetImportNote(reader.Warning());
            return finish(run, file, read);
        };
        // ODEC files: the records refused are told with the file.
        const auto odec = [finish](CRawDataImport& run, const QString& path, CRawDataFile* file, CFileOdc& reader) {
            // The reader comes in as its base class, so both ODEC readers share this path and
            // differ only in the object their lambda creates.
            const int read = reader.Import(path, file);
            run.SetImportNote(reader.refusals.Summary());
            return finish(run, file, read);
        };
        const Reader syqwest = [odec](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileOdcSyqwestSounder reader;
            return odec(run, path, file, reader);
        };
        readers[IMPORT_FORMAT_ODEC_SYQWEST] = syqwest;
        readers[IMPORT_FORMAT_ODEC_BATHY2010] = syqwest;
        readers[IMPORT_FORMAT_ODEC_STRATABOX] = [odec](CRawDataImport& run, const QString& path, CRawDataFile* file) {
            CFileOdcStrataBox reader;
            return odec(run, path, file, reader);
        };
    }
};

ReaderTable& Readers()
{
    // Built at the first call, and C++ makes other threads wait for that, so the constructor needs
    // no lock.
    static ReaderTable table;
    return table;
}

// Returns a copy, so the lock is free again before the reader runs: a long import does not hold up
// RegisterReader, and replacing an entry does not disturb a read under way. An unknown code gives
// an empty function, which must be tested before it is called.
CRawDataImport::Reader FindReader(std::int32_t code)
{
    ReaderTable& table = Readers();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto it = table.readers.find(code);
    return it == table.readers.end() ? CRawDataImport::Reader() : it->second;
}

} // namespace

// A progress object without callback or flag exists from the start, because the built-in readers
// use m_progress without a null test.
CRawDataImport::CRawDataImport() : m_progress(std::make_unique<CImportProgress>())
{
    minEasting = minNorthing = kExtentStart;
    maxEasting = maxNorthing = -kExtentStart;
}

CRawDataImport::~CRawDataImport() = default;

// An existing entry of that code is replaced, built-in ones included. An empty reader removes the
// entry, after which HasReader is false and Run fails each file of that format.
void CRawDataImport::RegisterReader(std::int32_t code, Reader reader)
{
    ReaderTable& table = Readers();
    std::lock_guard<std::mutex> guard(table.lock);
    if (reader)
        table.readers[code] = std::move(reader);
    else
        table.readers.erase(code);
}

bool CRawDataImport::HasReader(std::int32_t code)
{
    return static_cast<bool>(FindReader(code));
}

bool CRawDataImport::HasExtent() const
{
    // All four limits must have left their start values; one that has not means that no complete
    // position was taken in.
    return minEasting != kExtentStart && minNorthing != kExtentStart && maxEasting != -kExtentStart
        && maxNorthing != -kExtentStart;
}

bool CRawDataImport::Outcome::Clean() const
{
    // Notes count against a clean run even when no file failed, because Message returns early for
    // a clean run and would not list them.
    return started && failed == 0 && imported > 0 && !cancelled && notes.isEmpty();
}

// The text has three forms: nothing started, all clean, or the counts followed by one paragraph
// per file. The path lists and their texts belong together by index; a missing text is read as
// empty and does not go out of range.
QString CRawDataImport::Outcome::Message() const
{
    if (!started)
        return QStringLiteral("No file was imported.");
    QString text;
    if (Clean())
        return QStringLiteral("File(s) successfully imported as raw data file(s).");
    text = QStringLiteral("%1 file(s) imported as raw data file(s), %2 file(s) failed.").arg(imported).arg(failed);
    if (cancelled)
        text += QStringLiteral(" The import was cancelled.");
    for (qsizetype i = 0; i < notedPaths.size(); ++i)
        text += QStringLiteral("\n\n") + QFileInfo(notedPaths[i]).fileName() + QStringLiteral(" (imported): ") + notes.value(i);
    for (qsizetype i = 0; i < failedPaths.size(); ++i) {
        const QString reason = i < failedReasons.size() ? failedReasons[i] : QString();
        text += QStringLiteral("\n\n") + QFileInfo(failedPaths[i]).fileName() + QStringLiteral(": ") +
                (reason.isEmpty() ? QStringLiteral("the file could not be read; the Processing log tells why.") : reason);
    }
    return text;
}

namespace {

// "[XTF-Import] The selected ..." reads "The selected ..." in a message box.
QString WithoutLogTag(const QString& text)
{
    // The pattern is anchored to the start, so only the leading tag goes: "[Import] [a.xtf] is
    // cut" becomes "[a.xtf] is cut". Being static, it is compiled once.
    static const QRegularExpression tag(QStringLiteral("^\\[[^\\]]*\\]\\s*"));
    return QString(text).remove(tag);
}

} // namespace

// A reason set here takes precedence: Run looks at the logged errors only when it is empty.
void CRawDataImport::SetFailureReason(const QString& text)
{
    m_failureReason = WithoutLogTag(text);
}

void CRawDataImport::SetImportNote(const QString& text)
{
    m_importNote = WithoutLogTag(text);
}

// ---- settings

void CRawDataImport::LoadSettings(QSettings& store)
{
    store.beginGroup(QStringLiteral("Preferences/ImportRawData"));
    bool ok = false;
    // A missing or unreadable value leaves ok false and the field as it was, so the present values
    // act as defaults. The same holds for the numbers read by readInt.
    double draft = store.value(QStringLiteral("Draft")).toDouble(&ok);
    if (ok)
        settings.draft = draft;
    if (store.contains(QStringLiteral("Folder")))
        folder = store.value(QStringLiteral("Folder")).toString();
    const auto readInt = [&](const char* key, auto& field) {
        bool good = false;
        const qlonglong v = store.value(QLatin1String(key)).toLongLong(&good);
        // decltype of a reference parameter is a reference type; without remove_reference_t the
        // cast would not convert to the plain type of the field.
        if (good)
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    readInt("Format", formatCode);
    readInt("Filter", sentenceMask);
    readInt("DateDay", dateDay);
    readInt("DateMonth", dateMonth);
    readInt("DateYear", dateYear);
    store.endGroup();
}

void CRawDataImport::SaveSettings(QSettings& store) const
{
    store.beginGroup(QStringLiteral("Preferences/ImportRawData"));
    store.setValue(QStringLiteral("Draft"), settings.draft);
    store.setValue(QStringLiteral("Folder"), folder);
    // A negative code is not written, so the code stored earlier remains.
    if (formatCode >= 0)
        store.setValue(QStringLiteral("Format"), formatCode);
    // Stored as a signed number, so a mask with its top bit set appears negative in the settings;
    // readInt casts it back to the type of the field.
    store.setValue(QStringLiteral("Filter"), static_cast<qint32>(sentenceMask));
    store.setValue(QStringLiteral("DateDay"), dateDay);
    store.setValue(QStringLiteral("DateMonth"), dateMonth);
    store.setValue(QStringLiteral("DateYear"), dateYear);
    store.endGroup();
}

// ---- runs

CRawDataImport::Outcome CRawDataImport::ImportFiles(CRawDataFiles* files, const QString& projectFolder)
{
    // The default outcome has started false, which Message words as no file imported.
    if (!files) {
        Outcome none;
        return none;
    }
    QStringList taken;
    // Names and paths both go in, since the test for a free name in Run compares each of them.
    for (const CRawDataFile* f : files->Files())
        taken << f->name << f->path;
    // Read once before the run and handed to the readers by MapVerticalUnit. The 9001 used without
    // a cfg only fills the field: ConvertRecords refuses to work without one.
    m_mapVerticalUnit = cfg ? cfg->GetVerticalUnits() : 9001;
    Outcome outcome = Run(projectFolder, taken);
    // Moves the files out of the outcome, so the caller gets back counts and texts but an empty
    // file list.
    AdoptInto(files, outcome);
    return outcome;
}

// The names are gathered here, in the calling thread, so the import thread works on its own copy
// and does not touch the collection. The caller takes the outcome from the future and passes it to
// AdoptInto; until then the outcome owns the new files.
std::future<CRawDataImport::Outcome> CRawDataImport::Start(const CRawDataFiles* files, const QString& projectFolder)
{
    QStringList taken;
    if (files)
        for (const CRawDataFile* f : files->Files())
            taken << f->name << f->path;
    m_mapVerticalUnit = cfg ? cfg->GetVerticalUnits() : 9001;
    // The task uses this object through its pointer, so the object must live until the run ends.
    // Destroying the future waits for that, because it comes from std::async. The onText and
    // onProgress callbacks are then called in the import thread.
    return std::async(std::launch::async, [this, projectFolder, taken] { return Run(projectFolder, taken); });
}

void CRawDataImport::AdoptInto(CRawDataFiles* files, Outcome& outcome)
{
    if (!files)
        return;
    // release() hands ownership to the collection and leaves null pointers behind, which the clear
    // below removes. Without a collection the outcome keeps its files.
    for (auto& file : outcome.files)
        files->Add(file.release());
    outcome.files.clear();
}

CRawDataImport::Outcome CRawDataImport::Run(const QString& projectFolder, const QStringList& taken)
{
    Outcome outcome;
    // A cancel left over from an earlier run must not stop this one.
    m_cancel.store(false);
    minEasting = minNorthing = kExtentStart;
    maxEasting = maxNorthing = -kExtentStart;
    if (projectFolder.isEmpty() || selectedFiles.isEmpty())
        return outcome;
    outcome.started = true;
    // Looked up once, so all files of a run get the same reader. A missing one is not an early
    // return: each file is then listed as failed with that reason.
    const Reader reader = FindReader(formatCode);
    // Names claimed in this run. These files join the collection only after it, so the names taken
    // at the start do not hold them.
    QStringList used;
    const int count = static_cast<int>(selectedFiles.size());
    for (int index = 0; index < count; ++index) {
        const QString& source = selectedFiles[index];
        // An empty entry is passed over without counting as imported or failed.
        if (source.isEmpty())
            continue;
        if (m_cancel.load()) {
            outcome.cancelled = true;
            break;
        }
        // The name is held against a recording that starts while the import runs: the names of
        // the collection were taken when the import started.
        std::unique_ptr<CRawDataFile> file = CRawDataFiles::ClaimNewFile(projectFolder, [&](const QString& name, const QString& p) {
            return taken.contains(name) || taken.contains(p) || used.contains(name);
        });
        if (!file) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[Import] No free raw data file name for [%s]", qUtf8Printable(source));
            ++outcome.failed;
            outcome.failedPaths << source;
            outcome.failedReasons << QStringLiteral("no free raw data file name is left in the project.");
            continue;
        }
        file->comment = QFileInfo(source).fileName();
        used << file->name;
        if (onText)
            onText(QString::asprintf("Importing file '%s', please wait...", qUtf8Printable(source)).left(255));

        // Share of the files before this one. Half way through the third of four files the
        // callback gets 2/4 + 0.5/4 = 0.625.
        const double base = static_cast<double>(index) / count;
        // The file's row in the progress window, moved on at each whole percent.
        const QString job = QFileInfo(source).fileName();
        PostImportProgress(job, QStringLiteral("Importing raw data"), 0, 0);
        // Held by a shared pointer because a std::function can be copied: all copies then count on
        // the same number.
        auto shownPercent = std::make_shared<int>(0);
        m_progress = std::make_unique<CImportProgress>(
            [this, base, count, job, shownPercent](double fraction) {
                // Stops at 99 even for a fraction of 1, since 100 is posted with the completed
                // state once the outcome of the file is known.
                const int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 99);
                if (percent > *shownPercent) {
                    *shownPercent = percent;
                    PostImportProgress(job, QString(), 0, static_cast<uint16_t>(percent));
                }
                // Without a callback the read goes on; a false from it makes Report return false
                // to the reader.
                return !onProgress || onProgress(base + fraction / count);
            },
            &m_cancel);
        // Counts as failed until a reader says otherwise, which covers the case of no reader. The
        // two texts below are cleared for each file so that none is shown with the next one.
        int result = -1;
        m_failureReason.clear();
        m_importNote.clear();
        if (!reader) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[Import] No reader for format %d: [%s] is not imported",
                      static_cast<int>(formatCode), qUtf8Printable(source));
            m_failureReason = QStringLiteral("No reader for the chosen format (%1) is installed.").arg(formatCode);
        } else {
            // The error that ended the read, the last the reader logged, is why the file failed
            // when it gave no reason of its own (the errors before it are of records it read past).
            CLastLogError told;
            result = reader(*this, source, file.get());
            // The reason is sought in order: the one the reader set, the last error it logged,
            // then what opening the source shows. A later step fills it only while it is still
            // empty.
            if (result != 0 && m_failureReason.isEmpty())
                m_failureReason = WithoutLogTag(told.Text());
            // A reader that fails in silence: what can be told of the file itself.
            if (result != 0 && m_failureReason.isEmpty()) {
                QFile in(source);
                if (!in.open(QIODevice::ReadOnly))
                    m_failureReason = QStringLiteral("The file could not be opened: %1.").arg(in.errorString());
                else if (in.size() == 0)
                    m_failureReason = QStringLiteral("The file is empty; nothing was added to the project.");
            }
        }
        // A cancel outweighs the result: a file read to its end is deleted too if the run was
        // cancelled meanwhile.
        const bool cancelled = m_progress->Cancelled() || m_cancel.load();
        // A file that gave no record (a recording of headers only, a log of nothing the reader
        // takes) is no import: it is refused with what the reader said of it, and its empty raw
        // data file goes.
        const bool unsaved = result != 0 && !file->SaveError().isEmpty();
        if (!cancelled && file->GetRecordCount() == 0 && (result == 0 || unsaved)) {
            result = -1;
            m_failureReason = QStringLiteral("The file holds no record; nothing was added to the project.");
            // The note follows a full stop here, so its first letter is made a capital.
            if (!m_importNote.isEmpty())
                m_failureReason += QLatin1Char(' ') + m_importNote.left(1).toUpper() + m_importNote.mid(1);
            m_importNote.clear();
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[Import] [%s]: %s", qUtf8Printable(source),
                      qUtf8Printable(m_failureReason));
        } else if (unsaved) {
            m_failureReason = QStringLiteral("The raw data file %1 could not be saved: %2.").arg(file->name, file->SaveError());
        }
        // A result of 0 is not enough: the raw data file must also be on disk, otherwise it is
        // handled as failed.
        if (result == 0 && !cancelled && QFileInfo::exists(file->path)) {
            file->GetGridExtent(minEasting, minNorthing, maxEasting, maxNorthing);
            file->SortByTime();
            // ConvertRecords marks the file as changed. The mark is taken off after the sort, so
            // the file enters the collection as unchanged.
            file->SetModified(false);
            // The pointer is null from here on, so the extent, the sort and the mark have to come
            // first.
            outcome.files.push_back(std::move(file));
            ++outcome.imported;
            if (!m_importNote.isEmpty()) {
                outcome.notedPaths << source;
                outcome.notes << m_importNote;
            }
            PostImportProgress(job, QStringLiteral("Imported"), ImportProgressRecord::kCompleted, 100);
        } else {
            PostImportProgress(job, cancelled ? QStringLiteral("Cancelled") : QStringLiteral("Failed"),
                               ImportProgressRecord::kCompleted, 100);
            // Nothing of a failed or cancelled file stays on disk; what cannot be deleted is told,
            // since the project would list it when it opens next.
            if (QString why; !file->DeleteFiles(&why) || !why.isEmpty())
                WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[Import] What was written of [%s]: %s.",
                          qUtf8Printable(source), qUtf8Printable(why));
            // The cancelled file is not counted as failed, and the files after it are not touched.
            // Those imported before it stay in the outcome and are adopted.
            if (cancelled) {
                outcome.cancelled = true;
                break;
            }
            ++outcome.failed;
            outcome.failedPaths << source;
            outcome.failedReasons << m_failureReason;
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[Import] The file [%s] could not be imported",
                      qUtf8Printable(source));
        }
        // Whole files done: after the first of four this is 0.25. A false sets the flag, which the
        // next turn of the loop finds and reports as cancelled; after the last file there is no
        // next turn, so the finished run is not marked.
        if (onProgress && !onProgress(static_cast<double>(index + 1) / count))
            m_cancel.store(true);
    }
    // Drops the callback tied to the last file, so a reader called outside a run neither reports
    // into that file's row nor sees the cancel flag.
    m_progress = std::make_unique<CImportProgress>();
    return outcome;
}

// ---- completion

std::int32_t CRawDataImport::MapVerticalUnit() const
{
    return m_mapVerticalUnit;
}

// Completes the records in place: positions with latitude and longitude (bit 0x1) get map
// coordinates and bit 0x2, and lengths go from one unit to the other. Lengths are scaled anew at
// each call with different units, so a file must pass through once: 10 m becomes 32.81 in feet,
// and a second pass would scale it again.
int CRawDataImport::ConvertRecords(CRawDataFile* file, std::int32_t fromUnit, std::int32_t toUnit)
{
    if (!file || !cfg)
        return -1;
    const CUnitConverter* units = cfg->GetUnitConverter();
    // A converter is needed only for differing units. Both refusals come before the loop, so a -1
    // leaves the records as they were.
    if (fromUnit != toUnit && !units)
        return -1;
    const CUnitConversion convert = fromUnit != toUnit ? units->Resolve(fromUnit, toUnit) : CUnitConversion();
    for (CRawData* r : file->records) {
        if (r->type == RAWDATA_POSITION) {
            auto* p = static_cast<CRawDataPosition*>(r);
            if (p->flags & 0x1) {
                double northing = 0.0, easting = 0.0;
                // A position that cannot be projected is no failure: it keeps its geographic
                // values and its flags, and the loop goes on.
                if (cfg->WGS84ToMap(p->latitude, p->longitude, northing, easting) == 0) {
                    p->northing = northing;
                    p->easting = easting;
                    p->flags |= 0x2;
                }
            }
        }
        // With equal units nothing is left to do for the record, so the empty conversion made
        // above is not applied.
        if (fromUnit == toUnit)
            continue;
        switch (r->type) {
        case RAWDATA_POSITION: {
            auto* p = static_cast<CRawDataPosition*>(r);
            // The flag bits say which fields hold values, and only those are converted: 0x4 for
            // the heights here, 0x1 and 0x2 for the two depths, 0x1 for the heave. A tide has no
            // such test.
            if (p->flags & 0x4) {
                p->ellipsoidHeight = convert.Apply(p->ellipsoidHeight);
                p->mslHeight = convert.Apply(p->mslHeight);
                p->geoidSeparation = convert.Apply(p->geoidSeparation);
            }
            break;
        }
        case RAWDATA_DEPTH: {
            auto* d = static_cast<CRawDataDepth*>(r);
            if (d->flags & 0x1)
                d->depthLo = convert.Apply(d->depthLo);
            if (d->flags & 0x2)
                d->depthHi = convert.Apply(d->depthHi);
            break;
        }
        case RAWDATA_MOTION: {
            auto* m = static_cast<CRawDataMotion*>(r);
            if (m->flags & 0x1)
                m->heave = convert.Apply(m->heave);
            break;
        }
        case RAWDATA_TIDE: {
            auto* t = static_cast<CRawDataTide*>(r);
            t->tide = convert.Apply(t->tide);
            break;
        }
        default:
            break;
        }
    }
    file->SetModified(true);
    return 0;
}

int CRawDataImport::SaveImported(CRawDataFile* file)
{
    if (!file)
        return -1;
    // A file without records is not saved: the run refuses it with what the reader said (a
    // reader that saves itself meets the same refusal through the file's save error).
    if (file->GetRecordCount() == 0)
        return 0;
    // On failure Run takes the text from the file's SaveError, so no reason is set here.
    return file->Save();
}

// ---- built-in readers

int CRawDataImport::ImportAscii(const QString& path, CRawDataFile* file)
{
    CFileAsciiImport reader;
    reader.settings = settings;
    // Lends the run's progress object to the reader, which lets a cancel end the read; the run
    // owns it and it outlives this local reader.
    reader.SetProgress(m_progress.get());
    if (!reader.Import(path, file)) {
        SetFailureReason(reader.Error());
        return -1;
    }
    // Lines refused while others gave points: the file is imported and the closing message says
    // how many lines were left out and why.
    SetImportNote(reader.Refusals().ImportedInPart(static_cast<int>(reader.Points().size())));
    // A cancelled read goes back before anything is saved. The units are equal, so depths are not
    // scaled and only positions gain map coordinates.
    if (m_progress->Cancelled() || ConvertRecords(file, 9001, 9001) != 0)
        return -1;
    return SaveImported(file);
}

int CRawDataImport::ImportNmea(const QString& path, CRawDataFile* file)
{
    CFileNmea reader;
    reader.SetSentenceMask(sentenceMask);
    // Some NMEA sentences, GGA among them, give a time of day without a date, so the chosen day
    // has to be set before the read.
    reader.SetDate(dateDay, dateMonth, dateYear);
    reader.SetDraft(settings.draft);
    reader.SetProgress(m_progress.get());
    if (reader.ImportRawData(path, file) != 0)
        return -1;
    // A file without a line in the form of a sentence is no NMEA log (a sonar recording, any
    // binary file): refused as such, whatever its bytes hold.
    // A log whose lines hold their sentences after other text (a logger's time stamps) is one,
    // but not of the form this import reads: told so.
    if (reader.Sentences() == 0 && QFileInfo(path).size() > 0) {
        const QString afterText = reader.AfterOtherTextNote();
        const QString why = afterText.isEmpty()
            ? QStringLiteral("holds no NMEA sentence: it is no NMEA log.")
            : QStringLiteral("holds no line that begins with an NMEA sentence: %1.").arg(afterText);
        SetFailureReason(QStringLiteral("The file ") + why);
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[NMEA-Import] [%s] %s", qUtf8Printable(path),
                  qUtf8Printable(why));
        return -1;
    }
    // Sentences refused (damaged, or with a field that does not read) and a log that gave
    // positions and no depth are told with the file; a log that gave no record at all is refused
    // by the run, with them as the reason.
    SetImportNote(reader.Note());
    // Returns before the conversion, which would fail without a cfg and so hide the real reason;
    // Run turns an empty file with result 0 into a refusal that carries the note.
    if (file->GetRecordCount() == 0)
        return 0;
    if (ConvertRecords(file, 9001, MapVerticalUnit()) != 0)
        return -1;
    return SaveImported(file);
}

// Positions read in the import's grid system become geographic ones, which the completion turns
// into map coordinates; -1 when one cannot be converted.
int CRawDataImport::GridPositionsToGeographic(CRawDataFile* file)
{
    if (!file)
        return -1;
    for (CRawData* r : file->records) {
        // Only positions with grid values (0x2) and no geographic ones (0x1) are converted; one
        // that has both keeps its latitude and longitude.
        if (!r || r->type != RAWDATA_POSITION || !(r->flags & 0x2) || (r->flags & 0x1))
            continue;
        auto* p = static_cast<CRawDataPosition*>(r);
        // One failure ends the import of the whole file. Positions before it are already changed,
        // which does no harm because Run deletes the file.
        if (!cfg || cfg->CoordSysToWGS84(p->northing, p->easting, p->latitude, p->longitude, coordSys) != 0) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[Import] A position (%.3f, %.3f) could not be converted from the chosen coordinate system",
                      p->easting, p->northing);
            return -1;
        }
        // The northing and easting still belong to the import's system, so their bit is cleared
        // until ConvertRecords has written map coordinates. Flags 0x6 become 0x5 here and 0x7
        // there; if that projection fails, the old numbers are not marked as map coordinates.
        p->flags = static_cast<WORD>((p->flags & ~0x2) | 0x1);
    }
    return 0;
}

int CRawDataImport::ImportXtf(const QString& path, CRawDataFile* file)
{
    CFileXtf reader;
    // A gridId other than 0 means that a grid system was chosen for the coordinates in the file,
    // and the reader is told so.
    if (reader.ImportSubBottom(path, file, coordSys.gridId != 0) != 0) {
        SetFailureReason(reader.Error());
        return -1;
    }
    // The order matters: ConvertRecords starts from latitude and longitude, so grid positions must
    // have been made geographic before it, and the file is saved last.
    if (GridPositionsToGeographic(file) != 0 || ConvertRecords(file, 9001, MapVerticalUnit()) != 0)
        return -1;
    return SaveImported(file);
}

int CRawDataImport::ImportSes(const QString& path, CRawDataFile* file)
{
    CFileSes reader;
    if (reader.Import(path, file) != 0) {
        SetFailureReason(reader.Error());
        return -1;
    }
    // The blocks of a file that ends inside one are kept; the closing message tells it.
    SetImportNote(reader.Warning());
    // Positions that are already geographic pass the first step unchanged, so no choice between
    // the two kinds is needed here.
    if (GridPositionsToGeographic(file) != 0 || ConvertRecords(file, 9001, MapVerticalUnit()) != 0)
        return -1;
    return SaveImported(file);
}

int CRawDataImport::ImportSegy(const QString& path, CRawDataFile* file)
{
    CFileSeg reader;
    // Must be set before Import, as the reader takes it from its member and not from an argument.
    reader.gridSystem = coordSys.gridId != 0;
    if (reader.Import(path, file) != 0) {
        SetFailureReason(reader.Error());
        return -1;
    }
    // The traces of a file that ends inside one are kept; the closing message tells it.
    SetImportNote(reader.Warning());
    if (GridPositionsToGeographic(file) != 0 || ConvertRecords(file, 9001, MapVerticalUnit()) != 0)
        return -1;
    return SaveImported(file);
}

int CRawDataImport::ImportRawDataFile(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    // Echo twins sit beside the raw data files and are copied with them, never imported; only
    // the file name decides (folders such as "BINARY" do not).
    if (QFileInfo(path).fileName().contains(QLatin1String("BIN"))) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[Import] [%s] is an echo file, not a raw data file",
                  qUtf8Printable(path));
        return -1;
    }
    CRawDataFile source;
    if (source.Load(&path) != 0)
        return -1;
    // Copies are added because the source file object and its records end with this method; a
    // record whose Clone gives null is left out.
    for (const CRawData* r : source.records)
        if (CRawData* copy = r->Clone())
            file->AddRecord(copy);
    // Starts from the unit of the source file and not from metres: between two projects in the
    // same unit no length is scaled. Positions are projected again from latitude and longitude,
    // which moves them to the map system of this project.
    if (ConvertRecords(file, source.verticalUnit, MapVerticalUnit()) != 0)
        return -1;
    const QString sourceBin = CRawDataFile::BinPathOf(path);
    // A source without an echo twin is imported with its records alone.
    if (QFileInfo::exists(sourceBin)) {
        const QString targetBin = CRawDataFile::BinPathOf(file->path);
        QString why;
        // The twin is copied before the save, so a failed copy ends the import with no raw data
        // file saved without its echoes.
        if (!CopyFileReplacing(sourceBin, targetBin, &why)) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "[Import] The echo file [%s] could not be copied to [%s] (%s); a file that was there is left as it was",
                      qUtf8Printable(sourceBin), qUtf8Printable(targetBin), qUtf8Printable(why));
            return -1;
        }
    }
    return SaveImported(file);
}
