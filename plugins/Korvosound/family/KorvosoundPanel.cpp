/*
 * Builds the control panel in three variants (single, dual and 400 series) and ties it to the
 * shared control parameters. Each list is registered in m_lists under the name of its parameter,
 * and refreshing, enabling and applying all walk that one table. The controls start disabled; a
 * refresh event loads the values and enables them, and Apply disables them, stores the values and
 * raises a flag, after which the next refresh opens the panel again. CPanelLink at the end guards
 * the panel pointer with a mutex, so another thread can post refreshes without touching a widget.
 */
#include "Korvosound/family/KorvosoundPanel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>
#include <cstdlib>

#include "Korvosound/protocol/KorvosoundCommands.h"
#include "framework/ui/WindowPlacement.h"
#include "platform/Profile.h"

namespace {

using Items = QList<QPair<QString, double>>;

// Items whose value is the number in their text.
Items Numbers(std::initializer_list<const char*> texts)
{
    // Text and value come from the same literal, so they cannot drift apart: "0.50" gives 0.5 and
    // "+10.0" gives 10.
    Items items;
    for (const char* t : texts)
        items.append({QString::fromLatin1(t), std::strtod(t, nullptr)});
    return items;
}

// Shown in metres but stored in millimetres: the item "15" has the value 15000. The deep list goes
// on from 100 to 200 m.
Items RangeItems(bool deep)
{
    Items items;
    for (int m : {1, 2, 3, 5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100})
        items.append({QString::number(m), m * 1000.0});
    if (deep)
        for (int m : {120, 150, 200})
            items.append({QString::number(m), m * 1000.0});
    return items;
}

// The 400 series ends at 100 microseconds. The other two differ only in the 500 entry, which the
// dual panel alone offers.
Items TxLengthItems(CKorvosoundPanel::Kind kind)
{
    if (kind == CKorvosoundPanel::Series400)
        return Numbers({"10", "15", "20", "50", "100"});
    if (kind == CKorvosoundPanel::Dual)
        return Numbers({"10", "15", "20", "50", "100", "120", "150", "200", "300", "500", "1000"});
    return Numbers({"10", "15", "20", "50", "100", "120", "150", "200", "300", "1000"});
}

const Items& IntervalItems()
{
    // Built on first use and then shared by the panels, like the other fixed lists below.
    static const Items items = Numbers({"0.01", "0.02", "0.05", "0.1", "0.2", "0.25", "0.50", "1.0", "2.0", "3.0", "5.0", "10.0"});
    return items;
}
const Items& PowerItems()
{
    static const Items items = Numbers({"0.0", "-6.0", "-12.0", "-18.0", "-24.0", "-30.0", "-36.0", "-42.0", "-48.0"});
    return items;
}
const Items& GainItems()
{
    static const Items items = Numbers({"36.0", "30.0", "24.0", "18.0", "12.0", "6.0", "0.0", "-6.0", "-12.0", "-18.0",
                                        "-24.0", "-30.0", "-36.0"});
    return items;
}
const Items& SpreadItems()
{
    static const Items items = Numbers({"10", "15", "20", "30", "40"});
    return items;
}
const Items& AbsorbItems()
{
    static const Items items =
        Numbers({"0.05", "0.06", "0.07", "0.08", "0.09", "0.10", "0.11", "0.12", "0.13", "0.14", "0.15"});
    return items;
}
const Items& AttenuatorItems()
{
    static const Items items = Numbers({"0", "200", "300", "400", "500", "1000", "2000", "3000", "4000", "5000", "10000",
                                        "20000", "30000"});
    return items;
}
const Items& DeadzoneItems()
{
    static const Items items = Numbers({"150", "200", "300", "500", "800", "1000"});
    return items;
}
const Items& ThresholdItems()
{
    static const Items items = Numbers({"5", "10", "15", "20", "30", "40", "50", "60", "70", "80", "90", "100"});
    return items;
}
const Items& OffsetItems()
{
    static const Items items = Numbers({"-40.0", "-30.0", "-20.0", "-10.0", "0.0", "+10.0", "+20.0", "+30.0", "+40.0"});
    return items;
}

// The leading decimal integer of a text ("450 kHz" gives 450).
long LeadingInteger(const QString& text)
{
    // A text that does not begin with a number gives 0.
    return std::strtol(text.toLatin1().constData(), nullptr, 10);
}

} // namespace

