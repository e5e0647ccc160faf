#pragma once
// The geoid converter's window: source and destination format and file, Start and Close. Start
// reads the source with the reader of its format and writes it with the writer of the other.
#include <QDialog>
#include <QString>
#include <vector>

#include "GeoidFileType.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CHeightGridDlg : public QDialog {
public:
    // The path shown before a file is chosen, and the default of the saved ones.
    static QString DefaultPathText();

    explicit CHeightGridDlg(QWidget* parent = nullptr);

    void BuildFormatList();
    void LoadSettings();
    void SaveSettings();
    void OnBrowseInput();
    void OnBrowseOutput();
    // The conversion; 0 when read and written, -1 otherwise (a message says why).
    int OnStart();
    void OnClose();

    QString InputPath() const;
    QString OutputPath() const;
    void SetInputPath(const QString& path);
    void SetOutputPath(const QString& path);
    int FormatI() const { return m_formatI; }
    int FormatO() const { return m_formatO; }
    const std::vector<CGeoidFileType>& Formats() const { return m_formats; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const CGeoidFileType* Format(int id) const;
    void Browse(QComboBox* combo, QLineEdit* edit, bool save);
    void ShowMessage(int message);

    QComboBox* m_sourceFormat = nullptr;   // 1000
    QComboBox* m_destFormat = nullptr;     // 1003
    QLineEdit* m_source = nullptr;         // 1001
    QLineEdit* m_dest = nullptr;           // 1002
    QPushButton* m_start = nullptr;        // 1
    QPushButton* m_close = nullptr;        // 2
    int m_formatI = 0;
    int m_formatO = 0;
    std::vector<CGeoidFileType> m_formats;
};
