/*
 * Edits one coordinate reference system record on a working copy, and stores the result as user
 * data in the geodesy database when OK is pressed. The constructor builds the widgets, fills the
 * lists from the database and then connects the handlers. A list choice goes into the copy at
 * once, while typed numbers stay in their boxes until the projection method changes or OK is
 * pressed. Two flags, one for a datum and one for an ellipsoid being defined, decide which boxes
 * accept input and which extra records OK stores. The caller's record is overwritten only at the
 * end of a successful OK, so Cancel leaves it as it was.
 */
#include "geodesy/ui/DialogCoordSystem.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <cwchar>

#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/CountryFlags.h"
#include "geodesy/ui/DialogFrameTransformation.h"
#include "geodesy/ui/DialogImages.h"
#include "geodesy/ui/DialogLocalGrid.h"

namespace {

// The position in this array is the value kept in datumMethod and used as item data by
// FillTransformations. UpdateDatumControls, Validate and SaveNewDatum test those positions (1, 2,
// and 3 or more), so reordering or inserting an entry changes the meaning of stored records.
const char* const kDatumMethods[7] = {"None", "Molodensky", "Bursa-Wolf", "NADCON", "HARN/HPGN", "NTv2", "NTv2 (Reversed)"};

// The first user grid number: grids below it belong to the EPSG and ESRI ranges.
constexpr std::int32_t kFirstUserGrid = 131071;

// Reads the leading number and ignores what follows it: "12.5 m" gives 12.5. Empty text or text
// without a leading number gives 0.0, which Validate relies on to reject an empty axis or
// flattening. The decimal sign is the one of the current C locale.
double TextNumber(const QLineEdit* edit)
{
    return std::wcstod(edit->text().toStdWString().c_str(), nullptr);
}

// Maps one bit of a projection's field mask to the record member that holds its value. Several
// bits share a member because they differ only in label: 8, 256 and 512 all lead to
// longitudeOrigin. ShowParameters and StoreParameters dereference the result without a test, so
// each bit in kSlotOrder needs a case here.
double* SlotField(CCoordSys& r, int bit)
{
    switch (bit) {
    case 1: return &r.falseNorthing;
    case 2: return &r.falseEasting;
    case 4:
    case 128: return &r.latitudeOrigin;
    case 8:
    case 256:
    case 512: return &r.longitudeOrigin;
    case 16:
    case 4096: return &r.parallelNorth;
    case 32: return &r.parallelSouth;
    case 64:
    case 8192: return &r.scaleFactor;
    case 1024: return &r.azimuth;
    case 2048: return &r.rectifiedGridAngle;
    default: return nullptr;
    }
}

// The decimal id becomes the object name, which is how Edit() finds the box again; NamedCombo does
// the same for Combo(). The parent widget owns the new box.
QLineEdit* NamedEdit(QWidget* parent, int id, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::number(id));
    return e;
}

// An id of 0 leaves the label without an object name, so it cannot be looked up.
QLabel* NamedLabel(QWidget* parent, int id, const QString& text)
{
    auto* l = new QLabel(text, parent);
    if (id)
        l->setObjectName(QString::number(id));
    return l;
}

// The cue is placeholder text: it shows while no row is current (index -1), and it is not an item
// of the list.
QComboBox* NamedCombo(QWidget* parent, int id, const QString& cue)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::number(id));
    c->setPlaceholderText(cue);
    c->setMinimumWidth(260);
    c->setMaxVisibleItems(20);
    return c;
}

} // namespace

// Must know the same bits as SlotField. Bits that share a record member get their own wording
// here, so latitudeOrigin reads "Origin Latitude:" for bit 4 and "Center Latitude:" for bit 128.
// An unknown bit gives an empty string, not null.
const char* CDialogCoordSystem::ParameterLabel(int bit)
{
    switch (bit) {
    case 1: return "False Northing:";
    case 2: return "False Easting:";
    case 4: return "Origin Latitude:";
    case 8: return "Origin Longitude:";
    case 16: return "Parallel North:";
    case 32: return "Parallel South:";
    case 64: return "Scale Factor:";
    case 128: return "Center Latitude:";
    case 256: return "Center Longitude:";
    case 512: return "Central Meridian:";
    case 1024: return "Azimuth:";
    case 2048: return "Rectified Grid:";
    case 4096: return "Pseudo Parallel:";
    case 8192: return "Ellipsoid Scaling:";
    default: return "";
    }
}

