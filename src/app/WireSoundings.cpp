// The windows of the sounding sets: the sounding manager, the editor of one set, the ping data of
// one record, the sounding display options and the Area tool's read-out of the map view.
#include "app/Wiring.h"
#include "foundation/HelperFiles.h"
#include "map/ui/SurveyView.h"
#include "processing/ui/DialogArea.h"
#include "processing/ui/DialogPing.h"
#include "processing/ui/DialogSounding.h"
#include "processing/ui/DialogSoundingOptions.h"
#include "processing/ui/DialogSoundings.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

int SoundingsResult(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

// Ping data of a record: the set that holds it gives the name; a new record is for the active set.
int RunPingDialog(QWidget* parent, CSoundingRecord* record)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    const CSounding* owner = nullptr;
    if (app && app->soundings) {
        owner = app->soundings->FindByRecord(record);
        if (!owner)
            owner = app->soundings->GetActive();
    }
    CDialogPing dialog(record, owner, parent);
    return SoundingsResult(dialog.exec());
}

const CWiring wireSoundings(
    [](CSurveyApp& app, CProjectObjects&) {
        app.shellSlots.dialogs[QStringLiteral("CDialogSoundings")] = [](QWidget* parent, const CDialogSubject&) {
            CSurveyApp* current = CSurveyApp::GetApp();
            if (!current || !current->soundings)
                return 0;
            // Without a project there is no folder for new sets.
            const QString project = GetProjectFolder();
            CDialogSoundings dialog(current->soundings.get(),
                                    project.isEmpty() ? QString() : project + QStringLiteral("/Soundings/"), parent);
            return SoundingsResult(dialog.exec());
        };
        // The map view asks for a record's data, the explorer for a whole set.
        app.shellSlots.dialogs[QStringLiteral("CDialogSounding")] = [](QWidget* parent,
                                                                        const CDialogSubject& subject) {
            if (auto* record = std::get_if<CSoundingRecord*>(&subject); record && *record)
                return RunPingDialog(parent, *record);
            auto* sounding = std::get_if<CSounding*>(&subject);
            if (!sounding || !*sounding)
                return 0;
            CDialogSounding dialog(*sounding, parent);
            return SoundingsResult(dialog.exec());
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogPing")] = [](QWidget* parent, const CDialogSubject& subject) {
            auto* record = std::get_if<CSoundingRecord*>(&subject);
            return record && *record ? RunPingDialog(parent, *record) : 0;
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogSoundingOptions")] = [](QWidget* parent,
                                                                               const CDialogSubject&) {
            CSurveyApp* current = CSurveyApp::GetApp();
            CDialogSoundingOptions dialog(current ? current->config.get() : nullptr,
                                          current ? current->soundings.get() : nullptr, parent);
            return SoundingsResult(dialog.exec());
        };
        CSurveyView::areaWindowFactory = [](QWidget* parent) -> IMapToolWindow* { return new CDialogArea(parent); };
    },
    [](CSurveyApp&, CProjectObjects&) { CSurveyView::areaWindowFactory = nullptr; });

} // namespace
