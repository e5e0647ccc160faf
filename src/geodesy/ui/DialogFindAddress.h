#pragma once
// "Find Address": turns a street address into a WGS84 position through an online geocoding
// service. The request runs on a worker thread, so the window stays responsive; every request,
// status and answer is appended to "geocode.log" in the Temp folder, which "Show Log..." opens.
// The service's address is the "GeoCoding" profile entry "Server" (DefaultGeocodeServer when none).
#include <QDialog>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "foundation/HttpGet.h"

class CCfg;
class CConfiguration;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogFindAddress : public QDialog {
public:
    enum { IDD = 576 };
    CDialogFindAddress(QWidget* parent, CCfg* cfg, CConfiguration* configuration);
    ~CDialogFindAddress() override;

    // The position found last (WGS84 degrees); 0 and 0 until a search succeeded.
    double GetLatitude() const { return m_latitude; }
    double GetLongitude() const { return m_longitude; }

    void FindAddress();
    void ShowLog();
    bool IsSearching() const { return m_worker.joinable(); }
    QString LogPath() const { return m_logPath; }

    QLineEdit* AddressEdit() const { return m_address; }
    QLineEdit* ZipEdit() const { return m_zip; }
    QLineEdit* CityEdit() const { return m_city; }
    QComboBox* CountryList() const { return m_country; }
    QCheckBox* ProjectionBox() const { return m_projection; }
    QLineEdit* FirstResult() const { return m_first; }
    QLineEdit* SecondResult() const { return m_second; }
    QPushButton* FindButton() const { return m_find; }

    void accept() override;

private:
    void LoadSettings();
    void SaveSettings();
    void ShowResult();
    // On the window's thread, when the worker is done.
    void OnReply(const CHttpReply& reply);

    CCfg* m_cfg;
    CConfiguration* m_configuration;
    QString m_logPath;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QLineEdit* m_address;
    QLineEdit* m_zip;
    QLineEdit* m_city;
    QComboBox* m_country;
    QCheckBox* m_projection;
    QLabel* m_firstLabel;
    QLabel* m_secondLabel;
    QLineEdit* m_first;
    QLineEdit* m_second;
    QPushButton* m_find;
    QPushButton* m_log;
};
