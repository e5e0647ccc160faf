#pragma once
// "Add/Edit Vertex": one vertex of a map object (easting x, northing y, depth or height z; -9999
// for none), shown and typed either as WGS84 latitude and longitude in the configured coordinate
// format or as northing and easting of the project's map system. On a geographic map system x and
// y are longitude and latitude of its datum. The vertex changes only by OK;
// OK refuses a depth that is no number and a position that is incomplete or out of range.
#include <QDialog>
#include <QString>

#include "canvas/ShapeVertex.h"

class CCfg;
class CConfiguration;
class CEditLatLon;
class QCheckBox;
class QLabel;
class QLineEdit;

class CDialogVertex : public QDialog {
public:
    // cfg: the geodesy service (null: the registered project objects' one); configuration: the
    // settings store giving the coordinate format and the remembered mode.
    explicit CDialogVertex(CShapeVertex* vertex, QWidget* parent = nullptr, CCfg* cfg = nullptr,
                           CConfiguration* configuration = nullptr);
    ~CDialogVertex() override;

    void OnModeClicked();
    void OnOK();

    bool IsMapMode() const { return m_mapMode; }
    CEditLatLon* FirstEdit() const { return m_first; }
    CEditLatLon* SecondEdit() const { return m_second; }
    QLineEdit* DepthEdit() const { return m_depth; }
    QCheckBox* ModeBox() const { return m_mode; }

private:
    void ShowVertex();
    void ShowPosition();
    // Reads the shown position into the working copy; false (and a message) when it is
    // incomplete, out of range or cannot be converted.
    bool ReadPosition();
    int DisplayFormat() const;

    CShapeVertex* m_vertex;
    CShapeVertex m_work;            // what the dialog shows; stored into the vertex by OK
    bool m_positionEdited = false;  // the shown position differs from the working copy
    CCfg* m_cfg;
    CConfiguration* m_configuration;
    bool m_mapMode = false;

    QLabel* m_firstLabel = nullptr;
    QLabel* m_secondLabel = nullptr;
    CEditLatLon* m_first = nullptr;
    CEditLatLon* m_second = nullptr;
    QLineEdit* m_depth = nullptr;
    QLabel* m_unit = nullptr;
    QCheckBox* m_mode = nullptr;
};
