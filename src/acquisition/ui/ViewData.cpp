/*
 * Shows live values in a two-level grid and keeps them current with a timer. Rebuild turns the
 * stored settings into font, timer period, group rows and value rows, and tags each value row with
 * an item number. Refresh collects its inputs once, walks those rows and lets ItemValue turn each
 * number into a text and a freshness flag, writing just the rows that differ. Tool bar, Ctrl with
 * the wheel and the context menu all end in OnCommand, which changes settings and then runs
 * Rebuild before Refresh, since new rows start without values.
 */
#include "acquisition/ui/ViewData.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"

namespace {

// Font sizes are held in tenths of a point, so the limits are 6 and 20 points.
constexpr int kMinSize = 60;
constexpr int kMaxSize = 200;
// Speeds arrive in kilometres per hour and sound velocities in metres per second; these factors
// divide them into the chosen unit.
constexpr double kKmPerMile = 1.609344;
constexpr double kKmPerNauticalMile = 1.852;
constexpr double kMetresPerFoot = 0.3048;

// The number is the link between a row and its value: ItemValue switches on it, so an entry
// without a case there would keep an empty text.
struct ItemEntry {
    const char* name;
    int number;
    int bit;   // the item's own bit inside a group of two bits; 0: the group's
};

// A group appears when the settings mask holds at least one of its bits. Depth is the group with
// two bits, and its items are filtered again by their own bit.
struct GroupEntry {
    int bits;
    const char* caption;
    std::initializer_list<ItemEntry> items;
};

// Groups and items in display order.
const GroupEntry kGroups[] = {
    {0x1, "Position (Geographic)", {{"Longitude", 3, 0}, {"Latitude", 2, 0}}},
    {0x2, "Position (Projected)", {{"Easting", 4, 0}, {"Northing", 5, 0}}},
    {0x4, "Height (WGS84)", {{"Ellipsoidal", 6, 0}}},
    {0x18, "Depth",
     {{"Sounder Hi", 9, 0x10}, {"Sounder Lo", 8, 0x8}, {"Elevation Hi", 11, 0x10}, {"Elevation Lo", 10, 0x8}}},
    {0x20, "Tide", {{"Level", 16, 0}}},
    {0x40, "Heading", {{"Heading", 29, 0}}},
    {0x80, "Speed", {{"Ground", 27, 0}}},
    {0x100, "GPS Information", {{"Sats", 19, 0}, {"Fix", 20, 0}, {"Diff Age", 21, 0}, {"Beacon", 22, 0}}},
    {0x800, "Motion", {{"Roll", 35, 0}, {"Pitch", 34, 0}, {"Heave", 33, 0}}},
    {0x1000, "Sound Velocity", {{"Velocity", 36, 0}}},
    {0x200, "Dilution Of Precision", {{"PDOP", 24, 0}, {"HDOP", 25, 0}, {"VDOP", 26, 0}}},
    {0x400, "Navigation",
     {{"Target Bearing", 39, 0}, {"Target Distance", 40, 0}, {"XTE", 41, 0}, {"Target Longitude", 43, 0},
      {"Target Latitude", 42, 0}}},
    {0x2000, "Recording", {{"Status", 45, 0}, {"File", 47, 0}, {"Records", 46, 0}}},
    {0x20000, "Time (Local)", {{"Time", 80, 0}, {"Date", 76, 0}}},
    {0x40000, "Time (UTC)", {{"Time", 81, 0}, {"Date", 77, 0}}},
};

// Everything one refresh reads once.
struct RefreshInput {
    // Refresh returns before using this when there is no active data, so ItemValue may dereference
    // it unchecked. The same holds for cfg, but options may be null.
    const CGlobalData* live = nullptr;
    CCfg* cfg = nullptr;
    CGlobalOptions* options = nullptr;
    CUnitsSettings units;
    QString unit;              // heights, depths and tide: the vertical unit
    QString horizontalUnit;    // distances on the map plane
    // When false, the file name and record count are not filled in and their rows show blank and
    // stale.
    bool fileShown = false;
    QString fileName;
    long records = 0;
    std::int64_t now = 0;
};

// The C library's formatting (the program runs with the C numeric locale), so that a value
// exactly between two last digits rounds as every printf-based tool rounds it.
QString Fmt(const char* format, double value)
{
    // snprintf cuts a longer result to 63 characters and a terminator instead of writing past the
    // buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

QString WithUnit(double value, const QString& unit)
{
    return Fmt("%.3lf ", value) + unit;
}

// The text and freshness of one item.
void ItemValue(int number, const RefreshInput& in, QString& text, bool& fresh)
{
    // The caller passes an empty text, which stays empty for a number without a case.
    const CGlobalData& d = *in.live;
    const bool position = d.fresh[FRESH_POSITION] != 0;
    const bool lo = d.fresh[FRESH_DEPTH_LO] != 0;
    const bool hi = d.fresh[FRESH_DEPTH_HI] != 0;
    // The position's freshness is the default, so cases that set nothing, such as satellites, DOP
    // and target values, go stale together with the position.
    fresh = position;
    switch (number) {
    case 2: FormatLatitude(d.latitude, in.units.displayFormat, text); break;
    case 3: FormatLongitude(d.longitude, in.units.displayFormat, text); break;
    case 4: text = Fmt("%010.3f", d.easting); break;
    case 5: text = Fmt("%010.3f", d.northing); break;
    case 6: text = WithUnit(d.ellipsoidHeight, in.unit); break;
    case 8: text = WithUnit(d.depthLo, in.unit); fresh = lo; break;
    case 9: text = WithUnit(d.depthHi, in.unit); fresh = hi; break;
    case 10:
    case 11: {
        // Items 10 and 11 share the calculation and differ just in which depth and which freshness
        // they read.
        const bool depthFresh = number == 10 ? lo : hi;
        const double depth = number == 10 ? d.depthLo : d.depthHi;
        fresh = depthFresh;
        // A stale depth is not used for an elevation: the row reads 0.000 and is marked stale.
        // With a fresh depth of 10 and a tide of 2.5 it reads -7.500.
        if (!depthFresh)
            text = QStringLiteral("0.000 ") + in.unit;
        else
            text = WithUnit(d.tide == 0.0 ? depth : d.tide - depth, in.unit);
        break;
    }
    // The tide counts as fresh at all times; no sensor flag is consulted for it.
    case 16: text = WithUnit(d.tide, in.unit); fresh = true; break;
    case 29: text = Fmt("%05.1lf", d.heading); fresh = d.fresh[FRESH_HEADING] != 0; break;
    case 27:
        fresh = d.fresh[FRESH_SPEED] != 0;
        // A stored speed of 36 shows as 22.37 mph, 36.00 kmh, 19.44 kts or 10.00 m/s. An unknown
        // unit leaves the value blank.
        switch (in.units.speedUnits) {
        case 0: text = Fmt("%.2lf mph", d.speed / kKmPerMile); break;
        case 1: text = Fmt("%.2lf kmh", d.speed); break;
        case 2: text = Fmt("%.2lf kts", d.speed / kKmPerNauticalMile); break;
        case 3: text = Fmt("%.2lf m/s", d.speed / 3.6); break;
        default: text.clear(); break;
        }
        break;
    case 19: text = QString::asprintf("%02d", static_cast<int>(d.satellites)); break;
    case 20: text = CCfg::GetFixQualityName(d.fixQuality); break;
    case 21: text = QString::asprintf("%02d", static_cast<int>(d.correctionAge)); break;
    case 22: text = QString::asprintf("%04d", static_cast<int>(d.stationId)); break;
    case 24: text = Fmt("%.2lf", d.pdop); break;
    case 25: text = Fmt("%.2lf", d.hdop); break;
    case 26: text = Fmt("%.2lf", d.vdop); break;
    case 35: text = Fmt("%+3.2f", d.roll); fresh = d.fresh[FRESH_ROLL] != 0; break;
    case 34: text = Fmt("%+3.2f", d.pitch); fresh = d.fresh[FRESH_PITCH] != 0; break;
    case 33: text = Fmt("%+3.3lf", d.heave); fresh = d.fresh[FRESH_HEAVE] != 0; break;
    case 36:
        fresh = d.fresh[FRESH_SOUND_VELOCITY] != 0;
        // Setting 1 selects feet per second, where 1500 m/s reads 4921.26 f/s; other settings show
        // metres per second.
        text = in.units.velocityUnits == 1 ? Fmt("%.2lf f/s", d.soundVelocity / kMetresPerFoot)
                                           : Fmt("%.2lf m/s", d.soundVelocity);
        break;
    case 39: text = Fmt("%.1lf", d.targetBearing); break;
    case 40: text = Fmt("%.2lf ", d.targetDistance) + in.horizontalUnit; break;
    case 41: text = Fmt("%.2lf ", d.crossTrack) + in.horizontalUnit; break;
    case 42: FormatLatitude(d.targetLatitude, in.units.displayFormat, text); break;
    case 43: FormatLongitude(d.targetLongitude, in.units.displayFormat, text); break;
    case 45:
        // Paused is tested before recording, so a recording that is paused reads PAUSED and is
        // marked stale.
        if (in.options && in.options->paused) {
            text = QStringLiteral("PAUSED");
            fresh = false;
        } else if (in.options && in.options->recording) {
            text = QStringLiteral("RECORDING");
            fresh = true;
        } else {
            text = QStringLiteral("IDLE");
            fresh = false;
        }
        break;
    case 47:
        text = in.fileShown ? in.fileName : QString();
        fresh = in.fileShown;
        break;
    case 46:
        text = in.fileShown ? QString::asprintf("%ld", in.records) : QString();
        fresh = in.fileShown;
        break;
    // The last argument chooses the zone: false for the local rows 80 and 76, true for the UTC
    // rows 81 and 77.
    case 80: in.cfg->FormatTime(in.now, text, false); fresh = true; break;
    case 76: in.cfg->FormatDateShort(in.now, text, false); fresh = true; break;
    case 81: in.cfg->FormatTime(in.now, text, true); fresh = true; break;
    case 77: in.cfg->FormatDateShort(in.now, text, true); fresh = true; break;
    default: break;
    }
}

} // namespace

// The grid and the timer connection must be in place before the closing Rebuild, which fills the
// one and starts the other. Values appear with the first timer tick or an explicit Refresh.
CViewData::CViewData(CViewDataSlots callbacks, QWidget* parent) : QWidget(parent), m_slots(std::move(callbacks))
{
    setObjectName(QStringLiteral("CViewData"));
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("934"));
    m_toolBar->setIconSize(QSize(16, 16));
    // The command id serves as object name, as action data and as the argument of OnCommand, so a
    // button can be looked up by the id it triggers.
    auto add = [this](int id, const QString& text, QStyle::StandardPixmap icon) {
        QAction* a = m_toolBar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QString::number(id));
        a->setData(id);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, id]() { OnCommand(id); });
    };
    add(33842, QStringLiteral("Data View Options"), QStyle::SP_FileDialogDetailedView);
    m_toolBar->addSeparator();
    add(33843, QStringLiteral("Decrease Font Size"), QStyle::SP_ArrowDown);
    add(33844, QStringLiteral("Increase Font Size"), QStyle::SP_ArrowUp);

    m_grid = new QTreeWidget(this);
    m_grid->setObjectName(QStringLiteral("3"));
    m_grid->setColumnCount(2);
    m_grid->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_grid->setHeaderHidden(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setRootIsDecorated(true);
    m_grid->setUniformRowHeights(false);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_grid->header()->setStretchLastSection(true);
    // Wheel events over a scroll area reach its viewport first, so the filter sits there as well
    // as on the grid; otherwise Ctrl with the wheel would scroll.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);

    m_timer.setObjectName(QStringLiteral("6"));
    connect(&m_timer, &QTimer::timeout, this, [this]() { Refresh(); });
    Rebuild();
}

