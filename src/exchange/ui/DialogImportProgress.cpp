/*
 * Lists running imports in a modeless window, one row for each job name, and closes itself once
 * they are done. A worker's record arrives as a CWindowMessage: event passes it to
 * OnProgressMessage, which copies it and frees it, and OnProgress then adds or updates the row.
 * The row keeps the job's last state, and that is what OnTimer reads to decide about closing.
 */
#include "exchange/ui/DialogImportProgress.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>

#include "foundation/ImportProgressRecord.h"
#include "platform/Messages.h"
#include "platform/WindowMessage.h"

namespace {

// Item data of column 0 that holds the state from the job's last record; OnProgress writes it and
// OnTimer reads it.
constexpr int kStateRole = Qt::UserRole + 1;

// A text field of a record, up to its terminating zero but never past the field.
QString ProgressRecordText(const char16_t* text)
{
    int n = 0;
    while (n <= ImportProgressRecord::kTextLength && text[n])
        ++n;
    return QString::fromUtf16(text, n);
}

QIcon ImportProgressIcon(const QWidget* w, bool completed)
{
    return w->style()->standardIcon(completed ? QStyle::SP_DialogApplyButton : QStyle::SP_BrowserReload);
}

} // namespace

CDialogImportProgress::CDialogImportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogImportProgress"));
    // Must be set before RegisterMessageWindow below, which is handed this caption.
    setWindowTitle(QStringLiteral("Import Progress"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_jobs = new QTreeWidget(this);
    m_jobs->setObjectName(QStringLiteral("jobs"));
    m_jobs->setRootIsDecorated(false);
    m_jobs->setUniformRowHeights(true);
    m_jobs->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_jobs->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Current Action"), QStringLiteral("Progress")});
    m_jobs->setIconSize(QSize(20, 20));
    layout->addWidget(m_jobs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 220);
    // Column widths as fractions of the list's width: 0.4, 0.3, 0.3.
    const int width = 520 - 40;
    // With a width of 480 the first two columns get 192 and 144; the last one stretches over what
    // is left.
    m_jobs->setColumnWidth(0, width * 4 / 10);
    m_jobs->setColumnWidth(1, width * 3 / 10);
    m_jobs->header()->setStretchLastSection(true);

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CDialogImportProgress::OnTimer);
    m_timer->start();
    // Found by its caption: the main window passes the workers' records on to it.
    RegisterMessageWindow(this, windowTitle());
}

CDialogImportProgress::~CDialogImportProgress() = default;

QString CDialogImportProgress::ProgressText(int percent)
{
    // Depends on the number alone: 99 gives "Working - 99%", 100 or more gives "Completed - 100%".
    // The icon and the closing follow the state instead.
    return percent < 100 ? QStringLiteral("Working - %1%").arg(percent) : QStringLiteral("Completed - 100%");
}

QTreeWidgetItem* CDialogImportProgress::FindRow(const QString& job) const
{
    for (int i = 0; i < m_jobs->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_jobs->topLevelItem(i);
        if (item->text(0) == job)
            return item;
    }
    return nullptr;
}

void CDialogImportProgress::OnProgress(const SImportProgressRecord& record)
{
    QTreeWidgetItem* row = FindRow(record.job);
    // The first record of a job creates its row at the top, so the newest job comes first; the
    // tree then owns the item.
    if (!row) {
        row = new QTreeWidgetItem();
        row->setText(0, record.job);
        row->setIcon(0, ImportProgressIcon(this, false));
        m_jobs->insertTopLevelItem(0, row);
    }
    // An empty action leaves the last one standing.
    if (!record.action.isEmpty())
        row->setText(1, record.action);
    row->setText(2, ProgressText(record.percent));
    row->setData(0, kStateRole, static_cast<int>(record.state));
    if (record.state == SImportProgressRecord::kCompleted)
        row->setIcon(0, ImportProgressIcon(this, true));
}

long CDialogImportProgress::OnProgressMessage(std::uintptr_t code, std::intptr_t payload)
{
    auto* record = reinterpret_cast<ImportProgressRecord*>(payload);
    // A payload under another code is not touched, as it need not be a record.
    if (code != UM_IMPORT_PROGRESS || !record)
        return 0;
    SImportProgressRecord r;
    r.job = ProgressRecordText(record->job);
    r.action = ProgressRecordText(record->action);
    r.state = record->state;
    r.percent = record->progress;
    // The handler owns the record and releases it with free, so the sender must allocate it with
    // malloc. The texts were copied into r before this.
    std::free(record);
    OnProgress(r);
    return 0;
}

bool CDialogImportProgress::event(QEvent* event)
{
    if (event->type() == CWindowMessage::EventType()) {
        auto* message = static_cast<CWindowMessage*>(event);
        if (message->message == WM_USER)
            OnProgressMessage(message->wParam, message->lParam);
        // Window messages with another number are consumed here too and do not reach QDialog.
        return true;
    }
    return QDialog::event(event);
}

void CDialogImportProgress::OnTimer()
{
    for (int i = 0; i < m_jobs->topLevelItemCount(); ++i) {
        if (m_jobs->topLevelItem(i)->data(0, kStateRole).toInt() != SImportProgressRecord::kCompleted) {
            // One unfinished job restarts the wait, so the jobs must stay completed for
            // kCloseAfterMs without a break.
            m_closeCounter = 0;
            return;
        }
    }
    m_closeCounter += kTickMs;
    if (m_closeCounter >= kCloseAfterMs) {
        // Stopped before the signal, so no later tick can emit it again.
        m_timer->stop();
        emit allCompleted();
        close();
    }
}
