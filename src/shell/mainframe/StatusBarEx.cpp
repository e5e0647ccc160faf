/*
 * Builds a status bar from a row of labels: pane 0 shows messages and stretches, the others have
 * fixed widths. The constructor creates the labels before it sets their widths, and the bar
 * filters their events to turn left clicks into callbacks and keep the progress bar fitted to pane
 * 1. A notice holds pane 0 until a single-shot timer ends it, and ShowReady puts it back while it
 * lasts.
 */
#include "shell/mainframe/StatusBarEx.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

namespace {
// The 0 belongs to the message pane, whose width comes from the client width instead.
constexpr int kWidths[CStatusBarEx::PaneCount] = {0, 250, 200, 125, 125, 150};
const char* const kTips[CStatusBarEx::PaneCount] = {"", "Map Projection", "Cursor Position", "Horizontal Units",
                                                    "Vertical Units", "Active Data File"};
} // namespace

CStatusBarEx::CStatusBarEx(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < PaneCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(Indicators[static_cast<size_t>(i)]));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setText(i == 0 ? QStringLiteral("Ready") : QStringLiteral("N/A"));
        label->setContentsMargins(3, 0, 3, 0);
        label->installEventFilter(this);
        m_panes[static_cast<size_t>(i)] = label;
        addPermanentWidget(label, i == 0 ? 1 : 0);
    }
    SetPaneWidths(parent ? parent->width() : 1024);
}

void CStatusBarEx::SetPaneText(int pane, const QString& text)
{
    if (pane >= 0 && pane < PaneCount && m_panes[static_cast<size_t>(pane)]->text() != text)
        m_panes[static_cast<size_t>(pane)]->setText(text);
}

void CStatusBarEx::ShowNotice(const QString& text, int holdMs)
{
    if (!m_noticeTimer) {
        m_noticeTimer = new QTimer(this);
        m_noticeTimer->setSingleShot(true);
        connect(m_noticeTimer, &QTimer::timeout, this, [this]() {
            // Another text may have replaced the notice meanwhile; that text is left standing.
            if (GetPaneText(0) == m_notice)
                SetPaneText(0, QStringLiteral("Ready"));
            m_notice.clear();
        });
    }
    m_notice = text;
    SetPaneText(0, text);
    // Starting a running timer restarts it, so a second notice gets its full hold time; a negative
    // time counts as 0.
    m_noticeTimer->start(std::max(holdMs, 0));
}

void CStatusBarEx::ShowReady()
{
    SetPaneText(0, m_notice.isEmpty() ? QStringLiteral("Ready") : m_notice);
}

QString CStatusBarEx::GetPaneText(int pane) const
{
    return pane >= 0 && pane < PaneCount ? m_panes[static_cast<size_t>(pane)]->text() : QString();
}

void CStatusBarEx::SetPaneColors(int pane, const QColor& text, const QColor& background)
{
    if (pane < 0 || pane >= PaneCount)
        return;
    QLabel* label = m_panes[static_cast<size_t>(pane)];
    QString sheet;
    // Both colours must be valid; otherwise the sheet stays empty, which takes earlier colours off
    // the pane.
    if (text.isValid() && background.isValid())
        sheet = QStringLiteral("QLabel { color: %1; background-color: %2; }").arg(text.name(), background.name());
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

void CStatusBarEx::EnablePane(int pane, bool enabled)
{
    if (pane >= 0 && pane < PaneCount)
        m_panes[static_cast<size_t>(pane)]->setEnabled(enabled);
}

bool CStatusBarEx::IsPaneEnabled(int pane) const
{
    return pane >= 0 && pane < PaneCount && m_panes[static_cast<size_t>(pane)]->isEnabled();
}

int CStatusBarEx::PaneWidth(int pane) const
{
    if (pane <= 0 || pane >= PaneCount)
        return 0;
    if (pane != 2)
        return kWidths[pane];
    // The cursor position pane holds the widest of its texts whole in the bar's font (the
    // nominal width was measured for a narrower font than most desktops here use).
    QLabel* label = m_panes[2];
    const QFontMetrics metrics = label->fontMetrics();
    int width = kWidths[2];
    for (const char* sample : {"X: 000000000.000  Y: 000000000.000", "Distance: 00000.000 Angle: 000.0",
                               "N 00\u00B000'00.00\" E 000\u00B000'00.00\""}) {
        const QMargins m = label->contentsMargins();
        // Adds the side margins, the frame on both sides and 4 spare pixels: a 230-pixel text with
        // 3-pixel margins and a 1-pixel frame needs 230 + 6 + 2 + 4 = 242.
        width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(sample)) + m.left() + m.right() +
                                    2 * label->frameWidth() + 4);
    }
    return width;
}

void CStatusBarEx::SetPaneWidths(int clientWidth)
{
    int fixed = 0;
    for (int i = 1; i < PaneCount; ++i)
        fixed += PaneWidth(i);
    for (int i = 0; i < PaneCount; ++i) {
        QLabel* label = m_panes[static_cast<size_t>(i)];
        if (i == 0) {
            // The message pane takes what the others leave (the client width less theirs and the
            // bar's own frame and spacing). A fixed width of exactly what is left would make the bar
            // wider than the window, which then grows at every resize and every start.
            label->setMinimumWidth(0);
            // With the cursor pane at its nominal 200 the fixed panes add up to 850, so a
            // 1024-pixel client leaves at most 174; a client narrower than the sum gives 0.
            label->setMaximumWidth(std::max(0, clientWidth - fixed));
        } else {
            label->setFixedWidth(PaneWidth(i));
        }
        label->setToolTip(QString::fromLatin1(kTips[i]));
    }
}

void CStatusBarEx::ShowProgress()
{
    if (!m_progress) {
        // The progress bar is a child laid over the label and no layout manages it, so its
        // geometry is set here and again in eventFilter when the pane is resized.
        m_progress = new QProgressBar(m_panes[1]);
        m_progress->setRange(0, 100);
        m_progress->setTextVisible(false);
        m_progress->setGeometry(m_panes[1]->contentsRect());
    }
    m_progress->setValue(0);
    m_progress->show();
}

void CStatusBarEx::SetProgress(int percent)
{
    if (m_progress)
        m_progress->setValue(percent);
}

void CStatusBarEx::RemoveProgress()
{
    delete m_progress;
    // With the pointer cleared, SetProgress and eventFilter skip the bar and the next ShowProgress
    // builds a new one.
    m_progress = nullptr;
}

bool CStatusBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        int pane = -1;
        for (int i = 0; i < PaneCount; ++i)
            if (watched == m_panes[static_cast<size_t>(i)])
                pane = i;
        // The mode flips before onClick runs, so the callback can already read the new one; 1
        // becomes 0 and any other value becomes 1.
        if (pane == 2 && cursorMode)
            *cursorMode = *cursorMode == 1 ? 0 : 1;
        if (pane >= 0 && onClick)
            onClick(pane);
    }
    if (event->type() == QEvent::Resize && watched == m_panes[1] && m_progress)
        m_progress->setGeometry(m_panes[1]->contentsRect());
    return QStatusBar::eventFilter(watched, event);
}
