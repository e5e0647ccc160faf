/*
 * Edits a list of color sets that the caller passes in: adds, copies, renames and removes sets,
 * and saves or loads the whole list as an XML file. Each action changes the list directly, so
 * Close has nothing to apply and there is no cancel. The table is just a view of the list, and
 * each row carries the address of its set. An action therefore finds its set through SetAtMark,
 * changes the list and calls FillList at once, before a row can be used with an outdated address.
 */
#include "map/ui/DialogSchemas.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "foundation/HelperFiles.h"
#include "map/ColorSets.h"
#include "map/ui/MapDialogHelpers.h"
#include "shell/dialogs/DialogValue.h"
#include "shell/dialogs/FileChooser.h"

using namespace dlgtext;

namespace {
const QString kColorSetFilter = QStringLiteral("Colorset Collection Files (*.xml)|*.xml|");
}

CDialogSchemas::CDialogSchemas(CColorSets* sets, QWidget* parent) : QDialog(parent), m_list(sets)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Manage Color Sets"));
    auto* top = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    m_sets = Named(new QTableWidget(0, 1), 1095);
    m_sets->setHorizontalHeaderLabels({QStringLiteral("Color Set Name")});
    m_sets->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_sets->verticalHeader()->hide();
    m_sets->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sets->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are changed through OnRename alone; typing into a cell would alter the table's text
    // but not the set's name.
    m_sets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sets->setShowGrid(true);
    m_sets->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(m_sets, 1);
    auto* side = new QVBoxLayout;
    struct ButtonRow {
        const char* text;
        int id;
        void (CDialogSchemas::*handler)();
    };
    const ButtonRow rows[] = {{"Add...", 1027, &CDialogSchemas::OnAdd},         {"Remove...", 1028, &CDialogSchemas::OnRemove},
                              {"Rename...", 1174, &CDialogSchemas::OnRename},   {"&Export...", 1387, &CDialogSchemas::OnExport},
                              {"&Import...", 1386, &CDialogSchemas::OnImport},  {"&Add Copy...", 1166, &CDialogSchemas::OnAddCopy}};
    for (const ButtonRow& row : rows) {
        auto* button = Named(new QPushButton(QString::fromLatin1(row.text)), row.id);
        // The connection copies the member pointer, so the local table of rows may go when the
        // constructor ends.
        connect(button, &QPushButton::clicked, this, row.handler);
        side->addWidget(button);
    }
    side->addStretch();
    middle->addLayout(side);
    top->addLayout(middle);
    auto* info = new QLabel(QStringLiteral("An Bathovista project can contain one or more color sets:\nfor instance to use "
                                           "different colors  for depth and elevation values. Use this dialog to add, "
                                           "remove or rename color sets."));
    info->setWordWrap(true);
    top->addWidget(info);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Click here for more information on defining and using color sets,"),
                                      QStringLiteral("depth-colors"), this));
    bottom->addStretch();
    auto* close = Named(new QPushButton(QStringLiteral("Close")), 1);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    top->addLayout(bottom);
    resize(480, 360);

    // The cell's position is dropped because OnRename works on the current row, which the click
    // has already set.
    connect(m_sets, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnRename(); });
    connect(m_sets, &QWidget::customContextMenuRequested, this, &CDialogSchemas::ShowContextMenu);
    FillList();
}

void CDialogSchemas::FillList()
{
    // Dropping all rows also clears the current cell, so after a refill no earlier mark carries
    // over to another set. With a null list the table just stays empty.
    m_sets->setRowCount(0);
    if (!m_list)
        return;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CColorSet* set = m_list->GetAt(i);
        m_sets->insertRow(i);
        auto* item = new QTableWidgetItem(set->name);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(set)));
        m_sets->setItem(i, 0, item);
    }
}

