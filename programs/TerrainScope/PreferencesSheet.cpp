// The viewer's preferences sheet.
#include "PreferencesSheet.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cstdlib>

#include "TerrainScopeApp.h"
#include "foundation/Configuration.h"
#include "map/ColorSet.h"
#include "map/ColorSets.h"
#include "map/ui/DialogColor.h"
#include "map/ui/DialogColorsAuto.h"
#include "map/ui/DialogSchemas.h"

namespace {

// A COLORREF holds red in its lowest byte, the reverse of Qt's packed colours, so the channels are
// taken out one by one: 0x00FF8040 becomes red 0x40, green 0x80, blue 0xFF.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Shows the colour as the button's background through a style sheet, where name() gives the
// "#rrggbb" form. The button doesn't hold the value; the colour members do.
void PaintSwatch(QPushButton* button, COLORREF c)
{
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(c).name()));
}

// strtod stops at the first character it can't use: "2.5x" gives 2.5, and an empty or unreadable
// text gives 0 without any error. The byte array is kept in a variable so that its buffer outlives
// the call.
double ReadNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

} // namespace

// Builds all three pages before any is activated, since activation writes into their widgets.
// Pages are identified by tab index, so the addTab order has to agree with the Page values that
// OnPageChanged compares with.
CPreferencesSheet::CPreferencesSheet(CTerrainScopeApp* app, Page first, std::function<void()> notify, QWidget* parent)
    : QDialog(parent), m_app(app), m_notify(std::move(notify)), m_tabs(new QTabWidget)
{
    setWindowTitle(QStringLiteral("Preferences"));
    setObjectName(QStringLiteral("CPreferencesSheet"));
    m_tabs->addTab(BuildDisplayPage(), QStringLiteral("Display"));
    m_tabs->addTab(BuildLightingPage(), QStringLiteral("Lighting"));
    m_tabs->addTab(BuildColorsPage(), QStringLiteral("Colors"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPreferencesSheet::reject);
    top->addWidget(buttons);
    m_tabs->setCurrentIndex(first);
    // Called by hand because setCurrentIndex emits nothing when the tab is already the current
    // one. The signal is connected only afterwards, so the first page isn't activated twice.
    OnPageChanged(first);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPreferencesSheet::OnPageChanged);
}

// ---- Display ----

