/*
 * Shows the sounder's settings in a Qt dialog and passes edits back to the application object.
 * Value controls are registered in m_fields with a setting key and kind, and UpdateControls and
 * SendSettings walk that list to move values between m_table and the controls. Incoming messages
 * go through event and OnSettingValue into the table and then to the controls. The model and the
 * two mode letters decide which channel controls are enabled.
 */
#include "CeehydroSounder/DialogControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "CeehydroSounder/CeehydroSounderApp.h"
#include "foundation/ui/WindowHelpers.h"
#include "framework/sounder/CeehydroProtocol.h"
#include "framework/sounder/ui/PanelControls.h"
#include "platform/Messages.h"

using namespace bvsounder::cee;
namespace panel = bvsounder::panel;

namespace {

const QString kCeePanelSection = QStringLiteral("CeehydroSounder Control");
constexpr double kCeeFeet = 0.3048;

// Arrow steps: step in metres mode and feet mode, limits in metres mode and feet mode, and
// whether the field shows two decimals (else a whole number).
struct ArrowStep {
    int id;
    double stepM, stepF, lowM, highM, lowF, highF;
    int decimals;
};
// Steps and limits are in the unit on screen, not in stored thousandths: velocity, row 1004, runs
// from 1350 to 1750 in metres mode and from 4430 to 5740 in feet mode. Step finds a row by id, and
// arrows whose id has no row do nothing.
const ArrowStep kArrowSteps[] = {
    {1003, 1, 1, 1, 10, 1, 10, 0},          {1004, 1, 1, 1350, 1750, 4430, 5740, 0},
    {1005, 5, 5, 2, 100, 10, 300, 0},       {1021, 0.05, 0.1, 0, 10, 0, 30, 2},
    {1020, 0.05, 0.1, 0, 10, 0, 30, 2},     {1023, 0.05, 0.1, 0, 1, 0, 3, 2},
    {1022, 0.05, 0.1, 0, 1, 0, 3, 2},       {1027, 0.05, 0.1, 0, 10, 0, 30, 2},
    {1026, 0.05, 0.1, 0, 10, 0, 30, 2},     {1025, 1, 1, 190, 210, 190, 210, 0},
    {1024, 1, 1, 30, 36, 30, 36, 0},        {1035, 1, 1, 1, 34, 1, 34, 0},
    {1034, 1, 1, 1, 34, 1, 34, 0},          {1037, 5, 5, 30, 100, 30, 100, 0},
    {1036, 5, 5, 30, 100, 30, 100, 0},      {1039, 5, 5, 0, 75, 0, 75, 0},
    {1038, 5, 5, 0, 75, 0, 75, 0},
};

// The gain as the sounder counts it and as the panel shows it (single-precision constants).
long GainShown(long value)
{
    // Stored 0 to 100 is shown as 30 to 100: 0 gives 42.857 / 1.42857 + 0.5 = 30.5, cut to 30. The
    // shown scale is coarser, so stored 1 and 2 both appear as 31.
    return static_cast<long>((static_cast<float>(value) + 42.857143f) / 1.4285715f + 0.5f);
}
long GainStored(double shown)
{
    // Reverses GainShown: a shown 37 gives 52.857 - 42.857 + 0.5 = 10.5, and so a stored 10.
    return panel::Truncate(static_cast<float>(shown) * 1.4285715f - 42.857143f + 0.5f);
}

} // namespace

