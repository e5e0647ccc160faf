/*
 * Browses one table of the geodetic database in a list, shows the selected row's fields, and lets
 * rows be added, copied, changed and deleted or picked for their id. A Definition per table
 * describes columns, fields, checks and usages; the generic code loops over it, with m_w->f
 * holding the widgets at the same index as the fields. showEvent fills the list, and selecting a
 * row runs LoadSelected. The Begin methods leave browsing mode and call OpenFields; accept then
 * saves, and EndEdit returns to browsing. m_selected holds the id of the row in use, 0 for none.
 */
#include "PositionDesk/GeoTableEditor.h"
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "platform/PlatformPaths.h"
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QClipboard>
#include <cmath>
#include <map>

using Table = CGeoTableEditor::Table;

namespace {

// The kind decides widget, editing and binding. Text and Number are typed, File and Reference
// fields stay read-only and are filled through their button, and Choice is a combo box.
// BindFieldValues stores Text and File as strings, Number as a double, and Reference and Choice as
// an integer id.
enum class FieldKind { Text, Number, Reference, Choice, File };
// Tells FillChoices where a combo box gets its entries: kMethods from kDatumMethodNames,
// kProjections from tblProjections, kUnits from tblUnits.
enum ChoiceSource { kNoChoice = 0, kMethods, kProjections, kUnits };
constexpr std::int32_t kKeep = -1;         // a reference or choice that Add leaves as it is
// The id InsertRow starts from when it reads no higher one above 50000. FillList shows ellipsoid
// and datum ids above 50000 without their number.
constexpr std::int32_t kFirstUserId = 50001;

// A number field that takes only the characters of a number: digits, signs and the point. Pasted
// text gives its leading run of such characters.
class CEditNumber : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Filters keystrokes only. setText is not affected, so LoadSelected can still show a value in
    // exponent form such as 1e-10. Pasting "12.5 m" inserts "12.5"; pasting "m 12.5" inserts
    // nothing, because the run of accepted characters is empty.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Paste)) {
            if (isReadOnly())
                return;
            const QString text = QApplication::clipboard()->text();
            int n = 0;
            while (n < text.size() && QStringLiteral("0123456789+-.").contains(text.at(n)))
                ++n;
            if (n > 0)
                insert(text.left(n));
            return;
        }
        const QString text = event->text();
        // Keys without printable text, such as the arrows or Backspace, fall through to QLineEdit;
        // without this test the filter would swallow the editing keys.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            for (const QChar c : text)
                if (!QStringLiteral("0123456789+-.").contains(c))
                    return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// A number as typed: the whole text (blanks around it aside) must be a finite number.
bool ParseTypedNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// A stored number in the field's load format, or with 15 significant digits when that format
// would round it. (A field saved unchanged stores the value it was loaded with, whatever is shown.)
QString FormatStoredNumber(double value, const char* format)
{
    // The formatted text is kept only if it reads back as the same double. With "%.3lf", 0.5 gives
    // "0.500" and stays; 0.12345 gives "0.123", which reads back differently, so "0.12345" is
    // shown instead.
    const QString text = QString::asprintf(format, value);
    double back = 0.0;
    if (ParseTypedNumber(text, back) && back == value)
        return text;
    return QString::number(value, 'g', 15);
}

} // namespace

// One editable column of a table and how its widget behaves. The helper functions below fill the
// first four members by position, so their order matters; the others keep these defaults unless a
// helper or DefinitionOf sets them.
struct CGeoTableEditor::Field {
    int control;
    const char* column;
    const char* label;
    FieldKind kind;
    const char* format = nullptr;   // numbers: the load format
    const char* addText = nullptr;  // numbers and texts: the text on Add (null: emptied)
    std::int32_t addId = 0;         // references and choices: the id on Add (kKeep: unchanged)
    Table ref = Table::Ellipsoids;  // references: the table picked from
    int choice = kNoChoice;         // choices: where the entries come from
    int select = 0;                 // the Select or Browse button's number
    unsigned open = 0;              // grids: the mask bits, datums: the methods that open it (0: always)
    const char* missing = nullptr;  // message for an empty text or a reference of 0
    const char* invalid = nullptr;  // numbers: message for a text that is not a number (or is 0)
    bool nonZero = false;
    int column2 = 0;                // 1: laid out in the right-hand column
};

namespace {

// Rows of other tables that refer to a row; a row that is used is not deleted.
struct RowUsage {
    // The query has to call its result column "name", because UsedBy reads it by that name.
    const char* sql;    // one parameter: the id; gives the names of the rows
    const char* what;   // "grids"
};

} // namespace

// Describes one table for the generic code. The order of fields counts three times: it pairs the
// fields with m_w->f, numbers the SQL parameters from ?2 on, and makes field 0 the name that
// BeginAddCopy empties and that gets the focus. The order of columns has to match the texts
// FillList builds for the table.
struct CGeoTableEditor::Definition {
    Table table;
    const char* caption;
    const char* sqlTable;
    const char* noun;
    bool editable;
    bool contextMenu;
    int deleteButton;
    const char* deleteText;
    std::vector<std::pair<const char*, int>> columns;   // heading, share in percent
    std::vector<Field> fields;
    // A control listed here needs a "missing" text, and its field a line edit, because
    // ValidateFields uses both without testing for null.
    std::vector<int> required;      // controls whose "missing" message is checked, in this order
    // Only the grids set it, to "0.0", so a projection parameter left empty is stored as zero. In
    // the other editable tables an empty number fails ParseTypedNumber.
    const char* emptyNumber;        // what an empty number field stores; null: refused
    // When set, LoadSelected empties the fields before it reads, so a row that cannot be read
    // shows blanks and not the values of the row before.
    bool clearOnLoad;
    std::vector<RowUsage> usages;
};

