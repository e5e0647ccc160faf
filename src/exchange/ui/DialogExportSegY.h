#pragma once
// The echo records of one channel of the selected raw data files written as SEG-Y files, one
// per raw data file, named with a prefix that follows the channel unless the user edits it.
#include <QDialog>
#include <QStringList>

class CCfg;
class CRawDataFiles;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CDialogExportSegY : public QDialog {
public:
    CDialogExportSegY(CRawDataFiles* files, CCfg* cfg, bool showComments, QWidget* parent = nullptr);

    // The files to export ("NAME;NAME;"), set by the opener.
    void SetSelection(const QString& selection);
    void SetOutputFolder(const QString& folder);
    // The output path of a raw data file with the current folder and prefix.
    QString OutputPath(const QString& rawDataName) const;

protected:
    void accept() override;

private:
    // 0 when every file was written; -1 otherwise (the user has been told, or answered No).
    int Export();

    CRawDataFiles* m_files;
    QStringList m_notes;   // "<output file>: <why it was exported in part>" of the last run
    CCfg* m_cfg;
    bool m_showComments;
    QLineEdit* m_folder;
    QLineEdit* m_selection;
    QComboBox* m_channel;
    QLineEdit* m_prefix;
    QCheckBox* m_replace;
};
