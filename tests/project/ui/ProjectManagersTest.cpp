// The boundary and comment managers, the boundary picker and the comment editor on a project in
// UTM zone 31N: the WGS84 boundary file both ways and its import as one undo step, the commands'
// enabling by the selection, visibility with and without an undo step, the chart following the
// selection, exact name matching in the picker, and the comment editor's copy, switch and preview.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "canvas/ShapeVertex.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "project/Areas.h"
#include "project/BoundaryFile.h"
#include "project/Comments.h"
#include "project/ui/DialogBounds.h"
#include "project/ui/DialogComment.h"
#include "project/ui/DialogComments.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "project/ui/ProjectDialogHooks.h"
#include "shell/ShellTestHelpers.h"

namespace {

class ProjectManagers : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.SetDatabasePath(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        CCoordSys grid;
        ASSERT_EQ(cfg.LoadGrid(32631, grid), 0);
        cfg.SetMapCoordSys(grid);
        folder = bvtest::NewTempFolder(QStringLiteral("managers"));
        ProjectDialogHooks().zoomToExtent = [this](double a, double b, double c, double d) {
            zoomed = {a, b, c, d};
        };
        ProjectDialogHooks().centerOnGeo = [this](double lat, double lon) { centred.push_back({lat, lon}); };
        ProjectDialogHooks().chooseFile = [this](QWidget*, bool, const QString&, const QString&) { return chosen; };
    }
    void TearDown() override { ProjectDialogHooks() = SProjectDialogHooks(); }

    CArea* AddSquare(double x, double y, double side)
    {
        CArea* a = areas.AddNew();
        a->AddVertex(x, y);
        a->AddVertex(x + side, y);
        a->AddVertex(x + side, y + side);
        return a;
    }
    static void SelectRows(QTableWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows) {
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        }
    }
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    CCfg cfg;
    CConfiguration config;
    CAreas areas;
    QString folder;
    QString chosen;
    std::vector<double> zoomed;
    std::vector<std::pair<double, double>> centred;
};

} // namespace

