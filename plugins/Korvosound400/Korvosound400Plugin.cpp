// The Korvosound400 plug-in library: the family's application object for the 400 series and its
// configuration dialog.
#include "Korvosound/family/DialogKorvosoundConfig.h"
#include "Korvosound/family/KorvosoundApp.h"
#include "framework/PluginExports.h"

// The family's application object in its 400-series form: short name "Korvosound400", the
// smaller command set, text output only.
class CKorvosound400App : public CKorvosoundApp {
public:
    CKorvosound400App() : CKorvosoundApp(QStringLiteral("Korvosound400"), true) {}
};

namespace {
CKorvosound400App theApp;
} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogKorvosound400Config)
