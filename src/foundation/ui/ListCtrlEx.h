#pragma once
// The report list of the colour-set manager, the map collection, the echogram palette and the
// geoid model list: rows whose cells carry their own text colour, and cells that show a colour
// swatch instead of text. It is a QTableWidget (one row per item, full-row selection, a header
// that sorts by the clicked column) whose rows each hold a record with the caller's item data and
// one colour record per column.
//
// The row record sits in the framework item data of the row (Qt::UserRole of the row's first
// item). When a row is deleted through this class, the caller's item data is put back there
// before the row goes, so a listener of the model's rowsAboutToBeRemoved reads the caller's data.
#include <QList>
#include <QIcon>
#include <QTableWidget>

#include <unordered_set>
#include <vector>

#include "platform/WinTypes.h"

class QPainter;

// The record of a row and of each of its cells. A row record keeps the caller's item data and
// the number of columns the list had when the row was inserted; its cells (one per column plus
// one) keep the colours and the draw mode.
class CListCtrlExItem {
public:
    CListCtrlExItem() = default;
    virtual ~CListCtrlExItem() = default;

    // The cell record of a column; nullptr outside 0 to m_lastCell or when the row has no cells.
    CListCtrlExItem* Cell(int column);
    const CListCtrlExItem* Cell(int column) const;

    COLORREF m_textColor = 0x000000;     // cell: its text and the frame of its swatch
    COLORREF m_backColor = 0xFFFFFF;     // cell: background of its text
    COLORREF m_swatchColor = 0xFF0000;   // cell: fill of its swatch
    quintptr m_itemData = 0;             // row: the caller's item data (pointer wide)
    int m_lastCell = 0;                  // row: the column count when the row was inserted
    int m_drawMode = 0;                  // cell: 1 draws a colour swatch, other values the text
    std::vector<CListCtrlExItem> m_cells;   // row: the cell records
};

// What one drawing notification of a cell carries: the stage, the row and column, and the
// colours the default drawing of the cell's text will use (filled in by OnCustomDraw).
struct ListCustomDraw {
    enum Stage { ControlPrePaint, ItemPrePaint, SubItemPrePaint, PostPaint };
    Stage stage = ControlPrePaint;
    int item = 0;
    int subItem = 0;
    COLORREF textColor = 0x000000;
    COLORREF textBackColor = 0xFFFFFF;
    QPainter* painter = nullptr;   // where a swatch is drawn (viewport coordinates)
};

class CListCtrlEx : public QTableWidget {
public:
    // Answers to a drawing notification.
    static constexpr int CustomDrawDefault = 0x00;        // draw as usual, no more notifications
    static constexpr int CustomDrawSkipDefault = 0x04;    // the cell was drawn here
    static constexpr int CustomDrawNotifyItem = 0x20;     // notify for each row
    static constexpr int CustomDrawNotifySubItem = 0x20;  // notify for each cell of the row

    // Draw mode of a cell that shows a colour swatch.
    static constexpr int DrawModeSwatch = 1;

    explicit CListCtrlEx(QWidget* parent = nullptr);
    // Deletes every row as DeleteAllItems does.
    ~CListCtrlEx() override;

    CListCtrlEx(const CListCtrlEx&) = delete;
    CListCtrlEx& operator=(const CListCtrlEx&) = delete;

    // Columns of the report: a heading and a width in pixels. The new column's index, or -1.
    int InsertColumn(int column, const QString& heading, int width = 100);

    // Inserts a text row before 'row' (at the end when 'row' is past it) with a new row record
    // of item data 0 and one cell record per column plus one. The new row's index; -1 for a
    // negative index or when no record could be had (nothing is inserted then).
    int InsertItem(int row, const QString& text);
    // The same with the image of that index in the image list beside the text.
    int InsertItemWithImage(int row, const QString& text, int image);

    // Puts the row's item data back as its framework item data, deletes the row record and the
    // row. 0 (nothing deleted) when the row does not exist or has no record, else 1.
    int DeleteItem(int row);
    // Deletes row 0 as DeleteItem does until the list is empty; a row without a record is
    // deleted as it is. Always 1.
    int DeleteAllItems();

    // The row's item data; 0 when the row has no record.
    quintptr GetItemData(int row) const;
    // 1, or 0 (nothing stored) when the row has no record.
    int SetItemData(int row, quintptr data);

    // Swatch colour of a cell; 0xFF0000 when the row has no record, 0xFFFFFF when the column
    // has no cell record.
    COLORREF GetCellColor(int row, int column) const;
    // Text colour of a cell; 0 when the row or the cell does not exist.
    COLORREF GetCellTextColor(int row, int column) const;

    // Setters of a cell. A row without a record is left alone; a column outside the row's cells
    // changes nothing, but the row is redrawn all the same.
    void SetCellColor(int row, int column, COLORREF colour);
    void SetCellTextColor(int row, int column, COLORREF colour);
    void SetCellDrawMode(int row, int column, int mode);

    // Text of a cell; an empty text for a cell that does not exist.
    void SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const { return rowCount(); }

    // Images shown beside the first column's text of rows inserted with an image.
    void SetImageList(const QList<QIcon>& images);

    // Selection of whole rows.
    bool IsItemSelected(int row) const;
    void SetItemSelected(int row, bool selected);
    int GetSelectedCount() const;

    // Sorts the rows by the text of a column; a click on a heading does so, ascending first and
    // reversed by a second click on the same heading.
    void Sort(int column, bool ascending);

    // One drawing notification: sets the text colours of the cell being drawn and answers how to
    // go on; a cell in swatch mode is drawn here at the cell's pre-paint stage.
    int OnCustomDraw(ListCustomDraw& draw);

protected:
    // The record of a row; nullptr for a row that does not exist or was not inserted here.
    CListCtrlExItem* RowRecord(int row) const;

private:
    int InsertRow(int row, const QString& text, int image);
    void DrawSwatch(const ListCustomDraw& draw, const CListCtrlExItem* cell);
    void RedrawRow(int row);

    QList<QIcon> m_images;
    std::unordered_set<CListCtrlExItem*> m_records;   // the row records this list owns
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
