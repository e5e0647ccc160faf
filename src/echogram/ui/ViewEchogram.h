#pragma once
// One of the main window's three live echogram panes (high frequency, low frequency, sub-bottom):
// the newest columns of its channel scroll by in an echogram, the newest ping's amplitude
// profile stands beside it. Live sample blocks arrive as window messages (code 1074, the pane
// owns the record); code 1118 reloads the palette and redraws. Arrivals only mark the pane
// dirty; a timer redraws at the configured rate. The depth range of each channel is kept in the
// profile section "Echogram".
#include <QTimer>
#include <QWidget>
#include <functional>

#include "echogram/ui/EchoGram.h"
#include "echogram/ui/EchoGramDetail.h"

class QAction;
class QToolBar;
class CConfiguration;
class CRawDataBin;

class CViewEchogram : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerId = 7;

    // channel: 1 high frequency, 2 low frequency, 5 sub-bottom.
    explicit CViewEchogram(int channel, QWidget* parent = nullptr, CConfiguration* config = nullptr,
                           std::function<int()> verticalUnit = {});
    ~CViewEchogram() override;

    bool AddLiveRecord(const CRawDataBin* record);
    void Refresh();
    void StartRefreshTimer();
    void UpdateVerticalUnit();
    void IncreaseRange();
    void DecreaseRange();
    void SaveRange();
    void AdjustLayout();
    // The colours command: opens the display settings and applies them unless cancelled.
    void OnColors();

    // The settings dialog the colours command opens (1 OK, 2 Cancel); by default the echogram
    // display settings dialog.
    std::function<int(QWidget* parent)> settingsDialog;

    int Channel() const { return m_channel; }
    double Range() const { return m_range; }
    int GetVerticalUnit() const { return m_verticalUnit; }
    bool IsDirty() const { return m_dirty; }
    int RefreshInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    CEchoGram* Echogram() { return m_echogram; }
    CEchoGramDetail* Detail() { return m_detail; }
    QToolBar* ToolBar() { return m_toolbar; }
    // The profile key of the channel's range ("RangeHi", "RangeLo", "RangeSb"); empty for others.
    static QString RangeKey(int channel);
    // The range steps of a vertical unit.
    static const double* RangeSteps(int verticalUnit);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnTimer();
    CConfiguration* Config() const;

    QToolBar* m_toolbar = nullptr;
    CEchoGram* m_echogram = nullptr;
    CEchoGramDetail* m_detail = nullptr;
    std::uint16_t m_channel = 1;
    double m_range = 25.0;
    std::int32_t m_verticalUnit = 9001;
    bool m_dirty = false;
    QTimer m_timer;
    CConfiguration* m_config = nullptr;
    std::function<int()> m_unitSource;
};
