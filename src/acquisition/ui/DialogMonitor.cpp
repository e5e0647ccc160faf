/*
 * Polls a trace file on a timer and shows its entries in a one-column list. The constructor works
 * out the path, builds the controls, registers the caption window that turns tracing on and starts
 * the timer; each tick then runs RefreshList(), which rebuilds the list from the file. An empty
 * m_path stands for "nothing to show" and is tested wherever the file is read or removed. Ending
 * the dialog goes through done(), which stops the timer and drops the caption window before the
 * file is deleted.
 */
#include "acquisition/ui/DialogMonitor.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/Plugin.h"
#include "foundation/TraceLog.h"
#include "geodesy/Cfg.h"

namespace {

const QString kMonitorCaption = QStringLiteral("Communications Monitor");
// Upper bound for one read. A longer line comes back in pieces, and each piece counts as an entry.
constexpr qint64 kMaxLine = 2048;

// The entry lines of a trace file (line 1, the sequence counter, skipped); false when the file
// cannot be opened or has no first line.
bool ReadEntries(const QString& path, QList<QByteArray>& lines)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.readLine(kMaxLine).isEmpty())
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kMaxLine);
        // A blank line still carries its newline, so an empty result means that nothing could be
        // read. Leaving here keeps the loop from spinning if the file shrinks meanwhile.
        if (line.isEmpty())
            break;
        lines << line;
    }
    return true;
}

} // namespace

CDialogMonitor::CDialogMonitor(CPlugin* plugin, CCfg* cfg, QWidget* parent) : QDialog(parent), m_cfg(cfg)
{
    setObjectName(QStringLiteral("485"));
    setWindowTitle(kMonitorCaption);
    // Without a plug-in or cfg the path stays empty, and reading, clearing and closing then leave
    // the disk alone.
    if (plugin && cfg) {
        QString fileName;
        plugin->GetFileName(&fileName);
        // Only the bare file name is kept, since the trace category carries the library's name
        // without its folder.
        fileName = QFileInfo(fileName).fileName();
        if (!fileName.isEmpty())
            m_path = bvtrace::TraceFilePath(fileName);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1255"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Received")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAlternatingRowColors(false);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #d0d0d0; }"));

    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Push buttons in a QDialog are auto-default and would take over Enter when focused;
        // switching that off leaves Enter to Close.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* copy = button(1182, QStringLiteral("Copy to Clipboard..."));
    QPushButton* clear = button(1196, QStringLiteral("Clear"));
    m_hold = button(1256, QStringLiteral("&Hold"));
    QPushButton* close = button(1, QStringLiteral("Close"));
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this, [this]() { OnCopy(); });
    connect(clear, &QPushButton::clicked, this, [this]() { OnClear(); });
    connect(m_hold, &QPushButton::clicked, this, [this]() { OnHold(); });
    connect(close, &QPushButton::clicked, this, [this]() { accept(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(m_hold);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(640, 420);
    m_list->setColumnWidth(0, m_list->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    m_timer.setObjectName(QStringLiteral("1"));
    connect(&m_timer, &QTimer::timeout, this, [this]() { RefreshList(); });

    // The caption that switches raw-line tracing on in every running plug-in.
    m_handle = RegisterMessageWindow(this, kMonitorCaption);
    // The timer is not running yet, so this call starts it and changes the caption to "Pause".
    OnHold();
}

CDialogMonitor::~CDialogMonitor()
{
    StopTracing();
}

void CDialogMonitor::StopTracing()
{
    m_timer.stop();
    // Both done() and the destructor come here. Clearing the handle makes the second call
    // harmless, and the destructor covers a dialog deleted without being closed.
    if (m_handle) {
        UnregisterMessageWindow(m_handle);
        m_handle = nullptr;
    }
}

QString CDialogMonitor::EntryText(const QByteArray& line) const
{
    // The whole text of the entry is shown, "|" characters in it included.
    const bvtrace::CTraceEntry entry = bvtrace::SplitTraceEntry(line);
    QString when;
    if (m_cfg)
        m_cfg->FormatDateTime(entry.time.toDouble(), when, false);
    // Latin-1 maps each byte to one character, so bytes outside ASCII from a device never fail to
    // decode.
    return when + QLatin1Char(' ') + QString::fromLatin1(entry.text);
}

void CDialogMonitor::RefreshList()
{
    QList<QByteArray> lines;
    // An unreadable file leaves the list as it was, which is why OnClear() empties the list
    // itself.
    if (!ReadEntries(m_path, lines))
        return;
    // Painting is held back so that emptying and refilling show as one change instead of
    // flickering. The old items are deleted, so a selection lasts until the next tick unless the
    // timer is paused.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(lines.size());
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        items << new QTreeWidgetItem(QStringList{EntryText(*it)});
    m_list->addTopLevelItems(items);
    m_list->setUpdatesEnabled(true);
}

void CDialogMonitor::OnHold()
{
    // The timer's state is the only record of being held; IsHeld() reads the same thing, so there
    // is no flag to keep in step.
    if (m_timer.isActive()) {
        m_timer.stop();
        m_hold->setText(QStringLiteral("Resume"));
    } else {
        m_timer.start(100);
        m_hold->setText(QStringLiteral("Pause"));
    }
}

void CDialogMonitor::OnClear()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_list->clear();
}

void CDialogMonitor::OnCopy()
{
    // Reads the file again instead of the list, so the text runs in file order, the reverse of the
    // display, and includes entries that arrived during a pause.
    QList<QByteArray> lines;
    if (!ReadEntries(m_path, lines))
        return;
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    QString text;
    for (const QByteArray& line : lines)
        text += EntryText(line) + QLatin1Char('\n');
    clipboard->clear();
    clipboard->setText(text);
    QMessageBox::information(this, windowTitle(), QStringLiteral("Data successfully copied to Clipboard !"));
}

void CDialogMonitor::done(int result)
{
    // Reached from accept() and from reject(), so tracing ends however the dialog is closed, while
    // the file is removed only on Accepted.
    StopTracing();
    // Close ends the session: the raw lines traced for it go with it.
    if (result == QDialog::Accepted && !m_path.isEmpty())
        QFile::remove(m_path);
    QDialog::done(result);
}