// Gives 3 decimals to the false northing and easting, 10 to the origin and centre coordinates, and
// 8 to the rest, which includes the parallels, the angles and the scale factors.
int CDialogCoordSystem::ParameterDecimals(int bit)
{
    switch (bit) {
    case 1:
    case 2: return 3;
    case 4:
    case 8:
    case 128:
    case 256:
    case 512: return 10;
    default: return 8;
    }
}

// The record may be null; the dialog then starts from a default record. Filling comes before the
// Show and Update calls because these read what it leaves behind: UpdateUnitLabels needs the
// current row of the unit list, and UpdateDatumControls needs the m_newDatum flag that FillDatums
// may set.
CDialogCoordSystem::CDialogCoordSystem(CCoordSys* record, QWidget* parent, CCfg* cfg)
    : QDialog(parent), m_record(record), m_cfg(cfg)
{
    setWindowTitle(QStringLiteral("Modify Coordinate Reference System"));
    setObjectName(QStringLiteral("CDialogCoordSystem"));
    if (m_record)
        m_edit = *m_record;

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    // Left: the map grid.
    auto* gridBox = new QGroupBox(QStringLiteral("Map Grid"), this);
    auto* g = new QGridLayout(gridBox);
    m_name = NamedEdit(gridBox, 1024, QString());
    m_area = NamedCombo(gridBox, 1212, QStringLiteral("<Please select a country or area>"));
    m_area->setIconSize(QSize(16, 11));
    m_method = NamedCombo(gridBox, 1209, QStringLiteral("<Please select a projection method>"));
    m_unitsH = NamedCombo(gridBox, 1612, QStringLiteral("<Please select horizontal units>"));
    m_unitsV = NamedCombo(gridBox, 1613, QStringLiteral("<Please select vertical units>"));
    int row = 0;
    g->addWidget(new QLabel(QStringLiteral("Name:"), gridBox), row, 0);
    g->addWidget(m_name, row++, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Area:"), gridBox), row, 0);
    g->addWidget(m_area, row++, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Projection:"), gridBox), row, 0);
    g->addWidget(m_method, row++, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Horizontal Units:"), gridBox), row, 0);
    g->addWidget(m_unitsH, row++, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Vertical Units:"), gridBox), row, 0);
    g->addWidget(m_unitsV, row++, 1, 1, 2);
    // Both arrays are indexed by slot. A slot has no fixed meaning: ShowParameters gives it a
    // label and a value for the current projection method, so the object name identifies a
    // position and not a parameter.
    const int labelIds[7] = {1099, 1100, 1101, 1271, 1314, 1315, 1317};
    const int editIds[7] = {1078, 1611, 1125, 1320, 1532, 1418, 1610};
    for (int i = 0; i < 7; ++i) {
        m_slotLabels[i] = NamedLabel(gridBox, labelIds[i], QString());
        m_slotEdits[i] = NamedEdit(gridBox, editIds[i], QStringLiteral("0.00"));
        m_slotLabels[i]->hide();
        m_slotEdits[i]->hide();
        g->addWidget(m_slotLabels[i], row, 0);
        g->addWidget(m_slotEdits[i], row, 1);
        // Only the first two slots have a unit label beside them; ShowParameters and
        // UpdateUnitLabels count on exactly these two.
        if (i < 2) {
            m_unitLabels[i] = NamedLabel(gridBox, i == 0 ? 1253 : 1225, QString());
            m_unitLabels[i]->hide();
            g->addWidget(m_unitLabels[i], row, 2);
        }
        ++row;
    }
    g->setRowStretch(row, 1);
    columns->addWidget(gridBox);

    // Right: the datum.
    auto* datumBox = new QGroupBox(QStringLiteral("Datum"), this);
    auto* d = new QGridLayout(datumBox);
    m_datum = NamedCombo(datumBox, 1017, QStringLiteral("<Define a new datum>"));
    m_ellipsoid = NamedCombo(datumBox, 1015, QStringLiteral("<Define a new ellipsoid"));
    m_axis = NamedEdit(datumBox, 1058, QStringLiteral("0.000"));
    m_flattening = NamedEdit(datumBox, 1552, QStringLiteral("0.000"));
    m_meridian = NamedCombo(datumBox, 1175, QString());
    m_transformation = NamedCombo(datumBox, 1405, QStringLiteral("<Please select a transformation>"));
    row = 0;
    d->addWidget(new QLabel(QStringLiteral("Datum:"), datumBox), row, 0);
    d->addWidget(m_datum, row++, 1, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Ellipsoid:"), datumBox), row, 0);
    d->addWidget(m_ellipsoid, row++, 1, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Semi-Major Axis:"), datumBox), row, 0);
    d->addWidget(m_axis, row++, 1, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Inverse Flattening:"), datumBox), row, 0);
    d->addWidget(m_flattening, row++, 1, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Prime Meridian:"), datumBox), row, 0);
    d->addWidget(m_meridian, row++, 1, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Transformation:"), datumBox), row, 0);
    d->addWidget(m_transformation, row++, 1, 1, 2);
    m_shiftLabel = NamedLabel(datumBox, 1630, QStringLiteral("Shift File:"));
    m_shiftFile = NamedEdit(datumBox, 1616, QString());
    m_browse = new QPushButton(DialogButtonImage(365), QStringLiteral("Browse..."), datumBox);
    m_browse->setObjectName(QStringLiteral("1097"));
    d->addWidget(m_shiftLabel, row, 0);
    d->addWidget(m_shiftFile, row, 1);
    d->addWidget(m_browse, row++, 2);
    const int tIds[3] = {1618, 1619, 1620};
    const int tLabelIds[3] = {1621, 1624, 1625};
    const char* tTexts[3] = {"Translation X:", "Translation Y:", "Translation Z:"};
    for (int i = 0; i < 3; ++i) {
        m_translationLabels[i] = NamedLabel(datumBox, tLabelIds[i], QString::fromLatin1(tTexts[i]));
        m_translation[i] = NamedEdit(datumBox, tIds[i], QStringLiteral("0.000"));
        d->addWidget(m_translationLabels[i], row, 0);
        d->addWidget(m_translation[i], row, 1);
        // The suffix labels share one array: 0 to 2 belong to the translations, 3 to 5 to the
        // rotations and 6 to the scale. UpdateDatumControls shows and hides them by these
        // positions.
        m_suffixes[i] = new QLabel(QStringLiteral("m"), datumBox);
        d->addWidget(m_suffixes[i], row++, 2);
    }
    const int rIds[3] = {1622, 1617, 1623};
    const int rLabelIds[3] = {1626, 1627, 1628};
    const char* rTexts[3] = {"Rotation X:", "Rotation Y:", "Rotation Z:"};
    for (int i = 0; i < 3; ++i) {
        m_rotationLabels[i] = NamedLabel(datumBox, rLabelIds[i], QString::fromLatin1(rTexts[i]));
        m_rotation[i] = NamedEdit(datumBox, rIds[i], QStringLiteral("0.000"));
        d->addWidget(m_rotationLabels[i], row, 0);
        d->addWidget(m_rotation[i], row, 1);
        m_suffixes[3 + i] = new QLabel(QStringLiteral("\""), datumBox);
        d->addWidget(m_suffixes[3 + i], row++, 2);
    }
    m_scaleLabel = NamedLabel(datumBox, 1629, QStringLiteral("Scale Factor:"));
    m_scale = NamedEdit(datumBox, 1138, QStringLiteral("0.000"));
    d->addWidget(m_scaleLabel, row, 0);
    d->addWidget(m_scale, row, 1);
    m_suffixes[6] = new QLabel(QStringLiteral("ppm"), datumBox);
    d->addWidget(m_suffixes[6], row++, 2);
    m_timeDependent = new QPushButton(DialogButtonImage(655), QStringLiteral("Time Dependend..."), datumBox);
    m_timeDependent->setObjectName(QStringLiteral("1664"));
    d->addWidget(m_timeDependent, row++, 1, 1, 2);
    d->setRowStretch(row, 1);
    columns->addWidget(datumBox);

    auto* buttons = new QHBoxLayout;
    m_localGrid = new QPushButton(DialogButtonImage(755), QStringLiteral("Local Grid..."), this);
    m_localGrid->setObjectName(QStringLiteral("1143"));
    buttons->addWidget(m_localGrid);
    buttons->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"), this);
    // The names "1" and "2" make the two closing buttons reachable as Button(1) and Button(2).
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    m_filling = true;
    FillUnits();
    FillMethods();
    FillAreas();
    FillPrimeMeridians();
    FillTransformations();
    FillEllipsoids();
    FillDatums();
    m_filling = false;
    ShowParameters();
    UpdateDatumFields();
    UpdateUnitLabels();
    UpdateDatumControls();

    connect(m_area, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            m_edit.countryId = DataOf(m_area);
    });
    connect(m_ellipsoid, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            OnEllipsoidChosen();
    });
    connect(m_datum, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            OnDatumChosen();
    });
    // The prime meridian of a datum being defined is the one chosen here.
    connect(m_meridian, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling && m_newDatum)
            m_edit.primeMeridianId = DataOf(m_meridian);
    });
    // The method goes into the record before the controls are updated, because UpdateDatumControls
    // decides from m_edit.datumMethod and not from the list.
    connect(m_transformation, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        m_edit.datumMethod = DataOf(m_transformation);
        UpdateDatumControls();
    });
    connect(m_unitsH, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        m_edit.horizontalUnit = DataOf(m_unitsH);
        UpdateUnitLabels();
    });
    connect(m_unitsV, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            m_edit.verticalUnit = DataOf(m_unitsV);
    });
    connect(m_method, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        // The values typed so far stay with the record when the layout changes.
        StoreParameters();
        // The method may change only after StoreParameters has run, because that call uses the old
        // method's mask to tell which record member each slot holds. With the new method already
        // set, a typed value could land in the wrong member.
        m_edit.projectionMethod = DataOf(m_method);
        ShowParameters();
    });
    connect(m_browse, &QPushButton::clicked, this, &CDialogCoordSystem::OnBrowse);
    connect(m_localGrid, &QPushButton::clicked, this, &CDialogCoordSystem::OnLocalGrid);
    connect(m_timeDependent, &QPushButton::clicked, this, &CDialogCoordSystem::OnTimeDependent);
    connect(ok, &QPushButton::clicked, this, &CDialogCoordSystem::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CDialogCoordSystem::~CDialogCoordSystem() = default;

// The search goes through all descendants, which is needed because the lists are children of the
// group boxes and not of the dialog itself. The result is null when no list has that id; Edit and
// Button work the same way.
QComboBox* CDialogCoordSystem::Combo(int id) const
{
    return findChild<QComboBox*>(QString::number(id));
}

QLineEdit* CDialogCoordSystem::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

QPushButton* CDialogCoordSystem::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

// When no row carries the value, findData gives -1, which clears the selection and brings up the
// placeholder. DataOf then reports 0, while the record keeps its number.
void CDialogCoordSystem::SelectData(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

// Returns 0 when no row is current. The "define new" rows of the datum and ellipsoid lists also
// carry 0, so callers that must tell the two apart look at currentIndex as well.
int CDialogCoordSystem::DataOf(QComboBox* combo) const
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

// ---------------------------------------------------------------------------------------------
// Filling the lists

void CDialogCoordSystem::FillUnits()
{
    if (!m_cfg)
        return;
    // The fill methods share this pattern: Initialize is paired with Unload whether or not the
    // database opened, and Close is called only after Open returned 0. The row loop goes on as
    // long as the query or NextRow returns 1.
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
        // One query serves both lists, so the horizontal and the vertical units offer the same
        // rows with the same numbers.
        for (int rc = db.QueryA("SELECT numId, strUnit FROM tblUnits WHERE numDimension = 1;"); rc == 1;
             rc = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strUnit", name);
            m_unitsH->addItem(name, id);
            m_unitsV->addItem(name, id);
        }
        db.Close();
    }
    db.Unload();
    for (auto [combo, unit] : {std::pair{m_unitsH, m_edit.horizontalUnit}, std::pair{m_unitsV, m_edit.verticalUnit}}) {
        const int at = combo->findData(unit);
        combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
    }
}

void CDialogCoordSystem::FillMethods()
{
    if (!m_cfg)
        return;
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
        for (int rc = db.QueryA("SELECT * FROM tblProjections;"); rc == 1; rc = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strProjection", name);
            m_method->addItem(name, id);
        }
        db.Close();
    }
    db.Unload();
    SelectData(m_method, m_edit.projectionMethod);
}

void CDialogCoordSystem::FillAreas()
{
    if (!m_cfg)
        return;
    // The query sorts descending and each row is inserted at the top, so the list ends up
    // ascending: "Peru" arrives first, then "Chile" goes above it. Changing only one of the two
    // would reverse the list.
    ForEachCountryWithFlag(*m_cfg, "SELECT numId, strCountry FROM tblCountries ORDER BY strCountry DESC;",
                           [this](const QIcon& flag, const QString& name, int id) { m_area->insertItem(0, flag, name, id); });
    // A record without a country is given number 1, in the record as well as in the list, so it is
    // stored with that number unless another area is chosen.
    if (m_edit.countryId == 0)
        m_edit.countryId = 1;
    SelectData(m_area, m_edit.countryId);
}

void CDialogCoordSystem::FillPrimeMeridians()
{
    if (!m_cfg)
        return;
    CSQLite db;
    db.Initialize();
    if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
        for (int rc = db.QueryA("SELECT * FROM tblPrimeMeridians ORDER BY strMeridian;"); rc == 1; rc = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strMeridian", name);
            m_meridian->addItem(name, id);
        }
        db.Close();
    }
    db.Unload();
    SelectData(m_meridian, m_edit.primeMeridianId);
}

