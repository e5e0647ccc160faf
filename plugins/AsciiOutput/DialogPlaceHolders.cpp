/*
 * Shows the table kAsciiPlaceholders as a read-only list and hands back the name in the chosen
 * row. The OK button and a double click both go through accept, which stores the name in
 * placeholder before closing; the caller reads it after exec returns Accepted. The column widths
 * are worked out again at each resize.
 */
#include "AsciiOutput/DialogPlaceHolders.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "AsciiOutput/AsciiFormatter.h"
#include "AsciiOutput/DialogFormat.h"

CDialogPlaceHolders::CDialogPlaceHolders(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Placeholder"));
    setModal(true);
    resize(520, 360);
    list = new QTableWidget(kAsciiPlaceholderCount, 2, this);
    list->setObjectName(QString::number(IDC_LIST));
    list->setHorizontalHeaderLabels({QStringLiteral("Placeholder"), QStringLiteral("Description")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->horizontalHeader()->setStretchLastSection(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The table widget takes ownership of the items. Rows follow the order of kAsciiPlaceholders.
    for (int row = 0; row < kAsciiPlaceholderCount; ++row) {
        list->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(kAsciiPlaceholders[row].name)));
        list->setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(kAsciiPlaceholders[row].description)));
    }
    // Starts with neither a selected row nor a current cell, so a placeholder is returned only
    // after the user has picked one.
    list->clearSelection();
    list->setCurrentItem(nullptr);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setIcon(AsciiButtonPicture(AsciiPicture::Ok));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setIcon(AsciiButtonPicture(AsciiPicture::Cancel));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CDialogPlaceHolders::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialogPlaceHolders::reject);
    connect(list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { accept(); });
}

void CDialogPlaceHolders::SizeColumns()
{
    // 30 % and 70 % of the list's width less a vertical scroll bar.
    const int width = list->width() - list->verticalScrollBar()->sizeHint().width() - 2 * list->frameWidth();
    // Integer arithmetic rounds down: a width of 405 gives columns of 121 and 283.
    list->setColumnWidth(0, width * 30 / 100);
    list->setColumnWidth(1, width * 70 / 100);
}

// The columns do not stretch by themselves, so they are recomputed here. A resize event also comes
// before the dialog is first shown, which gives the columns their starting widths.
void CDialogPlaceHolders::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    SizeColumns();
}

void CDialogPlaceHolders::accept()
{
    // With whole rows selected this holds both cells of the row. The name is therefore taken from
    // column 0 of that row, whichever cell was clicked.
    const QList<QTableWidgetItem*> chosen = list->selectedItems();
    if (chosen.isEmpty())
        return;
    placeholder = list->item(chosen.first()->row(), 0)->text();
    QDialog::accept();
}
