#pragma once
// The helm plug-in's control panel: mode buttons, a thrust slider and a heading dial with a
// heading field, a spin and SET. Each user action becomes a command record queued for the
// plug-in's worker; the worker's feedback records (WM_USER 1047 with a heap record, which the
// panel deletes) set the mode text, the button colours and what is enabled.
#include <QDialog>
#include <QTimer>

#include "framework/spectre/ControlRecord.h"

class CKnobControlST;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

// The panel's caption, by which the plug-in's messages find it.
inline const QString kControlPanelCaption = QStringLiteral("Dynautics Spectre Autopilot Control Dialog");

class CDialogControl : public QDialog {
    Q_OBJECT
public:
    explicit CDialogControl(CControlQueue& queue, QWidget* parent = nullptr);
    ~CDialogControl() override;

    // The commands (they set the current record's field, queue a copy and wake the worker).
    void SendModeCommand(std::uint32_t mode);
    void SendThrustCommand();
    void SendHeadingCommand();

    // A feedback record from the worker.
    void OnFeedback(const CControlRecord& record);

    // The spin's step: a negative delta adds one degree, any other subtracts one.
    void OnSpinDelta(int delta);
    void OnSet();

    int thrustTimeout = 250;    // ms, "SliderTimeoutThrust"
    int headingTimeout = 250;   // ms, "SliderTimeoutHeading"
    CControlRecord own;         // thrust and heading as the user last set them
    QString modeText;
    QString lastModeText;

    QLineEdit* modeEdit = nullptr;       // 1027
    QPushButton* headingButton = nullptr;  // 1001
    QPushButton* trackButton = nullptr;    // 1002
    QPushButton* posHoldButton = nullptr;  // 1003
    QPushButton* estopButton = nullptr;    // 1004
    QSlider* thrustSlider = nullptr;       // 1026
    QLineEdit* thrustEdit = nullptr;       // 1008
    CKnobControlST* dial = nullptr;        // 1019
    QLineEdit* headingEdit = nullptr;      // 1011
    QWidget* spin = nullptr;               // 1023
    QToolButton* spinUp = nullptr;
    QToolButton* spinDown = nullptr;
    QPushButton* setButton = nullptr;      // 1024
    QTimer thrustTimer;                    // 125
    QTimer headingTimer;                   // 126

    // The face colour a mode button shows now (the system button face when inactive).
    QColor ButtonFace(QPushButton* button) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void OnThrustTimer();
    void OnHeadingTimer();
    void SetFace(QPushButton* button, const QColor& color);
    void SetHeadingControls(bool enabled);
    void RefreshFields();
    double HeadingTextValue() const;

    CControlQueue& m_queue;
    QString m_thrustText = QStringLiteral("0");
    QString m_headingText = QStringLiteral("0");
};
