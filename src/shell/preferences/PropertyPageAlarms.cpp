/*
 * Builds a column of group boxes, each with a button that asks the application to open one alarm
 * dialog by its class name. The page holds no values itself, so it overrides none of the load or
 * store hooks.
 */
#include "shell/preferences/PropertyPageAlarms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/mainframe/SurveyApp.h"

CPropertyPageAlarms::CPropertyPageAlarms(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("Alarms"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageAlarms"));
    auto* layout = new QVBoxLayout(this);
    // One row per alarm: box title, button object name and dialog class. A new row is enough to
    // add an alarm, provided RunDialog knows the class.
    const struct {
        const char* group;
        const char* id;
        const char* className;
    } buttons[] = {
        {"GPS Alarm", "1251", "CDialogGpsAlarms"},
        {"Sounder Alarm", "1279", "CDialogSounderAlarms"},
        {"Speed Alarm", "1280", "CDialogSpeedAlarm"},
        {"Boundary Alarm", "1030", "CDialogBoundaryAlarm"},
        {"Cross Track Alarm", "1420", "CDialogCrossTrackAlarm"},
    };
    for (const auto& entry : buttons) {
        auto* box = new QGroupBox(QLatin1String(entry.group), this);
        auto* row = new QHBoxLayout(box);
        auto* b = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Setup..."), box);
        b->setObjectName(QLatin1String(entry.id));
        row->addStretch();
        row->addWidget(b);
        // Copies for the lambda, since the table is gone once the constructor returns.
        const QString className = QLatin1String(entry.className);
        const QString words = QLatin1String(entry.group);
        connect(b, &QPushButton::clicked, this, [this, className, words]() {
            if (m_app)
                m_app->RunDialog(className, this, words);
        });
        layout->addWidget(box);
    }
    layout->addStretch();
}
