/*
 * Keeps a record of colours and item data for each row inserted here and paints the cells from it.
 * InsertRow makes the record, enters it in m_records and stores its address in the Qt::UserRole of
 * the row's first item. RowRecord reads that address back and checks it against m_records; the
 * cell getters, the setters and the painting all go through it. To paint a cell, the delegate asks
 * OnCustomDraw, which sets the text colours or draws the swatch itself. The address moves with the
 * first item, so records follow their rows through a sort, and other code must leave that role
 * alone.
 */
#include "foundation/ui/ListCtrlEx.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <new>

namespace {

// A COLORREF has red in its low byte, so 0xFF0000 is blue. Going channel by channel keeps red and
// blue from changing places.
QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF ToColorRef(const QColor& colour)
{
    return RGB(colour.red(), colour.green(), colour.blue());
}

// The framework item data of a row lives in the first item's Qt::UserRole.
quintptr FrameworkData(const QTableWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).value<quintptr>() : 0;
}

// Draws each cell through the list's drawing notifications: a row with a record gets its cells'
// text colours, a cell in swatch mode is drawn by the list itself.
class CListCtrlExDelegate : public QStyledItemDelegate {
public:
    explicit CListCtrlExDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        ListCustomDraw draw;
        draw.stage = ListCustomDraw::ItemPrePaint;
        draw.item = index.row();
        draw.subItem = index.column();
        draw.textColor = ToColorRef(option.palette.color(QPalette::Text));
        draw.textBackColor = ToColorRef(option.palette.color(QPalette::Base));
        draw.painter = painter;
        const int itemAnswer = m_list->OnCustomDraw(draw);
        // This row has no record, so it gets the plain Qt drawing.
        if (itemAnswer == CListCtrlEx::CustomDrawDefault) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The same draw object goes in again, and the colours this second call leaves are the ones
        // used below. A swatch cell answers 0x04 and is finished; a text cell answers 0x20, which
        // shares no bit with it.
        draw.stage = ListCustomDraw::SubItemPrePaint;
        if (m_list->OnCustomDraw(draw) & CListCtrlEx::CustomDrawSkipDefault) {
            return;
        }
        // The text in the colours the notification left; a selected row keeps the selection's.
        QStyleOptionViewItem opt = option;
        // This fills the text, font and brushes from the model, so the cell's colours have to be
        // set after it or they could be overwritten.
        initStyleOption(&opt, index);
        if (!(opt.state & QStyle::State_Selected)) {
            opt.palette.setColor(QPalette::Text, ToQColor(draw.textColor));
            opt.backgroundBrush = QBrush(ToQColor(draw.textBackColor));
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        }
    }

private:
    CListCtrlEx* m_list;
};

} // namespace

// A row inserted under 3 columns has m_lastCell 3 and 4 cells: columns 0 to 3 answer, column 4
// gives null. The size test is for a row whose cells could not be allocated, where m_lastCell is
// still 3 but the vector is empty. The pointer leads into the record's vector and is dead once the
// row is deleted.
CListCtrlExItem* CListCtrlExItem::Cell(int column)
{
    if (column < 0 || column > m_lastCell || column >= static_cast<int>(m_cells.size())) {
        return nullptr;
    }
    return &m_cells[static_cast<size_t>(column)];
}

const CListCtrlExItem* CListCtrlExItem::Cell(int column) const
{
    return const_cast<CListCtrlExItem*>(this)->Cell(column);
}

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // m_sortColumn starts at -1, so the first click sorts ascending. A click on the column sorted
    // last flips the order; another column starts ascending again.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        Sort(column, column == m_sortColumn ? !m_sortAscending : true);
    });
    setItemDelegate(new CListCtrlExDelegate(this));
}

CListCtrlEx::~CListCtrlEx()
{
    // Each record found through a row is erased from m_records as it is deleted, so the loop below
    // meets only the leftovers and frees nothing twice.
    DeleteAllItems();
    // Records of rows that went another way (removed through the table's own operations).
    for (CListCtrlExItem* record : m_records) {
        delete record;
    }
    m_records.clear();
}

// An index past the end appends: 9 in a list of 3 columns becomes 3. Rows already present keep
// their cell records as they are, neither extended nor shifted, so put the columns in before the
// rows.
int CListCtrlEx::InsertColumn(int column, const QString& heading, int width)
{
    if (column < 0) {
        return -1;
    }
    const int index = std::min(column, columnCount());
    insertColumn(index);
    setHorizontalHeaderItem(index, new QTableWidgetItem(heading));
    setColumnWidth(index, width);
    return index;
}

int CListCtrlEx::InsertItem(int row, const QString& text)
{
    return InsertRow(row, text, -1);
}

int CListCtrlEx::InsertItemWithImage(int row, const QString& text, int image)
{
    return InsertRow(row, text, image);
}

