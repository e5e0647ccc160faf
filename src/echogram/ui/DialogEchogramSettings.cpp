/*
 * Builds the echogram preferences dialog and moves its values between the configuration and the
 * widgets. The constructor creates the controls, fills the drop-down lists and then calls Load;
 * accept reads the widgets back, stores them, saves and notifies the main window. The colour list
 * works on its own rows until OK, so the colour buttons and presets change nothing in the
 * configuration. Each row carries its colour as item data, and that data is what gets saved. The
 * list runs strongest first while the configuration and CHeatmap use the opposite order, so
 * colours are reversed whenever they cross that border.
 */
#include "echogram/ui/DialogEchogramSettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "echogram/Heatmap.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "foundation/ui/ListCtrlEx.h"
#include "foundation/ui/FailureBox.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Object names are the control numbers in decimal, so the control 1582 is found under the name
// "1582".
QString Id(int id)
{
    return QString::number(id);
}

// A COLORREF keeps red in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The inverse of ToQColor; a COLORREF has no room for alpha, so transparency is dropped.
COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// The number at the start of a text, read with the C locale; 0 when there is none.
double TextToDouble(const QString& text)
{
    // The byte array must be a named local: constData points into it and has to stay valid during
    // the call.
    const QByteArray bytes = text.trimmed().toLatin1();
    return StrToDoubleC(bytes.constData());
}

} // namespace

// The order here is the order of the combo box, and OnPreset uses the combo index directly as an
// index into this vector. The palette number is independent of the position: "Four" sits at index
// 1 but is palette 8.
const std::vector<CDialogEchogramSettings::Preset>& CDialogEchogramSettings::Presets()
{
    static const std::vector<Preset> presets = {
        {"Gold", 0}, {"Four", 8}, {"RGB", 9}, {"HSV", 1}, {"Grayscale", 2}, {"Blue", 3}, {"Green", 4},
        {"Red", 5}, {"BlueRed", 6}, {"RedBlue", 7}, {"SIMRAD", 10}, {"Unabara", 11}, {"SideScan", 12},
    };
    return presets;
}

