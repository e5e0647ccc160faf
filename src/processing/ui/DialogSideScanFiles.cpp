/*
 * Builds two side-scan dialogs: a window that lists the side-scan layers and works on the selected
 * ones, and a small box that picks a palette code. An entry is tied to its layer only by the path
 * kept under Qt::UserRole, so a command reads the selection as paths, turns them into layers
 * through LayersOf and changes those. It then refills the list from the layers and reports through
 * the notify callback. Refilling would look like user edits to the check-box handler, hence the
 * m_filling flag. The palette box writes to the caller's integer only when OK is pressed.
 */
#include "processing/ui/DialogSideScanFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/HelperFiles.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "processing/SideScanMosaic.h"

namespace {

// Shared by both dialogs. The row belongs to the dialog passed in, and since accept is virtual,
// connecting QDialog::accept still reaches the override in CDialogSidescanOptions.
QDialogButtonBox* SideScanButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// Widgets are created before FillList runs at the end, because filling needs m_list. The signals
// are already connected by then, so filling relies on m_filling to keep the check-box handler
// quiet.
CDialogSideScanFiles::CDialogSideScanFiles(CLayers* layers, const QString& sideScanFolder, QWidget* parent)
    : QDialog(parent), m_layers(layers), m_folder(sideScanFolder)
{
    setObjectName(QStringLiteral("CDialogSideScanFiles"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Sidescan File Manager"));
    auto* layout = new QVBoxLayout(this);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("100"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // This table and tips[] below are read with the same index, so an entry added, removed or
    // moved in one needs the same change in the other.
    const std::pair<int, const char*> buttons[] = {{ID_PROPERTIES, "Sidescan\nProperties"},
                                                   {ID_REMOVE, "Remove\nFile"},
                                                   {ID_MOSAIC, "Mosaic\nFiles"},
                                                   {ID_SELECT_ALL, "Select\nAll"},
                                                   {ID_TOGGLE, "Toggle\nVisibility"}};
    const char* const tips[] = {"Show sidescan file properties", "Remove the selected file", "Mosaic Files",
                                "Select all files", "Toggle Visibility"};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        if (i > 0)
            m_toolBar->addSeparator();
        QAction* action = m_toolBar->addAction(QString::fromLatin1(buttons[i].second));
        action->setObjectName(QString::number(buttons[i].first));
        action->setToolTip(QString::fromLatin1(tips[i]));
        // Action() finds a button by this number, so it has to be set before the connect calls
        // below look the actions up.
        action->setData(buttons[i].first);
    }
    connect(Action(ID_REMOVE), &QAction::triggered, this, [this] { RemoveSelected(); });
    connect(Action(ID_MOSAIC), &QAction::triggered, this, [this] { MosaicSelected(); });
    connect(Action(ID_SELECT_ALL), &QAction::triggered, this, [this] { UpdateToolbar(); });
    connect(Action(ID_TOGGLE), &QAction::triggered, this, [this] { ToggleSelected(); });
    layout->addWidget(m_toolBar);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1452"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Date"), QStringLiteral("Time"),
                             QStringLiteral("Records"), QStringLiteral("File Size")});
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_list, 1);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowEntryMenu(at); });
    // Qt emits itemChanged for changes of text, data and check state alike, so changes made while
    // filling and those in other columns are dropped here. What remains is written to the layer as
    // the state of the box, without a refill, since the entry already shows it.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_filling || column != 0)
            return;
        // The layer may have left the list since the entry was made; the click then changes
        // nothing and sends no code.
        CLayer* layer = m_layers ? m_layers->Find(item->data(0, Qt::UserRole).toString()) : nullptr;
        if (!layer)
            return;
        layer->visible = item->checkState(0) == Qt::Checked;
        Notify(1025);
    });
    layout->addWidget(SideScanButtons(this));
    resize(640, 400);
    FillList();
}

