/*
 * Runs the calculator's main window: two sides, source and destination, each with a datum, a grid,
 * a display format and text fields holding the point. The fields are the only store of the
 * coordinates; commands parse them, let the application object convert, and write the results back
 * as text. Reading and writing a row both depend on the side's current grid and format, so values
 * must be read before that state changes and written after it. A layout pass then shows the fields
 * that fit the state. The same state is loaded from a fixed-size binary record at start and saved
 * to it on closing.
 */
#include "PositionDesk/PositionDeskDlg.h"
#include "PositionDesk/AngleText.h"
#include "PositionDesk/DialogDistance.h"
#include "PositionDesk/GeoTableEditor.h"
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/WzdSheet.h"
#include "BathovistaVersion.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char* const CPositionDeskDlg::kWebMapAddress = "https://maps.google.com/";

namespace {

// Control numbers of the two sides.
struct SideIds {
    // The numbers become the widgets' object names, by which a control can be found from outside
    // the dialog.
    int gridName, selectGrid, datumName, selectDatum;
    // Listed by format, not by rising number: on the source side format 2 has 1039 and format 3
    // has 1038.
    int formats[3];   // formats 1, 2, 3
    int rowLabels[2];
    // First index is the row, latitude or northing before longitude or easting; second is the
    // part: degrees, minutes, seconds, hemisphere letter.
    int fields[2][4];
    int units[2];
    int altitude, map;
};
// Indexed by side with the source first, the same order as the dialog's own per-side arrays.
constexpr SideIds kIds[2] = {
    {1001, 1002, 1003, 1004, {1037, 1039, 1038}, {1017, 1018}, {{1021, 1022, 1023, 1024}, {1025, 1026, 1027, 1028}},
     {1116, 1117}, 1130, 1056},
    {1006, 1007, 1008, 1009, {1040, 1042, 1041}, {1019, 1020}, {{1029, 1030, 1031, 1032}, {1033, 1034, 1035, 1036}},
     {1118, 1119}, 1149, 1092},
};

// Where the first latitude field sits in its side's box; the longitude row lies 25 pixels lower.
constexpr int kRowX = 85;
constexpr int kRowY = 125;
constexpr int kRowStep = 25;
constexpr int kFieldHeight = 22;

// Horizontal places and widths of the coordinate rows, scaled so that the texts of the default
// font fit their fields.
int Px(int layoutPixels)
{
    // Rounds to the nearest pixel instead of cutting off, so a scaled offset is at most half a
    // pixel out.
    return static_cast<int>(std::lround(layoutPixels * CPositionDeskDlg::kLayoutScale));
}

const char* const kInformation =
    "The Bathovista Coordinate Calculator can be used to convert a single coordinate, or to test\n"
    "a map datum or map grid configuration. To use geographic coordinates, select a map datum.";

// The leading number of a text, as the C library reads it; 0 when there is none or it is not a
// finite number.
double LeadingNumber(const QString& text)
{
    // Kept in a variable because both the parsed text and the end pointer refer to its buffer.
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    // An end pointer still at the start means no digits were read. "12.5 m" gives 12.5, "abc"
    // gives 0, and "1e999", which overflows to infinity, also gives 0.
    return end == bytes.constData() || !std::isfinite(value) ? 0.0 : value;
}

QString Named(QWidget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget->objectName();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The ".ccc" record

QByteArray SCalculatorConfig::Encode() const
{
    // Six 32-bit integers fill bytes 0 to 23 and six doubles follow from byte 24 to 71. The byte
    // order is fixed as little-endian, so a file reads the same on any machine.
    QByteArray bytes(kSize, '\0');
    char* p = bytes.data();
    // The order of this list is the file format: both datums, both grids, both formats. Decode
    // repeats it and the two must change together.
    const std::int32_t ints[6] = {sourceDatum, destinationDatum, sourceGrid, destinationGrid, sourceFormat,
                                  destinationFormat};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<std::int32_t>(ints[i], p + 4 * i);
    const double doubles[6] = {sourceLatitude,      sourceLongitude,      sourceAltitude,
                               destinationLatitude, destinationLongitude, destinationAltitude};
    // Offset 24 is the end of the integers, 6 times 4 bytes; the third double, the source
    // altitude, lands at 24 + 16 = 40.
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<double>(doubles[i], p + 24 + 8 * i);
    return bytes;
}

bool SCalculatorConfig::Decode(const QByteArray& bytes)
{
    // Checked before the first assignment, so a short record leaves the members as they were.
    // Extra bytes at the end are ignored.
    if (bytes.size() < kSize)
        return false;
    const char* p = bytes.constData();
    std::int32_t* ints[6] = {&sourceDatum, &destinationDatum, &sourceGrid, &destinationGrid, &sourceFormat,
                             &destinationFormat};
    for (int i = 0; i < 6; ++i)
        *ints[i] = qFromLittleEndian<std::int32_t>(p + 4 * i);
    double* doubles[6] = {&sourceLatitude,      &sourceLongitude,      &sourceAltitude,
                          &destinationLatitude, &destinationLongitude, &destinationAltitude};
    for (int i = 0; i < 6; ++i)
        *doubles[i] = qFromLittleEndian<double>(p + 24 + 8 * i);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Construction

CPositionDeskDlg::CPositionDeskDlg(CPositionDeskApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    // The constructor just creates and connects widgets; saved values and the first layout come
    // from OnInitDialog.
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Coordinate Calculator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildMenu();
    layout->setMenuBar(m_menu);

    auto* canvas = new QWidget(this);
    // A fixed size, since the children are placed by absolute coordinates. The boxes are 435 wide:
    // the first spans 10 to 445, the second 455 to 890, which leaves a margin of 10 on the right.
    canvas->setFixedSize(900, 380);
    layout->addWidget(canvas);
    BuildSide(Source, canvas, 10);
    BuildSide(Destination, canvas, 455);
    m_side[Source].box->setTitle(QStringLiteral("Source"));
    m_side[Destination].box->setTitle(QStringLiteral("Destination"));

    m_information = new QLabel(QString::fromLatin1(kInformation), canvas);
    Named(m_information, 1161);
    m_information->setGeometry(10, 275, 880, 48);
    m_information->setWordWrap(true);

    struct Button {
        int id;
        const char* text;
        int x;
        // Null for the buttons that are connected separately in the loop below.
        void (CPositionDeskDlg::*handler)();
    };
    const Button buttons[] = {
        {1015, "&Transform", 10, &CPositionDeskDlg::OnTransform},
        {1043, "&Swap", 110, &CPositionDeskDlg::OnSwap},
        {1016, "&Clear...", 210, &CPositionDeskDlg::OnClear},
        {1115, "Batch...", 310, nullptr},
        {1, "E&xit", 795, nullptr},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), canvas);
        Named(button, b.id);
        button->setGeometry(b.x, 335, 95, 30);
        // In a dialog Qt makes push buttons auto-default, so Enter would press whichever has the
        // focus; with this off, Enter stays with the default button set below.
        button->setAutoDefault(false);
        if (b.handler)
            connect(button, &QPushButton::clicked, this, b.handler);
        if (b.id == 1015)
            button->setDefault(true);
        if (b.id == 1115)
            connect(button, &QPushButton::clicked, this, [this] { OnBatch(); });
        // Goes through reject so that leaving by the button passes through done, where the state
        // is saved.
        if (b.id == 1)
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }

    for (int side = 0; side < 2; ++side) {
        SideWidgets& w = m_side[side];
        // The side is captured by value because the loop variable is gone by the time a button is
        // pressed.
        connect(w.selectGrid, &QPushButton::clicked, this, [this, side] { OnSelectGrid(side); });
        connect(w.selectDatum, &QPushButton::clicked, this, [this, side] { OnSelectDatum(side); });
        connect(w.map, &QPushButton::clicked, this, [this, side] { ShowInWebMap(side); });
        // Uses clicked, which setChecked does not emit; otherwise checking a button during layout
        // would call OnFormat again. Index 0 to 2 becomes format 1 to 3.
        for (int f = 0; f < 3; ++f)
            connect(w.formats[f], &QRadioButton::clicked, this, [this, side, f] { OnFormat(side, f + 1); });
    }
}

CPositionDeskDlg::~CPositionDeskDlg() = default;

void CPositionDeskDlg::BuildSide(int side, QWidget* parent, int x)
{
    // The side number picks both the control numbers and the widget slots, so one routine builds
    // both boxes; x is the one thing in which their placement differs.
    const SideIds& id = kIds[side];
    SideWidgets& w = m_side[side];
    w.box = new QGroupBox(parent);
    w.box->setGeometry(x, 10, 435, 255);
    QGroupBox* box = w.box;

    // These helpers make the box the parent, which places the widget relative to it and lets Qt
    // delete it together with the box.
    auto label = [box](const char* text, int x0, int y0, int width) {
        auto* l = new QLabel(QString::fromLatin1(text), box);
        l->setGeometry(x0, y0, width, kFieldHeight);
        return l;
    };
    auto nameField = [box](int number, int y0) {
        auto* f = new QLineEdit(QStringLiteral("None"), box);
        Named(f, number);
        // The names are display only; they change through the selection commands, which keep them
        // in step with the stored numbers.
        f->setReadOnly(true);
        f->setGeometry(kRowX, y0, 250, kFieldHeight);
        return f;
    };
    auto button = [box](int number, const char* text, int x0, int y0, int width) {
        auto* b = new QPushButton(QString::fromLatin1(text), box);
        Named(b, number);
        b->setGeometry(x0, y0, width, 26);
        b->setAutoDefault(false);
        return b;
    };
    label("Map Grid:", 10, 25, 72);
    w.gridName = nameField(id.gridName, 25);
    w.selectGrid = button(id.selectGrid, "&Select...", 345, 23, 80);
    label("Map Datum:", 10, 55, 72);
    w.datumName = nameField(id.datumName, 55);
    w.selectDatum = button(id.selectDatum, "Select...", 345, 53, 80);

    const char* const formatTexts[3] = {"dd.dddd", "dd mm.mmm", "dd mm ss.ss"};
    // The buttons start at 81, 176 and 296 and end at 171, 291 and 411, so they neither overlap
    // nor leave the box of 435.
    const int formatX[3] = {kRowX - 4, kRowX + 91, kRowX + 211};
    const int formatWidth[3] = {90, 115, 115};
    for (int f = 0; f < 3; ++f) {
        w.formats[f] = new QRadioButton(QString::fromLatin1(formatTexts[f]), box);
        Named(w.formats[f], id.formats[f]);
        w.formats[f]->setGeometry(formatX[f], 90, formatWidth[f], 20);
        w.formats[f]->setAutoExclusive(false);   // the layout checks exactly one
    }
    const char* const initial[4] = {"000", "00", "000", "N"};
    for (int row = 0; row < 2; ++row) {
        w.rowLabels[row] = label(row == 0 ? "Latitude:" : "Longitude:", 10, kRowY + row * kRowStep, 72);
        Named(w.rowLabels[row], id.rowLabels[row]);
        for (int k = 0; k < 4; ++k) {
            auto* f = new QLineEdit(QString::fromLatin1(initial[k]), box);
            Named(f, id.fields[row][k]);
            // All four fields of a row start at the same spot; ArrangeSide spreads them out and
            // hides those the format does not use.
            f->setGeometry(kRowX, kRowY + row * kRowStep, 40, kFieldHeight);
            w.fields[row][k] = f;
        }
        if (row == 1)
            w.fields[row][3]->setText(QStringLiteral("E"));
        // Placeholder until RefreshUnits fetches the grid's unit; the label is hidden while the
        // side has no grid.
        w.units[row] = label("Meter", kRowX + Px(170), kRowY + row * kRowStep, Px(100));
        Named(w.units[row], id.units[row]);
    }
    label("Altitude:", 10, 185, 72);
    w.altitude = new QLineEdit(QStringLiteral("0.000"), box);
    Named(w.altitude, id.altitude);
    w.altitude->setGeometry(kRowX, 185, 130, kFieldHeight);
    label("Metres", kRowX + 140, 185, 60);
    w.map = button(id.map, "Map...", kRowX, 218, 80);
}

void CPositionDeskDlg::BuildMenu()
{
    m_menu = new QMenuBar(this);
    // The handler is a template parameter because each lambda has a type of its own. Passing the
    // dialog as context ends the connection when the dialog is destroyed.
    auto add = [this](QMenu* menu, int id, const char* text, auto handler) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu* file = m_menu->addMenu(QStringLiteral("&File"));
    add(file, 32774, "&Save Configuration...", [this] { OnSaveConfigurationFile(); });
    add(file, 32775, "&Load Configuration...", [this] { OnLoadConfigurationFile(); });
    file->addSeparator();
    add(file, 32771, "E&xit", [this] { reject(); });
    QMenu* tools = m_menu->addMenu(QStringLiteral("&Tools"));
    QMenu* preferences = tools->addMenu(QStringLiteral("Preferences"));
    struct Editor {
        int id;
        const char* text;
        CGeoTableEditor::Table table;
    };
    for (const Editor& e : {Editor{32778, "Manage Grids...", CGeoTableEditor::Table::Grids},
                            Editor{32779, "Manage Datums...", CGeoTableEditor::Table::Datums},
                            Editor{32777, "Manage Ellipsoids...", CGeoTableEditor::Table::Ellipsoids},
                            Editor{32780, "Manage Countries...", CGeoTableEditor::Table::Countries},
                            Editor{32791, "Manage Frames...", CGeoTableEditor::Table::Frames}}) {
        // Copied out of the loop's temporary list: the lambda runs long after the list is gone, so
        // it must hold the value itself.
        const CGeoTableEditor::Table table = e.table;
        add(preferences, e.id, e.text, [this, table] { OnManage(table); });
    }
    add(tools, 32783, "Calculate Distance...", [this] { OnCalculateDistance(); });
    add(tools, 32785, "Batch Conversion...", [this] { OnBatch(); });
    QMenu* help = m_menu->addMenu(QStringLiteral("&Help"));
    add(help, 32776, "&About...", [this] { OnAbout(); });
}

void CPositionDeskDlg::OnManage(CGeoTableEditor::Table table)
{
    // The editor is modal, so the names below are read again after the user has finished with the
    // table.
    CGeoTableEditor editor(table, m_app, this);
    editor.exec();
    // The names of the chosen systems may have changed.
    RefreshNames(Source);
    RefreshNames(Destination);
}

void CPositionDeskDlg::Information(const QString& text)
{
    QMessageBox::information(this, QString::fromLatin1(CPositionDeskApp::kTitle), text);
}

void CPositionDeskDlg::OnInitDialog()
{
    // Returns early when there is no usable saved state, without arranging anything; the layout
    // call that follows covers that case.
    LoadConfiguration(CPositionDeskApp::GetCurrentConfigPath());
    UpdateLayout();
}

// ---------------------------------------------------------------------------------------------
// Rows

double CPositionDeskDlg::GetRow(int side, int row)
{
    // Turns the visible text of one row into a single number, read according to the side's grid
    // and format. Text that is not a number counts as 0.
    QLineEdit* const* f = m_side[side].fields[row];
    const double degrees = LeadingNumber(f[0]->text());
    // A northing or easting sits in the first field alone and carries its own sign, so the other
    // fields are not consulted.
    if (m_grid[side] != 0)
        return degrees;
    const double minutes = LeadingNumber(f[1]->text());
    const double seconds = LeadingNumber(f[2]->text());
    const QString hemisphere = f[3]->text().toUpper();
    // Written back just when it differs, so that "s" typed by the user appears as the "S" it is
    // taken for.
    if (hemisphere != f[3]->text())
        f[3]->setText(hemisphere);
    // A minus typed before the degrees covers the whole value, as the hemisphere letter does
    // ("-4" and "15" minutes is 4°15' west); the N or E that stands in the field by default does not
    // undo it.
    const bool minus = degrees < 0.0 || f[0]->text().trimmed().startsWith(QLatin1Char('-'));
    // The sign is applied once, so a minus together with S or W stays negative. Any letter other
    // than S in the latitude row or W in the longitude row counts as positive.
    const double sign = minus || hemisphere == (row == 0 ? QLatin1String("S") : QLatin1String("W")) ? -1.0 : 1.0;
    const double d = std::fabs(degrees);
    switch (m_format[side]) {
    case 1: return sign * d;
    case 2: return sign * (d + minutes / 60.0);
    // The sign goes on the whole sum: "-4", "15", "27" in format 3 gives -(4 + 0.25 + 0.0075) =
    // -4.2575.
    case 3: return sign * (d + minutes / 60.0 + seconds / 3600.0);
    default: return 0.0;
    }
}

void CPositionDeskDlg::SetRow(int side, int row, double value)
{
    // The counterpart of GetRow: writes the value in the form the side's current grid and format
    // expect, so both must be set beforehand.
    QLineEdit* const* f = m_side[side].fields[row];
    if (m_grid[side] != 0) {
        // Pads to seven characters with three decimals: 12.5 becomes "012.500". The sign stays in
        // the number, as GetRow expects for a grid.
        f[0]->setText(QString::asprintf("%07.3lf", value));
        f[0]->setCursorPosition(0);
        return;
    }
    // The letter carries the sign, so the digits below are written from the absolute value. Zero
    // gets N or E.
    if (row == 0)
        f[3]->setText(value < 0.0 ? QStringLiteral("S") : QStringLiteral("N"));
    else
        f[3]->setText(value < 0.0 ? QStringLiteral("W") : QStringLiteral("E"));
    const double a = std::fabs(value);
    switch (m_format[side]) {
    // The source shows 8 decimals and the destination 12.
    case 1: f[0]->setText(QString::asprintf(side == Source ? "%.8lf" : "%.12lf", a)); break;
    case 2: {
        double d, m;
        // The 5 is the number of decimals printed for the minutes below; the two have to agree.
        SplitDegreesMinutes(a, 5, d, m);
        f[0]->setText(QString::asprintf("%03.0lf", d));
        f[1]->setText(QString::asprintf("%02.5lf", m));
        break;
    }
    case 3: {
        double d, m, s;
        // A value of 4.2575 splits into 4, 15 and 27 and fills the fields with "004", "15" and
        // "27.00000".
        SplitDegreesMinutesSeconds(a, 5, d, m, s);
        f[0]->setText(QString::asprintf("%03.0lf", d));
        f[1]->setText(QString::asprintf("%02.0lf", m));
        f[2]->setText(QString::asprintf("%03.5lf", s));
        break;
    }
    default: break;
    }
    // A text wider than its field shows its beginning.
    for (int k = 0; k < 3; ++k)
        f[k]->setCursorPosition(0);
}

double CPositionDeskDlg::GetAltitude(int side) const
{
    // Taken as it stands, in metres; unlike the rows it does not depend on the grid or format.
    return LeadingNumber(m_side[side].altitude->text());
}

void CPositionDeskDlg::SetAltitude(int side, double value)
{
    m_side[side].altitude->setText(QString::asprintf("%05.3lf", value));
}

void CPositionDeskDlg::RefreshNames(int side)
{
    // The current text is passed in because the look-up leaves it alone when geo.db cannot be
    // opened; the field then keeps its name instead of going blank.
    QString text = m_side[side].gridName->text();
    m_side[side].gridName->setText(m_app.GetGridName(m_grid[side], text));
    text = m_side[side].datumName->text();
    m_side[side].datumName->setText(m_app.GetDatumName(m_datum[side], text));
    // Long names show their beginning.
    m_side[side].gridName->setCursorPosition(0);
    m_side[side].datumName->setCursorPosition(0);
}

void CPositionDeskDlg::RefreshUnits(int side)
{
    // Updates the label of the first row alone; ArrangeSide copies it to the second, so a layout
    // pass has to follow.
    QString text = m_side[side].units[0]->text();
    m_side[side].units[0]->setText(m_app.GetGridUnitName(m_grid[side], text));
}

// ---------------------------------------------------------------------------------------------
// Layout

void CPositionDeskDlg::UpdateLayout()
{
    // Unit labels start hidden on both sides; ArrangeSide shows them again where a grid is set.
    for (SideWidgets& w : m_side)
        for (QLabel* unit : w.units)
            unit->hide();
    ArrangeSide(Source);
    ArrangeSide(Destination);
}

void CPositionDeskDlg::ArrangeSide(int side)
{
    SideWidgets& w = m_side[side];
    // Everything is hidden first, and place shows what it positions, so no field of the previous
    // format is left behind.
    for (auto& row : w.fields)
        for (QLineEdit* f : row)
            f->hide();
    // Done before the grid branch, so both rows show the unit that RefreshUnits put into the
    // first.
    w.units[1]->setText(w.units[0]->text());

    auto place = [&](int row, int k, int offset, int width) {
        QLineEdit* f = w.fields[row][k];
        // Offset and width are in unscaled layout pixels; the row spacing is not scaled.
        f->setGeometry(kRowX + Px(offset), kRowY + row * kRowStep, Px(width), kFieldHeight);
        f->show();
    };
    if (m_grid[side] != 0) {
        w.rowLabels[0]->setText(QStringLiteral("Northing:"));
        w.rowLabels[1]->setText(QStringLiteral("Easting:"));
        for (QRadioButton* r : w.formats)
            r->hide();
        for (int row = 0; row < 2; ++row) {
            // One wide field holds the whole number, and the unit follows it 10 layout pixels
            // after its end at 160.
            place(row, 0, 0, 160);
            w.units[row]->setGeometry(kRowX + Px(170), kRowY + row * kRowStep, Px(100), kFieldHeight);
            w.units[row]->show();
        }
        return;
    }
    w.rowLabels[0]->setText(QStringLiteral("Latitude:"));
    w.rowLabels[1]->setText(QStringLiteral("Longitude:"));
    for (int f = 0; f < 3; ++f) {
        w.formats[f]->show();
        // Sets all three, since the buttons do not exclude each other; the others would otherwise
        // stay checked.
        w.formats[f]->setChecked(m_format[side] == f + 1);
    }
    for (int row = 0; row < 2; ++row) {
        // The letter sits at 140 in all three formats, so it does not move when the user switches.
        // Format 3 fills the space before it with 0 to 40, 50 to 80 and 90 to 130.
        switch (m_format[side]) {
        case 1:
            place(row, 0, 0, 130);
            place(row, 3, 140, 20);
            break;
        case 2:
            place(row, 0, 0, 40);
            place(row, 1, 50, 80);
            place(row, 3, 140, 20);
            break;
        case 3:
            place(row, 0, 0, 40);
            place(row, 1, 50, 30);
            place(row, 2, 90, 40);
            place(row, 3, 140, 20);
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void CPositionDeskDlg::OnTransform()
{
    // Works on local copies, which Convert overwrites; the source fields keep what the user typed.
    double y = GetSourceLatitude();
    double x = GetSourceLongitude();
    double h = GetAltitude(Source);
    const int rc = m_app.Convert(x, y, h, m_datum[Source], m_grid[Source], m_datum[Destination],
                                 m_grid[Destination], true);
    // Convert stays silent for code 2, so the message is given here; for code 1 it has already
    // shown one.
    if (rc == 2) {
        QMessageBox::warning(this, QString::fromLatin1(CPositionDeskApp::kTitle),
                             QStringLiteral("The position cannot be converted between these systems."));
        return;
    }
    if (rc != 0)
        return;
    // Written in the destination's own format, which may differ from the source's. The destination
    // fields are not touched on a failed conversion.
    SetDestinationLatitude(y);
    SetDestinationLongitude(x);
    SetAltitude(Destination, h);
}

void CPositionDeskDlg::OnSwap()
{
    // All values are read before the first swap, because GetRow interprets the fields by the grid
    // and format they were written under.
    const double lat[2] = {GetSourceLatitude(), GetDestinationLatitude()};
    const double lon[2] = {GetSourceLongitude(), GetDestinationLongitude()};
    const double alt[2] = {GetAltitude(Source), GetAltitude(Destination)};
    // Datum, grid and format travel together; a format left behind would no longer match its
    // side's grid.
    std::swap(m_datum[0], m_datum[1]);
    std::swap(m_grid[0], m_grid[1]);
    std::swap(m_format[0], m_format[1]);
    for (int side = 0; side < 2; ++side) {
        // 1 - side is the opposite side: side 0 receives the values read from side 1 and the
        // reverse.
        SetRow(side, 0, lat[1 - side]);
        SetRow(side, 1, lon[1 - side]);
        SetAltitude(side, alt[1 - side]);
        RefreshNames(side);
        RefreshUnits(side);
    }
    UpdateLayout();
}

void CPositionDeskDlg::OnClear()
{
    // Closing the question without choosing counts as No and leaves everything in place.
    if (QMessageBox::question(this, QString::fromLatin1(CPositionDeskApp::kTitle),
                              QStringLiteral("Are you sure you want to reset all fields?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    for (int side = 0; side < 2; ++side) {
        // The grid is cleared and the format set to 3 before SetRow, which would otherwise write
        // the zeros in the old form.
        m_datum[side] = 0;
        m_grid[side] = 0;
        m_format[side] = 3;
        SetRow(side, 0, 0.0);
        SetRow(side, 1, 0.0);
        m_side[side].altitude->setText(QStringLiteral("0.000"));
        // The same texts the look-ups give for number 0, set directly so that clearing needs no
        // database.
        m_side[side].gridName->setText(QStringLiteral("Geographic ( Longitude / Latitude )"));
        m_side[side].datumName->setText(QStringLiteral("No datum selected"));
        m_side[side].gridName->setCursorPosition(0);
    }
    UpdateLayout();
}

void CPositionDeskDlg::OnBatch()
{
    CWzdSheet sheet(m_app, QStringLiteral("Batch Conversion Wizard"), this);
    // The wizard starts from the systems chosen in the dialog; these are copies, so changes made
    // there do not come back here.
    sheet.settings.sourceDatum = m_datum[Source];
    sheet.settings.sourceGrid = m_grid[Source];
    sheet.settings.destinationDatum = m_datum[Destination];
    sheet.settings.destinationGrid = m_grid[Destination];
    // Lends the wizard the dialog's own pickers, so a hook that replaces a picker acts in both
    // places.
    sheet.selectGrid = [this](std::int32_t& grid, std::int32_t& datum) { return PickGrid(grid, datum); };
    sheet.selectDatum = [this](std::int32_t& datum) { return PickDatum(datum); };
    // Runs after the settings are filled and before the sheet is shown, so the hook can still
    // alter them.
    if (prepareBatch)
        prepareBatch(sheet);
    sheet.exec();
}

bool CPositionDeskDlg::PickGrid(std::int32_t& grid, std::int32_t& datum)
{
    // A hook replaces the dialog entirely, and its result is returned unchecked.
    if (selectGrid)
        return selectGrid(grid, datum);
    CGeoTableEditor dialog(CGeoTableEditor::Table::Grids, m_app, this);
    dialog.SetSelectedId(grid);
    if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedId() == 0)
        return false;
    const std::int32_t chosen = dialog.GetSelectedId();
    // A grid whose datum cannot be found is refused like a cancelled choice, because Convert
    // rejects a side without a datum.
    const std::int32_t chosenDatum = m_app.GetGridDatum(chosen);
    if (chosenDatum == 0)
        return false;
    // Both outputs are written at the very end, so cancelling leaves the caller's pair untouched.
    grid = chosen;
    datum = chosenDatum;
    return true;
}

bool CPositionDeskDlg::PickDatum(std::int32_t& datum)
{
    if (selectDatum)
        return selectDatum(datum);
    CGeoTableEditor dialog(CGeoTableEditor::Table::Datums, m_app, this);
    // Preselects the current datum; the caller's number changes just when the choice is accepted
    // and is not 0.
    dialog.SetSelectedId(datum);
    if (dialog.exec() != QDialog::Accepted || dialog.GetSelectedId() == 0)
        return false;
    datum = dialog.GetSelectedId();
    return true;
}

void CPositionDeskDlg::OnSelectGrid(int side)
{
    // Copies are handed to the picker, so the side's state changes as a pair and just after a
    // successful choice.
    std::int32_t grid = m_grid[side];
    std::int32_t datum = m_datum[side];
    if (!PickGrid(grid, datum))
        return;
    m_grid[side] = grid;
    m_datum[side] = datum;
    // A format other than 0 means the fields held degrees, which make no sense as a northing or
    // easting, so they are zeroed. Going from one grid to another keeps the numbers. The grid is
    // already set, so SetRow writes the projected form.
    if (m_format[side] != 0) {
        m_format[side] = 0;
        SetRow(side, 0, 0.0);
        SetRow(side, 1, 0.0);
    }
    RefreshNames(side);
    RefreshUnits(side);
    UpdateLayout();
}

void CPositionDeskDlg::OnSelectDatum(int side)
{
    std::int32_t datum = m_datum[side];
    if (!PickDatum(datum))
        return;
    // Format 0 marks a projected side. Choosing a datum turns it geographic: the grid is dropped,
    // format 3 is taken and the old northing and easting are zeroed. A side that already shows
    // degrees keeps its position.
    if (m_format[side] == 0) {
        m_grid[side] = 0;
        m_format[side] = 3;
        SetRow(side, 0, 0.0);
        SetRow(side, 1, 0.0);
    }
    m_datum[side] = datum;
    RefreshNames(side);
    UpdateLayout();
}

void CPositionDeskDlg::OnFormat(int side, int format)
{
    // A projected side has a single form, and its format must stay 0.
    if (m_grid[side] != 0)
        return;
    // Read under the old format and written under the new one: "4.25" in format 1 becomes "004"
    // and "15.00000" in format 2.
    const double lat = GetRow(side, 0);
    const double lon = GetRow(side, 1);
    m_format[side] = format;
    SetRow(side, 0, lat);
    SetRow(side, 1, lon);
    // Also restores the check marks: clicking the button that is already checked unchecks it, as
    // the buttons are not exclusive.
    UpdateLayout();
}

void CPositionDeskDlg::ShowInWebMap(int side)
{
    // Tested here because the side is passed to Convert as the source, whose message would then
    // name the wrong side for the destination.
    if (m_datum[side] == 0) {
        QMessageBox::warning(this, QString::fromLatin1(CPositionDeskApp::kTitle),
                             side == Source
                                 ? QStringLiteral("You have to select either a source map grid or map datum to "
                                                  "perform translations")
                                 : QStringLiteral("You have to select either a destination map grid or map datum "
                                                  "to perform translations"));
        return;
    }
    // Local copies again: the conversion for the map leaves the side's fields alone.
    double y = GetRow(side, 0);
    double x = GetRow(side, 1);
    double h = GetAltitude(side);
    // Grid 0 on the target side makes the result geographic, so y and x are degrees whatever the
    // side itself uses.
    if (m_app.Convert(x, y, h, m_datum[side], m_grid[side], 4326, 0, true) != 0)
        return;
    // Latitude comes first. QString::asprintf writes a decimal point in any locale, so the comma
    // can only be the separator.
    const QString url = QString::fromLatin1(kWebMapAddress) + QString::asprintf("maps?q=%3.8lf,%3.8lf", y, x);
    if (openUrl)
        openUrl(QUrl(url));
    else
        QDesktopServices::openUrl(QUrl(url));
}

void CPositionDeskDlg::OnCalculateDistance()
{
    // Both points are brought to the same geographic system before they are handed over, as the
    // two sides may use different datums and grids. The first side that cannot be converted ends
    // the command.
    double y[2] = {GetSourceLatitude(), GetDestinationLatitude()};
    double x[2] = {GetSourceLongitude(), GetDestinationLongitude()};
    double h[2] = {GetAltitude(Source), GetAltitude(Destination)};
    for (int side = 0; side < 2; ++side)
        if (m_app.Convert(x[side], y[side], h[side], m_datum[side], m_grid[side], 4326, 0, true) != 0)
            return;
    CDialogDistance dialog(this);
    // The first point is the source and the second the destination; the heights are converted too
    // but not passed on.
    dialog.firstLatitude = y[0];
    dialog.firstLongitude = x[0];
    dialog.secondLatitude = y[1];
    dialog.secondLongitude = x[1];
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------
// Configuration files

void CPositionDeskDlg::LoadConfiguration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // No saved state is normal on a first run, so a path with that file name fails without a
        // message; a file the user picked is reported.
        if (!path.contains(QStringLiteral("current.ccc")))
            QMessageBox::warning(this, QString::fromLatin1(CPositionDeskApp::kTitle),
                                 QStringLiteral("Failed to open configuration file [%1]: %2.").arg(path, file.errorString()));
        return;
    }
    SCalculatorConfig c;
    // A short file is dropped here, before the dialog's state or fields change.
    if (!c.Decode(file.read(SCalculatorConfig::kSize)))
        return;
    // A side is projected exactly when it has a grid; a file that says otherwise (or names a
    // format that does not exist) gets the format its side can show.
    auto format = [](std::int32_t grid, std::int32_t stored) {
        // Grid 5 with stored format 2 gives 0; no grid with stored format 0 or 7 gives 3; no grid
        // with stored format 2 keeps 2.
        if (grid != 0)
            return 0;
        return stored >= 1 && stored <= 3 ? static_cast<int>(stored) : 3;
    };
    // Formats, datums and grids come before the values, because the row setters below write
    // according to them.
    m_format = {format(c.sourceGrid, c.sourceFormat), format(c.destinationGrid, c.destinationFormat)};
    m_datum = {c.sourceDatum, c.destinationDatum};
    m_grid = {c.sourceGrid, c.destinationGrid};
    SetSourceLatitude(c.sourceLatitude);
    SetSourceLongitude(c.sourceLongitude);
    SetAltitude(Source, c.sourceAltitude);
    SetDestinationLatitude(c.destinationLatitude);
    SetDestinationLongitude(c.destinationLongitude);
    SetAltitude(Destination, c.destinationAltitude);
    RefreshNames(Destination);
    RefreshNames(Source);
    RefreshUnits(Destination);
    RefreshUnits(Source);
    // Last, since it copies the unit texts just refreshed and shows the fields for the loaded
    // formats.
    UpdateLayout();
}

void CPositionDeskDlg::SaveConfiguration(const QString& path)
{
    // The values are taken from the text fields, so the file holds what is displayed, rounded to
    // the decimals shown. For a projected side the latitude member carries the northing and the
    // longitude member the easting.
    SCalculatorConfig c;
    c.destinationLatitude = GetDestinationLatitude();
    c.destinationLongitude = GetDestinationLongitude();
    c.destinationAltitude = GetAltitude(Destination);
    c.sourceLatitude = GetSourceLatitude();
    c.sourceLongitude = GetSourceLongitude();
    c.sourceAltitude = GetAltitude(Source);
    c.sourceDatum = m_datum[Source];
    c.destinationDatum = m_datum[Destination];
    c.sourceGrid = m_grid[Source];
    c.destinationGrid = m_grid[Destination];
    c.sourceFormat = m_format[Source];
    c.destinationFormat = m_format[Destination];
    // The folder may not exist yet when the state is saved for the first time, and writing the
    // file does not follow until it has been created.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written whole: a file that was there is left as it was when the new one cannot be written.
    QString why;
    if (!WriteWholeFile(path, c.Encode(), &why)) {
        const QString text =
            QStringLiteral("Failed to save configuration file [%1]: %2. A file that was there is left as it was.").arg(path, why);
        // Logged as well as shown, so the reason remains on record after the box is closed.
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[PositionDesk] ") + text);
        QMessageBox::warning(this, QString::fromLatin1(CPositionDeskApp::kTitle), text);
    }
}

namespace {

QString ChooseConfigurationFile(QWidget* parent, bool save)
{
    QFileDialog dialog(parent, save ? QStringLiteral("Save Configuration") : QStringLiteral("Load Configuration"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; loading insists on an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Added when the typed name has no extension: "site" becomes "site.ccc".
    dialog.setDefaultSuffix(QStringLiteral("ccc"));
    dialog.setNameFilter(QStringLiteral("Configuration Files (*.ccc)"));
    // An empty string stands for a cancelled dialog, and both callers test for it before using the
    // path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

void CPositionDeskDlg::OnSaveConfigurationFile()
{
    const QString path = ChooseConfigurationFile(this, true);
    if (!path.isEmpty())
        SaveConfiguration(path);
}

void CPositionDeskDlg::OnLoadConfigurationFile()
{
    const QString path = ChooseConfigurationFile(this, false);
    if (!path.isEmpty())
        LoadConfiguration(path);
}

void CPositionDeskDlg::OnAbout()
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("140"));
    box.setWindowTitle(QStringLiteral("About Tervaloquine Bathovista"));
    // BV_VERSION must expand to a plain string literal, as QStringLiteral accepts nothing else.
    box.setText(QStringLiteral("Tervaloquine Bathovista %1").arg(QStringLiteral(BV_VERSION)));
    box.exec();
}

void CPositionDeskDlg::done(int result)
{
    // Every way of closing keeps the state for the next run.
    if (!m_closing) {
        // Set before saving, because a failed save opens a message box whose event loop could
        // bring another close request here; that one then skips the save.
        m_closing = true;
        SaveConfiguration(CPositionDeskApp::GetCurrentConfigPath());
    }
    QDialog::done(result);
    // Cleared so that a dialog that is opened again saves its state at the next close too.
    m_closing = false;
}
