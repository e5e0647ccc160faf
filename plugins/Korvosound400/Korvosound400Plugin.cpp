// The Korvosound400 plug-in library: the family's application object for the 400 series and its
// configuration dialog.
#include "Korvosound/family/DialogKorvosoundConfig.h"
#include "Korvosound/family/KorvosoundApp.h"
#include "framework/PluginExports.h"

namespace {
CKorvosoundApp theApp(QStringLiteral("Korvosound400"), true);
} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogKorvosound400Config)
