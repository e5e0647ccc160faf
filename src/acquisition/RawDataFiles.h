#pragma once
// The raw data files of the open project, in the order they were added: the files of the
// project's RawData folder, every recording and every imported file. Names new recording files,
// loads a folder, finds, saves and deletes files and answers extent and selection questions.
// Owns its files (the files on disk stay when the collection goes).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CRawDataFile;
struct CRawDataDrawContext;

class CRawDataFiles {
public:
    CRawDataFiles();
    virtual ~CRawDataFiles();

    CRawDataFiles(const CRawDataFiles&) = delete;
    CRawDataFiles& operator=(const CRawDataFiles&) = delete;

    // A new recording file in <project folder>/RawData/ named "RAW%05ld" with the first number
    // from 1 to 10000 that neither a file of the collection nor a RAW or BIN file on disk (in
    // RawData, Backups or a rescue folder, CRawDataRescue) has taken; its time zone is the system's ("<bias in minutes> \"<standard name>\""). It joins
    // the collection; nothing is written. Null when every number is taken or no project is open.
    CRawDataFile* NewFile();
    // The same in a given project folder.
    CRawDataFile* NewFile(const QString& projectFolder);
    // The path <project folder>/RawData/RAW%05ld with the first number from 1 to 10000 for which
    // 'taken' says no and neither that RAW file nor its BIN file (nor a whole-file writer's temporary
    // of either) is on disk, in RawData nor in
    // Backups or a rescue folder of the project; empty when none is
    // left. NewFile asks it with the files of the collection.
    static QString FreeFilePath(const QString& projectFolder,
                                const std::function<bool(const QString& name, const QString& path)>& taken);
    // A new file (outside any collection) under the first path FreeFilePath gives that no other
    // new file of this program holds: a recording and an import that run at once (the import on
    // a worker, with the names of the collection as they were when it started) never take one
    // name. The file holds its path until it is destroyed; by then it is on disk or given up.
    // Null when no name is free. Any thread.
    static std::unique_ptr<CRawDataFile> ClaimNewFile(const QString& projectFolder,
                                                      const std::function<bool(const QString& name, const QString& path)>& taken);
    // Lets a path held by ClaimNewFile go (the file's destructor does it).
    static void ReleaseFilePath(const QString& path);

    // Adds a file for every non-folder entry "RAW*" of the folder (which ends with "/") but what
    // a writer left (IsWholeFileLeftover). With
    // the read flag the contents are loaded and a file that cannot be read is left out (and
    // logged); without it the files are added empty and modified.
    void LoadFolder(const QString& folder, bool read);

    // Appends a file (owned from then on); null is ignored.
    void Add(CRawDataFile* file);
    // Puts the file (owned from then on) at the place of 'old', which is destroyed; appends it
    // when 'old' is not in the list. A null file is ignored.
    void Replace(CRawDataFile* old, CRawDataFile* file);

    CRawDataFile* FindByName(const QString& name) const;
    CRawDataFile* GetLast() const;
    // True for the very object or a file with the same name or path.
    bool Contains(const CRawDataFile* file) const;
    // Removes the file's RAW, BIN and edited files from disk, takes it out of the list and
    // destroys it. A file whose RAW file cannot be deleted stays in the list as it was. True when
    // everything was deleted; otherwise the failure is logged and its text (the file, the
    // system's reason and what stays) is in why.
    bool DeleteFile(CRawDataFile* file, QString* why = nullptr);
    // Takes the file out of the list and destroys it; nothing on disk is touched.
    void Remove(CRawDataFile* file);
    // Destroys every file. With the flag each file is first deleted from disk as DeleteFile
    // does: those that cannot be deleted stay in the list, and the text of every failure is
    // appended to failures.
    void RemoveAll(bool deleteFromDisk, QStringList* failures = nullptr);
    // Saves every modified file to its own path. 0, or -1 when any save failed (each failure is
    // logged by the file). A file without records that was never written is left for later.
    int SaveModified();
    // Selects that file and no other (null clears the selection).
    void SetSelected(const CRawDataFile* file);
    // Widens the bounds by the grid coordinates (both non-zero) of the position records with
    // bit 0x2 of every visible file, when the collection is visible. Walks each file with its
    // cursor.
    void GetExtent(double& minEasting, double& minNorthing, double& maxEasting, double& maxNorthing);

    // Draws every file (nothing while the collection is hidden).
    void DrawAll(const CRawDataDrawContext& context);

    // The current time zone as a raw data file stores it.
    static QString CurrentTimeZone();

    const std::vector<CRawDataFile*>& Files() const { return m_files; }
    std::size_t GetCount() const { return m_files.size(); }

    std::uint8_t visible = 1;

private:
    std::vector<CRawDataFile*> m_files;
};
