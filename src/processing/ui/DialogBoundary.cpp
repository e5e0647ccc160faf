/*
 * Edits one area's name, comment, flags and vertices through a form and a table, writing to the
 * area while the dialog is still open. Load copies the area into the widgets, and Apply rebuilds
 * the area from them. A cell edit runs Apply inside Record, which hands the states before and
 * after to the undo history, then refreshes the measures and the map. Undo and redo change the
 * area first and then Load it again. m_filling mutes the table's signals while code writes cells,
 * and Cancel puts back a clone taken at opening.
 */
#include "processing/ui/DialogBoundary.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeVertex.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/UndoRedo.h"
#include "shell/dialogs/DialogValue.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;

namespace {

constexpr unsigned kBoundaryRedrawData = 1025;
constexpr unsigned kBoundaryRedrawAll = 1124;
constexpr int kSquareMetreUnit = 9910;   // the square metre of the unit table
// Column 0 keeps under this role the address of the vertex its row was loaded from. It is null for
// a row added by hand and empty once Apply has replaced the vertices.
constexpr int kVertexRole = Qt::UserRole + 1;

// The unrounded value picks the decimals: 5 shows as 5.000, 12.5 as 12.50, 250.26 as 250.3 and
// 1234.6 as 1235.
QString AreaText(double value)
{
    if (value >= 1000.0)
        return Format("%3.0lf", value);
    if (value >= 100.0)
        return Format("%3.1lf", value);
    if (value >= 10.0)
        return Format("%3.2lf", value);
    return Format("%3.3lf", value);
}

// Compares coordinates exactly and in order. Apply reads them back from cells with three decimals,
// so 12.34567 returns as 12.346 and counts as a change; a cancel then restores the full value.
bool SameBoundary(CArea& a, CArea& b)
{
    if (a.name != b.name || a.description != b.description || a.isShoreLine != b.isShoreLine ||
        a.hasValues != b.hasValues || a.GetVertexCount() != b.GetVertexCount())
        return false;
    for (int i = 0; i < a.GetVertexCount(); ++i) {
        const CShapeVertex* u = a.GetVertex(i);
        const CShapeVertex* v = b.GetVertex(i);
        if (u->x != v->x || u->y != v->y || u->z != v->z)
            return false;
    }
    return true;
}

} // namespace

