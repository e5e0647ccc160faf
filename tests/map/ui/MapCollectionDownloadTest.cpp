// The map collection (the catalogue in the geodesy database), the map format choice, and the
// background map download with its area calculator, driven as a user would; the download runs
// against a loopback tile server. Pictures go to build/screens/.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "MapDialogsSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "acquisition/ui/DialogText.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "foundation/ui/EditLatLon.h"
#include "foundation/ui/ListCtrlEx.h"
#include "map/TileDownloader.h"
#include "map/chart/TileServer.h"
#include "map/ui/DialogDownload.h"
#include "map/ui/DialogMapCollection.h"
#include "map/ui/DialogSelectDownload.h"
#include "map/ui/DialogSelectFormat.h"
#include "platform/Profile.h"
#include "project/MapCatalogue.h"
#include "shell/dialogs/FileChooser.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace mapdialogtest;
using dlgtext::Find;

namespace {

// A stand-in reader for a format: fails for files named "broken...", else gives the layer an
// extent and reads nothing.
struct CStubReader {
    // Readers sit in a table on CLayers shared by the whole program, so the stub counts for the
    // format from construction to destruction. Declare it before the step that opens a file, and
    // keep one stub per format at a time.
    explicit CStubReader(int format) : m_format(format)
    {
        // The lambda captures nothing and ignores its format argument. What it does depends on the
        // file name alone, and the check on "broken" is case-sensitive.
        CLayers::SetReader(format, [](CLayer* layer, const QString& path, int) {
            if (QFileInfo(path).fileName().startsWith(QLatin1String("broken")))
                return -1;
            // The extent is the same for each file, so an empty file made by Touch is enough to be
            // opened as a map.
            layer->minX = 1000;
            layer->maxX = 2000;
            layer->minY = 5000;
            layer->maxY = 6000;
            return 0;
        });
    }
    // An empty CLayerReader is put back, not the reader that was there before. A second stub for
    // the same format would therefore take the first one's reader away when it goes.
    ~CStubReader() { CLayers::SetReader(m_format, CLayerReader()); }
    int m_format;
};

// Goes through the configuration first and closes its connection before a second one deletes the
// rows. The ASSERT macros need a void function and leave only this helper when they fail; the
// calling test carries on.
void EmptyCatalogue(CCfg& cfg)
{
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    cfg.CloseDatabase();
    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
    ASSERT_EQ(db.ExecuteA("DELETE FROM tblMaps;"), 0);
}

// Reads column 0 from the top row down, so comparing the result checks the order shown as well as
// the contents.
QStringList Files(const CListCtrlEx* list)
{
    QStringList names;
    for (int row = 0; row < list->GetItemCount(); ++row)
        names << list->GetItemText(row, 0);
    return names;
}

// Leaves an empty file at the path; an existing one is cut to zero length. A failed open ends this
// helper, not the test that calls it.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// Walks one dialog through its whole use, each step building on the rows the last one left: 2
// catalogued maps, 3 files added of which 1 fails, 1 row removed, 1 row opened. Steps cannot be
// reordered without changing the counts and orders expected.
TEST(MapCollection, ListsSortsAddsRemovesAndOpens)
{
    CMapApp f;
    EmptyCatalogue(*f.app.cfg);
    QTemporaryDir dir;
    const QString b = dir.filePath(QStringLiteral("b.png"));
    const QString a = dir.filePath(QStringLiteral("a.kap"));   // not on disk: shown red
    Touch(b);
    // b.png goes in before a.kap, so the alphabetical order expected below cannot come from the
    // order of insertion. The least X values, 10 and 20, sort the same two rows the other way
    // round.
    ASSERT_EQ(CMapCatalogue::AddMap(b, 10, 110, 500, 600, 32631, LAYER_RASTER, MAP_PNG), 0);
    ASSERT_EQ(CMapCatalogue::AddMap(a, 20, 120, 500, 600, 32631, LAYER_RASTER, MAP_BSB), 0);

    CDialogMapCollection dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Map Management Module"));
    CListCtrlEx* list = dialog.MapList();
    EXPECT_EQ(list->horizontalHeaderItem(5)->text(), QStringLiteral("Projection"));
    EXPECT_EQ(Files(list), QStringList({QStringLiteral("a.kap"), QStringLiteral("b.png")}));
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("10.000"));
    EXPECT_FALSE(list->GetItemText(0, 5).isEmpty());
    // Colours are held as 0x00BBGGRR, so 0x0000FF is red, not blue. Row 0 is a.kap, which was
    // never created on disk; b.png was, and stays black.
    EXPECT_EQ(list->GetCellTextColor(0, 3), 0x0000FFu);
    EXPECT_EQ(list->GetCellTextColor(1, 3), 0x000000u);
    // A click on "File" turns the order; a click on "MinX" sorts by it with the larger at the bottom.
    QHeaderView* header = list->horizontalHeader();
    // A header is a scroll area, so the click has to go to its viewport. Five pixels right of the
    // section's start lands inside that column wherever the view is scrolled.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(Files(list), QStringList({QStringLiteral("b.png"), QStringLiteral("a.kap")}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    // With least X 10 for b.png and 20 for a.kap, the rows stand exactly as they did before this
    // click. Only the sort column and the direction flag show that the click was acted on.
    EXPECT_EQ(dialog.GetSortColumn(), 1);
    EXPECT_TRUE(dialog.IsDescending());
    EXPECT_EQ(Files(list), QStringList({QStringLiteral("b.png"), QStringLiteral("a.kap")}));

