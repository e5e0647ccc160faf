/*
 * Copies selected parts of the open project into a new project folder and writes a project file
 * for them. The constructor lists the project's objects in a tree of ten categories, and the check
 * marks there are the only record of the selection. CloneProject() validates the name, creates the
 * folders, puts clones of the checked objects into m_collection, copies the files of layers, raw
 * data and soundings, and saves the collection last. The tree holds addresses, file names and
 * indexes instead of owning objects, so each use goes back to the live lists. CopyFileInto()
 * tracks in m_copied which paths are taken and in m_failedCopies what went wrong.
 */
#include "shell/dialogs/DialogCloneProject.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/FileProject.h"
#include "project/MapFileCopy.h"
#include "project/ProjectCollection.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

namespace {

// The position of a name is its ECategory value: FillTree() creates the top-level items in this
// order, and SelectVisible() and CloneProject() index their own ten-element arrays the same way. A
// new or moved category has to change in all of them together.
const char* const kCategoryNames[] = {"Maps", "Matrices", "RawData", "Soundings", "Waypoints",
                                      "Comments", "Boundaries", "Sections", "Routes", "Colorsets"};
// A child names its object by the object's address and, for layers, by the layer's file; the
// object is looked up in the application's list again whenever the dialog needs it, as the lists
// may change while the dialog is open (a job adding a map replaces a layer of the same file).
constexpr int kObjectRole = Qt::UserRole;       // the object (address) of a child
// For objects found by address this is -1. Layers get their index as well, but are looked up by
// file.
constexpr int kIndexRole = Qt::UserRole + 1;    // the list index of a colour set
constexpr int kFileRole = Qt::UserRole + 2;     // the file of a layer

void LogClone(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), QStringLiteral("[Clone-Project] ") + text);
}

// The element of the list that the child names, null when it is no longer there.
template <class T> T* ObjectOf(const QTreeWidgetItem* item, const std::vector<T*>& elements)
{
    // The stored address is only compared with the elements now in the list and is not
    // dereferenced, so an object deleted while the dialog is open is not touched through the old
    // pointer.
    const auto address = item->data(0, kObjectRole).value<quintptr>();
    for (T* e : elements)
        if (reinterpret_cast<quintptr>(e) == address)
            return e;
    return nullptr;
}

// The index of the layer of the child's file in the list, -1 when it is no longer there.
int LayerIndexOf(const QTreeWidgetItem* item, const IMapLayerList& layers)
{
    // Searches for the file because a stored index would point at another layer once one before it
    // is removed. The comparison is exact, and the first of several layers with the same file is
    // the one returned.
    const QString file = item->data(0, kFileRole).toString();
    for (int i = 0; i < layers.GetLayerCount(); ++i)
        if (layers.GetLayer(i).file == file)
            return i;
    return -1;
}

// A route with all its waypoints, in order and with their own names, two of one name included.
CRoute* WholeCopy(const CRoute& route)
{
    // The caller owns the result; CloneProject() hands it straight to the route list of the
    // collection.
    auto* copy = new CRoute;
    copy->name = route.name;
    copy->description = route.description;
    copy->active = route.active;
    copy->visible = route.visible;
    // AddFromFile() creates the waypoint inside the copy, and the assignment then gives it the
    // values of the original. The route elements are walked in order, which is the order of the
    // new route.
    for (const CWaypoint* point : route.Elements())
        *copy->AddFromFile(point->name) = *point;
    return copy;
}

} // namespace

// Returns a reference to one function shared by all dialogs of this class, so assigning to it
// replaces the folder dialog that Browse opens. A replacement should return an empty string for a
// cancelled choice, as getExistingDirectory does.
std::function<QString(QWidget*, const QString&)>& CDialogCloneProject::FolderChooser()
{
    static std::function<QString(QWidget*, const QString&)> chooser = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Project Folder"), start);
    };
    return chooser;
}

