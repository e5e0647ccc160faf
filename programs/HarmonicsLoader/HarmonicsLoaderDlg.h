#pragma once
// The tide-constituent importer's window: the tide file, its format, Start and Cancel. Start
// imports the file's reference stations into geo.db and closes the program.
#include <QDialog>
#include <QString>

#include "HarmonicsImport.h"

class QComboBox;
class QLineEdit;

class CHarmonicsLoaderDlg : public QDialog {
public:
    // The path shown before a file is chosen, and the default of the saved one.
    static QString DefaultPathText();

    explicit CHarmonicsLoaderDlg(QWidget* parent = nullptr);

    QString TidePath() const;
    void SetTidePath(const QString& path);

    void OnBrowse();
    void OnStart();
    // Fills the country table from geo.db.
    void LoadCountries();
    // Imports the tide file; 0 when done, -1 when the tide file could not be opened, -2 when the
    // database failed (a message box says why in both cases).
    int Import();

    const harmonics::CountryTable& Countries() const { return m_countries; }

private:
    QComboBox* m_format = nullptr;   // 1000
    QLineEdit* m_file = nullptr;     // 1001
    harmonics::CountryTable m_countries;
};
