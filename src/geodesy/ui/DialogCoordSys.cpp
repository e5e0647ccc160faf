/*
 * Lets the user pick a coordinate system from the geodetic database, and add, edit, delete, import
 * or export one on the way. The constructor reads the shortcut sets from the profile and the
 * countries from the database; RebuildTree then queries the grids again after each change of
 * search text, shortcuts or records and replaces all the items. Each row carries its grid number,
 * 0 for a folder, and the commands work on the tree's current row. OnOK loads the chosen grid into
 * the caller's record and writes the shortcut sets back to the profile.
 */
#include "geodesy/ui/DialogCoordSys.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/GDALSpatialRef.h"
#include "geodesy/ui/DialogCoordSystem.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/FailureBox.h"
#include "foundation/WriteFailure.h"
#include "geodesy/ui/DialogImages.h"
#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("Preferences\\CoordSys");
// The position is the root's identity: FillGrids, RootIndexOf, the context menu and OnDelete all
// test these indexes, and the picture number is the index plus one. A new order here must be
// carried through to all of them.
const char* const kRootNames[4] = {"Recently Used", "Favorites", "User Defined", "Sorted By Area"};

} // namespace

CDialogCoordSys::CDialogCoordSys(CCoordSys* target, QWidget* parent, CCfg* cfg)
    : QDialog(parent), m_target(target), m_cfg(cfg)
{
    setWindowTitle(QStringLiteral("Select Coordinate System"));
    setObjectName(QStringLiteral("CDialogCoordSys"));

    auto* layout = new QVBoxLayout(this);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    QMenu* importMenu = file->addMenu(QStringLiteral("&Import Coord System..."));
    QMenu* exportMenu = file->addMenu(QStringLiteral("&Export Coord System..."));
    // The number stored with each action is what OnImport and OnExport receive, and ExchangeType
    // turns it into a format. XML has no case of its own there: 33718 and 33719 both fall to its
    // default.
    const std::pair<int, const char*> imports[] = {{33714, "From WKT..."}, {33715, "From PROJ4..."}, {33719, "From XML..."}};
    const std::pair<int, const char*> exports[] = {{33716, "To WKT..."}, {33717, "To PROJ4..."}, {33718, "To XML..."}};
    for (const auto& [id, text] : imports)
        importMenu->addAction(QString::fromLatin1(text))->setData(id);
    for (const auto& [id, text] : exports)
        exportMenu->addAction(QString::fromLatin1(text))->setData(id);
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    QAction* addNew = edit->addAction(QStringLiteral("Add New..."));
    addNew->setData(33720);
    connect(addNew, &QAction::triggered, this, &CDialogCoordSys::OnAdd);
    // Each action is connected once, here. The same menu later serves the tool button too, so
    // connecting it again there would run the command twice for one click.
    for (QAction* a : importMenu->actions())
        connect(a, &QAction::triggered, this, [this, a]() { OnImport(a->data().toInt()); });
    for (QAction* a : exportMenu->actions())
        connect(a, &QAction::triggered, this, [this, a]() { OnExport(a->data().toInt()); });

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("1607"));
    m_search->setPlaceholderText(
        QStringLiteral("<Enter a coordinate system name, area or code to start searching...>"));
    layout->addWidget(m_search);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("1363"));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setUniformRowHeights(true);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    // With the default policy a context menu event that the tree does not handle passes on to its
    // parent, which is how it reaches contextMenuEvent of the dialog.
    m_tree->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_tree->setMinimumSize(420, 360);
    layout->addWidget(m_tree);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(DialogButtonImage(756), QStringLiteral("Add..."), this);
    m_add->setObjectName(QStringLiteral("1027"));
    m_modify = new QPushButton(DialogButtonImage(755), QStringLiteral("Modify..."), this);
    m_modify->setObjectName(QStringLiteral("1042"));
    m_import = new QToolButton(this);
    m_import->setObjectName(QStringLiteral("1386"));
    m_import->setText(QStringLiteral("Import..."));
    m_import->setIcon(DialogButtonImage(754));
    m_import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_import->setPopupMode(QToolButton::MenuButtonPopup);
    // setMenu does not take ownership: the menu stays with the menu bar's File menu, and both
    // places show the same actions.
    m_import->setMenu(importMenu);
    m_export = new QToolButton(this);
    m_export->setObjectName(QStringLiteral("1387"));
    m_export->setText(QStringLiteral("Export..."));
    m_export->setIcon(DialogButtonImage(754));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_export->setPopupMode(QToolButton::MenuButtonPopup);
    m_export->setMenu(exportMenu);
    for (QWidget* w : std::initializer_list<QWidget*>{m_add, m_modify, m_import, m_export})
        buttons->addWidget(w);
    // The drop-down buttons offer their commands also when their main part is clicked.
    connect(m_import, &QToolButton::clicked, m_import, &QToolButton::showMenu);
    connect(m_export, &QToolButton::clicked, m_export, &QToolButton::showMenu);
    connect(m_add, &QPushButton::clicked, this, &CDialogCoordSys::OnAdd);
    connect(m_modify, &QPushButton::clicked, this, [this]() { OnModify(false); });
    buttons->addStretch();
    m_ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    // Enter pressed in the search field triggers the default button, so it ends the dialog through
    // OnOK.
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CDialogCoordSys::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { OnOK(); });
    connect(m_search, &QLineEdit::textChanged, this, &CDialogCoordSys::OnSearchChanged);

    // The order matters: FillGrids, called from RebuildTree, looks into both shortcut sets and the
    // country table. With an empty country table no grid would find a parent, and all of them
    // would land at the top level.
    LoadShortcuts();
    LoadCountries();
    RebuildTree();
}

