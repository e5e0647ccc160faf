/*
 * Shows the trace file of one category as a coloured list, newest entry on top, and offers
 * commands on it through a context menu. Reload carries the data: it compares the number on the
 * file's first line with m_lastSequence and, when they differ or force is set, rebuilds the whole
 * list instead of appending. Clear resets file, number and list together so that the three stay in
 * step. Menu entries carry only a command id, which OnCommand turns into the action.
 */
#include "shell/mainframe/ViewLogTab.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <cstdlib>
#include <utility>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/TraceLog.h"
#include "geodesy/Cfg.h"
#include "shell/dialogs/DialogActivityView.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

constexpr qint64 kMaxLine = 2048;   // one read takes at most 2047 characters

} // namespace

CViewLogTab::CViewLogTab(CSurveyApp* app, const QString& category, int value, QWidget* parent)
    : QListWidget(parent), m_app(app), m_category(category)
{
    setObjectName(QString::number(value));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the view measure one row and use its height for the others, which keeps long lists
    // quick.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The settings are read at each call, so changed colours appear with the next rebuild; without a
// settings store the defaults of CActivityViewSettings apply.
QColor CViewLogTab::LevelColor(int level) const
{
    CActivityViewSettings colours;
    if (m_app && m_app->config)
        m_app->config->GetActivityView(colours);
    COLORREF c;
    switch (level) {
    case 1: c = colours.colorError; break;
    case 2: c = colours.colorWarning; break;
    case 4: c = colours.colorInfo; break;
    case 32: c = colours.colorSuccess; break;
    case 64: c = colours.colorLog; break;
    default: return Qt::black;
    }
    return CDialogActivityView::ToColor(c);
}

void CViewLogTab::Reload(bool force)
{
    // Leaving before m_lastSequence is touched means that entries written while the tab is hidden
    // are still noticed by the first call after it is shown.
    if (!isVisible())
        return;
    QFile file(bvtrace::TraceFilePath(m_category));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray first = file.readLine(kMaxLine);
    if (first.isEmpty())
        return;
    if (!force) {
        // Parsing stops at the first non-digit, and a line without a number gives 0, which never
        // counts as unchanged. With 41 seen last, 41 returns early, while 42 or 1 rebuilds the
        // list.
        const unsigned long sequence = std::strtoul(first.constData(), nullptr, 10);
        const unsigned long previous = m_lastSequence;
        m_lastSequence = sequence;
        // Any other number than the last one seen means new entries: a grown file as well as
        // one that was deleted and started again from 1.
        if (previous == sequence && sequence != 0)
            return;
    }
    if (!m_app || !m_app->cfg)
        return;

    CActivityViewSettings colours;
    if (m_app->config)
        m_app->config->GetActivityView(colours);
    setUpdatesEnabled(false);
    clear();
    QList<QListWidgetItem*> items;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kMaxLine);
        if (line.isEmpty())
            break;
        const bvtrace::CTraceEntry entry = bvtrace::SplitTraceEntry(line);
        QString text;
        // An entry with separators but no time is still formatted, with time 0; a line with
        // neither becomes a row without text.
        if (!entry.time.isEmpty() || line.contains('|')) {
            QString when;
            m_app->cfg->FormatDateTime(entry.time.toDouble(), when, false);
            text = when + QLatin1Char(' ') + QString::fromLatin1(entry.text);
        }
        auto* item = new QListWidgetItem(text);
        const int level = entry.level.toInt();
        item->setData(Qt::UserRole, level);
        item->setForeground(LevelColor(level));
        // The file is read from top to bottom, so putting each entry in front reverses the order.
        items.prepend(item);
    }
    for (QListWidgetItem* item : items)
        addItem(item);
    setUpdatesEnabled(true);
}

QMenu* CViewLogTab::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    // A null text marks a separator; its id is not used.
    const std::pair<int, const char*> entries[] = {
        {33792, "&Edit Color Settings..."}, {0, nullptr}, {33793, "&Copy Selected Items..."}, {33794, "C&lear View..."}};
    for (const auto& [id, text] : entries) {
        if (!text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::number(id));
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const int command = id;
        connect(a, &QAction::triggered, this, [this, command]() { OnCommand(command); });
    }
    return menu;
}

void CViewLogTab::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->exec(event->globalPos());
    // The menu is a child of the tab and would otherwise pile up with each right-click until the
    // tab is destroyed.
    delete menu;
    setFocus();
}

void CViewLogTab::OnCommand(int id)
{
    switch (id) {
    case 33792: {
        CDialogActivityView dialog(m_app, this);
        dialog.exec();
        break;
    }
    case 33793:
        Copy();
        break;
    case 33794:
        Clear();
        break;
    default:
        break;
    }
}

void CViewLogTab::Copy()
{
    QString text;
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected()) {
            text += item(i)->text() + QLatin1Char('\n');
            any = true;
        }
    }
    QClipboard* clipboard = QApplication::clipboard();
    // With no row selected, the clipboard keeps what it held.
    if (!any || !clipboard)
        return;
    clipboard->clear();
    clipboard->setText(text);
    QMessageBox::information(this, QStringLiteral("Real Time Activity"),
                             QStringLiteral("Data successfully copied to the clipboard !"));
}

void CViewLogTab::Clear()
{
    bvtrace::ClearTraceFile(m_category);
    // With 0 as the last number, the next unforced Reload of a visible tab rebuilds from whatever
    // first line it finds.
    m_lastSequence = 0;
    clear();
}
