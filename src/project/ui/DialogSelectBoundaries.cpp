/*
 * Converts a list of boundary names into check marks and back. The rows are built when the dialog
 * is first shown and not in the constructor, because the caller sets the names in between. Each
 * row carries the address of its area, through which the buttons and OK reach the area's data. The
 * selection buttons change check marks only; the names are rewritten in accept alone.
 */
#include "project/ui/DialogSelectBoundaries.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/ui/DialogImages.h"
#include "project/Areas.h"

namespace {

// The address is kept as a quintptr, the same type that showEvent stores. The row does not own the
// area, so areas must not be deleted while the dialog is in use. A row without data yields null,
// which the callers test for.
CArea* SelectBoundariesAreaOf(const QListWidgetItem* item)
{
    return reinterpret_cast<CArea*>(item->data(Qt::UserRole).value<quintptr>());
}

} // namespace

CDialogSelectBoundaries::CDialogSelectBoundaries(CAreas* areas, QWidget* parent, CConfiguration* configuration)
    : QDialog(parent), m_areas(areas)
{
    setObjectName(QStringLiteral("CDialogSelectBoundaries"));
    setWindowTitle(QStringLiteral("Select Boundaries"));
    if (configuration) {
        CGlobalSettings globals;
        configuration->GetGlobals(globals);
        // Only the value 1 shows the descriptions; every other value hides them.
        m_descriptions = globals.projectViewComments == 1;
    }
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("1637"));
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    // Each call appends to the row, so the calls below give the order from left to right.
    // Auto-default is off so that Enter goes to OK even when one of these buttons has the focus.
    auto button = [this, row](int id, int image, const char* text, void (CDialogSelectBoundaries::*slot)()) {
        auto* b = new QPushButton(DialogButtonImage(image), QString::fromLatin1(text));
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button(1097, 341, "Select All", &CDialogSelectBoundaries::SelectAll);
    button(1080, 342, "Select None", &CDialogSelectBoundaries::SelectNone);
    button(1174, 509, "Select Visible", &CDialogSelectBoundaries::SelectVisible);
    row->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    // The buttons were created without a parent; adding their row to the dialog's layout makes the
    // dialog their parent and owner.
    layout->addLayout(row);
}

void CDialogSelectBoundaries::showEvent(QShowEvent* event)
{
    // A list that already has rows is left alone, so showing the dialog again keeps the ticks the
    // user has set.
    if (m_list->count() == 0 && m_areas) {
        // Skipping empty parts absorbs the closing separator: "North;South;" gives two names and
        // not a third, empty one.
        const QStringList ticked = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < m_areas->GetCount(); ++i) {
            CArea* area = m_areas->GetAt(i);
            QString text = area->name;
            // The row text may now read "North (quay wall)", so it can't serve as the name; accept
            // takes the name from the area instead.
            if (!area->description.isEmpty() && m_descriptions)
                text += QStringLiteral(" (%1)").arg(area->description);
            auto* item = new QListWidgetItem(
                style()->standardIcon(area->active ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon), text, m_list);
            item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(area)));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Two areas with the same name are both ticked, and accept then writes that name
            // twice.
            item->setCheckState(ticked.contains(area->name, Qt::CaseSensitive) ? Qt::Checked : Qt::Unchecked);
        }
    }
    QDialog::showEvent(event);
}

void CDialogSelectBoundaries::SelectAll()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Checked);
}

void CDialogSelectBoundaries::SelectNone()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Unchecked);
}

// Replaces the selection and does not add to it: a ticked boundary that is not visible loses its
// tick.
void CDialogSelectBoundaries::SelectVisible()
{
    for (int i = 0; i < m_list->count(); ++i) {
        const CArea* area = SelectBoundariesAreaOf(m_list->item(i));
        m_list->item(i)->setCheckState(area && area->visible ? Qt::Checked : Qt::Unchecked);
    }
}

// The OK button is connected to QDialog::accept, which is virtual, so the click arrives here. The
// names must be complete before the base call, since that ends the dialog. They follow the list
// order: ticking the first and third of A, B and C gives "A;C;".
void CDialogSelectBoundaries::accept()
{
    names.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            if (const CArea* area = SelectBoundariesAreaOf(m_list->item(i)))
                names += area->name + QLatin1Char(';');
    QDialog::accept();
}