CDialogCoordSys::~CDialogCoordSys() = default;

// Names the authority by number range: 4326 gets "(EPSG:4326)", 102100 gets "(ESRI:102100)" and
// 131071 gets "(USER:131071)". Numbers in the gaps, 32768 to 101999 and 104000 to 131070, keep the
// bare name. The label is also what the search compares with.
QString CDialogCoordSys::GridLabel(std::int32_t grid, const QString& name)
{
    if (grid < 32768)
        return name + QStringLiteral(" (EPSG:%1)").arg(grid);
    if (grid >= 102000 && grid <= 103999)
        return name + QStringLiteral(" (ESRI:%1)").arg(grid);
    if (grid >= 131071)
        return name + QStringLiteral(" (USER:%1)").arg(grid);
    return name;
}

// The set gives ascending numbers without duplicates, each followed by a space: 28992 and 4326
// become "4326 28992 ". ParseList skips the empty part after the last space.
QString CDialogCoordSys::FormatList(const std::set<std::int32_t>& numbers)
{
    QString text;
    for (std::int32_t n : numbers)
        text += QString::number(n) + QLatin1Char(' ');
    return text;
}

// Reads back what FormatList wrote, and tolerates stray text: "28992 abc 4326 28992" gives 4326
// and 28992. The 0 that stands for a bad token is erased at the end, because 0 marks a folder in
// the tree and must never count as a shortcut.
std::set<std::int32_t> CDialogCoordSys::ParseList(const QString& text)
{
    std::set<std::int32_t> numbers;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const long n = token.toLong(&ok, 10);
        // A token that is no number reads as 0, which names no grid.
        numbers.insert(ok ? static_cast<std::int32_t>(n) : 0);
    }
    numbers.erase(0);
    return numbers;
}

void CDialogCoordSys::LoadShortcuts()
{
    m_favourites = ParseList(bvplatform::CProfile::GetString(kSection, QStringLiteral("Favorites")));
    m_recents = ParseList(bvplatform::CProfile::GetString(kSection, QStringLiteral("Recents")));
}