QWidget* CPreferencesSheet::BuildDisplayPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* modeGroup = new QGroupBox(QStringLiteral("View Mode"));
    auto* form = new QFormLayout(modeGroup);
    m_viewMode = new QComboBox;
    m_viewMode->setObjectName(QStringLiteral("1009"));
    // The number attached to each entry is the view mode as stored in the settings;
    // ActivateDisplay finds the entry by it and LeaveDisplay reads it back. The visible text can
    // change freely, the numbers can't.
    m_viewMode->addItem(QStringLiteral("Fill Triangles"), 1);
    m_viewMode->addItem(QStringLiteral("Wireframe"), 2);
    m_viewMode->addItem(QStringLiteral("Pointcloud"), 3);
    // Wireframe stays selected if the stored mode matches none of the three entries.
    m_viewMode->setCurrentIndex(1);
    m_pointSize = new QComboBox;
    m_pointSize->setObjectName(QStringLiteral("1014"));
    m_lineWidth = new QComboBox;
    m_lineWidth->setObjectName(QStringLiteral("1015"));
    for (int i = 1; i <= 9; ++i) {
        m_pointSize->addItem(QStringLiteral("%1 pixels").arg(i), i);
        m_lineWidth->addItem(QStringLiteral("%1 pixels").arg(i), i);
    }
    form->addRow(QStringLiteral("View Mode:"), m_viewMode);
    form->addRow(QStringLiteral("Point Size:"), m_pointSize);
    form->addRow(QStringLiteral("Line Width:"), m_lineWidth);
    layout->addWidget(modeGroup);
    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"));
    auto* miscLayout = new QVBoxLayout(misc);
    m_colors = new QCheckBox(QStringLiteral("Use colors to indicate depth or elevation values"));
    m_colors->setObjectName(QStringLiteral("1010"));
    m_inverse = new QCheckBox(QStringLiteral("Swap z-axis (switch between elevations and depths)"));
    m_inverse->setObjectName(QStringLiteral("1011"));
    miscLayout->addWidget(m_colors);
    miscLayout->addWidget(m_inverse);
    layout->addWidget(misc);
    auto* background = new QGroupBox(QStringLiteral("Background"));
    auto* bgForm = new QFormLayout(background);
    m_backgroundButton = new QPushButton;
    m_backgroundButton->setObjectName(QStringLiteral("1016"));
    bgForm->addRow(QStringLiteral("Color:"), m_backgroundButton);
    layout->addWidget(background);
    auto* amp = new QGroupBox(QStringLiteral("Amplification"));
    auto* ampLayout = new QHBoxLayout(amp);
    ampLayout->addWidget(new QLabel(QStringLiteral("Factor:")));
    m_amplification = new QLineEdit;
    m_amplification->setObjectName(QStringLiteral("1017"));
    ampLayout->addWidget(m_amplification);
    auto* up = new QToolButton;
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QStringLiteral("1018up"));
    auto* down = new QToolButton;
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("1018down"));
    ampLayout->addWidget(up);
    ampLayout->addWidget(down);
    layout->addWidget(amp);
    layout->addStretch();

    // The step follows an inverted sign: the up arrow passes -1, and StepAmplification adds 1 for
    // a negative delta.
    connect(up, &QToolButton::clicked, this, [this] { StepAmplification(-1); });
    connect(down, &QToolButton::clicked, this, [this] { StepAmplification(1); });
    // Connected after both size lists exist, because UpdateSizeLists uses them.
    connect(m_viewMode, &QComboBox::currentIndexChanged, this, [this] { UpdateSizeLists(); });
    connect(m_backgroundButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(ToQColor(m_background), this);
        // The colour is invalid when the dialog was cancelled. A chosen one is only held in
        // m_background until LeaveDisplay stores it; unlike the lighting controls, this page
        // doesn't notify the viewer at each change.
        if (chosen.isValid()) {
            m_background = RGB(chosen.red(), chosen.green(), chosen.blue());
            PaintSwatch(m_backgroundButton, m_background);
        }
    });
    return page;
}

// Works on the text in the field, so a typed value is the starting point: "2.500" becomes "3.500"
// with the up arrow and "1.500" with the down arrow. An empty field counts as 0.
void CPreferencesSheet::StepAmplification(int delta)
{
    const double value = ReadNumber(m_amplification->text()) + (delta < 0 ? 1.0 : -1.0);
    m_amplification->setText(QString::asprintf("%.3lf", value));
}

// The line width can be changed only in wireframe mode (2) and the point size only in point cloud
// mode (3); with filled triangles both lists are disabled. A disabled list keeps its value, and
// LeaveDisplay stores it all the same.
void CPreferencesSheet::UpdateSizeLists()
{
    const int mode = m_viewMode->currentData().toInt();
    m_lineWidth->setEnabled(mode == 2);
    m_pointSize->setEnabled(mode == 3);
}

// Loads the page from the configuration each time it comes to the front, replacing whatever the
// widgets showed.
void CPreferencesSheet::ActivateDisplay()
{
    CMatrix3dSettings s;
    m_app->Config()->GetMatrix3d(s);
    for (auto [list, value] : {std::pair{m_viewMode, s.viewMode}, std::pair{m_lineWidth, s.lineWidth},
                               std::pair{m_pointSize, s.pointSize}}) {
        // findData looks for the attached number and gives -1 when there is none: a line width of
        // 12 isn't in the list, which then keeps its present entry.
        const int index = list->findData(value);
        if (index >= 0)
            list->setCurrentIndex(index);
    }
    m_colors->setChecked(s.enableColors != 0);
    m_inverse->setChecked(s.inverseAxisZ != 0);
    m_background = s.colorBackground;
    PaintSwatch(m_backgroundButton, m_background);
    m_amplification->setText(QString::asprintf("%.3lf", s.amplificationFactor));
    // Needed even though the mode list is connected to this method: the list sends no signal when
    // the stored mode is the one already selected.
    UpdateSizeLists();
}

