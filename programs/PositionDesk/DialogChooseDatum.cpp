/*
 * Fills a list with datums, narrows it while text is typed, and keeps the id of the row that was
 * chosen. Each row shows "name (id)" and carries the bare id in Qt::UserRole, so the filter
 * matches the shown text while OnOK reads the id. ApplyFilter moves the current row to the first
 * match when the old one is hidden, so OK can take a result without a click.
 */
#include "PositionDesk/DialogChooseDatum.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDialogChooseDatum::CDialogChooseDatum(const std::vector<std::pair<std::int32_t, QString>>& datums,
                                       std::int32_t current, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Map Datum"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Search:"), this));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("datums"));
    m_list->setMinimumSize(380, 320);
    for (const auto& [id, name] : datums) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(name).arg(id), m_list);
        item->setData(Qt::UserRole, id);
        // An id that is not in the list leaves no row chosen here.
        if (id == current)
            m_list->setCurrentItem(item);
    }
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogChooseDatum::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CDialogChooseDatum::OnOK);
    connect(m_filter, &QLineEdit::textChanged, this, &CDialogChooseDatum::ApplyFilter);
}

void CDialogChooseDatum::ApplyFilter(const QString& text)
{
    QListWidgetItem* firstShown = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    QListWidgetItem* current = m_list->currentItem();
    // When no row matches, setCurrentItem gets null, which leaves nothing current and makes OnOK
    // return early. A current row that still matches is left alone.
    if (!current || current->isHidden())
        m_list->setCurrentItem(firstShown);
}

void CDialogChooseDatum::OnOK()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return;   // nothing chosen: the dialog stays open
    m_selected = item->data(Qt::UserRole).toInt();
    accept();
}