void CDialogCoordSys::SaveShortcuts() const
{
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Favorites"), FormatList(m_favourites));
    bvplatform::CProfile::WriteString(kSection, QStringLiteral("Recents"), FormatList(m_recents));
    bvplatform::CProfile::Flush();
}

void CDialogCoordSys::LoadCountries()
{
    m_countries.clear();
    if (!m_cfg)
        return;
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) != 0)
        return;
    for (int rc = db.QueryA("SELECT * FROM tblCountries"); rc == 1; rc = db.NextRow()) {
        Country c;
        db.GetFieldInt("numId", c.id);
        db.GetFieldInt("numParent", c.parent);
        db.GetFieldString("strCountry", c.name);
        m_countries.emplace(c.id, c);   // the first row of a number wins
    }
    db.Close();
    db.Unload();
}

// The image number runs from 1 to 6 and is used unchecked as an index. Without a parent the new
// item belongs to nobody until the caller puts it into the tree, as RebuildTree does with the
// roots and the extra top-level rows.
QTreeWidgetItem* CDialogCoordSys::NewItem(QTreeWidgetItem* parent, const QString& text, int image, std::int32_t grid)
{
    // The six pictures are drawn once; a rebuild hands out shared copies.
    static const QIcon images[6] = {CoordSysTreeImage(1), CoordSysTreeImage(2), CoordSysTreeImage(3),
                                    CoordSysTreeImage(4), CoordSysTreeImage(5), CoordSysTreeImage(6)};
    auto* item = new QTreeWidgetItem(QStringList(text));
    item->setIcon(0, images[image - 1]);
    item->setData(0, GridRole, grid);
    item->setData(0, ImageRole, image);
    if (parent)
        parent->addChild(item);
    return item;
}

void CDialogCoordSys::RebuildTree()
{
    m_tree->setUpdatesEnabled(false);
    // This deletes every item, so m_roots, m_extraTopLevel and the item pointers of the countries
    // are stale from here on. The roots are replaced below and FillGrids resets the countries
    // before it uses them.
    m_tree->clear();
    m_extraTopLevel.clear();
    // The tree is built detached and handed over in one step: adding thousands of items to a
    // shown tree one by one costs a model update each.
    for (int i = 0; i < 4; ++i)
        m_roots[i] = NewItem(nullptr, QString::fromLatin1(kRootNames[i]), i + 1, 0);
    FillGrids();
    QList<QTreeWidgetItem*> top(m_roots, m_roots + 4);
    top += m_extraTopLevel;
    m_tree->addTopLevelItems(top);

    // Filtering starts at three characters but the area branch opens at four. Typing "net"
    // shortens the list and leaves it closed; "neth" also opens the countries that still hold
    // grids.
    const bool open = m_searchText.size() >= 4;
    // Expanding works only on items that are already in a tree widget, so this has to follow
    // addTopLevelItems.
    for (int i = 0; i < 3; ++i)
        m_roots[i]->setExpanded(true);
    m_roots[3]->setExpanded(open);
    if (open) {
        for (auto& [id, c] : m_countries)
            if (c.item && c.item->childCount() > 0)
                c.item->setExpanded(true);
    }
    m_tree->scrollToItem(m_roots[0]);
    m_tree->setUpdatesEnabled(true);
}