CViewData::~CViewData() = default;

// Searches the value rows below the groups by their stored number. The pointer is good until the
// next Rebuild, which deletes the rows.
QTreeWidgetItem* CViewData::FindItem(int itemNumber) const
{
    for (int g = 0; g < m_grid->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = m_grid->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, DATAVIEW_ITEM_ROLE).toInt() == itemNumber)
                return group->child(i);
    }
    return nullptr;
}

// Does nothing without a configuration, leaving the present rows and timer as they are. Otherwise
// all rows are thrown away and made anew, so pointers to old items must not be kept.
void CViewData::Rebuild()
{
    const CViewDataContext ctx = m_slots.context ? m_slots.context() : CViewDataContext();
    if (!ctx.config || !m_grid)
        return;
    CGlobalSettings globals;
    ctx.config->GetGlobals(globals);

    // A stored size outside the limits is corrected for display only; 105 gives 10.5 points and
    // 250 gives 20.
    const int size = std::clamp<int>(globals.dataViewSize, kMinSize, kMaxSize);
    m_font = QFont(QStringLiteral("Segoe UI"));
    m_font.setPointSizeF(size / 10.0);
    m_grid->setFont(m_font);

    // A period of 0 or less would refresh without pause; such a value falls back to the default.
    m_timer.stop();
    m_timer.start(globals.dataViewInterval > 0 ? globals.dataViewInterval : 1000);

    // Painting is held back while rows are removed and added, and must be switched on again below
    // or the grid stays frozen.
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    const int mask = globals.dataViewItems;
    for (const GroupEntry& g : kGroups) {
        // With mask 0x8 the Depth group passes because 0x18 shares a bit, and then only Sounder Lo
        // and Elevation Lo pass their own bit.
        if (!(mask & g.bits))
            continue;
        const QString caption = QString::fromLatin1(g.caption);
        // The grid takes ownership of the item, so a slot must return a fresh heap object and
        // never null: it is used at once.
        QTreeWidgetItem* group = m_slots.newGroup ? m_slots.newGroup(caption) : new QTreeWidgetItem(QStringList{caption});
        group->setFlags(Qt::ItemIsEnabled);
        m_grid->addTopLevelItem(group);
        for (const ItemEntry& e : g.items) {
            if (e.bit && !(mask & e.bit))
                continue;
            const QString name = QString::fromLatin1(e.name);
            QTreeWidgetItem* item = m_slots.newValue ? m_slots.newValue(name, size)
                                                     : new QTreeWidgetItem(QStringList{name, QString()});
            item->setFlags(Qt::ItemIsEnabled);
            item->setData(0, DATAVIEW_ITEM_ROLE, e.number);
            item->setText(1, QString());
            group->addChild(item);
        }
        group->setExpanded(true);
    }
    m_grid->setUpdatesEnabled(true);
    m_grid->viewport()->update();
}

