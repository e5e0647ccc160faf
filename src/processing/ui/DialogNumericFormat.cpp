/*
 * Offers locales to choose a number format from, each shown with a sample number. The constructor
 * fills the list once; showEvent then selects the row matching localeName, and accept copies the
 * chosen row back into it. The caller therefore sets localeName before showing the dialog.
 */
#include "processing/ui/DialogNumericFormat.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

CDialogNumericFormat::CDialogNumericFormat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogNumericFormat"));
    setWindowTitle(QStringLiteral("Numeric Format"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("locales"));
    QStringList names;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() == QLocale::C)
            continue;
        // "de_DE" shown and stored as "de-DE".
        const QString name = locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
        // Locales that differ only in script share one name, since QLocale leaves the script out,
        // so repeats are dropped here.
        if (!name.contains(QLatin1Char('-')) || names.contains(name))
            continue;
        names.append(name);
    }
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QLocale locale(name);
        // The sample shows both separators and the sign: de-DE gives -1.234,50 where en-US gives
        // -1,234.50.
        auto* item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(name, locale.toString(-1234.5, 'f', 2)));
        // The plain name is kept apart from the display text, so selecting and accepting never
        // have to parse the sample.
        item->setData(Qt::UserRole, name);
        m_list->addItem(item);
    }
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(buttons);
}

void CDialogNumericFormat::showEvent(QShowEvent* event)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == localeName)
            m_list->setCurrentRow(i);
    QDialog::showEvent(event);
}

void CDialogNumericFormat::accept()
{
    // With no current row, localeName keeps the value the caller gave it.
    if (QListWidgetItem* item = m_list->currentItem())
        localeName = item->data(Qt::UserRole).toString();
    QDialog::accept();
}
