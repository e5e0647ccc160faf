#pragma once
// Which columns a text export writes and in which order: the export's column catalogue split into
// excluded and included fields, with buttons that move fields between the two and order the
// included ones.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "processing/SoundingExport.h"

class QListWidget;
class QPushButton;

class CDialogExportAsciiFields : public QDialog {
public:
    // kind: the catalogue (ExportFields::Kind).
    explicit CDialogExportAsciiFields(int kind, QWidget* parent = nullptr);
    // In: the field list to start from ("Easting,Northing"); out after OK: the chosen one.
    QString fieldList;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void Include(const CExportField& field);
    void IncludeSelected();
    void IncludeAll();
    void ExcludeSelected();
    void ExcludeAll();
    // 0 top, 1 up, 2 down, 3 bottom.
    void Move(int where);
    void FillLists();
    void UpdateButtons();

    std::vector<CExportField> m_catalogue;
    std::uint64_t m_mask = 0;
    std::vector<CExportField> m_included;
    QListWidget* m_excludedList;
    QListWidget* m_includedList;
    QPushButton* m_include;
    QPushButton* m_includeAll;
    QPushButton* m_exclude;
    QPushButton* m_excludeAll;
    QPushButton* m_move[4];
};
