/*
 * Tree rows whose value cell works out its look on demand. data() answers the colour, font and
 * fresh roles of column 1 from the row's own fields, while setData() turns the fresh role into the
 * colour switch. The item number is kept in column 0 under a custom role and decides which value
 * rows get the large font.
 */
#include "shell/mainframe/PropertyGridProperty.h"

#include <QFont>

#include "acquisition/ui/ViewData.h"

CPropertyGridProperty::CPropertyGridProperty(const QString& name) : QTreeWidgetItem(QStringList{name}), m_group(true)
{
}

CPropertyGridProperty::CPropertyGridProperty(const QString& name, const QVariant& value, int fontSize)
    : QTreeWidgetItem(QStringList{name, value.toString()}), m_fontSize(fontSize)
{
}

int CPropertyGridProperty::ItemData() const
{
    return QTreeWidgetItem::data(0, DATAVIEW_ITEM_ROLE).toInt();
}

void CPropertyGridProperty::SetItemData(int number)
{
    QTreeWidgetItem::setData(0, DATAVIEW_ITEM_ROLE, number);
}

bool CPropertyGridProperty::HasLargeFont() const
{
    if (m_group)
        return false;
    const int id = ItemData();
    return (id >= 8 && id <= 11) || id == 64 || id == 65 || id == 89;
}

QFont CPropertyGridProperty::LargeFont() const
{
    QFont font(QStringLiteral("Arial Black"));
    // The stored size is in tenths of a point: 90 gives (90 + 40) / 10.0 = 13 points.
    font.setPointSizeF((m_fontSize + 40) / 10.0);
    // The face is a heavy one; where Qt substitutes another family the weight keeps the look.
    font.setWeight(QFont::Black);
    return font;
}

QVariant CPropertyGridProperty::data(int column, int role) const
{
    if (column == 1 && !m_group) {
        if (role == Qt::ForegroundRole)
            return m_colorSwitch ? FreshColor() : StaleColor();
        if (role == Qt::FontRole && HasLargeFont())
            return LargeFont();
        if (role == DATAVIEW_FRESH_ROLE)
            return m_colorSwitch;
    }
    return QTreeWidgetItem::data(column, role);
}

void CPropertyGridProperty::setData(int column, int role, const QVariant& value)
{
    if (column == 1 && role == DATAVIEW_FRESH_ROLE) {
        // Notifies the view only on a real change; the role never reaches the base item's storage.
        if (m_colorSwitch != value.toBool()) {
            m_colorSwitch = value.toBool();
            emitDataChanged();
        }
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}
