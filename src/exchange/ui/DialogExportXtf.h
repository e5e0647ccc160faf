#pragma once
// The echo envelopes of the ticked channels of the selected raw data files written as XTF
// files, one per raw data file. Folder, channels and Replace are kept between openings.
#include <QDialog>
#include <QStringList>
#include <cstdint>

class CCfg;
class CRawDataFiles;
class QCheckBox;
class QLineEdit;
class QTreeWidget;

class CDialogExportXtf : public QDialog {
public:
    CDialogExportXtf(CRawDataFiles* files, CCfg* cfg, bool showComments, QWidget* parent = nullptr);

    void SetSelection(const QString& selection);
    void SetOutputFolder(const QString& folder);
    // The bit mask of the ticked channels: 1 high, 2 low frequency, 4 sub-bottom.
    std::uint32_t Channels() const;

protected:
    void accept() override;

private:
    int Export();

    CRawDataFiles* m_files;
    QStringList m_notes;   // "<output file>: <why it was exported in part>" of the last run
    CCfg* m_cfg;
    bool m_showComments;
    QLineEdit* m_folder;
    QLineEdit* m_selection;
    QTreeWidget* m_tree;
    QCheckBox* m_replace;
};