void CDialogCoordSys::FillGrids()
{
    // The pointers refer to items of the previous tree. GetCountryItem takes a non-null pointer as
    // a finished item, so one left over would attach grids to deleted memory.
    for (auto& [id, c] : m_countries)
        c.item = nullptr;
    if (!m_cfg)
        return;
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) != 0)
        return;
    const bool filter = m_searchText.size() >= 3;
    for (int rc = db.QueryA("SELECT tblGrids.*, tblCountries.strCountry FROM tblCountries INNER JOIN tblGrids ON "
                            "( tblCountries.numId = tblGrids.numCountry) ORDER BY tblCountries.strCountry;");
         rc == 1; rc = db.NextRow()) {
        std::int32_t id = 0, country = 0;
        QString name, countryName;
        db.GetFieldInt("numId", id);
        db.GetFieldInt("numCountry", country);
        db.GetFieldString("strGrid", name);
        db.GetFieldString("strCountry", countryName);
        const QString label = GridLabel(id, name);

        // A favourite hides the same number among the recent ones. OnOK adds any chosen grid to
        // the recents, favourites included, so a grid removed from the favourites can turn up
        // under "Recently Used" again. A stored number without a row in the database simply shows
        // nothing.
        if (m_favourites.count(id))
            NewItem(m_roots[1], label, 6, id);
        else if (m_recents.count(id))
            NewItem(m_roots[0], label, 6, id);
        if (id >= 131071)
            NewItem(m_roots[2], label, 5, id);

        // Applies only to the area branch, since the shortcut and user rows were added above. The
        // last test runs the other way round: the typed text may contain the number, so "epsg
        // 4326" finds grid 4326 although its label reads "EPSG:4326".
        if (filter && !label.contains(m_searchText, Qt::CaseInsensitive) &&
            !countryName.contains(m_searchText, Qt::CaseInsensitive) && !m_searchText.contains(QString::number(id)))
            continue;
        // Country items are made on demand, so a country whose grids are all filtered out does not
        // appear unless another country names it as parent. A null result puts the grid at the top
        // level instead of dropping it.
        QTreeWidgetItem* parent = GetCountryItem(country);
        QTreeWidgetItem* item = NewItem(parent, label, 5, id);
        if (!parent)
            m_extraTopLevel.append(item);
    }
    db.Close();
    db.Unload();
}

// Returns the country's item, creating it on first use and remembering it in the table until the
// next rebuild. The parents are resolved first, and an unknown number anywhere up the chain gives
// null for the whole chain.
QTreeWidgetItem* CDialogCoordSys::GetCountryItem(std::int32_t country, std::size_t depth)
{
    const auto it = m_countries.find(country);
    // A chain of parents longer than the table loops back on itself: no item then.
    if (it == m_countries.end() || depth > m_countries.size())
        return nullptr;
    Country& c = it->second;
    if (c.item)
        return c.item;
    if (c.parent != 0) {
        const auto parent = m_countries.find(c.parent);
        if (parent == m_countries.end())
            return nullptr;
        if (!parent->second.item && !GetCountryItem(c.parent, depth + 1))
            return nullptr;
    }
    // The item goes directly under the area root even when the country has a parent, so the branch
    // stays one level deep. BuildContextMenu relies on that depth to recognise a grid below a
    // country.
    c.item = NewItem(m_roots[3], c.name, 4, 0);
    return c.item;
}

void CDialogCoordSys::OnSearchChanged(const QString& text)
{
    m_searchText = text;
    setUpdatesEnabled(false);
    RebuildTree();
    setUpdatesEnabled(true);
}

// Also runs on a double click. With a folder as the current row the dialog still accepts, with
// m_selectedGrid at 0 and the target untouched; with no current row m_selectedGrid keeps its
// earlier value.
void CDialogCoordSys::OnOK()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (m_cfg && item) {
        const std::int32_t grid = item->data(0, GridRole).toInt();
        m_selectedGrid = grid;
        if (grid != 0) {
            // A grid that cannot be read keeps the dialog open and the target as it was.
            if (m_target && m_cfg->LoadGrid(grid, *m_target) != 0) {
                m_selectedGrid = 0;
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("The selected coordinate system could not be loaded from the "
                                                    "geodesy database. Please select another one."));
                return;
            }
            // Must come before SaveShortcuts so that the choice just made is stored with the rest.
            m_recents.insert(grid);
        }
    }
    SaveShortcuts();
    accept();
}

// Gives -1 for null and for any item that is not one of the four roots, a country among them.
int CDialogCoordSys::RootIndexOf(QTreeWidgetItem* item) const
{
    for (int i = 0; i < 4; ++i)
        if (item && item == m_roots[i])
            return i;
    return -1;
}

