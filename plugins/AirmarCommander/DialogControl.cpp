/*
 * Builds the two-column dialog and keeps m_table and its controls in step. Values reach the table
 * through event() and OnSettingValue, and UpdateControls then paints them. A newly picked range
 * goes into the table at once, while typed text stays in its box until SendSettings reads it back
 * and hands the list to the app. The table holds velocity and blanking in tenths of metric units
 * whatever the display unit, so feet exist only as text. Pulses and pings have one key per manual
 * range, of which the panel shows the one for the current range.
 */
#include "AirmarCommander/DialogControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "AirmarCommander/AirmarCommanderApp.h"
#include "foundation/ui/WindowHelpers.h"
#include "framework/sounder/AirmarProtocol.h"
#include "framework/sounder/ui/PanelControls.h"
#include "platform/Messages.h"

using namespace bvsounder::airmar;
namespace panel = bvsounder::panel;

namespace {

// The constructor restores from this section and moveEvent saves to it, so both must keep using
// the same name.
const QString kAirmarPanelSection = QStringLiteral("AirMar AirmarSounder Control");
constexpr double kFeet = 0.3048;

// Master keys are odd and the matching slave key is one lower. SendSettings relies on this when it
// tells the channels apart by key % 2.
int MasterOrSlave(int masterKey, bool master)
{
    return master ? masterKey : masterKey - 1;
}

} // namespace

