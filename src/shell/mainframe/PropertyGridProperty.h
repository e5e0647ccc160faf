#pragma once
// A row of the navigation data pane's grid. A group row shows its name only; a value row draws its
// value in dark green while its colour switch is on and in dark red otherwise, and the pane's
// depth and elevation rows (item numbers 8 to 11, and 64, 65 and 89) draw it in "Arial Black" four
// points larger than the pane's font.
#include <QTreeWidgetItem>

class CPropertyGridProperty : public QTreeWidgetItem {
public:
    // A group row.
    explicit CPropertyGridProperty(const QString& name);
    // A value row; fontSize is the pane's font size in tenths of a point.
    CPropertyGridProperty(const QString& name, const QVariant& value, int fontSize);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    // The pane's item number (the grid item's data word).
    int ItemData() const;
    void SetItemData(int number);
    bool ColorSwitch() const { return m_colorSwitch; }
    void SetColorSwitch(bool on) { m_colorSwitch = on; }
    int FontSize() const { return m_fontSize; }

    // The large font of a value row, or nothing for rows drawn in the grid's font.
    bool HasLargeFont() const;
    QFont LargeFont() const;

    static QColor FreshColor() { return QColor(0, 127, 0); }
    static QColor StaleColor() { return QColor(127, 0, 0); }

private:
    int m_fontSize = 0;
    bool m_colorSwitch = true;
    bool m_group = false;
};
