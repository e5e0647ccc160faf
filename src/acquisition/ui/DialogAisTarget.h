#pragma once
// "Target Details": what one AIS station has reported, refreshed every second while the window
// is open. The window holds the station's MMSI, not the target: it finds the target again at
// each refresh, so a station dropped from the list meanwhile leaves its last values on show.
#include <QDialog>
#include <QTimer>
#include <cstdint>

class CCfg;
class CConfiguration;
class CEditLatLon;
class CTarget;
class CTargets;
class QLineEdit;

class CDialogAisTarget : public QDialog {
public:
    enum { IDD = 527 };
    CDialogAisTarget(CTargets* targets, const CTarget* target, CConfiguration* config, CCfg* cfg,
                     QWidget* parent = nullptr);

    // Reads the target again (the window's timer does this every second).
    void Refresh();

    std::uint32_t Mmsi() const { return m_mmsi; }

    QLineEdit* mmsiEdit = nullptr;
    QLineEdit* classEdit = nullptr;
    QLineEdit* callSignEdit = nullptr;
    QLineEdit* lastUpdateEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* typeEdit = nullptr;
    QLineEdit* destinationEdit = nullptr;
    QLineEdit* widthEdit = nullptr;
    QLineEdit* lengthEdit = nullptr;
    QLineEdit* statusEdit = nullptr;
    QLineEdit* depthEdit = nullptr;
    CEditLatLon* longitudeEdit = nullptr;
    QLineEdit* courseEdit = nullptr;
    CEditLatLon* latitudeEdit = nullptr;
    QLineEdit* speedEdit = nullptr;

private:
    CTargets* m_targets;
    CConfiguration* m_config;
    CCfg* m_cfg;
    std::uint32_t m_mmsi = 0;
    QTimer m_timer;
};
