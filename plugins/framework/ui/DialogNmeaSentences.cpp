/*
 * Shows the sentence table as a checkable list and turns the ticks back into a bit mask. The
 * constructor ticks the rows whose bit is in the initial mask and stores each bit in its list
 * item; the two select buttons change nothing but the ticks. OK recomputes the public mask from
 * the ticks, while Cancel leaves it as it was passed in.
 */
#include "framework/ui/DialogNmeaSentences.h"

#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

CDialogNmeaSentences::CDialogNmeaSentences(std::uint32_t initial, std::span<const NmeaSentenceRow> rows, QWidget* parent)
    : QDialog(parent), mask(initial)
{
    setWindowTitle(QStringLiteral("NMEA0183 Sentences"));
    setModal(true);
    const QFontMetrics metrics(font());
    // A dialog unit is a quarter of the average letter width and an eighth of the font height.
    // With cx 8 and cy 16, the 309 by 247 units become 618 by 494 pixels; adding 0.5 rounds to the
    // nearest pixel.
    const double cx = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double cy = metrics.height();
    auto rect = [&](int x, int y, int w, int h) {
        return QRect(int(x * cx / 4 + 0.5), int(y * cy / 8 + 0.5), int(w * cx / 4 + 0.5), int(h * cy / 8 + 0.5));
    };
    const QRect whole = rect(0, 0, 309, 247);
    setFixedSize(whole.size());
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("sentenceList"));
    list->setGeometry(rect(7, 7, 295, 210));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAlternatingRowColors(false);
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #c0c0c0; }"));
    for (const NmeaSentenceRow& row : rows) {
        auto* item = new QTreeWidgetItem(list, {QString::fromLatin1(row.code), QString::fromLatin1(row.description)});
        // accept() reads the bit from here, so the row table need not outlive the constructor.
        item->setData(0, Qt::UserRole, static_cast<uint>(row.bit));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, (mask & row.bit) ? Qt::Checked : Qt::Unchecked);
    }
    selectAll = new QPushButton(QStringLiteral("Select All"), this);
    selectAll->setGeometry(rect(7, 224, 70, 16));
    selectNone = new QPushButton(QStringLiteral("Select None"), this);
    selectNone->setGeometry(rect(82, 224, 70, 16));
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(rect(172, 224, 62, 16));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(rect(240, 224, 62, 16));
    auto setAll = [this](Qt::CheckState state) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, state);
    };
    connect(selectAll, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
    connect(selectNone, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDialogNmeaSentences::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps room for a vertical scroll bar, then splits the rest one to three: 400 pixels give 100
    // and 300.
    const int width = list->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    list->setColumnWidth(0, width / 4);
    list->setColumnWidth(1, width * 3 / 4);
}

void CDialogNmeaSentences::accept()
{
    // Adding equals or-ing as long as the rows have distinct bits: checked bits 1 and 4 give 5. A
    // bit of the initial mask that has no row is dropped here.
    std::uint32_t sum = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            sum += item->data(0, Qt::UserRole).toUInt();
    }
    mask = sum;
    QDialog::accept();
}