CKorvosoundPanel::CKorvosoundPanel(Kind kind, bvkorvo::CControlParameters* parameters, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_parameters(parameters)
{
    setWindowTitle(QStringLiteral("Korvosound Control"));
    setObjectName(ProfileSection());
    // A top-level window with a minimise box and no close box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint);
    auto* top = new QVBoxLayout(this);

    // Columns are label, low or only value, high value, unit; a null widget or an empty unit
    // leaves its cell free. The row is taken from rowCount, so in the dual panel the first call
    // lands in row 1, below the headings in row 0.
    auto addRow = [](QGridLayout* grid, const QString& label, QWidget* lo, QWidget* hi, const QString& unit) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(label), row, 0);
        if (lo)
            grid->addWidget(lo, row, 1);
        if (hi)
            grid->addWidget(hi, row, 2);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit), row, 3);
    };
    auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        top->addWidget(box);
        return grid;
    };

    if (kind == Dual) {
        auto* grid = group(QString());
        grid->addWidget(new QLabel(QStringLiteral("Low Frequency")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("High Frequency")), 0, 2);
        // This text is also data: FillRangeLists reads the frequency back from the label, so it
        // must begin with the number in kHz.
        frequencyLoText = new QLabel(QStringLiteral("0 kHz"));
        frequencyHiText = new QLabel(QStringLiteral("0 kHz"));
        frequencyLoText->setObjectName(QStringLiteral("FrequencyLo"));
        frequencyHiText->setObjectName(QStringLiteral("FrequencyHi"));
        addRow(grid, QStringLiteral("Frequency:"), frequencyLoText, frequencyHiText, QString());
        // Apply order: RangeLo, RangeHi, TxLengthLo, TxLengthHi, Interval, TxPower, GainLo, GainHi,
        // TvgAbsorb, TvgSpread, Attenuator, Deadzone, Threshold, Offset (each low then high).
        QComboBox* rangeLo = AddList(QStringLiteral("RangeLo"), 2001, RangeItems(true));
        QComboBox* rangeHi = AddList(QStringLiteral("RangeHi"), 2000, RangeItems(true));
        addRow(grid, QStringLiteral("Range:"), rangeLo, rangeHi, QStringLiteral("meter"));
        QComboBox* txLo = AddList(QStringLiteral("TxLengthLo"), 2002, TxLengthItems(kind));
        QComboBox* txHi = AddList(QStringLiteral("TxLengthHi"), 2015, TxLengthItems(kind));
        addRow(grid, QStringLiteral("TX Length:"), txLo, txHi, QStringLiteral("uS"));
        addRow(grid, QStringLiteral("Interval:"), AddList(QStringLiteral("Interval"), 2008, IntervalItems()), nullptr,
               QStringLiteral("second(s)"));
        addRow(grid, QStringLiteral("TX Power:"), AddList(QStringLiteral("TxPower"), 2009, PowerItems()), nullptr,
               QStringLiteral("dB"));
        // The lists are made in separate statements because AddList registers them in call order,
        // and C++ does not fix the order in which function arguments are evaluated. Two AddList
        // calls inside one addRow could swap low and high. Note that the absorb lists are made
        // before the spread lists although their row comes later.
        QComboBox* gainLo = AddList(QStringLiteral("GainLo"), 2005, GainItems());
        QComboBox* gainHi = AddList(QStringLiteral("GainHi"), 2016, GainItems());
        QComboBox* absLo = AddList(QStringLiteral("TvgAbsorbLo"), 2006, AbsorbItems());
        QComboBox* absHi = AddList(QStringLiteral("TvgAbsorbHi"), 2018, AbsorbItems());
        QComboBox* sprLo = AddList(QStringLiteral("TvgSpreadLo"), 2004, SpreadItems());
        QComboBox* sprHi = AddList(QStringLiteral("TvgSpreadHi"), 2017, SpreadItems());
        addRow(grid, QStringLiteral("Gain:"), gainLo, gainHi, QStringLiteral("dB"));
        addRow(grid, QStringLiteral("TVG spread coef.:"), sprLo, sprHi, QString());
        addRow(grid, QStringLiteral("TVG absorb:"), absLo, absHi, QStringLiteral("dB/m"));
        QComboBox* attLo = AddList(QStringLiteral("AttenuatorLo"), 2007, AttenuatorItems());
        QComboBox* attHi = AddList(QStringLiteral("AttenuatorHi"), 2019, AttenuatorItems());
        addRow(grid, QStringLiteral("Attenuator:"), attLo, attHi, QStringLiteral("uS"));
        QComboBox* dzLo = AddList(QStringLiteral("DeadzoneLo"), 2010, DeadzoneItems());
        QComboBox* dzHi = AddList(QStringLiteral("DeadzoneHi"), 2020, DeadzoneItems());
        addRow(grid, QStringLiteral("Deadzone:"), dzLo, dzHi, QStringLiteral("mm"));
        QComboBox* thLo = AddList(QStringLiteral("ThresholdLo"), 2011, ThresholdItems());
        QComboBox* thHi = AddList(QStringLiteral("ThresholdHi"), 2021, ThresholdItems());
        addRow(grid, QStringLiteral("Threshold:"), thLo, thHi, QStringLiteral("percent"));
        QComboBox* ofLo = AddList(QStringLiteral("OffsetLo"), 2012, OffsetItems());
        QComboBox* ofHi = AddList(QStringLiteral("OffsetHi"), 2022, OffsetItems());
        addRow(grid, QStringLiteral("Offset:"), ofLo, ofHi, QStringLiteral("mm"));
        soundEdit = new QLineEdit(soundText);
        addRow(grid, QStringLiteral("Sound Speed:"), soundEdit, nullptr, QStringLiteral("m/s"));
    } else {
        // The 400 series gets no transmit power, TVG or attenuator lists, and its range ends at
        // 100 m.
        const bool full = kind == Single;
        QGridLayout* tx = group(QStringLiteral("Transmitter"));
        addRow(tx, QStringLiteral("Range:"), AddList(QStringLiteral("Range"), 2001, RangeItems(full)), nullptr,
               QStringLiteral("meter"));
        addRow(tx, QStringLiteral("TX Length:"), AddList(QStringLiteral("TxLength"), 2002, TxLengthItems(kind)), nullptr,
               QStringLiteral("uS"));
        addRow(tx, QStringLiteral("Interval:"), AddList(QStringLiteral("Interval"), 2008, IntervalItems()), nullptr,
               QStringLiteral("second(s)"));
        if (full)
            addRow(tx, QStringLiteral("TX Power:"), AddList(QStringLiteral("TxPower"), 2009, PowerItems()), nullptr,
                   QStringLiteral("dB"));
        QGridLayout* rx = group(QStringLiteral("Receiver"));
        addRow(rx, QStringLiteral("Gain:"), AddList(QStringLiteral("Gain"), 2005, GainItems()), nullptr, QStringLiteral("dB"));
        if (full) {
            addRow(rx, QStringLiteral("TVG spread coef.:"), AddList(QStringLiteral("TvgSpread"), 2004, SpreadItems()),
                   nullptr, QString());
            addRow(rx, QStringLiteral("TVG absorb:"), AddList(QStringLiteral("TvgAbsorb"), 2006, AbsorbItems()), nullptr,
                   QStringLiteral("dB/m"));
            addRow(rx, QStringLiteral("Attenuator:"), AddList(QStringLiteral("Attenuator"), 2007, AttenuatorItems()),
                   nullptr, QStringLiteral("uS"));
        }
        QGridLayout* alt = group(QStringLiteral("Altimeter"));
        addRow(alt, QStringLiteral("Deadzone:"), AddList(QStringLiteral("Deadzone"), 2010, DeadzoneItems()), nullptr,
               QStringLiteral("mm"));
        addRow(alt, QStringLiteral("Threshold:"), AddList(QStringLiteral("Threshold"), 2011, ThresholdItems()), nullptr,
               QStringLiteral("percent"));
        addRow(alt, QStringLiteral("Offset:"), AddList(QStringLiteral("Offset"), 2012, OffsetItems()), nullptr,
               QStringLiteral("mm"));
        soundEdit = new QLineEdit(soundText);
        addRow(alt, QStringLiteral("Sound Speed:"), soundEdit, nullptr, QStringLiteral("m/s"));
    }
    soundEdit->setObjectName(QStringLiteral("Sound"));
    applyButton = new QPushButton(QStringLiteral("&Apply"), this);
    applyButton->setObjectName(QStringLiteral("Apply"));
    applyButton->setDefault(true);
    top->addWidget(applyButton);
    connect(applyButton, &QPushButton::clicked, this, &CKorvosoundPanel::OnApply);

    // OnInitDialog: lists, values, controls disabled until the worker's first refresh, position.
    FillLists();
    RefreshFromParameters();
    // Keeps the user from applying values that were loaded before the worker reported the
    // sounder's settings.
    EnableControls(false);
    adjustSize();
    RestoreWindowPlacement(this, ProfileSection());
}