// Returns null for rows without commands: the roots, countries and grids placed at the top level.
// The commands depend on the branch, so deleting from the database is offered only under "User
// Defined" and a modified copy only below a country. The menu is a new object that the caller must
// dispose of.
QMenu* CDialogCoordSys::BuildContextMenu(QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return nullptr;
    QTreeWidgetItem* parent = item->parent();
    const int root = RootIndexOf(parent);
    const bool underCountry = parent->parent() && parent->parent() == m_roots[3];
    if (root == 3 || (root < 0 && !underCountry))
        return nullptr;   // a country item
    auto* menu = new QMenu(this);
    auto add = [&](int id, const char* text, bool enabled) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setData(id);
        a->setEnabled(enabled);
        return a;
    };
    connect(add(33090, "&Modify Coordinate System...", true), &QAction::triggered, this, [this]() { OnModify(false); });
    menu->addSeparator();
    if (root == 0) {
        connect(add(33701, "&Make Favorite", true), &QAction::triggered, this, &CDialogCoordSys::OnMakeFavorite);
        menu->addSeparator();
        connect(add(33091, "&Delete Shortcut", true), &QAction::triggered, this, &CDialogCoordSys::OnDelete);
    } else if (root == 1) {
        connect(add(33091, "&Delete Shortcut", true), &QAction::triggered, this, &CDialogCoordSys::OnDelete);
    } else if (root == 2) {
        connect(add(33701, "&Make Favorite", true), &QAction::triggered, this, &CDialogCoordSys::OnMakeFavorite);
        menu->addSeparator();
        connect(add(33091, "&Delete Coordinate System...", true), &QAction::triggered, this, &CDialogCoordSys::OnDelete);
    } else {
        connect(add(33701, "&Make Favorite", true), &QAction::triggered, this, &CDialogCoordSys::OnMakeFavorite);
        menu->addSeparator();
        connect(add(33567, "&Modify Copy...", true), &QAction::triggered, this, [this]() { OnModify(true); });
    }
    return menu;
}

void CDialogCoordSys::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = m_tree->currentItem();
        if (!item)
            return;
        // A menu opened by key has no useful mouse position, so it appears at the corner of the
        // current row.
        at = m_tree->viewport()->mapToGlobal(m_tree->visualItemRect(item).bottomRight());
    } else {
        const QPoint local = m_tree->viewport()->mapFromGlobal(event->globalPos());
        item = m_tree->itemAt(local);
        if (!item)
            return;
        // The menu commands read the current row when they run, not the row passed to
        // BuildContextMenu. Without this they could act on another grid than the one under the
        // mouse.
        m_tree->setCurrentItem(item);
        at = event->globalPos();
    }
    QMenu* menu = BuildContextMenu(item);
    if (!menu)
        return;
    // popup returns at once, so the menu has to outlive this method and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void CDialogCoordSys::OnMakeFavorite()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const std::int32_t grid = item ? item->data(0, GridRole).toInt() : 0;
    if (grid == 0)
        return;
    // Moves the number from one set to the other. The rebuild deletes the item, which is why its
    // number was copied out first.
    m_favourites.insert(grid);
    m_recents.erase(grid);
    RebuildTree();
}

