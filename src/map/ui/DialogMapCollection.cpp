#include "map/ui/DialogMapCollection.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "foundation/AppServices.h"
#include "foundation/ui/ListCtrlEx.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/MapCoordSysName.h"
#include "map/ui/MapDialogHelpers.h"
#include "platform/Profile.h"
#include "project/MapCatalogue.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;

namespace {

// Folders are shown by their end when the column is narrower than the path: two folders of one
// project differ in their last names, not in the start they share.
class CFolderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};

// The maps that did not open, each with its file and why, in one box.
void ReportMapFailures(const QStringList& failures)
{
    if (!failures.isEmpty())
        AppServices().ReportError(LOG_ERROR | 8, 0, failures.join(QLatin1Char('\n')));
}

// Wait cursor for the life of the object.
struct CWaitCursorScope {
    CWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursorScope() { QApplication::restoreOverrideCursor(); }
};

// The coordinate system a row's extents are in and the map is drawn in, named with where it
// comes from. A file that declares one (in the file, or in the ".prj" beside it) is read in it. A
// file without one is read in the system it was opened with: the one the surveyor chose when it
// was imported (kept by the project's layer of that file, else the grid catalogued with it), else
// the project's. Of a file no longer on disk only the system it was catalogued with is known.
SMapFileCoordSys RowSystem(const SMapCatalogueRow& row, CCfg& cfg)
{
    SMapFileCoordSys catalogued;
    if (row.grid != 0) {
        CCoordSys grid;
        cfg.GetGridName(row.grid, catalogued.name);
        catalogued.geographic = cfg.LoadGrid(row.grid, grid) == 0 && grid.projectionMethod == 0;
    }
    if (!QFileInfo::exists(row.file)) {
        catalogued.name = catalogued.name.isEmpty() ? QStringLiteral("Unknown (the file is missing)")
                                                    : QStringLiteral("%1 (catalogued; the file is missing)").arg(catalogued.name);
        return catalogued;
    }
    SMapFileCoordSys own = MapFileCoordSys(row.file);
    if (!own.name.isEmpty()) {
        own.name = QStringLiteral("%1 (the file's own)").arg(own.name);
        return own;
    }
    // The system the project's layer of the file was opened in: a geographic one has a datum and
    // no grid, which the catalogue does not keep.
    CCoordSys chosen;
    bool found = false;
    if (const CLayers* layers = MapContext().layers)
        for (int i = 0; !found && i < layers->GetCount(); ++i)
            if (const CLayer* layer = layers->GetAt(i); layer && !layer->failed && layer->path == row.file &&
                                                         (layer->coordinateSystem.gridId != 0 || layer->coordinateSystem.datumId != 0)) {
                chosen = layer->coordinateSystem;
                found = true;
            }
    if (!found && row.grid != 0)
        found = cfg.LoadGrid(row.grid, chosen) == 0;
    if (found) {
        cfg.GetCoordSysName(chosen, own.name);
        own.name = QStringLiteral("%1 (chosen at import; the file has none)").arg(own.name);
        own.geographic = chosen.projectionMethod == 0;
        return own;
    }
    const CCoordSys project = cfg.GetMapCoordSys();
    cfg.GetCoordSysName(project, own.name);
    own.name = QStringLiteral("%1 (the project's; the file has none)").arg(own.name);
    own.geographic = project.projectionMethod == 0;
    return own;
}

} // namespace