namespace {

using Field = CGeoTableEditor::Field;
using Definition = CGeoTableEditor::Definition;

Field TextField(int control, const char* column, const char* label, const char* missing = nullptr)
{
    Field f{control, column, label, FieldKind::Text};
    f.missing = missing;
    return f;
}
// An addText of null empties the field on Add; in a table without emptyNumber the user then has to
// type a value before Save succeeds.
Field NumberField(int control, const char* column, const char* label, const char* format, const char* addText,
             unsigned open = 0, int column2 = 0)
{
    Field f{control, column, label, FieldKind::Number};
    f.format = format;
    f.addText = addText;
    f.open = open;
    f.column2 = column2;
    return f;
}
Field ReferenceField(int control, const char* column, const char* label, Table ref, int select, std::int32_t addId,
                const char* missing = nullptr)
{
    Field f{control, column, label, FieldKind::Reference};
    f.ref = ref;
    f.select = select;
    f.addId = addId;
    f.missing = missing;
    return f;
}
Field ChoiceField(int control, const char* column, const char* label, int choice, std::int32_t addId)
{
    Field f{control, column, label, FieldKind::Choice};
    f.choice = choice;
    f.addId = addId;
    return f;
}
Field FileField(int control, const char* column, const char* label, int select, unsigned open)
{
    Field f{control, column, label, FieldKind::File};
    f.select = select;
    f.open = open;
    return f;
}

// Each definition is a function-local static, built once on the first call, so the reference
// handed out stays valid for the editors that use it.
const Definition& DefinitionOf(Table table)
{
    static const Definition ellipsoids = [] {
        Definition d{Table::Ellipsoids, "Tervaloquine Coordinate Calculator - Ellipsoid", "tblEllipsoids", "ellipsoid",
                     true, true, 1064,
                     "Are you sure you want to delete this ellipsoid ?\nYou cannot undo this action.",
                     {{"EPSG", 20}, {"Ellipsoid", 80}}, {}, {1010, 1058, 1059}, nullptr, true,
                     {{"SELECT strDatum AS name FROM tblDatums WHERE numEllipsoid = ?1 ORDER BY strDatum", "datums"}}};
        d.fields = {TextField(1010, "strEllipsoid", "Ellipsoid &Name:", "Missing required field: Name."),
                    NumberField(1058, "dblAxisA", "Semi-major &Axis (a):", "%.3lf", nullptr),
                    NumberField(1059, "dblInverseFlattening", "Inverse &Flattening (f):", "%3.14lf", nullptr)};
        // Indexes 1 and 2 are the axis and the flattening just listed; a field inserted before
        // them would shift these assignments. Through nonZero both refuse 0 as well as text that
        // is no number.
        d.fields[1].missing = "Missing required field: Semi major axis.";
        d.fields[1].invalid = "Invalid field value: Semi major axis.";
        d.fields[1].nonZero = true;
        d.fields[2].missing = "Missing required field: Inverse flatenning.";
        d.fields[2].invalid = "Invalid field value: Inverse flatenning.";
        d.fields[2].nonZero = true;
        return d;
    }();
    static const Definition datums = [] {
        // Bit n stands for the conversion at index n of kDatumMethodNames. The translations open
        // for methods 1 and 2, rotations and scale for 2 alone, and the grid file for 3, 4 and 5.
        constexpr unsigned kShift = 1u << 1 | 1u << 2, kBursaWolf = 1u << 2, kGridFile = 1u << 3 | 1u << 4 | 1u << 5;
        // The reference frame query uses ?1 twice, so the one value UsedBy binds covers source and
        // destination datum.
        Definition d{Table::Datums, "Select Datum", "tblDatums", "datum", true, true, 1064,
                     "Are you sure you want to delete this datum ?\nYou cannot undo this action.",
                     {{"EPSG", 15}, {"Datum", 85}}, {}, {1010, 1002}, nullptr, true,
                     {{"SELECT strGrid AS name FROM tblGrids WHERE numDatum = ?1 ORDER BY strGrid", "grids"},
                      {"SELECT strDescription AS name FROM tblFrames WHERE numSrc = ?1 OR numDst = ?1 ORDER BY strDescription",
                       "reference frames"}}};
        // Adding a datum presets zeros for the shift values but leaves the conversion as shown, so
        // the fields that open at first depend on the datum loaded before. Closed number fields
        // are still checked and saved, so their zeros are stored too.
        d.fields = {TextField(1010, "strDatum", "Name:", "Missing required field: Name."),
                    ReferenceField(1002, "numEllipsoid", "Ellipsoid:", Table::Ellipsoids, 1068, 0,
                              "You need to specify a ellipsoid for this datum."),
                    ReferenceField(1119, "numPrime", "Prime Meridian:", Table::PrimeMeridians, 1056, 8901),
                    ChoiceField(1122, "numMethod", "Conversion:", kMethods, kKeep),
                    FileField(1130, "strFile", "Grid File:", 1115, kGridFile),
                    NumberField(1004, "dblDeltaX", "Translation X (meters):", "%.6lf", "0.000", kShift, 1),
                    NumberField(1005, "dblDeltaY", "Translation Y (meters):", "%.6lf", "0.000", kShift, 1),
                    NumberField(1008, "dblDeltaZ", "Translation Z (meters):", "%.6lf", "0.000", kShift, 1),
                    NumberField(1009, "dblRotationX", "Rotation X (arc seconds):", "%.8lf", "0.00000", kBursaWolf, 1),
                    NumberField(1011, "dblRotationY", "Rotation Y (arc seconds):", "%.8lf", "0.00000", kBursaWolf, 1),
                    NumberField(1012, "dblRotationZ", "Rotation Z (arc seconds):", "%.8lf", "0.00000", kBursaWolf, 1),
                    NumberField(1013, "dblScaleFactor", "Scale Factor (ppm):", "%lf", "0.000", kBursaWolf, 1)};
        return d;
    }();
    static const Definition grids = [] {
        // Required fields are checked in the order datum, country, name: with all three missing,
        // the message about the datum is the one shown.
        Definition d{Table::Grids, "Select Grid", "tblGrids", "grid", true, true, 1064,
                     "Are you sure you want to delete this grid ?\nYou cannot undo this action.",
                     {{"Country or Region", 30}, {"EPSG", 15}, {"Grid Name", 55}}, {}, {1047, 1070, 1010}, "0.0",
                     true, {}};
        // The hexadecimal values are bits of numFields in tblProjections; a field opens when one
        // of its bits is set. A projection with 0x43 (0x1 + 0x2 + 0x40) opens false northing,
        // false easting and scale factor only. The two origin fields carry several bits because
        // one column serves differently named parameters, which UpdateParameterLabels tells apart.
        d.fields = {TextField(1010, "strGrid", "Name:", "You need to specify a name for this grid."),
                    ChoiceField(1075, "numProjection", "Projection:", kProjections, 160),
                    ReferenceField(1070, "numCountry", "Country:", Table::Countries, 1071, kKeep,
                              "You need to specify a country or region for this grid."),
                    ReferenceField(1047, "numDatum", "Datum:", Table::Datums, 1072, 0,
                              "You need to specify a geodetic datum for this grid."),
                    ReferenceField(1130, "numCorrection", "Correction Grid:", Table::CorrectionGrids, 1162, 0),
                    ChoiceField(1083, "numUnitsH", "Horizontal Units:", kUnits, kKeep),
                    ChoiceField(1088, "numUnitsV", "Vertical Units:", kUnits, kKeep),
                    NumberField(1049, "dblFalseNorthing", "False Northing:", "%.3f", "0.0", 0x1, 1),
                    NumberField(1055, "dblFalseEasting", "False Easting:", "%.3f", "0.0", 0x2, 1),
                    NumberField(1050, "dblLatitudeOrigin", "Latitude of Origin", "%.8lf", "0.0", 0x4 | 0x80, 1),
                    NumberField(1051, "dblLongitudeOrigin", "Longitude of Origin", "%.8lf", "0.0", 0x8 | 0x100 | 0x200, 1),
                    NumberField(1053, "dblParallelNorth", "Parallel North:", "%.8lf", "0.0", 0x10, 1),
                    NumberField(1054, "dblParallelSouth", "Parallel South:", "%.8lf", "0.0", 0x20, 1),
                    NumberField(1052, "dblScale", "Scalefactor:", "%lf", "1.0", 0x40, 1),
                    NumberField(1117, "dblAzimuth", "Azimuth:", "%.8lf", "0.0", 0x400, 1),
                    NumberField(1118, "dblRectifiedGrid", "Rectified Grid Angle:", "%.8lf", "0.0", 0x800, 1)};
        return d;
    }();
    static const Definition frames = [] {
        // The frame table as the main program's frame transformation reads it.
        Definition d{Table::Frames, "Select Frame", "tblFrames", "reference frame", true, true, 1064,
                     "Are you sure you want to delete this reference frame ?\nYou cannot undo this action.",
                     {{"EPSG", 15}, {"Reference Frame", 85}}, {}, {1010}, nullptr, false, {}};
        // No field here has an open mask, so the projection and conversion rules do not apply to
        // frames. Add empties the epoch but presets the other numbers to zero, so a new frame
        // cannot be saved until an epoch is typed.
        d.fields = {TextField(1010, "strDescription", "Name:", "Missing required field: Name."),
                    ReferenceField(1170, "numSrc", "Source Datum:", Table::Datums, 1172, 0),
                    ReferenceField(1171, "numDst", "Destination Datum:", Table::Datums, 1173, 0),
                    NumberField(1130, "dblEpoch", "Epoch:", "%.1lf", nullptr),
                    NumberField(1154, "dblConstTx", "Translation X (meters):", "%.3lf", "0.000"),
                    NumberField(1155, "dblConstTy", "Translation Y (meters):", "%.3lf", "0.000"),
                    NumberField(1156, "dblConstTz", "Translation Z (meters):", "%.3lf", "0.000"),
                    NumberField(1157, "dblConstRx", "Rotation X (arc seconds):", "%.3lf", "0.000"),
                    NumberField(1158, "dblConstRy", "Rotation Y (arc seconds):", "%.3lf", "0.000"),
                    NumberField(1159, "dblConstRz", "Rotation Z (arc seconds):", "%.3lf", "0.000"),
                    NumberField(1160, "dblConstK0", "Scale Factor (ppm):", "%.3lf", "0.000"),
                    NumberField(1006, "dblRateTx", "Rate of translation X:", "%.3lf", "0.000", 0, 1),
                    NumberField(1007, "dblRateTy", "Rate of translation Y:", "%.3lf", "0.000", 0, 1),
                    NumberField(1014, "dblRateTz", "Rate of translation Z:", "%.3lf", "0.000", 0, 1),
                    NumberField(1015, "dblrateRx", "Rate of rotation X:", "%.3lf", "0.000", 0, 1),
                    NumberField(1016, "dblRateRy", "Rate of rotation Y:", "%.3lf", "0.000", 0, 1),
                    NumberField(1017, "dblRateRz", "Rate of rotation Z:", "%.3lf", "0.000", 0, 1),
                    NumberField(1018, "dblrateK0", "Rate of scale factor:", "%.3lf", "0.000", 0, 1)};
        return d;
    }();
    static const Definition countries = [] {
        // The query over countries leaves out the row itself, so a country entered as its own
        // parent can still be deleted, while one that is the parent of others cannot.
        Definition d{Table::Countries, "Select Country", "tblCountries", "country", true, false, 1095,
                     "Are you sure you want to delete this country ?\nYou cannot undo this action.",
                     {{"Country", 100}}, {}, {1070}, nullptr, false,
                     {{"SELECT strGrid AS name FROM tblGrids WHERE numCountry = ?1 ORDER BY strGrid", "grids"},
                      {"SELECT strCountry AS name FROM tblCountries WHERE numParent = ?1 AND numId <> ?1 ORDER BY strCountry",
                       "countries"},
                      {"SELECT strDescription AS name FROM tblGeoidModels WHERE numCountry = ?1 ORDER BY strDescription",
                       "geoid models"},
                      {"SELECT strStation AS name FROM tblTidalStations WHERE numCountry = ?1 ORDER BY strStation",
                       "tidal stations"}}};
        d.fields = {TextField(1070, "strCountry", "Country Name:",
                         "You did not enter the name of the country. The country name is required."),
                    FileField(1097, "strFlag", "Flag image:", 1099, 0)};
        return d;
    }();
    // Correction grids and prime meridians can only be picked: with editable false, Build makes no
    // Add, Modify or Delete button, there are no fields, and LoadSelected returns at once.
    static const Definition corrections{Table::CorrectionGrids, "Select Correction Grid", "tblCorrectionGrids",
                                        "correction grid", false, false, 0, nullptr,
                                        {{"ID", 20}, {"Correction Grid", 80}}, {}, {}, nullptr, false, {}};
    static const Definition meridians{Table::PrimeMeridians, "Select Prime Meridian", "tblPrimeMeridians",
                                      "prime meridian", false, false, 0, nullptr,
                                      {{"EPSG", 20}, {"Meridian", 40}, {"Longitude", 40}}, {}, {}, nullptr, false,
                                      {}};
    switch (table) {
    case Table::Ellipsoids: return ellipsoids;
    case Table::Datums: return datums;
    case Table::Grids: return grids;
    case Table::Frames: return frames;
    case Table::Countries: return countries;
    case Table::CorrectionGrids: return corrections;
    case Table::PrimeMeridians: return meridians;
    }
    // Reached only for a value outside the cases above.
    return ellipsoids;
}

// The index is at once the stored numMethod, the combo box position and the bit number in the
// datum fields' open masks, so entries must keep their places. FillChoices counts on seven of
// them.
const char* const kDatumMethodNames[] = {"None", "Molodensky", "Bursa Wolf", "NADCON", "HARN/HPGN", "NTv2",
                                    "NTv2 (Reversed)"};
// Marks a correction grid whose files are not installed. accept compares the row's colour with
// this same constant, so the colour also carries the state.
const QColor kMissingGridColour(207, 0, 0);

// The label of a field without its access key and final colon ("Semi-major &Axis (a):" -> "Semi-major
// Axis (a)").
QString FieldLabelText(const char* label)
{
    QString text = QString::fromLatin1(label);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

} // namespace

// Holds the widgets Build creates. f runs parallel to m_def.fields. A Choice field has a combo and
// a null edit, the other kinds an edit and a null combo, and button is null where the definition
// gives no select number.
struct CGeoTableEditor::Widgets {
    struct FieldWidgets {
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        QComboBox* combo = nullptr;
        QPushButton* button = nullptr;
        std::int32_t id = 0;   // references
        // Numbers: the text shown for the stored value, which a save of that same text keeps.
        QString loadedText;
        double loadedValue = 0.0;
    };
    std::vector<FieldWidgets> f;
    QPushButton* add = nullptr;
    QPushButton* modify = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QAction* menuModify = nullptr;
    QAction* menuAdd = nullptr;
    QAction* menuCopy = nullptr;
    QAction* menuDelete = nullptr;
    QLineEdit* countryFilter = nullptr;
    QLineEdit* datumFilter = nullptr;
    std::map<std::int32_t, QString> flags;   // country -> picture
    std::int32_t gridDatum = 0;              // the datum of the grid last loaded
};

// ---------------------------------------------------------------------------------------------
// Construction

CGeoTableEditor::CGeoTableEditor(Table table, CPositionDeskApp& app, QWidget* parent)
    : QDialog(parent), m_table(table), m_def(DefinitionOf(table)), m_app(app), m_w(std::make_unique<Widgets>())
{
    // Only widgets are made here. The rows are read in showEvent, which leaves the caller time to
    // set the selected id and the filter mode before exec, as OnFilter does.
    setWindowTitle(QString::fromLatin1(m_def.caption));
    Build();
}

CGeoTableEditor::~CGeoTableEditor() = default;

std::int32_t CGeoTableEditor::GetDatumId() const
{
    // Changes only when LoadSelected reads a grid, so a datum picked during an edit counts once it
    // has been saved and the row loaded again. It is 0 until a grid has been loaded.
    return m_w->gridDatum;
}

void CGeoTableEditor::Build()
{
    auto* layout = new QVBoxLayout(this);
    // Object names are the control numbers, and the tooltips below find their buttons by them. One
    // number can mean different controls in different tables: 1115 is the grid file button of the
    // datums and the filter reset of the grids.
    auto named = [](QWidget* w, int id) { w->setObjectName(QString::number(id)); };

    if (m_table == Table::Grids) {
        // Filters of the list by country and by datum.
        auto* filters = new QGridLayout;
        // The filter ids are kept in the profile as doubles, which hold a 32-bit id exactly; 0,
        // the default, means no filter.
        double stored = 0.0;
        GetProfileDouble(QStringLiteral("Preferences"), QStringLiteral("FilterCountry"), stored, 0.0);
        m_countryFilter = static_cast<std::int32_t>(stored);
        GetProfileDouble(QStringLiteral("Preferences"), QStringLiteral("FilterDatum"), stored, 0.0);
        m_datumFilter = static_cast<std::int32_t>(stored);
        struct Filter {
            const char* label;
            int text, select, reset;
            Table table;
            QLineEdit** edit;
        };
        const Filter list[] = {{"Filter by country:", 1089, 1056, 1115, Table::Countries, &m_w->countryFilter},
                               {"Filter by datum:", 1090, 1091, 1121, Table::Datums, &m_w->datumFilter}};
        int row = 0;
        for (const Filter& f : list) {
            filters->addWidget(new QLabel(QString::fromLatin1(f.label), this), row, 0);
            *f.edit = new QLineEdit(this);
            named(*f.edit, f.text);
            (*f.edit)->setReadOnly(true);
            filters->addWidget(*f.edit, row, 1);
            auto* select = new QPushButton(QStringLiteral("Select..."), this);
            named(select, f.select);
            select->setAutoDefault(false);
            filters->addWidget(select, row, 2);
            auto* reset = new QPushButton(QStringLiteral("Reset"), this);
            named(reset, f.reset);
            reset->setAutoDefault(false);
            filters->addWidget(reset, row, 3);
            // Copied because the lambdas run long after the local list that f refers to is gone.
            const Table t = f.table;
            connect(select, &QPushButton::clicked, this, [this, t] { OnFilter(t, false); });
            connect(reset, &QPushButton::clicked, this, [this, t] { OnFilter(t, true); });
            ++row;
        }
        layout->addLayout(filters);
    }

    m_list = new QTreeWidget(this);
    named(m_list, m_table == Table::Grids ? 1069 : m_table == Table::Countries ? 1076 : 1120);
    m_list->setColumnCount(static_cast<int>(m_def.columns.size()));
    QStringList headings;
    for (const auto& c : m_def.columns)
        headings << QString::fromLatin1(c.first);
    m_list->setHeaderLabels(headings);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(m_table == Table::Grids || m_table == Table::CorrectionGrids
                                 ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
    if (m_table == Table::Countries)
        m_list->setHeaderHidden(true);
    // The wider minimum goes to datums, grids and frames, which lay their fields out in two
    // halves; tables with three fields or fewer get 480.
    m_list->setMinimumSize(m_def.fields.size() > 3 ? 640 : 480, 220);
    layout->addWidget(m_list, 1);
    if (m_def.editable) {
        // A row that becomes selected is shown (the focus alone makes a row current, not selected).
        connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
            QTreeWidgetItem* item = m_list->currentItem();
            if (item && item->isSelected())
                OnCurrentChanged(item);
        });
    }
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClick(item); });
    if (m_table == Table::Grids) {
        // A click on a heading does not sort the items in place: OnHeaderClicked rebuilds the list
        // with another ORDER BY.
        m_list->header()->setSectionsClickable(true);
        connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
    }

    if (m_table == Table::CorrectionGrids) {
        auto* note = new QLabel(QStringLiteral(
            "A correction grid is a file containing offsets that needs to be applied\nafter the map is projected. "
            "This is only used for a couple of countries.\nIf unsure, do not use this option or contact support."),
                                this);
        layout->addWidget(note);
    }

    // The fields: the left-hand column, then the right-hand one.
    auto* fields = new QGridLayout;
    // Each half of the layout counts its own rows, so left-hand and right-hand fields both start
    // at the top, however they are mixed in the definition.
    int rows[2] = {0, 0};
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        const Field& def = m_def.fields[i];
        Widgets::FieldWidgets w;
        // A field takes three grid columns for label, widget and button: 0 to 2 on the left, 3 to
        // 5 on the right.
        const int c = def.column2 * 3;
        int& row = rows[def.column2];
        w.label = new QLabel(QString::fromLatin1(def.label), this);
        fields->addWidget(w.label, row, c);
        if (def.kind == FieldKind::Choice) {
            w.combo = new QComboBox(this);
            named(w.combo, def.control);
            w.combo->setEnabled(false);
            fields->addWidget(w.combo, row, c + 1);
            const int index = static_cast<int>(i);
            // The signal also comes when code changes the index, so FillChoices and LoadSelected
            // block it while they set the box.
            connect(w.combo, &QComboBox::currentIndexChanged, this, [this, index] { OnChoiceChanged(index); });
        } else {
            // The grid parameters get the filtering CEditNumber, apart from azimuth and rectified
            // grid angle. Numbers in the other tables use a plain line edit and are checked only
            // on Save.
            w.edit = def.kind == FieldKind::Number && m_table == Table::Grids && def.control != 1117 &&
                             def.control != 1118
                         ? new CEditNumber(this)
                         : new QLineEdit(this);
            named(w.edit, def.control);
            w.edit->setReadOnly(true);
            w.edit->setMinimumWidth(def.kind == FieldKind::Number ? 150 : 200);
            fields->addWidget(w.edit, row, c + 1);
            w.label->setBuddy(w.edit);
        }
        if (def.select) {
            w.button = new QPushButton(def.kind == FieldKind::File && m_table == Table::Countries ? QStringLiteral("Browse...")
                                                                                             : QStringLiteral("Select..."),
                                       this);
            named(w.button, def.select);
            w.button->setAutoDefault(false);
            w.button->setEnabled(false);
            fields->addWidget(w.button, row, c + 2);
            const int index = static_cast<int>(i);
            if (def.kind == FieldKind::File)
                connect(w.button, &QPushButton::clicked, this, [this, index] { OnBrowse(index); });
            else
                connect(w.button, &QPushButton::clicked, this, [this, index] { OnSelectReference(index); });
        }
        if (def.control == 1050)
            named(w.label, 1084);
        if (def.control == 1051)
            named(w.label, 1085);
        m_w->f.push_back(w);
        ++row;
    }
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(4, 1);
    layout->addLayout(fields);
    if (m_table == Table::Countries)
        layout->addWidget(new QLabel(QStringLiteral("To add your own flag to a country, you have to copy the 16x16 "
                                                    "pixels PNG file to the \"Flags\" folder in the program root."),
                                     this));

    auto* buttons = new QHBoxLayout;
    auto button = [&](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        named(b, id);
        // Push buttons in a dialog are auto-default, so Enter would press the focused one, Delete
        // included. With this off, Enter goes to the OK button, which is made the default below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    if (m_def.editable) {
        m_w->add = button(1063, m_table == Table::Countries ? "&Add..." : "A&dd");
        m_w->modify = button(1061, m_table == Table::Countries ? "&Modify..." : "&Modify");
        m_w->remove = button(m_def.deleteButton, m_table == Table::Countries ? "&Remove..." : "&Delete...");
        connect(m_w->add, &QPushButton::clicked, this, [this] { BeginAdd(); });
        connect(m_w->modify, &QPushButton::clicked, this, [this] { BeginModify(); });
        connect(m_w->remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    }
    buttons->addStretch(1);
    m_w->ok = button(1, "OK");
    m_w->ok->setDefault(true);
    m_w->cancel = button(2, "Cancel");
    // accept is virtual, so this reaches CGeoTableEditor::accept, which saves during an edit and
    // closes the dialog only from browsing. Cancel reaches the override of reject in the same way.
    connect(m_w->ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_w->cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);

    // Tooltips of the buttons.
    const std::pair<int, const char*> tips[] = {
        {1068, "Click to select ellipsoid to be used for this datum"},
        {1056, m_table == Table::Datums ? "Click to select prime meridian to be used for this datum"
                                        : "Click to select country or region filter for the grid view"},
        {1072, "Click to select geodetic datum for this grid"},
        {1071, "Click to select country or region for this grid"},
        {1162, "Click to select additional corrections for this grid"},
        {1091, "Click to select datum filter for the grid view"},
        {1115, m_table == Table::Grids ? "Click to reset the country or region filter for the grid view" : nullptr},
        {1121, "Click to reset the map datum filter for the grid view"},
    };
    const QString noun = QString::fromLatin1(m_def.noun);
    if (m_table == Table::Datums || m_table == Table::Grids) {
        m_w->add->setToolTip(QStringLiteral("Click to add new %1 definition").arg(noun));
        m_w->remove->setToolTip(QStringLiteral("Click to delete currently selected %1 definition").arg(noun));
        m_w->modify->setToolTip(QStringLiteral("Click to modify currently selected %1 definition").arg(noun));
    }
    // Numbers this table has no button for are passed over by the null test on findChild. A null
    // text leaves out 1115 outside the grids, where it is not a filter reset.
    for (const auto& tip : tips)
        if (tip.second)
            if (auto* b = findChild<QPushButton*>(QString::number(tip.first)))
                b->setToolTip(QString::fromLatin1(tip.second));

    if (m_def.contextMenu) {
        auto action = [this](int id, const char* text, void (CGeoTableEditor::*command)()) {
            auto* a = new QAction(QString::fromLatin1(text), this);
            a->setObjectName(QString::number(id));
            connect(a, &QAction::triggered, this, command);
            return a;
        };
        m_w->menuModify = action(32786, "&Modify...", &CGeoTableEditor::BeginModify);
        m_w->menuAdd = action(32787, "&Add...", &CGeoTableEditor::BeginAdd);
        m_w->menuCopy = action(32789, "&Add Copy...", &CGeoTableEditor::BeginAddCopy);
        m_w->menuDelete = action(32788, "&Delete...", &CGeoTableEditor::DeleteSelected);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });
    }
}

