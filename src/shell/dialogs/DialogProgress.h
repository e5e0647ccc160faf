#pragma once
// The modeless "Working..." window that lists the progress lines of a long operation. Worker
// threads reach it by its caption with WM_USER messages: 1046 a line (a heap copy the window
// frees), 1044 a percentage, 1047 the end. Lines are queued and shown by a 100 ms timer.
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <cstdint>

#include "platform/Messages.h"

class QListWidget;
class QProgressBar;
class QPushButton;

class CDialogProgress : public QDialog {
public:
    explicit CDialogProgress(QWidget* parent = nullptr);
    ~CDialogProgress() override;

    void SetCloseDelay(int seconds) { m_closeDelay = static_cast<std::int64_t>(seconds) * 1000; }
    HWND WindowHandle() const { return m_handle; }

    // The message handler (also called directly by the owner).
    void OnUser(WPARAM code, LPARAM payload);
    // One round of timer 123 (close button) or 124 (percentage and pending lines).
    void OnTimer(int id);
    // Copies every line, each followed by CR LF, to the clipboard.
    void CopyToClipboard();

    QListWidget* List() const { return m_list; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    HWND m_handle = nullptr;
    QProgressBar* m_bar;
    QPushButton* m_close;
    QListWidget* m_list;
    QStringList m_pending;
    std::uint64_t m_lastMessage = 0;
    std::int64_t m_closeDelay = 0;
    unsigned m_percent = 0;
    QTimer m_timer123;
    QTimer m_timer124;
};