// Reads the whole settings record first and replaces only this page's fields, so the lighting
// values in the same record survive. The result goes to the configuration in memory; accept writes
// it out with Save.
void CPreferencesSheet::LeaveDisplay()
{
    CMatrix3dSettings s;
    m_app->Config()->GetMatrix3d(s);
    s.viewMode = m_viewMode->currentData().toInt();
    s.lineWidth = m_lineWidth->currentData().toInt();
    s.pointSize = m_pointSize->currentData().toInt();
    s.enableColors = m_colors->isChecked() ? 1 : 0;
    s.inverseAxisZ = m_inverse->isChecked() ? 1 : 0;
    s.colorBackground = m_background;
    s.amplificationFactor = ReadNumber(m_amplification->text());
    m_app->Config()->SetMatrix3d(s);
}

// ---- Lighting ----

QWidget* CPreferencesSheet::BuildLightingPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Lighting Options"));
    auto* grid = new QGridLayout(group);
    m_lighting = new QCheckBox(QStringLiteral("Enable Lighting"));
    m_lighting->setObjectName(QStringLiteral("1002"));
    grid->addWidget(m_lighting, 0, 0, 1, 3);
    auto* directionLabel = new QLabel(QStringLiteral("Direction:"));
    m_direction = new QSlider(Qt::Horizontal);
    m_direction->setObjectName(QStringLiteral("1019"));
    // Ends at 359 because 360 would be the same direction as 0.
    m_direction->setRange(0, 359);
    m_direction->setTickInterval(30);
    m_direction->setTickPosition(QSlider::TicksBelow);
    m_directionText = new QLabel;
    m_directionText->setObjectName(QStringLiteral("1021"));
    auto* pitchLabel = new QLabel(QStringLiteral("Pitch:"));
    m_pitch = new QSlider(Qt::Horizontal);
    m_pitch->setObjectName(QStringLiteral("1020"));
    // From the horizon (0) to straight above (90).
    m_pitch->setRange(0, 90);
    m_pitch->setTickInterval(15);
    m_pitch->setTickPosition(QSlider::TicksBelow);
    m_pitchText = new QLabel;
    m_pitchText->setObjectName(QStringLiteral("1022"));
    grid->addWidget(directionLabel, 1, 0);
    grid->addWidget(m_direction, 1, 1);
    grid->addWidget(m_directionText, 1, 2);
    grid->addWidget(pitchLabel, 2, 0);
    grid->addWidget(m_pitch, 2, 1);
    grid->addWidget(m_pitchText, 2, 2);
    layout->addWidget(group);
    auto* colours = new QGroupBox(QStringLiteral("Colors"));
    auto* form = new QFormLayout(colours);
    auto* diffuseLabel = new QLabel(QStringLiteral("Light Color (Diffuse):"));
    m_diffuseButton = new QPushButton;
    m_diffuseButton->setObjectName(QStringLiteral("1003"));
    form->addRow(diffuseLabel, m_diffuseButton);
    layout->addWidget(colours);
    auto* info = new QLabel(QStringLiteral("Use the sliders to change the position of the light source. Direction sets the angle "
                                           "around the matrix, pitch sets the elevation of the light above the horizon."));
    info->setWordWrap(true);
    layout->addWidget(info);
    layout->addStretch();
    // The controls that make sense only with lighting on, labels included; EnableLightingControls
    // switches them together. The check box itself is left out, or it couldn't be switched on
    // again.
    m_lightingControls = {directionLabel, pitchLabel, diffuseLabel, m_directionText, m_pitchText,
                          m_direction,    m_pitch,    m_diffuseButton};

    // Shared by both sliders, so it renews both labels whichever one moved. Each step is stored
    // and notified at once, which lets the viewer follow the slider while the sheet is open.
    auto moved = [this] {
        m_directionText->setText(QStringLiteral("%1°").arg(m_direction->value()));
        m_pitchText->setText(QStringLiteral("%1°").arg(m_pitch->value()));
        // ActivateLighting sets the sliders one after the other, and each can trigger this
        // handler. Without the return, the first would store the other slider's old position and
        // notify the viewer of a half-loaded page.
        if (!m_lightingActivated)
            return;
        StoreLighting();
        if (m_notify)
            m_notify();
    };
    connect(m_direction, &QSlider::valueChanged, this, moved);
    connect(m_pitch, &QSlider::valueChanged, this, moved);
    // "clicked" comes from the user only, not from setChecked, so loading the page in
    // ActivateLighting doesn't store or notify.
    connect(m_lighting, &QCheckBox::clicked, this, [this](bool on) {
        StoreLighting();
        if (m_notify)
            m_notify();
        EnableLightingControls(on);
    });
    connect(m_diffuseButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(ToQColor(m_diffuse), this);
        if (chosen.isValid())
            SetDiffuseColour(RGB(chosen.red(), chosen.green(), chosen.blue()));
    });
    return page;
}

