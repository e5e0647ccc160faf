// The extended report list: cell records and their defaults, the caller's item data through
// insertion, sorting and deletion, and the drawing of text colours and colour swatches checked
// by pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <memory>
#include <vector>

#include "support/GuiSupport.h"
#include "foundation/ui/ListCtrlEx.h"

namespace {

// The caller's item data of every row the model removes, read as the row goes.
class RemovalLog {
public:
    explicit RemovalLog(CListCtrlEx& list)
    {
        QObject::connect(list.model(), &QAbstractItemModel::rowsAboutToBeRemoved, &m_context,
                         [this, &list](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row) {
                                 const QTableWidgetItem* item = list.item(row, 0);
                                 data.push_back(item ? item->data(Qt::UserRole).value<quintptr>() : 0);
                             }
                         });
    }
    std::vector<quintptr> data;

private:
    QObject m_context;
};

} // namespace

TEST(ListCtrlEx, CellRecordsAndTheirDefaults)
{
    CListCtrlEx list;
    list.InsertColumn(0, QStringLiteral("Name"));
    list.InsertColumn(1, QStringLiteral("Colour"));
    ASSERT_EQ(list.InsertItem(0, QStringLiteral("two columns")), 0);
    list.InsertColumn(2, QStringLiteral("Min"));
    list.InsertColumn(3, QStringLiteral("Max"));
    ASSERT_EQ(list.InsertItem(1, QStringLiteral("four columns")), 1);

    // A row keeps one cell per column it was inserted with, plus one.
    struct Case {
        int row;
        int column;
        bool stored;
    };
    const Case cases[] = {
        {1, 0, true}, {1, 4, true}, {1, 5, false}, {1, -1, false},
        {0, 2, true}, {0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        const COLORREF before = list.GetCellColor(c.row, c.column);
        EXPECT_EQ(before, c.stored ? 0xFF0000u : 0xFFFFFFu);
        EXPECT_EQ(list.GetCellTextColor(c.row, c.column), 0u);
        list.SetCellColor(c.row, c.column, 0x123456);
        list.SetCellTextColor(c.row, c.column, 0x654321);
        EXPECT_EQ(list.GetCellColor(c.row, c.column), c.stored ? 0x123456u : 0xFFFFFFu);
        EXPECT_EQ(list.GetCellTextColor(c.row, c.column), c.stored ? 0x654321u : 0u);
    }
    // A row past the end, or one that has no record, reads as a new cell's swatch colour.
    EXPECT_EQ(list.GetCellColor(2, 0), 0xFF0000u);
    EXPECT_EQ(list.GetCellColor(-1, 0), 0xFF0000u);
    EXPECT_EQ(list.GetCellTextColor(2, 0), 0u);
    list.insertRow(2);
    list.setItem(2, 0, new QTableWidgetItem(QStringLiteral("plain")));
    list.SetCellColor(2, 0, 0x00FF00);
    EXPECT_EQ(list.GetCellColor(2, 0), 0xFF0000u);
    EXPECT_EQ(list.SetItemData(2, 7), 0);
    EXPECT_EQ(list.GetItemData(2), 0u);
}

TEST(ListCtrlEx, InsertionPlacesRows)
{
    CListCtrlEx list;
    list.InsertColumn(0, QStringLiteral("Name"));
    QPixmap dot(8, 8);
    dot.fill(Qt::red);
    list.SetImageList({QIcon(dot)});

    EXPECT_EQ(list.InsertItem(0, QStringLiteral("b")), 0);
    EXPECT_EQ(list.InsertItem(0, QStringLiteral("a")), 0);
    EXPECT_EQ(list.InsertItem(99, QStringLiteral("d")), 2);   // past the end: appended
    EXPECT_EQ(list.InsertItemWithImage(2, QStringLiteral("c"), 0), 2);
    EXPECT_EQ(list.InsertItem(-1, QStringLiteral("x")), -1);
    ASSERT_EQ(list.GetItemCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(list.GetItemText(row, 0), QString(QChar('a' + row)));
        EXPECT_EQ(list.item(row, 0)->icon().isNull(), row != 2) << row;
        EXPECT_EQ(list.GetCellColor(row, 0), 0xFF0000u);
    }
}

TEST(ListCtrlEx, DeletionHandsBackTheItemData)
{
    // Item data as wide as a pointer: callers keep pointers there.
    const quintptr wide = static_cast<quintptr>(0x1234567890ABCDEFull);
    auto list = std::make_unique<CListCtrlEx>();
    list->InsertColumn(0, QStringLiteral("Name"));
    for (int row = 0; row < 4; ++row) {
        ASSERT_EQ(list->InsertItem(row, QStringLiteral("row %1").arg(row)), row);
    }
    EXPECT_EQ(list->GetItemData(1), 0u);
    EXPECT_EQ(list->SetItemData(1, 42), 1);
    EXPECT_EQ(list->SetItemData(2, wide), 1);
    EXPECT_EQ(list->SetItemData(3, 43), 1);
    EXPECT_EQ(list->GetItemData(2), wide);

    RemovalLog log(*list);
    EXPECT_EQ(list->DeleteItem(1), 1);
    EXPECT_EQ(list->DeleteItem(1), 1);   // the wide one, now row 1
    EXPECT_EQ(log.data, (std::vector<quintptr>{42, wide}));
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("row 3"));
    EXPECT_EQ(list->GetItemData(1), 43u);

    // Rows that do not exist, or were put in by the table's own operations, are left alone.
    list->insertRow(2);
    auto* plain = new QTableWidgetItem(QStringLiteral("plain"));
    plain->setData(Qt::UserRole, QVariant::fromValue<quintptr>(99));
    list->setItem(2, 0, plain);
    EXPECT_EQ(list->DeleteItem(3), 0);
    EXPECT_EQ(list->DeleteItem(-1), 0);
    EXPECT_EQ(list->DeleteItem(2), 0);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(log.data.size(), 2u);

    // Closing the list deletes its rows the same way.
    list.reset();
    EXPECT_EQ(log.data, (std::vector<quintptr>{42, wide, 0, 43, 99}));
}

