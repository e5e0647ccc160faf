#pragma once
// The selected raw data files written as HYPACK raw files in the UTM zone of their positions,
// with a catalogue of the files written. Nothing is kept between openings.
#include <QDialog>

#include "exchange/HypackExport.h"

class CCfg;
class CRawDataFiles;
class QCheckBox;
class QLabel;
class QLineEdit;

class CDialogExportHypack : public QDialog {
public:
    CDialogExportHypack(CRawDataFiles* files, CCfg* cfg, const QString& projectName, bool showComments,
                        QWidget* parent = nullptr);

    // The files to export ("NAME;NAME;"), set by the opener; the zone is detected again.
    void SetSelection(const QString& selection);
    void SetOutputFolder(const QString& folder);
    const CHypackExport& Exporter() const { return m_export; }

protected:
    void accept() override;

private:
    void Detect();
    int Export();

    CHypackExport m_export;
    bool m_showComments;
    QLineEdit* m_folder;
    QLineEdit* m_selection;
    QLabel* m_system;
    QCheckBox* m_replace;
};
