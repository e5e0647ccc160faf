/*
 * Shows the live echo records of one channel as an echogram with a detail pane beside it. Records
 * arrive as window messages in event(); AddLiveRecord checks and decodes each into a column, hands
 * it to m_echogram and sets m_dirty. Drawing is separate: OnTimer redraws both panes only when
 * m_dirty is set, so many records between two ticks cost one redraw. The depth range moves along a
 * fixed table of steps for the current unit and is stored for each known channel, to be read back
 * by the next constructor.
 */
#include "echogram/ui/ViewEchogram.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QResizeEvent>
#include <QToolBar>
#include <QWheelEvent>
#include <cmath>
#include <cstring>

#include "acquisition/RawDataBin.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "platform/WindowMessage.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Both tables must ascend and hold exactly 15 values: IncreaseRange and DecreaseRange stop at the
// first match and use indexes 0 to 14.
const double kFeetSteps[15] = {1, 2.5, 5, 10, 15, 30, 60, 120, 180, 240, 300, 600, 1200, 2400, 4800};
const double kMetreSteps[15] = {1, 2.5, 5, 10, 20, 30, 40, 60, 80, 100, 200, 400, 800, 1600, 3200};
const QString kSection = QStringLiteral("Echogram");

} // namespace

CViewEchogram::CViewEchogram(int channel, QWidget* parent, CConfiguration* config, std::function<int()> verticalUnit)
    : QWidget(parent), m_channel(static_cast<std::uint16_t>(channel)), m_config(config),
      m_unitSource(std::move(verticalUnit))
{
    // The starting range when nothing usable is stored. 25 is not a step itself; in metres the
    // next step up is 30 and the next down is 20.
    m_range = m_channel == 5 ? 5.0 : 25.0;
    UpdateVerticalUnit();
    const QString key = RangeKey(m_channel);
    if (!key.isEmpty()) {
        QByteArray stored;
        // SaveRange writes the 8 raw bytes of a double. Another size, a value that is not finite,
        // or zero and below is ignored and the default stays.
        if (bvplatform::CProfile::GetBinary(kSection, key, stored) && stored.size() == 8) {
            double value = 0.0;
            std::memcpy(&value, stored.constData(), sizeof value);
            if (std::isfinite(value) && value > 0.0)
                m_range = value;
        }
    }

    // Created before the echogram, which is given a pointer to it below.
    m_detail = new CEchoGramDetail(this);
    m_detail->Create(this, rect(), 1564);
    m_echogram = new CEchoGram(this);
    if (config)
        m_echogram->SetConfiguration(config);
    m_echogram->Create(this, rect(), 1564);
    m_echogram->LoadPalette();
    m_echogram->channel = m_channel;
    m_echogram->xDivisions = 5;
    m_echogram->yDivisions = 5;
    m_echogram->live = true;
    m_echogram->detail = m_detail;
    m_echogram->SetExtentY(0.0, m_range);
    m_echogram->SetExtentX(0.0, 10.0);
    m_echogram->yReversed = true;

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar698"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 16));
    // Each text holds the tool tip, a line break and the button's caption; a null text stands for
    // a separator.
    const struct {
        int id;
        const char* text;
    } commands[] = {{33615, "Increase Depth Range\nRange +"}, {33616, "Decrease Depth Range\nRange -"},
                    {0, nullptr}, {33604, "Modify echogram colors\nColors"}};
    for (const auto& c : commands) {
        if (!c.text) {
            m_toolbar->addSeparator();
            continue;
        }
        const QStringList parts = QString::fromLatin1(c.text).split(QLatin1Char('\n'));
        QAction* action = m_toolbar->addAction(parts.value(1));
        action->setObjectName(QString::number(c.id));
        action->setToolTip(parts.value(0));
        action->setStatusTip(parts.value(0));
        // Copied because the lambda runs long after the loop variable is gone.
        const int id = c.id;
        connect(action, &QAction::triggered, this, [this, id]() {
            if (id == 33615)
                IncreaseRange();
            else if (id == 33616)
                DecreaseRange();
            else
                OnColors();
        });
    }

    // Kept as a replaceable function. 2 means cancelled, and OnColors then changes nothing.
    settingsDialog = [](QWidget* owner) {
        CDialogEchogramSettings dialog(owner);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };

    // Needs the toolbar and both panes, so it comes after all three are made.
    AdjustLayout();
    m_detail->SetData(0.0, 65535.0, 0.0, m_range, nullptr);
    m_detail->UpdateLayout();
    connect(&m_timer, &QTimer::timeout, this, [this]() { OnTimer(); });
    StartRefreshTimer();
}

