/*
 * Builds the colour set dialog and turns its buttons, double clicks and context menu into changes
 * of the live colour set list. The set box and the table rows hold plain addresses of sets and
 * ranges, so they are rebuilt after an action that may have removed some. RefreshRanges is the
 * common last step of adding, editing, deleting and generating: it fills the table anew from the
 * current set. The legend position takes its own path, read from the configuration in
 * RefreshRanges and written back in accept.
 */
#include "map/ui/DialogColors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/ListCtrlEx.h"
#include "map/ColorSets.h"
#include "map/MapContext.h"
#include "map/ui/DialogColor.h"
#include "map/ui/DialogColorsAuto.h"
#include "map/ui/DialogSchemas.h"
#include "map/ui/MapDialogHelpers.h"

using namespace dlgtext;

CDialogColors::CDialogColors(QWidget* parent) : CDialogColors(MapContext().colorSets, MapContext().config, parent) {}

CDialogColors::CDialogColors(CColorSets* sets, CConfiguration* config, QWidget* parent)
    : QDialog(parent), m_list(sets), m_config(config)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Manage Color Sets"));
    auto* top = new QVBoxLayout(this);

    auto* setGroup = new QGroupBox(QStringLiteral("Select active color set (click '...' to manage sets)"));
    auto* setRow = new QHBoxLayout(setGroup);
    m_sets = Named(new QComboBox, 1017);
    m_sets->setEditable(false);
    auto* manage = Named(new QPushButton(QStringLiteral("...")), 1420);
    setRow->addWidget(m_sets, 1);
    setRow->addWidget(manage);
    top->addWidget(setGroup);

    auto* middle = new QHBoxLayout;
    m_ranges = Named(new CListCtrlEx, 1247);
    m_ranges->InsertColumn(0, QStringLiteral("Color"), 120);
    m_ranges->InsertColumn(1, QStringLiteral("Lower"), 90);
    m_ranges->InsertColumn(2, QStringLiteral("Upper"), 90);
    m_ranges->setShowGrid(true);
    // Several rows can be selected at once. OnDelete takes them all, while OnEdit works on the
    // current row alone.
    m_ranges->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ranges->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_ranges->setContextMenuPolicy(Qt::CustomContextMenu);
    // With Stretch the three columns share the full width equally, so the widths given to
    // InsertColumn do not last.
    m_ranges->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    middle->addWidget(m_ranges, 1);
    auto* side = new QVBoxLayout;
    m_add = Named(new QPushButton(QStringLiteral("Add...")), 1027);
    m_delete = Named(new QPushButton(QStringLiteral("Delete...")), 1028);
    m_edit = Named(new QPushButton(QStringLiteral("Edit...")), 1001);
    m_auto = Named(new QPushButton(QStringLiteral("Auto...")), 1182);
    for (QPushButton* b : {m_add, m_delete, m_edit, m_auto})
        side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    top->addLayout(middle);

    auto* legendGroup = new QGroupBox(QStringLiteral("Color Legend Location and Visibility"));
    auto* legendRow = new QVBoxLayout(legendGroup);
    m_legend = Named(new QComboBox, 1015);
    // The position in this list is the stored value: accept writes the index to showColorLegend,
    // so upper-right is saved as 2. Reordering the texts would change the meaning of settings
    // already saved.
    for (const char* text : {"Do not display color legend", "Display in upper-left  corner",
                             "Display in upper-right corner", "Display in lower-right corner",
                             "Display in lower-left  corner"})
        m_legend->addItem(QString::fromLatin1(text));
    m_legend->setCurrentIndex(0);
    legendRow->addWidget(m_legend);
    top->addWidget(legendGroup);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Click here for more information on defining and using color sets,"),
                                      QStringLiteral("depth-colors"), this));
    bottom->addStretch();
    auto* buttons = mapui::OkCancel(this);
    bottom->addWidget(buttons);
    top->addLayout(bottom);
    resize(520, 460);

    connect(manage, &QPushButton::clicked, this, &CDialogColors::OnManageSets);
    connect(m_add, &QPushButton::clicked, this, &CDialogColors::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CDialogColors::OnDelete);
    connect(m_edit, &QPushButton::clicked, this, &CDialogColors::OnEdit);
    connect(m_auto, &QPushButton::clicked, this, &CDialogColors::OnAuto);
    // The row and column can be dropped, because the press that begins a double click has already
    // made that row current, and OnEdit reads the current row.
    connect(m_ranges, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnEdit(); });
    connect(m_ranges, &QWidget::customContextMenuRequested, this, &CDialogColors::ShowContextMenu);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // FillSets can fill the box without selecting a set in the list.
    connect(m_sets, &QComboBox::activated, this, [this](int index) {
        if (m_list && index >= 0) {
            // The item data is the set's address as FillSets stored it, and must be read back as
            // the same integer type.
            m_list->Select(reinterpret_cast<CColorSet*>(m_sets->itemData(index).value<quintptr>()));
            RefreshRanges();
        }
    });

    // FillSets comes first because UpdateButtons counts the entries of the set box.
    FillSets();
    UpdateButtons();
    RefreshRanges();
}

