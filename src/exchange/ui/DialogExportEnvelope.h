#pragma once
// The echo samples of the selected raw data files written as CSV, one file per raw data file,
// with chosen columns in front of the samples and a ping and a sample range.
#include <QDialog>
#include <cstdint>

class CCfg;
class CRawDataFiles;
class QCheckBox;
class QLineEdit;

class CDialogExportEnvelope : public QDialog {
public:
    CDialogExportEnvelope(CRawDataFiles* files, CCfg* cfg, bool showComments, QWidget* parent = nullptr);

    // The files to export ("NAME;NAME;"), set by the opener before Initialize.
    void SetSelection(const QString& selection);
    // Scans the selection for the ranges, then puts in the stored settings.
    void Initialize();
    void SetOutputFolder(const QString& folder);
    // The totals of the last scan.
    std::uint32_t PingTotal() const { return m_pingTotal; }
    std::uint32_t LargestSampleCount() const { return m_largest; }

protected:
    void accept() override;

private:
    bool Scan();
    int Export();

    CRawDataFiles* m_files;
    CCfg* m_cfg;
    bool m_showComments;
    std::uint32_t m_pingTotal = 0;
    std::uint32_t m_largest = 0;
    QLineEdit* m_folder;
    QLineEdit* m_selection;
    QLineEdit* m_fields;
    QLineEdit* m_pingMin;
    QLineEdit* m_pingMax;
    QLineEdit* m_sampleMin;
    QLineEdit* m_sampleMax;
    QCheckBox* m_replace;
};
