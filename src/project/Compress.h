#pragma once
// Packs files and folder trees into a ZIP, tar (restricted pax) or ISO 9660 archive with entry
// names relative to a base folder. An archive can also be opened for reading, but nothing is
// extracted. At most one archive is open per object.
#include <QString>

struct archive;

class CCompress {
public:
    enum { kModeWrite = 1, kModeRead = 2 };
    enum { kFormatZip = 1, kFormatTar = 2, kFormatIso9660 = 3 };

    CCompress() = default;
    virtual ~CCompress();
    CCompress(const CCompress&) = delete;
    CCompress& operator=(const CCompress&) = delete;

    // 0 when the archive is open; -1 otherwise. Opening while another archive is open closes that
    // one and fails.
    int Open(const QString& path, int mode, int format);
    // Entry names are file paths with this folder removed from their start.
    void SetBaseFolder(const QString& folder);
    // 0 when the file was stored as one regular entry (permissions 0644, its exact size); -1 otherwise.
    int AddFile(const QString& path);
    // Adds every file of the folder and, when recursive is 1, of all its sub-folders (in name
    // order). 0 when every file was stored; -1 when one failed (the others are still stored).
    int AddFolder(const QString& folder, int recursive);
    // Closes and frees the open archive. 0, or -1 when finishing the archive failed.
    int Close();
    void StoreError();

    QString GetLastError() const { return m_lastError; }
    QString GetBaseFolder() const { return m_baseFolder; }
    bool IsOpen() const { return m_archive != nullptr; }

private:
    QString m_lastError;
    QString m_baseFolder;
    struct archive* m_archive = nullptr;
    int m_mode = 0;
};
