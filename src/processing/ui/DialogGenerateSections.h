#pragma once
// "Generate Cross Sections": parallel lines at a given direction and interval over the selected
// boundaries, cut to their inside and added to the project's sections. Adds sections and nothing
// else: the caller records undo steps and refreshes the views after it is accepted.
#include <QDialog>

class CSurveyApp;
class CSections;
class QComboBox;
class QLabel;
class QLineEdit;

class CDialogGenerateSections : public QDialog {
public:
    enum { IDD = 467 };
    enum : int {
        IDC_SAME_AS = 1015,
        IDC_DIRECTION = 1077,
        IDC_INTERVAL = 1078,
        IDC_START = 1125,
        IDC_SELECT = 1126,
        IDC_UNIT = 1160,
        IDC_PERPENDICULAR = 1175,
        IDC_BOUNDARIES = 1179,
        IDC_PREFIX = 1364,
        IDC_LINK = 1378,
    };
    static const char* const kNoBoundaries;
    static const char* const kSection;

    // The sections are the list the new ones go to (the application's when null).
    explicit CDialogGenerateSections(CSurveyApp* app, QWidget* parent = nullptr, CSections* sections = nullptr);

    void accept() override;

private:
    void OnSelectBoundaries();

    CSurveyApp* m_app;
    CSections* m_sections;
    QLineEdit* m_direction;
    QLineEdit* m_interval;
    QLabel* m_unit;
    QLineEdit* m_boundaries;
    QLineEdit* m_prefix;
    QLineEdit* m_start;
    QComboBox* m_sameAs;
    QComboBox* m_perpendicular;
};
