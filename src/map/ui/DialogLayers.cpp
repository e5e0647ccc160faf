/*
 * Lists the map layers in a tree, with the last layer of the list in the top row, and lets the
 * user move the selected one or open its properties. Each row carries its layer's path, which
 * links the parts: SelectedLayer turns the selected row into a layer, and Select finds the row
 * again after a refill. Move and OnProperties take the same course: resolve the selection, act,
 * rebuild the rows with FillList, reselect. Moves go straight into the shared CLayers, so closing
 * the window undoes nothing.
 */
#include "map/ui/DialogLayers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "foundation/AppServices.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/DialogLayer.h"
#include "map/ui/MapDialogHelpers.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;

namespace {

QString LayerKindText(int kind)
{
    switch (kind) {
    case LAYER_VECTOR: return QStringLiteral("Vector");
    case LAYER_RASTER: return QStringLiteral("Raster");
    case LAYER_MATRIX: return QStringLiteral("Matrix");
    case LAYER_SIDESCAN: return QStringLiteral("Sidescan");
    default: return QStringLiteral("Unknown");
    }
}

// The row images by visible flag: 0 hidden (an open eye struck out), 1 shown.
QIcon VisibleIcon(bool visible)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(visible ? QColor(0, 110, 0) : QColor(128, 128, 128), 1.5));
    p.drawEllipse(QRectF(2, 4, 12, 8));
    // Set after the outline is drawn, so that the outer ellipse stays hollow and only the pupil is
    // filled.
    p.setBrush(visible ? QColor(0, 110, 0) : QColor(128, 128, 128));
    p.drawEllipse(QRectF(6, 6, 4, 4));
    if (!visible)
        p.drawLine(2, 14, 14, 2);
    return QIcon(pixmap);
}

// The row image of a layer whose file did not open: a red cross, nothing drawn.
QIcon NotLoadedIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 2.0));
    p.drawLine(4, 4, 12, 12);
    p.drawLine(4, 12, 12, 4);
    return QIcon(pixmap);
}

} // namespace

CDialogLayers::CDialogLayers(CLayers* layers, QWidget* parent)
    : QDialog(parent), m_layers(layers ? layers : MapContext().layers)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Adjust map drawing order"));
    auto* top = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    m_list = Named(new QTreeWidget, 1272);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Layer Name"), QStringLiteral("Layer Type")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    middle->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_front = Named(new QPushButton(QStringLiteral("Move To &Front")), 1273);
    m_back = Named(new QPushButton(QStringLiteral("Move To &Back")), 1192);
    m_properties = Named(new QPushButton(QStringLiteral("Layer &Properties...")), 1365);
    m_front->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton* b : {m_front, m_back, m_properties})
        side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    top->addLayout(middle, 1);
    auto* hint = new QLabel(QStringLiteral("Use this tool to change the map drawing order. When a map partially disappears "
                                           "below another map, use the \"Move To Front\" button to show it."));
    hint->setWordWrap(true);
    top->addWidget(hint);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Help"), QStringLiteral("drawing-order"), this));
    bottom->addStretch();
    auto* ok = Named(new QPushButton(QStringLiteral("&OK")), 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(ok);
    top->addLayout(bottom);
    resize(520, 380);
    m_list->setColumnWidth(0, 220);   // about 60 % of the list's width, the type takes the rest

    connect(m_front, &QPushButton::clicked, this, &CDialogLayers::OnFront);
    connect(m_back, &QPushButton::clicked, this, &CDialogLayers::OnBack);
    connect(m_properties, &QPushButton::clicked, this, &CDialogLayers::OnProperties);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDialogLayers::UpdateButtons);
    // FillList returns before its own UpdateButtons when there is no layer list, so this call is
    // what disables the buttons in that case.
    UpdateButtons();
    FillList();
}

void CDialogLayers::FillList()
{
    m_list->clear();
    if (!m_layers)
        return;
    for (int i = 0; i < m_layers->GetCount(); ++i) {
        CLayer* layer = m_layers->GetAt(i);
        auto* item = new QTreeWidgetItem({layer->name, LayerKindText(layer->kind)});
        if (layer->failed) {
            // Kept in the project as it names it, but nothing of it is drawn.
            item->setText(0, layer->name + QStringLiteral(" (not loaded)"));
            item->setIcon(0, NotLoadedIcon());
            for (int column = 0; column < 2; ++column) {
                // Only the colour is that of disabled text; the item's flags are untouched, so the
                // row can still be selected and moved.
                item->setForeground(column, palette().brush(QPalette::Disabled, QPalette::Text));
                item->setToolTip(column, layer->loadError.isEmpty() ? QStringLiteral("The map file could not be opened.")
                                                                    : layer->loadError);
            }
        } else {
            item->setIcon(0, VisibleIcon(layer->visible));
        }
        // The key for SelectedLayer and Select. The visible text would not do, since it may carry
        // the "(not loaded)" suffix, and a stored pointer could outlive its layer.
        item->setData(0, Qt::UserRole, layer->path);
        // Inserting at the top reverses the order: layers A, B, C at 0, 1, 2 appear as C, B, A.
        m_list->insertTopLevelItem(0, item);
    }
    // The new rows start unselected, so the buttons stay off until the user or Select picks one.
    UpdateButtons();
}

void CDialogLayers::UpdateButtons()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    for (QPushButton* b : {m_front, m_back, m_properties})
        b->setEnabled(selected);
}

// Null without a selection, without a layer list or when the path is no longer listed, so callers
// must check. Single selection mode makes the first item the only one.
CLayer* CDialogLayers::SelectedLayer() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() || !m_layers ? nullptr : m_layers->Find(items.first()->data(0, Qt::UserRole).toString());
}

// A path without a row leaves the selection as it is, which right after FillList means none.
// Making a row current also selects it, and itemSelectionChanged then enables the buttons.
void CDialogLayers::Select(const QString& path)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == path) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
            return;
        }
    }
}

void CDialogLayers::Move(bool front)
{
    CLayer* layer = SelectedLayer();
    if (!m_layers || !layer)
        return;
    // Front pairs with MoveDown and back with MoveUp: the rows run opposite to the list, whose
    // last layer is on top here.
    if (front)
        m_layers->MoveDown(layer);
    else
        m_layers->MoveUp(layer);
    const QString path = layer->path;
    // The refill drops the selection, so it is restored by path; repeated clicks then keep moving
    // the same layer.
    FillList();
    Select(path);
    m_list->setFocus();
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
    if (CSurveyApp* app = CSurveyApp::GetApp())
        app->SetModified(true);
}

void CDialogLayers::OnFront()
{
    Move(true);
}

void CDialogLayers::OnBack()
{
    Move(false);
}

void CDialogLayers::OnProperties()
{
    CLayer* layer = SelectedLayer();
    if (!layer)
        return;
    // Copied before the dialog runs, because the layer may be replaced and deleted while it is
    // open; the pointer must not be used after exec().
    const QString path = layer->path;
    {
        CDialogLayer dialog(layer, this, m_layers);
        dialog.exec();
    }
    // The list may have changed meanwhile (the nested drawing order, a map added by a job).
    FillList();
    Select(path);
}