// Creates the controls before anything looks one up, because UpdateEnableState uses the result of
// Control without a null test. The mode lists are connected only after they are filled, so
// building the panel sends nothing.
CDialogControl::CDialogControl(CCeehydroSounderApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(app.PanelCaption());
    setObjectName(QStringLiteral("1006"));
    // No close button is offered; closeEvent turns a close request that still arrives into
    // minimizing.
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowCloseButtonHint);
    setModal(false);
    RegisterMessageWindow(this, app.PanelCaption());
    // A code other than 9002 counts as metres. The unit is read once here, so labels, arrow limits
    // and conversions agree for the life of the panel.
    m_units = app.UnitCode() == 9002 ? 9002 : 9001;
    const bool feet = m_units == 9002;
    const QString unit = feet ? QStringLiteral("ft") : QStringLiteral("m");

    auto* top = new QVBoxLayout(this);
    auto* common = new QGroupBox(QStringLiteral("Common Settings"), this);
    auto* commonGrid = new QGridLayout(common);
    auto* channels = new QGroupBox(QStringLiteral("Channel Specific Settings"), this);
    auto* grid = new QGridLayout(channels);
    top->addWidget(common);
    top->addWidget(channels);

    // m_controls finds a control by id for enabling; m_fields ties it to its setting key. A
    // control missing from m_fields would neither show nor send its value.
    auto commonRow = [&](int row, QLabel* label, int key, int editId, int arrowsId, Kind kind) {
        QLineEdit* edit = panel::MakeEdit(common, editId);
        commonGrid->addWidget(label, row, 0);
        commonGrid->addWidget(edit, row, 1);
        commonGrid->addWidget(AddArrows(arrowsId, edit), row, 2);
        m_controls[editId] = edit;
        m_fields.push_back({key, kind, edit});
    };
    auto label = [&](QWidget* parent, int id, const QString& text) {
        auto* l = new QLabel(text, parent);
        if (id)
            l->setObjectName(QString::number(id));
        return l;
    };
    commonRow(0, label(common, 0, QStringLiteral("Pings Per Second:")), kPings, 1000, 1003, Kind::Integer);
    commonRow(1, label(common, 1041, QStringLiteral("Sound Velocity (%1/s):").arg(unit)), kVelocity, 1002, 1004,
              Kind::Metres0);
    commonRow(2, label(common, 1042, QStringLiteral("Range (%1):").arg(unit)), kRange, 1001, 1005, Kind::Metres0);

    grid->addWidget(new QLabel(QStringLiteral("High Frequency"), channels), 0, 1, 1, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Low Frequency"), channels), 0, 3, 1, 2, Qt::AlignCenter);
    // Enable boxes.
    grid->addWidget(new QLabel(QStringLiteral("Echo Sounder:"), channels), 1, 0);
    for (const auto& [id, key, col] : {std::tuple{1007, kEnableH, 1}, std::tuple{1006, kEnableL, 3}}) {
        auto* box = new QCheckBox(QStringLiteral("Enable"), channels);
        box->setObjectName(QString::number(id));
        grid->addWidget(box, 1, col, 1, 2);
        m_controls[id] = box;
        m_fields.push_back({key, Kind::Check, box});
        // setChecked does not emit clicked, so values written by UpdateControls are not sent back.
        connect(box, &QCheckBox::clicked, this, [this] {
            SendSettings();
            UpdateEnableState();
        });
    }
    // Mode and TVG lists.
    const QList<QPair<QString, char>> modes = {{QStringLiteral("Shallow"), 's'}, {QStringLiteral("Auto"), 'a'},
                                               {QStringLiteral("Manual"), 'm'}};
    // The attached letters are the setting values themselves: findData matches them against the
    // table.
    const QList<QPair<QString, char>> tvgs = {{QStringLiteral("OFF"), 'N'}, {QStringLiteral("Log 10"), 'T'},
                                              {QStringLiteral("Log 20"), 'W'}};
    struct ListRow {
        int row;
        const char* label;
        int idH, keyH, idL, keyL;
        const QList<QPair<QString, char>>* items;
    };
    for (const ListRow& r : {ListRow{2, "Mode:", 1009, kModeH, 1008, kModeL, &modes},
                             ListRow{3, "TVG:", 1011, kTvgH, 1010, kTvgL, &tvgs}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), channels), r.row, 0);
        for (const auto& [id, key, col] : {std::tuple{r.idH, r.keyH, 1}, std::tuple{r.idL, r.keyL, 3}}) {
            QComboBox* list = panel::MakeList(channels, id);
            list->setPlaceholderText(QString());
            for (const auto& [text, data] : *r.items)
                list->addItem(text, static_cast<int>(data));
            // Adding the first item selects it, so the list is blanked again until a value
            // arrives.
            list->setCurrentIndex(-1);
            grid->addWidget(list, r.row, col, 1, 2);
            m_controls[id] = list;
            m_fields.push_back({key, Kind::Character, list});
        }
    }
    connect(static_cast<QComboBox*>(m_controls[1009]), &QComboBox::currentIndexChanged, this, [this] { OnModeChange(true); });
    connect(static_cast<QComboBox*>(m_controls[1008]), &QComboBox::currentIndexChanged, this, [this] { OnModeChange(false); });

    // Edit rows of the two channels.
    struct EditRow {
        int labelId;
        QString label;
        int keyH, editH, arrowsH, keyL, editL, arrowsL;
        Kind kind;
    };
    // Each row makes a high-frequency edit in column 1 and a low-frequency one in column 3, with
    // arrows to the right. Draft puts edit 1013 with arrows 1021 in columns 1 and 2, and edit 1012
    // with arrows 1020 in columns 3 and 4.
    const EditRow rows[] = {
        {1043, QStringLiteral("Draft (%1):").arg(unit), kDraftH, 1013, 1021, kDraftL, 1012, 1020, Kind::Metres2},
        {1044, QStringLiteral("Index (%1):").arg(unit), kIndexH, 1015, 1023, kIndexL, 1014, 1022, Kind::Metres2},
        {0, QStringLiteral("Frequency(kHz):"), kFrequencyH, 1017, 1025, kFrequencyL, 1016, 1024, Kind::Integer},
        {1045, QStringLiteral("Blanking (%1):").arg(unit), kBlankingH, 1019, 1027, kBlankingL, 1018, 1026, Kind::Metres2},
        {0, QStringLiteral("Pulse Cycles:"), kPulsesH, 1029, 1035, kPulsesL, 1028, 1034, Kind::Integer},
        {0, QStringLiteral("Gain:"), kGainH, 1031, 1037, kGainL, 1030, 1036, Kind::Gain},
        {0, QStringLiteral("Detect Threshold:"), kThresholdH, 1033, 1039, kThresholdL, 1032, 1038, Kind::Integer},
    };
    int row = 4;
    for (const EditRow& r : rows) {
        grid->addWidget(label(channels, r.labelId, r.label), row, 0);
        for (const auto& [key, editId, arrowsId, col] :
             {std::tuple{r.keyH, r.editH, r.arrowsH, 1}, std::tuple{r.keyL, r.editL, r.arrowsL, 3}}) {
            QLineEdit* edit = panel::MakeEdit(channels, editId);
            grid->addWidget(edit, row, col);
            grid->addWidget(AddArrows(arrowsId, edit), row, col + 1);
            m_controls[editId] = edit;
            m_fields.push_back({key, r.kind, edit});
        }
        ++row;
    }

    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("1"));
    apply->setDefault(true);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("2"));
    buttons->addWidget(apply);
    buttons->addWidget(reset);
    top->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &CDialogControl::SendSettings);
    connect(reset, &QPushButton::clicked, this, &CDialogControl::OnDefaults);

    // The table is still empty, so the model counts as 0 here; the state is worked out again
    // whenever a setting arrives.
    UpdateEnableState();
    // The stored position applies to the panel at its own size.
    adjustSize();
    RestoreWindowPlacement(this, kCeePanelSection, false);
}