    // Add... with the GeoTIFF filter: each file is opened as a raster of format 3 and catalogued
    // when it opens, an apostrophe in its name included; nothing joins the project.
    CStubReader tiffs(MAP_GEOTIFF);
    const QStringList added = {dir.filePath(QStringLiteral("O'Brien's chart.tif")), dir.filePath(QStringLiteral("c.tif")),
                               dir.filePath(QStringLiteral("broken.tif"))};
    for (const QString& p : added)
        Touch(p);
    // Stands in for the file dialog: it picks a filter through r.filterIndex and returns the
    // paths. The lambda holds references to locals of this test, so the override is cleared
    // straight after the click.
    FileChooserOverride() = [&](SFileRequest& r) {
        EXPECT_TRUE(r.multiple);
        r.filterIndex = 8;
        return added;
    };
    Click(&dialog, 1027);
    FileChooserOverride() = FileChooserFunction();
    // 2 rows were there and 3 files were chosen; broken.tif makes the stub return -1 and is left
    // out, which gives 4.
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_TRUE(Files(list).contains(QStringLiteral("O'Brien's chart.tif")));
    EXPECT_FALSE(Files(list).contains(QStringLiteral("broken.tif")));
    EXPECT_EQ(f.layers.GetCount(), 0);
    // The 8 is the filter index set by the chooser above, so the choice of filter is remembered in
    // the profile under this key.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionMapManager"), 0), 8);
    bvtest::SaveScreen(&dialog, QStringLiteral("map_collection"));

