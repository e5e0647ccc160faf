#pragma once
// "Scale Design": one factor for x, y and z.
#include <QDialog>

class QLineEdit;

class CDialogScale : public QDialog {
    Q_OBJECT
public:
    explicit CDialogScale(QWidget* parent = nullptr);
    void accept() override;
    // The factor typed (0 for text that is no number); 1 until OK.
    double factor = 1.0;

private:
    QLineEdit* m_edit;
};