// Separators carry no data and read as 0, so they match no command number in use. An unknown
// command gives null, which the callers here do not test for.
QAction* CDialogSideScanFiles::Action(int command) const
{
    for (QAction* action : m_toolBar->actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

// Calling an empty std::function throws, so a dialog whose owner has set no callback stays silent
// instead.
void CDialogSideScanFiles::Notify(unsigned code)
{
    if (notify)
        notify(code);
}

// Rebuilds the entries in layer order, skipping null and other kinds of layer. With five layers of
// which two are side-scan there are two rows, so a row number is not a layer index. Clearing the
// list also drops the selection, which a caller must restore if it wants it kept.
void CDialogSideScanFiles::FillList()
{
    // Must stay true until the last entry is complete; otherwise the setters below would run the
    // check-box handler and send code 1025 while the list is half built.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    if (m_layers) {
        for (int i = 0; i < m_layers->GetCount(); ++i) {
            CLayer* layer = m_layers->GetAt(i);
            if (!layer || layer->kind != LAYER_SIDESCAN)
                continue;
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, layer->name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, layer->visible ? Qt::Checked : Qt::Unchecked);
            // The key by which each later lookup finds the layer again.
            item->setData(0, Qt::UserRole, layer->path);
        }
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
}

// Paths come in row order from top to bottom, whatever order the user clicked in. MosaicSelected
// depends on this: its "first layer" is the topmost selected one.
QStringList CDialogSideScanFiles::SelectedPaths() const
{
    QStringList out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            out << m_list->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return out;
}

// Paths that no longer name a layer are left out, so the result can be shorter than the input, or
// empty, but it keeps the input's order.
std::vector<CLayer*> CDialogSideScanFiles::LayersOf(const QStringList& paths) const
{
    std::vector<CLayer*> out;
    for (const QString& path : paths)
        if (CLayer* layer = m_layers ? m_layers->Find(path) : nullptr)
            out.push_back(layer);
    return out;
}

void CDialogSideScanFiles::UpdateToolbar()
{
    m_list->setFocus();
    const int count = m_list->topLevelItemCount();
    // Without the count test an empty list would count as fully selected, 0 being equal to 0. With
    // three entries, three selected clears the selection, while two selected selects all.
    const bool allSelected = count > 0 && static_cast<int>(SelectedPaths().size()) == count;
    if (allSelected) {
        m_list->clearSelection();
    } else {
        m_list->selectAll();
        if (count == 1)
            m_list->setCurrentItem(m_list->topLevelItem(0));
    }
    const auto selected = static_cast<size_t>(SelectedPaths().size());
    for (QAction* action : m_toolBar->actions())
        if (!action->isSeparator())
            action->setEnabled(true);
    Action(ID_PROPERTIES)->setEnabled(selected == 1);
    Action(ID_REMOVE)->setEnabled(selected > 0);
    Action(ID_TOGGLE)->setEnabled(selected > 0);
}

// Nothing selected ends it without a question, and any answer but Yes leaves the layers as they
// are. The list is refilled before the codes go out, so the receivers run when the removed entries
// are already gone.
void CDialogSideScanFiles::RemoveSelected()
{
    const QStringList chosen = SelectedPaths();
    if (!m_layers || chosen.empty())
        return;
    QMessageBox ask(QMessageBox::Question, windowTitle(), QStringLiteral("Are you sure you want to delete the selected sidescan file(s)?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName(QStringLiteral("ConfirmRemove"));
    if (ask.exec() != QMessageBox::Yes)
        return;
    // The layers leave the project; their matrix and side-scan files stay on disk.
    for (const QString& path : chosen)
        m_layers->Remove(path);
    FillList();
    Notify(1124);
    Notify(1054);
}

// Flips each layer by itself rather than setting one common state: a shown and a hidden layer
// selected together become hidden and shown.
void CDialogSideScanFiles::ToggleSelected()
{
    // Row numbers are kept because FillList destroys the items. Toggling does not reorder the
    // layers, so the same numbers select the same entries afterwards, and a row that no longer
    // exists is skipped.
    std::vector<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    for (CLayer* layer : SelectedLayers())
        layer->visible = !layer->visible;
    FillList();
    Notify(1124);
    Notify(1054);
    for (int row : rows)
        if (QTreeWidgetItem* item = m_list->topLevelItem(row))
            item->setSelected(true);
}

// Checks the selection and folder, asks for the cell size, merges, then refreshes the list and
// sends the codes whether or not the merge worked. A return before the merge leaves combinedPath
// and combinedCellSize as they were.
bool CDialogSideScanFiles::MosaicSelected()
{
    const QStringList paths = SelectedPaths();
    std::vector<CLayer*> chosen = LayersOf(paths);
    if (!m_layers || chosen.empty() || QDir::isRelativePath(m_folder))
        return false;
    // The merged matrix needs a cell size: the first layer's is proposed and shown to the user.
    const double proposed = chosen.front()->grid ? chosen.front()->grid->GetCellSize() : 0.0;
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("MosaicCellSize"));
    ask.setWindowTitle(QStringLiteral("Mosaic Files"));
    ask.setLabelText(QStringLiteral("Cell size of the merged matrix \"COMBINED\" (map units):"));
    ask.setInputMode(QInputDialog::DoubleInput);
    // Decimals come first and the value last: the range's lower end of 0.001 needs three decimals,
    // and a value set before the range could be clamped to the old limits.
    ask.setDoubleDecimals(3);
    ask.setDoubleRange(0.001, 1.0e6);
    // A first layer with cell size 0.5 proposes 0.5; one without a grid gives 0.0 above and so
    // proposes 1.0.
    ask.setDoubleValue(proposed > 0.0 ? proposed : 1.0);
    if (ask.exec() != QDialog::Accepted)
        return false;
    // The pointers found before the question may be stale by now. If one of three layers has gone
    // meanwhile, the other two are merged.
    chosen = LayersOf(paths);
    if (chosen.empty())
        return false;
    std::vector<const CLayer*> layers(chosen.begin(), chosen.end());
    CSideScanMosaic mosaic;
    mosaic.cellSize = ask.doubleValue();
    QString folder = m_folder;
    AppendBackslash(folder);
    QDir().mkpath(folder);
    combinedPath = folder + QStringLiteral("COMBINED.mtx");
    const bool done = mosaic.Combine(layers, combinedPath);
    // After a failed merge combinedPath still names the attempted file, so a size of 0.0 is what
    // marks the failure.
    combinedCellSize = done ? mosaic.cellSize : 0.0;
    FillList();
    Notify(1124);
    Notify(1054);
    if (!done) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral("The selected sidescan files could not be merged into %1.").arg(combinedPath),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("MosaicFailed"));
        box.exec();
    }
    return done;
}