CKorvosoundPanel::~CKorvosoundPanel()
{
    // Saved here rather than on closing, since closing only minimises the window.
    SavePlacement();
}

// Registered once, on the first call. The initialisation of a local static is thread-safe, which
// matters because the worker asks for the type in PostRefresh and the user-interface thread in
// event.
QEvent::Type CKorvosoundPanel::RefreshEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Each variant keeps its own window position under its own section. The same name serves as the
// object name, so a change here also loses the saved positions.
QString CKorvosoundPanel::ProfileSection() const
{
    switch (m_kind) {
    case Dual:
        return QStringLiteral("KorvosoundDual");
    case Series400:
        return QStringLiteral("Korvosound400");
    default:
        return QStringLiteral("KorvosoundSingle");
    }
}

// Makes a list and registers it under its key, which must be the exact parameter name, because
// refresh and apply use it for reading and writing. The id is only attached as a property.
QComboBox* CKorvosoundPanel::AddList(const QString& key, int id, const QList<QPair<QString, double>>& items)
{
    auto* list = new QComboBox(this);
    list->setObjectName(key);
    list->setProperty("controlId", id);
    for (const auto& item : items)
        list->addItem(item.first, item.second);
    // Adding the first item to an empty combo box selects it. Without this reset, a value that is
    // not in the list would show as the first item.
    list->setCurrentIndex(-1);
    m_lists.append({key, list});
    return list;
}

