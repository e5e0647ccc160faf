#pragma once
// "Edit Waypoint(s)": one waypoint's label, position (latitude and longitude in the configured
// style, or northing and easting of the map system), symbol, label drawing and photo. Mode 0 edits
// the whole waypoint; mode 1 only its label style, for applying it to several waypoints at once.
// The waypoint changes on OK; in mode 0 with a list given, OK also appends it to that list (not
// when it is there already or its name is taken).
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class CCfg;
class CConfiguration;
class CEditLatLon;
class CWaypoint;
class CWaypoints;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogWaypoint : public QDialog {
public:
    enum {
        IDD = 325,
        IDC_SYMBOL = 1020,
        IDC_FIRST = 1022,
        IDC_SECOND = 1023,
        IDC_LABEL = 1024,
        IDC_TEXT_COLOR = 1049,
        IDC_LABEL_COLOR = 1050,
        IDC_BROWSE = 1097,
        IDC_PROJECTION = 1098,
        IDC_FIRST_LABEL = 1099,
        IDC_SECOND_LABEL = 1100,
        IDC_TRANSPARENT = 1164,
        IDC_PHOTO = 1179,
        IDC_FIND_ADDRESS = 1376,
        IDC_DRAW_LABEL = 1640,
        IDC_SHOW = 33181,
    };
    CDialogWaypoint(CWaypoint* waypoint, int mode, CWaypoints* list, CCfg* cfg, CConfiguration* configuration,
                    QWidget* parent = nullptr);
    ~CDialogWaypoint() override;

    // The address search: true with the found position. The program's address dialog unless set.
    static std::function<bool(QWidget* parent, double& latitude, double& longitude)>& AddressSearch();

    void ShowWaypoint();
    void ApplyToWaypoint();
    void OnFindAddress();
    void OnBrowse();
    void OnShowPhoto();
    void OnProjectionClicked();
    void accept() override;
    void reject() override;

    void SetColors(std::uint32_t text, std::uint32_t label);
    std::uint32_t TextColor() const { return m_textColor; }
    std::uint32_t LabelColor() const { return m_labelColor; }

private:
    CWaypoint* m_waypoint;
    int m_mode;
    CWaypoints* m_list;
    CCfg* m_cfg;
    CConfiguration* m_configuration;
    bool m_useProjection = false;
    int m_style = 0;
    double m_openLatitude = 0.0;
    double m_openLongitude = 0.0;
    unsigned m_textColor = 0x000000;
    unsigned m_labelColor = 0xFFFFFF;
    QLabel* m_firstLabel;
    QLabel* m_secondLabel;
    CEditLatLon* m_first;
    CEditLatLon* m_second;
    // The position texts as ShowWaypoint wrote them: while they stand, OK keeps the position.
    QString m_shownFirst;
    QString m_shownSecond;
    QLineEdit* m_label;
    QComboBox* m_symbol;
    QCheckBox* m_drawLabel;
    QPushButton* m_textButton;
    QPushButton* m_labelButton;
    QCheckBox* m_transparent;
    QLineEdit* m_photo;
    QCheckBox* m_projection;
    QPushButton* m_find;
};