// Loads the data on the first show only; m_opened keeps a later show from rebuilding the list and
// dropping the row or the edit in progress.
void CGeoTableEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    {
        // Every step opens the database anew; one that cannot be opened is told once, here.
        CSQLite probe;
        QString failure;
        if (!m_app.OpenGeoDb(probe, &failure)) {
            failure += QStringLiteral(" The list stays empty.");
            WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), failure);
            // Queued, so the modal box opens from the event loop after showEvent has finished
            // setting up the dialog.
            QMetaObject::invokeMethod(this, [this, failure] { Message(failure); }, Qt::QueuedConnection);
        }
    }
    // Column widths: shares of the list's width less a scroll bar.
    const int base = m_list->width() - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 5;
    // With a base of 600 the grids get 180 for the country and 90 for the EPSG number. The last
    // column is left out, since the header stretches it over the rest.
    for (std::size_t c = 0; c + 1 < m_def.columns.size(); ++c)
        m_list->setColumnWidth(static_cast<int>(c), base * m_def.columns[c].second / 100);
    if (m_table == Table::Grids) {
        m_w->countryFilter->setText(ReferenceName(Table::Countries, m_countryFilter));
        m_w->datumFilter->setText(ReferenceName(Table::Datums, m_datumFilter));
    }
    // Choices come before the list and the row, because LoadSelected looks the stored ids up in
    // the combo boxes.
    FillChoices();
    FillList();
    if (m_selected != 0)
        SelectRow(m_selected);
    EndEdit();
    m_list->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Database steps: each on a connection of its own.

