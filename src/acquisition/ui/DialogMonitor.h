#pragma once
// "Communications Monitor": the raw lines one device plug-in receives, newest first, re-read from
// the plug-in's trace file ten times a second. While a window with this caption exists every
// running plug-in writes each received line into the trace category named after its library
// file, so opening the monitor for one device makes all of them trace until it closes.
#include <QDialog>
#include <QString>
#include <QTimer>

#include "platform/Messages.h"

class CCfg;
class CPlugin;
class QPushButton;
class QTreeWidget;

class CDialogMonitor : public QDialog {
public:
    // cfg formats the times; without a plug-in or cfg the dialog shows nothing.
    CDialogMonitor(CPlugin* plugin, CCfg* cfg, QWidget* parent = nullptr);
    ~CDialogMonitor() override;

    // The trace file shown; empty without a plug-in or geodesy store.
    QString TracePath() const { return m_path; }
    bool IsHeld() const { return !m_timer.isActive(); }

    // One re-read of the trace file (the timer's work).
    void RefreshList();
    // The buttons' work.
    void OnHold();
    void OnClear();
    void OnCopy();

    QTreeWidget* List() const { return m_list; }

    void done(int result) override;

private:
    QString EntryText(const QByteArray& line) const;
    void StopTracing();

    CCfg* m_cfg;
    QString m_path;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_hold = nullptr;
    QTimer m_timer;
    HWND m_handle = nullptr;
};