    // The pop-up menu of a row.
    list->selectRow(Files(list).indexOf(QStringLiteral("c.tif")));
    {
        // The reader has to exist before the signal is emitted, because the menu comes up while
        // the signal is being handled. The texts are read once the emit has returned.
        CMenuReader menu;
        emit list->customContextMenuRequested(list->visualItemRect(list->item(list->currentRow(), 0)).center());
        EXPECT_EQ(menu.texts, QStringList({QStringLiteral("&Open Selected"), QStringLiteral("-"), QStringLiteral("&Add..."),
                                           QStringLiteral("-"), QStringLiteral("&Remove...")}));
    }
    // Remove... takes the row out of the catalogue; the file stays.
    Click(&dialog, 1028);
    EXPECT_FALSE(Files(list).contains(QStringLiteral("c.tif")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("c.tif"))));

    // Open needs an open project; a double-click opens the row and closes the dialog.
    CStubReader pngs(MAP_PNG);
    // The row is looked up by name because sorting, adding and removing have moved the rows since
    // the start.
    const int bRow = Files(list).indexOf(QStringLiteral("b.png"));
    list->selectRow(bRow);
    Click(&dialog, 1166);
    EXPECT_EQ(f.layers.GetCount(), 0);
    // Setting the path is enough for the project to count as open here; survey.bvp itself is not
    // created by the test.
    f.app.SetProjectPath(dir.filePath(QStringLiteral("survey.bvp")));
    emit list->cellDoubleClicked(bRow, 0);
    ASSERT_EQ(f.layers.GetCount(), 1);
    EXPECT_EQ(f.layers.GetAt(0)->path, b);
    EXPECT_EQ(f.layers.GetAt(0)->kind, LAYER_RASTER);
    // The stub reader fills in the extent and nothing else. 32631 is the grid id that b.png was
    // catalogued with at the start.
    EXPECT_EQ(f.layers.GetAt(0)->coordinateSystem.gridId, 32631);
    EXPECT_EQ(f.notifications.NoticeCount(UM_REDRAW_MAP), 1);
    EXPECT_EQ(f.notifications.NoticeCount(UM_REFRESH_PROJECT), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Covers two ways to a format: from the file name, and from the user's choice in the list when the
// name does not tell.
TEST(MapFormat, DetectionAndTheChoiceOfAFormat)
{
    struct Case {
        const char* path;
        bool detected;
        int kind, format;
    };
    // Kind and format are written as plain numbers, so a change to the values behind the constants
    // shows up here. HARBOUR.PNG checks that capitals in the extension do not matter. The test
    // creates none of these files, so detection has to work from the name.
    const Case cases[] = {{"/maps/chart.kap", true, 2, 4}, {"/maps/HARBOUR.PNG", true, 2, 7},
                          {"/maps/coast.shp", true, 1, 1}, {"/maps/notes.xyz", false, 0, 0},
                          {"/maps/noextension", false, 0, 0}};
    for (const Case& c : cases) {
        // Both outputs start at 0 for each case, so a value from the case before cannot pass for a
        // result. When nothing is detected they must still be 0.
        int kind = 0, format = 0;
        EXPECT_EQ(CDialogSelectFormat::DetectFormat(QString::fromLatin1(c.path), kind, format), c.detected) << c.path;
        EXPECT_EQ(kind, c.kind) << c.path;
        EXPECT_EQ(format, c.format) << c.path;
    }
    CDialogSelectFormat dialog;
    dialog.SetFilePath(QStringLiteral("/maps/notes.xyz"));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Map Format"));
    ASSERT_EQ(dialog.FormatList()->count(), static_cast<int>(CLayers::FormatNames().size()));
    bvtest::SaveScreen(&dialog, QStringLiteral("select_map_format"));
    Click(&dialog, 1);   // nothing chosen: stays open
    EXPECT_TRUE(dialog.isVisible());
    QListWidgetItem* dxf = dialog.FormatList()->item(0);
    // The single click selects the row and the double click accepts the dialog. Visual rectangles
    // are in viewport coordinates, so the events go to the viewport and not to the list widget.
    QTest::mouseClick(dialog.FormatList()->viewport(), Qt::LeftButton, {}, dialog.FormatList()->visualItemRect(dxf).center());
    QTest::mouseDClick(dialog.FormatList()->viewport(), Qt::LeftButton, {}, dialog.FormatList()->visualItemRect(dxf).center());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Row 0 of the list must stand for entry 0 of FormatNames. A list shown in another order than
    // that table would return the wrong kind and format here.
    EXPECT_EQ(dialog.GetKind(), CLayers::FormatNames()[0].kind);
    EXPECT_EQ(dialog.GetFormat(), CLayers::FormatNames()[0].format);
}

TEST(DownloadDialog, OpensWithTheStoredAreaAndRefusesBadInput)
{
    CMapApp f;
    // The section is emptied first, so the area checked below, from longitude 4.2 to latitude
    // 51.95, is what the dialog starts with when the profile holds no bounds.
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
    // Nothing leaves the machine: the tile server is a loopback one.
    tiletest::CTileServer server;
    // The server address and the provider must be in the profile before the dialog is constructed,
    // as the selected service is checked without any further input.
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\Download"), QStringLiteral("ServerOpenStreetMap"),
                                      server.Address());
    bvplatform::CProfile::WriteInt(QStringLiteral("Preferences\\Download"), QStringLiteral("Provider"), 1);
    CDialogDownload dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Download Background Map"));
    ASSERT_EQ(dialog.ServiceList()->count(), 9);
    EXPECT_EQ(dialog.ServiceList()->currentText(), QStringLiteral("OpenStreetMaps"));
    // The provider id travels as item data and is not the list position: the ninth entry, at index
    // 8, carries id 13. Code that stores or reads a provider must not use the index in its place.
    EXPECT_EQ(dialog.ServiceList()->itemData(8).toInt(), 13);
    EXPECT_EQ(dialog.OutputEdit()->text(), QStringLiteral("<click 'Browse...' to select output file>"));
    EXPECT_TRUE(dialog.OutputEdit()->isReadOnly());
    EXPECT_NEAR(dialog.MinXEdit()->GetLongitude(), 4.2, 1e-9);
    EXPECT_NEAR(dialog.MaxYEdit()->GetLatitude(), 51.95, 1e-9);
    auto* notice = dialog.findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Storing maps locally breaks the terms of service")));
    bvtest::SaveScreen(&dialog, QStringLiteral("download_dialog"));

    // The grid display shows the area in UTM with three decimals and reads it back.
    QTest::mouseClick(dialog.GridCheck(), Qt::LeftButton);
    EXPECT_EQ(dialog.MinXEdit()->GetFormat(), 3);
    const double easting = dialog.MinXEdit()->text().toDouble();
    // Longitude 4.2 lies 1.2 degrees east of the central meridian of UTM zone 31 at 3 degrees,
    // which puts the easting near 582000. The bound of 400000 is there to tell metres from
    // degrees.
    EXPECT_GT(easting, 400000.0);
    EXPECT_EQ(dialog.MinXEdit()->text().section(QLatin1Char('.'), 1).size(), 3);
    // Parses the edit texts back into the bounds in degrees. Rounding to three decimals costs at
    // most half a millimetre, less than 1e-8 degree, so the tolerance of 1e-6 leaves ample room.
    dialog.ReadBounds();
    EXPECT_NEAR(dialog.minLon, 4.2, 1e-6);
    EXPECT_NEAR(dialog.maxLat, 51.95, 1e-6);
    // Switches the display back to degrees, in which the rest of the test sets and reads the
    // bounds.
    QTest::mouseClick(dialog.GridCheck(), Qt::LeftButton);

    // Calculate... takes the area the area dialog works out around the vessel (its first latitude,
    // the northern one, lands in MinY).
    CGlobalData* live = f.app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    live->latitude = 51.5;
    live->longitude = 3.5;
    // The click on Calculate... does not return until the area dialog closes. RunDialog therefore
    // takes two functions: the first brings the dialog up, the second works on it while it is
    // open.
    const int calculated = bvtest::RunDialog([&] { Click(&dialog, 1142); return 1; }, [&](QDialog* d) {
        ASSERT_NE(dynamic_cast<CDialogSelectDownload*>(d), nullptr);
        Click(d, 1);
    });
    EXPECT_EQ(calculated, 1);
    EXPECT_LT(dialog.minLon, 3.5);
    EXPECT_GT(dialog.maxLon, 3.5);
    EXPECT_GT(dialog.minLat, 51.5);
    EXPECT_NEAR(dialog.MinYEdit()->GetLatitude(), dialog.minLat, 1e-7);

    // Presses OK and returns the object name of the box that comes up. The names are message
    // numbers, so the checks do not depend on the wording of the messages.
    auto message = [&] {
        QString name;
        bvtest::RunDialog([&] { Click(&dialog, 1); return 1; }, [&](QDialog* box) { name = box->objectName(); });
        return name;
    };
    // The area calculated above is acceptable, so this message is about the output file, which has
    // not been chosen yet. It has to be checked before Browse... is used.
    EXPECT_EQ(message(), QStringLiteral("506"));
    QTemporaryDir dir;
    FileChooserOverride() = [&](SFileRequest& r) {
        EXPECT_EQ(r.filter, QStringLiteral("Portable Network Graphics (*.png)|*.png||"));
        return QStringList{dir.filePath(QStringLiteral("background.png"))};
    };
    Click(&dialog, 1097);
    FileChooserOverride() = FileChooserFunction();
    EXPECT_EQ(dialog.OutputEdit()->text(), dir.filePath(QStringLiteral("background.png")));
    struct Case {
        double lon1, lon2, lat1, lat2;
        const char* message;
    };
    // The first case is 1.1 degrees wide and the last 1.5 degrees high, both over the limit of one
    // degree. The second has equal longitudes and the third equal latitudes, each with a message
    // of its own. A height of exactly one degree, 51 to 52, is not what gets refused.
    const Case cases[] = {{4.0, 5.1, 51, 52, "2068"}, {4.0, 4.0, 51, 52, "2066"}, {4.0, 4.1, 51, 51, "2067"},
                          {4.0, 4.1, 51, 52.5, "2068"}};
    for (const Case& c : cases) {
        dialog.MinXEdit()->SetLongitude(c.lon1);
        dialog.MaxXEdit()->SetLongitude(c.lon2);
        dialog.MinYEdit()->SetLatitude(c.lat1);
        dialog.MaxYEdit()->SetLatitude(c.lat2);
        EXPECT_EQ(message(), QString::fromLatin1(c.message))
            << c.lon1 << " " << c.lon2 << " read " << dialog.minLat << " " << dialog.maxLat << " "
            << qPrintable(dialog.MinYEdit()->text()) << " " << qPrintable(dialog.MaxYEdit()->text());
    }
    EXPECT_TRUE(dialog.isVisible());
    // The section was emptied at the start and the test never writes MinLon. The dialog has thus
    // stored its bounds although no download took place.
    EXPECT_EQ(bvplatform::CProfile::HasValue(QStringLiteral("Preferences\\Download"), QStringLiteral("MinLon")), true);
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
}