TEST(Wgs84BoundaryText, LinesThatBeginWithTwoWholeNumbersInRangeGiveOnePairEachAndTheOthersAreCounted)
{
    struct Case {
        const char* text;
        std::vector<std::pair<double, double>> pairs;
        int refused;
    };
    const Case cases[] = {
        {"52.00000000 4.00000000\r\n52.10000000 4.20000000\r\n", {{52.0, 4.0}, {52.1, 4.2}}, 0},
        {"  -33.5\t151.25   \n", {{-33.5, 151.25}}, 0},                // any white space around
        {"52 4", {{52.0, 4.0}}, 0},                                    // last line without an end
        {"name\n52 4 7\n\n1e1 -2e0 trailing\n", {{52.0, 4.0}, {10.0, -2.0}}, 1},
        {"52,4\n52;4\nnan 4\n52 inf\n5x 4\n", {}, 5},                 // not two numbers, not finite
        {"", {}, 0},
        {"\r\n \t\r\n", {}, 0},                                      // blank lines are no records
        // Numbers long and short, signs, exponents, the last line without an end.
        {"-0.00000001 -179.99999999\r\n+51.123456789012345678 16\r\n1.5e1 .5\r\n7. 4.2\r\n52.5 4.25",
         {{-0.00000001, -179.99999999}, {51.123456789012345678, 16.0}, {15.0, 0.5}, {7.0, 4.2}, {52.5, 4.25}}, 0},
        // Each number is its whole field: a comma, trailing letters, a second point, a hexadecimal
        // form are no number.
        {"52.5 4,5\n52.5 4.5abc\n1.5abc 4\n7. 4.2.1\n51 0x10\n52.5 4.5\n", {{52.5, 4.5}}, 5},
        // Latitude within 90, longitude within 180 degrees.
        {"952.5 4.5\n52.5 1e3\n-90.000001 0\n0 180.0000001\n90 -180\n-90 180\n", {{90.0, -180.0}, {-90.0, 180.0}}, 4},
        // A UTF-8 byte-order mark before the first line loses nothing.
        {"\xEF\xBB\xBF" "52.5 4.5\r\n53 5\r\n", {{52.5, 4.5}, {53.0, 5.0}}, 0},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/boundary.b84");
    for (const Case& c : cases) {
        int refused = -1;
        EXPECT_EQ(ParseWgs84BoundaryText(QByteArray(c.text), &refused), c.pairs) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
        // Read from a file: the same pairs and count.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        std::vector<std::pair<double, double>> read;
        refused = -1;
        ASSERT_EQ(ReadWgs84BoundaryFile(path, read, &refused), 0);
        EXPECT_EQ(read, c.pairs) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
    }
    std::vector<std::pair<double, double>> none;
    EXPECT_EQ(ReadWgs84BoundaryFile(dir.path() + QStringLiteral("/missing.b84"), none), -1);
}

TEST_F(ProjectManagers, ImportedFileExportsAgainToEightDecimalsAndItsImportUndoesAsOneStep)
{
    AddSquare(500000, 5700000, 100);   // BOUNDARY0001
    const QByteArray input = "51.47000001 2.99999999\r\n51.48000000 3.01234567\r\n51.49123456 3.00000000\r\n"
                             "51.47000001 2.98765432\r\n";
    chosen = folder + QStringLiteral("/in.b84");
    Write(chosen, input);
    CDialogBounds dialog(&areas, &cfg);
    dialog.show();
    dialog.OnCommand(CDialogBounds::ID_IMPORT);
    ASSERT_EQ(areas.GetCount(), 2);
    CArea* imported = areas.GetAt(1);
    EXPECT_EQ(imported->name, QStringLiteral("BOUNDARY0002"));
    ASSERT_EQ(imported->GetVertexCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(imported->GetVertex(i)->z, 0.0);
    EXPECT_EQ(dialog.List()->rowCount(), 2);
    EXPECT_EQ(dialog.List()->item(1, 4)->text(), QStringLiteral("4"));

    // Exported again: one CR LF line a vertex, equal to the input within the file's eight decimals.
    SelectRows(dialog.List(), {1});
    ASSERT_TRUE(dialog.Action(CDialogBounds::ID_EXPORT)->isEnabled());
    chosen = folder + QStringLiteral("/out.b84");
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Ok);
        dialog.OnCommand(CDialogBounds::ID_EXPORT);
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral("Data has been exported successfuly")});
    }
    const QByteArray output = ReadAll(chosen);
    EXPECT_EQ(output.count("\r\n"), 4);
    const auto in = ParseWgs84BoundaryText(input);
    const auto out = ParseWgs84BoundaryText(output);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(out[i].first, in[i].first, 1e-8) << i;
        EXPECT_NEAR(out[i].second, in[i].second, 1e-8) << i;
    }
    EXPECT_TRUE(output.startsWith("51.47000001 2.99999999\r\n")) << output.constData();

    // The import is one step: undone it is gone, redone it is back.
    QTest::keyClick(&dialog, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(areas.GetCount(), 1);
    EXPECT_EQ(dialog.List()->rowCount(), 1);
    EXPECT_FALSE(dialog.CanUndo());
    QTest::keyClick(&dialog, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(areas.GetCount(), 2);
    EXPECT_EQ(areas.GetAt(1)->GetVertexCount(), 4);

    // An empty file gives a boundary without vertices; a file that cannot be read gives nothing.
    chosen = folder + QStringLiteral("/empty.b84");
    Write(chosen, QByteArray());
    dialog.OnCommand(CDialogBounds::ID_IMPORT);
    ASSERT_EQ(areas.GetCount(), 3);
    EXPECT_EQ(areas.GetAt(2)->GetVertexCount(), 0);
    chosen = folder + QStringLiteral("/missing.b84");
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Ok);
        dialog.OnCommand(CDialogBounds::ID_IMPORT);
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral(
                                    "Failed to open input file, please check filename and make sure it is accessible.")});
    }
    EXPECT_EQ(areas.GetCount(), 3);
    shelltest::SaveScreen(&dialog, QStringLiteral("boundary-manager-import"));
}

