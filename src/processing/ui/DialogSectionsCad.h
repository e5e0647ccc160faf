#pragma once
// "Generate Sections from AutoCAD DXF": the polylines of the ticked layers of a drawing become
// cross sections, optionally cut to one boundary, numbered from a prefix and a start number and
// added to the project's sections.
#include <QDialog>
#include <map>
#include <memory>

#include "map/readers/FileDxfLayer.h"

class CLayer;
class CSections;
class CSurveyApp;
class QComboBox;
class QLineEdit;
class QTreeWidget;

class CDialogSectionsCad : public QDialog {
public:
    enum { IDD = 560 };
    enum : int {
        IDC_CLIP = 1017,
        IDC_FILENAME = 1077,
        IDC_BROWSE = 1097,
        IDC_START = 1125,
        IDC_SELECT_NONE = 1174,
        IDC_SELECT_ALL = 1332,
        IDC_LAYERS = 1363,
        IDC_PREFIX = 1364,
        IDC_LINK = 1378,
    };
    static const char* const kNoFile;

    // The sections are the list the new ones go to (the application's when null).
    explicit CDialogSectionsCad(CSurveyApp* app, QWidget* parent = nullptr, CSections* sections = nullptr);
    ~CDialogSectionsCad() override;

    // Loads the drawing as "Browse..." does after the file is chosen.
    void LoadDrawing(const QString& path);
    QTreeWidget* Layers() const { return m_tree; }

    void accept() override;

private:
    void OnBrowse();
    void OnSelectAll(bool checked);

    CSurveyApp* m_app;
    CSections* m_sections;
    std::unique_ptr<CLayer> m_drawing;
    std::map<QString, CFileDxfLayer> m_layerMap;
    QLineEdit* m_file;
    QTreeWidget* m_tree;
    QLineEdit* m_prefix;
    QLineEdit* m_start;
    QComboBox* m_clip;
};