// Needs no database, so this list is filled even when m_cfg is null. The item data is the array
// position, which here also equals the row.
void CDialogCoordSystem::FillTransformations()
{
    for (int i = 0; i < 7; ++i)
        m_transformation->addItem(QString::fromLatin1(kDatumMethods[i]), i);
    SelectData(m_transformation, m_edit.datumMethod);
}

void CDialogCoordSystem::FillEllipsoids()
{
    m_ellipsoid->addItem(QStringLiteral("<Define a new ellipsoid>"), 0);
    if (m_cfg) {
        CSQLite db;
        db.Initialize();
        if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
            for (int rc = db.QueryA("SELECT numId, strEllipsoid FROM tblEllipsoids ORDER BY strEllipsoid;"); rc == 1;
                 rc = db.NextRow()) {
                int id = 0;
                QString name;
                db.GetFieldInt("numId", id);
                db.GetFieldString("strEllipsoid", name);
                m_ellipsoid->addItem(name, id);
            }
            db.Close();
        }
        db.Unload();
    }
    // With no ellipsoid in the record no row is made current, although the first row has the data
    // 0 too. Picking that first row then still counts as a change, so OnEllipsoidChosen runs and
    // unlocks the axis and flattening boxes.
    if (m_edit.ellipsoidId == 0)
        m_ellipsoid->setCurrentIndex(-1);
    else
        SelectData(m_ellipsoid, m_edit.ellipsoidId);
}

