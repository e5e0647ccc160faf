#pragma once
// "Echosounder Display": a modeless window with four large read-outs (low- and high-frequency
// depth, tide and corrected depth) of the active vessel and a graph of the last 500 depths of
// both frequencies. It polls the vessel's live state on two 50-ms timers; its placement is kept
// under the profile section "EchoSounder". Closing the window (or Escape) destroys it.
#include <QDialog>
#include <QTimer>
#include <array>

#include "echogram/EchoSounderReadout.h"

class CMFCGraph;
class CMobiles;
class QLineEdit;

class CDialogEchoSounder : public QDialog {
    Q_OBJECT
public:
    // mobiles: the vessels whose active one is shown; null takes the application's.
    explicit CDialogEchoSounder(QWidget* parent = nullptr, CMobiles* mobiles = nullptr);
    ~CDialogEchoSounder() override;

    // The timers' work, also callable directly.
    void OnGraphTimer();    // timer 101
    void OnReadoutTimer();  // timer 102

    CMFCGraph* Graph() const { return m_graph; }
    const CEchoSounderHistory& History() const { return m_history; }
    // The read-outs: 1338 low, 1079 high, 1077 tide, 1078 corrected.
    QLineEdit* ReadOut(int index) const { return m_readouts[static_cast<size_t>(index)]; }
    void StopTimers();

private:
    CMobiles* Mobiles() const;

    CMobiles* m_mobiles = nullptr;
    CMFCGraph* m_graph = nullptr;
    CEchoSounderHistory m_history;
    std::array<QLineEdit*, 4> m_readouts{};
    QTimer m_graphTimer;
    QTimer m_readoutTimer;
};