// Takes effect at once: the colour is stored and the viewer told without waiting for OK. m_diffuse
// has to be set before StoreLighting, which reads it.
void CPreferencesSheet::SetDiffuseColour(COLORREF colour)
{
    m_diffuse = colour;
    PaintSwatch(m_diffuseButton, colour);
    StoreLighting();
    // The callback is optional; calling an empty std::function would throw.
    if (m_notify)
        m_notify();
}

void CPreferencesSheet::EnableLightingControls(bool on)
{
    for (QWidget* w : m_lightingControls)
        w->setEnabled(on);
}

// Loads the page and takes the copy of the settings that reject puts back. The flag is down while
// the widgets are filled, so the slider handler only writes its labels.
void CPreferencesSheet::ActivateLighting()
{
    m_lightingActivated = false;
    CMatrix3dSettings s;
    m_app->Config()->GetMatrix3d(s);
    m_lighting->setChecked(s.enableLighting != 0);
    m_diffuse = s.colorDiffuse;
    PaintSwatch(m_diffuseButton, m_diffuse);
    // "lightAzimuth" holds the height of the light (the pitch slider), "lightDirection" its angle
    // around the matrix (the direction slider).
    m_pitch->setValue(s.lightAzimuth);
    m_direction->setValue(s.lightDirection);
    // The labels are set here as well because a slider that already stands at the stored value
    // sends no signal, as with 0 on a new page.
    m_pitchText->setText(QStringLiteral("%1°").arg(s.lightAzimuth));
    m_directionText->setText(QStringLiteral("%1°").arg(s.lightDirection));
    // The copy holds the whole record, display fields included, and is taken anew at each
    // activation of this page.
    m_remembered = s;
    // From here on slider moves are stored, and reject has a valid copy to restore. The flag stays
    // up when another page comes to the front.
    m_lightingActivated = true;
}

// As in LeaveDisplay, the record is read first so that the fields of the other page are kept.
void CPreferencesSheet::StoreLighting()
{
    CMatrix3dSettings s;
    m_app->Config()->GetMatrix3d(s);
    s.enableLighting = m_lighting->isChecked() ? 1 : 0;
    s.colorDiffuse = m_diffuse;
    s.lightAzimuth = m_pitch->value();
    s.lightDirection = m_direction->value();
    m_app->Config()->SetMatrix3d(s);
}

// ---- Colors ----

