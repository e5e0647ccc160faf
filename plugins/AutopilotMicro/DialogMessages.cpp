/*
 * Shows the messages that can be decoded as a list with check boxes and turns the ticks into a
 * comma-separated list of ids. The caller sets selection and calls exec, which rebuilds the rows
 * from it through Fill. CheckAll and the user's clicks change only the rows; accept writes the
 * ticked ids back to selection, so after Cancel it still holds the caller's text.
 */
#include "AutopilotMicro/DialogMessages.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AutopilotMicro/MavlinkAutopilot.h"

CDialogMessages::CDialogMessages(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Decoded Messages"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Select Messages"), this);
    auto* groupLayout = new QVBoxLayout(group);
    list = new QTreeWidget(group);
    list->setObjectName(QStringLiteral("messageList"));
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Message Id"), QStringLiteral("Message")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAlternatingRowColors(false);
    // A tree widget has no grid of its own, so the style draws a line at the right and bottom of
    // each cell.
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #c0c0c0; border-bottom: 1px solid #c0c0c0; }"));
    list->setMinimumSize(360, 140);
    groupLayout->addWidget(list);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Select &All"), this);
    all->setObjectName(QStringLiteral("selectAll"));
    auto* none = new QPushButton(QStringLiteral("Select &None"), this);
    none->setObjectName(QStringLiteral("selectNone"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(box);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(box, &QDialogButtonBox::accepted, this, &CDialogMessages::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDialogMessages::reject);
}

// Built at the first call and kept for the life of the program, so the returned reference stays
// valid. Its order is the order of the rows and also of the ids that accept writes.
const std::vector<std::pair<std::uint16_t, QString>>& CDialogMessages::Messages()
{
    static const std::vector<std::pair<std::uint16_t, QString>> messages = {
        {24, QStringLiteral("MAVLINK_MSG_ID_GPS_RAW_INT")},
        {30, QStringLiteral("MAVLINK_MSG_ID_ATTITUDE")},
        {31, QStringLiteral("MAVLINK_MSG_ID_ATTITUDE_QUATERNION")},
        {33, QStringLiteral("MAVLINK_MSG_ID_GLOBAL_POSITION_INT")},
    };
    return messages;
}

void CDialogMessages::Fill()
{
    // Removes the rows of an earlier run; without it a second exec would list each message twice.
    list->clear();
    for (const auto& [id, name] : Messages()) {
        auto* item = new QTreeWidgetItem(list, {QString::asprintf("%d", int{id}), name});
        // The id is kept as a number beside the visible text, so that matching and saving need not
        // parse the column.
        item->setData(0, Qt::UserRole, int{id});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Ids with no row are passed over, and OK then drops them: "24,99" ticks only 24 and is saved
    // as "24". Duplicate ids just tick the same row again.
    for (std::uint16_t id : bvmavlink::ParseMessageList(selection.toStdString()))
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // A quarter and three quarters of the width left beside a vertical scroll bar.
    const int usable = list->width() - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 5;
    // Integer division: 402 usable pixels give columns of 100 and 301.
    list->setColumnWidth(0, usable / 4);
    list->setColumnWidth(1, usable * 3 / 4);
}

// The size is settled first because Fill derives the column widths from the list's width.
// Refilling at each run also discards ticks left over from a cancelled one.
int CDialogMessages::exec()
{
    adjustSize();
    Fill();
    return QDialog::exec();
}

void CDialogMessages::CheckAll(bool checked)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Ticks on 24 and 31 first give "24,31,", and the loop below then removes the trailing comma. With
// nothing ticked, selection becomes empty.
void CDialogMessages::accept()
{
    QString text;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            text += QString::asprintf("%u,", item->data(0, Qt::UserRole).toUInt());
    }
    while (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    selection = text;
    QDialog::accept();
}