void CDialogCoordSystem::FillDatums()
{
    m_datum->addItem(QStringLiteral("<Define new datum>"), 0);
    // Unlike the ellipsoid list, this one starts on its "define" row. The handler is not connected
    // yet while the lists are filled, so m_newDatum has to be set here directly. Rows added
    // afterwards go below and do not move the selection.
    if (m_edit.datumId == 0) {
        m_datum->setCurrentIndex(0);
        m_newDatum = true;
    }
    if (m_cfg) {
        CSQLite db;
        db.Initialize();
        if (db.Open(m_cfg->GetGeoDatabasePath()) == 0) {
            for (int rc = db.QueryA("SELECT * FROM tblDatums ORDER BY strDatum"); rc == 1; rc = db.NextRow()) {
                int id = 0;
                QString name;
                db.GetFieldInt("numId", id);
                db.GetFieldString("strDatum", name);
                m_datum->addItem(name, id);
            }
            db.Close();
        }
        db.Unload();
    }
    if (m_edit.datumId != 0)
        SelectData(m_datum, m_edit.datumId);
}

// ---------------------------------------------------------------------------------------------
// Parameters

void CDialogCoordSystem::ShowParameters()
{
    // Without a database service or a projection method the mask is 0, so the loop fills no slot
    // and all seven are hidden.
    const int mask = m_cfg && m_edit.projectionMethod > 0 ? GetProjectionFieldMask(m_edit.projectionMethod) : 0;
    int n = 0;
    // Slots are filled without gaps, in the order of kSlotOrder and not of the bit values. If
    // three bits match, they take slots 0 to 2, and the loop below hides 3 to 6. The test on n
    // keeps the index inside the seven slots.
    for (int bit : kSlotOrder) {
        if (!(mask & bit) || n >= 7)
            continue;
        m_slotLabels[n]->setText(QString::fromLatin1(ParameterLabel(bit)));
        m_slotEdits[n]->setText(FormatDouble(*SlotField(m_edit, bit), ParameterDecimals(bit), 1));
        ++n;
    }
    for (int i = 0; i < 7; ++i) {
        m_slotLabels[i]->setVisible(i < n);
        m_slotEdits[i]->setVisible(i < n);
    }
    m_unitLabels[0]->setVisible(n >= 1);
    m_unitLabels[1]->setVisible(n >= 2);
}

