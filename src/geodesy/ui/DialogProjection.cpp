/*
 * Lets the user mark a map as geographic or assign it a map grid. The choice lives in m_projected,
 * m_grid and m_datum while the dialog is open; the radio buttons and the name field reflect it.
 * SetProjected switches between the two forms, SetGrid takes a newly picked grid, and OnOK turns
 * the choice into a filled record. Database access follows one pattern throughout: use a
 * connection that is already open and leave it open, otherwise open one and close it again.
 */
#include "geodesy/ui/DialogProjection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "geodesy/ui/DialogImages.h"

CDialogProjection::CDialogProjection(CCoordSys* record, QWidget* parent, CCfg* cfg)
    : QDialog(parent), m_record(record), m_cfg(cfg)
{
    setWindowTitle(QStringLiteral("Select projection for this map or data"));
    setObjectName(QStringLiteral("CDialogProjection"));

    auto* layout = new QVBoxLayout(this);
    m_geographic = new QRadioButton(
        QStringLiteral("Map is not projected, coordinates are in WGS84 Geographic Coordinates"), this);
    m_geographic->setObjectName(QStringLiteral("1144"));
    m_projectedButton = new QRadioButton(QStringLiteral("Map is projected, coordinates are in Northing and Easting,"), this);
    m_projectedButton->setObjectName(QStringLiteral("1145"));
    layout->addWidget(m_geographic);
    layout->addWidget(m_projectedButton);
    auto* pick = new QLabel(QStringLiteral("please select the correct map grid:"), this);
    pick->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(pick);
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    m_name = new QLineEdit(QStringLiteral("N/A"), this);
    m_name->setObjectName(QStringLiteral("1079"));
    m_name->setReadOnly(true);
    m_name->setMinimumWidth(320);
    m_select = new QPushButton(DialogButtonImage(365), QStringLiteral("Select..."), this);
    m_select->setObjectName(QStringLiteral("1177"));
    row->addWidget(m_name, 1);
    row->addWidget(m_select);
    layout->addLayout(row);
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

    // The handlers listen to clicked, which setChecked does not raise, so SetProjected can check a
    // button without being called again.
    connect(m_geographic, &QRadioButton::clicked, this, [this]() { SetProjected(false); });
    connect(m_projectedButton, &QRadioButton::clicked, this, [this]() { SetProjected(true); });
    connect(m_select, &QPushButton::clicked, this, &CDialogProjection::OnSelect);
    connect(ok, &QPushButton::clicked, this, &CDialogProjection::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The record is only read here; it changes only by OK.
    if (m_record)
        m_grid = m_record->gridId;
    // Grid id 0 stands for an unprojected map. This has to precede ShowGridName, which looks at
    // m_projected to decide whether there is a name to fetch.
    SetProjected(m_grid != 0);
    ShowGridName();
}

CDialogProjection::~CDialogProjection() = default;

// Leaves m_grid and the shown name alone, so going to geographic and back keeps the grid picked
// earlier. Both radio buttons have the same parent and are exclusive, so checking one unchecks the
// other.
void CDialogProjection::SetProjected(bool projected)
{
    m_projected = projected;
    m_name->setEnabled(projected);
    m_select->setEnabled(projected);
    (projected ? m_projectedButton : m_geographic)->setChecked(true);
}

void CDialogProjection::ShowGridName()
{
    if (!m_cfg)
        return;
    // Remembers who opened the database. Closing a connection that the caller had open would break
    // the caller's work after this returns.
    const bool wasOpen = m_cfg->IsDatabaseOpen();
    if (!wasOpen && m_cfg->OpenDatabase() != 0)
        return;
    // Stays "N/A" for an unprojected map, where no name is looked up.
    QString name = QStringLiteral("N/A");
    if (m_projected)
        m_cfg->GetGridName(m_grid, name);
    m_name->setText(name);
    if (!wasOpen)
        m_cfg->CloseDatabase();
}

void CDialogProjection::SetGrid(std::int32_t grid)
{
    m_grid = grid;
    // The datum is read only in the unprojected branch of OnOK. Once a grid has been picked, a
    // switch back to geographic therefore passes the datum check there.
    m_datum = 4326;
    ShowGridName();
}

void CDialogProjection::OnSelect()
{
    CDialogCoordSys dialog(nullptr, this, m_cfg);
    // The picked grid stays in the members; the caller's record is not changed until OK.
    if (dialog.exec() == QDialog::Accepted)
        SetGrid(dialog.GetSelectedGrid());
}

void CDialogProjection::OnOK()
{
    // Without a configuration or a record there is nothing to fill, and the dialog stays open.
    if (!m_cfg || !m_record)
        return;
    const bool wasOpen = m_cfg->IsDatabaseOpen();
    if (!wasOpen && m_cfg->OpenDatabase() != 0)
        return;
    // Every return below this point calls it first. In the failure cases it runs before the
    // message box, so a database opened here is not held while the box waits for the user.
    auto close = [&]() {
        if (!wasOpen)
            m_cfg->CloseDatabase();
    };
    // Filled in a copy: the caller's record changes only when everything could be read.
    CCoordSys filled = *m_record;
    if (!m_projected) {
        if (m_datum == 0) {
            close();
            QMessageBox::information(this, windowTitle(),
                                     QStringLiteral("When using an unprojected map, you have to select a map datum in "
                                                    "order to continue"));
            return;
        }
        // Clears what a former grid left in the copy. It must come before LoadDatum, or the
        // defaults would overwrite the datum just loaded.
        filled.SetDefaults();
        m_cfg->LoadDatum(m_datum, filled);
        filled.datumId = m_datum;
        // A stored 0 makes the dialog open on the geographic choice the next time it gets this
        // record.
        filled.gridId = 0;
    } else {
        // Reached when the projected button is chosen but no grid was picked; the dialog stays
        // open for another try.
        if (m_grid == 0) {
            close();
            QMessageBox::information(this, windowTitle(),
                                     QStringLiteral("When using a projected map, you have to select a map grid in order "
                                                    "to continue"));
            return;
        }
        // The grid keeps the datum it is defined on.
        if (m_cfg->LoadGrid(m_grid, filled) != 0) {
            close();
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The selected map grid could not be loaded from the geodesy database. "
                                                "Please select another one."));
            return;
        }
        // Set after a successful load, so the record names the grid its values came from. The
        // constructor reads this id back to preselect the grid.
        filled.gridId = m_grid;
    }
    // The copy is complete by now, so the database can be released before the record is replaced
    // in one assignment.
    close();
    *m_record = filled;
    accept();
}