CDialogMapCollection::CDialogMapCollection(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Map Management Module"));
    auto* top = new QVBoxLayout(this);
    auto* info = new QHBoxLayout;
    auto* icon = Named(new QLabel, 1566);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* text = Named(new QLabel(QStringLiteral("The \"Map Management Module\" maintains a database containing all the "
                                                 "previous loaded maps with their boundaries and coordinate systems.\n"
                                                 "This allows you to simply select a previously used map, or to find a "
                                                 "map based on GPS location. To add more maps manually, please use  the "
                                                 "'Add...' button.")),
                       1567);
    text->setWordWrap(true);
    info->addWidget(icon, 0, Qt::AlignTop);
    info->addWidget(text, 1);
    top->addLayout(info);

    m_list = Named(new CListCtrlEx, 1591);
    // Two maps of one file name in different folders are told apart by the last column.
    const char* const headings[] = {"File", "MinX", "MaxX", "MinY", "MaxY", "Projection", "Folder"};
    // Shares of the list's width at the dialog's default size: the numbers and the system name
    // widen to their text, the Folder column takes what is left (at least its share).
    const int shares[] = {16, 9, 9, 9, 9, 26, 22};
    const int width = 1060 - m_list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < kColumns; ++c) {
        m_shareWidths[static_cast<size_t>(c)] = width * shares[c] / 100;
        m_list->InsertColumn(c, QString::fromLatin1(headings[c]), m_shareWidths[static_cast<size_t>(c)]);
    }
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list is ordered by the catalogue query, not by the list's own text sort.
    QObject::disconnect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, m_list, nullptr);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setItemDelegateForColumn(kColumns - 1, new CFolderDelegate(m_list));
    top->addWidget(m_list, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Click here to open the documentation for the map management module."),
                                      QStringLiteral("map-management"), this),
                      1);
    auto* add = Named(new QPushButton(QStringLiteral("Add...")), 1027);
    auto* remove = Named(new QPushButton(QStringLiteral("Remove...")), 1028);
    auto* open = Named(new QPushButton(QStringLiteral("Open")), 1166);
    auto* close = Named(new QPushButton(QStringLiteral("Close")), 1);
    for (QPushButton* b : {add, remove, open, close})
        bottom->addWidget(b);
    top->addLayout(bottom);
    resize(1100, 480);

    connect(add, &QPushButton::clicked, this, &CDialogMapCollection::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CDialogMapCollection::OnRemove);
    connect(open, &QPushButton::clicked, this, &CDialogMapCollection::OnOpen);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &CDialogMapCollection::OnHeaderClick);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        OnOpen();
        accept();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &CDialogMapCollection::ShowContextMenu);
    Refresh();
}

void CDialogMapCollection::Refresh()
{
    CWaitCursorScope wait;
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    CCfg* cfg = MapContext().cfg;
    std::vector<SMapCatalogueRow> rows;
    const bool wasOpen = cfg && cfg->IsDatabaseOpen();
    if (cfg && cfg->OpenDatabase() == 0) {
        CMapCatalogue::List(m_sortColumn, m_descending, rows);
        for (const SMapCatalogueRow& r : rows) {
            const int slash = std::max(r.file.lastIndexOf(QLatin1Char('\\')), r.file.lastIndexOf(QLatin1Char('/')));
            const int row = m_list->InsertItem(0, slash >= 0 ? r.file.mid(slash + 1) : r.file);
            const COLORREF colour = QFileInfo::exists(r.file) ? 0x000000 : 0x0000FF;
            // The extent as the file holds it where it can be read (older rows were catalogued
            // reprojected into the project's system), else as catalogued; degrees to about a
            // centimetre, metres to the millimetre.
            const SMapFileCoordSys system = RowSystem(r, *cfg);
            const bool own = system.hasExtent;
            const char* format = system.geographic ? "%.7lf" : "%.3lf";
            m_list->SetItemText(row, 1, Format(format, own ? system.minX : r.minX));
            m_list->SetItemText(row, 2, Format(format, own ? system.maxX : r.maxX));
            m_list->SetItemText(row, 3, Format(format, own ? system.minY : r.minY));
            m_list->SetItemText(row, 4, Format(format, own ? system.maxY : r.maxY));
            m_list->SetItemText(row, 5, system.name);
            if (QTableWidgetItem* item = m_list->item(row, 5))
                item->setToolTip(system.name);
            const QString folder = QDir::toNativeSeparators(slash >= 0 ? r.file.left(slash) : QString());
            m_list->SetItemText(row, 6, folder);
            if (QTableWidgetItem* item = m_list->item(row, 6))
                item->setToolTip(folder);
            for (int c = 0; c < kColumns; ++c) {
                m_list->SetCellTextColor(row, c, colour);
                if (QTableWidgetItem* item = m_list->item(row, c))
                    item->setTextAlignment(Qt::AlignVCenter | (c >= 1 && c <= 4 ? Qt::AlignRight : Qt::AlignLeft));
            }
            m_list->SetItemData(row, static_cast<quintptr>(r.id));
        }
        if (!wasOpen)
            cfg->CloseDatabase();
    }
    // Numbers and names whole: a column is as wide as its widest text when its share is less.
    // The Folder column, last, fills the rest of the list (its path cut at the start when longer);
    // a long system name gives way down to its share so that the folder keeps its own in view
    // (the whole name is the cell's tip).
    for (int c = 1; c < kColumns - 1; ++c) {
        m_list->resizeColumnToContents(c);
        if (m_list->columnWidth(c) < m_shareWidths[static_cast<size_t>(c)])
            m_list->setColumnWidth(c, m_shareWidths[static_cast<size_t>(c)]);
    }
    int listWidth = 0, used = 0;
    for (int c = 0; c < kColumns; ++c)
        listWidth += m_shareWidths[static_cast<size_t>(c)];
    if (m_list->isVisible())
        listWidth = std::max(listWidth, m_list->viewport()->width());
    for (int c = 0; c < kColumns - 1; ++c)
        used += m_list->columnWidth(c);
    const int room = listWidth - m_shareWidths[kColumns - 1];
    if (used > room)
        m_list->setColumnWidth(5, std::max(m_shareWidths[5], m_list->columnWidth(5) - (used - room)));
    m_list->setUpdatesEnabled(true);
    if (m_list->GetItemCount() > 0)
        m_list->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
}

