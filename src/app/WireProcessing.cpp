// The processing windows: matrix import from XYZ files, matrices from drawings, the instant cross section of the map,
// tide predictions.
#include "app/Wiring.h"
#include "map/ui/SurveyView.h"
#include "processing/ui/DialogBoundary.h"
#include "processing/ui/DialogConstituents.h"
#include "processing/ui/DialogCrossSection.h"
#include "processing/ui/DialogDrawOptions.h"
#include "processing/ui/DialogEditSection.h"
#include "processing/ui/DialogGenerateSections.h"
#include "processing/ui/DialogSections.h"
#include "processing/ui/DialogSectionsCad.h"
#include "processing/ui/DialogImportGrid.h"
#include "processing/ui/DialogTidePredictions.h"
#include "processing/ui/DialogVectorToMatrix.h"
#include "shell/mainframe/ProjectLists.h"
#include "project/Areas.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Fills the application's dialog table with entries keyed by class name. Each entry builds its
// dialog on the stack, runs it modally and returns 1 when it was accepted and 2 otherwise. Two
// windows are reached through static hooks instead: the map view's cross section factory and the
// tide dialog's station manager. The second function sets both hooks back to null.
const CWiring wireProcessing([](CSurveyApp& app, CProjectObjects&) {
    // The entries keep this raw pointer and read members such as cfg through it at each opening,
    // so a dialog gets the object held at that moment.
    CSurveyApp* a = &app;
    CSurveyView::crossSectionWindowFactory = [](QWidget* parent) -> IMapToolWindow* {
        // Created with new and handed back without being run, unlike the dialogs below, which end
        // with their call.
        return new CDialogCrossSection(parent);
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogGenerateSections")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogGenerateSections dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogSections")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogSections dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogSectionsCad")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogSectionsCad dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogImportGrid")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogImportGrid dialog(a, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogEditSection")] = [a](QWidget* parent, const CDialogSubject& subject) {
        // get_if gives null when the subject holds another type, so the dialog then receives a
        // null section.
        CSection* const* section = std::get_if<CSection*>(&subject);
        CDialogEditSection dialog(section ? *section : nullptr, a->sections.get(), parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogBoundary")] = [](QWidget* parent, const CDialogSubject& subject) {
        CArea* const* area = std::get_if<CArea*>(&subject);
        CDialogBoundary dialog(area ? *area : nullptr, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogSectionOptions")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogSectionOptions dialog(a->config.get(), a->sections.get(), parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogBoundaryOptions")] = [a](QWidget* parent, const CDialogSubject&) {
        // The areas are looked up at each opening, because the project lists can be filled or
        // emptied after this entry is made.
        CDialogBoundaryOptions dialog(a->config.get(), ProjectLists().areas, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    CDialogTidePredictions::stationManager = [a](QWidget* parent, std::int32_t station) {
        CDialogConstituents dialog(a->cfg.get(), station, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogTidePredictions")] = [a](QWidget* parent, const CDialogSubject&) {
        CDialogTidePredictions dialog(a->cfg.get(), parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
    app.shellSlots.dialogs[QStringLiteral("CDialogVectorToMatrix")] = [a](QWidget* parent, const CDialogSubject& subject) {
        // The subject is the index of the drawing's map layer.
        QString drawing;
        int* const* index = std::get_if<int*>(&subject);
        IMapLayerList* layers = ProjectLists().layers;
        // The tests run from left to right, so no pointer is followed before it is checked. With
        // three layers, index 2 gives that layer's file, while 3 or -1 leaves the drawing name
        // empty and the dialog still opens.
        if (index && *index && layers && **index >= 0 && **index < layers->GetLayerCount())
            drawing = layers->GetLayer(**index).file;
        CDialogVectorToMatrix dialog(a, drawing, parent);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    };
}, [](CSurveyApp&, CProjectObjects&) {
    CSurveyView::crossSectionWindowFactory = nullptr;
    // The hook is static and captures the application pointer, so it must not stay set once that
    // object is gone.
    CDialogTidePredictions::stationManager = nullptr;
});

} // namespace
