#pragma once
// The main window's status bar: six panes (messages, map projection with the progress bar,
// cursor position, horizontal and vertical units, recording state). A left click on the cursor
// position pane switches its display mode; every left click asks the map for a redraw.
#include <QColor>
#include <QStatusBar>
#include <array>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

class CStatusBarEx : public QStatusBar {
public:
    static constexpr int PaneCount = 6;
    // Indicator ids of the panes, in pane order.
    static constexpr std::array<int, PaneCount> Indicators = {0, 104, 102, 106, 105, 108};

    explicit CStatusBarEx(QWidget* parent = nullptr);

    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    // Text and background colours; invalid colours restore the defaults.
    void SetPaneColors(int pane, const QColor& text, const QColor& background);
    void EnablePane(int pane, bool enabled);
    bool IsPaneEnabled(int pane) const;
    QLabel* Pane(int pane) const { return m_panes[static_cast<size_t>(pane)]; }

    // Widths and tool tips for the frame's client width.
    void SetPaneWidths(int clientWidth);
    // The width of a pane other than the message pane: its nominal width, for the cursor
    // position as much more as its longest text needs in the bar's font.
    int PaneWidth(int pane) const;

    // A notice in the message pane that stays readable: for holdMs from now, ShowReady shows it
    // again instead of "Ready" (work that ends right after the notice would otherwise hide it at
    // once). A progress line shows over it meanwhile; once the time is up, a pane that still
    // shows it says "Ready".
    void ShowNotice(const QString& text, int holdMs = kNoticeHoldMs);
    // The message pane at rest: "Ready", or the notice while it is held.
    void ShowReady();
    static constexpr int kNoticeHoldMs = 6000;

    // The progress bar of pane 1 (range 0..100).
    void ShowProgress();
    void SetProgress(int percent);
    void RemoveProgress();
    QProgressBar* Progress() const { return m_progress; }

    // Called on a left click (after the pane's own handling): the owner redraws the map.
    std::function<void(int pane)> onClick;
    // The display mode switch of the cursor position pane (flipped between 1 and 0 by a click).
    std::int32_t* cursorMode = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, PaneCount> m_panes{};
    QProgressBar* m_progress = nullptr;
    QString m_notice;
    QTimer* m_noticeTimer = nullptr;
};