CDialogEchogramSettings::CDialogEchogramSettings(QWidget* parent, CConfiguration* config)
    : QDialog(parent), m_config(config)
{
    setObjectName(Id(kDialogId));
    setWindowTitle(QStringLiteral("Echogram Display Preferences"));

    auto* layout = new QVBoxLayout(this);

    auto* range = new QGroupBox(QStringLiteral("Depth range"), this);
    auto* rangeGrid = new QGridLayout(range);
    m_auto = new QCheckBox(QStringLiteral("Autodetect depth range"), range);
    m_auto->setObjectName(Id(1582));
    // Set before the toggled signal is connected, so nothing reacts yet; the state shown in the
    // end comes from Load when there is a configuration.
    m_auto->setChecked(true);
    rangeGrid->addWidget(m_auto, 0, 0, 1, 3);
    rangeGrid->addWidget(new QLabel(QStringLiteral("Minimum depth value:"), range), 1, 0);
    m_min = new QLineEdit(QStringLiteral("0.0"), range);
    m_min->setObjectName(Id(1077));
    rangeGrid->addWidget(m_min, 1, 1);
    m_unitMin = new QLabel(range);
    m_unitMin->setObjectName(Id(1253));
    rangeGrid->addWidget(m_unitMin, 1, 2);
    rangeGrid->addWidget(new QLabel(QStringLiteral("Maximum depth value:"), range), 2, 0);
    m_max = new QLineEdit(QStringLiteral("25.0"), range);
    m_max->setObjectName(Id(1078));
    rangeGrid->addWidget(m_max, 2, 1);
    m_unitMax = new QLabel(range);
    m_unitMax->setObjectName(Id(1225));
    rangeGrid->addWidget(m_unitMax, 2, 2);
    layout->addWidget(range);

    auto* display = new QGridLayout();
    display->addWidget(new QLabel(QStringLiteral("Maximum update rate:"), this), 0, 0);
    m_rate = new QComboBox(this);
    m_rate->setObjectName(Id(1017));
    display->addWidget(m_rate, 0, 1);
    display->addWidget(new QLabel(QStringLiteral("Echogram offset:"), this), 1, 0);
    m_offset = new QLineEdit(QStringLiteral("0.0"), this);
    m_offset->setObjectName(Id(1003));
    display->addWidget(m_offset, 1, 1);
    m_unitOffset = new QLabel(QStringLiteral("Units"), this);
    m_unitOffset->setObjectName(Id(1161));
    display->addWidget(m_unitOffset, 1, 2);
    display->addWidget(new QLabel(QStringLiteral("Show annotations:"), this), 2, 0);
    m_annotations = new QComboBox(this);
    m_annotations->setObjectName(Id(1175));
    display->addWidget(m_annotations, 2, 1);
    m_points = new QCheckBox(QStringLiteral("Show digitized depths as points"), this);
    m_points->setObjectName(Id(1763));
    display->addWidget(m_points, 3, 0, 1, 3);
    display->addWidget(new QLabel(QStringLiteral("Display return signals with an intensity higher then:"), this), 4, 0);
    m_intensityMin = new QLineEdit(this);
    m_intensityMin->setObjectName(Id(1179));
    display->addWidget(m_intensityMin, 4, 1);
    display->addWidget(new QLabel(QStringLiteral("% of max intensity."), this), 4, 2);
    display->addWidget(new QLabel(QStringLiteral("Display return signals with an intensity lower then:"), this), 5, 0);
    m_intensityMax = new QLineEdit(this);
    m_intensityMax->setObjectName(Id(1125));
    display->addWidget(m_intensityMax, 5, 1);
    display->addWidget(new QLabel(QStringLiteral("% of max intensity."), this), 5, 2);
    layout->addLayout(display);

    auto* colours = new QHBoxLayout();
    m_list = new CListCtrlEx(this);
    m_list->setObjectName(Id(1247));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->setMinimumHeight(160);
    colours->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout();
    // Pairs each button's control number and caption with the member function it runs, so a new
    // colour command needs one more row here.
    const struct {
        int id;
        const char* text;
        void (CDialogEchogramSettings::*handler)();
    } colourButtons[] = {
        {1027, "&Add Color...", &CDialogEchogramSettings::OnAdd},
        {1302, "&Insert Color...", &CDialogEchogramSettings::OnInsert},
        {1042, "Modify Color...", &CDialogEchogramSettings::OnModify},
        {1041, "&Delete Color", &CDialogEchogramSettings::OnDelete},
        {1196, "&Clear All Colors...", &CDialogEchogramSettings::OnClear},
        {1166, "Reverse Schema", &CDialogEchogramSettings::OnReverse},
    };
    for (const auto& b : colourButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(Id(b.id));
        // Push buttons in a QDialog are auto-default; without this, Enter in a text field could
        // trigger a colour command instead of OK.
        button->setAutoDefault(false);
        // Copied to a local so that the lambda captures the member pointer by value; the table is
        // gone once the constructor returns, while clicks come later.
        const auto handler = b.handler;
        connect(button, &QPushButton::clicked, this, [this, handler]() { (this->*handler)(); });
        buttons->addWidget(button);
    }
    m_preset = new QComboBox(this);
    m_preset->setObjectName(Id(1015));
    m_preset->setPlaceholderText(QStringLiteral("Select Preset...."));
    buttons->addWidget(m_preset);
    buttons->addStretch(1);
    colours->addLayout(buttons);
    layout->addLayout(colours);

    auto* link = new QLabel(QStringLiteral("Click here to open the documentation for the echogram display settings."), this);
    link->setObjectName(Id(1378));
    layout->addWidget(link);

    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("IDOK"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(box, &QDialogButtonBox::accepted, this, &CDialogEchogramSettings::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDialogEchogramSettings::reject);
    layout->addWidget(box);

    // Unit names.
    QString unit;
    // Without an application or its geodesy configuration the unit stays empty and the labels
    // beside the depths are blank.
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg)
        app->cfg->GetUnitShortName(app->cfg->GetVerticalUnits(), unit);
    SetUnitName(unit);

    // The list, the presets and the two drop-down lists.
    m_list->InsertColumn(0, QStringLiteral("Color"), 100);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    for (const Preset& p : Presets())
        m_preset->addItem(QString::fromLatin1(p.name), p.palette);
    // Index -1 makes the combo show its placeholder text instead of the first preset.
    m_preset->setCurrentIndex(-1);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so the reset
    // at the end of OnPreset does not call it again.
    connect(m_preset, &QComboBox::activated, this, [this](int index) { OnPreset(index); });
    // The item data is the refresh interval in milliseconds, 1000 divided by the rate: 5 Hz gives
    // 200.
    const std::pair<const char*, int> rates[] = {{"1 Hz", 1000}, {"2 Hz", 500}, {"5 Hz", 200}, {"10 Hz", 100}, {"20 Hz", 50}};
    for (const auto& [text, data] : rates)
        m_rate->addItem(QString::fromLatin1(text), data);
    const std::pair<const char*, int> annotations[] = {{"Hide", 0}, {"Line", 1}, {"Text", 2}};
    for (const auto& [text, data] : annotations)
        m_annotations->addItem(QString::fromLatin1(text), data);

    // Both functions are public members that a caller may replace after construction, since the
    // handlers look them up at each use. QColorDialog returns an invalid colour when cancelled,
    // which the handlers rely on.
    chooseColor = [](const QColor& initial, QWidget* owner) { return QColorDialog::getColor(initial, owner); };
    confirm = [](const QString& question, QWidget* owner) {
        return QMessageBox::question(owner, QStringLiteral("Echogram Display Preferences"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };

    // The toggled signal fires on a change alone. If Load leaves the box as it was, no signal
    // comes, which is why UpdateRangeEnable is also called directly below.
    connect(m_auto, &QCheckBox::toggled, this, [this]() { UpdateRangeEnable(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this]() { OnModify(); });
    // Must follow the filling of the drop-down lists, because Load selects their entries by item
    // data.
    Load();
    UpdateRangeEnable();
}

CDialogEchogramSettings::~CDialogEchogramSettings() = default;

// The configuration passed to the constructor wins over the application's. The result can be null,
// and both Load and accept check for that.
CConfiguration* CDialogEchogramSettings::Config() const
{
    if (m_config)
        return m_config;
    CSurveyApp* app = CSurveyApp::GetApp();
    return app ? app->config.get() : nullptr;
}

void CDialogEchogramSettings::SetUnitName(const QString& name)
{
    m_unitMin->setText(name);
    m_unitMax->setText(name);
    m_unitOffset->setText(name);
}

// Without a configuration it returns at once and the fields keep the texts given in the
// constructor.
void CDialogEchogramSettings::Load()
{
    CConfiguration* config = Config();
    if (!config)
        return;
    CEchoGramSettings s;
    config->GetEchoGram(s);
    // accept reads these texts back, so the value stored on OK is the one shown, with two
    // decimals: 12.346 becomes 12.35.
    m_offset->setText(QString::asprintf("%.2f", s.offset));
    m_min->setText(QString::asprintf("%.2f", s.rangeMin));
    m_max->setText(QString::asprintf("%.2f", s.rangeMax));
    // Intensities are stored as fractions and shown as whole percentages: 0.25 appears as 25, and
    // accept divides by 100 again.
    m_intensityMin->setText(QString::asprintf("%.0f", s.intensityMin * 100.0));
    m_intensityMax->setText(QString::asprintf("%.0f", s.intensityMax * 100.0));
    m_auto->setChecked(s.rangeAuto != 0);
    m_points->setChecked(s.digitizedDepthAsPoints != 0);
    // findData gives -1 for a value that is not offered, such as an interval of 250, and the list
    // then shows no selection.
    m_rate->setCurrentIndex(m_rate->findData(s.refreshInterval));
    m_annotations->setCurrentIndex(m_annotations->findData(s.displayAnnotations));
    std::vector<COLORREF> colours;
    config->GetHeatmapColors(colours);
    // With no stored colours the list starts from palette 0, the "Gold" preset; OK then stores
    // those colours like any others.
    if (colours.empty()) {
        CHeatmap palette;
        palette.SetPalette(0);
        palette.GetColors(colours);
    }
    std::reverse(colours.begin(), colours.end());
    SetListColors(colours);
}

// Disabled fields keep their text, and accept stores the two limits even while autodetection is
// on, so a manual range survives switching back and forth.
void CDialogEchogramSettings::UpdateRangeEnable()
{
    const bool manual = !m_auto->isChecked();
    m_min->setEnabled(manual);
    m_max->setEnabled(manual);
}

// The colour goes in twice: the item data is read by ListColors, the cell colour is what is
// painted. Both must be changed together, as OnModify does. A negative row from InsertItem means
// nothing was inserted.
void CDialogEchogramSettings::InsertColorRow(int row, COLORREF colour)
{
    const int at = m_list->InsertItem(row, QString());
    if (at < 0)
        return;
    m_list->SetItemData(at, colour);
    m_list->SetCellColor(at, 0, colour);
    m_list->SetCellDrawMode(at, 0, CListCtrlEx::DrawModeSwatch);
}

// Replaces the whole list. Using the current count as the row appends each colour, which keeps the
// order of the vector.
void CDialogEchogramSettings::SetListColors(const std::vector<COLORREF>& strongestFirst)
{
    m_list->DeleteAllItems();
    for (COLORREF c : strongestFirst)
        InsertColorRow(m_list->GetItemCount(), c);
}

std::vector<COLORREF> CDialogEchogramSettings::ListColors() const
{
    std::vector<COLORREF> colours;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        colours.push_back(static_cast<COLORREF>(m_list->GetItemData(row)));
    return colours;
}

// The current row is preferred, but Qt can have a current cell that is not selected, so the
// selection is checked too. Otherwise the first selected row counts; -1 means none.
int CDialogEchogramSettings::SelectedRow() const
{
    if (m_list->GetSelectedCount() == 0)
        return -1;
    const int current = m_list->currentRow();
    if (current >= 0 && m_list->IsItemSelected(current))
        return current;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (m_list->IsItemSelected(row))
            return row;
    return -1;
}

// Appends at the bottom, the end for the weakest returns.
void CDialogEchogramSettings::OnAdd()
{
    const QColor colour = chooseColor(Qt::white, this);
    if (colour.isValid())
        InsertColorRow(m_list->GetItemCount(), FromQColor(colour));
}

void CDialogEchogramSettings::OnInsert()
{
    // Tested before the chooser opens, so without a selection the button does nothing. The new
    // colour takes the selected row's place and pushes that row down.
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QColor colour = chooseColor(Qt::white, this);
    if (colour.isValid())
        InsertColorRow(row, FromQColor(colour));
}

void CDialogEchogramSettings::OnModify()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The chooser starts from the row's present colour; cancelling leaves the row untouched.
    const QColor colour = chooseColor(ToQColor(static_cast<COLORREF>(m_list->GetItemData(row))), this);
    if (!colour.isValid())
        return;
    m_list->SetItemData(row, FromQColor(colour));
    m_list->SetCellColor(row, 0, FromQColor(colour));
}

void CDialogEchogramSettings::OnDelete()
{
    const int row = SelectedRow();
    if (row >= 0)
        m_list->DeleteItem(row);
}

void CDialogEchogramSettings::OnClear()
{
    if (confirm(QStringLiteral("Are you sure you want to clear the list of colors?"), this))
        m_list->DeleteAllItems();
}

void CDialogEchogramSettings::OnReverse()
{
    std::vector<COLORREF> colours = ListColors();
    std::reverse(colours.begin(), colours.end());
    SetListColors(colours);
}

// The palette replaces all rows, including any edited by hand.
void CDialogEchogramSettings::OnPreset(int index)
{
    if (index < 0 || index >= static_cast<int>(Presets().size()))
        return;
    CHeatmap palette;
    palette.SetPalette(Presets()[static_cast<std::size_t>(index)].palette);
    std::vector<COLORREF> colours;
    palette.GetColors(colours);
    std::reverse(colours.begin(), colours.end());
    SetListColors(colours);
    // The combo is a command and not a state: the rows can be edited afterwards, so no preset
    // stays marked as current.
    m_preset->setCurrentIndex(-1);
    m_list->setFocus();
}

// Runs on OK. Without a configuration nothing is stored, but the main window is still notified and
// the dialog closes as accepted.
void CDialogEchogramSettings::accept()
{
    CConfiguration* config = Config();
    if (config) {
        CEchoGramSettings s;
        config->GetEchoGram(s); // keeps what the dialog does not show
        s.rangeAuto = m_auto->isChecked() ? 1 : 0;
        s.digitizedDepthAsPoints = m_points->isChecked() ? 1 : 0;
        s.offset = TextToDouble(m_offset->text());
        s.rangeMin = TextToDouble(m_min->text());
        s.rangeMax = TextToDouble(m_max->text());
        s.intensityMin = TextToDouble(m_intensityMin->text()) / 100.0;
        s.intensityMax = TextToDouble(m_intensityMax->text()) / 100.0;
        // Without a selection a drop-down list reports -1 (the panes then run at 1000 ms).
        s.refreshInterval = m_rate->currentIndex() >= 0 ? m_rate->currentData().toInt() : -1;
        const int annotations = m_annotations->currentIndex() >= 0 ? m_annotations->currentData().toInt() : -1;
        // The mask turns the -1 of an empty selection into 255; the regular values 0 to 2 pass
        // unchanged.
        s.displayAnnotations = annotations & 0xFF;
        std::vector<COLORREF> colours = ListColors();
        // Turns the list back into the configuration's order, undoing the reversal made in Load.
        std::reverse(colours.begin(), colours.end());
        config->SetEchoGram(s);
        config->SetHeatmapColors(colours);
        SaveConfigurationTold(*config, this, QStringLiteral("echogram display settings"));
    }
    // Sent after the new values are stored, so that a pane refreshing on this message can read
    // them.
    AppServices().NotifyMainFrame(1118, 0);
    QDialog::accept();
}