// Returns null for an unknown key. FillRangeLists relies on both range lists being registered
// before it runs.
QComboBox* CKorvosoundPanel::List(const QString& key) const
{
    for (const ListControl& c : m_lists)
        if (c.key == key)
            return c.list;
    return nullptr;
}

void CKorvosoundPanel::FillLists()
{
    // The fixed lists are filled when they are made; the dual panel's range lists depend on the
    // frequencies.
    if (m_kind == Dual)
        FillRangeLists();
}

// Rebuilds both range lists of the dual panel from the frequencies shown: up to 200 kHz a channel
// offers ranges to 200 m, above that only to 100 m. With 200 and 450 kHz, the low list ends at 200
// m and the high list at 100 m. The initial "0 kHz" counts as low and gives the long list.
// Rebuilding clears the selection, so the caller has to select again.
void CKorvosoundPanel::FillRangeLists()
{
    if (m_kind != Dual)
        return;
    const long hi = LeadingInteger(frequencyHiText->text());
    const long lo = LeadingInteger(frequencyLoText->text());
    const std::pair<QComboBox*, long> lists[] = {{List(QStringLiteral("RangeHi")), hi}, {List(QStringLiteral("RangeLo")), lo}};
    for (const auto& [list, khz] : lists) {
        list->clear();
        for (const auto& item : RangeItems(khz <= 200))
            list->addItem(item.first, item.second);
        list->setCurrentIndex(-1);
    }
}

// Compares doubles exactly, which works when the parameter holds the same number as the item's
// text, such as 0.05. A value between two items matches none and leaves the selection as it was.
void CKorvosoundPanel::SelectItemByValue(QComboBox* list, double value)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toDouble() == value) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

// Loads the panel from the parameters in a fixed order: frequency labels first, then the range
// lists that depend on them, and the selections last, because refilling would clear them.
void CKorvosoundPanel::RefreshFromParameters()
{
    if (!m_parameters)
        return;
    if (m_kind == Dual) {
        // From Hz to whole kHz by integer division: 450000 becomes "450 kHz". A missing frequency
        // shows as 0.
        frequencyHiText->setText(QString::asprintf("%ld kHz", m_parameters->GetInt(QStringLiteral("FrequencyHi"), 0) / 1000));
        frequencyLoText->setText(QString::asprintf("%ld kHz", m_parameters->GetInt(QStringLiteral("FrequencyLo"), 0) / 1000));
    }
    // Always two decimals, so 1500 shows as "1500.00".
    soundText = QString::asprintf("%.2f", m_parameters->GetDouble(QStringLiteral("Sound"), 0.0));
    soundEdit->setText(soundText);
    if (m_kind == Dual)
        FillRangeLists();
    for (const ListControl& c : m_lists)
        SelectItemByValue(c.list, m_parameters->GetDouble(c.key, 0.0));
}

