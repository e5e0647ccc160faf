#pragma once
// "Select Download Area": works out the area of a background map from a centre (the vessel's
// position, an address, a waypoint) and a size, or from the extent of a project object (a raw
// data file, a sounding, a boundary, a map layer).
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;

class CDialogSelectDownload : public QDialog {
public:
    explicit CDialogSelectDownload(QWidget* parent = nullptr);

    // The address search; empty tells the user it is not available yet. True with a position.
    static std::function<bool(QWidget* parent, double& latitude, double& longitude)>& AddressSearch();

    int mode = 1;
    double addressLatitude = 0.0, addressLongitude = 0.0;
    // Longitude, latitude, longitude, latitude: the first pair is handed over as the minimum.
    double results[4] = {0, 0, 0, 0};

    QRadioButton* ModeButton(int m) const;
    QComboBox* WaypointList() const { return m_waypoints; }
    QComboBox* RawDataList() const { return m_rawData; }
    QComboBox* SoundingList() const { return m_soundings; }
    QComboBox* BoundaryList() const { return m_boundaries; }
    QComboBox* LayerList() const { return m_layers; }
    QLineEdit* WidthEdit() const { return m_width; }
    QLineEdit* HeightEdit() const { return m_height; }

    void SetMode(int m);
    void OnFindAddress();
    // The area by mode; false when it cannot be worked out.
    bool ComputeArea();
    void accept() override;

private:
    void UpdateControls();

    QRadioButton* m_modes[8] = {};
    QPushButton* m_findAddress;
    QComboBox* m_waypoints;
    QComboBox* m_rawData;
    QComboBox* m_soundings;
    QComboBox* m_boundaries;
    QComboBox* m_layers;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QWidget* m_sizeWidgets[7] = {};
};