CDialogControl::CDialogControl(CAirmarCommanderApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(app.PanelCaption());
    setObjectName(QStringLiteral("1004"));
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowCloseButtonHint);
    setModal(false);
    RegisterMessageWindow(this, app.PanelCaption());

    // Any unit code other than 9002 falls back to metres. The unit is settled here once, because
    // the labels, step limits and text conversions must agree for the panel's whole life.
    m_units = app.UnitCode() == 9002 ? 9002 : 9001;
    const bool feet = m_units == 9002;

    auto* grid = new QGridLayout(this);
    auto* masterHead = new QLabel(QStringLiteral("Master\n(HF)"), this);
    auto* slaveHead = new QLabel(QStringLiteral("Slave\n(LF)"), this);
    masterHead->setAlignment(Qt::AlignCenter);
    slaveHead->setAlignment(Qt::AlignCenter);
    grid->addWidget(masterHead, 0, 1, 1, 2);
    grid->addWidget(slaveHead, 0, 3, 1, 2);

    // The item data is the stored range value and differs from the position: Auto stands first but
    // stores 4. Code must therefore go through currentData and findData, not the index.
    auto rangeList = [this](int id) {
        QComboBox* list = panel::MakeList(this, id);
        list->addItem(QStringLiteral("Auto"), 4);
        list->addItem(QStringLiteral("Short"), 0);
        list->addItem(QStringLiteral("Medium"), 1);
        list->addItem(QStringLiteral("Long"), 2);
        list->addItem(QStringLiteral("Very Long"), 3);
        // Qt selects the first item added to an empty list, so the selection is cleared to avoid
        // showing Auto before a range is known.
        list->setCurrentIndex(-1);
        return list;
    };
    auto pingsList = [this](int id) {
        QComboBox* list = panel::MakeList(this, id);
        for (int i = 1; i <= 8; ++i)
            list->addItem(QString::number(i), i);
        list->setCurrentIndex(-1);
        return list;
    };
    // The number given to each control is its identifier, separate from the keys of m_table.
    m_master.range = rangeList(1000);
    m_slave.range = rangeList(1001);
    m_master.velocity = panel::MakeEdit(this, 1004);
    m_slave.velocity = panel::MakeEdit(this, 1005);
    m_master.velocityArrows = panel::MakeArrows(this, 1006, [this](int d) { StepVelocity(m_master.velocity, d); });
    m_slave.velocityArrows = panel::MakeArrows(this, 1007, [this](int d) { StepVelocity(m_slave.velocity, d); });
    m_master.pings = pingsList(1008);
    m_slave.pings = pingsList(1009);
    m_master.blanking = panel::MakeEdit(this, 1010);
    m_slave.blanking = panel::MakeEdit(this, 1011);
    m_master.blankingArrows = panel::MakeArrows(this, 1016, [this](int d) { StepBlanking(m_master.blanking, d); });
    m_slave.blankingArrows = panel::MakeArrows(this, 1017, [this](int d) { StepBlanking(m_slave.blanking, d); });
    m_master.pulses = panel::MakeEdit(this, 1012);
    m_slave.pulses = panel::MakeEdit(this, 1013);
    m_master.pulsesArrows = panel::MakeArrows(this, 1018, [this](int d) { StepPulses(m_master.pulses, d, 180); });
    m_slave.pulsesArrows = panel::MakeArrows(this, 1019, [this](int d) { StepPulses(m_slave.pulses, d, 25); });

    m_velocityLabel = new QLabel(feet ? QStringLiteral("Sound Velocity (ft/s):") : QStringLiteral("Sound Velocity (m/s):"), this);
    m_velocityLabel->setObjectName(QStringLiteral("1021"));
    m_blankingLabel = new QLabel(feet ? QStringLiteral("Blanking (ft):") : QStringLiteral("Blanking (m):"), this);
    m_blankingLabel->setObjectName(QStringLiteral("1023"));

    int row = 1;
    grid->addWidget(new QLabel(QStringLiteral("Range:"), this), row, 0);
    grid->addWidget(m_master.range, row, 1, 1, 2);
    grid->addWidget(m_slave.range, row, 3, 1, 2);
    ++row;
    grid->addWidget(m_velocityLabel, row, 0);
    grid->addWidget(m_master.velocity, row, 1);
    grid->addWidget(m_master.velocityArrows, row, 2);
    grid->addWidget(m_slave.velocity, row, 3);
    grid->addWidget(m_slave.velocityArrows, row, 4);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Pings Per Second:"), this), row, 0);
    grid->addWidget(m_master.pings, row, 1, 1, 2);
    grid->addWidget(m_slave.pings, row, 3, 1, 2);
    ++row;
    grid->addWidget(m_blankingLabel, row, 0);
    grid->addWidget(m_master.blanking, row, 1);
    grid->addWidget(m_master.blankingArrows, row, 2);
    grid->addWidget(m_slave.blanking, row, 3);
    grid->addWidget(m_slave.blankingArrows, row, 4);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Pulse Cycles:"), this), row, 0);
    grid->addWidget(m_master.pulses, row, 1);
    grid->addWidget(m_master.pulsesArrows, row, 2);
    grid->addWidget(m_slave.pulses, row, 3);
    grid->addWidget(m_slave.pulsesArrows, row, 4);
    ++row;
    auto* note = new QLabel(QStringLiteral("It is not possible to alter the \"Pings Per Second\" or \"Pulse Cycles\" settings "
                                           "while in \"Auto\" mode. To change, select a manual depth range first !"),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, row, 0, 1, 5);
    ++row;
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("1"));
    apply->setDefault(true);
    auto* defaults = new QPushButton(QStringLiteral("Defaults..."), this);
    defaults->setObjectName(QStringLiteral("2"));
    grid->addWidget(apply, row, 1, 1, 2);
    grid->addWidget(defaults, row, 3, 1, 2);

    // Connected only after the lists are filled and cleared, since those steps change the index
    // too and would otherwise run OnRangeChange on a half-built panel.
    connect(m_master.range, &QComboBox::currentIndexChanged, this, [this] { OnRangeChange(true); });
    connect(m_slave.range, &QComboBox::currentIndexChanged, this, [this] { OnRangeChange(false); });
    connect(apply, &QPushButton::clicked, this, &CDialogControl::OnApply);
    connect(defaults, &QPushButton::clicked, this, &CDialogControl::OnDefaults);

    // The table is still empty here, so both ranges count as 0, which is a manual range, and the
    // master's pings and pulses start enabled.
    UpdateEnableState();
    // The stored position applies to the panel at its own size.
    adjustSize();
    RestoreWindowPlacement(this, kAirmarPanelSection, false);
}