// Reverses ShowParameters: it walks kSlotOrder with the same mask and the same limit, so slot n
// leads back to the member it was filled from. The two loops must change together, and
// projectionMethod must still be the one last shown. Members the method does not use keep their
// values.
void CDialogCoordSystem::StoreParameters()
{
    const int mask = m_cfg && m_edit.projectionMethod > 0 ? GetProjectionFieldMask(m_edit.projectionMethod) : 0;
    int n = 0;
    for (int bit : kSlotOrder) {
        if (!(mask & bit) || n >= 7)
            continue;
        *SlotField(m_edit, bit) = TextNumber(m_slotEdits[n]);
        ++n;
    }
}

// ---------------------------------------------------------------------------------------------
// Datum

void CDialogCoordSystem::UpdateDatumFields()
{
    m_name->setText(m_edit.projectedName);
    QString file = m_edit.datumGridFile;
    // Every occurrence of the two folder paths is cut out, so a file kept in one of those folders
    // appears by its name alone; a path elsewhere stays complete.
    file.remove(GetNadconFolder());
    file.remove(GetNtv2Folder());
    m_shiftFile->setText(file);
    m_axis->setText(FormatDouble(m_edit.axisA, 3, 1));
    m_flattening->setText(FormatDouble(m_edit.inverseFlattening, 8, 1));
    const double t[3] = {m_edit.deltaX, m_edit.deltaY, m_edit.deltaZ};
    const double r[3] = {m_edit.rotationX, m_edit.rotationY, m_edit.rotationZ};
    for (int i = 0; i < 3; ++i) {
        m_translation[i]->setText(FormatDouble(t[i], 8, 1));
        m_rotation[i]->setText(FormatDouble(r[i], 8, 1));
    }
    m_scale->setText(FormatDouble(m_edit.scalePpm, 8, 1));
}

