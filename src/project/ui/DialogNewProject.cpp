/*
 * Turns the entries for a new survey project into a folder tree and a first project file. Browse
 * and Select fill the two read-only fields, and Select also hands the chosen system to the geodesy
 * service at once, so the projection text only shows that a choice was made. Create checks the
 * entries first and touches the disk afterwards; each later failure takes back what was done
 * before it. The resulting paths are stored at the very end, and the Create button closes the
 * dialog only when Create returned true.
 */
#include "project/ui/DialogNewProject.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/ui/WindowHelpers.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "geodesy/ui/DialogImages.h"
#include "project/FileProject.h"
#include "project/ui/ProjectHelpLink.h"

CDialogNewProject::CDialogNewProject(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create new project"));
    setObjectName(QStringLiteral("CDialogNewProject"));

    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(
        QStringLiteral("When creating a new project, a new subfolder with the project name will be created under "
                       "the\nfolder which is specified in the project location field. The description and surveyor "
                       "fields are optional."),
        this);
    layout->addWidget(info);
    auto* group = new QGroupBox(QStringLiteral("Project Properties"), this);
    auto* grid = new QGridLayout(group);
    // The object name is the control number as text, which lets findChild reach a field without a
    // member for it.
    auto edit = [&](const char* id, bool readOnly) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(id));
        e->setReadOnly(readOnly);
        return e;
    };
    m_name = edit("1077", false);
    // The prompt is real text and not a Qt placeholder, so it comes back from text(). Its angle
    // brackets are what lets Create recognise a field nobody has filled in; a new wording must
    // keep them.
    m_name->setText(QStringLiteral("<Please enter a name for this project>"));
    m_location = edit("1078", true);
    m_projection = edit("1444", true);
    m_projection->setText(QStringLiteral("<Click 'Select...' to set a map projection>"));
    m_description = edit("1009", false);
    m_surveyor = edit("1125", false);
    auto* browse = new QPushButton(DialogButtonImage(365), QStringLiteral("Browse..."), group);
    browse->setObjectName(QStringLiteral("1097"));
    auto* select = new QPushButton(DialogButtonImage(365), QStringLiteral("Select..."), group);
    select->setObjectName(QStringLiteral("1126"));
    grid->addWidget(new QLabel(QStringLiteral("Project Name:"), group), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Project Location:"), group), 1, 0);
    grid->addWidget(m_location, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Map Projection:"), group), 2, 0);
    grid->addWidget(m_projection, 2, 1);
    grid->addWidget(select, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Project Description:"), group), 3, 0);
    grid->addWidget(m_description, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Surveyor:"), group), 4, 0);
    grid->addWidget(m_surveyor, 4, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 340);
    layout->addWidget(group);
    layout->addWidget(NewProjectHelpLink(this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* create = new QPushButton(DialogButtonImage(351), QStringLiteral("Create"), this);
    create->setObjectName(QStringLiteral("1"));
    create->setDefault(true);
    create->setAutoDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
    // then take the Enter key. With this off, Enter still means Create while Browse or Select has
    // the focus.
    browse->setAutoDefault(false);
    select->setAutoDefault(false);
    buttons->addWidget(create);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CDialogNewProject::OnBrowse);
    connect(select, &QPushButton::clicked, this, &CDialogNewProject::OnSelect);
    // A failed attempt returns false and leaves the dialog open with its entries, so the user can
    // correct them and press Create again.
    connect(create, &QPushButton::clicked, this, [this]() {
        if (Create())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The folder has to be made before it is offered, because Create refuses a location that does
    // not exist.
    CreateUserDocumentsFolder();
    m_location->setText(GetUserDocumentsFolder());
}

CDialogNewProject::~CDialogNewProject() = default;

void CDialogNewProject::OnBrowse()
{
    QString folder;
    if (BrowseForFolder(m_location->text(), folder))
        m_location->setText(folder);
}

void CDialogNewProject::OnSelect()
{
    CCfg* cfg = GetProjectObjects().cfg;
    if (!cfg)
        return;
    // The choice is loaded into a copy and handed to the geodesy service as a whole, under its
    // lock, so conversions running meanwhile never see a half-written system.
    CCoordSys chosen = cfg->GetMapCoordSys();
    CDialogCoordSys dialog(&chosen, nullptr, cfg);
    // Grid 0 means that no grid was picked, and it is treated like Cancel: the service and the
    // shown projection both stay as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedGrid() == 0)
        return;
    cfg->SetMapCoordSys(chosen);
    // The database is needed only to look up the grid's name. It is closed again only if it was
    // opened here, so a session that was already open stays usable for its owner.
    const bool wasOpen = cfg->IsDatabaseOpen();
    if (wasOpen || cfg->OpenDatabase() == 0) {
        QString name;
        m_projection->setText(cfg->GetGridName(dialog.GetSelectedGrid(), name));
        if (!wasOpen)
            cfg->CloseDatabase();
    }
}

// Logs the reason, shows it in a box and returns false, so that a check can end Create with a
// single "return Fail(...)".
bool CDialogNewProject::Fail(const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Project] ") + text);
    QMessageBox::warning(this, windowTitle(), text);
    return false;
}

// The checks stop at the first failure, so the user gets one message at a time. Nothing is written
// to disk until all entries have passed.
bool CDialogNewProject::Create()
{
    const SProjectObjects& objects = GetProjectObjects();
    if (!objects.options)
        return false;
    const QString name = m_name->text();
    const QString projection = m_projection->text();
    const QString location = m_location->text();

    // Either bracket is enough: "<Click 'Select...' to set a map projection>" fails, and so would
    // a projection name that contains "<".
    auto hasBrackets = [](const QString& s) { return s.contains(QLatin1Char('<')) || s.contains(QLatin1Char('>')); };
    if (name.isEmpty() || hasBrackets(name))
        return Fail(QStringLiteral("Failed to create new project: please enter a valid filename for the new project."));
    // This comes after the bracket test, so an untouched prompt gets the request for a name and
    // not the list of forbidden characters.
    if (!IsValidFileName(name))
        return Fail(QStringLiteral("A project name can't contain any of the following characters:\n"
                                   " ( \\ / : * ? \" < > | )"));
    if (projection.isEmpty() || hasBrackets(projection))
        return Fail(QStringLiteral("Failed to create project: it is required to select a map projection."));
    if (location.isEmpty() || !FolderExists(location))
        return Fail(QStringLiteral(
            "Failed to create new project: please enter a valid folder under which the project should be created."));

    // With location "D:\Work" and name "Harbour" the folder is "D:\Work\Harbour" and the file
    // below becomes "D:\Work\Harbour\Harbour.bvp".
    const QString folder = AppendBackslash(location) + name;
    // An existing folder must be refused here, since the clean-up further down deletes the project
    // folder with everything in it.
    if (FolderExists(folder))
        return Fail(QStringLiteral("Failed to create new project: a folder with the specified project name already exists."));
    // mkdir makes one level only, which is enough because the location was checked above. It also
    // fails when the folder has appeared since that check, so the clean-up cannot hit a folder
    // made by somebody else.
    if (!QDir().mkdir(folder))
        return Fail(QStringLiteral(
            "Failed to create new project: the folder containing the project files could not be created."));

    // From here on a failure removes the folder this attempt made (it did not exist before), so
    // that the user can correct the cause and press Create again.
    auto undo = [&]() { QDir(folder).removeRecursively(); };
    // Some sub-folders may exist when this fails. They are removed before the message box opens,
    // so the disk is already as it was while the box waits.
    if (!CreateProjectFolders(folder)) {
        undo();
        return Fail(QStringLiteral(
            "Failed to create new project: the folder containing the project files could not be created."));
    }
    // The extension is looked for in the file name only: a location whose folder names hold
    // ".bvp" still gives "<name>.bvp".
    const QString path = EnsureFileExtension(AppendBackslash(folder) + name, QStringLiteral("bvp"));
    // The file is written with the name, description and surveyor given here; a file that cannot be
    // written leaves the options as they were.
    const SProjectOptions before = objects.options->GetProjectOptions();
    // Starting from a copy keeps every option that this dialog does not show.
    SProjectOptions options = before;
    options.name = name;
    options.description = m_description->text();
    options.surveyor = m_surveyor->text();
    // Save receives nothing but the path, so the new options have to be in place before it is
    // called.
    objects.options->SetProjectOptions(options);
    CFileProject writer;
    // Zero means success. On failure the old options go back first, then the folder is removed,
    // and only then is the user told.
    if (writer.Save(path) != 0) {
        objects.options->SetProjectOptions(before);
        undo();
        return Fail(QStringLiteral("Failed to create new project: the project file could not be created."));
    }
    // The paths are set only after the file exists, so GetProjectPath stays empty until a creation
    // has succeeded.
    m_folderPath = folder;
    m_projectPath = path;
    AppServices().WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"),
                           QStringLiteral("[Project] New project created: [%1].").arg(path));
    return true;
}
