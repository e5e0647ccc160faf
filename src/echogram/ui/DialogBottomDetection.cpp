/*
 * Fills a small form with the last values from the user's profile, not from the settings object it
 * is given. That object is read only for its sideScanSmoothing flag, which locks the channel
 * choice. OK runs accept(), which copies the form into the settings, if there are any, then stores
 * the same entries in the profile for the next time. Cancel goes to reject() and leaves both as
 * they were.
 */
#include "echogram/ui/DialogBottomDetection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;

namespace {

const QString kBottomSection = QStringLiteral("Preferences\\BottomDetection");

// The text as a number the way the C library reads it: leading number, else 0.
float LeadingFloat(const QString& text)
{
    // The byte array must be a named variable, as it owns the characters strtof() reads. "12.5 m"
    // gives 12.5, an empty text or "abc" gives 0, so no input is refused.
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtof(bytes.constData(), nullptr);
}

} // namespace

CDialogBottomDetection::CDialogBottomDetection(CBottomDetectionSettings* settings, QWidget* parent, CCfg* cfg)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Bottom Detection Settings"));
    // Without a configuration from the caller or the application the unit labels read Metre. They
    // are only labels: the numbers are not converted here.
    if (!cfg) {
        CSurveyApp* app = CSurveyApp::GetApp();
        cfg = app ? app->cfg.get() : nullptr;
    }
    QString unit = QStringLiteral("Metre");
    if (cfg)
        cfg->GetUnitName(cfg->GetVerticalUnits(), unit);

    auto* grid = new QGridLayout;
    channelLabel = new QLabel(QStringLiteral("Channel:"));
    channelBox = new QComboBox;
    channelBox->addItem(QStringLiteral("Hi Frequency"), 1);
    channelBox->addItem(QStringLiteral("Lo Frequency"), 2);
    startEdit = new QLineEdit;
    endEdit = new QLineEdit;
    thresholdEdit = new QLineEdit;
    startUnit = new QLabel(unit);
    endUnit = new QLabel(unit);
    filterCheck = new QCheckBox(QStringLiteral("Filter digitized depths"));
    grid->addWidget(channelLabel, 0, 0);
    grid->addWidget(channelBox, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Range:")), 1, 0);
    grid->addWidget(startEdit, 1, 1);
    grid->addWidget(startUnit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("End Range:")), 2, 0);
    grid->addWidget(endEdit, 2, 1);
    grid->addWidget(endUnit, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Threshold:")), 3, 0);
    grid->addWidget(thresholdEdit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Percent")), 3, 2);
    grid->addWidget(filterCheck, 4, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Each edit's own text, still empty here, is the fallback, so a first use shows blank ranges,
    // which accept() would read as 0.
    startEdit->setText(CProfile::GetString(kBottomSection, QStringLiteral("RangeMin"), startEdit->text()));
    endEdit->setText(CProfile::GetString(kBottomSection, QStringLiteral("RangeMax"), endEdit->text()));
    thresholdEdit->setText(CProfile::GetString(kBottomSection, QStringLiteral("Threshold"), thresholdEdit->text()));
    filterCheck->setChecked(CProfile::GetInt(kBottomSection, QStringLiteral("Smoothing"), 0) != 0);
    // The fallback 0 is no item's data (they carry 1 and 2), so findData() gives -1 and the box
    // stays on its first entry, Hi Frequency.
    const int channel = CProfile::GetInt(kBottomSection, QStringLiteral("Channel"), 0);
    const int index = channelBox->findData(channel);
    if (index >= 0)
        channelBox->setCurrentIndex(index);
    // Locks the choice only: accept() still reads the channel shown in the disabled box and stores
    // it.
    if (settings && settings->sideScanSmoothing) {
        channelLabel->setEnabled(false);
        channelBox->setEnabled(false);
    }
}

void CDialogBottomDetection::accept()
{
    const int channel = channelBox->currentData().toInt();
    if (m_settings) {
        m_settings->bottomChannel = static_cast<std::int16_t>(channel);
        m_settings->bottomSmoothing = filterCheck->isChecked() ? 1 : 0;
        m_settings->bottomSearchMin = LeadingFloat(startEdit->text());
        m_settings->bottomSearchMax = LeadingFloat(endEdit->text());
        m_settings->bottomSearchThreshold = LeadingFloat(thresholdEdit->text());
    }
    // The profile gets the text as typed, not the parsed number: "12.5 m" is stored whole, though
    // the settings got 12.5.
    CProfile::WriteString(kBottomSection, QStringLiteral("RangeMin"), startEdit->text());
    CProfile::WriteString(kBottomSection, QStringLiteral("RangeMax"), endEdit->text());
    CProfile::WriteString(kBottomSection, QStringLiteral("Threshold"), thresholdEdit->text());
    CProfile::WriteInt(kBottomSection, QStringLiteral("Smoothing"), filterCheck->isChecked() ? 1 : 0);
    CProfile::WriteInt(kBottomSection, QStringLiteral("Channel"), channel);
    QDialog::accept();
}