CDialogBoundary::CDialogBoundary(CArea* area, QWidget* parent)
    : QDialog(parent), m_area(area), m_history(std::make_unique<CUndoRedo>())
{
    setObjectName(QStringLiteral("CDialogBoundary"));
    setWindowTitle(QStringLiteral("Edit Boundary / Island / Shoreline"));
    // Taken before any widget can write to the area, because reject restores from this copy.
    if (m_area)
        m_atOpening.reset(m_area->Clone());

    auto* top = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    top->setMenuBar(menus);
    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    QMenu* view = menus->addMenu(QStringLiteral("&View"));
    // The part of the text after the tab is cut off, since setShortcut makes Qt show the key in
    // the menu by itself. The id becomes the object name by which Action finds the entry.
    const auto action = [this](QMenu* menu, const char* text, int id, QKeySequence key, void (CDialogBoundary::*slot)()) {
        QAction* a = menu->addAction(QString::fromLatin1(text).section(QLatin1Char('\t'), 0, 0));
        a->setObjectName(QString::number(id));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(edit, "&Undo\tCtrl+Z", ID_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z), &CDialogBoundary::OnUndo);
    action(edit, "&Redo\tCtrl+Y", ID_REDO, QKeySequence(Qt::CTRL | Qt::Key_Y), &CDialogBoundary::OnRedo);
    edit->addSeparator();
    action(edit, "&Add\tIns", ID_ADD, QKeySequence(Qt::Key_Insert), &CDialogBoundary::OnAdd);
    action(edit, "R&emove...\tDel", ID_REMOVE, QKeySequence(Qt::Key_Delete), &CDialogBoundary::OnRemove);
    action(edit, "Re&move All...", ID_REMOVE_ALL, QKeySequence(), &CDialogBoundary::OnClear);
    edit->addSeparator();
    // Made without the helper because its target is a slot of the table, which does not exist yet;
    // the connection follows once m_grid is built.
    QAction* selectAll = edit->addAction(QStringLiteral("Select All"));
    selectAll->setObjectName(QString::number(ID_SELECT_ALL));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    action(view, "&Refresh\tF5", ID_REFRESH, QKeySequence(Qt::Key_F5), &CDialogBoundary::OnRefresh);

    QString lengthUnit = QStringLiteral("m"), areaUnit = QStringLiteral("m2");
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app && app->cfg) {
        QString name;
        if (!app->cfg->GetUnitShortName(app->cfg->GetHorizontalUnits(), name).isEmpty())
            lengthUnit = name;
    }
    if (app && app->config && app->units) {
        CUnitsSettings units;
        app->config->GetUnits(units);
        QString name;
        if (!app->units->GetUnitShortName(units.areaUnits > 0 ? units.areaUnits : kSquareMetreUnit, name).isEmpty())
            areaUnit = name;
    }

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    m_name = Named(new QLineEdit, IDC_NAME);
    fields->addWidget(m_name, 0, 1, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Comment:")), 1, 0);
    m_comment = Named(new QLineEdit, IDC_COMMENT);
    fields->addWidget(m_comment, 1, 1, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Perimeter:")), 2, 0);
    m_perimeter = Named(new QLineEdit, IDC_PERIMETER);
    m_perimeter->setReadOnly(true);
    fields->addWidget(m_perimeter, 2, 1);
    fields->addWidget(Named(new QLabel(lengthUnit), IDC_PERIMETER_UNIT), 2, 2);
    fields->addWidget(new QLabel(QStringLiteral("Area:")), 2, 3);
    m_areaText = Named(new QLineEdit, IDC_AREA);
    m_areaText->setReadOnly(true);
    fields->addWidget(m_areaText, 2, 4);
    fields->addWidget(Named(new QLabel(areaUnit), IDC_AREA_UNIT), 2, 5);
    top->addLayout(fields);
    m_hasValues = Named(new QCheckBox(QStringLiteral("Include the elevation of this boundary in matrix generation")),
                        IDC_HAS_VALUES);
    m_shoreline = Named(new QCheckBox(QStringLiteral("Use as a shoreline only and draw shape as an open polyline")),
                        IDC_SHORELINE);
    top->addWidget(m_hasValues);
    top->addWidget(m_shoreline);

    m_grid = Named(new QTableWidget(0, 3), IDC_GRID);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Easting"), QStringLiteral("Northing"), QStringLiteral("Elevation")});
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setMinimumSize(420, 220);
    top->addWidget(m_grid);
    connect(selectAll, &QAction::triggered, m_grid, &QTableWidget::selectAll);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* text, int id, void (CDialogBoundary::*slot)()) {
        auto* b = Named(new QPushButton(QString::fromLatin1(text)), id);
        // Push buttons in a dialog are auto-default in Qt, so without this Enter in a text field
        // could click one of them, such as Add.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button("Add", IDC_ADD, &CDialogBoundary::OnAdd);
    button("Remove", IDC_REMOVE, &CDialogBoundary::OnRemove);
    button("Insert", IDC_INSERT, &CDialogBoundary::OnInsert);
    button("Clear...", IDC_CLEAR, &CDialogBoundary::OnClear);
    button("Level...", IDC_LEVEL, &CDialogBoundary::OnLevel);
    top->addLayout(buttons);

    auto* help = new QLabel(QStringLiteral("When the elevation(depth) values of a boundary, island or shoreline are "
                                           "used, the shape is drawn on the map in green, or red when used as "
                                           "boundary only."));
    help->setWordWrap(true);
    top->addWidget(help);
    QLabel* link = NewProcessingHelpLink(QStringLiteral("Click here to open the documentation on boundaries and shorelines."),
                                         QStringLiteral("Boundaries"), this);
    link->setObjectName(QStringLiteral("1378"));
    top->addWidget(link);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    AddImageOkCancel(okRow, this);
    top->addLayout(okRow);

    connect(m_grid, &QTableWidget::cellChanged, this, &CDialogBoundary::OnCellChanged);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { OnCurrentCellChanged(row); });
    // Listens to clicked, which setChecked does not send, so Load can set the boxes without
    // starting an Apply. Apply runs here outside Record, so a tick makes no undo step of its own.
    // The name and comment fields have no such connection; their text reaches the area with the
    // next Apply.
    for (QCheckBox* box : {m_hasValues, m_shoreline})
        connect(box, &QCheckBox::clicked, this, [this] {
            Apply();
            RedrawData();
        });
    Load();
}

