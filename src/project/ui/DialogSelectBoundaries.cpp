#include "project/ui/DialogSelectBoundaries.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "project/Areas.h"

CDialogSelectBoundaries::CDialogSelectBoundaries(CAreas* areas, QWidget* parent) : QDialog(parent), m_areas(areas)
{
    setObjectName(QStringLiteral("CDialogSelectBoundaries"));
    setWindowTitle(QStringLiteral("Select Boundaries"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("boundaries"));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CDialogSelectBoundaries::showEvent(QShowEvent* event)
{
    if (m_list->count() == 0 && m_areas) {
        QStringList ticked;
        for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ticked.append(name.trimmed());
        for (int i = 0; i < m_areas->GetCount(); ++i) {
            const CArea* area = m_areas->GetAt(i);
            auto* item = new QListWidgetItem(area->name, m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked.contains(area->name) ? Qt::Checked : Qt::Unchecked);
        }
    }
    QDialog::showEvent(event);
}

void CDialogSelectBoundaries::accept()
{
    names.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            names += m_list->item(i)->text() + QLatin1Char(';');
    QDialog::accept();
}