TEST(ListCtrlEx, DeleteAllItemsEmptiesAnyList)
{
    CListCtrlEx list;
    list.InsertColumn(0, QStringLiteral("Name"));
    // Rows of the table's own operations only, one without any item.
    list.setRowCount(3);
    list.setItem(0, 0, new QTableWidgetItem(QStringLiteral("plain 0")));
    list.setItem(2, 0, new QTableWidgetItem(QStringLiteral("plain 2")));
    RemovalLog log(list);
    EXPECT_EQ(list.DeleteAllItems(), 1);
    EXPECT_EQ(list.GetItemCount(), 0);

    // Mixed rows.
    list.InsertItem(0, QStringLiteral("a"));
    list.SetItemData(0, 5);
    list.insertRow(1);
    list.InsertItem(2, QStringLiteral("c"));
    list.SetItemData(2, 6);
    log.data.clear();
    EXPECT_EQ(list.DeleteAllItems(), 1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(log.data, (std::vector<quintptr>{5, 0, 6}));
    EXPECT_EQ(list.DeleteAllItems(), 1);
}

TEST(ListCtrlEx, HeaderClickSortsRowsWithTheirRecords)
{
    CListCtrlEx list;
    list.InsertColumn(0, QStringLiteral("Name"), 80);
    list.InsertColumn(1, QStringLiteral("Depth"), 80);
    const char* names[] = {"Bravo", "Alpha", "Charlie"};
    const char* depths[] = {"2", "3", "1"};
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, QString::fromLatin1(names[row]));
        list.SetItemText(row, 1, QString::fromLatin1(depths[row]));
        list.SetItemData(row, static_cast<quintptr>(100 + row));
        list.SetCellColor(row, 1, static_cast<COLORREF>(row));
    }
    list.resize(200, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.SetItemSelected(1, true);   // Alpha

    QHeaderView* header = list.horizontalHeader();
    auto clickHeading = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    struct Step {
        int column;
        const char* order[3];
    };
    const Step steps[] = {
        {0, {"Alpha", "Bravo", "Charlie"}},
        {0, {"Charlie", "Bravo", "Alpha"}},   // the same heading again reverses
        {1, {"Charlie", "Bravo", "Alpha"}},   // depths 1, 2, 3
        {1, {"Alpha", "Bravo", "Charlie"}},
    };
    for (const Step& step : steps) {
        clickHeading(step.column);
        for (int row = 0; row < 3; ++row) {
            const QString name = list.GetItemText(row, 0);
            EXPECT_EQ(name, QString::fromLatin1(step.order[row])) << "column " << step.column;
            const int original = name == QStringLiteral("Bravo") ? 0 : name == QStringLiteral("Alpha") ? 1 : 2;
            EXPECT_EQ(list.GetItemData(row), static_cast<quintptr>(100 + original));
            EXPECT_EQ(list.GetCellColor(row, 1), static_cast<COLORREF>(original));
            EXPECT_EQ(list.IsItemSelected(row), original == 1);
        }
    }
    EXPECT_EQ(list.GetSelectedCount(), 1);
    bvtest::SaveScreen(&list, QStringLiteral("ListCtrlEx_sorted"));
}

