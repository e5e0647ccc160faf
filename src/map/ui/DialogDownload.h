#pragma once
// "Download Background Map": a web map tile service, an area (latitude/longitude or map-grid
// eastings and northings) and an output file. OK downloads the tiles on a worker thread (with a
// progress bar and Cancel), warps the stitched picture into the map grid, writes it with its world
// and projection files as one set and loads it as a raster map layer. The map never takes a name
// where another map's side files are (a "harbour.prj" of "harbour.dxf"): it gets " (n)", told.
#include <QDialog>
#include <QByteArray>
#include <QString>
#include <atomic>

class CEditLatLon;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QLabel;

class CDialogDownload : public QDialog {
public:
    explicit CDialogDownload(QWidget* parent = nullptr);

    // The area, degrees WGS 84.
    double minLon = 4.2, minLat = 51.9, maxLon = 4.25, maxLat = 51.95;
    bool gridDisplay = false;
    QString outputPath = QStringLiteral("<click 'Browse...' to select output file>");
    // Tiles that could not be fetched in the last run.
    int failedTiles = 0;
    // Why the last run made no map (empty after a map, a cancel or a message of its own), and what
    // the map it made lacks; OK shows either in a warning box.
    QString failure;
    QString shortfall;

    QComboBox* ServiceList() const { return m_service; }
    CEditLatLon* MinXEdit() const { return m_minX; }
    CEditLatLon* MaxXEdit() const { return m_maxX; }
    CEditLatLon* MinYEdit() const { return m_minY; }
    CEditLatLon* MaxYEdit() const { return m_maxY; }
    QCheckBox* GridCheck() const { return m_grid; }
    QLineEdit* OutputEdit() const { return m_output; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    void ShowBounds();
    void ReadBounds();
    void OnBrowse();
    void OnCalculate();
    void accept() override;
    void reject() override;

    // The whole run after the inputs were stored: checks, download, warp, world file. 0 on
    // success; otherwise the message id shown (0 is never one), or -1 with the reason in
    // `failure` (empty when the run was cancelled).
    int RunDownload();
    // The projection file (".prj", WKT) of the map grid written with the picture; empty for a grid
    // without a definition (logged).
    static QByteArray ProjectionText(int grid, const QString& imagePath);

private:
    void SetOutputPath(const QString& path);
    // A warning box over the dialog; the name tells the tests which box it is.
    void Warn(const QString& name, const QString& text, const QString& detail = QString());

    QComboBox* m_service;
    CEditLatLon* m_minX;
    CEditLatLon* m_maxX;
    CEditLatLon* m_minY;
    CEditLatLon* m_maxY;
    QCheckBox* m_grid;
    QLineEdit* m_output;
    QProgressBar* m_progress;
    QLabel* m_status;
    QPushButton* m_ok;
    QPushButton* m_cancelButton;
    bool m_running = false;
    std::atomic<bool>* m_cancel = nullptr;
    QString m_failureDetail;   // the failure of the first tile that failed, for the box
};