CColorSet* CDialogSchemas::SetAtMark() const
{
    // Goes by the current cell, not the selection, and gives null when there is none; callers must
    // check for that.
    const int row = m_sets->currentRow();
    const QTableWidgetItem* item = row >= 0 ? m_sets->item(row, 0) : nullptr;
    return item ? reinterpret_cast<CColorSet*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// The name goes both ways: it fills the edit field at the start and receives the text on OK. On
// cancel it is left as it was and the result is false, so callers stop before changing anything.
bool CDialogSchemas::AskName(QString& name)
{
    CDialogValue dialog(this);
    dialog.labelText = QStringLiteral("Name:");
    dialog.unitCode = 0;
    dialog.valueText = name;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.valueText;
    return true;
}

void CDialogSchemas::OnAdd()
{
    if (!m_list)
        return;
    QString name;
    if (!AskName(name))
        return;
    // Created only after the name is confirmed, so a cancelled dialog leaves nothing to free.
    auto* set = new CColorSet;
    set->name = name;
    m_list->Add(set);
    FillList();
}

void CDialogSchemas::OnAddCopy()
{
    CColorSet* source = SetAtMark();
    if (!m_list || !source)
        return;
    QString name;
    if (!AskName(name))
        return;
    // Clone may give null, in which case nothing is added. The source keeps its own name, as only
    // the copy is renamed.
    CColorSet* copy = source->Clone();
    if (!copy)
        return;
    copy->name = name;
    m_list->Add(copy);
    FillList();
}

void CDialogSchemas::OnRename()
{
    CColorSet* set = SetAtMark();
    if (!set)
        return;
    QString name = set->name;
    if (!AskName(name))
        return;
    // The set is renamed in place, so its address and its position in the list stay the same. Rows
    // identify sets by address, so two sets with equal names remain distinct.
    set->name = name;
    FillList();
}

void CDialogSchemas::OnRemove()
{
    CColorSet* set = SetAtMark();
    if (!m_list || !set)
        return;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Are you sure you want to delete the selected color set including its colors?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Anything but Yes, including closing the box, keeps the set.
    if (box.exec() != QMessageBox::Yes)
        return;
    // The row still holds the address of the removed set until FillList rebuilds the table, so
    // nothing may read the mark in between.
    m_list->Remove(set);
    FillList();
}

void CDialogSchemas::OnExport()
{
    if (!m_list)
        return;
    SFileRequest request;
    request.save = true;
    request.title = QStringLiteral("Export Color Sets");
    request.filter = kColorSetFilter;
    request.folder = GetColorsFolder();
    const QStringList files = ChooseFiles(this, request);
    if (files.isEmpty())
        return;
    QString path = files.first();
    // The test ignores case: "depth" becomes "depth.xml", while "depth.XML" is kept as it is.
    if (!path.contains(QLatin1String(".xml"), Qt::CaseInsensitive))
        path += QStringLiteral(".xml");
    if (m_list->Save(path) != 0)
        QMessageBox::warning(this, windowTitle(), m_list->SaveError());
}

void CDialogSchemas::OnImport()
{
    if (!m_list)
        return;
    SFileRequest request;
    request.title = QStringLiteral("Import Color Sets");
    request.filter = kColorSetFilter;
    request.folder = GetColorsFolder();
    const QStringList files = ChooseFiles(this, request);
    // A cancelled chooser and a file that does not exist both end here without a message, leaving
    // the list untouched.
    if (files.isEmpty() || !QFileInfo::exists(files.first()))
        return;
    // The list keeps its sets when the file cannot be read (Load replaces them only on success).
    if (m_list->Load(files.first()) != 0)
        QMessageBox::warning(this, windowTitle(), m_list->LoadError());
    // Needed after a successful load, when the rows still point at the sets that were replaced;
    // after a failed one it shows the same sets again.
    FillList();
}

void CDialogSchemas::ShowContextMenu(const QPoint& at)
{
    // The position is in viewport coordinates, as rowAt expects; below the last row it gives -1
    // and no menu opens.
    if (m_sets->rowAt(at.y()) < 0)
        return;
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("&Rename Schema..."), this, &CDialogSchemas::OnRename);
    rename->setData(33090);
    // Shown in bold as the default, matching what a double click on a row does.
    menu.setDefaultAction(rename);
    menu.addAction(QStringLiteral("&Add Schema..."), this, &CDialogSchemas::OnAdd)->setData(33087);
    menu.addAction(QStringLiteral("&Add Copy..."), this, &CDialogSchemas::OnAddCopy)->setData(33567);
    menu.addAction(QStringLiteral("&Remove Schema..."), this, &CDialogSchemas::OnRemove)->setData(33091);
    menu.exec(m_sets->viewport()->mapToGlobal(at));
}