// The lines of an imported file that are no position are left out and the surveyor is told how
// many, with the file; the positions of the file, the first behind a byte-order mark, are all kept.
TEST_F(ProjectManagers, ImportTellsTheLinesThatAreNoPositionAndKeepsTheRest)
{
    chosen = folder + QStringLiteral("/mixed.b84");
    Write(chosen, "\xEF\xBB\xBF" "51.47 3.0\r\n51.48 3,01\r\n951.48 3.0\r\n51.49 3.0abc\r\n\r\n51.49 3.02\r\n");
    CDialogBounds dialog(&areas, &cfg);
    dialog.show();
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Ok);
        dialog.OnCommand(CDialogBounds::ID_IMPORT);
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral("3 lines of [%1] are not a latitude and a longitude (decimal "
                                                           "degrees, within 90 and 180) and were left out.")
                                                .arg(QDir::toNativeSeparators(chosen))});
    }
    ASSERT_EQ(areas.GetCount(), 1);
    CArea* imported = areas.GetAt(0);
    ASSERT_EQ(imported->GetVertexCount(), 2);
    double lat = 0.0, lon = 0.0;
    ASSERT_EQ(cfg.MapToWGS84(imported->GetVertex(0)->y, imported->GetVertex(0)->x, lat, lon), 0);
    EXPECT_NEAR(lat, 51.47, 1e-8);
    EXPECT_NEAR(lon, 3.0, 1e-8);
    ASSERT_EQ(cfg.MapToWGS84(imported->GetVertex(1)->y, imported->GetVertex(1)->x, lat, lon), 0);
    EXPECT_NEAR(lat, 51.49, 1e-8);
    EXPECT_NEAR(lon, 3.02, 1e-8);
}

// A boundary large enough to be converted on several threads (in parts, rounds of them on a
// machine of few cores) gives the bytes and vertices of the position-by-position conversions; a
// vertex that cannot be converted, late in the boundary, still leaves the old file as it was.
TEST_F(ProjectManagers, LargeBoundaryFileIsTheTextAndTheVerticesOfOneConversionAtATime)
{
    constexpr int kVertices = 100000;
    ASSERT_TRUE(cfg.NewMapConversions()) << "the grid has no files: its conversions can be copied to threads";
    CArea area;
    QByteArray expected;
    for (int i = 0; i < kVertices; ++i) {
        const double a = 2.0 * M_PI * i / kVertices;
        const double x = 431000.0 + 20000.0 * std::cos(a), y = 5762000.0 + 20000.0 * std::sin(a);
        area.AddVertex(x, y);
        double lat = 0.0, lon = 0.0;
        ASSERT_EQ(cfg.MapToWGS84(y, x, lat, lon), 0);
        char line[96];
        expected.append(line, std::snprintf(line, sizeof line, "%.8lf %.8lf\r\n", lat, lon));
    }
    const QString path = folder + QStringLiteral("/large.b84");
    ASSERT_EQ(WriteWgs84BoundaryFile(path, area, &cfg), 0);
    const QByteArray written = ReadAll(path);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);

    std::vector<std::pair<double, double>> pairs;
    ASSERT_EQ(ReadWgs84BoundaryFile(path, pairs), 0);
    ASSERT_EQ(pairs.size(), static_cast<size_t>(kVertices));
    pairs[70000] = {std::nan(""), 3.0};   // cannot be converted: left out and counted
    CArea imported;
    EXPECT_EQ(AppendWgs84Vertices(imported, pairs, &cfg), 1);
    ASSERT_EQ(imported.GetVertexCount(), kVertices - 1);
    int mismatches = 0;
    for (int i = 0, v = 0; i < kVertices; ++i) {
        if (i == 70000)
            continue;
        double northing = 0.0, easting = 0.0;
        ASSERT_EQ(cfg.WGS84ToMap(pairs[static_cast<size_t>(i)].first, pairs[static_cast<size_t>(i)].second, northing, easting), 0);
        const CShapeVertex* vertex = imported.GetVertex(v++);
        mismatches += vertex->x != easting || vertex->y != northing || vertex->z != 0.0;
    }
    EXPECT_EQ(mismatches, 0);

    area.GetVertex(kVertices - 1000)->x = std::nan("");
    EXPECT_EQ(WriteWgs84BoundaryFile(path, area, &cfg), -2);
    EXPECT_TRUE(ReadAll(path) == expected);
}