// Visibility follows the method and write access follows the two flags. Method 1 shows the three
// translations, method 2 adds the rotations, the scale and the time-dependent button, methods from
// 3 up show only the shift file, and 0 shows none of these. The values of a stored datum or
// ellipsoid can be read but not typed over.
void CDialogCoordSystem::UpdateDatumControls()
{
    const int m = m_edit.datumMethod;
    for (int i = 0; i < 3; ++i) {
        m_translation[i]->setVisible(m == 1 || m == 2);
        m_translationLabels[i]->setVisible(m == 1 || m == 2);
        m_translation[i]->setReadOnly(!m_newDatum);
        m_rotation[i]->setVisible(m == 2);
        m_rotationLabels[i]->setVisible(m == 2);
        m_rotation[i]->setReadOnly(!m_newDatum);
    }
    m_scale->setVisible(m == 2);
    m_scaleLabel->setVisible(m == 2);
    for (int i = 0; i < 7; ++i)
        m_suffixes[i]->setVisible(i < 3 ? (m == 1 || m == 2) : m == 2);
    m_scale->setReadOnly(!m_newDatum);
    m_timeDependent->setVisible(m == 2);
    m_shiftLabel->setVisible(m >= 3);
    m_shiftFile->setVisible(m >= 3);
    m_browse->setVisible(m >= 3);
    m_shiftFile->setReadOnly(!m_newDatum);
    m_browse->setEnabled(m_newDatum);
    m_transformation->setEnabled(m_newDatum);
    m_meridian->setEnabled(m_newDatum);
    m_ellipsoid->setEnabled(m_newDatum);
    // The axis and flattening depend on the ellipsoid flag and not on the datum flag: a new datum
    // may use a stored ellipsoid, whose numbers must then stay fixed.
    m_axis->setReadOnly(!m_newEllipsoid);
    m_flattening->setReadOnly(!m_newEllipsoid);
}