// OK downloads from the loopback server (one tile answering 404, which a warning box tells), warps
// the picture into UTM 31, writes it with its world file and loads it as a PNG raster layer;
// Cancel stops a running download without a box.
TEST(DownloadDialog, DownloadsWarpsAndLoadsTheMapAndCancelStopsIt)
{
    CMapApp f;
    f.app.SetProjectPath(QStringLiteral("/nonexistent/survey.bvp"));
    tiletest::CTileServer server;
    ASSERT_TRUE(server.isListening());
    // Must name a tile inside the default area's block at zoom 15, or the server is never asked
    // for it and no warning box appears. Column 16768 starts at longitude 4.21875.
    server.missing = QStringLiteral("/15/16768/10834.png");
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\Download"), QStringLiteral("ServerOpenStreetMap"),
                                      server.Address());
    CStubReader pngs(MAP_PNG);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("background.png"));
    // One override serves both dialogs that follow, so it stays in place until the second has its
    // output file.
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{output}; };

    {
        // Cancel while the tiles come in: nothing is written, the dialog stays.
        CDialogDownload dialog;
        dialog.show();
        Click(&dialog, 1097);
        bool sawProgress = false;
        // The click on OK returns only after the download has ended, so the cancelling must come
        // from a timer that fires while the download is running. It is started before that click.
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&]() {
            // Waits until the bar has moved past 5, so that Cancel meets a download under way and
            // not one about to start.
            if (dialog.Progress()->isVisible() && dialog.Progress()->value() > 5) {
                sawProgress = true;
                bvtest::SaveScreen(&dialog, QStringLiteral("download_dialog_running"));
                QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
                // Stopping the timer keeps Cancel to a single press. The dialog is expected to
                // stay open after that one press.
                canceller.stop();
            }
        });
        canceller.start(5);
        Click(&dialog, 1);
        EXPECT_TRUE(sawProgress);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(QFileInfo::exists(output));
        // A full run asks for 121 tiles, so fewer requests prove that the download was cut short
        // and did not merely discard its result.
        EXPECT_LT(server.requests.size(), 121);
        EXPECT_EQ(f.layers.GetCount(), 0);
    }
    // Drops the requests of the cancelled run, so that the count for the missing tile further down
    // belongs to this download alone.
    server.requests.clear();
    CDialogDownload dialog;
    dialog.show();
    Click(&dialog, 1097);
    // The map is made with the missing tile's square empty, and a warning box says so first.
    QString boxName, boxText;
    bvtest::RunDialog([&] { Click(&dialog, 1); return 1; }, [&](QDialog* box) {
        boxName = box->objectName();
        // A box that is not a QMessageBox leaves boxText empty, and the comparison of the text
        // below then fails.
        if (auto* message = qobject_cast<QMessageBox*>(box))
            boxText = message->text();
        bvtest::SaveScreen(box, QStringLiteral("download_dialog_incomplete"));
    }, 60000);
    FileChooserOverride() = FileChooserFunction();
    EXPECT_EQ(boxName, QStringLiteral("download-incomplete"));
    EXPECT_EQ(boxText, QStringLiteral("1 of 121 map tiles could not be downloaded; their part of the map stays empty."));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.failedTiles, 1);
    // The tile that answers 404 is asked for three times before it is given up, yet it counts as
    // one failed tile.
    EXPECT_EQ(server.requests.count(server.missing), 3);
    ASSERT_TRUE(QFileInfo::exists(output));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("background.pgw"))));
    QFile prj(dir.filePath(QStringLiteral("background.prj")));
    ASSERT_TRUE(prj.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prj.readAll().contains("UTM zone 31N"));
    // Map.png is the intermediate picture in the temporary folder; it must be gone once the
    // finished map is written.
    EXPECT_FALSE(QFileInfo::exists(QDir(GetTempFolder()).filePath(QStringLiteral("Map.png"))));
    const QImage map(output);
    // 121 tiles make a block of 11 by 11, and 11 tiles of 256 pixels are 2816 across. The warp
    // into UTM changes the width, so a lower bound is checked and not an exact size.
    EXPECT_GT(map.width(), 2800);
    bvtest::SaveScreen(map.scaled(map.width() / 4, map.height() / 4), QStringLiteral("download_result"));
    ASSERT_EQ(f.layers.GetCount(), 1);
    EXPECT_EQ(f.layers.GetAt(0)->path, output);
    EXPECT_EQ(f.layers.GetAt(0)->kind, LAYER_RASTER);
    EXPECT_EQ(f.layers.GetAt(0)->format, MAP_PNG);
    // The area given back is the georeferenced part of the tile block; it is what the profile keeps.
    EXPECT_DOUBLE_EQ(dialog.minLon, 4.163818359375);
    // The test emptied the section and did not set Provider, and the fallback passed here is 0.
    // The 1 must have been written by the dialog.
    EXPECT_EQ(bvplatform::CProfile::GetInt(QStringLiteral("Preferences\\Download"), QStringLiteral("Provider"), 0), 1);

    // An area of exactly one degree with the latitudes reversed passes; the downloader orders them.
    server.requests.clear();
    CDialogDownload wide;
    wide.show();
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{dir.filePath(QStringLiteral("wide.png"))}; };
    Click(&wide, 1097);
    FileChooserOverride() = FileChooserFunction();
    // 5.0 - 4.0 is exactly one degree, the largest span accepted; 1.1 degrees is refused in the
    // test of bad input above.
    wide.MinXEdit()->SetLongitude(4.0);
    wide.MaxXEdit()->SetLongitude(5.0);
    wide.MinYEdit()->SetLatitude(52.0);
    wide.MaxYEdit()->SetLatitude(51.0);
    // No box is expected, so the click is made without RunDialog. The missing tile set on the
    // server is one of zoom 15, and this area is fetched at zoom 11.
    Click(&wide, 1);
    EXPECT_FALSE(wide.isVisible());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("wide.pgw"))));
    ASSERT_FALSE(server.requests.isEmpty());
    // Longitude 4.0 falls in column 1046 at zoom 11, since 184 / 360 x 2048 = 1046.75. The first
    // request, column 1044, lies two columns west of it, so the tiles reach beyond the area asked
    // for.
    EXPECT_EQ(server.requests.first(), QStringLiteral("/11/1044/677.png"));
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
}

