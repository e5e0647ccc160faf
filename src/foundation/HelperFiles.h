#pragma once
// Helper library: where the system keeps its data, the project folder, file and path tests, the
// registry stand-in and the application profile (doubles, window placement), opening a text file
// and starting a companion program.
//
// Paths use "/" as separator. Every folder getter returns the folder with a final "/" and never
// creates it; only CreateUserDocumentsFolder and CreateProjectFolders create folders.
// Widget helpers (window placement of a widget, folder picker, dpi, toolbar and image-encoder
// look-ups) are in ui/WindowHelpers.h.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Data folders below the product's common data folder (bvplatform::CommonDataFolder()).

QString GetColorsFolder();      // colour sets
QString GetConfigFolder();      // config.xml and its backup
QString GetDatabaseFolder();    // the geodesy database
QString GetGeoDatabasePath();   // <Database>/geo.db (a file: no final "/")
QString GetFlagsFolder();       // country flag pictures
QString GetGeoidsFolder();      // geoid grids
QString GetGridsFolder();       // correction grids
QString GetNadconFolder();      // NADCON shift grids
QString GetNtv2Folder();        // NTv2 shift grids
QString GetPresLibFolder();     // chart presentation library catalogues
QString GetTempFolder();        // downloads and intermediate files
QString GetTemplatesFolder();   // section profile templates
QString GetTidesFolder();       // saved tide predictions
QString GetTracingFolder();     // trace files
QString GetVesselFolder();      // vessel shape files

// ---------------------------------------------------------------------------------------------
// User folders

// <documents>/Bathovista/
QString GetUserDocumentsFolder();
// Creates that folder; true when it was created (false when it already exists or cannot be made).
bool CreateUserDocumentsFolder();
// <documents>/Bathovista/Demo/demo.bvp, the sample project.
QString GetDemoProjectPath();

// ---------------------------------------------------------------------------------------------
// Program root

// <program root>/Plugins/ ("Plugins/" when no program root is known).
QString GetPluginsFolder();

// The companion program <program root>/Program/<fileName>.
QString GetCompanionProgramPath(const QString& fileName);

// Starts a companion program from the program root's Program folder, detached, with the arguments
// as a vector (never through a shell). False when the program file is missing or cannot be
// started; the caller reports it.
bool StartCompanionProgram(const QString& fileName, const QStringList& arguments = {});

// ---------------------------------------------------------------------------------------------
// Project folder

// Creates the thirteen sub-folders of a project folder (RawData, Modified, Soundings, Logs,
// Matrices, Tides, Maps, Draft, Velocity, Reports, Exports, Backups, SideScan) where missing.
// True when all of them exist afterwards; a failure does not stop the remaining ones.
bool CreateProjectFolders(const QString& folder);

// The folder the open project writes (AppServices().ActiveProjectFolder(): the folder of the
// project file the document's path reaches, without a final "/"); with no open project, the
// folder of the fallback path (the whole fallback when it has no "/" past its first character);
// empty when neither is available.
// Call from the user-interface thread.
QString GetProjectFolder(const QString& fallback = QString());

// <project folder>/<sub-folder>/ (see GetProjectFolder for the fallback).
QString GetProjectBackupsFolder(const QString& fallback = QString());
QString GetProjectExportsFolder(const QString& fallback = QString());
QString GetProjectMapsFolder(const QString& fallback = QString());
QString GetProjectMatricesFolder(const QString& fallback = QString());
QString GetProjectRawDataFolder(const QString& fallback = QString());
QString GetProjectReportsFolder(const QString& fallback = QString());
QString GetProjectSideScanFolder(const QString& fallback = QString());

// ---------------------------------------------------------------------------------------------
// Paths and file names

// Appends "/" to a non-empty path that does not end with one. The first form changes the path in
// place and returns it.
QString& AppendBackslash(QString& path);
QString AppendBackslash(const QString& path);

// The text after the last "/" (the path unchanged when it has none).
QString StripFolder(const QString& path);

// Appends "." and the lower-cased extension (given without point) unless the lower-cased file name
// already contains it. Changes the path in place and returns it.
QString& EnsureFileExtension(QString& path, const QString& extension);
QString EnsureFileExtension(const QString& path, const QString& extension);

