#pragma once
// The EGM2008 extractor's window: the global grid file, the ".geo" file to write and the region
// (at most 2 x 2 degrees). Start cuts the region out; Close keeps the texts for the next start.
#include <QDialog>
#include <QString>

#include "GeoidExtract.h"

class QLineEdit;
class QPushButton;

class CGeoidCutterDlg : public QDialog {
public:
    static QString DefaultPathText();

    explicit CGeoidCutterDlg(QWidget* parent = nullptr);

    void OnBrowseInput();
    void OnBrowseOutput();
    // Checks the paths and the region, then cuts it out; 0 when the file was written (message 111
    // shown), else the number of the message shown.
    int OnStart();
    void OnClose();

    QString InputPath() const;
    QString OutputPath() const;
    void SetInputPath(const QString& path);
    void SetOutputPath(const QString& path);
    const egm2008::SRegion& Region() const { return m_region; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TakeTexts();
    void SaveSettings();
    // The message; a failure of the input or output file names the file and the system's reason
    // (why) and is logged too.
    void ShowMessage(int message, const QString& why = QString());

    QLineEdit* m_input = nullptr;    // 1001
    QLineEdit* m_output = nullptr;   // 1002
    QLineEdit* m_minLon = nullptr;   // 1003
    QLineEdit* m_maxLon = nullptr;   // 1004
    QLineEdit* m_minLat = nullptr;   // 1005
    QLineEdit* m_maxLat = nullptr;   // 1006
    QPushButton* m_start = nullptr;  // 1
    egm2008::SRegion m_region;
};