namespace {

// Fails without a message, as showEvent has reported a database that does not open. InsertRow and
// UpdateRow call OpenGeoDb themselves, because they show the failure text to the user.
bool OpenEditorDb(CPositionDeskApp& app, CSQLite& db)
{
    return app.OpenGeoDb(db);
}

} // namespace

// Gives the text to show for an id. For 0 that is a phrase in the case of countries, datums and
// correction grids, and empty for the rest. Otherwise it is the name from the row, "Unknown datum"
// or the like when there is no such row, and an empty text when the database does not open.
QString CGeoTableEditor::ReferenceName(Table table, std::int32_t id) const
{
    if (id == 0) {
        switch (table) {
        case Table::Countries: return QStringLiteral("No country selected");
        case Table::Datums: return QStringLiteral("No datum selected");
        case Table::CorrectionGrids: return QStringLiteral("No Correction Grid Used");
        default: return QString();
        }
    }
    const char* sql = nullptr;
    switch (table) {
    case Table::Ellipsoids: sql = "SELECT strEllipsoid AS name FROM tblEllipsoids WHERE numId = ?1"; break;
    case Table::Datums: sql = "SELECT strDatum AS name FROM tblDatums WHERE numId = ?1"; break;
    case Table::Countries: sql = "SELECT strCountry AS name FROM tblCountries WHERE numId = ?1"; break;
    case Table::PrimeMeridians: sql = "SELECT strMeridian AS name FROM tblPrimeMeridians WHERE numId = ?1"; break;
    case Table::CorrectionGrids:
        sql = "SELECT strFileX || ' / ' || strFileY AS name FROM tblCorrectionGrids WHERE numId = ?1";
        break;
    case Table::Grids: sql = "SELECT strGrid AS name FROM tblGrids WHERE numId = ?1"; break;
    case Table::Frames: sql = "SELECT strDescription AS name FROM tblFrames WHERE numId = ?1"; break;
    }
    CSQLite db;
    if (!OpenEditorDb(m_app, db))
        return QString();
    QString name = QStringLiteral("Unknown %1").arg(QString::fromLatin1(DefinitionOf(table).noun));
    if (db.PrepareA(sql) == 0 && db.BindInt(1, id) == 0 && db.Step() == 1)
        db.GetFieldString("name", name);
    db.EndQuery();
    return name;
}

// Fills the combo boxes with a name to show and, as item data, the id to store. The datum methods
// come from the constant array and so are there even without a database; projections and units
// then stay empty.
void CGeoTableEditor::FillChoices()
{
    CSQLite db;
    const bool open = OpenEditorDb(m_app, db);
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        QComboBox* combo = m_w->f[i].combo;
        if (!combo)
            continue;
        // clear and addItem change the index, and each change would reach OnChoiceChanged, which
        // queries the database again for a projection.
        const QSignalBlocker block(combo);
        combo->clear();
        const int choice = m_def.fields[i].choice;
        if (choice == kMethods) {
            for (int m = 0; m < 7; ++m)
                combo->addItem(QString::fromLatin1(kDatumMethodNames[m]), m);
        } else if (open) {
            const char* sql = choice == kProjections ? "SELECT numId AS id, strProjection AS name FROM tblProjections"
                                                     : "SELECT numId AS id, strUnit AS name FROM tblUnits";
            std::vector<std::pair<QString, int>> entries;
            for (int rc = db.QueryA(sql); rc == 1; rc = db.NextRow()) {
                int id = 0;
                QString name;
                db.GetFieldInt("id", id);
                db.GetFieldString("name", name);
                entries.emplace_back(name, id);
            }
            // Only projections are sorted by name, so an entry's position says nothing about its
            // id, and LoadSelected has to search with findData. Units stay in query order.
            if (choice == kProjections)
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& e : entries)
                combo->addItem(e.first, e.second);
        }
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
}