CDialogControl::~CDialogControl() = default;

QWidget* CDialogControl::AddArrows(int id, QLineEdit* edit)
{
    QWidget* arrows = panel::MakeArrows(edit->parentWidget(), id, [this, id, edit](int d) { Step(id, edit, d); });
    m_controls[id] = arrows;
    return arrows;
}

QWidget* CDialogControl::Control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Settings arrive as WM_USER messages with the key in wParam and the value in lParam. Other
// messages of this event type are swallowed; the remaining events go to QDialog.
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
    e->ignore();
    showMinimized();
}

void CDialogControl::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // Moves made before the panel is shown, such as the constructor's restore, are not saved.
    if (isVisible())
        SaveWindowPlacement(this, kCeePanelSection);
}

// Lengths are stored in thousandths of a metre: a range of 70000 shows as 70 in metres mode and,
// through 70 / 0.3048 = 229.66, as 230 in feet mode.
QString CDialogControl::Text(Kind kind, long value) const
{
    double metres = static_cast<double>(value) / 1000.0;
    if (m_units == 9002)
        metres /= kCeeFeet;
    switch (kind) {
    case Kind::Metres0: return QString::asprintf("%.0lf", metres);
    case Kind::Metres2: return QString::asprintf("%.2lf", metres);
    case Kind::Gain: return QString::number(GainShown(value));
    default: return QString::number(value);
    }
}