CDialogControl::~CDialogControl() = default;

// A WM_USER message carries the key in wParam and the value in lParam. Other window messages are
// swallowed as handled, and ordinary Qt events go on to QDialog.
bool CDialogControl::event(QEvent* e)
{
    if (e->type() == CWindowMessage::EventType()) {
        const auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER)
            OnSettingValue(static_cast<int>(m->wParam), static_cast<long>(m->lParam));
        return true;
    }
    return QDialog::event(e);
}

void CDialogControl::closeEvent(QCloseEvent* e)
{
    // The panel goes only with the plug-in's stop; closing it minimises it.
    e->ignore();
    showMinimized();
}

void CDialogControl::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // Moves made before the panel is shown, such as the constructor's own placement, must not
    // overwrite the stored position.
    if (isVisible())
        SaveWindowPlacement(this, kAirmarPanelSection);
}

// A stored 15000 is 1500 m/s and shows as "1500", or in feet as 1500 / 0.3048 = 4921.26, printed
// "4921".
QString CDialogControl::VelocityText(long value) const
{
    double shown = static_cast<double>(value) / 10.0;
    if (m_units == 9002)
        shown /= kFeet;
    return QString::asprintf("%.0lf", shown);
}

// Keeps one decimal, unlike velocity: a stored 3 is 0.3 m and shows as "0.3", or as "1.0" in feet.
QString CDialogControl::BlankingText(long value) const
{
    double shown = static_cast<double>(value) / 10.0;
    if (m_units == 9002)
        shown /= kFeet;
    return QString::asprintf("%.1lf", shown);
}

// Reverses the two text methods, but from the rounded text: "4921" ft/s gives 4921 * 0.3048 * 10 =
// 14999.208 and is stored as 14999, not the 15000 it was shown from.
long CDialogControl::TextToTenths(const QString& text) const
{
    const double number = panel::TextNumber(text);
    return panel::Truncate(m_units == 9002 ? number * kFeet * 10.0 : number * 10.0);
}

void CDialogControl::OnSettingValue(int key, long value)
{
    if (key == 0)
        return;
    // emplace leaves an existing entry alone, so a later message for the same key does not replace
    // a value already read, edited or set by the defaults.
    m_table.emplace(key, value);
    UpdateControls();
}

long CDialogControl::Range(bool master) const
{
    auto it = m_table.find(master ? kRangeM : kRangeS);
    return it == m_table.end() ? -1 : it->second;
}

void CDialogControl::UpdateControls()
{
    auto find = [this](int key) -> const long* {
        auto it = m_table.find(key);
        return it == m_table.end() ? nullptr : &it->second;
    };
    for (bool master : {true, false}) {
        Column& c = master ? m_master : m_slave;
        // Setting the index below would otherwise fire OnRangeChange, which calls this method
        // again.
        const QSignalBlocker blockRange(c.range);
        if (const long* v = find(MasterOrSlave(kVelocityM, master)))
            c.velocity->setText(VelocityText(*v));
        if (const long* v = find(MasterOrSlave(kBlankingM, master)))
            c.blanking->setText(BlankingText(*v));
        if (const long* v = find(MasterOrSlave(kRangeM, master)))
            c.range->setCurrentIndex(c.range->findData(static_cast<int>(*v)));
        // Without a known range there is no telling which pulses and pings entry applies, so those
        // two controls are left as they are.
        const long range = Range(master);
        if (range < 0)
            continue;
        // The entries of one channel lie two keys apart in range order. For Long (2) the master's
        // pulses are at kPulsesM + 4 and the slave's at kPulsesM + 3. Auto (4) has no entry, so
        // the box shows "N/A" and the pings list is cleared.
        const long* pulses = range <= 3 ? find(MasterOrSlave(kPulsesM, master) + 2 * static_cast<int>(range)) : nullptr;
        c.pulses->setText(pulses ? QString::number(*pulses) : QStringLiteral("N/A"));
        const long* pings = range <= 3 ? find(MasterOrSlave(kPingsM, master) + 2 * static_cast<int>(range)) : nullptr;
        c.pings->setCurrentIndex(pings ? c.pings->findData(static_cast<int>(*pings)) : -1);
    }
    UpdateEnableState();
}

