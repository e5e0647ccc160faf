#pragma once
// The main window. Records posted by the device plug-ins arrive here as UM_RAW_DATA and go
// through the router (OnRawData): device stamp, live state, echo blocks, recording. The window
// also owns the recording switch (start, pause, stop, annotate) and the periodic work of the
// host on its timers (freshness of the live values, forwarding of the live state).
#include <QMainWindow>
#include <QTimer>

#include "platform/Messages.h"

class CRawData;
class CRawDataFile;
class CSurveyApp;

class CMainFrame : public QMainWindow {
public:
    explicit CMainFrame(CSurveyApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The handle plug-ins post to.
    HWND WindowHandle() const { return m_handle; }

    // The router: takes ownership of the record; it is stored in the recording file or deleted.
    void OnRawData(CRawData* record);
    // Echo samples: draft patch, then a copy to the binary logger while recording. Never deletes
    // the record it is given.
    void OnEchoData(CRawData* record);
    // Applies a record to the active vessel's live state.
    void UpdateVesselData(CRawData* record);

    // Recording switch. Start: 1 when a new file records. Stop: 0 when the file was saved; -1
    // when nothing could be done or the file could not be written (then recording goes on and
    // every record stays in memory, so nothing is lost and the stop can be tried again).
    int OnToggleRecording();
    // Pause switch (only while recording); returns the new paused state.
    bool OnTogglePause();
    // Sends an annotation to the echosounders and records it.
    void OnAnnotation();

    // The file opened by the last start of recording (owned by the project's file list).
    CRawDataFile* GetActiveRawDataFile() const { return m_activeFile; }

    // One round of a periodic timer (3: freshness every 2 s, 4: forwarding every 0.5 s).
    void OnTimer(int timerId);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnUser(UINT message, WPARAM wParam, LPARAM lParam);

    CSurveyApp* m_app;
    HWND m_handle = nullptr;
    CRawDataFile* m_activeFile = nullptr;
    QTimer m_timer3;
    QTimer m_timer4;
};