TEST_F(ProjectManagers, BoundaryCommandsFollowTheSelectionAndRecordWhatTheyChange)
{
    AddSquare(500000, 5700000, 100);
    AddSquare(501000, 5701000, 200);
    AddSquare(502000, 5702000, 300);
    int edits = 0;
    int editAnswer = 2;
    ProjectDialogHooks().editBoundary = [&](QWidget*, CArea* area) {
        ++edits;
        if (editAnswer == 1)
            area->AddVertex(1, 1);
        return editAnswer;
    };
    CDialogBounds dialog(&areas, &cfg);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* list = dialog.List();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("Yes"));   // the first boundary is active
    EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("No"));

    const int singles[] = {CDialogBounds::ID_EDIT, CDialogBounds::ID_ACTIVATE, CDialogBounds::ID_EXPORT};
    const int many[] = {CDialogBounds::ID_DELETE, CDialogBounds::ID_TOGGLE};
    struct Selection {
        std::initializer_list<int> rows;
        bool single, any;
    };
    for (const Selection& s : {Selection{{}, false, false}, Selection{{1}, true, true}, Selection{{0, 2}, false, true}}) {
        SelectRows(list, s.rows);
        for (int id : singles)
            EXPECT_EQ(dialog.Action(id)->isEnabled(), s.single) << id << " with " << s.rows.size() << " rows";
        for (int id : many)
            EXPECT_EQ(dialog.Action(id)->isEnabled(), s.any) << id << " with " << s.rows.size() << " rows";
        EXPECT_TRUE(dialog.Action(CDialogBounds::ID_ADD)->isEnabled());
    }
    // Rows 0 and 2 selected: the chart fits the last selected boundary alone.
    ASSERT_EQ(zoomed.size(), 4u);
    EXPECT_EQ(zoomed, (std::vector<double>{502000, 5702000, 502300, 5702300}));

    // The check box changes visibility without a step; Toggle Visibility records one.
    const QRect box = list->visualItemRect(list->item(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(box.left() + 10, box.center().y()));
    if (areas.GetAt(1)->visible)   // styles put the box a little apart
        list->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(areas.GetAt(1)->visible);
    EXPECT_FALSE(dialog.CanUndo());
    SelectRows(list, {0, 1});
    dialog.OnCommand(CDialogBounds::ID_TOGGLE);
    EXPECT_FALSE(areas.GetAt(0)->visible);
    EXPECT_TRUE(areas.GetAt(1)->visible);
    EXPECT_TRUE(dialog.CanUndo());
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);   // the same rows stay selected
    dialog.OnCommand(CDialogBounds::ID_UNDO);
    EXPECT_TRUE(areas.GetAt(0)->visible);
    EXPECT_FALSE(dialog.CanUndo());

    // Add cancelled in the editor: no boundary, no step. Add confirmed: one step that undo removes.
    dialog.OnCommand(CDialogBounds::ID_ADD);
    EXPECT_EQ(areas.GetCount(), 3);
    EXPECT_FALSE(dialog.CanUndo());
    editAnswer = 1;
    dialog.OnCommand(CDialogBounds::ID_ADD);
    ASSERT_EQ(areas.GetCount(), 4);
    EXPECT_EQ(areas.GetAt(3)->name, QStringLiteral("BOUNDARY0004"));
    dialog.OnCommand(CDialogBounds::ID_UNDO);
    EXPECT_EQ(areas.GetCount(), 3);
    EXPECT_EQ(edits, 2);

    // Activate the third; Delete asks and removes the selected ones as one step.
    SelectRows(list, {2});
    dialog.OnCommand(CDialogBounds::ID_ACTIVATE);
    EXPECT_EQ(areas.GetActive(), areas.GetAt(2));
    EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("Yes"));
    SelectRows(list, {0, 1});
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Yes);
        QTest::keyClick(&dialog, Qt::Key_Delete);
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral(
                                    "Are you sure you want to remove the selected boundary from the project ?")});
    }
    ASSERT_EQ(areas.GetCount(), 1);
    EXPECT_EQ(list->rowCount(), 1);
    shelltest::SaveScreen(&dialog, QStringLiteral("boundary-manager"));
    dialog.OnCommand(CDialogBounds::ID_UNDO);
    EXPECT_EQ(areas.GetCount(), 3);
    dialog.accept();
    for (CArea* a : areas.Elements())
        EXPECT_FALSE(a->selected);
}

TEST_F(ProjectManagers, BoundaryPickerMatchesNamesExactly)
{
    AddSquare(0, 0, 1)->name = QStringLiteral("A");
    AddSquare(0, 0, 1)->name = QStringLiteral("B");
    CArea* lower = AddSquare(0, 0, 1);
    lower->name = QStringLiteral("c");
    lower->visible = false;
    lower->description = QStringLiteral("harbour");
    CDialogSelectBoundaries dialog(&areas);
    dialog.names = QStringLiteral("A;B;C;");
    bvtest::RunDialog([&] { return dialog.exec(); }, [&](QDialog*) {
        QListWidget* list = dialog.List();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("c (harbour)"));
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);   // "C" is not "c"
        shelltest::SaveScreen(&dialog, QStringLiteral("select-boundaries"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1080")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.names, QString());

    CDialogSelectBoundaries again(&areas);
    bvtest::RunDialog([&] { return again.exec(); }, [&](QDialog*) {
        QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("1174")), Qt::LeftButton);
        QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    });
    EXPECT_EQ(again.names, QStringLiteral("A;B;"));
}

