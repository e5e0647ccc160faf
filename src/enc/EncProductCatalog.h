#pragma once
// The product catalogues that list downloadable electronic navigational chart cells. Two kinds
// are understood, told apart by their root element: "IENCU37ProductCatalog" (kind 1, river
// cells described by river name, from, to and river miles) and "EncProductCatalog" (kind 2, with
// a long name). Any number of files may be read into the one list, which the chart downloader
// sorts, filters and hands to its worker.
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/FileSax.h"

// One catalogue entry, copied by value into and within the list.
struct CEncCatalogCell {
    QString description;  // the sort key
    QString zipPath;      // set by the downloader once the chart's archive is stored
    QStringList cellFiles;  // the base cells to open, set by the downloader once the archive is unpacked
    QString name;         // the cell name
    QString location;     // download address
    QString riverName;
    QString from;
    QString to;
    QString begin;        // river mile
    QString end;          // river mile
    int match = 1;        // 1 when the search text matches
    int kind = 0;         // catalogue kind the cell came from (1 or 2)
};

class CEncProductCatalog : public CFileSax {
public:
    CEncProductCatalog();
    ~CEncProductCatalog() override;

    // Appends the cells of the file: true when it parsed; false for an empty path or a failed
    // parse (the cells completed before the error stay).
    bool Load(const QString& path);
    void Clear();
    // Ascending by description, code unit by code unit.
    void SortByDescription();
    // Every cell matches an empty text; otherwise a cell matches when its description or its name
    // contains the text, without regard to case.
    void SetFilter(const QString& text);
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    // The cells in list order, null after the last; valid until the list changes.
    CEncCatalogCell* GetFirstCell();
    CEncCatalogCell* GetNextCell();

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    int m_kind = 0;
    QString m_element;
    QString m_previous;
    CEncCatalogCell m_cell;
    std::vector<CEncCatalogCell> m_cells;
    std::size_t m_index = 0;
    QString m_path;   // the file Load reads, named in its error reports
};