// Turns a control's content back into the stored number, undoing Text: 1.15 typed in feet mode
// gives 1.15 * 0.3048 * 1000 = 350.52 before truncation.
long CDialogControl::Value(const Field& f) const
{
    if (auto* box = qobject_cast<QCheckBox*>(f.control))
        return box->isChecked() ? 1 : 0;
    // A blank list keeps the table's number. at throws for an absent key, which SendSettings
    // avoids by asking only for keys in the table.
    if (auto* list = qobject_cast<QComboBox*>(f.control))
        return list->currentIndex() < 0 ? m_table.at(f.key) : list->currentData().toInt();
    const QString text = static_cast<QLineEdit*>(f.control)->text();
    switch (f.kind) {
    case Kind::Metres0:
    case Kind::Metres2: {
        const double n = panel::TextNumber(text);
        return panel::Truncate(m_units == 9002 ? n * kCeeFeet * 1000.0 : n * 1000.0);
    }
    case Kind::Gain: return GainStored(panel::TextNumber(text));
    default: return panel::TextInteger(text);
    }
}

void CDialogControl::OnSettingValue(int key, long value)
{
    if (key == 0)
        return;
    // emplace keeps the value a key already has, so a later message for the same key does not
    // replace it.
    m_table.emplace(key, value);
    UpdateControls();
}

// Fields whose key is not in the table keep their content; the others are overwritten, including
// text typed but not yet applied.
void CDialogControl::UpdateControls()
{
    for (const Field& f : m_fields) {
        auto it = m_table.find(f.key);
        if (it == m_table.end())
            continue;
        if (auto* box = qobject_cast<QCheckBox*>(f.control)) {
            box->setChecked(it->second != 0);
        } else if (auto* list = qobject_cast<QComboBox*>(f.control)) {
            // Without the blocker, setting a mode list would run OnModeChange and send settings
            // back while they are still arriving.
            const QSignalBlocker block(list);
            list->setCurrentIndex(list->findData(static_cast<int>(it->second)));
        } else {
            static_cast<QLineEdit*>(f.control)->setText(Text(f.kind, it->second));
        }
    }
    if (auto it = m_table.find(kModeL); it != m_table.end())
        m_modeL = static_cast<char>(it->second);
    if (auto it = m_table.find(kModeH); it != m_table.end())
        m_modeH = static_cast<char>(it->second);
    UpdateEnableState();
}