void CDialogColors::FillSets()
{
    m_sets->clear();
    m_sets->setPlaceholderText(QString());
    // A missing list and an empty one end alike: the box has no entry, and UpdateButtons then
    // disables the four range buttons.
    if (!m_list || m_list->GetCount() == 0) {
        m_sets->setPlaceholderText(QStringLiteral("Click '...' to add a new color schema first."));
        m_sets->setCurrentIndex(-1);
        return;
    }
    const CColorSet* selected = m_list->GetSelected();
    // If the selected set is not found in the list, the first entry is shown.
    int current = 0;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CColorSet* set = m_list->GetAt(i);
        m_sets->addItem(set->name, QVariant::fromValue(reinterpret_cast<quintptr>(set)));
        if (set == selected)
            current = i;
    }
    m_sets->setCurrentIndex(current);
}

void CDialogColors::UpdateButtons()
{
    const bool any = m_sets->count() > 0;
    for (QPushButton* b : {m_add, m_delete, m_edit, m_auto})
        b->setEnabled(any);
}

void CDialogColors::RefreshRanges()
{
    // The old rows go before the set is looked up, so without a current set the table ends up
    // empty.
    m_ranges->DeleteAllItems();
    CColorSet* set = mapui::CurrentSet(m_list);
    if (!set)
        return;
    if (m_config) {
        CMatrixSettings matrix;
        m_config->GetMatrix(matrix);
        // A stored value outside the box's entries is ignored and the box keeps what it shows;
        // with five entries, 0 to 4 are accepted.
        if (matrix.showColorLegend >= 0 && matrix.showColorLegend < m_legend->count())
            m_legend->setCurrentIndex(matrix.showColorLegend);
    }
    for (int i = 0; i < set->GetRangeCount(); ++i) {
        CColorRange* range = set->GetRangeAt(i);
        // The first cell gets no text because it shows the range's colour as a swatch.
        const int row = m_ranges->InsertItem(m_ranges->GetItemCount(), QString());
        m_ranges->SetCellDrawMode(row, 0, CListCtrlEx::DrawModeSwatch);
        m_ranges->SetCellColor(row, 0, range->colour);
        // Just the text is rounded to two decimals (2.5 shows as 2.50); the range keeps its full
        // value.
        m_ranges->SetItemText(row, 1, Format("%3.2lf", range->lower));
        m_ranges->SetItemText(row, 2, Format("%3.2lf", range->upper));
        // OnEdit and OnDelete get the range back from this address, so they need not relate row
        // numbers to positions in the set.
        m_ranges->SetItemData(row, reinterpret_cast<quintptr>(range));
    }
}