void CDialogControl::UpdateEnableState()
{
    // The model is read afresh on each call, so the slave column follows a change of that setting
    // at the next table update.
    const bool dual = m_app.settings.Get(kModel) == kModelDual;
    // An absent range (-1) is treated as 0, which leaves the manual controls enabled.
    const long masterRange = std::max(Range(true), 0L);
    const long slaveRange = std::max(Range(false), 0L);
    m_slave.range->setEnabled(dual);
    m_slave.velocity->setEnabled(dual);
    m_slave.blanking->setEnabled(dual);
    m_slave.blankingArrows->setEnabled(dual);
    const bool slaveManual = dual && slaveRange != kRangeAuto;
    m_slave.pings->setEnabled(slaveManual);
    m_slave.pulses->setEnabled(slaveManual);
    m_slave.pulsesArrows->setEnabled(slaveManual);
    const bool masterManual = masterRange != kRangeAuto;
    m_master.pings->setEnabled(masterManual);
    m_master.pulses->setEnabled(masterManual);
    m_master.pulsesArrows->setEnabled(masterManual);
}

void CDialogControl::OnRangeChange(bool master)
{
    QComboBox* list = master ? m_master.range : m_slave.range;
    // A cleared list has no data, and storing it would put a false 0 (Short) into the table.
    if (list->currentIndex() < 0)
        return;
    // The table must change first, because UpdateControls picks the pulses and pings entries by
    // the range stored there.
    m_table[master ? kRangeM : kRangeS] = list->currentData().toInt();
    UpdateControls();
}

// The limits are in the displayed unit. The feet limits are the metric ones converted and rounded
// inwards: 1350 m/s is about 4429 ft/s and 1650 m/s about 5413 ft/s.
void CDialogControl::StepVelocity(QLineEdit* edit, int direction)
{
    const bool feet = m_units == 9002;
    const double value = panel::StepValue(panel::TextNumber(edit->text()), direction, 1.0, feet ? 4430 : 1350,
                                          feet ? 5410 : 1650);
    edit->setText(QString::asprintf("%.0lf", value));
}

void CDialogControl::StepBlanking(QLineEdit* edit, int direction)
{
    const bool feet = m_units == 9002;
    const double value = panel::StepValue(panel::TextNumber(edit->text()), direction, feet ? 0.1 : 0.05, 0.0,
                                          feet ? 45.0 : 15.0);
    edit->setText(QString::asprintf("%.1lf", value));
}

// The caller gives the upper limit, 180 for the master and 25 for the slave. OnApply clamps to the
// same numbers, so change both together.
void CDialogControl::StepPulses(QLineEdit* edit, int direction, long high)
{
    const double value = panel::StepValue(static_cast<double>(panel::TextInteger(edit->text())), direction, 1.0, 1.0,
                                          static_cast<double>(high));
    edit->setText(QString::number(static_cast<long>(value)));
}

long CDialogControl::PingsChoice(bool master) const
{
    const QComboBox* list = master ? m_master.pings : m_slave.pings;
    const long range = Range(master);
    if (list->currentIndex() < 0 || range < 0 || range == kRangeAuto)
        return 0;
    // Deeper ranges allow fewer pings: at most 4 in Long (2), 3 in Very Long (3) and 8 otherwise.
    // A choice of 8 made in Long is thus returned as 4. The 0 returned above tells SendSettings to
    // keep the stored value.
    const long most = range == 2 ? 4 : range == 3 ? 3 : 8;
    return std::clamp(static_cast<long>(list->currentData().toInt()), 1L, most);
}