TEST(ListCtrlEx, SwatchesAndTextColoursByPixels)
{
    // Three columns of 60, 50 and 40 pixels, rows of 20 pixels, a known highlight colour.
    const QColor highlight(0, 120, 215);
    const QColor white(255, 255, 255);
    CListCtrlEx list;
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, white);
    list.setPalette(palette);
    const int widths[] = {60, 50, 40};
    for (int column = 0; column < 3; ++column) {
        list.InsertColumn(column, QStringLiteral("C%1").arg(column), widths[column]);
    }
    list.verticalHeader()->setMinimumSectionSize(1);
    list.verticalHeader()->setDefaultSectionSize(20);
    QFont font = list.font();
    font.setPixelSize(13);
    list.setFont(font);
    for (int row = 0; row < 4; ++row) {
        list.InsertItem(row, QStringLiteral("HHHH"));
        list.SetItemText(row, 1, QStringLiteral("HHH"));
    }
    // Row 0: a green swatch framed in red in column 1, red text in column 0.
    list.SetCellDrawMode(0, 1, CListCtrlEx::DrawModeSwatch);
    list.SetCellColor(0, 1, 0x00FF00);
    list.SetCellTextColor(0, 1, 0x0000FF);
    list.SetCellTextColor(0, 0, 0x0000FF);
    // Row 1, selected: a swatch of the default colour (blue) in column 2.
    list.SetCellDrawMode(1, 2, CListCtrlEx::DrawModeSwatch);
    // Row 2: a swatch in the first column.
    list.SetCellDrawMode(2, 0, CListCtrlEx::DrawModeSwatch);
    list.SetCellColor(2, 0, 0x00FFFF);
    // Row 3, selected: a first-column swatch.
    list.SetCellDrawMode(3, 0, CListCtrlEx::DrawModeSwatch);
    list.SetCellColor(3, 0, 0x808080);
    // Draw mode 2 is text.
    list.SetCellDrawMode(3, 1, 2);
    list.resize(220, 160);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The current cell (which a focused list frames) is one that draws no text.
    list.setCurrentCell(2, 0, QItemSelectionModel::NoUpdate);
    list.SetItemSelected(1, true);
    list.SetItemSelected(3, true);

    const QImage image = bvtest::SaveScreen(&list, QStringLiteral("ListCtrlEx_swatches")).convertToFormat(QImage::Format_RGB32);
    const QPoint origin = list.viewport()->geometry().topLeft();
    auto pixel = [&](int x, int y) { return QColor(image.pixel(origin + QPoint(x, y))); };

    struct Swatch {
        int row;
        int column;
        bool selected;
        QColor fill;
        QColor frame;
    };
    const Swatch swatches[] = {
        {0, 1, false, QColor(0, 255, 0), QColor(255, 0, 0)},
        {1, 2, true, QColor(0, 0, 255), QColor(0, 0, 0)},
        {2, 0, false, QColor(255, 255, 0), QColor(0, 0, 0)},
        {3, 0, true, QColor(128, 128, 128), QColor(0, 0, 0)},
    };
    for (const Swatch& s : swatches) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " column " << s.column);
        int left = 0;
        for (int column = 0; column < s.column; ++column) {
            left += widths[column];
        }
        const int top = s.row * 20;
        const int right = left + widths[s.column];   // exclusive
        const int bottom = top + 20;
        const QColor margin = s.selected ? highlight : white;
        // Margin: two pixels left, top and right, three at the bottom.
        for (const QPoint p : {QPoint(left, top), QPoint(left + 1, top + 10), QPoint(right - 1, top + 1),
                               QPoint(right - 2, bottom - 1), QPoint(left + 20, bottom - 3),
                               QPoint(left + 20, top + 1)}) {
            EXPECT_EQ(pixel(p.x(), p.y()), margin) << p.x() << "," << p.y();
        }
        // One-pixel frame around the swatch: x from left + 2 to right - 3, y from top + 2 to
        // bottom - 4.
        for (const QPoint p : {QPoint(left + 2, top + 2), QPoint(right - 3, top + 2),
                               QPoint(left + 2, bottom - 4), QPoint(right - 3, bottom - 4),
                               QPoint(left + 10, top + 2), QPoint(left + 10, bottom - 4),
                               QPoint(left + 2, top + 9), QPoint(right - 3, top + 9)}) {
            EXPECT_EQ(pixel(p.x(), p.y()), s.frame) << p.x() << "," << p.y();
        }
        // The fill inside the frame.
        for (const QPoint p : {QPoint(left + 3, top + 3), QPoint(right - 4, bottom - 5),
                               QPoint((left + right) / 2, top + 9)}) {
            EXPECT_EQ(pixel(p.x(), p.y()), s.fill) << p.x() << "," << p.y();
        }
    }

    // Text cells of unselected rows: white behind, text in the cell's colour. Text pixels are
    // blends of the text colour and white, so red text has full red and equal green and blue.
    struct TextCell {
        int row;
        int column;
        QColor colour;
    };
    const TextCell texts[] = {{0, 0, QColor(255, 0, 0)}, {2, 1, QColor(0, 0, 0)}};
    for (const TextCell& t : texts) {
        SCOPED_TRACE(testing::Message() << "text row " << t.row << " column " << t.column);
        int left = 0;
        for (int column = 0; column < t.column; ++column) {
            left += widths[column];
        }
        const int top = t.row * 20;
        EXPECT_EQ(pixel(left + 1, top + 1), white);
        int inked = 0;
        for (int y = top; y < top + 20; ++y) {
            for (int x = left; x < left + widths[t.column]; ++x) {
                const QColor c = pixel(x, y);
                if (c == white) {
                    continue;
                }
                // How far the pixel is from white, towards the text colour.
                const double a = (255.0 - c.green()) / (255.0 - 0.0);
                const QColor blend(qRound(255 - a * (255 - t.colour.red())),
                                   qRound(255 - a * (255 - t.colour.green())),
                                   qRound(255 - a * (255 - t.colour.blue())));
                EXPECT_LE(std::abs(c.red() - blend.red()), 2) << x << "," << y;
                EXPECT_LE(std::abs(c.blue() - blend.blue()), 2) << x << "," << y;
                if (a > 0.5) {
                    ++inked;
                }
            }
        }
        EXPECT_GT(inked, 10);
    }
}
