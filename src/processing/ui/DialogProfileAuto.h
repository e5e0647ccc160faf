#pragma once
// "Generate Section Profiles": gives the chosen cross sections a channel design profile in one go,
// either a trapezoid from a shore level, a bottom level and a slope ratio, or the points of a
// channel template stretched over each section. The settings are kept in the profile section
// "Preferences\ProfileAuto" (written on every OK).
#include <QDialog>
#include <QString>

class CSection;
class CSections;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDialogProfileAuto : public QDialog {
public:
    enum {
        IDC_MODE_SLOPE = 1164,
        IDC_SHORE = 1077,
        IDC_BOTTOM = 1078,
        IDC_SLOPE_START = 1661,
        IDC_SLOPE_END = 1266,
        IDC_SLOPE = 1286,
        IDC_MODE_TEMPLATE = 1193,
        IDC_TEMPLATE = 1179,
        IDC_BROWSE = 1166,
        IDC_LIST = 1305,
        IDC_SELECT_ALL = 1097,
        IDC_SELECT_NONE = 1080,
        IDC_SELECT_VISIBLE = 1174,
    };
    static const char* const kSection;

    // The sections of the list are offered, the given one (may be null) selected.
    CDialogProfileAuto(CSections* sections, CSection* preselect, QWidget* parent = nullptr);

    // The profile of one section from the slope settings: empty when the section is not longer
    // than two slope runs (also when a run cannot be worked out).
    struct Trapezoid {
        double shore = 0.0, bottom = 0.0, ratio = 25.0;
        bool startSlope = true, endSlope = true;
    };
    static void ApplyTrapezoid(CSection& section, const Trapezoid& t);

    QListWidget* List() const { return m_list; }
    void OnSelectAll();
    void OnSelectNone();
    void OnSelectVisible();
    void OnBrowse();
    void accept() override;

private:
    void UpdateControls();
    bool GenerateTrapezoids();
    bool GenerateFromTemplate();
    std::vector<CSection*> SelectedSections() const;

    CSections* m_sections;
    QCheckBox* m_modeSlope = nullptr;
    QCheckBox* m_modeTemplate = nullptr;
    QCheckBox* m_slopeStart = nullptr;
    QCheckBox* m_slopeEnd = nullptr;
    QLineEdit* m_shore = nullptr;
    QLineEdit* m_bottom = nullptr;
    QLineEdit* m_slope = nullptr;
    QLineEdit* m_template = nullptr;
    QPushButton* m_browse = nullptr;
    QListWidget* m_list = nullptr;
    QList<QWidget*> m_slopeControls;
};