QString CDialogCloneProject::DefaultName(const QString& base, const QString& folder)
{
    // Tries numbers upwards until no folder has that name: with "Bay (1)" and "Bay (2)" present
    // the result is "Bay (3)". The search ends at 99, and "Bay (99)" is then returned even if it
    // exists; CloneProject() refuses an existing folder anyway.
    long n = 1;
    QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    while (FolderExists(AppendBackslash(folder) + name) && n < 99)
        name = QStringLiteral("%1 (%2)").arg(base).arg(++n);
    return name;
}

CDialogCloneProject::CDialogCloneProject(CSurveyApp* app, QWidget* parent)
    : QDialog(parent), m_app(app), m_collection(std::make_unique<CProjectCollection>())
{
    setObjectName(QStringLiteral("CDialogCloneProject"));
    setWindowTitle(QStringLiteral("Clone Project"));

    auto* where = new QGroupBox(QStringLiteral("New project name and folder"), this);
    m_name = new QLineEdit(where);
    m_name->setObjectName(QStringLiteral("1024"));
    m_folder = new QLineEdit(where);
    m_folder->setObjectName(QStringLiteral("1078"));
    // The folder can change only through Browse, so the text comes from the start value or from a
    // chosen folder, not from typing.
    m_folder->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), where);
    browse->setObjectName(QStringLiteral("1097"));
    auto* grid = new QGridLayout(where);
    grid->addWidget(new QLabel(QStringLiteral("Project Name:"), where), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Project Folder:"), where), 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(browse, 1, 2);

    auto* items = new QGroupBox(QStringLiteral("Select which items will be copied into the newly created project."), this);
    m_tree = new QTreeWidget(items);
    m_tree->setObjectName(QStringLiteral("1363"));
    m_tree->setHeaderHidden(true);
    // Needed for customContextMenuRequested, which the tree emits only under this policy.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* all = new QPushButton(QStringLiteral("Select &All"), items);
    all->setObjectName(QStringLiteral("1332"));
    auto* none = new QPushButton(QStringLiteral("Select &None"), items);
    none->setObjectName(QStringLiteral("1174"));
    auto* visible = new QPushButton(QStringLiteral("Select &Visible"), items);
    visible->setObjectName(QStringLiteral("1166"));
    auto* side = new QVBoxLayout;
    side->addWidget(all);
    side->addWidget(none);
    side->addWidget(visible);
    side->addStretch();
    auto* itemsRow = new QHBoxLayout(items);
    itemsRow->addWidget(m_tree, 1);
    itemsRow->addLayout(side);

    auto* info = new QLabel(QStringLiteral("Use this option to create a new project which includes one or more elements of "
                                           "the old project, like maps, boundaries, sections, raw data, soundings or waypoints."),
                            this);
    info->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(info, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(items, 1);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, [this]() {
        const QString chosen = FolderChooser()(this, m_folder->text());
        // An empty result means the choice was cancelled, and the previous folder stays.
        if (!chosen.isEmpty())
            m_folder->setText(QDir::cleanPath(chosen));
    });
    connect(all, &QPushButton::clicked, this, &CDialogCloneProject::SelectAll);
    connect(none, &QPushButton::clicked, this, &CDialogCloneProject::SelectNone);
    connect(visible, &QPushButton::clicked, this, &CDialogCloneProject::SelectVisible);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CDialogCloneProject::OnContextMenu);
    // The dialog closes only when the clone was written. After a refused name or a failed save it
    // stays open, with the user's selection still in the tree.
    connect(ok, &QPushButton::clicked, this, [this]() {
        if (CloneProject())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const SProjectObjects& objects = GetProjectObjects();
    // Without project options the base name is empty, which gives " (1)" as the proposal.
    const QString base = objects.options ? objects.options->GetProjectOptions().name : QString();
    const QString documents = GetUserDocumentsFolder();
    m_name->setText(DefaultName(base, documents));
    FillTree();
    CreateUserDocumentsFolder();
    m_folder->setText(QDir::cleanPath(documents));
    // Has to follow FillTree(), which creates every child unchecked; by default the whole project
    // is cloned.
    SelectAll();
    resize(640, 560);
}

// Defined here because the unique_ptr needs the complete CProjectCollection to delete it, and
// ProjectCollection.h is included above.
CDialogCloneProject::~CDialogCloneProject() = default;

QTreeWidgetItem* CDialogCloneProject::Category(ECategory c) const
{
    return c < m_tree->topLevelItemCount() ? m_tree->topLevelItem(c) : nullptr;
}

void CDialogCloneProject::FillTree()
{
    m_tree->clear();
    const SProjectObjects& o = GetProjectObjects();
    // All lists or nothing: if one is missing the tree stays without categories. SelectVisible()
    // relies on this and takes ten top-level items as the sign that the lists were there.
    if (!m_app || !o.sections || !o.comments || !o.waypoints || !o.soundings || !o.layers || !o.areas ||
        !m_app->rawDataFiles || !o.colorSets || !o.routes)
        return;
    QTreeWidgetItem* categories[10];
    for (int c = 0; c < 10; ++c) {
        categories[c] = new QTreeWidgetItem(m_tree, {QString::fromLatin1(kCategoryNames[c])});
        // Not user-checkable and given no check state, so a category shows no box of its own; its
        // context menu switches the children instead.
        categories[c]->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Creates one selectable entry. Objects pass their address and -1, layers and colour sets pass
    // 0 and their index; layers add their file to the returned item.
    auto child = [](QTreeWidgetItem* parent, const QString& text, quintptr object, int index) {
        auto* item = new QTreeWidgetItem(parent, {text});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so one is set here even
        // though it is the unchecked one.
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kObjectRole, object);
        item->setData(0, kIndexRole, index);
        return item;
    };
    for (int i = 0; i < o.layers->GetLayerCount(); ++i) {
        // A layer that failed to load is not offered. Kind 3 goes under Matrices and every other
        // kind under Maps.
        const SMapLayerRecord layer = o.layers->GetLayer(i);
        if (!layer.loadFailed)
            child(categories[layer.kind == 3 ? Matrices : Maps], layer.name, 0, i)->setData(0, kFileRole, layer.file);
    }
    for (CRawDataFile* f : m_app->rawDataFiles->Files())
        child(categories[RawData], f->name, reinterpret_cast<quintptr>(f), -1);
    for (CSounding* s : o.soundings->Elements())
        child(categories[Soundings], s->name, reinterpret_cast<quintptr>(s), -1);
    for (CWaypoint* w : o.waypoints->Elements())
        child(categories[Waypoints], w->name, reinterpret_cast<quintptr>(w), -1);
    for (CComment* c : o.comments->Elements())
        child(categories[Comments], c->text, reinterpret_cast<quintptr>(c), -1);
    for (CArea* a : o.areas->Elements())
        child(categories[Boundaries], a->name, reinterpret_cast<quintptr>(a), -1);
    for (CSection* s : o.sections->Elements())
        child(categories[Sections], s->name, reinterpret_cast<quintptr>(s), -1);
    for (CRoute* r : o.routes->Elements())
        child(categories[Routes], r->name, reinterpret_cast<quintptr>(r), -1);
    // Colour sets have no address or file to go by, so their list index is what identifies them
    // later.
    for (int i = 0; i < o.colorSets->GetColorSetCount(); ++i)
        child(categories[Colorsets], o.colorSets->GetColorSet(i).name, 0, i);
    m_tree->expandAll();
}

void CDialogCloneProject::SetChildren(QTreeWidgetItem* category, bool checked)
{
    // Category() gives null when the tree is empty, so a null category is simply ignored.
    if (!category)
        return;
    for (int i = 0; i < category->childCount(); ++i)
        category->child(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CDialogCloneProject::SelectAll()
{
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c)
        SetChildren(m_tree->topLevelItem(c), true);
}

void CDialogCloneProject::SelectNone()
{
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c)
        SetChildren(m_tree->topLevelItem(c), false);
}

void CDialogCloneProject::SelectVisible()
{
    const SProjectObjects& o = GetProjectObjects();
    if (m_tree->topLevelItemCount() != 10 || !o.layers || !o.routes)
        return;
    // Clears everything first, because the loop skips a category whose whole list is hidden and
    // would otherwise leave its old check marks standing.
    SelectNone();
    // A null object, meaning one that has left its list, counts as not visible and ends up
    // unchecked.
    auto visibleOf = [](const auto* object) { return object && object->visible; };
    // Preset to shown, so a switch that GetSwitches() leaves untouched does not hide its category.
    std::uint8_t showMaps = 1, showGrids = 1, showSideScan = 1;
    o.layers->GetSwitches(showMaps, showGrids, showSideScan);
    // One entry per category, in ECategory order. An object is checked only if both its list and
    // the object itself are visible: a visible waypoint in a hidden waypoint list stays unchecked.
    // Colour sets have no visibility, hence the fixed true at the end.
    const bool listVisible[10] = {showMaps != 0, showGrids != 0, m_app->rawDataFiles->visible != 0, o.soundings->visible,
                                  o.waypoints->visible, o.comments->visible, o.areas->visible, o.sections->visible,
                                  o.routes->visible, true};
    for (int c = 0; c < 10; ++c) {
        if (!listVisible[c])
            continue;
        QTreeWidgetItem* category = m_tree->topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i) {
            QTreeWidgetItem* item = category->child(i);
            // Stays true for colour sets, which fall to the default case, so all of them are
            // selected.
            bool on = true;
            switch (c) {
            case Maps:
            case Matrices: {
                const int index = LayerIndexOf(item, *o.layers);
                on = index >= 0 && o.layers->GetLayer(index).visible;
                break;
            }
            case RawData: on = visibleOf(ObjectOf(item, m_app->rawDataFiles->Files())); break;
            case Soundings: on = visibleOf(ObjectOf(item, o.soundings->Elements())); break;
            case Waypoints: on = visibleOf(ObjectOf(item, o.waypoints->Elements())); break;
            case Comments: on = visibleOf(ObjectOf(item, o.comments->Elements())); break;
            case Boundaries: on = visibleOf(ObjectOf(item, o.areas->Elements())); break;
            case Sections: on = visibleOf(ObjectOf(item, o.sections->Elements())); break;
            case Routes: on = visibleOf(ObjectOf(item, o.routes->Elements())); break;
            default: break;
            }
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void CDialogCloneProject::OnContextMenu(const QPoint& at)
{
    QTreeWidgetItem* item = m_tree->itemAt(at);
    // A click on the empty area below the entries has no item and no menu.
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    if (item->parent())
        return;   // only the categories have the menu
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("CloneCategoryMenu"));
    QAction* all = menu.addAction(QStringLiteral("&Select All"));
    QAction* none = menu.addAction(QStringLiteral("&Select None"));
    // The position arrives in viewport coordinates, so the viewport does the mapping to the
    // screen. exec() returns null when the menu is dismissed, which matches neither action and
    // changes nothing.
    QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(at));
    if (chosen == all)
        SetChildren(item, true);
    else if (chosen == none)
        SetChildren(item, false);
}

// Copies a file into the folder under its own name, replacing a file there, except one this clone
// has already copied: a second file of the same name gets " (n)" added instead of overwriting it.
// A map brings its side files along under the name of its copy (no name of theirs may be taken
// either); those that could not be copied are logged and counted as failed copies.
bool CDialogCloneProject::CopyFileInto(const QString& source, const QString& folder, const char* what, QString& target,
                                       bool map)
{
    const QFileInfo info(source);
    const QString into = AppendBackslash(folder);
    // A map's name is taken when this clone has put there any file a reader of the map would look
    // for beside it (another map's projection or world file would be read as its own).
    QStringList made;
    // Collects the bare names of files this clone has put directly into the target folder. With
    // "/p/Maps/" as the folder, "/p/Maps/a.tif" gives "a.tif", while a path with a further slash
    // lies in a subfolder and is left out.
    if (map)
        for (const QString& file : m_copied)
            if (file.startsWith(into) && file.indexOf(QLatin1Char('/'), into.size()) < 0)
                made << file.mid(into.size());
    // Looks at the clone's own copies and not at the disk. A file that was there before is
    // therefore not a reason to rename; it is removed below.
    auto taken = [&](const QString& name) {
        if (m_copied.contains(into + name))
            return true;
        return map && !CMapFileCopy::NameIsFree(source, name, made);
    };
    QString name = info.fileName();
    // Numbering starts at 2, as the first file keeps its plain name: a second "line.a.xyz" becomes
    // "line.a (2).xyz" and a third "line.a (3).xyz". completeBaseName() keeps the inner dots, and
    // a file without a suffix gets no trailing dot.
    for (int n = 2; taken(name); ++n)
        name = info.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
               (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    target = into + name;
    LogClone(LOG_RAW, QStringLiteral("Copying %1 file: [%2] => [%3].").arg(QLatin1String(what), source, target));
    // QFile::copy() does not overwrite, so an existing file at the target has to go first.
    QFile::remove(target);
    QFile file(source);
    if (!file.copy(target)) {
        // A failed copy is counted and logged but does not stop the clone. Its name is not entered
        // in m_copied, so a later file may still use it. The false result tells the caller to
        // leave the layer out of the new project.
        LogClone(LOG_ERROR, QStringLiteral("Failed to copy %1 file: [%2], the system reported: [%3].")
                                .arg(QLatin1String(what), source, file.errorString()));
        ++m_failedCopies;
        return false;
    }
    m_copied.insert(target);
    if (!map)
        return true;
    // The names of the side files are reserved before they are copied, and stay reserved if
    // copying one fails, so that no later file in this folder takes a name belonging to this map.
    for (const CMapFileCopy::SSideFile& side : CMapFileCopy::SideFiles(source, name))
        m_copied.insert(into + side.copyName);
    QStringList uncopied;
    CMapFileCopy::CopySideFiles(source, target, &uncopied);
    for (const QString& file : uncopied)
        LogClone(LOG_ERROR, QStringLiteral("Failed to copy a file of the %1 [%2]: %3.").arg(QLatin1String(what), source, file));
    // Each side file that was not copied counts as one failure, yet the result is true: the map
    // itself is in place and its layer can be added.
    m_failedCopies += static_cast<int>(uncopied.size());
    return true;
}

bool CDialogCloneProject::CloneProject()
{
    // Counted per attempt, since a refused or failed attempt leaves the dialog open for another
    // one.
    m_failedCopies = 0;
    const QString name = m_name->text().trimmed();
    const QString folder = m_folder->text().trimmed();
    if (name.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("In order to clone this project you have to supply a valid project name."));
        return false;
    }
    if (folder.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("In order to clone this project you have to select an existing folder."));
        return false;
    }
    // The name becomes one folder name: nothing that leads elsewhere.
    const QString newFolder = AppendBackslash(AppendBackslash(folder) + name);
    const bool nameAllowed = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                             name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
    // The checks run left to right, so a name that is not allowed never reaches the disk. mkdir()
    // creates a single level only, which means the chosen project folder must already exist, and
    // it must not yet contain the new name.
    if (!nameAllowed || QFileInfo::exists(newFolder) || !QDir().mkdir(newFolder)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The folder for the new project could not be created. Make sure it doesn't exist or "
                                            "contains invalid characters for filenames."));
        return false;
    }
    if (!CreateProjectFolders(newFolder)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("One of the sub-folders for the new project failed to create. Please make sure the "
                                            "software has given enough access rights to write at this location."));
        return false;
    }
    // The file carries the project's name inside the folder of the same name: "Bay (1)" gives "Bay
    // (1)/Bay (1).bvp".
    const QString projectFile = newFolder + name + QStringLiteral(".bvp");
    const SProjectObjects& o = GetProjectObjects();
    CProjectCollection& c = *m_collection;
    if (o.options) {
        // Works on a copy of the options, so the new name goes into the clone while the open
        // project keeps its own.
        SProjectOptions options = o.options->GetProjectOptions();
        options.name = name;
        c.options.SetProjectOptions(options);
    }

    // Sorts the checked children by category once, so that the blocks below can take the
    // categories in their own order. The bound of 10 protects the array; an empty tree leaves all
    // the lists empty and still produces a project.
    std::vector<QTreeWidgetItem*> checked[10];
    for (int k = 0; k < m_tree->topLevelItemCount() && k < 10; ++k) {
        QTreeWidgetItem* category = m_tree->topLevelItem(k);
        for (int i = 0; i < category->childCount(); ++i)
            if (category->child(i)->checkState(0) == Qt::Checked)
                checked[k].push_back(category->child(i));
    }
    // Each checked object is looked up again: one that has left its list meanwhile is not copied.
    for (QTreeWidgetItem* item : checked[Sections])
        if (CSection* section = o.sections ? ObjectOf(item, o.sections->Elements()) : nullptr)
            c.sections.Add(section->Clone());
    for (QTreeWidgetItem* item : checked[Boundaries])
        if (CArea* area = o.areas ? ObjectOf(item, o.areas->Elements()) : nullptr)
            c.areas.Add(area->Clone());
    // Waypoints of the same name are all kept, the later ones renamed.
    for (QTreeWidgetItem* item : checked[Waypoints])
        if (CWaypoint* waypoint = o.waypoints ? ObjectOf(item, o.waypoints->Elements()) : nullptr) {
            // The collection owns the clone only if it accepts it; on a false result ownership
            // stays here and the clone is deleted.
            CWaypoint* copy = waypoint->Clone();
            if (!c.waypoints.AddRenamingDuplicate(copy))
                delete copy;
        }
    for (QTreeWidgetItem* item : checked[Comments]) {
        CComment* comment = o.comments ? ObjectOf(item, o.comments->Elements()) : nullptr;
        if (!comment)
            continue;
        CComment* copy = comment->Clone();
        c.comments.Add(copy);
        // The list is asked whether it took the clone, as Add() may leave it out; a clone that is
        // not in the list still belongs to this code and is deleted.
        if (!c.comments.Contains(copy))
            delete copy;
    }
    // Routes whole: every waypoint in its order under its own name.
    if (o.routes)
        c.routes.visible = o.routes->visible;
    for (QTreeWidgetItem* item : checked[Routes])
        if (CRoute* route = o.routes ? ObjectOf(item, o.routes->Elements()) : nullptr)
            c.routes.Add(WholeCopy(*route));
    for (QTreeWidgetItem* item : checked[Colorsets]) {
        // The index dates from when the tree was filled, so it is checked against the present
        // count before use.
        const int index = item->data(0, kIndexRole).toInt();
        if (o.colorSets && index >= 0 && index < o.colorSets->GetColorSetCount())
            c.colorSets.AddColorSet(o.colorSets->GetColorSet(index));
    }

    // Adds a layer record that points at the copied file instead of the original. The collection
    // keeps one layer per name: an earlier one of the same name is erased and the new one goes to
    // the end. The loop must stop after erase(), which invalidates its iterator.
    auto addLayer = [&](const SMapLayerRecord& source, const QString& target) {
        SMapLayerRecord copy = source;
        copy.file = target;
        for (auto it = c.layers.layers.begin(); it != c.layers.layers.end(); ++it)
            if (it->name == copy.name) {
                c.layers.layers.erase(it);
                break;
            }
        c.layers.layers.push_back(copy);
    };
    LogClone(LOG_RAW, QStringLiteral("Copying vector and raster maps..."));
    for (QTreeWidgetItem* item : checked[Maps]) {
        const int index = o.layers ? LayerIndexOf(item, *o.layers) : -1;
        if (index < 0)
            continue;
        const SMapLayerRecord layer = o.layers->GetLayer(index);
        // Only vector maps (1) and raster maps (2) are copied from this category; any other kind
        // listed under Maps is passed over.
        if (layer.kind != 1 && layer.kind != 2)
            continue;
        const char* what = layer.kind == 1 ? "vector map" : "raster map";
        QString target;
        // The true argument marks the file as a map, which brings its side files along and applies
        // the stricter name check. The layer is added only after its file has arrived, so the new
        // project does not refer to a file that failed to copy.
        if (CopyFileInto(layer.file, newFolder + QStringLiteral("Maps"), what, target, true))
            addLayer(layer, target);
    }
    LogClone(LOG_SUCCESS, QStringLiteral("Finished copying maps."));

    LogClone(LOG_RAW, QStringLiteral("Copying matrix files to new project folder: [%1]...").arg(newFolder + QStringLiteral("Matrices")));
    for (QTreeWidgetItem* item : checked[Matrices]) {
        const int index = o.layers ? LayerIndexOf(item, *o.layers) : -1;
        if (index < 0)
            continue;
        const SMapLayerRecord layer = o.layers->GetLayer(index);
        QString target;
        // target may differ from the original file name if two matrices share one, so the record
        // has to take the path that CopyFileInto() returns.
        if (CopyFileInto(layer.file, newFolder + QStringLiteral("Matrices"), "matrix", target))
            addLayer(layer, target);
    }
    LogClone(LOG_SUCCESS, QStringLiteral("Finished copying matrices."));

    LogClone(LOG_RAW, QStringLiteral("Copying raw data files to new project folder: [%1]...").arg(newFolder + QStringLiteral("RawData")));
    for (QTreeWidgetItem* item : checked[RawData]) {
        QString target;
        // Raw data files are copied to the folder only; unlike layers they get no entry in the
        // collection here.
        if (CRawDataFile* file = m_app && m_app->rawDataFiles ? ObjectOf(item, m_app->rawDataFiles->Files()) : nullptr)
            CopyFileInto(file->path, newFolder + QStringLiteral("RawData"), "raw data", target);
    }
    LogClone(LOG_SUCCESS, QStringLiteral("Finished copying raw data files."));

    LogClone(LOG_RAW, QStringLiteral("Copying sounding files to new project folder: [%1]...").arg(newFolder + QStringLiteral("Soundings")));
    for (QTreeWidgetItem* item : checked[Soundings]) {
        QString target;
        // The same applies to soundings: the file goes into its folder, and target is not used
        // afterwards.
        if (CSounding* sounding = o.soundings ? ObjectOf(item, o.soundings->Elements()) : nullptr)
            CopyFileInto(sounding->path, newFolder + QStringLiteral("Soundings"), "sounding", target);
    }
    LogClone(LOG_SUCCESS, QStringLiteral("Finished copying sounding files."));

    LogClone(LOG_RAW, QStringLiteral("Writing new project file: [%1]...").arg(projectFile));
    // Saving comes after all copying because the layer records need their final paths. A result
    // other than 0 is a failure; m_clonedPath then stays as it was and the dialog remains open.
    if (CFileProject().SaveCollection(projectFile, &c) != 0)
        return false;
    m_clonedPath = projectFile;
    QString question = QStringLiteral("Successfully cloned the current project. Do you want to open the newly created project now ?");
    // Failed copies do not undo the clone: the project file is written already, so the question
    // only states how many files are lacking and points to the log.
    if (m_failedCopies > 0)
        question = QStringLiteral("The current project was cloned, but %1 file(s) could not be copied (see the log). "
                                  "Do you want to open the newly created project now ?").arg(m_failedCopies);
    // No is preselected, and opening also needs an application with a document. This comes last
    // because the objects read above belong to the project now open, and nothing here uses them
    // afterwards. Either answer counts as a successful clone.
    if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
            QMessageBox::Yes &&
        m_app && m_app->GetDocument())
        m_app->GetDocument()->OpenDocument(projectFile);
    return true;
}
