#pragma once
// The project file (".bvp"): one XML file in the project folder with everything of a project that
// is not kept in files of its own. A byte copy of the last complete file is kept in the folder's
// Backups sub-folder and loading falls back to it when the file itself cannot be read.
//
// One CFileProject serves one Load, Save or SaveCollection. It works on the application's objects
// registered with SetProjectObjects().
#include <QSet>
#include <QString>
#include <cstdint>

#include "foundation/FileSax.h"
#include "geodesy/CoordSys.h"
#include "project/MapLayerList.h"
#include "project/ProjectOptions.h"

class CArea;
class CAreas;
class CCfg;
class CComment;
class CComments;
class CProjectCollection;
class CRoute;
class CRoutes;
class CSection;
class CSections;
class CSoundings;
class CTitleBlockCell;
class CTitleBlockCells;
class CViewPort;
class CWaypoint;
class CWaypoints;

// The open project's objects, owned by the application.
struct SProjectObjects {
    IMapLayerList* layers = nullptr;
    IColorSetList* colorSets = nullptr;
    CComments* comments = nullptr;
    CWaypoints* waypoints = nullptr;
    CRoutes* routes = nullptr;
    CAreas* areas = nullptr;
    CSections* sections = nullptr;
    CTitleBlockCells* cells = nullptr;
    IProjectOptions* options = nullptr;
    uint8_t* rawFilesVisible = nullptr;  // the visible flag of the raw data file list
    CSoundings* soundings = nullptr;
    CViewPort* viewPort = nullptr;
    CCfg* cfg = nullptr;
};

// Registers the application's objects (copied; null unregisters).
void SetProjectObjects(const SProjectObjects* objects);
const SProjectObjects& GetProjectObjects();

class CFileProject : public CFileSax {
public:
    CFileProject();
    ~CFileProject() override;

    // Reads the project file. When it cannot be read (incomplete, malformed, refused content such as
    // an entity expansion beyond the reader's limit) and its backup is complete and parses, a whole
    // copy of the damaged file is kept beside it ("<file>.damaged", ".damaged.2", ... past earlier
    // copies), the backup replaces it and is read, and the user is told why and where the copy is;
    // what the damaged file gave first is taken out of the lists. Without a whole copy nothing is
    // restored and the damaged file stays. 0 when read without error; -1 when nothing was loaded
    // (reported with both files' faults) or the application's objects are missing.
    int Load(const QString& path);
    // Writes the open project through a temporary file that replaces the file only once complete,
    // then copies it into Backups. 0 on success; -1 (reported) when it cannot be written.
    int Save(const QString& path);
    // Writes a project assembled in a collection (no title block cells). -1 without a collection,
    // without the application's objects or when it cannot be written.
    int SaveCollection(const QString& path, CProjectCollection* collection);

    // True when the file exists, is not empty and holds the project end tag.
    static bool IsComplete(const QString& path);
    // <folder>/Backups/<file name>.
    static QString GetBackupPath(const QString& path);

    bool BindCollections();
    // The path under which a map file named in the project is opened: an absolute path itself
    // when it exists; a relative one (a bare file name too) taken against the project's folder
    // ("../Charts/x.shp" beside the project as well), else against its Maps folder; else the same
    // file name in the project's Maps, Matrices or SideScan folder or in
    // Maps/ENC_ROOT/<name without extension>. When none exists: an absolute entry as written, a
    // relative one taken against the project's folder. Never a path relative to the working folder.
    void ResolveFolders(const QString& path, QString& result) const;

protected:
    void OnStartElementView(QStringView name, const CSaxAttributeViews& attributes) override;
    void OnEndElementView(QStringView name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    enum class EState {
        Idle, Options, View, Projection, Layer, Comment, Waypoint, Route, Boundary, Section, Profile,
        SoundingFolder, RawDataFolder, Cell
    };

    // Parses the file into the bound objects; 0 when it was read without error.
    int Read(const QString& file);
    // Takes out of the bound objects what a read that failed part-way gave them: the lists are
    // emptied, the flags and the options are set back to what they were before.
    struct SBeforeRead;
    void UndoRead(const SBeforeRead& before);
    void ApplyView();
    int Write(const QString& path, CProjectCollection* collection);
    void WriteBody(CProjectCollection* collection);
    void WriteProjection();
    void WriteOptions(const SProjectOptions& o);
    void WriteView();
    void WriteColorSets(const IColorSetList& sets);
    void WriteLayers(const IMapLayerList& layers);
    void WriteComments(const CComments& comments, bool visible);
    void WriteWaypoints(const CWaypoints& waypoints);
    void WriteRoutes(const CRoutes& routes);
    void WriteAreas(const CAreas& areas);
    void WriteSections(const CSections& sections);
    void WriteCells(const CTitleBlockCells& cells);
    void WriteFolders();
    void ClearPending();

    QString m_projectPath;
    QString m_parseError;   // the first parse error of the last Read, empty when none
    int m_parseErrorCode = 0;
    QString m_element;
    SProjectObjects m_objects;
    bool m_bound = false;

    SMapLayerRecord* m_layer = nullptr;
    CComment* m_comment = nullptr;
    CWaypoint* m_waypoint = nullptr;
    CRoute* m_route = nullptr;
    CArea* m_area = nullptr;
    CSection* m_section = nullptr;
    CTitleBlockCell* m_cell = nullptr;

    SColorSetRecord m_colorSet;
    SColorRange m_range;
    CCoordSys m_projection;
    SProjectOptions m_options;
    bool m_optionsRead = false;

    double m_minX = 0.0, m_minY = 0.0, m_maxX = 0.0, m_maxY = 0.0, m_delX = 0.0, m_delY = 0.0;
    double m_skew = 0.0;
    // The names in the waypoint list and in the route being read, so that adding a waypoint
    // does not search the list.
    QSet<QString> m_waypointNames;
    bool m_waypointNamesFilled = false;
    QSet<QString> m_routePointNames;
    bool m_viewRead = false;
    EState m_state = EState::Idle;
};
