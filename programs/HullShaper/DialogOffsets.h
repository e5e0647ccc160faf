#pragma once
// "Modify Offsets": the GNSS antenna, transducer and motion sensor points (x, y; z becomes 0) and
// the pivot point (x, y, z).
#include <QDialog>

class CHullShaperApp;
class QLineEdit;

class CDialogOffsets : public QDialog {
    Q_OBJECT
public:
    // kind: the point whose X field takes the focus (12 GNSS antenna, 13 transducer, 14 pivot,
    // 15 motion sensor).
    CDialogOffsets(CHullShaperApp& app, int kind, QWidget* parent = nullptr);
    void accept() override;

private:
    CHullShaperApp& m_app;
    QLineEdit* m_edits[9];
};
