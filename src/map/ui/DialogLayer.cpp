/*
 * Shows one layer's facts in a tree and ties two percentage sliders to its opacity and brightness.
 * The constructor looks the layer up by path, fills the tree and presets the sliders; after that
 * each slider change runs OnSliderMoved, which looks the layer up again, writes both values and
 * asks the main frame for a redraw. No layer pointer is kept between calls, so once the layer
 * leaves the list, slider moves have no effect. The order button opens the drawing-order dialog on
 * the same list.
 */
#include "map/ui/DialogLayer.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeAttributes.h"
#include "foundation/AppServices.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/DialogLayers.h"
#include "map/ui/MapDialogHelpers.h"

using namespace dlgtext;

namespace {

QString PercentText(long value)
{
    return FormatLong("%ld %%", value);
}

} // namespace

// Copies the path while the caller's pointer is still good. The body then fetches the layer
// through Layer(), so one that is not in the list is treated like none at all.
CDialogLayer::CDialogLayer(CLayer* layer, QWidget* parent, CLayers* layers)
    : QDialog(parent), m_path(layer ? layer->path : QString()), m_given(layer != nullptr), m_layers(layers ? layers : MapContext().layers)
{
    setWindowTitle(QStringLiteral("Layer properties and display options"));
    auto* top = new QVBoxLayout(this);
    m_grid = Named(new QTreeWidget, 1429);
    m_grid->setColumnCount(2);
    m_grid->setHeaderHidden(true);
    m_grid->setFrameShape(QFrame::Box);
    m_grid->setRootIsDecorated(true);
    top->addWidget(m_grid, 1);

    auto* sliders = new QGridLayout;
    auto slider = [](int id) {
        auto* s = Named(new QSlider(Qt::Horizontal), id);
        s->setRange(0, 100);
        s->setTickInterval(5);
        s->setTickPosition(QSlider::TicksBelow);
        return s;
    };
    auto* opacityLabel = Named(new QLabel(QStringLiteral("Layer Opacity:")), 1643);
    m_opacity = slider(1339);
    m_opacityText = Named(new QLabel(QStringLiteral("100%")), 1713);
    auto* brightnessLabel = Named(new QLabel(QStringLiteral("Layer Brightness:")), 1715);
    m_brightness = slider(1712);
    m_brightnessText = Named(new QLabel(QStringLiteral("100%")), 1714);
    for (QLabel* l : {m_opacityText, m_brightnessText}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(48);
    }
    sliders->addWidget(opacityLabel, 0, 0);
    sliders->addWidget(m_opacity, 0, 1);
    sliders->addWidget(m_opacityText, 0, 2);
    sliders->addWidget(brightnessLabel, 1, 0);
    sliders->addWidget(m_brightness, 1, 1);
    sliders->addWidget(m_brightnessText, 1, 2);
    top->addLayout(sliders);
    auto* hint = new QLabel(QStringLiteral("You can use the brightness control to improve visibility for raster maps or "
                                           "matrices when direct sunlight hits your screen."));
    hint->setWordWrap(true);
    top->addWidget(hint);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mapui::HelpLink(QStringLiteral("Help"), QStringLiteral("layer-properties"), this));
    bottom->addStretch();
    auto* order = Named(new QPushButton(QStringLiteral("Change Layer Order...")), 1420);
    bottom->addWidget(order);
    bottom->addWidget(mapui::OkCancel(this));
    top->addLayout(bottom);
    resize(520, 460);
    connect(order, &QPushButton::clicked, this, [this]() {
        CDialogLayers dialog(m_layers, this);
        dialog.exec();
    });

    // Without a listed layer the window still opens, with an empty tree and sliders connected to
    // nothing.
    CLayer* shown = Layer();
    if (!shown)
        return;
    if (shown->kind == LAYER_VECTOR)
        for (QWidget* w : std::initializer_list<QWidget*>{opacityLabel, m_opacity, m_opacityText, brightnessLabel,
                                                           m_brightness, m_brightnessText})
            w->setEnabled(false);

    auto* misc = new QTreeWidgetItem(m_grid, {QStringLiteral("Miscellaneous")});
    new QTreeWidgetItem(misc, {QStringLiteral("File"), shown->name});
    new QTreeWidgetItem(misc, {QStringLiteral("Type"), shown->GetKindName()});
    new QTreeWidgetItem(misc, {QStringLiteral("Format"), shown->GetFormatName()});
    if (shown->properties && shown->properties->GetCount() > 0) {
        auto* meta = new QTreeWidgetItem(m_grid, {QStringLiteral("Metadata")});
        // GetNext takes no argument, so the position of this walk is kept outside the loop;
        // another walk over the same properties in the body could disturb it.
        for (CShapeAttribute* a = shown->properties->GetFirst(); a; a = shown->properties->GetNext())
            new QTreeWidgetItem(meta, {a->name, a->value});
    }
    m_grid->expandAll();
    m_grid->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setColumnWidth(0, width() / 2);

    // Written back into the layer, so a stored 1.7 becomes 1.0 as soon as the dialog opens,
    // without a redraw request.
    shown->opacity = std::clamp(shown->opacity, 0.0f, 1.0f);
    shown->brightness = std::clamp(shown->brightness, 0.0f, 1.0f);
    // The cast cuts the fraction: 0.755 gives 75.
    const long opacity = static_cast<long>(shown->opacity * 100.0);
    const long brightness = static_cast<long>(shown->brightness * 100.0);
    m_opacity->setValue(static_cast<int>(opacity));
    m_brightness->setValue(static_cast<int>(brightness));
    m_opacityText->setText(PercentText(opacity));
    m_brightnessText->setText(PercentText(brightness));
    // Connected only after both sliders are preset. Earlier, the first setValue could run
    // OnSliderMoved while the brightness slider still stood at 0 and write that 0 into the layer,
    // and merely opening the dialog could turn 0.755 into 0.75.
    connect(m_opacity, &QSlider::valueChanged, this, &CDialogLayer::OnSliderMoved);
    connect(m_brightness, &QSlider::valueChanged, this, &CDialogLayer::OnSliderMoved);
}

// The flag is needed because a given layer may have an empty path: without it, a dialog opened for
// no layer would search for the empty path and could pick up such a layer.
CLayer* CDialogLayer::Layer() const
{
    return m_given && m_layers ? m_layers->Find(m_path) : nullptr;
}

// Serves both sliders, so a move of either stores both: positions 45 and 80 become 0.45 and 0.8.
void CDialogLayer::OnSliderMoved()
{
    CLayer* layer = Layer();
    if (!layer)
        return;
    layer->opacity = static_cast<float>(m_opacity->value() / 100.0);
    layer->brightness = static_cast<float>(m_brightness->value() / 100.0);
    m_opacityText->setText(PercentText(static_cast<long>(layer->opacity * 100.0)));
    m_brightnessText->setText(PercentText(static_cast<long>(layer->brightness * 100.0)));
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
}
