// The Korvosound plug-in library: its application object and configuration dialog.
#include "Korvosound/family/DialogKorvosoundConfig.h"
#include "Korvosound/family/KorvosoundApp.h"
#include "framework/PluginExports.h"

namespace {
CKorvosoundApp theApp;
} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogKorvosoundConfig)