void CDialogControl::OnApply()
{
    // The boxes are tidied before sending because SendSettings reads their text. A typed 200
    // pulses becomes 180 for the master and 25 for the slave.
    for (bool master : {true, false}) {
        Column& c = master ? m_master : m_slave;
        const long pulses = std::clamp(panel::TextInteger(c.pulses->text()), 1L, master ? 180L : 25L);
        c.pulses->setText(QString::number(pulses));
        c.velocity->setText(QString::asprintf("%.0lf", panel::TextNumber(c.velocity->text())));
        c.blanking->setText(QString::asprintf("%.1lf", panel::TextNumber(c.blanking->text())));
    }
    SendSettings();
}

void CDialogControl::SendSettings()
{
    const long masterRange = std::max(Range(true), 0L);
    const long slaveRange = std::max(Range(false), 0L);
    const long masterPings = PingsChoice(true);
    const long slavePings = PingsChoice(false);
    bvsounder::SettingList list;
    // The value is bound by reference, so edits go into m_table as well as the list and the panel
    // keeps what it handed over. Keys absent from the table are not sent, and the list comes out
    // in ascending key order.
    for (auto& [key, value] : m_table) {
        if (key == 0)
            continue;
        const bool master = key % 2 == 1;
        const Column& c = master ? m_master : m_slave;
        const long range = master ? masterRange : slaveRange;
        if (key == kVelocityM || key == kVelocityS) {
            value = TextToTenths(c.velocity->text());
        } else if (key == kBlankingM || key == kBlankingS) {
            value = TextToTenths(c.blanking->text());
        } else if (key >= kPulsesS && key <= kPulsesM + 6) {
            // Only the current range's entry takes the box's number. With Long, kPulsesM + 4 gives
            // 4 / 2 = 2 and matches, while the other ranges keep their stored values. In Auto (4)
            // none matches, as the quotients run from 0 to 3.
            if ((key - MasterOrSlave(kPulsesM, master)) / 2 == range)
                value = panel::TextInteger(c.pulses->text());
        } else if (key >= kPingsS && key <= kPingsM + 6) {
            const long choice = master ? masterPings : slavePings;
            if (choice > 0 && (key - MasterOrSlave(kPingsM, master)) / 2 == range)
                value = choice;
        }
        list.emplace_back(key, value);
    }
    m_app.HandOverSettings(std::move(list));
}

void CDialogControl::OnDefaults()
{
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("This will reset the Airmar transducer to factory defaults, discarding your "
                                             "changes. Are your sure you would like to proceed?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Values are in table units: blanking 3 is 0.3 m, velocity 15000 is 1500 m/s and range 4 is
    // Auto. Unlike OnSettingValue, the assignment below replaces existing entries.
    const std::pair<int, long> master[] = {{kBlankingM, 3}, {17, 5}, {19, 20}, {21, 40}, {23, 60}, {9, 5}, {11, 5},
                                           {13, 4}, {15, 3}, {kRangeM, 4}, {kVelocityM, 15000}};
    for (const auto& [key, value] : master)
        m_table[key] = value;
    // Slave entries are added for the dual model only, since SendSettings sends whatever the table
    // holds.
    if (m_app.settings.Get(kModel) == kModelDual) {
        const std::pair<int, long> slave[] = {{kBlankingS, 3}, {16, 6}, {18, 12}, {20, 18}, {22, 24}, {8, 5}, {10, 5},
                                              {12, 4}, {14, 3}, {kRangeS, 4}, {kVelocityS, 15000}};
        for (const auto& [key, value] : slave)
            m_table[key] = value;
    }
    // The controls must be refreshed before sending. SendSettings takes velocity and blanking from
    // the boxes, so the old text would otherwise overwrite the defaults just stored.
    UpdateControls();
    SendSettings();
}
