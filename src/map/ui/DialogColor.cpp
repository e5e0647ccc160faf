/*
 * Lets the user edit the two depth limits and the colour of one range. The constructor copies the
 * range into the widgets, the colour menu changes only the dialog's own copy, and accept writes
 * everything back, so cancelling leaves the range as it was. The range belongs to the caller and
 * must outlive the dialog; without one the dialog still works but stores nothing.
 */
#include "map/ui/DialogColor.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "map/ColorSet.h"

using namespace dlgtext;

CDialogColor::CDialogColor(CColorRange* range, QWidget* parent) : QDialog(parent), m_range(range)
{
    setWindowTitle(QStringLiteral("Edit Color Range"));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Color Range"));
    auto* grid = new QGridLayout(group);
    m_lower = Named(new QLineEdit, 1077);
    m_upper = Named(new QLineEdit, 1078);
    m_color = Named(new QPushButton, 1178);
    grid->addWidget(new QLabel(QStringLiteral("Lower Depth:")), 0, 0);
    grid->addWidget(m_lower, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Upper Depth:")), 1, 0);
    grid->addWidget(m_upper, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Select Color:")), 2, 0);
    grid->addWidget(m_color, 2, 1);
    top->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The picker: a swatch button whose menu offers "Custom..." for the full colour chooser.
    auto* menu = new QMenu(m_color);
    QAction* custom = menu->addAction(QStringLiteral("Custom..."));
    custom->setObjectName(QStringLiteral("Custom"));
    connect(custom, &QAction::triggered, this, &CDialogColor::ChooseColor);
    m_color->setMenu(menu);

    // Gives the button a black swatch even when there is no range. It needs the button created
    // above.
    SetColor(0);
    if (m_range) {
        m_lower->setText(Format("%3.2lf", m_range->lower));
        m_upper->setText(Format("%3.2lf", m_range->upper));
        SetColor(m_range->colour);
    }
}

void CDialogColor::SetColor(uint32_t colour)
{
    // Red is in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue 255.
    // Higher bits are dropped, so they are not written back either.
    m_colour = colour & 0xFFFFFF;
    QPixmap swatch(40, 14);
    swatch.fill(QColor(m_colour & 0xFF, (m_colour >> 8) & 0xFF, (m_colour >> 16) & 0xFF));
    m_color->setIcon(QIcon(swatch));
    m_color->setIconSize(swatch.size());
}

void CDialogColor::ChooseColor()
{
    const QColor start(m_colour & 0xFF, (m_colour >> 8) & 0xFF, (m_colour >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("Colors"));
    // Cancelling the chooser returns an invalid colour, and the current one then stays.
    if (chosen.isValid())
        SetColor(static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
                 (static_cast<uint32_t>(chosen.blue()) << 16));
}

void CDialogColor::accept()
{
    // Stored before the base class closes the dialog, so the caller finds the new values as soon
    // as the dialog reports acceptance.
    if (m_range) {
        m_range->lower = ReadDouble(m_lower->text());
        m_range->upper = ReadDouble(m_upper->text());
        m_range->colour = m_colour;
    }
    QDialog::accept();
}
