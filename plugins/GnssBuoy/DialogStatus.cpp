/*
 * Shows a buoy's status in a two-column tree and sends recording commands from three buttons. The
 * status and its mutex belong to the caller and are held here as bare pointers, so both must
 * outlive the window. Refresh copies the status under the lock and rebuilds the tree from the
 * copy; it runs in the constructor, on each tick of a one-second timer and after recording is
 * switched off. Button presses change no recording mode here: they hand a text to the callback,
 * and the mode row changes when the shared status does.
 */
#include "GnssBuoy/DialogStatus.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTimerEvent>
#include <QTreeWidget>

namespace {

// Dialog units of the window's font to pixels.
QRect BuoyDialogRect(const QWidget* w, int x, int y, int width, int height)
{
    const QFontMetrics fm(w->font());
    // Average letter width, rounded: 52 letters 312 pixels wide give 312 / 26 = 12, then (12 + 1)
    // / 2 = 6. A horizontal dialog unit is a quarter of this width, a vertical one an eighth of
    // the font height.
    const int bx = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int by = fm.height();
    return QRect(x * bx / 4, y * by / 8, width * bx / 4, height * by / 8);
}

// Gives a null string for a value outside the list, which makes Refresh leave out that row: a mode
// of 2 with two texts shows no mode at all.
QString Choice(long value, std::initializer_list<const char*> texts)
{
    if (value < 0 || value >= static_cast<long>(texts.size()))
        return QString();
    return QString::fromLatin1(*(texts.begin() + value));
}

} // namespace

CDialogStatus::CDialogStatus(BuoyStatus* status, std::mutex* statusLock, std::function<void(const QString&)> sendCommand,
                             QWidget* parent)
    : QDialog(parent)
    , m_status(status)
    , m_lock(statusLock)
    , m_send(std::move(sendCommand))
{
    setWindowTitle(QStringLiteral("GnssBuoy Status"));
    const QRect size = BuoyDialogRect(this, 0, 0, 286, 132);
    resize(size.size());
    grid = new QTreeWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setGeometry(BuoyDialogRect(this, 7, 7, 272, 93));
    grid->setColumnCount(2);
    grid->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    grid->setHeaderHidden(true);
    grid->setRootIsDecorated(true);
    grid->setEnabled(false);   // it shows, it does not edit
    grid->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->header()->setSectionResizeMode(1, QHeaderView::Stretch);

    const auto button = [this](const QString& text, QStyle::StandardPixmap icon, QRect where, const char* name) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(where);
        // Keeps the Enter key from pressing one of these buttons, as a QDialog would otherwise let
        // it, and so from switching the recording unasked.
        b->setAutoDefault(false);
        return b;
    };
    onButton = button(QStringLiteral("Set recording ON"), QStyle::SP_MediaPlay, BuoyDialogRect(this, 7, 111, 90, 14), "recordingOn");
    offButton = button(QStringLiteral("Set recording OFF"), QStyle::SP_MediaStop, BuoyDialogRect(this, 98, 111, 90, 14), "recordingOff");
    pauseButton = button(QStringLiteral("Pause recording"), QStyle::SP_MediaPause, BuoyDialogRect(this, 189, 111, 90, 14), "recordingPause");
    connect(onButton, &QPushButton::clicked, this, &CDialogStatus::OnRecordingOn);
    connect(offButton, &QPushButton::clicked, this, &CDialogStatus::OnRecordingOff);
    connect(pauseButton, &QPushButton::clicked, this, &CDialogStatus::OnRecordingPause);

    // Fills the grid at once; the first timer tick comes only a second later.
    Refresh();
    m_timer = startTimer(1000);
}

void CDialogStatus::AddStatusProperty(const QString& group, const QString& name, const QString& value)
{
    // The search covers the top level only, so a property row with the same text as the group is
    // not mistaken for it.
    QList<QTreeWidgetItem*> groups = grid->findItems(group, Qt::MatchExactly, 0);
    QTreeWidgetItem* parent = groups.isEmpty() ? nullptr : groups.front();
    if (!parent) {
        parent = new QTreeWidgetItem(grid, {group});
        parent->setFirstColumnSpanned(true);
    }
    auto* row = new QTreeWidgetItem(parent, {name, value});
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
}

void CDialogStatus::Refresh()
{
    // The lock is held only for the copy, so whoever updates the status does not wait for the tree
    // to be rebuilt.
    BuoyStatus s;
    {
        std::lock_guard<std::mutex> guard(*m_lock);
        s = *m_status;
    }
    grid->setUpdatesEnabled(false);
    // This deletes the group item too; the first row added afterwards creates it again.
    grid->clear();
    const QString group = QStringLiteral("GnssBuoy");
    const auto add = [&](const char* name, const QString& value) {
        // Tests for null, not for empty: an empty file name still gets its row.
        if (!value.isNull())
            AddStatusProperty(group, QLatin1String(name), value);
    };
    add("Mode", Choice(s.mode, {"Autonomous", "Real-time"}));
    add("Execution Level", Choice(s.executionLevel, {"Initialization", "ZDA Received", "Synchronization achieved"}));
    add("Battery Voltage", QString::asprintf("%3.2fV", s.batteryVoltage));
    add("Recording Mode", Choice(s.recordingMode, {"Off", "On", "Paused"}));
    add("File1", s.file1.isNull() ? QStringLiteral("") : s.file1);
    add("File2", s.file2.isNull() ? QStringLiteral("") : s.file2);
    add("Immersive Sensor", Choice(s.immersion, {"Out of the water", "In the water"}));
    grid->expandAll();
    grid->setUpdatesEnabled(true);
}

void CDialogStatus::OnRecordingOn()
{
    m_send(QStringLiteral("SET RECORDING ON"));
}

void CDialogStatus::OnRecordingOff()
{
    {
        std::lock_guard<std::mutex> guard(*m_lock);
        // The names are cleared before the command goes out, so names from a later reply are not
        // wiped by this call.
        m_status->file1.clear();
        m_status->file2.clear();
    }
    m_send(QStringLiteral("SET RECORDING OFF"));
    // Must stay outside the block above: Refresh takes the same mutex, which is not recursive, and
    // would deadlock.
    Refresh();
}

void CDialogStatus::OnRecordingPause()
{
    m_send(QStringLiteral("SET RECORDING PAUSED"));
}

void CDialogStatus::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        Refresh();
    else
        QDialog::timerEvent(event);
}