// Rebuilds the list in two steps: it collects the rows in a vector while the database is open,
// then replaces the tree items. m_selected is kept but no row is selected; callers that need a
// selection follow with SelectRow or ReadSelection.
void CGeoTableEditor::FillList()
{
    struct Row {
        std::int32_t id = 0;
        QStringList texts;
        QString icon;
        bool missingFile = false;
    };
    std::vector<Row> rows;
    // Rows with id 0 stand for no particular choice. They are put in before the query, so they
    // head the list and remain when the database does not open. OnCurrentChanged ignores them,
    // while OK takes their 0 as the result.
    if (m_table == Table::Datums && m_filterMode)
        rows.push_back({0, {QString(), QStringLiteral(" Show all datums")}, {}, false});
    if (m_table == Table::Countries)
        rows.push_back({0, {QStringLiteral(" All Countries")}, {}, false});
    if (m_table == Table::CorrectionGrids)
        rows.push_back({0, {QStringLiteral("0000"), QStringLiteral("No Correction Grid Used")}, {}, false});

    CSQLite db;
    if (OpenEditorDb(m_app, db)) {
        if (m_table == Table::Grids || m_table == Table::Countries) {
            m_w->flags.clear();
            // Maps each country to its picture before the list query runs, since country and grid
            // rows both take their icon from this map. A name that is no valid file name, or one
            // for which no path comes back, ends up with world.png.
            for (int rc = db.QueryA("SELECT numId, strFlag FROM tblCountries"); rc == 1; rc = db.NextRow()) {
                int id = 0;
                QString flag;
                db.GetFieldInt("numId", id);
                db.GetFieldString("strFlag", flag);
                QString path;
                if (IsValidFileName(flag))
                    path = bvplatform::EnsureDataFile(QStringLiteral("Flags/") + flag);
                if (path.isEmpty())
                    path = bvplatform::EnsureDataFile(QStringLiteral("Flags/world.png"));
                m_w->flags[id] = path;
            }
        }
        QString sql;
        switch (m_table) {
        case Table::Ellipsoids: sql = QStringLiteral("SELECT numId, strEllipsoid AS name FROM tblEllipsoids"); break;
        case Table::Datums: sql = QStringLiteral("SELECT numId, strDatum AS name FROM tblDatums ORDER BY strDatum"); break;
        case Table::Frames:
            sql = QStringLiteral("SELECT numId, strDescription AS name FROM tblFrames ORDER BY strDescription");
            break;
        case Table::Countries:
            sql = QStringLiteral("SELECT numId, strCountry AS name FROM tblCountries ORDER BY strCountry");
            break;
        case Table::CorrectionGrids:
            sql = QStringLiteral("SELECT numId, strFileX, strFileY FROM tblCorrectionGrids ORDER BY numId");
            break;
        case Table::PrimeMeridians:
            sql = QStringLiteral("SELECT numId, strMeridian AS name, dblLongitude FROM tblPrimeMeridians");
            break;
        case Table::Grids: {
            // The inner joins leave out a grid whose country or datum id has no row in its own
            // table, so such a grid does not show in this list.
            sql = QStringLiteral(
                "SELECT tblGrids.numId AS numId, tblGrids.strGrid AS name, tblGrids.numCountry AS country, "
                "tblCountries.strCountry AS countryName FROM tblDatums INNER JOIN (tblCountries INNER JOIN tblGrids "
                "ON tblCountries.numId = tblGrids.numCountry) ON tblDatums.numId = tblGrids.numDatum");
            // ?1 is the country and ?2 the datum in each variant. With a datum filter alone the
            // text holds only ?2, so the code below looks for each number in the statement before
            // binding it.
            if (m_countryFilter != 0 && m_datumFilter != 0)
                sql += QStringLiteral(" WHERE ( tblGrids.numCountry = ?1 AND tblGrids.numDatum = ?2 )");
            else if (m_countryFilter != 0)
                sql += QStringLiteral(" WHERE ( tblGrids.numCountry = ?1 )");
            else if (m_datumFilter != 0)
                sql += QStringLiteral(" WHERE ( tblGrids.numDatum = ?2 )");
            // The first click on a heading shows that column ascending; the others follow ascending.
            const char* direction = m_sortDescending ? " ASC" : " DESC";
            // A nonzero m_sortDescending gives ASC here. Key 1 is the number, 2 the country and
            // anything else the grid name, matching the keys OnHeaderClicked sets. The further
            // terms order rows that have the same country or name.
            if (m_sortKey == 1)
                sql += QStringLiteral(" ORDER BY tblGrids.numId") + QLatin1String(direction);
            else if (m_sortKey == 2)
                sql += QStringLiteral(" ORDER BY tblCountries.strCountry") + QLatin1String(direction) +
                       QStringLiteral(", tblGrids.strGrid ASC, tblDatums.strDatum ASC");
            else
                sql += QStringLiteral(" ORDER BY tblGrids.strGrid") + QLatin1String(direction) +
                       QStringLiteral(", tblDatums.strDatum ASC, tblCountries.strCountry ASC");
            break;
        }
        }
        int rc = db.Prepare(sql);
        if (rc == 0 && m_table == Table::Grids) {
            if (sql.contains(QStringLiteral("?1")))
                db.BindInt(1, m_countryFilter);
            if (sql.contains(QStringLiteral("?2")))
                db.BindInt(2, m_datumFilter);
        }
        // Step fetches the first row and NextRow the following ones, each returning 1 while there
        // is a row. A failed Prepare gives -1, and the loop is not entered.
        for (rc = rc == 0 ? db.Step() : -1; rc == 1; rc = db.NextRow()) {
            Row r;
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("name", name);
            r.id = id;
            switch (m_table) {
            case Table::Ellipsoids:
                // Ids above 50000 are those of added rows, so the EPSG column shows "N/A" for
                // them; the real id still goes into the item's user data.
                r.texts = {id <= 50000 ? QString::number(id) : QStringLiteral("N/A"), name};
                break;
            case Table::Datums: r.texts = {id <= 50000 ? QString::number(id) : QString(), name}; break;
            case Table::Frames: r.texts = {QString::number(id), name}; break;
            case Table::Countries:
                r.texts = {name};
                r.icon = m_w->flags[id];
                break;
            case Table::Grids: {
                int country = 0;
                QString countryName;
                db.GetFieldInt("country", country);
                db.GetFieldString("countryName", countryName);
                r.texts = {countryName, id <= 131072 ? QString::number(id) : QStringLiteral("USER"), name};
                r.icon = m_w->flags[country];
                break;
            }
            case Table::CorrectionGrids: {
                QString x, y;
                db.GetFieldString("strFileX", x);
                db.GetFieldString("strFileY", y);
                // The shown number is the id plus 8000, so id 12 reads 8012. Only the text is
                // shifted; the item's user data keeps 12.
                r.texts = {QString::number(id + 8000), x + QStringLiteral(" / ") + y};
                // Installed when both files are in the Grids folder.
                r.missingFile = !IsValidFileName(x) || !IsValidFileName(y) || !FileExists(GetGridsFolder() + x) ||
                                !FileExists(GetGridsFolder() + y);
                break;
            }
            case Table::PrimeMeridians: {
                double longitude = 0.0;
                db.GetFieldDouble("dblLongitude", longitude);
                QString text;
                FormatLongitude(longitude, 2, text);
                r.texts = {QString::number(id), name, text};
                break;
            }
            }
            rows.push_back(r);
        }
    }

    // Clearing and refilling changes the selection; with the signals blocked, OnCurrentChanged
    // does not load a row from a half-built list.
    const QSignalBlocker block(m_list);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    std::map<QString, QIcon> icons;   // one picture per flag file
    for (const Row& r : rows) {
        auto* item = new QTreeWidgetItem(r.texts);
        // The id travels with the item in column 0; OnCurrentChanged, SelectRow, ReadSelection and
        // OnDoubleClick read it from there and not from the visible text.
        item->setData(0, Qt::UserRole, r.id);
        if (!r.icon.isEmpty()) {
            auto icon = icons.find(r.icon);
            if (icon == icons.end())
                icon = icons.emplace(r.icon, QIcon(r.icon)).first;
            item->setIcon(0, icon->second);
        }
        if (r.missingFile)
            item->setForeground(1, kMissingGridColour);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // NoUpdate makes the top row current but not selected, so the grid shown in the fields does
    // not change.
    if (m_table == Table::Grids && !items.isEmpty())
        m_list->setCurrentItem(items.first(), 0, QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------------------------------------
// Selection

void CGeoTableEditor::OnCurrentChanged(QTreeWidgetItem* item)
{
    // During an edit the fields hold unsaved input, which a load would overwrite.
    if (!item || m_mode != Mode::Browsing)
        return;
    const std::int32_t id = item->data(0, Qt::UserRole).toInt();
    // A row of id 0 has nothing to load, so m_selected and the fields stay with the row before.
    if (id == 0)
        return;
    m_selected = id;
    LoadSelected();
}

// Shows the row m_selected in two passes: the first reads values and reference ids from one query,
// the second turns the ids into names through ReferenceName. When no row is selected or the read
// fails, the fields stay as they are, or emptied where clearOnLoad is set.
void CGeoTableEditor::LoadSelected()
{
    if (!m_def.editable)
        return;
    if (m_def.clearOnLoad) {
        for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
            if (m_w->f[i].edit)
                m_w->f[i].edit->clear();
            m_w->f[i].loadedText.clear();
            if (m_def.fields[i].kind == FieldKind::Reference)
                m_w->f[i].id = 0;
        }
    }
    if (m_selected == 0)
        return;
    CSQLite db;
    if (!OpenEditorDb(m_app, db))
        return;
    // Fields are read by column name, so the order of the columns in the table does not matter.
    // The table name comes from the constant definition, and the id is bound.
    if (db.Prepare(QStringLiteral("SELECT * FROM %1 WHERE numId = ?1").arg(QLatin1String(m_def.sqlTable))) != 0 ||
        db.BindInt(1, m_selected) != 0 || db.Step() != 1)
        return;
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        const Field& def = m_def.fields[i];
        Widgets::FieldWidgets& w = m_w->f[i];
        switch (def.kind) {
        case FieldKind::Text:
        case FieldKind::File: {
            QString text;
            db.GetFieldString(def.column, text);
            w.edit->setText(text);
            break;
        }
        case FieldKind::Number: {
            double value = 0.0;
            if (db.GetFieldDouble(def.column, value) == 0) {
                // Text and value are remembered together: NumberOf compares the texts on Save and
                // returns this double, so digits that are not shown survive an edit of another
                // field.
                w.loadedText = FormatStoredNumber(value, def.format);
                w.loadedValue = value;
                w.edit->setText(w.loadedText);
            } else {
                w.edit->clear();
            }
            break;
        }
        case FieldKind::Reference: {
            int id = 0;
            db.GetFieldInt(def.column, id);
            w.id = id;
            break;
        }
        case FieldKind::Choice: {
            int id = 0;
            db.GetFieldInt(def.column, id);
            const int index = w.combo->findData(id);
            if (index >= 0) {
                // Blocked because the labels are refreshed once, by the call at the end of this
                // method.
                const QSignalBlocker block(w.combo);
                w.combo->setCurrentIndex(index);
            }
            break;
        }
        }
        // Relies on the Reference case above having just set w.id. Only the grids have this
        // column, so gridDatum stays 0 in the other tables.
        if (def.column == QLatin1String("numDatum"))
            m_w->gridDatum = w.id;
    }
    // The row's query is ended and its connection closed before ReferenceName opens one for each
    // reference.
    db.EndQuery();
    db.Close();
    for (std::size_t i = 0; i < m_def.fields.size(); ++i)
        if (m_def.fields[i].kind == FieldKind::Reference) {
            m_w->f[i].edit->setText(ReferenceName(m_def.fields[i].ref, m_w->f[i].id));
            m_w->f[i].edit->setCursorPosition(0);
        }
    UpdateParameterLabels();
}

// Selects the first row with this id and reloads the fields. The list's signals are blocked, so
// the load happens once, through the call at the end. That call reads m_selected and not id, so
// callers pass m_selected. An id that is not listed clears the selection and loads nothing.
void CGeoTableEditor::SelectRow(std::int32_t id)
{
    m_list->setFocus();
    QTreeWidgetItem* found = nullptr;
    {
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_list->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toInt() == id && !found) {
                found = item;
                m_list->setCurrentItem(item);
                item->setSelected(true);
                m_list->scrollToItem(item);
            }
        }
    }
    if (found && m_def.editable)
        LoadSelected();
}

