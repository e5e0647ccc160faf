#pragma once
// "Sounding Echogram Window": the reduced depths of one sounding set over time above the
// water-column echogram of its raw data file, both on one time axis. Panning and zooming act on
// the upper echogram and the lower one follows. It changes no data.
#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <set>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QToolBar;
class CConfiguration;
class CEchoGram;
class CRawDataFile;
class CRawDataFiles;
class CSounding;
class CSoundings;
struct NMECHOGRAM;

class CDialogProfile : public QDialog {
    Q_OBJECT
public:
    enum Command : int {
        kHead = 33293,
        kLeft = 35045,
        kRight = 35046,
        kTail = 33292,
        kZoomIn = 33376,
        kZoomOut = 33377,
        kShowAll = 35042,
        kFrequency = 33775,
        kColors = 33604,
        kExport = 33795,
        kPrint = 35039,
        kRefresh = 35041,
        kPrevious = 33392,
        kNext = 33393,
    };
    // Controls by id: the two echograms, the sounding list and the read-outs.
    enum Control : int { kProfile = 1265, kWaterColumn = 1564, kSoundingList = 1015, kHighReadOut = 1423, kLowReadOut = 1430 };

    // sounding may be null. soundings, files, config and verticalUnit: the open project's and the
    // application's when null or 0.
    explicit CDialogProfile(CSounding* sounding, QWidget* parent = nullptr, CSoundings* soundings = nullptr,
                            CRawDataFiles* files = nullptr, CConfiguration* config = nullptr, int verticalUnit = 0);
    ~CDialogProfile() override;

    void RunCommand(int id);
    QAction* Action(int id) const;
    CEchoGram* Profile() const { return m_profile; }
    CEchoGram* WaterColumn() const { return m_waterColumn; }
    CSounding* Sounding() const { return m_sounding; }
    CRawDataFile* RawDataFile() const;
    int Channel() const { return m_channel; }
    const std::set<int>& Channels() const { return m_channels; }
    QString ReadOutText(int id) const;

    // Questions a test can take over: the display settings (false: cancelled), a printer (false:
    // cancelled), the export dialog (by class name, with the sounding's name).
    std::function<bool()> chooseSettings;
    std::function<bool(QPrinter&)> choosePrinter;
    std::function<void(const QString&)> openExport;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnNotify(const NMECHOGRAM& n);
    void SelectSounding(CSounding* sounding);
    void ScanChannels();
    void SelectChannel();
    void LoadProfile(bool zoomToExtents);
    void LoadWaterColumn(bool zoomToExtents);
    void SyncTimeRange();
    void ApplySettings();
    void UpdateToolbar();
    void Print();

    CSounding* m_sounding;
    CSoundings* m_soundings;
    CRawDataFiles* m_files;
    CConfiguration* m_config;
    bool m_hasTide = false;
    int m_verticalUnit = 9001;
    std::set<int> m_channels;
    int m_channel = 0;

    CEchoGram* m_profile = nullptr;
    CEchoGram* m_waterColumn = nullptr;
    QToolBar* m_toolbar = nullptr;
    QComboBox* m_list = nullptr;
    QLabel* m_high = nullptr;
    QLabel* m_low = nullptr;
    std::map<int, QAction*> m_actions;
};
