#pragma once
// "Edit Vertex Coordinates": x, y and z of one vertex, written back on OK.
#include <QDialog>

class CHullShaperApp;
class CShapeVertex;
class QLineEdit;

class CDialogVertex : public QDialog {
    Q_OBJECT
public:
    CDialogVertex(CHullShaperApp& app, CShapeVertex* vertex, QWidget* parent = nullptr);
    void accept() override;

private:
    CShapeVertex* m_vertex;
    QLineEdit* m_x;
    QLineEdit* m_y;
    QLineEdit* m_z;
};