CViewEchogram::~CViewEchogram()
{
    m_timer.stop();
}

// The configuration passed to the constructor wins over the application's. The result can be null,
// and callers check for that.
CConfiguration* CViewEchogram::Config() const
{
    if (m_config)
        return m_config;
    CSurveyApp* app = CSurveyApp::GetApp();
    return app ? app->config.get() : nullptr;
}

// An empty key means that the channel's range is neither loaded nor saved.
QString CViewEchogram::RangeKey(int channel)
{
    switch (channel) {
    case 1: return QStringLiteral("RangeHi");
    case 2: return QStringLiteral("RangeLo");
    case 5: return QStringLiteral("RangeSb");
    default: return QString();
    }
}

// Expects the unit as UpdateVerticalUnit leaves it, either 9001 or 9002.
const double* CViewEchogram::RangeSteps(int verticalUnit)
{
    return verticalUnit == 9002 ? kFeetSteps : kMetreSteps;
}

bool CViewEchogram::event(QEvent* e)
{
    if (e->type() == CWindowMessage::EventType()) {
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == 1074) {
            // The message hands over ownership: the record is deleted here whether or not it was
            // accepted, so the sender must create it with new and not use it after posting.
            auto* record = reinterpret_cast<CRawDataBin*>(m->lParam);
            if (record && record->data && record->size != 0)
                AddLiveRecord(record);
            delete record;
        } else if (m->message == WM_USER && m->wParam == 1118) {
            Refresh();
        }
        return true;
    }
    return QWidget::event(e);
}

// Returns false, with nothing added, when the record is too short, belongs to another channel or
// no configuration exists. The caller keeps the record; the samples are read into a new column.
bool CViewEchogram::AddLiveRecord(const CRawDataBin* record)
{
    if (!record || !record->data || !Config())
        return false;
    // The header and the samples it announces must lie inside the block.
    if (record->size < CEchoHeader::kSize)
        return false;
    const CEchoHeader header = CEchoHeader::FromBytes(record->data);
    if (header.ChannelCode() != m_channel)
        return false;
    // Every value other than 2 counts as one byte. The same width goes into the header copy for
    // ReadSamples, so the reading matches the size checked here: 1000 samples of 2 bytes need 2000
    // bytes after the header.
    const std::size_t width = header.bytesPerSample == 2 ? 2 : 1;
    if (record->size < CEchoHeader::kSize + static_cast<std::size_t>(header.sampleCount) * width)
        return false;
    auto column = std::make_unique<CEchoGramColumn>();
    if (!column->AllocSamples(header.sampleCount))
        return false;
    CEchoHeader samples = header;
    samples.bytesPerSample = static_cast<std::uint16_t>(width);
    ReadSamples(record->data + CEchoHeader::kSize, samples, *column);
    ConvertEchoHeader(header, m_verticalUnit, *column);
    if (column->count < 100)
        column->Resample(4);
    column->channel = m_channel;
    // Ownership of the column moves to the echogram; column is null from here on.
    m_echogram->AddColumn(std::move(column));
    m_dirty = true;
    m_detail->xMin = 0.0;
    m_detail->xMax = 65535.0;
    return true;
}

// Takes up changed settings at once: the timer interval, the palette and the picture, without
// waiting for a new record.
void CViewEchogram::Refresh()
{
    StartRefreshTimer();
    m_echogram->LoadPalette();
    m_echogram->Redraw();
}

void CViewEchogram::StartRefreshTimer()
{
    CConfiguration* config = Config();
    if (!config)
        return;
    CEchoGramSettings settings;
    config->GetEchoGram(settings);
    int interval = settings.refreshInterval;
    // A value outside 50 to 1000 milliseconds is not moved to the nearer limit: 20 becomes 1000,
    // not 50. Both limits themselves are accepted.
    if (interval < 50 || interval > 1000)
        interval = 1000;
    m_timer.stop();
    m_timer.start(interval);
}