void CDialogCoordSystem::UpdateUnitLabels()
{
    if (m_unitsH->currentIndex() < 0)
        return;
    QString name;
    if (m_cfg)
        m_cfg->GetUnitName(DataOf(m_unitsH), name);
    // The text of the list row stands in when there is no database service or it gives no name.
    // Both labels follow the horizontal unit; the vertical unit has no part in them.
    if (name.isEmpty())
        name = m_unitsH->currentText();
    m_unitLabels[0]->setText(name);
    m_unitLabels[1]->setText(name);
}

void CDialogCoordSystem::OnDatumChosen()
{
    m_edit.datumId = DataOf(m_datum);
    // A number other than 0 is a stored datum, whose values replace those in the record. The
    // "define" row loads nothing, so the values of the datum shown before remain as the starting
    // point for the new one.
    if (m_edit.datumId != 0) {
        if (m_cfg && m_cfg->OpenDatabase() == 0) {
            m_cfg->LoadDatum(m_edit.datumId, m_edit);
            m_cfg->CloseDatabase();
            UpdateDatumFields();
            // The three lists are moved to the loaded values with m_filling set, so their handlers
            // stay quiet. Otherwise OnEllipsoidChosen would open the database again and load the
            // ellipsoid over the datum just read.
            m_filling = true;
            SelectData(m_ellipsoid, m_edit.ellipsoidId);
            SelectData(m_meridian, m_edit.primeMeridianId);
            SelectData(m_transformation, m_edit.datumMethod);
            m_filling = false;
            // A stored datum brings its own ellipsoid, so one that was being defined is dropped
            // and OnOK does not store it.
            m_newEllipsoid = false;
        }
        m_newDatum = false;
    } else {
        m_newDatum = true;
    }
    UpdateDatumControls();
}

// Runs only for a choice made by the user, since OnDatumChosen moves the list with m_filling set.
// The "define" row loads nothing: the axis and flattening shown before stay in their boxes and
// become editable.
void CDialogCoordSystem::OnEllipsoidChosen()
{
    m_edit.ellipsoidId = DataOf(m_ellipsoid);
    if (m_edit.ellipsoidId != 0) {
        if (m_cfg && m_cfg->OpenDatabase() == 0) {
            m_cfg->LoadEllipsoid(m_edit.ellipsoidId, m_edit);
            m_cfg->CloseDatabase();
            UpdateDatumFields();
        }
        m_newEllipsoid = false;
    } else {
        m_newEllipsoid = true;
    }
    UpdateDatumControls();
}

void CDialogCoordSystem::SetShiftFile(const QString& path)
{
    // Only the file name is kept: "/data/grids/a.gsb" becomes "a.gsb". The file itself is neither
    // opened nor copied here.
    m_edit.datumGridFile = QFileInfo(path).fileName();
    UpdateDatumFields();
}

void CDialogCoordSystem::OnBrowse()
{
    // The result is empty when the file dialog is cancelled; the current shift file then stays.
    const QString path = QFileDialog::getOpenFileName(this, QString(), GetNadconFolder());
    if (!path.isEmpty())
        SetShiftFile(path);
}

void CDialogCoordSystem::OnLocalGrid()
{
    // The dialog works directly on m_edit. Accepting it only sets a flag here, and OnOK does the
    // saving.
    CDialogLocalGrid dialog(&m_edit, this);
    if (dialog.exec() == QDialog::Accepted)
        m_localGridEdited = true;
}

void CDialogCoordSystem::OnTimeDependent()
{
    CDialogFrameTransformation dialog(this, m_cfg);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The order of the results is fixed: 0 to 2 are the translations, 3 to 5 the rotations and 6
    // the scale. They go into the boxes as text, and SaveNewDatum reads them from there like typed
    // values.
    const auto results = dialog.GetResults();
    for (int i = 0; i < 3; ++i) {
        m_translation[i]->setText(results[i]);
        m_rotation[i]->setText(results[3 + i]);
    }
    m_scale->setText(results[6]);
}

// ---------------------------------------------------------------------------------------------
// OK