TEST_F(ProjectManagers, CommentEditorWorksOnACopyUntilOk)
{
    CComments list;
    auto* comment = new CComment;
    comment->text = QStringLiteral("Quay");
    comment->latitude = 51.5;
    comment->longitude = 3.0;
    comment->backColor = 0x00FFFF;
    list.Add(comment);
    {
        CDialogComment dialog(comment, &list, &cfg, &config);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Comment"));
        EXPECT_TRUE(dialog.ProjectionBox()->isEnabled());
        // The switch shows the stored position as northing and easting and is stored at once.
        dialog.TextEdit()->setText(QStringLiteral("Pier"));
        dialog.FirstEdit()->setText(QStringLiteral("N 10 00.000"));
        QTest::mouseClick(dialog.ProjectionBox(), Qt::LeftButton);
        CGlobalSettings globals;
        config.GetGlobals(globals);
        EXPECT_EQ(globals.useProjection, 1);
        EXPECT_EQ(dialog.FirstLabel()->text(), QStringLiteral("Northing:"));
        double northing = 0.0, easting = 0.0;
        ASSERT_EQ(cfg.WGS84ToMap(51.5, 3.0, northing, easting), 0);
        EXPECT_NEAR(dialog.FirstEdit()->text().toDouble(), northing, 0.001);
        EXPECT_NEAR(dialog.SecondEdit()->text().toDouble(), easting, 0.001);
        EXPECT_EQ(dialog.TextEdit()->text(), QStringLiteral("Pier"));
        dialog.reject();
    }
    // Cancel: nothing of it reached the comment.
    EXPECT_EQ(comment->text, QStringLiteral("Quay"));
    EXPECT_EQ(comment->latitude, 51.5);
    {
        CDialogComment dialog(comment, &list, &cfg, &config);
        dialog.TextEdit()->setText(QStringLiteral("Pier"));
        dialog.TransparentBox()->setChecked(true);
        dialog.SizeList()->setCurrentIndex(dialog.SizeList()->findText(QStringLiteral("14")));
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(comment->text, QStringLiteral("Pier"));
    EXPECT_EQ(comment->backColor, 0xFF00FFFFu);   // the colour kept, the transparency marker added
    EXPECT_EQ(comment->size, 14);
    EXPECT_NEAR(comment->latitude, 51.5, 1e-6);
    EXPECT_NEAR(comment->longitude, 3.0, 1e-6);

    // A new comment on a geographic system: the grid switch is off and disabled.
    cfg.ResetMapCoordSys();
    CComment fresh;
    fresh.latitude = 0.0;   // the equator is a position
    fresh.longitude = 0.0;
    CDialogComment dialog(&fresh, &list, &cfg, &config);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Comment"));
    EXPECT_FALSE(dialog.ProjectionBox()->isEnabled());
    EXPECT_FALSE(dialog.ProjectionBox()->isChecked());
    EXPECT_EQ(dialog.FirstLabel()->text(), QStringLiteral("Latitude:"));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fresh.HasPosition());
}

// New text closed with OK keeps the position the editor showed, bit for bit, as seconds and as
// grid coordinates, and a comment placed on the screen only stays without one: the rounded (or
// blank) texts are not read back while they stand.
TEST_F(ProjectManagers, CommentEditorOkWithoutAMoveKeepsThePositionBitForBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int projection;
        double latitude, longitude;
    };
    const Case cases[] = {
        {0, 52.0 + 30.0 / 60.0 + 59.99 / 3600.0, 3.0 + 59.0 / 60.0 + 59.99995 / 3600.0},
        {1, 52.0 + 30.0 / 60.0 + 59.99 / 3600.0, 3.0 + 59.0 / 60.0 + 59.99995 / 3600.0},
        {0, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.projection << " latitude " << c.latitude);
        CUnitsSettings units;
        config.GetUnits(units);
        units.displayFormat = 2;
        config.SetUnits(units);
        CGlobalSettings globals;
        config.GetGlobals(globals);
        globals.useProjection = c.projection;
        config.SetGlobals(globals);
        CComments list;
        auto* comment = new CComment;
        comment->text = QStringLiteral("Quay");
        comment->latitude = c.latitude;
        comment->longitude = c.longitude;
        comment->backColor = 0x00FFFF;
        list.Add(comment);
        const CComment before = *comment;
        {
            CDialogComment dialog(comment, &list, &cfg, &config);
            dialog.show();
            dialog.TextEdit()->setFocus();
            dialog.TextEdit()->selectAll();
            QTest::keyClicks(dialog.TextEdit(), QStringLiteral("Quay wall"));
            dialog.OnOK();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(comment->text, QStringLiteral("Quay wall"));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(comment->latitude), std::bit_cast<std::uint64_t>(before.latitude))
            << comment->latitude - before.latitude;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(comment->longitude), std::bit_cast<std::uint64_t>(before.longitude))
            << comment->longitude - before.longitude;
        EXPECT_EQ(comment->backColor, before.backColor);
        EXPECT_EQ(comment->textColor, before.textColor);
        EXPECT_EQ(comment->size, before.size);
        EXPECT_EQ(comment->visible, before.visible);
    }
}

