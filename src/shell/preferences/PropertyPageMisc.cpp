/*
 * Builds a column of group boxes with one button each, where a click opens one settings dialog.
 * The footer, autosave and system dialogs are constructed here on the application's configuration
 * and run modally, while the rest are requested by class name through the application. The page
 * keeps no values of its own, so it has nothing to load or store when the preferences are
 * confirmed.
 */
#include "shell/preferences/PropertyPageMisc.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>

#include "shell/dialogs/DialogAutosave.h"
#include "shell/dialogs/DialogFooter.h"
#include "shell/dialogs/DialogSystem.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Gives null when there is no application or it holds no configuration, so the callers can pass
// the result on without a test of their own.
CConfiguration* ConfigOf(CSurveyApp* app)
{
    return app ? app->config.get() : nullptr;
}

} // namespace

CPropertyPageMisc::CPropertyPageMisc(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("Miscellaneous"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageMisc"));
    auto* layout = new QVBoxLayout(this);
    auto add = [this, layout](const char* group, const char* id, const char* text, std::function<void()> open) {
        auto* box = new QGroupBox(QLatin1String(group), this);
        auto* row = new QHBoxLayout(box);
        // Wrapping both sides in QLatin1String compares the characters; a plain == on two const
        // char pointers would compare addresses.
        const bool select = QLatin1String(text) == QLatin1String("Select...");
        auto* b = new QPushButton(style()->standardIcon(select ? QStyle::SP_DialogOpenButton : QStyle::SP_FileDialogDetailedView),
                                  QLatin1String(text), box);
        b->setObjectName(QLatin1String(id));
        row->addStretch();
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, open);
        layout->addWidget(box);
    };
    auto other = [this](const char* className, const char* words) {
        // The two pointers are captured, not the characters, and are read only at the click. That
        // works because the callers pass string literals, which live as long as the program.
        return [this, className, words]() {
            if (m_app)
                m_app->RunDialog(QLatin1String(className), this, QLatin1String(words));
        };
    };
    add("Navigation View", "1236", "Select...", other("CDialogDataView", "Navigation View"));
    add("Map Footer", "1237", "Setup...", [this]() {
        CDialogFooter dialog(ConfigOf(m_app), this);
        dialog.exec();
    });
    add("Chart annotation", "1509", "Setup...", other("CDialogAnnotation", "Chart annotation"));
    add("Auto Save", "1261", "Setup...", [this]() {
        CDialogAutosave dialog(ConfigOf(m_app), this);
        dialog.exec();
    });
    add("System Settings", "1361", "Setup...", [this]() {
        CDialogSystem dialog(ConfigOf(m_app), this);
        dialog.exec();
    });
    add("Echogram Settings", "1420", "Setup...", other("CDialogEchogramSettings", "Echogram Settings"));
    add("Advanced Data Processing Options", "1443", "Setup...", other("CDialogAdvanced", "Advanced Data Processing Options"));
    layout->addStretch();
}
