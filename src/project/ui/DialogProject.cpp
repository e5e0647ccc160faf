/*
 * Shows the properties of the open project and stores the two that can be edited. The constructor
 * builds the form and fills it once from the registered geodesy service and project options; the
 * fields are not refreshed after that. The geodesy database is needed only while the names of the
 * system and its units are looked up. OK writes description and surveyor back through the options
 * object, and Cancel writes nothing.
 */
#include "project/ui/DialogProject.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "project/FileProject.h"
#include "project/ui/ProjectHelpLink.h"

namespace {

// Unit 0 in a record stands for the metre.
std::int32_t UnitCode(std::int32_t unit)
{
    // Code 0 becomes 9001 before the name is looked up, while any other code, such as 9003, passes
    // unchanged.
    return unit == 0 ? 9001 : unit;
}

} // namespace

CDialogProject::CDialogProject(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Project Properties"));
    setObjectName(QStringLiteral("CDialogProject"));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // The row counter is shared by reference and grows with each call, so the order of the calls
    // below is the order on screen.
    auto add = [&](const char* label, const char* id, QWidget* field) {
        field->setObjectName(QString::fromLatin1(id));
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0, Qt::AlignTop);
        grid->addWidget(field, row, 1);
        ++row;
    };
    auto readOnly = [&]() {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };
    m_name = readOnly();
    m_location = readOnly();
    m_description = new QTextEdit(this);
    // Pasted formatting is dropped on entry, because OK stores the plain text only; the user sees
    // what will be kept.
    m_description->setAcceptRichText(false);
    m_description->setFixedHeight(60);
    m_surveyor = new QLineEdit(this);
    m_operator = readOnly();
    m_projection = readOnly();
    m_horizontal = readOnly();
    m_vertical = readOnly();
    add("Project Name:", "1024", m_name);
    add("Project Location:", "1078", m_location);
    add("Project Description:", "1009", m_description);
    add("Surveyor:", "1125", m_surveyor);
    add("Operator:", "1537", m_operator);
    add("Projection:", "1077", m_projection);
    add("Hortizontal Units:", "1484", m_horizontal);
    add("Vertical Units:", "1320", m_vertical);
    grid->setColumnMinimumWidth(1, 340);
    layout->addLayout(grid);
    auto* info = new QLabel(QStringLiteral("To make a copy of this project, use \"Clone Project...\" on the root item "
                                           "of the project explorer.\nThe coordinate system of a project is changed "
                                           "by reprojecting the project."),
                            this);
    layout->addWidget(info);
    layout->addWidget(NewProjectHelpLink(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CDialogProject::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const SProjectObjects& objects = GetProjectObjects();
    CCfg* cfg = objects.cfg;
    if (!cfg || !objects.options)
        return;
    const SProjectOptions options = objects.options->GetProjectOptions();
    m_name->setText(options.name);
    // setPlainText takes the text literally. setText would guess the format, and a description
    // containing something like "<b>" could lose those characters on screen.
    m_description->setPlainText(options.description);
    m_surveyor->setText(options.surveyor);
    m_location->setText(GetProjectFolder());
    // An already open database is used as it is and left open; one opened here is closed again
    // below. If it cannot be opened, the projection and unit fields stay empty and the rest of the
    // form still works.
    const bool wasOpen = cfg->IsDatabaseOpen();
    if (wasOpen || cfg->OpenDatabase() == 0) {
        // One copy serves all three lookups, so the projection and the units shown belong to the
        // same system.
        const CCoordSys map = cfg->GetMapCoordSys();
        QString name, horizontal, vertical;
        // Grid id 25832 gives "#25832 - " followed by the system's name. The cast makes the
        // argument fit %ld whatever integer type the id has.
        m_projection->setText(QString::asprintf("#%ld - ", static_cast<long>(map.gridId)) +
                              cfg->GetCoordSysName(map, name));
        m_horizontal->setText(cfg->GetUnitName(UnitCode(map.horizontalUnit), horizontal));
        m_vertical->setText(cfg->GetUnitName(UnitCode(map.verticalUnit), vertical));
        if (!wasOpen)
            cfg->CloseDatabase();
    }
}

CDialogProject::~CDialogProject() = default;

void CDialogProject::OnOK()
{
    if (IProjectOptions* options = GetProjectObjects().options) {
        // The options are read again here and not kept from the constructor, so a change made to
        // another option while the dialog was open is not overwritten.
        SProjectOptions o = options->GetProjectOptions();
        o.description = m_description->toPlainText();
        o.surveyor = m_surveyor->text();
        options->SetProjectOptions(o);
    }
    accept();
}