QWidget* CPreferencesSheet::BuildColorsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Select active color set (click '...' to manage sets)"));
    auto* row = new QHBoxLayout(group);
    m_sets = new QComboBox;
    m_sets->setObjectName(QStringLiteral("1017"));
    auto* manage = new QPushButton(QStringLiteral("..."));
    manage->setObjectName(QStringLiteral("1420"));
    row->addWidget(m_sets, 1);
    row->addWidget(manage);
    layout->addWidget(group);
    auto* middle = new QHBoxLayout;
    m_ranges = new QTableWidget(0, 3);
    m_ranges->setObjectName(QStringLiteral("1247"));
    m_ranges->setHorizontalHeaderLabels({QStringLiteral("Color"), QStringLiteral("Lower"), QStringLiteral("Upper")});
    m_ranges->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells can't be edited in place; the values are changed through the dialogs behind the
    // buttons.
    m_ranges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ranges->verticalHeader()->hide();
    middle->addWidget(m_ranges, 1);
    auto* side = new QVBoxLayout;
    struct SButton {
        const char* text;
        int id;
        void (CPreferencesSheet::*handler)();
    };
    // Each entry gives a button's text, object name and handler. The buttons are also collected in
    // m_rangeButtons, which FillSets enables or disables, so this loop has to run before the
    // FillSets call below.
    for (const SButton& b : {SButton{"Add...", 1027, &CPreferencesSheet::OnAddRange},
                             SButton{"Delete...", 1028, &CPreferencesSheet::OnDeleteRanges},
                             SButton{"Edit...", 1001, &CPreferencesSheet::OnEditRange},
                             SButton{"Auto...", 1182, &CPreferencesSheet::OnAutoRanges}}) {
        auto* button = new QPushButton(QString::fromLatin1(b.text));
        button->setObjectName(QString::number(b.id));
        connect(button, &QPushButton::clicked, this, b.handler);
        side->addWidget(button);
        m_rangeButtons.push_back(button);
    }
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    connect(manage, &QPushButton::clicked, this, &CPreferencesSheet::OnManageSets);
    // "activated" is sent only for a choice by the user, so refilling the list in FillSets doesn't
    // select a set. The entry carries a plain pointer to its set, which is good only as long as
    // that set exists; the list must be refilled after sets are removed.
    connect(m_sets, &QComboBox::activated, this, [this](int index) {
        m_app->ColorSets()->Select(static_cast<CColorSet*>(m_sets->itemData(index).value<void*>()));
        FillRanges();
    });
    FillSets();
    FillRanges();
    return page;
}

CColorSet* CPreferencesSheet::ActiveSet() const
{
    return m_app->GetActiveColorSet();
}

// Rebuilds the list from the application's sets, with each entry's index equal to the set's index.
// With no sets the list shows a hint and the range buttons are disabled, as there is nothing they
// could work on.
void CPreferencesSheet::FillSets()
{
    m_sets->clear();
    CColorSets* sets = m_app->ColorSets();
    m_sets->setPlaceholderText(sets->GetCount() == 0 ? QStringLiteral("Click '...' to add a new color schema first.")
                                                     : QString());
    int selected = 0;
    for (int i = 0; i < sets->GetCount(); ++i) {
        CColorSet* set = sets->GetAt(i);
        m_sets->addItem(set->name, QVariant::fromValue(static_cast<void*>(set)));
        // Finds the first set marked as selected. With marks on sets 2 and 3, set 2 replaces the
        // starting value 0, and set 3 is passed over because set 2 is marked. Without a mark, set
        // 0 is shown.
        if (set->selected && !sets->GetAt(selected)->selected)
            selected = i;
    }
    if (m_sets->count() > 0)
        m_sets->setCurrentIndex(selected);
    for (QPushButton* b : m_rangeButtons)
        b->setEnabled(m_sets->count() > 0);
}

// Row i shows range i of the active set. OnEditRange and OnDeleteRanges turn rows back into ranges
// by that number, so the table must not be sorted by itself and has to be refilled after every
// change to the ranges.
void CPreferencesSheet::FillRanges()
{
    m_ranges->setRowCount(0);
    // The active set is asked for only when there is at least one set; otherwise the table just
    // stays empty.
    CColorSet* set = m_app->ColorSets()->GetCount() > 0 ? ActiveSet() : nullptr;
    if (!set)
        return;
    for (int i = 0; i < set->GetRangeCount(); ++i) {
        const CColorRange* range = set->GetRangeAt(i);
        m_ranges->insertRow(i);
        auto* swatch = new QTableWidgetItem;
        swatch->setBackground(ToQColor(range->colour));
        m_ranges->setItem(i, 0, swatch);
        // Column 1 is the lower and column 2 the upper limit, both with two decimals: 7.5 is shown
        // as "7.50". The rounding affects only the display, as nothing is read back from the
        // cells.
        for (int column : {1, 2}) {
            auto* item = new QTableWidgetItem(QString::asprintf("%3.2lf", column == 1 ? range->lower : range->upper));
            item->setTextAlignment(Qt::AlignCenter);
            m_ranges->setItem(i, column, item);
        }
    }
}

