/*
 * Turns a minimum, a maximum, an interval and a scheme into the ranges of the current colour set.
 * The constructor fills the fields from the profile, and the two small buttons replace a limit by
 * the extreme of the measured values, rounded outwards to a whole number. accept hands the numbers
 * to GenerateColorRanges, which also reports input it refuses; the inputs are saved and the dialog
 * closes after a success alone.
 */
#include "map/ui/DialogColorsAuto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "acquisition/ui/DialogText.h"
#include "map/ColorSchemes.h"
#include "map/ColorSets.h"
#include "map/ui/MapDialogHelpers.h"
#include "platform/Profile.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;
using bvplatform::CProfile;

namespace {

const QString kPreferences = QStringLiteral("Preferences");

// The smallest and largest corrected depth over the application's soundings; false when none has one.
bool SoundingDepthRange(double& smallest, double& largest)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!app || !app->soundings)
        return false;
    const int mode = app->options ? app->options->reversed : 0;
    // The search starts from an inverted range. If no sounding contributes, smallest stays above
    // largest and the last comparison returns false. Two soundings of 2.1 to 7.4 and 3.0 to 9.8
    // give 2.1 and 9.8.
    smallest = DBL_MAX;
    largest = -DBL_MAX;
    for (int i = 0; i < app->soundings->GetCount(); ++i) {
        double lo = 0.0, hi = 0.0;
        app->soundings->GetAt(i)->GetDepthRange(lo, hi, mode);
        // A sounding whose range comes back inverted, or with a NaN, is left out.
        if (lo <= hi) {
            smallest = std::min(smallest, lo);
            largest = std::max(largest, hi);
        }
    }
    return smallest <= largest;
}

} // namespace

CDialogColorsAuto::CDialogColorsAuto(CColorSets* sets, QWidget* parent) : QDialog(parent), m_list(sets)
{
    setWindowTitle(QStringLiteral("Generate Color Ranges"));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Generate Color Range"));
    auto* grid = new QGridLayout(group);
    m_scheme = Named(new QComboBox, 1015);
    // The scheme number travels as item data and is one more than the index, a relation the
    // constructor uses to restore the selection.
    for (int scheme = 1; scheme <= 7; ++scheme)
        m_scheme->addItem(ColorSchemeName(scheme), scheme);
    m_minimum = Named(new QLineEdit, 1077);
    m_maximum = Named(new QLineEdit, 1078);
    m_interval = Named(new QLineEdit, 1249);
    auto* fromMin = Named(new QPushButton, 1420);
    auto* fromMax = Named(new QPushButton, 1443);
    for (QPushButton* b : {fromMin, fromMax}) {
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        b->setToolTip(QStringLiteral("Soundings"));
    }
    m_reverse = Named(new QCheckBox(QStringLiteral("Reverse Colors")), 1018);
    grid->addWidget(new QLabel(QStringLiteral("Colors Used:")), 0, 0);
    grid->addWidget(m_scheme, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Minimum Depth:")), 1, 0);
    grid->addWidget(m_minimum, 1, 1);
    grid->addWidget(fromMin, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Maximum Depth:")), 2, 0);
    grid->addWidget(m_maximum, 2, 1);
    grid->addWidget(fromMax, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Interval:")), 3, 0);
    grid->addWidget(m_interval, 3, 1);
    grid->addWidget(m_reverse, 4, 1, 1, 2);
    top->addWidget(group);
    top->addWidget(mapui::OkCancel(this));

    // The three numbers are kept as text, so they come back exactly as they were typed.
    m_minimum->setText(CProfile::GetString(kPreferences, QStringLiteral("ColorsMin"), QStringLiteral("0.00")));
    m_maximum->setText(CProfile::GetString(kPreferences, QStringLiteral("ColorsMax"), QStringLiteral("5.00")));
    m_interval->setText(CProfile::GetString(kPreferences, QStringLiteral("ColorsInt"), QStringLiteral("0.25")));
    m_reverse->setChecked(CProfile::GetInt(kPreferences, QStringLiteral("ColorsReversed"), 0) != 0);
    const int scheme = CProfile::GetInt(kPreferences, QStringLiteral("ColorsScheme"), 1);
    // A stored 3 selects index 2; a number outside 1 to 7 leaves the box without a selection.
    m_scheme->setCurrentIndex(scheme >= 1 && scheme <= 7 ? scheme - 1 : -1);

    connect(fromMin, &QPushButton::clicked, this, &CDialogColorsAuto::OnMinimumFromSoundings);
    connect(fromMax, &QPushButton::clicked, this, &CDialogColorsAuto::OnMaximumFromSoundings);
}

void CDialogColorsAuto::OnMinimumFromSoundings()
{
    double smallest = 0.0, largest = 0.0;
    // A source that was set replaces the soundings entirely: if it returns false, the field keeps
    // its text and the soundings are not asked.
    if (m_rangeSource) {
        if (m_rangeSource(smallest, largest))
            m_minimum->setText(Format("%.3lf", std::floor(smallest)));
    } else if (SoundingDepthRange(smallest, largest)) {
        // Rounding down keeps the shallowest value inside the ranges: 2.7 becomes 2.00, and -1.2
        // becomes -2.00.
        m_minimum->setText(Format("%.2lf", std::floor(smallest)));
    }
}

void CDialogColorsAuto::OnMaximumFromSoundings()
{
    double smallest = 0.0, largest = 0.0;
    if (m_rangeSource) {
        if (m_rangeSource(smallest, largest))
            m_maximum->setText(Format("%.3lf", std::ceil(largest)));
    } else if (SoundingDepthRange(smallest, largest)) {
        // Rounding up keeps the deepest value inside: 9.3 becomes 10.00. Rounding to the nearest
        // number would give 9 and leave 9.3 out.
        m_maximum->setText(Format("%.2lf", std::ceil(largest)));
    }
}

void CDialogColorsAuto::accept()
{
    // The set is looked up at the moment of OK; without one, nothing is generated and the dialog
    // stays open.
    CColorSet* set = mapui::CurrentSet(m_list);
    if (!set)
        return;
    const double m = ReadDouble(m_minimum->text());
    const double M = ReadDouble(m_maximum->text());
    const double i = ReadDouble(m_interval->text());
    const int scheme = m_scheme->currentIndex() < 0 ? 0 : m_scheme->currentData().toInt();
    if (scheme <= 0)
        return;
    // The result is 0 on success and otherwise the number of a message, which ColorRangeMessage
    // turns into text.
    const int message = GenerateColorRanges(*set, m, M, i, scheme, m_reverse->isChecked());
    if (message != 0) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), ColorRangeMessage(message), QMessageBox::Ok, this);
        box.setObjectName(QString::number(message));
        box.exec();
        // The dialog stays open with its fields unchanged, so the input can be corrected.
        return;
    }
    // Saving waits for success, so refused input is not offered the next time.
    CProfile::WriteString(kPreferences, QStringLiteral("ColorsMin"), m_minimum->text());
    CProfile::WriteString(kPreferences, QStringLiteral("ColorsMax"), m_maximum->text());
    CProfile::WriteString(kPreferences, QStringLiteral("ColorsInt"), m_interval->text());
    // The scheme number is saved, not the index, as the constructor expects.
    CProfile::WriteInt(kPreferences, QStringLiteral("ColorsScheme"), scheme);
    CProfile::WriteInt(kPreferences, QStringLiteral("ColorsReversed"), m_reverse->isChecked() ? 1 : 0);
    QDialog::accept();
}