// Defaulted here rather than in the class, where the included headers make CUndoRedo and CArea
// complete types for the smart pointers to delete.
CDialogBoundary::~CDialogBoundary() = default;

// Tries a line edit first, then a label; an id that is neither gives an empty string.
QString CDialogBoundary::Text(int id) const
{
    if (const auto* edit = Find<QLineEdit>(this, id))
        return edit->text();
    if (const auto* label = Find<QLabel>(this, id))
        return label->text();
    return {};
}

QAction* CDialogBoundary::Action(int id) const
{
    return findChild<QAction*>(QString::number(id));
}

void CDialogBoundary::RedrawData()
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app && app->shellSlots.mapView)
        app->shellSlots.mapView(kBoundaryRedrawData, 0);
}

void CDialogBoundary::RedrawAll()
{
    NotifyMainWindow(CSurveyApp::GetApp(), kBoundaryRedrawAll);
}

// Replaces all three items of a row that must already exist. setItem makes the table send
// cellChanged, so m_filling is raised, and its former value is put back rather than false: inside
// Load the muting must last beyond this call.
void CDialogBoundary::SetRow(int row, const QString& x, const QString& y, const QString& z, const void* vertex)
{
    const bool filling = m_filling;
    m_filling = true;
    auto* first = new QTableWidgetItem(x);
    first->setData(kVertexRole, QVariant::fromValue(const_cast<void*>(vertex)));
    m_grid->setItem(row, 0, first);
    m_grid->setItem(row, 1, new QTableWidgetItem(y));
    m_grid->setItem(row, 2, new QTableWidgetItem(z));
    m_filling = filling;
}

// Refills everything from the area and gives each row the address of its current vertex. m_filling
// covers the whole run, because resizing the table and setting items can fire both table signals.
void CDialogBoundary::Load()
{
    if (!m_area)
        return;
    m_filling = true;
    m_name->setText(m_area->name);
    m_comment->setText(m_area->description);
    m_hasValues->setChecked(m_area->hasValues);
    m_shoreline->setChecked(m_area->isShoreLine);
    ShowMeasures();
    m_grid->setRowCount(m_area->GetVertexCount());
    for (int i = 0; i < m_area->GetVertexCount(); ++i) {
        const CShapeVertex* v = m_area->GetVertex(i);
        // A vertex without elevation shows as a blank cell, and Apply turns a blank back into
        // kNoElevation, so 0.000 stays a real elevation of zero.
        SetRow(i, Format("%3.3lf", v->x), Format("%3.3lf", v->y),
               v->z == kNoElevation ? QString() : Format("%3.3lf", v->z), v);
    }
    m_filling = false;
}

// Measures the area object, not the table, so an edit has to pass through Apply before its effect
// shows here.
void CDialogBoundary::ShowMeasures()
{
    if (!m_area)
        return;
    m_perimeter->setText(Format("%3.0lf", m_area->GetPerimeter()));
    CSurveyApp* app = CSurveyApp::GetApp();
    int horizontal = 9001;
    int areaUnit = kSquareMetreUnit;
    if (app && app->cfg)
        horizontal = app->cfg->GetHorizontalUnits();
    if (app && app->config) {
        CUnitsSettings units;
        app->config->GetUnits(units);
        if (units.areaUnits > 0)
            areaUnit = units.areaUnits;
    }
    // The result is handled as square metres: conversion starts from kSquareMetreUnit and is left
    // out when that is also the chosen unit. A stored area unit of 0 keeps the square metre.
    double area = m_area->GetArea(horizontal);
    if (app && app->units && areaUnit != kSquareMetreUnit)
        area = app->units->Convert(kSquareMetreUnit, areaUnit, area);
    m_areaText->setText(AreaText(area));
}