// Edits of a channel the model lacks are disabled. Pulse cycles, gain and threshold also need that
// channel in manual mode, letter 'm'.
void CDialogControl::UpdateEnableState()
{
    auto it = m_table.find(kModel);
    const long model = it == m_table.end() ? 0 : it->second;
    const bool lf = model == kModelLf || model == kModelDual;
    const bool hf = model == kModelHf || model == kModelDual;
    for (int id : {1008, 1010, 1012, 1014, 1016, 1018})
        Control(id)->setEnabled(lf);
    for (int id : {1028, 1030, 1032})
        Control(id)->setEnabled(lf && m_modeL == 'm');
    for (int id : {1009, 1011, 1013, 1015, 1017, 1019})
        Control(id)->setEnabled(hf);
    for (int id : {1029, 1031, 1033})
        Control(id)->setEnabled(hf && m_modeH == 'm');
}

// The mode letter is stored before UpdateEnableState, which tests that letter and not the table.
// The whole table goes out, so edits typed elsewhere on the panel go along.
void CDialogControl::OnModeChange(bool high)
{
    auto* list = static_cast<QComboBox*>(Control(high ? 1009 : 1008));
    if (list->currentIndex() < 0)
        return;
    (high ? m_modeH : m_modeL) = static_cast<char>(list->currentData().toInt());
    SendSettings();
    UpdateEnableState();
}

// Changes only the text; the value goes out with the next SendSettings.
void CDialogControl::Step(int arrowsId, QLineEdit* edit, int direction)
{
    const bool feet = m_units == 9002;
    for (const ArrowStep& s : kArrowSteps) {
        if (s.id != arrowsId)
            continue;
        const double value = panel::StepValue(panel::TextNumber(edit->text()), direction, feet ? s.stepF : s.stepM,
                                              feet ? s.lowF : s.lowM, feet ? s.highF : s.highM);
        edit->setText(s.decimals == 2 ? QString::asprintf("%.2lf", value) : QString::asprintf("%.0lf", value));
        return;
    }
}

void CDialogControl::SendSettings()
{
    bvsounder::SettingList list;
    // value is a reference, so the table takes the edits too. Keys without a control, such as
    // kModel, pass through unchanged, and a control whose key has not arrived is left out.
    for (auto& [key, value] : m_table) {
        for (const Field& f : m_fields)
            if (f.key == key)
                value = Value(f);
        list.emplace_back(key, value);
    }
    m_app.HandOverSettings(std::move(list));
}

void CDialogControl::OnDefaults()
{
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("This will reset the CeehydroSounder to factory defaults, discarding your "
                                             "changes. Are your sure you would like to proceed?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // These are thousandths: 70 m of range and 1500 m/s. Assignment replaces values that emplace
    // would leave.
    m_table[kRange] = 70000;
    m_table[kPings] = 10;
    m_table[kVelocity] = 1500000;
    auto it = m_table.find(kModel);
    const long model = it == m_table.end() ? 0 : it->second;
    // Only a channel the model has gets defaults, so no keys are added for an absent one.
    if (model == kModelHf || model == kModelDual) {
        for (const auto& [key, value] : {std::pair{kBlankingH, 350L}, {kPulsesH, 1L}, {kDraftH, 0L}, {kEnableH, 1L},
                                         {kFrequencyH, 200L}, {kGainH, 0L}, {kIndexH, 0L}, {kModeH, long('a')},
                                         {kThresholdH, 25L}, {kTvgH, long('N')}})
            m_table[key] = value;
    }
    if (model == kModelLf || model == kModelDual) {
        for (const auto& [key, value] : {std::pair{kBlankingL, 1500L}, {kPulsesL, 1L}, {kDraftL, 0L}, {kEnableL, 1L},
                                         {kFrequencyL, 33L}, {kGainL, 0L}, {kIndexL, 0L}, {kModeL, long('a')},
                                         {kThresholdL, 25L}, {kTvgL, long('N')}})
            m_table[key] = value;
    }
    // Must come before SendSettings, which reads the controls and would otherwise put their old
    // contents back into the table.
    UpdateControls();
    SendSettings();
}