int CDialogCoordSystem::Validate()
{
    const char* message = nullptr;
    if (m_edit.projectionMethod == 0)
        message = "You have to select a map projection method !";
    else if (m_transformation->currentIndex() < 0)
        message = "You have to select a datum transformation method !";
    else if (TextNumber(m_axis) == 0.0)
        message = "The value of the semi-major axis cannot be zero or empty !";
    else if (TextNumber(m_flattening) == 0.0)
        message = "The value of the inverse-flattening cannot be zero or empty !";
    else if (m_meridian->currentIndex() < 0 || m_edit.primeMeridianId == 0)
        message = "Please select a prime meridian for the datum. If you are not sure which one to select, please use "
                  "Greenwich.";
    else if (m_edit.datumMethod >= 3 && m_shiftFile->text().isEmpty())
        message = "Please select the file that contains the datum correction grid !";
    else if (m_unitsH->currentIndex() < 0 || m_edit.horizontalUnit <= 0)
        message = "Please select the units to use for distance and coordinates !";
    else if (m_unitsV->currentIndex() < 0 || m_edit.verticalUnit <= 0)
        message = "Please select the units to use for elevation and depth !";
    if (!message)
        return 0;
    QMessageBox::warning(this, windowTitle(), QString::fromLatin1(message));
    return -1;
}

// Takes from the boxes only what the method uses: the file from 3 up, the translations for 1 and
// 2, the rotations and the scale for 2 alone. Other members keep what the record already had.
void CDialogCoordSystem::SaveNewDatum()
{
    if (m_edit.datumMethod >= 3)
        m_edit.datumGridFile = m_shiftFile->text();
    if (m_edit.datumMethod == 1 || m_edit.datumMethod == 2) {
        m_edit.deltaX = TextNumber(m_translation[0]);
        m_edit.deltaY = TextNumber(m_translation[1]);
        m_edit.deltaZ = TextNumber(m_translation[2]);
    }
    if (m_edit.datumMethod == 2) {
        m_edit.rotationX = TextNumber(m_rotation[0]);
        m_edit.rotationY = TextNumber(m_rotation[1]);
        m_edit.rotationZ = TextNumber(m_rotation[2]);
        m_edit.scalePpm = TextNumber(m_scale);
    }
    // The number is cleared before the record is handed over as a new datum.
    m_edit.datumId = 0;
    if (m_cfg && m_cfg->OpenDatabase() == 0) {
        m_cfg->AddUserDatum(m_edit);
        m_cfg->CloseDatabase();
    }
}

// The order matters because all steps work on the same m_edit: the ellipsoid is handled before the
// datum that refers to it, and the datum before the grid. The name and the parameters are read
// from their boxes just before the grid is stored.
void CDialogCoordSystem::OnOK()
{
    if (Validate() != 0)
        return;
    // Opens and closes the database around a single step, and does nothing when m_cfg is null.
    // SaveNewDatum has its own open and close, so it is called directly and not through this
    // helper.
    auto store = [this](auto&& step) {
        if (m_cfg && m_cfg->OpenDatabase() == 0) {
            step();
            m_cfg->CloseDatabase();
        }
    };
    if (m_localGridEdited)
        store([this] { m_cfg->SaveLocalGrid(m_edit); });
    if (m_newEllipsoid) {
        m_edit.axisA = TextNumber(m_axis);
        m_edit.inverseFlattening = TextNumber(m_flattening);
        m_edit.ellipsoidId = 0;
        store([this] { m_cfg->AddUserEllipsoid(m_edit); });
    }
    if (m_newDatum)
        SaveNewDatum();
    m_edit.projectedName = m_name->text();
    StoreParameters();
    // Standard definitions are shared by every project: changing one stores a user grid instead.
    if (m_edit.gridId != 0 && m_edit.gridId < kFirstUserGrid)
        m_edit.gridId = 0;
    // A number still set here is a user grid and is updated in place; 0 adds a new one. For
    // example 4326 is below 131071, was set to 0 above and is added, while 131080 is kept and
    // updated.
    store([this] {
        if (m_edit.gridId != 0)
            m_cfg->UpdateUserGrid(m_edit);
        else
            m_cfg->AddUserGrid(m_edit);
    });
    // The copy comes after all storing steps, so the caller also receives whatever these changed
    // in m_edit.
    if (m_record)
        *m_record = m_edit;
    accept();
}
