// The import and export windows: ASCII data import (soundings, waypoints, boundaries, matrices,
// routes), ASCII object export and the progress rows of long-running jobs.
#include <QCoreApplication>
#include <QPointer>
#include <cstdlib>
#include <memory>

#include "app/Wiring.h"
#include "exchange/ui/DialogExportAscii.h"
#include "exchange/ui/DialogImportAscii.h"
#include "exchange/ui/DialogImportProgress.h"
#include "foundation/AppServices.h"
#include "foundation/ImportProgressRecord.h"
#include "platform/Messages.h"
#include "platform/WindowMessage.h"
#include "processing/ui/ProcessingUi.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const CWiring wireExchange(
    [](CSurveyApp& app, CProjectObjects&) {
        CSurveyApp* a = &app;
        // The subject is the kind to import (the menu and the project explorer) or the route the
        // points are appended to (the route planner).
        app.shellSlots.dialogs[QStringLiteral("CDialogImportAscii")] = [a](QWidget* parent,
                                                                            const CDialogSubject& subject) {
            int kind = ASCII_IMPORT_SOUNDING;
            CRoute* route = nullptr;
            if (int* const* k = std::get_if<int*>(&subject); k && *k && **k >= ASCII_IMPORT_SOUNDING &&
                                                               **k <= ASCII_IMPORT_ROUTE)
                kind = **k;
            if (CRoute* const* r = std::get_if<CRoute*>(&subject))
                route = *r;
            CDialogImportAscii dialog(kind, route, a, parent);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        app.shellSlots.dialogs[QStringLiteral("CDialogExportAscii")] = [a](QWidget* parent, const CDialogSubject&) {
            CDialogExportAscii dialog(a, parent);
            return dialog.exec() == QDialog::Accepted ? 1 : 2;
        };
        // The one progress window, made on the first record; it deletes itself when it closes.
        app.shellSlots.commands[UM_IMPORT_PROGRESS] = [a](QWidget* parent) {
            static QPointer<CDialogImportProgress> window;
            if (window)
                return;
            window = new CDialogImportProgress(parent);
            window->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(window, &QDialog::finished, window, &QObject::deleteLater);
            QObject::connect(window, &CDialogImportProgress::allCompleted, window, [a] {
                NotifyMainWindow(a, UM_REDRAW_MAP);
                NotifyMainWindow(a, UM_REFRESH_PROJECT);
            });
            window->show();
        };
        // Workers post their records to the main window, which opens the window and passes them on.
        // A record still queued when the main window goes is freed with the queued call.
        SetImportProgressPoster([a](ImportProgressRecord* record) {
            CMainFrame* frame = a->GetMainFrame();
            if (!frame)
                return false;
            auto held = std::shared_ptr<ImportProgressRecord*>(new ImportProgressRecord*(record), [](ImportProgressRecord** r) {
                std::free(*r);
                delete r;
            });
            return QMetaObject::invokeMethod(
                frame,
                [frame, held] {
                    CWindowMessage message(WM_USER, UM_IMPORT_PROGRESS, reinterpret_cast<LPARAM>(*held));
                    *held = nullptr;   // the main window's handler owns it now
                    QCoreApplication::sendEvent(frame, &message);
                },
                Qt::QueuedConnection);
        });
    },
    [](CSurveyApp&, CProjectObjects&) { SetImportProgressPoster(nullptr); });

} // namespace