// Rebuilds the area from the widgets, with one new vertex per table row in row order. Vertex
// pointers taken from the area earlier must not be used after this call.
void CDialogBoundary::Apply()
{
    if (!m_area)
        return;
    m_area->RemoveAllVertices();
    m_area->name = m_name->text();
    m_area->description = m_comment->text();
    m_area->hasValues = m_hasValues->isChecked();
    m_area->isShoreLine = m_shoreline->isChecked();
    // Clearing the role below changes an item and so fires cellChanged; unmuted, that would bring
    // OnCellChanged back into Apply in the middle of this loop.
    m_filling = true;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const auto text = [this, row](int column) {
            const QTableWidgetItem* item = m_grid->item(row, column);
            return item ? item->text() : QString();
        };
        const QString z = text(2);
        m_area->AppendVertex(new CShapeVertex(ReadDouble(text(0)), ReadDouble(text(1)),
                                              z.trimmed().isEmpty() ? kNoElevation : ReadDouble(z)));
        // The address belongs to a vertex just removed from the area. Until the next Load the row
        // has none, and OnCurrentCellChanged ignores it.
        if (QTableWidgetItem* first = m_grid->item(row, 0))
            first->setData(kVertexRole, QVariant());
    }
    m_filling = false;
}

// Runs action between a clone of the area and the history entry, so the clone must come first. The
// clone is freed on return. Without an area the action still runs, but nothing is recorded.
void CDialogBoundary::Record(const std::function<void()>& action)
{
    if (!m_area) {
        action();
        return;
    }
    std::unique_ptr<CArea> before(m_area->Clone());
    action();
    m_history->RecordArea(CUndoRedo::NewStepId(), before.get(), m_area);
}

// The selection lists cells, so a fully selected row turns up three times; the set reduces it to
// one number and sorts the rows ascending, an order OnRemove relies on.
std::vector<int> CDialogBoundary::SelectedRows() const
{
    std::set<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

// Appends a copy of the last row as a starting point for typing, or zeros in an empty table.
// SetRow is muted, so the row stays in the table alone until the next Apply, for instance when one
// of its cells is edited.
void CDialogBoundary::OnAdd()
{
    const int row = m_grid->rowCount();
    m_grid->setRowCount(row + 1);
    if (row == 0) {
        const QString zero = QStringLiteral("0.000");
        SetRow(0, zero, zero, zero, nullptr);
        return;
    }
    const auto text = [this, row](int column) {
        const QTableWidgetItem* item = m_grid->item(row - 1, column);
        return item ? item->text() : QString();
    };
    SetRow(row, text(0), text(1), text(2), nullptr);
}

void CDialogBoundary::OnRemove()
{
    // A cell being edited takes the key as a backspace.
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != m_grid && m_grid->isAncestorOf(editor)) {
        // sendEvent delivers before it returns, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        return;
    }
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Are you sure you want to delete the selected vertices from the boundary?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    Record([&] {
        // Goes from the highest row down so the remaining numbers stay valid: with rows 2 and 5,
        // removing 2 first would move row 5 to 4.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            m_grid->removeRow(*it);
    });
    RedrawData();
}

void CDialogBoundary::OnInsert()
{
    const QModelIndexList cells = m_grid->selectionModel()->selectedIndexes();
    // Needs exactly one whole row selected. Three cells of one column pass this count but fail the
    // row test below. The new row goes under the selected one.
    if (cells.size() != m_grid->columnCount())
        return;
    const int row = cells.front().row();
    for (const QModelIndex& cell : cells)
        if (cell.row() != row)
            return;
    Record([&] {
        m_filling = true;
        m_grid->insertRow(row + 1);
        m_filling = false;
        const auto text = [this, row](int column) {
            const QTableWidgetItem* item = m_grid->item(row, column);
            return item && !item->text().isEmpty() ? item->text() : QStringLiteral("0.000");
        };
        SetRow(row + 1, text(0), text(1), text(2), nullptr);
        for (int r = row + 2; r < m_grid->rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                if (QTableWidgetItem* item = m_grid->item(r, c); item && item->text().isEmpty()) {
                    m_filling = true;
                    item->setText(QStringLiteral("0.000"));
                    m_filling = false;
                }
    });
}

void CDialogBoundary::OnClear()
{
    if (m_grid->rowCount() == 0)
        return;
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Are you sure you want to remove all vertices from this boundary ?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_grid->setRowCount(0);
}

// Writes one elevation into every row, formatted like the other cells, so 12.5 becomes 12.500.
// Muting keeps each written cell from starting its own Apply and undo step; the area takes the
// values at the next Apply.
void CDialogBoundary::OnLevel()
{
    if (m_grid->rowCount() == 0 || m_grid->columnCount() < 3)
        return;
    CDialogValue value(this);
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg)
        value.unitCode = app->cfg->GetVerticalUnits();
    if (value.exec() != QDialog::Accepted)
        return;
    const QString text = Format("%3.3lf", ReadDouble(value.valueText));
    m_filling = true;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (QTableWidgetItem* item = m_grid->item(row, 2))
            item->setText(text);
        else
            m_grid->setItem(row, 2, new QTableWidgetItem(text));
    }
    m_filling = false;
}

