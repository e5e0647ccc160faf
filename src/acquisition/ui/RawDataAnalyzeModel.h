#pragma once
// The analyser's table of one record kind of a raw data file: the records of the kind are
// collected in one pass, and a cell's text is formatted only when the view asks for it, so a
// file of millions of records costs no more to show than a screenful.
#include <QAbstractTableModel>
#include <vector>

#include "project/Lifetime.h"

class CCfg;
class CRawData;
class CRawDataFile;

class CRawDataAnalyzeModel : public QAbstractTableModel {
public:
    explicit CRawDataAnalyzeModel(const CCfg* cfg, QObject* parent = nullptr);

    // Collects the records of kind 'index' (0..10 of CRawDataColumns) of the file (may be null),
    // leaving out the depth start markers. Once the file is destroyed the table is empty: its
    // records are never read again.
    void Show(CRawDataFile* file, int index);
    int Kind() const { return m_kind; }
    std::size_t RecordCount() const { return m_file.Gone() ? 0 : m_records.size(); }

    // The text of a record's cell (column 0 the time).
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CCfg* m_cfg;
    int m_kind = 0;
    CLifetimeWatch<CRawDataFile> m_file;
    std::vector<const CRawData*> m_records;
};