// Gives up silently when the context lacks a configuration, geodesy settings or vessels, or when
// no vessel is active; the rows then keep their last texts and colours.
void CViewData::Refresh()
{
    const CViewDataContext ctx = m_slots.context ? m_slots.context() : CViewDataContext();
    if (!ctx.cfg || !ctx.config || !ctx.mobiles)
        return;
    RefreshInput in;
    in.live = ctx.mobiles->GetActiveData();
    if (!in.live)
        return;
    in.cfg = ctx.cfg;
    in.options = ctx.options;
    ctx.config->GetUnits(in.units);
    ctx.cfg->GetUnitShortName(ctx.cfg->GetVerticalUnits(), in.unit);
    ctx.cfg->GetUnitShortName(ctx.cfg->GetHorizontalUnits(), in.horizontalUnit);
    // The clock is read once so that the local and UTC rows of one pass show the same moment.
    in.now = GetUnixTime();
    // The file is looked up in the collection before its name and count are read, so a pointer to
    // a file that is no longer listed is not followed.
    if (ctx.options && ctx.options->recording && ctx.activeFile && ctx.files && ctx.files->Contains(ctx.activeFile)) {
        in.fileShown = true;
        in.fileName = ctx.activeFile->name;
        in.records = static_cast<long>(ctx.activeFile->GetRecordCount());
    }

    QString text;
    for (int g = 0; g < m_grid->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = m_grid->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* item = group->child(i);
            bool fresh = false;
            // The string is reused across rows, so it is emptied lest an item without a case
            // inherit its neighbour's text.
            text.clear();
            ItemValue(item->data(0, DATAVIEW_ITEM_ROLE).toInt(), in, text, fresh);
            const QVariant shownFresh = item->data(1, DATAVIEW_FRESH_ROLE);
            // A new row has no freshness stored yet. The isValid test makes its first pass write
            // the flag even when the text is empty and the value stale, as for the file name while
            // nothing is recorded.
            if (item->text(1) == text && shownFresh.isValid() && shownFresh.toBool() == fresh)
                continue;
            item->setText(1, text);
            item->setData(1, DATAVIEW_FRESH_ROLE, fresh);
            ++m_writes;
        }
    }
}