void CKorvosoundPanel::EnableControls(bool on)
{
    for (const ListControl& c : m_lists)
        c.list->setEnabled(on);
    soundEdit->setEnabled(on);
    applyButton->setEnabled(on);
}

// Hands the panel's values to the worker through the shared parameters; nothing is sent to the
// sounder from here. The controls are disabled first and stay so until the next refresh event,
// which prevents a second Apply while the first is under way.
void CKorvosoundPanel::OnApply()
{
    EnableControls(false);
    if (!m_parameters)
        return;
    for (const ListControl& c : m_lists) {
        // A list without a selection is stored as 0.
        const double value = c.list->currentIndex() >= 0 ? c.list->currentData().toDouble() : 0.0;
        m_parameters->SetDouble(c.key, value);
    }
    soundText = soundEdit->text();
    // Only the leading number counts: "1480 m/s" gives 1480, and a text without a number gives 0.
    m_parameters->SetDouble(QStringLiteral("Sound"), std::strtod(soundText.toLatin1().constData(), nullptr));
    // Raised last, so the values are in place before the request for them can be seen.
    m_parameters->SetInt(QStringLiteral("Apply"), 1);
}

// Handles the refresh posted through CPanelLink. Qt delivers posted events in the thread the panel
// lives in, so the widgets are touched only there. Returning true marks the event as handled;
// everything else goes to QDialog.
bool CKorvosoundPanel::event(QEvent* e)
{
    if (e->type() == RefreshEventType()) {
        RefreshFromParameters();
        EnableControls(true);
        return true;
    }
    return QDialog::event(e);
}

void CKorvosoundPanel::closeEvent(QCloseEvent* e)
{
    // The panel lives as long as the plug-in runs: closing it minimises it.
    e->ignore();
    showMinimized();
}

void CKorvosoundPanel::SavePlacement()
{
    // A 44-byte little-endian block laid out like the Windows WINDOWPLACEMENT structure: its
    // length at 0, the show state at 8 and the normal rectangle from 28. The bytes not written
    // stay zero.
    QByteArray placement(44, '\0');
    auto put = [&](int offset, qint32 v) { qToLittleEndian<qint32>(v, placement.data() + offset); };
    // The normal position is the window's outer rectangle, as RestoreWindowPlacement moves it.
    const QRect g = frameGeometry();
    put(0, 44);
    // 3 for maximised, 2 for minimised, 1 for normal.
    put(8, isMaximized() ? 3 : (isMinimized() ? 2 : 1));
    put(28, g.left());
    put(32, g.top());
    // QRect's right and bottom are the last pixels inside, while the stored edges lie one past
    // them: left 100 with width 300 gives right() 399 and stores 400.
    put(36, g.right() + 1);
    put(40, g.bottom() + 1);
    bvplatform::CProfile::WriteBinary(ProfileSection(), QStringLiteral("WindowPlacement"), placement);
}

// ---------------------------------------------------------------------------------------------

void CPanelLink::Attach(CKorvosoundPanel* panel)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_panel = panel;
}

// Clears the pointer under the lock and passes the panel to the caller, who has to delete it. A
// second call returns null. The deletion takes place outside the lock, after PostRefresh can no
// longer find the panel.
CKorvosoundPanel* CPanelLink::Detach()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CKorvosoundPanel* panel = m_panel;
    m_panel = nullptr;
    return panel;
}

bool CPanelLink::Exists() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_panel != nullptr;
}

void CPanelLink::PostRefresh()
{
    // Held across both the test and the post, so the panel cannot be detached and deleted in
    // between. postEvent may be called from any thread and takes ownership of the event. Without a
    // panel the request is dropped.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_panel)
        QCoreApplication::postEvent(m_panel, new QEvent(CKorvosoundPanel::RefreshEventType()));
}