void CGeoTableEditor::ReadSelection()
{
    // The selection mark: the current row when it is selected; in the grid list the current row,
    // which the list sets to its top row, so that OK without a click picks it.
    QTreeWidgetItem* item = m_list->currentItem();
    if (item && !item->isSelected() && m_table != Table::Grids)
        item = nullptr;
    // The id found here replaces whatever m_selected held, so OK returns what the list shows.
    // Without a usable row it becomes 0, and LoadSelected empties the fields where the definition
    // asks for it.
    m_selected = item ? item->data(0, Qt::UserRole).toInt() : 0;
    LoadSelected();
}

// ---------------------------------------------------------------------------------------------
// Picking

void CGeoTableEditor::accept()
{
    // During an edit the OK button reads Save, and Enter ends up here too. The dialog stays open
    // whether or not the save succeeds.
    if (m_mode != Mode::Browsing) {
        Save();
        return;
    }
    ReadSelection();
    // Without a meridian chosen the dialog stays open; the other tables can close with 0.
    if (m_table == Table::PrimeMeridians && m_selected == 0)
        return;
    if (m_table == Table::CorrectionGrids && m_selected != 0) {
        QTreeWidgetItem* item = m_list->currentItem();
        // The colour set by FillList tells that a file of the pair is missing. Answering No does
        // not keep the dialog open: it closes with 0, the same result as the "No Correction Grid
        // Used" row.
        if (item && item->foreground(1).color() == kMissingGridColour &&
            !Ask(QStringLiteral("The selected correction grid hasn't been installed.\nAre you sure you want to use it ?")))
            m_selected = 0;
    }
    QDialog::accept();
}

void CGeoTableEditor::reject()
{
    // The first Cancel leaves the edit, and only one pressed while browsing closes the dialog.
    // m_selected still holds the row from before the edit, also after Add, so SelectRow can bring
    // its stored values back.
    if (m_mode != Mode::Browsing) {
        EndEdit();
        SelectRow(m_selected);
        return;
    }
    QDialog::reject();
}

void CGeoTableEditor::OnDoubleClick(QTreeWidgetItem* item)
{
    if (m_mode != Mode::Browsing || !item)
        return;
    // A double-click picks the row, except for frames, where it does nothing, and for a row of id
    // 0 such as " Show all datums", which is taken with OK instead.
    switch (m_table) {
    case Table::Frames: return;
    case Table::Ellipsoids:
    case Table::Datums:
        if (item->data(0, Qt::UserRole).toInt() == 0)
            return;
        break;
    default: break;
    }
    // accept reads the current row, so the row that was clicked has to become it first.
    m_list->setCurrentItem(item);
    accept();
}

void CGeoTableEditor::OnContextMenu(const QPoint& at)
{
    if (m_mode != Mode::Browsing || !m_list->itemAt(at))
        return;
    QMenu menu(this);
    // With several grids selected there is no single row to act on, so the menu stays empty and is
    // not opened.
    if (m_list->selectedItems().size() == 1) {
        menu.addAction(m_w->menuModify);
        menu.setDefaultAction(m_w->menuModify);
        menu.addSeparator();
        menu.addAction(m_w->menuAdd);
        menu.addAction(m_w->menuCopy);
        menu.addSeparator();
        menu.addAction(m_w->menuDelete);
    }
    if (!menu.isEmpty())
        menu.exec(m_list->viewport()->mapToGlobal(at));
}

void CGeoTableEditor::OnHeaderClicked(int column)
{
    // Maps the visible column to the sort key: country to 2, EPSG to 1, name to 3. If another
    // column was sorted, a click on EPSG sets key 1 and m_sortDescending 1, which FillList turns
    // into ASC; the next click sets 0 and gives DESC.
    const int key = column == 0 ? 2 : column == 1 ? 1 : 3;
    if (key == m_sortKey) {
        m_sortDescending = m_sortDescending ? 0 : 1;
    } else {
        m_sortKey = key;
        m_sortDescending = 1;
    }
    FillList();
}

void CGeoTableEditor::OnFilter(Table table, bool reset)
{
    // A reference, so the assignments below change the member of the filter concerned; a cancelled
    // pick returns before it is touched.
    std::int32_t& filter = table == Table::Countries ? m_countryFilter : m_datumFilter;
    if (reset) {
        filter = 0;
    } else {
        std::int32_t id = filter;
        bool picked = false;
        // pickReference, when set, takes the place of the picker dialog. It receives the present
        // id, and the id it leaves there is used when it returns true.
        if (pickReference) {
            picked = pickReference(table, id);
        } else {
            CGeoTableEditor picker(table, m_app, this);
            // For datums this mode adds the " Show all datums" row; picking it gives 0, the same
            // as Reset. The country list has its row of id 0 in any mode.
            picker.SetFilterMode(true);
            picker.SetSelectedId(id);
            picked = picker.exec() == QDialog::Accepted;
            id = picker.GetSelectedId();
        }
        if (!picked)
            return;
        filter = id;
    }
    // Also written on Reset, so a cleared filter stays cleared when Build next reads the profile.
    WriteProfileDouble(QStringLiteral("Preferences"),
                       table == Table::Countries ? QStringLiteral("FilterCountry") : QStringLiteral("FilterDatum"),
                       filter);
    (table == Table::Countries ? m_w->countryFilter : m_w->datumFilter)->setText(ReferenceName(table, filter));
    FillList();
}

// ---------------------------------------------------------------------------------------------
// Editing

int CGeoTableEditor::FieldIndex(const char* column) const
{
    // Callers use the result as an index without testing for -1, so they may ask only for columns
    // that the definition of their table holds, such as numMethod for the datums.
    for (std::size_t i = 0; i < m_def.fields.size(); ++i)
        if (qstrcmp(m_def.fields[i].column, column) == 0)
            return static_cast<int>(i);
    return -1;
}

// Says whether a field takes input in the present state. For a datum with method 2 the tested bit
// is 1u << 2, or 4: translations (mask 6) and rotations (mask 4) are open, the grid file (mask 56)
// is closed. Grids test m_mask instead, which OpenFields has to refresh beforehand. Fields with
// mask 0 are open in any table.
bool CGeoTableEditor::FieldIsOpen(int index) const
{
    const Field& def = m_def.fields[static_cast<std::size_t>(index)];
    if (def.open == 0)
        return true;
    if (m_table == Table::Datums) {
        const int method = m_w->f[static_cast<std::size_t>(FieldIndex("numMethod"))].combo->currentIndex();
        return method >= 0 && (def.open & (1u << method)) != 0;
    }
    if (m_table == Table::Grids)
        return (def.open & m_mask) != 0;
    return true;
}

// Looks up which parameters the chosen projection uses. With no projection, no database or no
// readable numFields, all bits stay set, so fields are offered and not withheld.
unsigned CGeoTableEditor::ProjectionMask() const
{
    const int projection = m_w->f[static_cast<std::size_t>(FieldIndex("numProjection"))].combo->currentData().toInt();
    unsigned mask = 0xFFFFFFFFu;   // every parameter when the method is none or unknown
    CSQLite db;
    if (projection != 0 && OpenEditorDb(m_app, db) &&
        db.PrepareA("SELECT numFields FROM tblProjections WHERE numId = ?1") == 0 && db.BindInt(1, projection) == 0 &&
        db.Step() == 1) {
        int fields = 0;
        if (db.GetFieldInt("numFields", fields) == 0)
            mask = static_cast<unsigned>(fields);
    }
    return mask;
}