// Every way a download ends short of a whole map is told in a box over the dialog, naming the file
// and the reason, and in the general log: no service chosen, no geodesy configuration, tiles that
// cannot be put into one picture (its place in the temporary folder taken by a folder), and a map
// whose projection file's place is taken (a folder there), which is made under the next free name.
TEST(DownloadDialog, FailuresAndAMissingProjectionFileAreTold)
{
    CMapApp f;
    f.app.SetProjectPath(QStringLiteral("/nonexistent/survey.bvp"));
    tiletest::CTileServer server;
    ASSERT_TRUE(server.isListening());
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\Download"), QStringLiteral("ServerOpenStreetMap"),
                                      server.Address());
    CStubReader pngs(MAP_PNG);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("background.png"));
    const QString projection = dir.filePath(QStringLiteral("background.prj"));
    const QString temporary = QDir(GetTempFolder()).filePath(QStringLiteral("Map.png"));
    // Kept so that the case without a geodesy configuration can put the pointer back; the cases
    // after it need the configuration again.
    CCfg* const cfg = MapContext().cfg;
    ASSERT_NE(cfg, nullptr);
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{output}; };
    // One dialog with one chosen output file serves all four cases. That works because a failed
    // download leaves the dialog open and the output path as it was.
    CDialogDownload dialog;
    dialog.show();
    Click(&dialog, 1097);
    FileChooserOverride() = FileChooserFunction();
    struct SBox {
        QString name, text;
    };
    // Presses OK and returns both the name and the text of the box that follows. Each call starts
    // from an empty SBox, so nothing is carried over from the case before.
    const auto ok = [&dialog] {
        SBox box;
        bvtest::RunDialog([&] { Click(&dialog, 1); return 1; }, [&](QDialog* shown) {
            box.name = shown->objectName();
            if (auto* message = qobject_cast<QMessageBox*>(shown))
                box.text = message->text();
        }, 60000);
        return box;
    };
    // Order matters: the three failures come first because the last case produces a map and closes
    // the dialog. The last one has no restore step, since the checks after the loop need its
    // folder still in place.
    const struct {
        const char* name;
        std::function<void()> arrange, restore;
        QString box, text;
    } cases[] = {
        {"no service", [&] { dialog.ServiceList()->setCurrentIndex(-1); }, [&] { dialog.ServiceList()->setCurrentIndex(0); },
         QStringLiteral("download-failed"), QStringLiteral("No map service is selected; no map is downloaded.")},
        {"no geodesy", [&] { MapContext().cfg = nullptr; }, [&] { MapContext().cfg = cfg; },
         QStringLiteral("download-failed"),
         QStringLiteral("The geodesy configuration is not loaded, so the map cannot be placed in the project's map grid; no "
                        "map is downloaded.")},
        {"picture", [&] { ASSERT_TRUE(QDir().mkpath(temporary)); }, [&] { ASSERT_TRUE(QDir(temporary).removeRecursively()); },
         QStringLiteral("download-failed"),
         QStringLiteral("The downloaded tiles could not be combined into the picture [%1]: Is a directory. "
                        "Nothing was written to [%2].")
             .arg(temporary, output)},
        {"projection file", [&] { ASSERT_TRUE(QDir().mkpath(projection)); }, [] {}, QStringLiteral("download-incomplete"),
         QStringLiteral("The map is written as [%1]: [%2] beside [%3] may belong to another map and is left as it was.")
             .arg(dir.filePath(QStringLiteral("background (2).png")), projection, output)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, made before the download starts, so the log lines compared
        // below belong to this case alone.
        bvtest::CLogCapture log;
        c.arrange();
        const SBox box = ok();
        // The surroundings are put right before the results are checked, and so before the next
        // case is arranged.
        c.restore();
        EXPECT_EQ(box.name, c.box);
        EXPECT_EQ(box.text, c.text);
        // A download that yields no map is logged as an error; one that yields a map under another
        // name is logged as a warning.
        const int level = c.box == QStringLiteral("download-failed") ? LOG_ERROR : LOG_WARNING;
        // The list must hold exactly one entry: the text of the box with the "[Download] " prefix.
        // Changing the wording in one place and not the other breaks this.
        EXPECT_EQ(log.Texts(level, QStringLiteral("General")), QStringList{QStringLiteral("[Download] ") + c.text});
        if (c.box == QStringLiteral("download-failed")) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(QFileInfo::exists(output));
            EXPECT_EQ(f.layers.GetCount(), 0);
        }
    }
    // The map itself was made under the free name, with its own world and projection files, and loaded.
    EXPECT_FALSE(dialog.isVisible());
    // The exact listing shows that neither background.png nor background.pgw was written under the
    // chosen name. Hidden entries are included so that a leftover working file would show up too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"background (2).pgw", "background (2).png", "background (2).prj", "background.prj"}));
    EXPECT_TRUE(QFileInfo(projection).isDir());
    ASSERT_EQ(f.layers.GetCount(), 1);
    EXPECT_EQ(f.layers.GetAt(0)->path, dir.filePath(QStringLiteral("background (2).png")));
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
}

