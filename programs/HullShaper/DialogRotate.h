#pragma once
// "Rotate Design": a preset or free angle and a direction; angle() is positive counter-clockwise.
#include <QDialog>

class QLineEdit;
class QRadioButton;

class CDialogRotate : public QDialog {
    Q_OBJECT
public:
    CDialogRotate(bool right, QWidget* parent = nullptr);
    void accept() override;
    // Degrees, counter-clockwise positive; 0 until OK.
    double angle = 0.0;

private:
    QRadioButton* m_presets[4];  // 90, 180, 270, free
    QRadioButton* m_right;
    QRadioButton* m_left;
    QLineEdit* m_angle;
};