// Ignores changes made by code under m_filling. For a user's edit the order matters: Apply first,
// since both the measures and the map redraw are about the updated area.
void CDialogBoundary::OnCellChanged(int, int)
{
    if (m_filling)
        return;
    Record([this] { Apply(); });
    ShowMeasures();
    RedrawData();
}

// Selects the row's vertex in the area and centres the chart on it. Row is -1 when the table has
// no current cell.
void CDialogBoundary::OnCurrentCellChanged(int row)
{
    if (m_filling || !m_area || row < 0)
        return;
    const QTableWidgetItem* first = m_grid->item(row, 0);
    const auto* vertex = first ? static_cast<const CShapeVertex*>(first->data(kVertexRole).value<void*>()) : nullptr;
    // The stored address is checked against the area before it is dereferenced, as the area's
    // vertices may have been replaced since the row was filled.
    if (!vertex || !m_area->HasVertex(vertex))
        return;
    m_area->SelectVertex(vertex);
    if (CChartView* chart = MapContext().chartView)
        chart->CenterOn(vertex->x, vertex->y);
    RedrawAll();
}

// Undo works on the area, so the table is loaded again afterwards to show the restored vertices
// and hold their addresses. With nothing to undo the widgets stay untouched. Override cursors
// stack in Qt, so the restore must run on both paths.
void CDialogBoundary::OnUndo()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_history->CanUndo() && m_history->Undo()) {
        RedrawAll();
        Load();
    }
    QApplication::restoreOverrideCursor();
}

// Mirrors OnUndo, including the reload and the paired cursor calls.
void CDialogBoundary::OnRedo()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_history->CanRedo() && m_history->Redo()) {
        RedrawAll();
        Load();
    }
    QApplication::restoreOverrideCursor();
}

// Apply followed by Load brings typed text into the common format, 12.5 becoming 12.500, and gives
// the rows vertex addresses again, so choosing a row centres the chart once more.
void CDialogBoundary::OnRefresh()
{
    Apply();
    Load();
}

// The last Apply takes in what no signal has written yet, such as the name, the comment and rows
// added but not edited. The null drops the vertex that OnCurrentCellChanged selected.
void CDialogBoundary::accept()
{
    Apply();
    if (m_area)
        m_area->SelectVertex(nullptr);
    RedrawData();
    QDialog::accept();
}

// Restores the opening state inside the same CArea object, because the caller holds a pointer to
// it. Vertices are copied one by one, as those of m_atOpening go away with the dialog. An
// unchanged area keeps its own vertices.
void CDialogBoundary::reject()
{
    if (m_area) {
        if (m_atOpening && !SameBoundary(*m_area, *m_atOpening)) {
            m_area->name = m_atOpening->name;
            m_area->description = m_atOpening->description;
            m_area->hasValues = m_atOpening->hasValues;
            m_area->isShoreLine = m_atOpening->isShoreLine;
            m_area->RemoveAllVertices();
            for (int i = 0; i < m_atOpening->GetVertexCount(); ++i) {
                const CShapeVertex* v = m_atOpening->GetVertex(i);
                m_area->AppendVertex(new CShapeVertex(v->x, v->y, v->z));
            }
        }
        m_area->SelectVertex(nullptr);
    }
    RedrawData();
    QDialog::reject();
}