// A map downloaded under the name of another map's files ("harbour.png" beside "harbour.dxf" and
// its "harbour.prj" in another system) never writes over them: the map, its world file and its
// projection file take the next free name, the surveyor is told in a box and the log, and the
// other map's files are byte for byte as they were.
TEST(DownloadDialog, AMapNeverTakesTheProjectionFileOfAnotherMap)
{
    CMapApp f;
    f.app.SetProjectPath(QStringLiteral("/nonexistent/survey.bvp"));
    tiletest::CTileServer server;
    ASSERT_TRUE(server.isListening());
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\Download"), QStringLiteral("ServerOpenStreetMap"),
                                      server.Address());
    CStubReader pngs(MAP_PNG);
    QTemporaryDir dir;
    const QByteArray dxf = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    const QByteArray rd = "PROJCS[\"Amersfoort / RD New\",GEOGCS[\"Amersfoort\"]]";
    // Writes the other map's two files and checks that all bytes arrived, because the same arrays
    // are compared with the files again at the end.
    for (const auto& [name, bytes] : {std::pair{"harbour.dxf", dxf}, std::pair{"harbour.prj", rd}}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QString chosen = dir.filePath(QStringLiteral("harbour.png"));
    // The free name is formed by adding " (2)" before the extension, and the picture, the world
    // file and the projection file share it.
    const QString written = dir.filePath(QStringLiteral("harbour (2).png"));
    FileChooserOverride() = [&](SFileRequest&) { return QStringList{chosen}; };
    CDialogDownload dialog;
    dialog.show();
    Click(&dialog, 1097);
    FileChooserOverride() = FileChooserFunction();
    // The capture begins after the output file is chosen and before OK, so it covers just the
    // download.
    bvtest::CLogCapture log;
    QString boxName, boxText;
    bvtest::RunDialog([&] { Click(&dialog, 1); return 1; }, [&](QDialog* box) {
        boxName = box->objectName();
        if (auto* message = qobject_cast<QMessageBox*>(box))
            boxText = message->text();
    }, 60000);
    const QString told = QStringLiteral("The map is written as [%1]: [%2] beside [%3] may belong to another map and is left "
                                        "as it was.")
                             .arg(written, dir.filePath(QStringLiteral("harbour.prj")), chosen);
    EXPECT_EQ(boxName, QStringLiteral("download-incomplete"));
    EXPECT_EQ(boxText, told);
    EXPECT_EQ(log.Texts(LOG_WARNING, QStringLiteral("General")), QStringList{QStringLiteral("[Download] ") + told});
    EXPECT_FALSE(dialog.isVisible());
    // The dialog's output field changes from the chosen path to the one really written.
    EXPECT_EQ(dialog.OutputEdit()->text(), written);
    // Neither harbour.png nor harbour.pgw may appear: a taken projection file moves the whole set
    // to the new name, not just the .prj.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"harbour (2).pgw", "harbour (2).png", "harbour (2).prj", "harbour.dxf", "harbour.prj"}));
    // Returns a marker text for a file that cannot be opened, so a lost file fails the comparison
    // with a readable value and is not mistaken for an empty one.
    const auto bytes = [&](const char* name) {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(bytes("harbour.dxf"), dxf);
    EXPECT_EQ(bytes("harbour.prj"), rd);
    EXPECT_TRUE(bytes("harbour (2).prj").contains("UTM zone 31N"));
    EXPECT_GT(QImage(written).width(), 2800);
    ASSERT_EQ(f.layers.GetCount(), 1);
    EXPECT_EQ(f.layers.GetAt(0)->path, written);
    bvplatform::CProfile::DeleteSection(QStringLiteral("Preferences\\Download"));
}

// Checks the corner calculation against an independent geodesic solver, for the default area
// around the vessel.
TEST(DownloadArea, CornersAroundTheVesselAgainstGeodSolve)
{
    CMapApp f;
    CGlobalData* live = f.app.mobiles->GetActiveData();
    ASSERT_NE(live, nullptr);
    // The position is set before the dialog is constructed, so it is there whenever the dialog
    // reads it.
    live->latitude = 51.92;
    live->longitude = 4.22;
    CDialogSelectDownload dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Download Area"));
    EXPECT_TRUE(dialog.ModeButton(1)->isChecked());
    EXPECT_EQ(dialog.WidthEdit()->text(), QStringLiteral("500.00"));
    EXPECT_FALSE(dialog.SoundingList()->isEnabled());
    bvtest::SaveScreen(&dialog, QStringLiteral("download_area"));
    // The dialog is accepted before the external program is asked for, so the checks up to here do
    // not depend on it.
    Click(&dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // North-west and south-east corners 353.55 m away, against GeographicLib's direct problem.
    BV_REQUIRE_PEER("GeodSolve");
    // Half of 500 is 250, and the root of 250² + 250² is 353.5534 metres, on bearings 315 and 135
    // for the two corners. The 12 asks for more digits than the comparison needs.
    const QByteArray out = bvtest::RunProgram(QStringLiteral("GeodSolve"), {QStringLiteral("-p"), QStringLiteral("12")},
                                              "51.92 4.22 315 353.5533905932738\n51.92 4.22 135 353.5533905932738\n");
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> nw = lines[0].simplified().split(' '), se = lines[1].simplified().split(' ');
    // GeodSolve prints latitude, then longitude, while results holds longitude before latitude:
    // north-west corner in 0 and 1, south-east in 2 and 3. Hence the crossed indices. 1e-9 degree
    // is about a tenth of a millimetre.
    EXPECT_NEAR(dialog.results[0], nw[1].toDouble(), 1e-9);
    EXPECT_NEAR(dialog.results[1], nw[0].toDouble(), 1e-9);
    EXPECT_NEAR(dialog.results[2], se[1].toDouble(), 1e-9);
    EXPECT_NEAR(dialog.results[3], se[0].toDouble(), 1e-9);

}

TEST(DownloadArea, DimensionsAreInTheHorizontalUnit)
{
    // 800 x 600 units around the vessel: the corners lie 500 units away, in metres 500 x the
    // metres of one unit.
    BV_REQUIRE_PEER("GeodSolve");
    struct Case {
        const char* name;
        int grid, horizontal, vertical;   // units 0: as the catalogue holds the grid
        const char* unit;
        double metresPerUnit;
    };
    // Two cases have different units across and down, so code that took the vertical unit for the
    // distance would fail them. For 800 by 600 the halves are 400 and 300, whose diagonal is
    // exactly 500.
    const Case cases[] = {
        {"metre UTM", 32631, 0, 0, "m", 1.0},
        {"EPSG 2263 as held: ftUS across, metres down", 2263, 0, 0, "ftUS", 1200.0 / 3937.0},
        {"international feet both ways", 2263, 9002, 9002, "ft", 0.3048},
        {"metres across, feet down", 32631, 9001, 9002, "m", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each case, so that the grid and units set in one do not reach the
        // next.
        CMapApp f;
        CCoordSys grid;
        ASSERT_EQ(f.app.cfg->LoadGrid(c.grid, grid), 0);
        if (c.horizontal) {
            // The units are changed on the loaded copy of the grid, which also gets another id so
            // that it no longer passes for the catalogue's own entry.
            grid.gridId = 131071;   // a user's grid
            grid.horizontalUnit = c.horizontal;
            grid.verticalUnit = c.vertical;
        }
        f.app.cfg->SetMapCoordSys(grid);
        CGlobalData* live = f.app.mobiles->GetActiveData();
        ASSERT_NE(live, nullptr);
        live->latitude = 40.75;
        // The position suits EPSG 2263, the Long Island grid. The UTM cases use it as well, though
        // it lies far from zone 31, because the expected corners are solved on the ellipsoid and
        // not in the grid.
        live->longitude = -73.5;
        CDialogSelectDownload dialog;
        dialog.show();
        // Both labels must show the horizontal unit, also where the vertical one differs: with
        // feet across and metres down, both read ftUS.
        for (int id : {1253, 1225}) {
            auto* label = dialog.findChild<QLabel*>(QString::number(id));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(c.unit));
        }
        for (auto [edit, text] : {std::pair{dialog.WidthEdit(), "800"}, {dialog.HeightEdit(), "600"}}) {
            // Selecting the text first makes the typed digits replace the preset value instead of
            // being added to it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        bvtest::SaveScreen(&dialog, QStringLiteral("download_area_") + QString::fromLatin1(c.unit));
        Click(&dialog, 1);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // In US survey feet 500 units are 152.4003 metres, in international feet 152.4. The 0.3 mm
        // between them moves a corner by about 2e-9 degree in latitude, just enough for the
        // tolerance of 1e-9 to tell the two feet apart.
        const double metres = 500.0 * c.metresPerUnit;
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("GeodSolve"), {QStringLiteral("-p"), QStringLiteral("12")},
            FormatText("40.75 -73.5 315 %.12f\n40.75 -73.5 135 %.12f\n", metres, metres).toLatin1());
        const QList<QByteArray> lines = out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);
        const QList<QByteArray> nw = lines[0].simplified().split(' '), se = lines[1].simplified().split(' ');
        EXPECT_NEAR(dialog.results[0], nw[1].toDouble(), 1e-9);
        EXPECT_NEAR(dialog.results[1], nw[0].toDouble(), 1e-9);
        EXPECT_NEAR(dialog.results[2], se[1].toDouble(), 1e-9);
        EXPECT_NEAR(dialog.results[3], se[0].toDouble(), 1e-9);
    }
}

// Goes through three ways of giving the area with a new dialog for each; the first is never shown,
// as only its initial state is read.
TEST(DownloadArea, AddressWaypointAndLayerModes)
{
    CMapApp f;
    CDialogSelectDownload first;
    EXPECT_TRUE(first.ModeButton(1)->isChecked());
    EXPECT_TRUE(first.WidthEdit()->isEnabled());
    // The search button belongs to the address mode, so it is disabled while mode 1 is selected
    // and enabled once mode 2 is.
    EXPECT_FALSE(Find<QPushButton>(&first, 1400)->isEnabled());
    // The address: found, then cleared by switching modes, so OK fails until it is found again.
    CDialogSelectDownload::AddressSearch() = [](QWidget*, double& lat, double& lon) {
        lat = 52.1;
        lon = 4.3;
        return true;
    };
    CDialogSelectDownload second;
    second.show();
    QTest::mouseClick(second.ModeButton(2), Qt::LeftButton);
    EXPECT_TRUE(Find<QPushButton>(&second, 1400)->isEnabled());
    Click(&second, 1400);
    EXPECT_EQ(second.addressLatitude, 52.1);
    QTest::mouseClick(second.ModeButton(3), Qt::LeftButton);
    QTest::mouseClick(second.ModeButton(2), Qt::LeftButton);
    Click(&second, 1);
    EXPECT_TRUE(second.isVisible());
    Click(&second, 1400);
    // The address has been found again by now, so the width of 0 is the one thing left that can
    // make OK fail.
    TypeInto(second.WidthEdit(), QStringLiteral("0"));
    Click(&second, 1);
    EXPECT_TRUE(second.isVisible());   // a width of 0 fails
    TypeInto(second.WidthEdit(), QStringLiteral("1000"));
    Click(&second, 1);
    EXPECT_FALSE(second.isVisible());
    EXPECT_GT(second.results[1], 52.1);   // the first latitude handed over is the northern one
    CDialogSelectDownload::AddressSearch() = nullptr;

    // A map layer's extent, converted from the grid.
    auto* layer = new CLayer;
    layer->name = QStringLiteral("harbour");
    layer->path = QStringLiteral("/maps/harbour.png");
    layer->minX = 600000;
    layer->maxX = 601000;
    layer->minY = 5750000;
    layer->maxY = 5751000;
    f.layers.Add(layer);
    // Constructed after the layer is added, so that the layer is already there for the dialog to
    // list.
    CDialogSelectDownload third;
    third.show();
    QTest::mouseClick(third.ModeButton(7), Qt::LeftButton);
    EXPECT_TRUE(third.LayerList()->isEnabled());
    // In layer mode the extent gives the size, so the width cannot be edited.
    EXPECT_FALSE(third.WidthEdit()->isEnabled());
    Click(&third, 1);
    EXPECT_FALSE(third.isVisible());
    double lat = 0, lon = 0;
    // The northing is passed before the easting. The two values are the layer's least Y and least
    // X, its south-west corner.
    f.app.cfg->MapToWGS84(5750000, 600000, lat, lon);
    EXPECT_DOUBLE_EQ(third.results[0], lon);
    EXPECT_DOUBLE_EQ(third.results[1], lat);
    // In layer mode the southern latitude comes first, the reverse of the modes around a point,
    // where results[1] is the northern one. Code that uses results must not rely on one fixed
    // order.
    EXPECT_LT(third.results[1], third.results[3]);
}