void CGeoTableEditor::UpdateParameterLabels()
{
    if (m_table != Table::Grids)
        return;
    const unsigned mask = ProjectionMask();
    QLabel* latitude = m_w->f[static_cast<std::size_t>(FieldIndex("dblLatitudeOrigin"))].label;
    QLabel* longitude = m_w->f[static_cast<std::size_t>(FieldIndex("dblLongitudeOrigin"))].label;
    // Later tests override earlier ones: a mask of 0x84 sets "Latitude of Origin" and then "Center
    // Latitude", which stays. With none of its bits set, a label keeps its last text.
    if (mask & 0x4)
        latitude->setText(QStringLiteral("Latitude of Origin"));
    if (mask & 0x80)
        latitude->setText(QStringLiteral("Center Latitude"));
    if (mask & 0x8)
        longitude->setText(QStringLiteral("Longitude of Origin"));
    if (mask & 0x100)
        longitude->setText(QStringLiteral("Center Longitude"));
    if (mask & 0x200)
        longitude->setText(QStringLiteral("Central Meridian"));
}

void CGeoTableEditor::OnChoiceChanged(int field)
{
    const Field& def = m_def.fields[static_cast<std::size_t>(field)];
    // Labels follow the projection in any mode, but fields are opened only during an edit, since
    // they have to remain read-only while browsing.
    if (def.choice == kProjections)
        UpdateParameterLabels();
    if (m_mode != Mode::Browsing && (def.choice == kMethods || def.choice == kProjections))
        OpenFields();
}

// Puts the dialog into its editing state for the present conversion or projection. It runs when an
// edit begins and again on each change of those choices, so it closes fields as well as opening
// them.
void CGeoTableEditor::OpenFields()
{
    if (m_table == Table::Grids)
        m_mask = ProjectionMask();
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        const Field& def = m_def.fields[i];
        Widgets::FieldWidgets& w = m_w->f[i];
        const bool open = FieldIsOpen(static_cast<int>(i));
        // Read-only is lifted for open text and number fields alone. File and reference fields
        // stay closed to typing even when open: for a reference, typed text would not change the
        // id that is saved.
        if (w.edit)
            w.edit->setReadOnly(!(def.kind == FieldKind::Text || def.kind == FieldKind::Number) || !open);
        if (w.combo)
            w.combo->setEnabled(true);
        if (w.button)
            w.button->setEnabled(open);
    }
    // With the list disabled, no other row can be chosen while the unsaved input belongs to this
    // one.
    m_list->setEnabled(false);
    // No null test is needed here: editing starts only in editable tables, where Build made these
    // buttons.
    for (QPushButton* b : {m_w->add, m_w->modify, m_w->remove})
        b->setEnabled(false);
    m_w->ok->setText(QStringLiteral("&Save"));
}

void CGeoTableEditor::EndEdit()
{
    for (Widgets::FieldWidgets& w : m_w->f) {
        if (w.edit)
            w.edit->setReadOnly(true);
        if (w.combo)
            w.combo->setEnabled(false);
        if (w.button)
            w.button->setEnabled(false);
    }
    m_list->setEnabled(true);
    // The buttons are null in the tables that can only be picked from, for which showEvent calls
    // this too.
    for (QPushButton* b : {m_w->add, m_w->modify, m_w->remove})
        if (b)
            b->setEnabled(true);
    m_w->ok->setText(QStringLiteral("OK"));
    m_mode = Mode::Browsing;
}

void CGeoTableEditor::BeginAdd()
{
    if (!m_def.editable || m_mode != Mode::Browsing)
        return;
    // Set before the fields are filled, because a combo box changed below calls OnChoiceChanged,
    // which opens fields only outside browsing. m_selected keeps the old row, so Cancel can return
    // to it.
    m_mode = Mode::Adding;
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        const Field& def = m_def.fields[i];
        Widgets::FieldWidgets& w = m_w->f[i];
        switch (def.kind) {
        case FieldKind::Text:
        case FieldKind::File:
        case FieldKind::Number: w.edit->setText(def.addText ? QString::fromLatin1(def.addText) : QString()); break;
        case FieldKind::Reference:
            // What the field shows is what is stored: a reference is either set or emptied.
            if (def.addId != kKeep) {
                w.id = def.addId;
                w.edit->setText(def.addId != 0 ? ReferenceName(def.ref, def.addId) : QString());
            }
            break;
        case FieldKind::Choice:
            if (def.addId != kKeep) {
                // The index signal has to stay on here: OnChoiceChanged refreshes the labels for
                // the preset projection, and OpenFields does not.
                const int index = w.combo->findData(def.addId);
                if (index >= 0)
                    w.combo->setCurrentIndex(index);
            }
            break;
        }
    }
    OpenFields();
    m_w->f[0].edit->setFocus();
}

// Starts from the fields as shown and empties only the name. loadedText and loadedValue are kept,
// so numbers left untouched are copied with their full stored value and not with the digits shown.
void CGeoTableEditor::BeginAddCopy()
{
    if (!m_def.editable || m_mode != Mode::Browsing)
        return;
    m_mode = Mode::Adding;
    m_w->f[0].edit->clear();
    OpenFields();
    m_w->f[0].edit->setFocus();
}

void CGeoTableEditor::BeginModify()
{
    // Unlike Add, this needs a selected row, because UpdateRow addresses it by m_selected.
    if (!m_def.editable || m_mode != Mode::Browsing || m_selected == 0)
        return;
    m_mode = Mode::Modifying;
    OpenFields();
    m_w->f[0].edit->setFocus();
}

// Lets the user pick the row a reference field points to. It works on a copy of the id, so a
// cancelled pick changes nothing. The name in the field is only for show; w.id is what gets saved.
void CGeoTableEditor::OnSelectReference(int field)
{
    const Field& def = m_def.fields[static_cast<std::size_t>(field)];
    Widgets::FieldWidgets& w = m_w->f[static_cast<std::size_t>(field)];
    std::int32_t id = w.id;
    bool picked = false;
    if (pickReference) {
        picked = pickReference(def.ref, id);
    } else {
        CGeoTableEditor picker(def.ref, m_app, this);
        picker.SetSelectedId(id);
        picked = picker.exec() == QDialog::Accepted;
        id = picker.GetSelectedId();
    }
    if (!picked)
        return;
    w.id = id;
    // An id of 0, such as the " All Countries" row gives, empties the text, so the field looks as
    // unset as ValidateFields takes it to be. For correction grids 0 is a proper choice and is
    // shown by name.
    w.edit->setText(id != 0 || def.ref == Table::CorrectionGrids ? ReferenceName(def.ref, id) : QString());
    w.edit->setCursorPosition(0);
}

void CGeoTableEditor::OnBrowse(int field)
{
    Widgets::FieldWidgets& w = m_w->f[static_cast<std::size_t>(field)];
    QString start, filter;
    if (m_table == Table::Countries) {
        start = GetFlagsFolder() + w.edit->text();
        filter = QStringLiteral("PNG image files (*.png)");
    } else {
        // A file field outside the countries belongs to a datum. Method 5 starts in the NTv2
        // folder and the others in the NADCON folder, with conus.las proposed when the field is
        // empty.
        const int method = m_w->f[static_cast<std::size_t>(FieldIndex("numMethod"))].combo->currentIndex();
        start = (method == 5 ? GetNtv2Folder() : GetNadconFolder()) +
                (w.edit->text().isEmpty() ? QStringLiteral("conus.las") : w.edit->text());
    }
    QString chosen;
    // chooseFile, when set, takes the place of the file dialog. An empty result counts as
    // cancelled and leaves the field as it was.
    if (chooseFile)
        chosen = chooseFile(start, filter);
    else
        chosen = QFileDialog::getOpenFileName(this, QString(), start, filter);
    // Only the file name is kept, so "Flags/de.png" becomes "de.png". FillList puts "Flags/" in
    // front again when it looks for the picture, so a flag chosen in another folder has to be
    // copied there.
    if (!chosen.isEmpty())
        w.edit->setText(QFileInfo(chosen).fileName());
}

// Checks in three passes and stops at the first failure with one message: required fields in the
// order of the definition, a duplicate country name, then the numbers. Number fields are checked
// even when closed, because they are written as well.
bool CGeoTableEditor::ValidateFields()
{
    for (int control : m_def.required) {
        for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
            const Field& def = m_def.fields[i];
            if (def.control != control)
                continue;
            const bool empty =
                def.kind == FieldKind::Reference ? m_w->f[i].id == 0 : m_w->f[i].edit->text().trimmed().isEmpty();
            if (empty) {
                Message(QString::fromLatin1(def.missing));
                return false;
            }
        }
    }
    // Done only when adding, since on a change the row's own name is in the list. The comparison
    // is exact, so a name that differs from a listed one only in case passes.
    if (m_table == Table::Countries && m_mode == Mode::Adding) {
        const QString name = m_w->f[0].edit->text();
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->text(0) == name) {
                Message(QStringLiteral("The country name you are trying to add already exists."));
                return false;
            }
    }
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        const Field& def = m_def.fields[i];
        if (def.kind != FieldKind::Number)
            continue;
        QLineEdit* edit = m_w->f[i].edit;
        // The zero is written into the field itself, so the user sees what will be stored and
        // NumberOf later reads it from there.
        if (edit->text().trimmed().isEmpty() && m_def.emptyNumber)
            edit->setText(QString::fromLatin1(m_def.emptyNumber));
        double value = 0.0;
        if (!ParseTypedNumber(edit->text(), value) || (def.nonZero && value == 0.0)) {
            Message(def.invalid ? QString::fromLatin1(def.invalid)
                                : QStringLiteral("Invalid field value: %1.").arg(FieldLabelText(def.label)));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

namespace {

// Binds the fields' values from parameter 'first' on, in the order of the fields.
bool BindFieldValues(CSQLite& db, const std::vector<Field>& fields, const std::function<QString(std::size_t)>& text,
                const std::function<std::int32_t(std::size_t)>& id, const std::function<double(std::size_t)>& number,
                int first)
{
    // Field i goes to parameter first + i. Both callers pass 2, as ?1 is the row id, and build
    // their column lists in the same order, so a field added to a definition needs no change here.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int p = first + static_cast<int>(i);
        int rc = 0;
        switch (fields[i].kind) {
        case FieldKind::Text:
        case FieldKind::File: rc = db.BindString(p, text(i)); break;
        case FieldKind::Number: rc = db.BindDouble(p, number(i)); break;
        case FieldKind::Reference:
        case FieldKind::Choice: rc = db.BindInt(p, id(i)); break;
        }
        if (rc != 0)
            return false;
    }
    return true;
}

} // namespace