void CDialogMapCollection::OnHeaderClick(int column)
{
    // The catalogue keeps a file's folder in its path: the folder column sorts as the file's.
    if (column == 6)
        column = 0;
    if (column == m_sortColumn)
        m_descending = !m_descending;
    else {
        m_sortColumn = column;
        m_descending = true;
    }
    Refresh();
}

std::vector<int> CDialogMapCollection::SelectedIds() const
{
    std::vector<int> ids;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->IsItemSelected(row))
            ids.push_back(static_cast<int>(m_list->GetItemData(row)));
    return ids;
}

void CDialogMapCollection::OnAdd()
{
    const auto& filters = CLayers::ImportFilters();
    SFileRequest request;
    request.multiple = true;
    request.title = QStringLiteral("Add Maps");
    request.filter = CLayers::ImportFilterString() + QLatin1Char('|');
    request.filterIndex = bvplatform::CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionMapManager"), 0);
    const QStringList files = ChooseFiles(this, request);
    if (files.isEmpty())
        return;
    bvplatform::CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionMapManager"), request.filterIndex);
    const int index = std::max(request.filterIndex, 1) - 1;
    if (index >= static_cast<int>(filters.size()))
        return;
    const int kind = filters[static_cast<size_t>(index)].kind;
    const int format = filters[static_cast<size_t>(index)].format;
    QStringList failures;
    {
        CWaitCursorScope wait;
        for (const QString& file : files) {
            if (kind != LAYER_VECTOR && kind != LAYER_RASTER)
                continue;
            CLayer layer;
            if (CLayers::OpenLayer(&layer, file, kind, format) != 0) {
                failures << CAppCommands::MapImportFailure(file, layer.loadError);
                continue;
            }
            TakeMapFileExtent(file, layer.minX, layer.maxX, layer.minY, layer.maxY);
            CMapCatalogue::AddMap(file, layer.minX, layer.maxX, layer.minY, layer.maxY, layer.coordinateSystem.gridId,
                                  kind, format);
        }
    }
    Refresh();
    ReportMapFailures(failures);
}

void CDialogMapCollection::OnRemove()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return;
    for (int id : SelectedIds())
        CMapCatalogue::Remove(id);
    Refresh();
}

void CDialogMapCollection::OnOpen()
{
    CMapContext& c = MapContext();
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!c.cfg || !c.layers || !c.chartView || !app || !app->IsProjectOpen())
        return;
    QStringList failures;
    CWaitCursorScope wait;
    for (int id : SelectedIds()) {
        SMapCatalogueRow row;
        if (!CMapCatalogue::Get(id, row))
            continue;
        auto* layer = new CLayer;
        c.cfg->LoadGrid(row.grid, layer->coordinateSystem);
        const bool known = row.kind == LAYER_VECTOR || row.kind == LAYER_RASTER;
        if (!known || CLayers::OpenLayer(layer, row.file, row.kind, row.format) != 0) {
            failures << CAppCommands::MapImportFailure(
                row.file, known ? layer->loadError : QStringLiteral("Maps of kind %1 cannot be opened.").arg(row.kind));
            delete layer;
            continue;
        }
        c.chartView->ZoomToLayer(layer);
        c.layers->Add(layer);
        AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
        AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
        app->SetModified(true);
    }
    ReportMapFailures(failures);
}

void CDialogMapCollection::ShowContextMenu(const QPoint& at)
{
    if (m_list->rowAt(at.y()) < 0 || m_list->GetSelectedCount() == 0)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Open Selected"), this, &CDialogMapCollection::OnOpen)->setData(33656);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Add..."), this, &CDialogMapCollection::OnAdd)->setData(33087);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Remove..."), this, &CDialogMapCollection::OnRemove)->setData(33091);
    menu.exec(m_list->viewport()->mapToGlobal(at));
}