int CListCtrlEx::InsertRow(int row, const QString& text, int image)
{
    if (row < 0) {
        return -1;
    }
    const int columns = horizontalHeader()->count();
    auto* record = new (std::nothrow) CListCtrlExItem;
    if (!record) {
        return -1;
    }
    try {
        // One more than the column count, to match the inclusive upper bound in Cell. If the
        // allocation fails, the row can still hold item data, and its colour getters return their
        // fallback values.
        record->m_cells.resize(static_cast<size_t>(columns) + 1);
    } catch (const std::bad_alloc&) {
        record->m_cells.clear();   // the row goes in without cells
    }
    record->m_lastCell = columns;
    m_records.insert(record);

    if (columnCount() == 0) {
        setColumnCount(1);   // a list without columns still shows its rows' texts
    }
    const int index = std::min(row, rowCount());
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(record)));
    if (image >= 0 && image < m_images.size()) {
        item->setIcon(m_images[image]);
    }
    // Until setItem has run the new row has no first item, so a listener told of the insertion
    // gets null from RowRecord.
    insertRow(index);
    setItem(index, 0, item);
    return index;
}

CListCtrlExItem* CListCtrlEx::RowRecord(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    // Only records this list made count: a row put in by the table's own operations may hold
    // any value as its item data.
    auto* record = reinterpret_cast<CListCtrlExItem*>(FrameworkData(item(row, 0)));
    // The lookup compares the address only; nothing is read through it before it is known to be a
    // record of this list.
    return record && m_records.count(record) ? record : nullptr;
}

int CListCtrlEx::DeleteItem(int row)
{
    CListCtrlExItem* record = RowRecord(row);
    if (!record) {
        return 0;
    }
    // Listeners of the row's removal get the caller's item data, not the record.
    item(row, 0)->setData(Qt::UserRole, QVariant::fromValue<quintptr>(record->m_itemData));
    // The order matters. The role has already stopped pointing at the record when it is freed, and
    // removeRow comes last because it notifies listeners. By then the record is gone, so they must
    // read the role and not call GetItemData.
    m_records.erase(record);
    delete record;
    removeRow(row);
    return 1;
}

int CListCtrlEx::DeleteAllItems()
{
    while (rowCount() > 0) {
        // Every pass has to remove a row. DeleteItem refuses one without a record, and without the
        // plain removeRow the loop would never end.
        if (!DeleteItem(0)) {
            removeRow(0);
        }
    }
    return 1;
}

quintptr CListCtrlEx::GetItemData(int row) const
{
    const CListCtrlExItem* record = RowRecord(row);
    return record ? record->m_itemData : 0;
}

int CListCtrlEx::SetItemData(int row, quintptr data)
{
    CListCtrlExItem* record = RowRecord(row);
    if (!record) {
        return 0;
    }
    record->m_itemData = data;
    return 1;
}

COLORREF CListCtrlEx::GetCellColor(int row, int column) const
{
    const CListCtrlExItem* record = RowRecord(row);
    if (!record) {
        return 0xFF0000;
    }
    const CListCtrlExItem* cell = record->Cell(column);
    return cell ? cell->m_swatchColor : 0xFFFFFF;
}

COLORREF CListCtrlEx::GetCellTextColor(int row, int column) const
{
    const CListCtrlExItem* record = RowRecord(row);
    const CListCtrlExItem* cell = record ? record->Cell(column) : nullptr;
    return cell ? cell->m_textColor : 0;
}

void CListCtrlEx::SetCellColor(int row, int column, COLORREF colour)
{
    CListCtrlExItem* record = RowRecord(row);
    if (!record) {
        return;
    }
    if (CListCtrlExItem* cell = record->Cell(column)) {
        cell->m_swatchColor = colour;
    }
    RedrawRow(row);
}

void CListCtrlEx::SetCellTextColor(int row, int column, COLORREF colour)
{
    CListCtrlExItem* record = RowRecord(row);
    if (!record) {
        return;
    }
    if (CListCtrlExItem* cell = record->Cell(column)) {
        cell->m_textColor = colour;
    }
    RedrawRow(row);
}

void CListCtrlEx::SetCellDrawMode(int row, int column, int mode)
{
    CListCtrlExItem* record = RowRecord(row);
    if (!record) {
        return;
    }
    if (CListCtrlExItem* cell = record->Cell(column)) {
        cell->m_drawMode = mode;
    }
    RedrawRow(row);
}

void CListCtrlEx::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    // An existing item is changed in place, because a new item in the first column would lose the
    // record address held in the old one's user role. InsertRow fills the first column only, so
    // other columns get their item with their first text.
    if (QTableWidgetItem* cellItem = item(row, column)) {
        cellItem->setText(text);
    } else {
        setItem(row, column, new QTableWidgetItem(text));
    }
}

