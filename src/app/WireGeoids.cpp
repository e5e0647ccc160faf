// Geoid models: the model chooser behind the RTK preferences and the geoid calculator of the
// Utilities menu, which takes the active vessel's position on "GPS..." and an address's on
// "Find Address...".
#include <QDialog>

#include "acquisition/Mobiles.h"
#include "app/Wiring.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogFindAddress.h"
#include "geodesy/ui/DialogGeoidCalc.h"
#include "geodesy/ui/DialogSelectGeoid.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Offers the geoid chooser in two forms, a slot that returns the chosen model and a named dialog
// that reports only how it closed, and the geoid calculator. The calculator knows nothing of
// vessels or address search; it gets both as callbacks that fill in a latitude and longitude and
// return whether they did.
const CWiring wireGeoids([](CSurveyApp& app, CProjectObjects&) {
    CSurveyApp* a = &app;
    CShellSlots& shell = app.shellSlots;

    shell.selectGeoidDialog = [a](std::int32_t current, QWidget* parent) {
        CDialogSelectGeoid dialog(parent, a->cfg.get());
        dialog.SetSelectedGeoid(current);
        // A cancel gives -1 rather than the current model, so the caller can tell it from a
        // choice.
        if (dialog.exec() != QDialog::Accepted)
            return -1;
        return static_cast<int>(dialog.GetSelectedGeoid());
    };
    shell.dialogs[QStringLiteral("CDialogSelectGeoid")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogSelectGeoid dialog(parent, a->cfg.get());
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    shell.dialogs[QStringLiteral("CDialogGeoidCalc")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogGeoidCalc dialog(parent, a->cfg.get(), a->config.get());
        dialog.vesselPosition = [a](double& latitude, double& longitude) {
            // With no vessels or no active data the callback returns false and leaves both
            // coordinates untouched.
            const CGlobalData* live = a->mobiles ? a->mobiles->GetActiveData() : nullptr;
            if (!live)
                return false;
            latitude = live->latitude;
            longitude = live->longitude;
            return true;
        };
        dialog.findAddress = [a](double& latitude, double& longitude, QWidget* parent) {
            CDialogFindAddress search(parent, a->cfg.get(), a->config.get());
            if (search.exec() != QDialog::Accepted)
                return false;
            latitude = search.GetLatitude();
            longitude = search.GetLongitude();
            return true;
        };
        dialog.exec();
        // Closing the calculator gives 1 however it was closed.
        return 1;
    };
});

} // namespace