// Returns the double to store. While the text equals what LoadSelected showed, the loaded value
// goes back unchanged; otherwise the text is parsed. The result of the parse is not tested,
// because Save runs ValidateFields first.
double CGeoTableEditor::NumberOf(std::size_t field) const
{
    const Widgets::FieldWidgets& w = m_w->f[field];
    if (!w.loadedText.isEmpty() && w.edit->text() == w.loadedText)
        return w.loadedValue;
    double value = 0.0;
    ParseTypedNumber(w.edit->text(), value);
    return value;
}

// Adds the fields as a new row and leaves its id in m_selected. Once a step fails, ok stays false,
// the later steps are skipped by the && chains, and one error path at the end rolls back and shows
// the message.
bool CGeoTableEditor::InsertRow()
{
    CSQLite db;
    QString failure;
    if (!m_app.OpenGeoDb(db, &failure)) {
        Message(failure + QStringLiteral(" Nothing was saved."));
        return false;
    }
    const QString table = QLatin1String(m_def.sqlTable);
    // For the countries this builds the columns numId, strCountry, strFlag and the values ?1, ?2,
    // ?3. Column names come from the definition; the contents are bound.
    QStringList columns{QStringLiteral("numId")}, values{QStringLiteral("?1")};
    for (std::size_t i = 0; i < m_def.fields.size(); ++i) {
        columns << QLatin1String(m_def.fields[i].column);
        values << QStringLiteral("?%1").arg(i + 2);
    }
    auto text = [this](std::size_t i) { return m_w->f[i].edit ? m_w->f[i].edit->text() : QString(); };
    // A choice stores the id kept as item data and a reference the id that was picked; the visible
    // text plays no part.
    auto id = [this](std::size_t i) {
        return m_w->f[i].combo ? m_w->f[i].combo->currentData().toInt() : m_w->f[i].id;
    };
    auto number = [this](std::size_t i) { return NumberOf(i); };
    // The new id and the row in one write transaction, so that another program adding a row at the
    // same time cannot take the same id.
    bool ok = db.ExecuteA("BEGIN IMMEDIATE") == 0;
    std::int32_t newId = kFirstUserId;
    if (ok) {
        // Only ids above 50000 are searched: with 50007 as the highest, the new id is 50008. If
        // the field cannot be read, kFirstUserId stays.
        ok = db.Query(QStringLiteral("SELECT MAX(numId) AS numRecord FROM %1 WHERE numId > 50000").arg(table)) == 1;
        int max = 0;
        if (ok && db.GetFieldInt("numRecord", max) == 0)
            newId = max + 1;
        db.EndQuery();
    }
    // Step returns 0 here when the INSERT has run to its end; the value 1 would mean a row of
    // results.
    ok = ok &&
         db.Prepare(QStringLiteral("INSERT INTO %1 ( %2 ) VALUES ( %3 )")
                        .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))) == 0 &&
         db.BindInt(1, newId) == 0 && BindFieldValues(db, m_def.fields, text, id, number, 2) && db.Step() == 0;
    // Ends the INSERT on success and on failure, so it is no longer in use when COMMIT or ROLLBACK
    // follows.
    db.EndQuery();
    ok = ok && db.ExecuteA("COMMIT") == 0;
    if (!ok) {
        // The text is fetched before ROLLBACK, which is a statement of its own and could replace
        // the error.
        const QString error = db.GetErrorText();
        db.ExecuteA("ROLLBACK");
        Message(error);
        return false;
    }
    // Set only after COMMIT, so a failed insert leaves the earlier row for Cancel to return to.
    m_selected = newId;
    return true;
}

// Writes the whole set of fields back to the row m_selected, changed or not and closed ones
// included. A single UPDATE takes effect completely or not at all in SQLite, so it has no explicit
// transaction around it.
bool CGeoTableEditor::UpdateRow()
{
    CSQLite db;
    QString failure;
    if (!m_app.OpenGeoDb(db, &failure)) {
        Message(failure + QStringLiteral(" Nothing was saved."));
        return false;
    }
    QStringList sets;
    for (std::size_t i = 0; i < m_def.fields.size(); ++i)
        sets << QStringLiteral("%1 = ?%2").arg(QLatin1String(m_def.fields[i].column)).arg(i + 2);
    auto text = [this](std::size_t i) { return m_w->f[i].edit ? m_w->f[i].edit->text() : QString(); };
    auto id = [this](std::size_t i) {
        return m_w->f[i].combo ? m_w->f[i].combo->currentData().toInt() : m_w->f[i].id;
    };
    auto number = [this](std::size_t i) { return NumberOf(i); };
    const bool ok = db.Prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ( numId = ?1 )")
                                   .arg(QLatin1String(m_def.sqlTable), sets.join(QStringLiteral(", ")))) == 0 &&
                    db.BindInt(1, m_selected) == 0 && BindFieldValues(db, m_def.fields, text, id, number, 2) && db.Step() == 0;
    db.EndQuery();
    if (!ok) {
        Message(db.GetErrorText());
        return false;
    }
    return true;
}

bool CGeoTableEditor::Save()
{
    if (!ValidateFields())
        return false;
    // A statement the database refuses keeps the editing mode and what was typed.
    if (!(m_mode == Mode::Adding ? InsertRow() : UpdateRow()))
        return false;
    // The order matters. The list is refilled while the mode still says editing, so it cannot
    // trigger a load. EndEdit enables the list again, which SelectRow needs to give it the focus,
    // and SelectRow then shows the row as it was stored.
    FillList();
    EndEdit();
    SelectRow(m_selected);
    return true;
}

// Describes the rows that refer to this one, for the message that refuses a deletion; an empty
// text lets the deletion go on. Twelve grids give "12 grids" with ten quoted names and "2 more" in
// brackets, and several kinds of rows are joined by "and".
QString CGeoTableEditor::UsedBy(std::int32_t id) const
{
    CSQLite db;
    if (!OpenEditorDb(m_app, db))
        return QString();
    QStringList parts;
    for (const RowUsage& usage : m_def.usages) {
        QStringList names;
        int count = 0;
        if (db.PrepareA(usage.sql) != 0 || db.BindInt(1, id) != 0)
            continue;   // a table this database does not have
        for (int rc = db.Step(); rc == 1; rc = db.NextRow()) {
            QString name;
            db.GetFieldString("name", name);
            // Counting goes on past ten while only ten names are kept, because the total is shown
            // too.
            if (++count <= 10)
                names << QStringLiteral("\"%1\"").arg(name);
        }
        db.EndQuery();
        if (count == 0)
            continue;
        if (count > 10)
            names << QStringLiteral("%1 more").arg(count - 10);
        // The last two texts go in with one arg call, so a percent sequence inside a row's name is
        // not taken for a placeholder.
        parts << QStringLiteral("%1 %2 (%3)").arg(count).arg(QString::fromLatin1(usage.what), names.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" and "));
}

void CGeoTableEditor::DeleteSelected()
{
    if (!m_def.editable || m_mode != Mode::Browsing)
        return;
    // Clicking " All Countries" does not change m_selected, so without this fresh read Remove
    // would act on the country selected before.
    if (m_table == Table::Countries)
        ReadSelection();
    if (m_selected == 0)
        return;
    // Looked up before the question, so the user is not asked to confirm a deletion that would be
    // refused anyway.
    const QString users = UsedBy(m_selected);
    if (!users.isEmpty()) {
        Message(QStringLiteral("This %1 cannot be deleted because it is used by %2.")
                    .arg(QString::fromLatin1(m_def.noun), users));
        return;
    }
    if (!Ask(QString::fromLatin1(m_def.deleteText)))
        return;
    CSQLite db;
    if (!OpenEditorDb(m_app, db))
        return;
    if (db.Prepare(QStringLiteral("DELETE FROM %1 WHERE ( numId = ?1 )").arg(QLatin1String(m_def.sqlTable))) == 0 &&
        db.BindInt(1, m_selected) == 0 && db.Step() == 0) {
        // Cleared only on success. After a failed delete the id is kept, and the branch below
        // selects the row again.
        m_selected = 0;
        // The fields no longer show the row that is gone.
        for (Widgets::FieldWidgets& w : m_w->f) {
            if (w.edit)
                w.edit->clear();
            w.loadedText.clear();
            w.id = 0;
        }
    } else {
        Message(db.GetErrorText());
    }
    db.EndQuery();
    db.Close();
    FillList();
    if (m_selected != 0) {
        SelectRow(m_selected);
    } else {
        LoadSelected();
        // FillList has made the top grid current, so this loads it into the fields. In the other
        // editable tables the fields stay empty until a row is chosen.
        if (m_table == Table::Grids)
            ReadSelection();
    }
}

// ---------------------------------------------------------------------------------------------
// Messages

void CGeoTableEditor::Message(const QString& text)
{
    QMessageBox::warning(this, QString::fromLatin1(CPositionDeskApp::kTitle), text);
}

bool CGeoTableEditor::Ask(const QString& text)
{
    // Closing the box without an answer counts as No, because only Yes gives true.
    return QMessageBox::question(this, QString::fromLatin1(CPositionDeskApp::kTitle), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