// The dialog works on a new range outside the set, which receives it only if the dialog wasn't
// cancelled.
void CPreferencesSheet::OnAddRange()
{
    CColorSet* set = ActiveSet();
    if (!set)
        return;
    CColorRange range;
    CDialogColor dialog(&range, this);
    if (dialog.exec() != QDialog::Rejected)
        set->AddRange(&range);
    FillRanges();
}

void CPreferencesSheet::OnDeleteRanges()
{
    CColorSet* set = ActiveSet();
    if (!set)
        return;
    // The ranges are collected before any is removed, because a removal shifts the numbers behind
    // it: with rows 1 and 2 selected, removing range 1 would turn range 2 into number 1. The loop
    // below relies on the pointers staying valid while other ranges are removed.
    std::vector<CColorRange*> doomed;
    for (const QModelIndex& index : m_ranges->selectionModel()->selectedRows())
        doomed.push_back(set->GetRangeAt(index.row()));
    for (CColorRange* range : doomed)
        set->RemoveRange(range);
    FillRanges();
}

void CPreferencesSheet::OnEditRange()
{
    CColorSet* set = ActiveSet();
    const int row = m_ranges->currentRow();
    // currentRow is -1 when no row is current. The upper test keeps a row that no longer matches a
    // range from being used.
    if (!set || row < 0 || row >= set->GetRangeCount())
        return;
    // The dialog gets the set's own range, not a copy, so there is nothing to hand back
    // afterwards; only the table has to be refilled.
    CDialogColor dialog(set->GetRangeAt(row), this);
    if (dialog.exec() == QDialog::Accepted)
        FillRanges();
}

void CPreferencesSheet::OnAutoRanges()
{
    CDialogColorsAuto dialog(m_app->ColorSets(), this);
    // The two buttons take the value range of the matrix layers last read.
    dialog.SetValueRangeSource([this](double& smallest, double& largest) {
        // Starts with the limits reversed so that the first layer's values replace both. Layers
        // reaching from 2 to 8 and from -1 to 5, for example, combine to -1 and 8.
        smallest = DBL_MAX;
        largest = -DBL_MAX;
        for (int i = 0; i < 4; ++i) {
            smallest = std::min(smallest, m_app->layerMin[i]);
            largest = std::max(largest, m_app->layerMax[i]);
        }
        return true;
    });
    if (dialog.exec() == QDialog::Accepted)
        FillRanges();
}

void CPreferencesSheet::OnManageSets()
{
    CDialogSchemas dialog(m_app->ColorSets(), this);
    if (dialog.exec() == QDialog::Accepted) {
        FillRanges();
        FillSets();
    }
}

// ---- the sheet ----

void CPreferencesSheet::OnPageChanged(int index)
{
    // The page being left is stored before the next one loads, because both Display and Lighting
    // load from the same configuration record. The Colors page has nothing to store here: its
    // handlers work directly on the application's sets.
    if (m_current == kDisplay)
        LeaveDisplay();
    else if (m_current == kLighting)
        StoreLighting();
    m_current = index;
    if (index == kDisplay)
        ActivateDisplay();
    else if (index == kLighting)
        ActivateLighting();
    else if (index == kColors)
        FillRanges();
}

// The page in front hasn't been left through OnPageChanged, so its values are stored here first;
// Save would otherwise write the configuration without them.
void CPreferencesSheet::accept()
{
    if (m_current == kDisplay)
        LeaveDisplay();
    else if (m_current == kLighting)
        StoreLighting();
    m_app->Config()->Save();
    // A failure to save the colour sets is reported, but the sheet still closes and the viewer is
    // still notified.
    if (m_app->SaveColorSets() != 0)
        QMessageBox::warning(this, windowTitle(), m_app->SaveColorSetsError());
    if (m_notify)
        m_notify();
    QDialog::accept();
}

void CPreferencesSheet::reject()
{
    // m_remembered is filled only by ActivateLighting, so without a visit to that page there is no
    // copy to put back. As lighting changes reached the viewer while the sheet was open, it is
    // notified again to show the restored settings.
    if (m_lightingActivated) {
        m_app->Config()->SetMatrix3d(m_remembered);
        if (m_notify)
            m_notify();
    }
    QDialog::reject();
}
