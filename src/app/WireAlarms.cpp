// The alarm settings dialogs, reached by class name from the preferences, and the alarm tone
// player of the main frame.
#include <memory>

#include "acquisition/ui/AlarmDialogs.h"
#include "acquisition/ui/AlarmTonePlayer.h"
#include "app/Wiring.h"
#include "project/FileProject.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Registers five modal alarm dialogs under their class names and lends the application a tone
// player for as long as this wiring is up. Each handler builds its dialog on the stack and reads
// the settings pointers at the moment it opens. The player is owned here, while the application
// holds a plain pointer to it.
std::unique_ptr<CAlarmTonePlayer> g_tones;

// Runs the dialog modally and turns Qt's result into the dialog slots' codes: 1 for accepted, 2
// for any other way of closing.
int AlarmDialogResult(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

const CWiring wireAlarms(
    [](CSurveyApp& app, CProjectObjects&) {
        CSurveyApp* a = &app;
        g_tones = std::make_unique<CAlarmTonePlayer>();
        app.alarmTone = g_tones.get();
        // Constructed without a parent window, as the preferences page runs them.
        app.shellSlots.dialogs[QStringLiteral("CDialogGpsAlarms")] = [a](QWidget*, const CDialogSubject&) {
            CDialogGpsAlarms dialog(a->config.get());
            return AlarmDialogResult(dialog);
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogSounderAlarms")] = [a](QWidget*, const CDialogSubject&) {
            CDialogSounderAlarms dialog(a->config.get(), a->cfg.get());
            return AlarmDialogResult(dialog);
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogSpeedAlarm")] = [a](QWidget*, const CDialogSubject&) {
            CDialogSpeedAlarm dialog(a->config.get());
            return AlarmDialogResult(dialog);
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogBoundaryAlarm")] = [a](QWidget*, const CDialogSubject&) {
            CDialogBoundaryAlarm dialog(a->config.get(), GetProjectObjects().areas);
            return AlarmDialogResult(dialog);
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogCrossTrackAlarm")] = [a](QWidget*, const CDialogSubject&) {
            CDialogCrossTrackAlarm dialog(a->config.get(), a->cfg.get());
            return AlarmDialogResult(dialog);
        };
    },
    [](CSurveyApp& app, CProjectObjects&) {
        // The borrowed pointer is cleared before the player is destroyed, so the application is
        // not left pointing at a deleted object.
        app.alarmTone = nullptr;
        g_tones.reset();
    });

} // namespace