void CDialogColors::OnAdd()
{
    // The dialog edits a local range, so a cancel leaves the set untouched.
    CColorRange range;
    CColorSet* set = mapui::CurrentSet(m_list);
    if (!set)
        return;
    CDialogColor dialog(&range, this);
    if (dialog.exec() == QDialog::Accepted) {
        set->AddRange(&range);
        RefreshRanges();
    }
}

void CDialogColors::OnEdit()
{
    const int row = m_ranges->currentRow();
    if (row < 0)
        return;
    // This is the set's own range, not a copy: the dialog changes it in place on OK, and
    // afterwards only the table has to be redrawn.
    auto* range = reinterpret_cast<CColorRange*>(m_ranges->GetItemData(row));
    if (!range)
        return;
    CDialogColor dialog(range, this);
    if (dialog.exec() == QDialog::Accepted)
        RefreshRanges();
}

void CDialogColors::OnDelete()
{
    CColorSet* set = mapui::CurrentSet(m_list);
    if (!set || m_ranges->GetSelectedCount() == 0)
        return;
    // The addresses are gathered from the rows before the first removal. Until RefreshRanges has
    // run, the rows still hold the addresses of removed ranges and must not be used.
    std::vector<CColorRange*> doomed;
    for (int row = 0; row < m_ranges->GetItemCount(); ++row)
        if (m_ranges->IsItemSelected(row))
            doomed.push_back(reinterpret_cast<CColorRange*>(m_ranges->GetItemData(row)));
    for (CColorRange* range : doomed)
        set->RemoveRange(range);
    RefreshRanges();
}

void CDialogColors::OnAuto()
{
    // The dialog gets the same list and changes the current set itself, so redrawing is enough
    // here.
    CDialogColorsAuto dialog(m_list, this);
    if (dialog.exec() == QDialog::Accepted)
        RefreshRanges();
}

void CDialogColors::OnManageSets()
{
    CDialogSchemas dialog(m_list, this);
    dialog.exec();
    // Refreshed however the manager was closed: it may have removed the sets shown here.
    RefreshRanges();
    // The set box may still list removed sets and is filled again; UpdateButtons counts its
    // entries and so has to follow.
    FillSets();
    UpdateButtons();
}

void CDialogColors::ShowContextMenu(const QPoint& at)
{
    // rowAt gives -1 below the last row, where no menu is shown.
    if (m_ranges->rowAt(at.y()) < 0)
        return;
    QMenu menu(this);
    // Editing is offered for exactly one selected row, since OnEdit handles a single range.
    if (m_ranges->GetSelectedCount() == 1) {
        QAction* edit = menu.addAction(QStringLiteral("&Edit Color..."), this, &CDialogColors::OnEdit);
        edit->setData(33090);
        menu.setDefaultAction(edit);
        menu.addAction(QStringLiteral("&Add Color..."), this, &CDialogColors::OnAdd)->setData(33087);
        menu.addAction(QStringLiteral("&Remove Color..."), this, &CDialogColors::OnDelete)->setData(33091);
    } else {
        menu.addAction(QStringLiteral("&Add Color..."), this, &CDialogColors::OnAdd)->setData(33087);
        menu.addAction(QStringLiteral("&Remove Colors..."), this, &CDialogColors::OnDelete)->setData(33091);
    }
    // The position is relative to the viewport. Mapping it from the table itself would shift the
    // menu by the size of the headers.
    menu.exec(m_ranges->viewport()->mapToGlobal(at));
}

void CDialogColors::accept()
{
    if (m_config) {
        // The settings are read before one field is changed, so that the other matrix settings are
        // written back as they were.
        CMatrixSettings matrix;
        m_config->GetMatrix(matrix);
        // No selection (-1) is saved as 0, the entry without a legend.
        matrix.showColorLegend = m_legend->currentIndex() < 0 ? 0 : m_legend->currentIndex();
        m_config->SetMatrix(matrix);
    }
    QDialog::accept();
}