QString CListCtrlEx::GetItemText(int row, int column) const
{
    const QTableWidgetItem* cellItem = item(row, column);
    return cellItem ? cellItem->text() : QString();
}

void CListCtrlEx::SetImageList(const QList<QIcon>& images)
{
    // Icons are handed to the items when rows are inserted, so a new list affects later rows only.
    m_images = images;
}

bool CListCtrlEx::IsItemSelected(int row) const
{
    if (row < 0 || row >= rowCount() || columnCount() == 0) {
        return false;
    }
    // Column 0 can stand for the row because selection works on whole rows.
    return selectionModel()->isSelected(model()->index(row, 0));
}

void CListCtrlEx::SetItemSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0) {
        return;
    }
    // There is no Clear flag, so the other rows keep their state; Rows widens the single index to
    // the full row.
    const auto flags = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                       QItemSelectionModel::Rows;
    selectionModel()->select(model()->index(row, 0), flags);
}

int CListCtrlEx::GetSelectedCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

// Sorts once and sets no lasting order: the table's automatic sorting is not switched on here, so
// a row inserted later stays at the index InsertRow returned. Texts compare as strings, which puts
// "10" before "9" when ascending. Row numbers a caller noted earlier may be wrong afterwards,
// while item data moves with its row.
void CListCtrlEx::Sort(int column, bool ascending)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    m_sortColumn = column;
    m_sortAscending = ascending;
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    horizontalHeader()->setSortIndicator(column, order);
    sortItems(column, order);
}

int CListCtrlEx::OnCustomDraw(ListCustomDraw& draw)
{
    const CListCtrlExItem* record = RowRecord(draw.item);
    if (!record) {
        return CustomDrawDefault;
    }
    const CListCtrlExItem* cell = record->Cell(draw.subItem);
    // A column beyond the row's cell records is drawn black on white. For a row without a record,
    // the return above leaves the colours as the caller set them.
    draw.textColor = cell ? cell->m_textColor : 0x000000;
    draw.textBackColor = cell ? cell->m_backColor : 0xFFFFFF;
    switch (draw.stage) {
    case ListCustomDraw::ControlPrePaint:
        return CustomDrawNotifyItem;
    case ListCustomDraw::ItemPrePaint:
        return CustomDrawNotifySubItem;
    case ListCustomDraw::SubItemPrePaint:
        if (cell && cell->m_drawMode == DrawModeSwatch) {
            DrawSwatch(draw, cell);
            return CustomDrawSkipDefault;
        }
        return CustomDrawNotifySubItem;
    default:
        return CustomDrawDefault;
    }
}

void CListCtrlEx::DrawSwatch(const ListCustomDraw& draw, const CListCtrlExItem* cell)
{
    // The cell's own bounds (the first column's bounds are that column alone here).
    const QRect bounds = visualRect(model()->index(draw.item, draw.subItem));
    if (!draw.painter || !bounds.isValid()) {
        return;
    }
    QPainter& painter = *draw.painter;
    painter.save();
    // The highlight fills the whole cell first, so on a selected row it shows as a border around
    // the swatch.
    if (IsItemSelected(draw.item)) {
        painter.fillRect(bounds, palette().brush(QPalette::Highlight));
    }
    // 2 pixels inside on the left, top and right, 3 at the bottom.
    const QRect swatch(bounds.left() + 2, bounds.top() + 2, bounds.width() - 4, bounds.height() - 5);
    // A cell of 100 by 20 at 0,0 gives a swatch of 96 by 15 starting at 2,2. It ends at x 97 and y
    // 16, leaving 2 pixels on the right and 3 below. A cell 4 pixels wide or 5 high leaves nothing
    // to fill.
    if (swatch.width() > 0 && swatch.height() > 0) {
        painter.fillRect(swatch, ToQColor(cell ? cell->m_swatchColor : 0xFFFFFF));
        const QColor frame = ToQColor(cell ? cell->m_textColor : 0x000000);
        const int l = swatch.left();
        const int t = swatch.top();
        const int w = swatch.width();
        const int h = swatch.height();
        // The frame is four bars one pixel thick inside the swatch; with t 2 and h 15 the lower
        // one lies at y 16.
        painter.fillRect(QRect(l, t, w, 1), frame);
        painter.fillRect(QRect(l, t + h - 1, w, 1), frame);
        painter.fillRect(QRect(l, t, 1, h), frame);
        painter.fillRect(QRect(l + w - 1, t, 1, h), frame);
    }
    painter.restore();
}

void CListCtrlEx::RedrawRow(int row)
{
    // The strip takes the full viewport width, so sideways scrolling needs no arithmetic. update
    // only schedules the painting, so several setter calls in a row can share one repaint.
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}
