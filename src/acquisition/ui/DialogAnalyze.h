#pragma once
// "Analyze raw data file": the records of one raw data file as a table, one record kind at a
// time (Prev Data / Next Data walk the kinds). The dialog never changes the file.
#include <QDialog>

#include "project/Lifetime.h"

class CCfg;
class CRawDataAnalyzeModel;
class CRawDataFile;
class QLabel;
class QPushButton;
class QTableView;

class CDialogAnalyze : public QDialog {
public:
    // file may be null (empty table, "N/A" texts). A file destroyed while the dialog is open (a
    // recording that stopped empty) leaves the table empty.
    CDialogAnalyze(CRawDataFile* file, const CCfg* cfg, QWidget* parent = nullptr);

    int KindIndex() const { return m_index; }
    CRawDataAnalyzeModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }

    void OnPrev();
    void OnNext();
    void OnReload();

private:
    void ShowKind();

    CLifetimeWatch<CRawDataFile> m_file;
    const CCfg* m_cfg;
    int m_index = 0;
    CRawDataAnalyzeModel* m_model;
    QTableView* m_grid;
    QLabel* m_title;
    QLabel* m_name;
    QLabel* m_date;
    QPushButton* m_prev;
    QPushButton* m_next;
};
