/*
 * Records which groups of settings are to be reset; the reset itself does not happen here. The
 * table drives both the constructor and accept, its index tying a check box to its object name and
 * its profile value. OK writes all four flags and then asks for a restart if at least one box was
 * checked.
 */
#include "shell/dialogs/DialogFactorySettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Profile.h"
#include "shell/preferences/PageHelpers.h"

using bvplatform::CProfile;

namespace {

// The loops below and m_boxes rely on the four entries, so a new one has to be added in all these
// places.
const struct {
    const char* id;
    const char* text;
    const char* value;
} kResets[4] = {
    {"1633", "Reset Toolbar buttons (button order, text, sizes and visible buttons)", "ResetToolbarButtons"},
    {"1634", "Reset Docking Windows (project view, data view, statusbar  etc...)", "ResetDockingWindows"},
    {"1635", "Reset Configuration (devices, offsets, calibration, display options etc...)", "ResetConfiguration"},
    {"1796", "Reset geodesy database (geographic- and projected coordinate systems)", "ResetGeodesyData"},
};

} // namespace

CDialogFactorySettings::CDialogFactorySettings(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogFactorySettings"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Reset Factory Settings"));
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 4; ++i) {
        // The boxes start unchecked whatever the profile holds.
        m_boxes[i] = new QCheckBox(QLatin1String(kResets[i].text), this);
        m_boxes[i]->setObjectName(QLatin1String(kResets[i].id));
        layout->addWidget(m_boxes[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogFactorySettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(prefs::ManualLink(QStringLiteral("factory-settings"), QStringLiteral("1378"), this));
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
}

void CDialogFactorySettings::accept()
{
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const bool on = m_boxes[i]->isChecked();
        any = any || on;
        // Unchecked boxes are written as 0 too, so OK with nothing checked withdraws a request
        // stored earlier.
        CProfile::WriteInt(QStringLiteral("Preferences"), QLatin1String(kResets[i].value), on ? 1 : 0);
    }
    // Flushed before the message, because the user may restart as soon as it appears.
    CProfile::Flush();
    if (any)
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("In order to apply the factory settings for the selected item(s), please "
                                                "restart the software now !"));
    QDialog::accept();
}
