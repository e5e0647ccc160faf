/*
 * Builds the help label and the button row for dialogs, and settles which colour set of a list is
 * the current one.
 */
#include "map/ui/MapDialogHelpers.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "map/ColorSets.h"

namespace mapui {

QLabel* HelpLink(const QString& text, const QString& page, QWidget* parent)
{
    // The text is escaped because the label shows rich text; the page goes into the address as it
    // is. Filling both places in one arg call keeps a "%" sequence inside the page from being
    // taken for a place marker.
    auto* link = new QLabel(
        QStringLiteral("<a href=\"https://www.tervaloquine.com/manual/%1\">%2</a>").arg(page, text.toHtmlEscaped()),
        parent);
    link->setObjectName(QStringLiteral("1378"));
    link->setOpenExternalLinks(true);
    link->setWordWrap(true);
    return link;
}

QDialogButtonBox* OkCancel(QDialog* dialog, bool okOnly)
{
    auto* buttons = new QDialogButtonBox(okOnly ? QDialogButtonBox::Ok : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    // In a box without Cancel, button() returns null, so the name is set only when the button
    // exists.
    if (!okOnly)
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

CColorSet* CurrentSet(CColorSets* list)
{
    if (!list || list->GetCount() == 0)
        return nullptr;
    CColorSet* set = list->GetSelected();
    if (!set) {
        // The fallback is written back to the list, so asking for the current set can change the
        // list's selection.
        set = list->GetAt(0);
        list->Select(set);
    }
    return set;
}

} // namespace mapui