// Reads the whole settings record, changes one field and writes it back, which keeps the others. A
// step of 10 is one point; at 195 a further step gives 200, not 205. The new size is saved before
// Rebuild, because Rebuild reads it from the configuration.
void CViewData::ChangeFontSize(int delta)
{
    const CViewDataContext ctx = m_slots.context ? m_slots.context() : CViewDataContext();
    if (!ctx.config)
        return;
    CGlobalSettings globals;
    ctx.config->GetGlobals(globals);
    globals.dataViewSize = std::clamp<int>(globals.dataViewSize + delta, kMinSize, kMaxSize);
    ctx.config->SetGlobals(globals);
    ctx.config->Save();
    Rebuild();
    Refresh();
}

void CViewData::OnCommand(int id)
{
    switch (id) {
    case 33842:
        // Only OK rebuilds the grid; after Cancel the rows stay untouched.
        if (m_slots.optionsDialog && m_slots.optionsDialog(this) == 1) {
            Rebuild();
            Refresh();
        }
        break;
    case 33843:
        ChangeFontSize(-10);
        break;
    case 33844:
        ChangeFontSize(10);
        break;
    default:
        break;
    }
}

bool CViewData::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            OnCommand(wheel->angleDelta().y() < 0 ? 33843 : 33844);
            // Returning true swallows the event, so the grid does not scroll while the font
            // changes. Plain wheel turns go on to the grid.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CViewData::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    OnCommand(33842);
}

void CViewData::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_grid)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // The outline falls into the one pixel that the layout's margins and spacing leave free around
    // the grid, so the grid does not cover it.
    painter.drawRect(m_grid->geometry().adjusted(-1, -1, 0, 0));
}
