/*
 * Replays a log through the NMEA parser at an adjustable pace. A Qt timer drives it: a tick opens
 * the file, reads one line, or closes the file at its end, so the log repeats until playback is
 * stopped. The shared state is timerId, zero when idle; the buttons, the speed handlers and the
 * timer event go by it. File name, log date and window placement are written to the profile at
 * start and stop and read back by the constructor.
 */
#include "Playback/PlaybackWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QUrl>
#include <QtEndian>

#include "platform/Messages.h"
#include "platform/Profile.h"
#include "framework/ui/WindowPlacement.h"

const char* const kPlaybackSection = "Preferences\\Playback";

namespace {
// Stands in the file name field until a log is chosen. It names no existing file, so UpdateButtons
// leaves Start disabled.
const char* const kNoFile = "<click 'Browse...' to select a file>";
}

CPlaybackWindow::CPlaybackWindow(QWidget* parent)
    : QDialog(parent), fileName(QString::fromLatin1(kNoFile)), parser(std::make_unique<CNMEAParser>())
{
    setWindowTitle(QStringLiteral("Bathovista NMEA0183 Playback plugin"));
    // A tool window of its parent (the host's main window): above it, below the program's boxes.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    const QFontMetrics metrics(font());
    // The mean width of the 52 letters; with the font height it gives the base for dialog units.
    const double cx = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double cy = metrics.height();
    // Dialog units to pixels: four units make one mean character width, eight make one font
    // height, and adding 0.5 rounds to the nearest pixel. With cx at 6, x = 7 gives 10.5 + 0.5, so
    // 11.
    auto rect = [&](int x, int y, int w, int h) {
        return QRect(int(x * cx / 4 + 0.5), int(y * cy / 8 + 0.5), int(w * cx / 4 + 0.5), int(h * cy / 8 + 0.5));
    };
    setFixedSize(rect(0, 0, 316, 227).size());
    (new QGroupBox(QStringLiteral("NMEA0183 Logfile"), this))->setGeometry(rect(7, 7, 302, 60));
    fileEdit = new QLineEdit(this);
    fileEdit->setReadOnly(true);
    fileEdit->setGeometry(rect(14, 24, 286, 14));
    auto button = [&](const char* text, QRect r, void (CPlaybackWindow::*slot)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setGeometry(r);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // The date of a log whose sentences carry none; without it the log's RMC and ZDA dates count.
    useDateCheck = new QCheckBox(QStringLiteral("Recorded on"), this);
    useDateCheck->setGeometry(rect(14, 42, 60, 12));
    dateEdit = new QDateEdit(this);
    dateEdit->setGeometry(rect(76, 41, 98, 14));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setMinimumDate(QDate(1970, 1, 1));
    dateEdit->setDate(QDate::currentDate());
    connect(useDateCheck, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    browseButton = button("Browse...", rect(180, 41, 60, 14), &CPlaybackWindow::OnBrowse);
    viewButton = button("View...", rect(240, 41, 60, 14), &CPlaybackWindow::OnView);
    (new QGroupBox(QStringLiteral("Controls"), this))->setGeometry(rect(7, 67, 302, 75));
    progress = new QProgressBar(this);
    progress->setGeometry(rect(14, 82, 286, 14));
    progress->setTextVisible(false);
    progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: rgb(0, 0, 127); }"));
    rewindButton = button("Rewind", rect(14, 100, 90, 14), &CPlaybackWindow::OnRewind);
    startButton = button("Start", rect(112, 100, 90, 14), &CPlaybackWindow::OnStartPlayback);
    stopButton = button("Stop", rect(210, 100, 90, 14), &CPlaybackWindow::OnStopPlayback);
    defaultSpeedButton = button("Default Speed", rect(14, 117, 90, 14), &CPlaybackWindow::OnDefaultSpeed);
    increaseButton = button("Increase Speed", rect(112, 117, 90, 14), &CPlaybackWindow::OnIncreaseSpeed);
    decreaseButton = button("Decrease Speed", rect(210, 117, 90, 14), &CPlaybackWindow::OnDecreaseSpeed);
    (new QGroupBox(QStringLiteral("Trace"), this))->setGeometry(rect(7, 142, 302, 78));
    traceList = new QListWidget(this);
    traceList->setGeometry(rect(14, 156, 286, 56));

    // The saved values are restored last, because SetFileName and SetLogDate call UpdateButtons,
    // which touches buttons, check box and date field alike.
    const QString section = QString::fromLatin1(kPlaybackSection);
    RestoreWindowPlacement(this, section);
    SetFileName(bvplatform::CProfile::GetString(section, QStringLiteral("FileName"), fileName));
    SetLogDate(QDate::fromString(bvplatform::CProfile::GetString(section, QStringLiteral("Date")), Qt::ISODate));
}

void CPlaybackWindow::SetLogDate(const QDate& date)
{
    // An invalid date, such as one parsed from an empty profile entry, clears the box and leaves
    // the date field as it was.
    useDateCheck->setChecked(date.isValid());
    if (date.isValid())
        dateEdit->setDate(date);
    // The toggled signal comes only when the box changes state, so the buttons are updated here as
    // well.
    UpdateButtons();
}

QDate CPlaybackWindow::LogDate() const
{
    return useDateCheck->isChecked() ? dateEdit->date() : QDate();
}

CPlaybackWindow::~CPlaybackWindow() = default;

void CPlaybackWindow::SetFileName(const QString& name)
{
    fileName = name;
    fileEdit->setText(name);
    UpdateButtons();
}

void CPlaybackWindow::UpdateButtons()
{
    const bool playing = timerId != 0;
    // The disk is asked at each update, so a saved name whose file has since gone does not enable
    // Start.
    const bool exists = QFileInfo(fileName).isFile();
    startButton->setEnabled(!playing && exists);
    browseButton->setEnabled(!playing);
    for (QPushButton* b : {rewindButton, stopButton, defaultSpeedButton, increaseButton, decreaseButton})
        b->setEnabled(playing);
    viewButton->setEnabled(true);
    useDateCheck->setEnabled(!playing);
    // The parser takes the date only at start, so the date cannot be edited while a replay runs.
    dateEdit->setEnabled(!playing && useDateCheck->isChecked());
}

void CPlaybackWindow::OnBrowse()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                        QStringLiteral("NMEA0183 Log Files (*)"));
    if (chosen.isEmpty())
        return;
    // OnTick opens fileName only when no file is open; closing the old log here makes the next
    // start read the new one from its beginning.
    file.close();
    SetFileName(chosen);
}

