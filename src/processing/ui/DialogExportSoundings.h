#pragma once
// Sounding sets written as CSV files: per set or merged, with the chosen columns, separator,
// header, destination reference system, length unit and geographic text format.
#include <QDialog>
#include <functional>

#include "geodesy/CoordSys.h"

class CCfg;
class CSoundings;
class CUnitConverter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDialogExportSoundings : public QDialog {
public:
    struct Context {
        CSoundings* soundings = nullptr;
        CCfg* cfg = nullptr;
        CUnitConverter* units = nullptr;
        bool reversed = false;          // elevation mode
        bool showComments = false;      // in the sounding picker
        // Edits the destination system: 1 OK.
        std::function<int(QWidget* parent, CCoordSys& record)> projectionDialog;
    };
    CDialogExportSoundings(const Context& context, QWidget* parent = nullptr);

    // The sets to export ("NAME;NAME;"), set by the opener.
    void SetSelection(const QString& selection);
    void SetOutputFolder(const QString& folder);
    // Shows a folder after a successful export (the desktop's file browser unless replaced).
    static std::function<void(const QString& folder)> openFolder;

protected:
    void accept() override;

private:
    // 0 when written; -1 otherwise (the user has been told why, or answered No).
    int Export();
    void UpdateSystemLabel();

    Context m_context;
    CCoordSys m_destination;
    QLineEdit* m_folder;
    QCheckBox* m_overwrite;
    QCheckBox* m_merge;
    QLineEdit* m_selection;
    QLineEdit* m_fields;
    QComboBox* m_separator;
    QCheckBox* m_header;
    QLabel* m_system;
    QComboBox* m_unit;
    QComboBox* m_format;
};
