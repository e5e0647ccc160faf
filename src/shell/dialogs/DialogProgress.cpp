/*
 * Shows the progress of work that reports by window messages. Messages sent to the registered
 * handle arrive in event, and OnUser records texts and percentages in members. A 100 ms timer
 * moves these into the widgets, so a burst of lines costs one update; a 1000 ms timer enables
 * Close after a long silence.
 */
#include "shell/dialogs/DialogProgress.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "platform/Clock.h"

CDialogProgress::CDialogProgress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Working..."));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("1631"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1632"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("2"));
    m_close->setEnabled(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_bar);
    layout->addWidget(m_list);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    resize(420, 300);
    // Starts the silence count at opening, so Close also becomes available if no line ever
    // arrives.
    m_lastMessage = bvplatform::TickCount64();
    m_handle = RegisterMessageWindow(this, windowTitle());
    connect(&m_timer123, &QTimer::timeout, this, [this]() { OnTimer(123); });
    connect(&m_timer124, &QTimer::timeout, this, [this]() { OnTimer(124); });
    m_timer123.start(1000);
    m_timer124.start(100);
}

CDialogProgress::~CDialogProgress()
{
    // Unregister before flushing, so that no further line is posted behind the flush. The flush
    // must stay in this body, where the events still reach this class's event and OnUser can free
    // their texts.
    UnregisterMessageWindow(m_handle);
    // Lines already posted are freed with their events.
    QCoreApplication::sendPostedEvents(this, CWindowMessage::EventType());
}

bool CDialogProgress::event(QEvent* e)
{
    if (e->type() == CWindowMessage::EventType()) {
        auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER)
            OnUser(m->wParam, m->lParam);
        return true;
    }
    return QDialog::event(e);
}

void CDialogProgress::OnUser(WPARAM code, LPARAM payload)
{
    switch (code) {
    case 1046:
        // The payload is a heap string that passes to this method: it is copied, cut to 2047
        // characters, then released with free, so senders must allocate it with malloc or a
        // relative. Only these lines restart the silence count.
        if (payload) {
            auto* text = reinterpret_cast<wchar_t*>(payload);
            m_lastMessage = bvplatform::TickCount64();
            m_pending.append(QString::fromWCharArray(text).left(2047));
            std::free(text);
        }
        break;
    case 1044:
        // The unsigned cast turns -1 into a huge number, so this one test rejects values on both
        // sides of 0 to 100 and keeps the last good one.
        if (static_cast<unsigned>(payload) <= 100u)
            m_percent = static_cast<unsigned>(payload);
        break;
    case 1047:
        m_bar->setValue(100);
        m_close->setEnabled(true);
        break;
    default:
        break;
    }
}

void CDialogProgress::OnTimer(int id)
{
    if (id == 123) {
        if (static_cast<std::int64_t>(bvplatform::TickCount64() - m_lastMessage) > m_closeDelay)
            m_close->setEnabled(true);
    } else if (id == 124) {
        if (m_percent <= 100)
            m_bar->setValue(static_cast<int>(m_percent));
        if (!m_pending.isEmpty()) {
            for (const QString& line : m_pending)
                m_list->addItem(line);
            // Pending was not empty, so the list has at least one row and the index is valid.
            m_list->setCurrentRow(m_list->count() - 1);
            m_list->scrollToItem(m_list->item(m_list->count() - 1));
            m_pending.clear();
        }
    }
}

void CDialogProgress::CopyToClipboard()
{
    QString text;
    // Every line ends in CR LF, the last included; lines still pending are not copied.
    for (int i = 0; i < m_list->count(); ++i)
        text += m_list->item(i)->text() + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
    QMessageBox::information(this, windowTitle(), QStringLiteral("Data successfully copied to Clipboard !"));
}

void CDialogProgress::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy to clipboard..."));
    copy->setObjectName(QStringLiteral("33049"));
    menu.setDefaultAction(copy);
    // exec returns null when the menu is dismissed, which matches no action.
    if (menu.exec(e->globalPos()) == copy)
        CopyToClipboard();
}
