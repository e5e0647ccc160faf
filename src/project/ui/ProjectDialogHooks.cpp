/*
 * Keeps one set of callbacks for the whole program and routes the project windows' requests
 * through it, falling back to Qt's file dialogs where no chooser is installed, while the tree
 * refresh goes through the application services instead.
 */
#include "project/ui/ProjectDialogHooks.h"

#include <QFileDialog>

#include "foundation/AppServices.h"

SProjectDialogHooks& ProjectDialogHooks()
{
    static SProjectDialogHooks hooks;
    return hooks;
}

void RedrawMapView()
{
    if (ProjectDialogHooks().mapView)
        ProjectDialogHooks().mapView(1025);
}

void RefreshProjectTree()
{
    AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
}

QString ChooseProjectFile(QWidget* parent, bool save, const QString& extension, const QString& filter)
{
    if (ProjectDialogHooks().chooseFile)
        return ProjectDialogHooks().chooseFile(parent, save, extension, filter);
    // "Name (*.x)|*.x||" becomes "Name (*.x)".
    const QString shown = filter.section(QLatin1Char('|'), 0, 0);
    QString path = save ? QFileDialog::getSaveFileName(parent, QString(), QString(), shown)
                        : QFileDialog::getOpenFileName(parent, QString(), QString(), shown);
    // A typed name without a dot gets the extension, so "lake" with "prj" becomes "lake.prj"; a
    // cancelled dialog's empty path stays empty.
    if (save && !path.isEmpty() && !path.contains(QLatin1Char('.')))
        path += QLatin1Char('.') + extension;
    return path;
}