// Opens only over an entry and with a selection. The position is relative to the list's viewport,
// not the window, so it is mapped from there.
void CDialogSideScanFiles::ShowEntryMenu(const QPoint& at)
{
    if (!m_list->itemAt(at))
        return;
    const auto selected = static_cast<size_t>(SelectedPaths().size());
    if (selected == 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("SideScanFilesMenu"));
    menu.addAction(selected == 1 ? QStringLiteral("&Remove File...") : QStringLiteral("&Remove Files..."), this,
                   [this] { RemoveSelected(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Toggle Visibility"), this, [this] { ToggleSelected(); });
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

CDialogSidescanOptions::CDialogSidescanOptions(std::int32_t* palette, QWidget* parent) : QDialog(parent), m_palette(palette)
{
    setObjectName(QStringLiteral("CDialogSidescanOptions"));
    setWindowTitle(QStringLiteral("Sidescan Display Options"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Color"), this);
    auto* form = new QFormLayout(group);
    m_list = new QComboBox(group);
    m_list->setObjectName(QStringLiteral("1015"));
    const std::pair<const char*, int> palettes[] = {{"Gold", 12}, {"Gray", 2}, {"Blue", 3}};
    for (const auto& [text, code] : palettes)
        m_list->addItem(QString::fromLatin1(text), code);
    // Matches by code, not position: code 2 selects index 1, "Gray". A code outside the table
    // gives -1, which shows no choice.
    m_list->setCurrentIndex(palette ? m_list->findData(*palette) : -1);
    form->addRow(QStringLiteral("Color Palette:"), m_list);
    layout->addWidget(group);
    layout->addWidget(SideScanButtons(this));
}

// With no choice shown the caller's value is left alone, so a code this box does not know survives
// OK. Choosing "Blue" writes 3.
void CDialogSidescanOptions::accept()
{
    if (m_palette && m_list->currentIndex() >= 0)
        *m_palette = m_list->currentData().toInt();
    QDialog::accept();
}
