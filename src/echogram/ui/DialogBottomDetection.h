#pragma once
// "Bottom Detection Settings": channel, search window, threshold and smoothing of the automatic
// bottom picking. The last values typed are kept in the user's profile.
#include <QDialog>

#include "echogram/BottomDetection.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class CCfg;

class CDialogBottomDetection : public QDialog {
    Q_OBJECT
public:
    // settings may be null: then OK only stores the profile values. cfg gives the unit name
    // (the application's when null).
    explicit CDialogBottomDetection(CBottomDetectionSettings* settings, QWidget* parent = nullptr, CCfg* cfg = nullptr);

    void accept() override;

    QComboBox* channelBox = nullptr;
    QLabel* channelLabel = nullptr;
    QLineEdit* startEdit = nullptr;
    QLineEdit* endEdit = nullptr;
    QLineEdit* thresholdEdit = nullptr;
    QLabel* startUnit = nullptr;
    QLabel* endUnit = nullptr;
    QCheckBox* filterCheck = nullptr;

private:
    CBottomDetectionSettings* m_settings;
};