// Asks the function given to the constructor first, then the application's settings, and falls
// back to 9001. Any answer other than 9001 is stored as 9002.
void CViewEchogram::UpdateVerticalUnit()
{
    int unit = 9001;
    if (m_unitSource) {
        unit = m_unitSource();
    } else if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg) {
        unit = app->cfg->GetVerticalUnits();
    }
    m_verticalUnit = unit == 9001 ? 9001 : 9002;
}

void CViewEchogram::IncreaseRange()
{
    const double* steps = RangeSteps(m_verticalUnit);
    // Starting from the largest step keeps the range there when no larger one is found: 3200
    // metres stays 3200.
    double next = steps[14];
    for (int i = 0; i < 15; ++i) {
        // Strictly larger, so a range that already is a step moves on: 30 metres becomes 40.
        if (steps[i] > m_range) {
            next = steps[i];
            break;
        }
    }
    m_range = next;
    m_echogram->SetExtentY(0.0, m_range);
    m_detail->yMin = 0.0;
    m_detail->yMax = m_range;
    SaveRange();
}

void CViewEchogram::DecreaseRange()
{
    const double* steps = RangeSteps(m_verticalUnit);
    double next = steps[0];
    // Searching downwards finds the largest step below the range, so 30 metres becomes 20. Index 0
    // needs no test because next already holds it.
    for (int i = 14; i >= 1; --i) {
        if (steps[i] < m_range) {
            next = steps[i];
            break;
        }
    }
    m_range = next;
    m_echogram->SetExtentY(0.0, m_range);
    m_detail->yMin = 0.0;
    m_detail->yMax = m_range;
    SaveRange();
}

void CViewEchogram::SaveRange()
{
    const QString key = RangeKey(m_channel);
    if (key.isEmpty())
        return;
    // The size must stay 8 bytes, or the constructor will not accept the value.
    QByteArray bytes(8, '\0');
    std::memcpy(bytes.data(), &m_range, sizeof m_range);
    bvplatform::CProfile::WriteBinary(kSection, key, bytes);
}

void CViewEchogram::AdjustLayout()
{
    const QRect r = rect();
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, r.width(), toolbarHeight);
    const int split = static_cast<int>(r.width() * 0.8);
    // A window lower than the toolbar gives height 0 instead of a negative one.
    const int height = std::max(0, r.height() - toolbarHeight);
    m_echogram->setGeometry(0, toolbarHeight, split, height);
    // The detail pane takes what remains, so rounding leaves no gap: of 1001 pixels the echogram
    // gets 800 and the detail 201.
    m_detail->setGeometry(split, toolbarHeight, r.width() - split, height);
}

void CViewEchogram::resizeEvent(QResizeEvent* event)
{
    AdjustLayout();
    const int cx = event->size().width(), cy = event->size().height();
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_echogram->Resize(static_cast<int>(0.8 * cx), cy - toolbarHeight);
    m_detail->Resize(static_cast<int>(0.2 * cx), cy - toolbarHeight);
    // Redrawn directly, since OnTimer would do nothing without a new record.
    m_echogram->Redraw();
    m_detail->Redraw();
    QWidget::resizeEvent(event);
}

void CViewEchogram::wheelEvent(QWheelEvent* event)
{
    // Only Ctrl with the wheel changes the range; a plain wheel turn goes to the base class. One
    // event is one step, however large its delta.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    if (event->angleDelta().y() < 0)
        DecreaseRange();
    else
        IncreaseRange();
    event->accept();
}

void CViewEchogram::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click opens the colour settings instead of a menu, and accepting the event keeps the
    // parent from showing its own.
    OnColors();
    event->accept();
}

void CViewEchogram::OnColors()
{
    // Without a dialog function the result counts as cancelled.
    const int result = settingsDialog ? settingsDialog(this) : 2;
    if (result == 2)
        return;
    StartRefreshTimer();
    m_echogram->LoadPalette();
    m_echogram->Redraw();
}

void CViewEchogram::OnTimer()
{
    if (!m_dirty)
        return;
    // Reads the unit again on each tick that has new data, so a changed setting applies to the
    // records converted after it.
    UpdateVerticalUnit();
    m_echogram->Redraw();
    m_detail->Redraw();
    m_dirty = false;
}
