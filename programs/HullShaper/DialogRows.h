#pragma once
// Rows shared by the designer's dialogs: an edit followed by the unit label, the OK and Cancel
// buttons.
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace hullshaper {

// The edit (named after its control id) and a unit label with its own id.
inline QWidget* UnitRow(QLineEdit* edit, const char* labelId, const QString& unit)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit);
    auto* label = new QLabel(unit);
    label->setObjectName(QLatin1String(labelId));
    h->addWidget(label);
    return row;
}

inline QLineEdit* NamedEdit(const char* id)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(id));
    return edit;
}

inline QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace hullshaper