void CDialogCoordSys::OnDelete()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const std::int32_t grid = item ? item->data(0, GridRole).toInt() : 0;
    if (grid == 0 || !item->parent())
        return;
    // The branch holding the row decides what is deleted: a shortcut root loses just the number,
    // while the third root, which holds only numbers from 131071 up, deletes the grid from the
    // database after a question. A row below a country matches no case, and nothing happens.
    switch (RootIndexOf(item->parent())) {
    case 1:
        m_favourites.erase(grid);
        RebuildTree();
        break;
    case 0:
        m_recents.erase(grid);
        RebuildTree();
        break;
    case 2:
        if (QMessageBox::question(this, windowTitle(),
                                  QStringLiteral("Are you sure you want to delete the selected coordinate system ?"),
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // The tree is rebuilt only when the deletion reports 0, so after a failure the row stays.
        if (m_cfg && m_cfg->DeleteGrid(grid) == 0)
            RebuildTree();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Creating, editing, importing and exporting grids

std::int32_t CDialogCoordSys::SelectedGrid() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, GridRole).toInt() : 0;
}

// Runs the editor modally on the caller's record, which therefore only has to live until this
// returns. Cancel gives false and skips the costly rebuild; after acceptance the tree is read
// anew, so any items held from before are gone.
bool CDialogCoordSys::EditRecord(CCoordSys& record)
{
    CDialogCoordSystem editor(&record, this, m_cfg);
    if (editor.exec() != QDialog::Accepted)
        return false;
    RebuildTree();
    return true;
}

void CDialogCoordSys::OnAdd()
{
    CCoordSys record;
    EditRecord(record);
}

void CDialogCoordSys::OnModify(bool copy)
{
    const std::int32_t grid = SelectedGrid();
    if (!m_cfg || grid == 0)
        return;
    CCoordSys record;
    if (m_cfg->LoadGrid(grid, record) != 0)
        return;
    if (copy) {
        // 0 names no grid here, so the editor gets the copied values without the number of the row
        // they came from.
        record.gridId = 0;
        record.projectedName = QStringLiteral("(COPY) - ") + record.projectedName;
    }
    EditRecord(record);
}

namespace {

// Import and export commands share one mapping, for example 33714 and 33716 both mean WKT. An
// unknown command is treated as XML.
int ExchangeType(int command)
{
    switch (command) {
    case 33714:
    case 33716: return CGDALSpatialRef::kWkt;
    case 33715:
    case 33717: return CGDALSpatialRef::kProj4;
    default: return CGDALSpatialRef::kXml;
    }
}

} // namespace

void CDialogCoordSys::OnImport(int command)
{
    CCoordSys record;
    CGDALSpatialRef exchange(m_cfg);
    const QString path = QFileDialog::getOpenFileName(this);
    if (path.isEmpty())
        return;
    if (exchange.ImportFromFile(path, record, ExchangeType(command)) != 0) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to import the selected coordinate system file. Please check the "
                                            "format of the file."));
        return;
    }
    // Done after the import because that fills the record: the prefix goes in front of the name
    // read from the file, and the number is cleared as for a copy.
    record.projectedName = QStringLiteral("(Imported) - ") + record.projectedName;
    record.gridId = 0;
    EditRecord(record);
}

void CDialogCoordSys::OnExport(int command)
{
    const std::int32_t grid = SelectedGrid();
    if (!m_cfg || grid == 0)
        return;
    CCoordSys record;
    if (m_cfg->LoadGrid(grid, record) != 0)
        return;
    const QString path = QFileDialog::getSaveFileName(this);
    if (path.isEmpty())
        return;
    CGDALSpatialRef exchange(m_cfg);
    if (exchange.ExportToFile(path, record, ExchangeType(command)) != 0) {
        QString text;
        // A second conversion, to text in memory, finds the cause. If that fails too, the format
        // cannot express the system; if it succeeds, the trouble lies with the file, and the
        // reason is taken from the path.
        const QString reason = exchange.ExportToText(record, ExchangeType(command), text) != 0
                                   ? QStringLiteral("the coordinate system cannot be written in that format")
                                   : WriteFailureReason(path);
        const QString message = QStringLiteral("The projection file [%1] could not be saved: %2.").arg(path, reason);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), message);
        QMessageBox::warning(this, windowTitle(), message);
        return;
    }
    QMessageBox::information(this, windowTitle(), QStringLiteral("Projection file has been saved successfuly."));
    ShowTextFile(this, path, QStringLiteral("Geodesy"));
}
