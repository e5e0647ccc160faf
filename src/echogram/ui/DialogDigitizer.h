#pragma once
// "Echogram Digitizer": corrects the depths of one recorded raw data file on its echogram. The
// depths are edited in a copy held in memory (add points and apply a line through them, remove
// the depths in a selection box or all depths of a frequency, automatic bottom picking), every
// change can be undone and redone, and OK writes the copy to the project's "Modified" folder.
// The recorded RAW file and its BIN file are never written.
#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataTree.h"
#include "echogram/BottomDetection.h"
#include "echogram/DigitizerEdits.h"
#include "project/UndoRedo.h"

class QAction;
class QLineEdit;
class QPrinter;
class QToolBar;
class CConfiguration;
class CEchoGram;
struct NMECHOGRAM;

class CDialogDigitizer : public QDialog {
    Q_OBJECT
public:
    enum Command : int {
        kAddPoints = 33651,
        kApply = 33652,
        kRemoveSelection = 33633,
        kRemoveAll = 33653,
        kDetect = 33869,
        kUndo = 33636,
        kRedo = 33637,
        kHead = 33621,
        kLeft = 33622,
        kRight = 33623,
        kTail = 33624,
        kZoomIn = 33627,
        kZoomOut = 33628,
        kZoomAll = 33629,
        kToggleDepths = 33771,
        kFrequency = 33630,
        kSettings = 33631,
        kPrint = 33632,
    };
    // Read-outs by control id.
    enum ReadOut : int { kFileName = 1077, kChannelName = 1568, kTime = 1320, kDepth = 1079 };

    // rawPath: the raw data file as the project lists it (its edited copy is loaded when there
    // is one); empty: an empty dialog that shows and saves nothing. config and verticalUnit:
    // the application's when null or 0.
    explicit CDialogDigitizer(const QString& rawPath, QWidget* parent = nullptr, CConfiguration* config = nullptr,
                              int verticalUnit = 0);
    ~CDialogDigitizer() override;

    void RunCommand(int id);
    QAction* Action(int id) const;
    CEchoGram* EchoGram() const { return m_echo; }
    CRawDataFile& File() { return m_file; }
    int Channel() const { return m_channel; }
    const std::set<int>& Channels() const { return m_channels; }
    int Mode() const { return m_mode; }
    const std::vector<std::pair<double, double>>& Points() const { return m_points; }
    const CUndoRedo& History() const { return m_history; }
    QString ReadOutText(int id) const;
    // Where OK writes the file.
    QString ModifiedPath() const;

    void accept() override;

    // Questions and answers a test can take over: a yes/no question, a message, the detection
    // settings (false: cancelled), the display settings (false: cancelled), a printer (false:
    // cancelled).
    std::function<bool(const QString&)> ask;
    std::function<void(const QString&)> tell;
    std::function<bool(CBottomDetectionSettings&)> chooseDetection;
    std::function<bool()> chooseSettings;
    std::function<bool(QPrinter&)> choosePrinter;

    static const char* ChannelName(int channel);

private:
    void OnNotify(const NMECHOGRAM& n);
    bool CheckChannel();
    void ScanChannels();
    void SelectChannel();
    void LoadEchogram(bool zoomToExtents);
    void ApplySettings();
    void UpdateToolbar();
    std::unique_ptr<IUndoSnapshot> Snapshot() const;
    void Record(std::unique_ptr<IUndoSnapshot> before);
    void Apply();
    void RemoveAll();
    void RemoveSelection();
    void Detect();
    void UndoRedo(bool undo);
    void Print();
    // The position index over the file's position records with grid coordinates.
    void RebuildPositions();
    // Hands the map view a marker at the interpolated position of the time; null clears it.
    void SendMarker(const double* time);

    QString m_rawPath;
    CRawDataFile m_file;
    digitizer::CRawDataFileSnapshot m_live{&m_file};
    CUndoRedo m_history;
    CRawDataTree m_positions;
    CConfiguration* m_config;
    int m_verticalUnit = 9001;
    QString m_unitText;
    std::set<int> m_channels;
    int m_channel = 0;
    int m_mode = 0;
    std::vector<std::pair<double, double>> m_points;

    CEchoGram* m_echo = nullptr;
    QToolBar* m_toolbar = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, QLineEdit*> m_readOuts;
};