// Replaces the old extension (given, or the file name's text from its last point) by the new one:
// the old one is searched in the file name in lower case and then in upper case and every
// occurrence there is replaced; a file name ending in a bare point takes the new extension. A path
// with the old extension only in mixed case, or without a point in its file name, stays unchanged.
// Folder names are never changed. Changes the path in place and returns it.
QString& ChangeFileExtension(QString& path, const QString& newExtension, const QString& oldExtension = QString());
QString ChangeFileExtension(const QString& path, const QString& newExtension, const QString& oldExtension = QString());
// The file of the same name with another extension, beside the file: the file name's text from
// its last point replaced by the extension, or the extension added to a name without a point
// ("RAW00001" gives "RAW00001.bvs", never the path itself). Folder names are never changed.
QString SiblingWithExtension(const QString& path, const QString& extension);

// True when the text after the last point of the file name equals (ignoring case) an entry of the
// ";"-separated list. An empty list matches every path; a file name without a point matches none.
bool HasExtensionInList(const QString& path, const QString& list);

// False for an empty name, "." or "..", or one containing a control character or any of
// " * / : < > ? \ |.
bool IsValidFileName(const QString& name);

// File extension of a map-layer format code (1 "shp", 2 "dxf", 3 "tif", 4 "kap", 5 "jpg", 6 "gif",
// 7 "png", 8 "bmp", 9 "osm", 10 "e00", 11 "dgn", 12 "asc", 14 "000", 24 "mos"), with a leading
// point when asked; other codes give only the point or an empty text.
QString GetMapFileExtension(int code, bool withDot);

// Creates a new empty file with a unique name beginning with "gnc" in the system's temporary folder
// (created exclusively, so no other process can take the name) and puts its path into out. On
// failure out is left as it was and the result is false.
bool CreateTempFileName(QString& out);

// ---------------------------------------------------------------------------------------------
// File tests

// True when the path names an existing entry (file or folder) or a wildcard pattern (* and ?)
// matches at least one entry of its folder.
bool FileExists(const QString& path);
// True when the path exists and is a folder.
bool FolderExists(const QString& path);
// An existing file: true when it can be opened for appending (nothing is written). A missing file:
// true when it can be created (it is removed again). False for an empty path.
bool IsFileWritable(const QString& path);
// Size in bytes of a regular file; 0 when it is missing, not a regular file or cannot be opened.
std::uint64_t GetFileSizeByName(const QString& path);
// Deletes the file at path (a link itself, never what it leads to). True when it is gone, also
// when it was never there (or the path is empty); false with the system's reason in why ("Is a
// directory", "Permission denied") when it is still there.
bool RemoveFile(const QString& path, QString* why = nullptr);

// ---------------------------------------------------------------------------------------------
// Registry stand-in
//
// A root and a key path "SOFTWARE\<Maker>\<Product>[\<key>...]" name the INI settings of that
// maker and product in the system scope (HKEY_LOCAL_MACHINE) or the user scope
// (HKEY_CURRENT_USER); further key names are groups inside it. "ProgramRoot" of
// "SOFTWARE\Tervaloquine\Bathovista" is the value the program root is read from.

enum HKEY_ROOT : int {
    HKEY_CURRENT_USER = 1,
    HKEY_LOCAL_MACHINE = 2,
};

// Reads a text value; true with the value in out, false with out = default when the key or value
// is missing or longer than 259 characters.
bool GetRegistryString(HKEY_ROOT root, const QString& subKey, const QString& valueName,
                       const QString& def, QString& out);
// Deletes a key with all its sub-keys and values; true when the key is gone (also when it never
// existed).
bool DeleteRegistryKey(HKEY_ROOT root, const QString& subKey);
bool DeleteRegistryTree(HKEY_ROOT root, const QString& subKey);

// ---------------------------------------------------------------------------------------------
// Application profile (bvplatform::CProfile): doubles and window placements as binary entries

// The 44-byte window placement record stored in the profile.
struct WINDOWPLACEMENT {
    std::uint32_t length = 44;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 1;     // 1 normal, 2 minimised, 3 maximised
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition;         // frame rectangle in the normal (not maximised) state
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the stored placement record has 44 bytes");

enum : std::uint32_t {
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
};

// out = default, then the stored value when the entry holds exactly 8 bytes. True when the entry
// exists.
bool GetProfileDouble(const QString& section, const QString& entry, double& out, double def);
bool WriteProfileDouble(const QString& section, const QString& entry, double value);

// Copies the entry into out when it holds exactly 44 bytes; true when the entry exists.
bool GetProfileWindowPlacement(const QString& section, const QString& entry, WINDOWPLACEMENT& out);
bool WriteProfileWindowPlacement(const QString& section, const QString& entry, const WINDOWPLACEMENT& placement);

// ---------------------------------------------------------------------------------------------
// Shell

// Opens a text file in the desktop's text viewer. False for a missing or empty path or when no
// viewer could be started, with the reason in why; callers tell it with the file.
bool OpenInNotepad(const QString& path, QString* why = nullptr);
