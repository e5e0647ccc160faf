#pragma once
// "Edit Cross Section": one cross section of the project with its name, length, azimuth, end points
// and channel design profile. From here the user edits the profile, generates profiles, swaps the
// section's direction, switches between depth and elevation display and steps through the list.
// Every change made here or in the windows it opens is taken back on Cancel; the profile is drawn
// as it is, never rescaled by merely showing it.
#include <QDialog>
#include <memory>
#include <vector>

class CMFCGraph;
class CSection;
class CSections;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogEditSection : public QDialog {
public:
    enum {
        IDC_NAME = 1024,
        IDC_LENGTH = 1254,
        IDC_LENGTH_UNIT = 1253,
        IDC_AZIMUTH = 1117,
        IDC_START_X = 1078,
        IDC_START_Y = 1284,
        IDC_END_X = 1125,
        IDC_END_Y = 1281,
        IDC_GRAPH = 1285,
        IDC_EDIT = 1001,
        IDC_AUTO = 1182,
        IDC_SWAP = 1311,
        IDC_MODE = 1420,
        IDC_PREVIOUS = 1303,
        IDC_NEXT = 1304,
    };

    // sections: the project's list (its display switch and the neighbours); section may be null.
    CDialogEditSection(CSection* section, CSections* sections, QWidget* parent = nullptr);
    ~CDialogEditSection() override;

    CSection* Section() const { return m_section; }
    CMFCGraph* Graph() const { return m_graph; }
    QString Text(int id) const;

    void OnEdit();
    void OnAuto();
    void OnSwap();
    void OnMode();
    void OnNext();
    void OnPrevious();
    void accept() override;
    void reject() override;

private:
    void Refresh();
    void UpdateNavigation();
    void Show(int position);
    int Position() const;

    CSection* m_section;
    CSections* m_sections;
    QLineEdit* m_name = nullptr;
    CMFCGraph* m_graph = nullptr;
    QPushButton* m_mode = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    // What Cancel puts back: the list's sections (or the section alone) and display switch.
    std::unique_ptr<CSections> m_backup;
    std::unique_ptr<CSection> m_sectionBackup;
    unsigned char m_modeAtOpening = 0;
};
