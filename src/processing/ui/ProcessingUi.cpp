/*
 * Builds widget pieces for processing windows and gives run dialogs their closing behaviour. The
 * button helpers route their clicks to the dialog's accept and reject slots, while closing a
 * running window or pressing Escape goes to the window's own OnCancel. Messages for the main
 * window go to the frame or, without one, to callback slots of the application. The layer list is
 * filled from a drawing that is read on each call, with progress and failure written to the log.
 */
#include "processing/ui/ProcessingUi.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "map/readers/FileDxf.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

QLabel* NewProcessingHelpLink(const QString& text, const QString& page, QWidget* parent)
{
    // The parts are joined without a separator, so the program root has to end in one.
    const QString file = GetProgramRoot() + QStringLiteral("Help/") + page + QStringLiteral(".html");
    // Both values go into one arg call, so a "%2" inside the file path is not taken for the second
    // placeholder.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(QUrl::fromLocalFile(file).toString().toHtmlEscaped(), text.toHtmlEscaped()),
                            parent);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    return link;
}

void NotifyMainWindow(CSurveyApp* app, unsigned code)
{
    if (!app)
        return;
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->OnUser(code, 0);
        return;
    }
    // A refresh without its own slot falls through to the map view slot, like any other code; with
    // neither slot set the message is dropped.
    if (code == UM_REFRESH_PROJECT && app->shellSlots.refreshProjectExplorer)
        app->shellSlots.refreshProjectExplorer();
    else if (app->shellSlots.mapView)
        app->shellSlots.mapView(code, 0);
}

void AddImageOkCancel(QHBoxLayout* row, QDialog* dialog)
{
    // The buttons are made without a parent; they get one from the layout once the row belongs to
    // a window.
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    row->addWidget(ok);
    row->addWidget(cancel);
    // accept and reject are virtual, so a dialog that overrides them gets its own version called.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void AddOkCancelBox(QBoxLayout* layout, QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void AddRunProgress(QBoxLayout* layout, QLabel*& status, QProgressBar*& progress)
{
    status = new QLabel;
    status->setObjectName(QStringLiteral("status"));
    layout->addWidget(status);
    progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
}

void ChooseBoundaries(QLineEdit* boundaries, const char* none, QWidget* parent)
{
    CDialogSelectBoundaries dialog(ProjectLists().areas, parent);
    // The placeholder is not a boundary name: it is turned into an empty selection for the dialog,
    // and an empty selection is turned back into it below.
    dialog.names = boundaries->text() == QLatin1String(none) ? QString() : boundaries->text();
    if (dialog.exec() != QDialog::Accepted)
        return;
    boundaries->setText(dialog.names.isEmpty() ? QString::fromLatin1(none) : dialog.names);
}

bool ConfirmLargeMatrix(QWidget* parent)
{
    // No is the default button, so pressing Enter by habit does not start a slow run.
    return QMessageBox::question(parent, parent->windowTitle(),
                                 QStringLiteral("Using this matrix spacing with the selected area will result in too "
                                                "much matrix data which might be slow. Are you sure you want to use "
                                                "the specified spacing ?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CProcessingRunDialog::closeEvent(QCloseEvent* event)
{
    if (IsRunning()) {
        OnCancel();
        // Ignoring the event keeps the window open while the run is being stopped.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CProcessingRunDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken before QDialog sees it, as QDialog would reject the window even during a
    // run.
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ListDrawingLayers(const QString& path, CLayer* drawing, std::map<QString, CFileDxfLayer>& layers,
                       QTreeWidget* tree, const QString& tag)
{
    const auto log = [](int level, const QString& text) {
        WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
    };
    // Both lists are emptied before reading, so a failed load leaves no layers of an earlier
    // drawing.
    layers.clear();
    tree->clear();
    log(LOG_INFO, QStringLiteral("[%1] Opening AutoCAD drawing [%2]...").arg(tag, path));
    CFileDxf reader;
    if (reader.Load(path, drawing) != 0) {
        log(LOG_ERROR, QStringLiteral("[%1] Failed to import sections from AutoCAD. The AutoCAD file [%2] could not be "
                                      "opened.")
                           .arg(tag, path));
        return false;
    }
    const QIcon icon = tree->style()->standardIcon(QStyle::SP_FileIcon);
    for (const auto& [name, entry] : reader.GetLayerTable()) {
        // Null entries are skipped, and of entries with the same name the first one counts.
        if (!entry || layers.count(name))
            continue;
        layers[name].Assign(*entry);
        auto* item = new QTreeWidgetItem(tree, QStringList{name});
        item->setIcon(0, icon);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setSizeHint(0, QSize(0, 20));
    }
    log(LOG_INFO, QStringLiteral("[%1] Successfully loaded AutoCAD drawing. Drawing contains %2 layers.")
                      .arg(tag)
                      .arg(layers.size()));
    return true;
}
