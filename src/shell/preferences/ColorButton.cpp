/*
 * Implements a push button whose icon is a swatch of its current colour and whose menu offers a
 * fixed palette and a custom choice. Both ways of choosing end in SetColor, which stores the value
 * and redraws the face.
 */
#include "shell/preferences/ColorButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Red in the low byte.
const COLORREF kPalette[] = {
    0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
    0x0000FF, 0x0080FF, 0x00FFFF, 0x008000, 0x00FF00,
    0x808000, 0xFFFF00, 0x800000, 0xFF0000, 0x800080,
    0xFF00FF, 0x004080, 0x408080, 0x804000, 0xFF8080,
};

QIcon Swatch(COLORREF color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(CColorButton::ToQColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::darkGray);
    // The outline drawn by drawRect reaches one pixel beyond the given width and height, so 16
    // becomes 15 to keep the border inside the pixmap.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

} // namespace

CColorButton::CColorButton(QWidget* parent)
    : QPushButton(parent)
{
    m_menu = new QMenu(this);
    auto* grid = new QWidget(m_menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    int i = 0;
    for (COLORREF c : kPalette) {
        auto* b = new QToolButton(grid);
        b->setObjectName(QStringLiteral("Palette%1").arg(i));
        b->setIcon(Swatch(c, QSize(16, 16)));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, c]() {
            SetColor(c);
            // A click on a widget embedded in a menu does not close the menu by itself.
            m_menu->close();
        });
        // Five swatches to a row: index 7 lands in row 1, column 2.
        layout->addWidget(b, i / 5, i % 5);
        ++i;
    }
    auto* gridAction = new QWidgetAction(m_menu);
    gridAction->setDefaultWidget(grid);
    m_menu->addAction(gridAction);
    m_menu->addSeparator();
    QAction* custom = m_menu->addAction(QStringLiteral("Custom..."));
    custom->setObjectName(QStringLiteral("Custom"));
    connect(custom, &QAction::triggered, this, [this]() { OnCustom(); });
    setMenu(m_menu);
    setMinimumWidth(70);
    UpdateFace();
}

QColor CColorButton::ToQColor(COLORREF color)
{
    // For example, 0x0080FF gives red 255, green 128 and blue 0; FromQColor is the inverse and
    // drops alpha.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

COLORREF CColorButton::FromQColor(const QColor& color)
{
    return static_cast<COLORREF>(color.red()) | (static_cast<COLORREF>(color.green()) << 8) |
           (static_cast<COLORREF>(color.blue()) << 16);
}

void CColorButton::SetColor(COLORREF color)
{
    // Drops the top byte, so Color() stays within 24 bits.
    m_color = color & 0xFFFFFF;
    UpdateFace();
}

void CColorButton::UpdateFace()
{
    setIcon(Swatch(m_color, QSize(36, 12)));
    setIconSize(QSize(36, 12));
}

void CColorButton::OnCustom()
{
    QColor chosen = ToQColor(m_color);
    bool ok = false;
    if (customDialog) {
        ok = customDialog(chosen);
    } else {
        const QColor c = QColorDialog::getColor(chosen, window(), QStringLiteral("Colors"));
        // A cancelled dialog returns an invalid colour; the button then keeps its old one.
        ok = c.isValid();
        chosen = c;
    }
    if (ok)
        SetColor(FromQColor(chosen));
}