void CPlaybackWindow::OnView()
{
    if (fileName.isEmpty())
        return;
    // The file goes to the desktop's viewer as a file URL: no shell sees the name.
    if (!QFileInfo(fileName).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Failed to display NMEA0183 file"));
}

void CPlaybackWindow::OnRewind()
{
    if (!file.isOpen())
        return;
    // The timer keeps running, so the next tick reads the first line again.
    file.seek(0);
    progress->setValue(0);
}

void CPlaybackWindow::OnStartPlayback()
{
    parser->SetDeviceId(record.id);
    parser->SetSentenceMask(0xFFFFFFFFu);
    const QDate date = LogDate();
    if (date.isValid()) {
        parser->SetDate(date.day(), date.month(), date.year());
    } else if (parser->dateFromCaller) {
        // Back to the log's own dates.
        parser->dateFromCaller = false;
        // Clears the date the user gave for an earlier run, which would otherwise stay in the
        // parser until the log supplied its own.
        parser->day = parser->month = parser->year = 0;
    }
    // A second start while playing must not create another timer, since only one id is kept to
    // kill it by.
    if (timerId == 0)
        timerId = startTimer(interval);
    UpdateButtons();
    SaveState();
}

void CPlaybackWindow::OnStopPlayback()
{
    // The file stays open at its position, so a later start goes on with the line after the last
    // one played.
    if (timerId != 0) {
        killTimer(timerId);
        timerId = 0;
    }
    UpdateButtons();
    SaveState();
}

void CPlaybackWindow::RestartTimer()
{
    if (timerId == 0)
        return;
    // A running Qt timer keeps its period, so a new speed needs a new timer. Its id has to be
    // stored, as timerEvent compares against it.
    killTimer(timerId);
    timerId = startTimer(interval);
}

void CPlaybackWindow::OnDefaultSpeed()
{
    if (timerId == 0)
        return;
    interval = kDefaultInterval;
    RestartTimer();
}

void CPlaybackWindow::OnIncreaseSpeed()
{
    if (timerId == 0)
        return;
    // Each press takes 50 ms off, down to 50: from the default 250 four presses reach the limit,
    // 20 lines a second.
    interval = std::max(50, interval - 50);
    RestartTimer();
}

void CPlaybackWindow::OnDecreaseSpeed()
{
    if (timerId == 0)
        return;
    // The slowest pace is one line a second; from 250 it takes 15 presses to get there.
    interval = std::min(1000, interval + 50);
    RestartTimer();
}

void CPlaybackWindow::SaveState()
{
    const QString section = QString::fromLatin1(kPlaybackSection);
    // Laid out as the Win32 WINDOWPLACEMENT structure: its length at offset 0, the show command at
    // 8, the normal rectangle from 28. The fields not written here stay zero.
    QByteArray placement(44, '\0');
    auto put = [&](int offset, qint32 v) { qToLittleEndian<qint32>(v, placement.data() + offset); };
    const QRect g = geometry();
    put(0, 44);
    put(8, isMaximized() ? 3 : 1);
    put(28, g.left());
    put(32, g.top());
    // QRect::right() is the last column inside, while the stored edge lies just outside: left 100
    // and width 300 give 399, stored as 400. The bottom edge follows the same rule.
    put(36, g.right() + 1);
    put(40, g.bottom() + 1);
    bvplatform::CProfile::WriteBinary(section, QStringLiteral("WindowPlacement"), placement);
    bvplatform::CProfile::WriteString(section, QStringLiteral("FileName"), fileName);
    const QDate date = LogDate();
    bvplatform::CProfile::WriteString(section, QStringLiteral("Date"), date.isValid() ? date.toString(Qt::ISODate) : QString());
}

void CPlaybackWindow::timerEvent(QTimerEvent* event)
{
    // Other timers of the dialog go to the base class; the test for zero keeps an idle window from
    // ticking.
    if (event->timerId() == timerId && timerId != 0)
        OnTick();
    else
        QDialog::timerEvent(event);
}

void CPlaybackWindow::OnTick()
{
    // The tick that opens the file plays no line. If opening fails, the next tick tries again.
    if (!file.isOpen()) {
        file.setFileName(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            fileSize = file.size();
            file.seek(0);
            // The bar counts in int, so size and position are both capped at INT_MAX; beyond that
            // the bar stays full while the replay goes on.
            progress->setRange(0, static_cast<int>(std::min<qint64>(fileSize, INT_MAX)));
        }
        return;
    }
    if (file.atEnd()) {
        file.close();   // the next tick starts over
        return;
    }
    const QByteArray line = file.readLine(256);
    parser->ParseAndPost(line.constData(), 0);
    progress->setValue(static_cast<int>(std::min<qint64>(file.pos(), INT_MAX)));
    traceList->setUpdatesEnabled(false);
    traceList->insertItem(0, QString::fromLatin1(line).trimmed());
    // New lines go in at the top, so row 20 is the oldest once there are 21. takeItem hands the
    // item over, and it has to be deleted here.
    while (traceList->count() > 20)
        delete traceList->takeItem(20);
    traceList->setUpdatesEnabled(true);
}
