// The map dialogs: depth colours, the map collection and format choice, the background map
// and chart downloads, the layer properties and the drawing order.
#include <variant>

#include "app/Wiring.h"
#include "enc/ui/DialogDownloadEnc.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/DialogColors.h"
#include "map/ui/DialogDownload.h"
#include "map/ui/DialogLayer.h"
#include "map/ui/DialogLayers.h"
#include "map/ui/DialogMapCollection.h"
#include "map/ui/DialogSelectFormat.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

int Result(int code)
{
    return code == QDialog::Accepted ? 1 : 2;
}

const CWiring wireMapDialogs([](CSurveyApp& app, CProjectObjects&) {
    CShellSlots& s = app.shellSlots;
    s.dialogs[QStringLiteral("CDialogColors")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogColors dialog(parent);
        return Result(dialog.exec());
    };
    s.dialogs[QStringLiteral("CDialogMapCollection")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogMapCollection dialog(parent);
        return Result(dialog.exec());
    };
    s.dialogs[QStringLiteral("CDialogDownload")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogDownload dialog(parent);
        return Result(dialog.exec());
    };
    s.dialogs[QStringLiteral("CDialogDownloadEnc")] = [](QWidget* parent, const CDialogSubject&) {
        CDialogDownloadEnc dialog(parent);
        return Result(dialog.exec());
    };
    // The layer of that index in the project's list.
    s.dialogs[QStringLiteral("CDialogLayer")] = [](QWidget* parent, const CDialogSubject& subject) {
        int* const* index = std::get_if<int*>(&subject);
        CLayers* layers = MapContext().layers;
        if (!index || !*index || !layers || !layers->GetAt(**index))
            return 2;
        CDialogLayer dialog(layers->GetAt(**index), parent);
        return Result(dialog.exec());
    };
    // The formats the file may be in; the chosen layer kind and format code go back to the caller.
    s.dialogs[QStringLiteral("CDialogSelectFormat")] = [](QWidget* parent, const CDialogSubject& subject) {
        SMapFormatChoice* const* choice = std::get_if<SMapFormatChoice*>(&subject);
        CDialogSelectFormat dialog(parent);
        if (choice && *choice)
            dialog.SetFilePath((*choice)->path);
        if (dialog.exec() != QDialog::Accepted)
            return 2;
        if (choice && *choice) {
            (*choice)->kind = dialog.GetKind();
            (*choice)->format = dialog.GetFormat();
        }
        return 1;
    };
    s.commands[ID_DRAWING_ORDER] = [](QWidget* parent) {
        CDialogLayers dialog(nullptr, parent);
        dialog.exec();
    };
});

} // namespace