TEST_F(ProjectManagers, CommentPreviewDrawsAFramedBoxCentredInTheArea)
{
    CComment comment;
    comment.latitude = 51.5;
    comment.longitude = 3.0;
    comment.text = QStringLiteral("Wreck");
    comment.textColor = 0x0000FF;   // red
    comment.backColor = 0x00FFFF;   // yellow
    CDialogComment dialog(&comment, nullptr, &cfg, &config);
    const QColor menu = dialog.palette().color(QPalette::Window);
    auto render = [&] {
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dialog.PaintPreview(painter, image.rect());
        return image;
    };
    const QImage image = render();
    shelltest::SaveScreen(image, QStringLiteral("comment-preview"));
    EXPECT_EQ(image.pixelColor(1, 1), menu);        // inset by one pixel
    EXPECT_EQ(image.pixelColor(0, 0), Qt::black);
    // Along the middle row: a 2-pixel frame in the text colour, then the background colour.
    const int y = 50;
    int left = -1, right = -1;
    for (int x = 3; x < 297; ++x)
        if (image.pixelColor(x, y) != menu) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GT(left, 0);
    EXPECT_EQ(image.pixelColor(left, y), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(left + 1, y), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(left + 2, y), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(right, y), QColor(255, 0, 0));
    EXPECT_LE(std::abs((left + right + 1) - 300), 2);   // centred in the 300-pixel area

    // Transparent: no box, only the text.
    dialog.TransparentBox()->setChecked(true);
    const QImage bare = render();
    EXPECT_EQ(bare.pixelColor(left, y), menu);
    EXPECT_EQ(bare.pixelColor(left + 2, y), menu);
}

TEST_F(ProjectManagers, CommentManagerShowsGridColumnsMarksTheSelectionAndUndoesRemoval)
{
    CComments list;
    const double positions[][2] = {{51.5, 3.0}, {51.6, 3.1}, {51.7, 3.2}};
    for (const auto& p : positions) {
        auto* c = new CComment;
        c->text = QStringLiteral("C%1").arg(list.GetCount() + 1);
        c->latitude = p[0];
        c->longitude = p[1];
        list.Add(c);
    }
    CDialogComments dialog(&list, &cfg, &config);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = dialog.List();
    ASSERT_EQ(table->rowCount(), 3);
    double northing = 0.0, easting = 0.0;
    ASSERT_EQ(cfg.WGS84ToMap(51.6, 3.1, northing, easting), 0);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Easting"));
    EXPECT_EQ(table->item(1, 1)->text(), QString::asprintf("%.3lf", easting));
    EXPECT_EQ(table->item(1, 2)->text(), QString::asprintf("%.3lf", northing));

    SelectRows(table, {0, 2});
    EXPECT_FALSE(dialog.Action(CDialogComments::ID_EDIT)->isEnabled());
    EXPECT_TRUE(dialog.Action(CDialogComments::ID_REMOVE)->isEnabled());
    dialog.ShowSelection();
    EXPECT_TRUE(list.GetAt(0)->selected);
    EXPECT_FALSE(list.GetAt(1)->selected);
    EXPECT_TRUE(list.GetAt(2)->selected);
    ASSERT_FALSE(centred.empty());
    EXPECT_EQ(centred.back(), std::make_pair(51.7, 3.2));   // the last selected one in list order

    {
        shelltest::CBoxAnswerer answer(QMessageBox::Yes);
        dialog.OnCommand(CDialogComments::ID_REMOVE);
    }
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->text, QStringLiteral("C2"));
    shelltest::SaveScreen(&dialog, QStringLiteral("comment-manager"));
    dialog.OnCommand(CDialogComments::ID_UNDO);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(table->rowCount(), 3);
}
