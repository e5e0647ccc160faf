/*
 * Turns a choice of angle and direction into one signed number, left in angle for the caller. The
 * constructor checks the 90 degree preset and the direction given by its right argument; accept
 * reads the buttons.
 */
#include "HullShaper/DialogRotate.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "HullShaper/DesignerText.h"
#include "HullShaper/DialogRows.h"

CDialogRotate::CDialogRotate(bool right, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rotate Design"));
    auto* rotation = new QGroupBox(QStringLiteral("Rotation"));
    auto* grid = new QGridLayout(rotation);
    const char* const texts[4] = {"Rotate 90 degrees", "Rotate 180 degrees", "Rotate 270 degrees", "Rotate"};
    const char* const ids[4] = {"1013", "1014", "1015", "1016"};
    // The group makes the four presets exclusive among themselves; the direction buttons sit in
    // another box and stay independent.
    auto* presets = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_presets[i] = new QRadioButton(QLatin1String(texts[i]));
        m_presets[i]->setObjectName(QLatin1String(ids[i]));
        presets->addButton(m_presets[i]);
        grid->addWidget(m_presets[i], i, 0);
    }
    m_angle = hullshaper::NamedEdit("1017");
    m_angle->setText(QStringLiteral("0.0"));
    // Row 3 is that of the free preset, so the edit and its label stand beside it.
    grid->addWidget(m_angle, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("degrees")), 3, 2);

    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* v = new QVBoxLayout(direction);
    m_right = new QRadioButton(QStringLiteral("Rotate Right (Clockwise)"));
    m_right->setObjectName(QStringLiteral("1021"));
    m_left = new QRadioButton(QStringLiteral("Rotate Left (Counter Clockwise)"));
    m_left->setObjectName(QStringLiteral("1022"));
    v->addWidget(m_right);
    v->addWidget(m_left);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rotation);
    layout->addWidget(direction);
    layout->addWidget(hullshaper::OkCancel(this));
    m_presets[0]->setChecked(true);
    (right ? m_right : m_left)->setChecked(true);
}

void CDialogRotate::accept()
{
    double a = 0.0;
    // The typed text counts only when the free preset is checked; with another preset it is
    // ignored.
    if (m_presets[3]->isChecked())
        a = hullshaper::TextToDouble(m_angle->text());
    else if (m_presets[2]->isChecked())
        a = 270.0;
    else if (m_presets[1]->isChecked())
        a = 180.0;
    else if (m_presets[0]->isChecked())
        a = 90.0;
    // Clockwise is negative: 270 to the right gives -270, and a typed -45 to the right gives 45.
    angle = m_right->isChecked() ? -a : a;
    QDialog::accept();
}
