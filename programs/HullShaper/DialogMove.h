#pragma once
// "Move Design": an offset in x and y.
#include <QDialog>

class CHullShaperApp;
class QLineEdit;

class CDialogMove : public QDialog {
    Q_OBJECT
public:
    explicit CDialogMove(CHullShaperApp& app, QWidget* parent = nullptr);
    void accept() override;
    double dx = 0.0;
    double dy = 0.0;

private:
    QLineEdit* m_x;
    QLineEdit* m_y;
};
