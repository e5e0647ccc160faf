// The matrix viewer as a user meets it: reading matrix files, the rendered surface with its north
// arrow, the toolbar commands and the settings file they write, and the preferences sheet.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

#include "SoftwareGl.h"
#include "TerrainScope/PreferencesSheet.h"
#include "TerrainScope/TerrainScopeApp.h"
#include "TerrainScope/TerrainScopeFrame.h"
#include "TerrainScope/TerrainScopeView.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "map/ColorSet.h"
#include "map/ColorSets.h"
#include "map/Layer.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "support/CustomizeSupport.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Writes a matrix file of columns x rows nodes one unit apart from (x0, y0).
template <typename F>
void WriteMatrix(const QString& path, int columns, int rows, F value, double x0 = 500.0, double y0 = 700.0)
{
    CLayer layer;
    auto* grid = new CGrid;
    layer.grid = grid;
    // The gtest ASSERT macros return from the enclosing function, so this helper must return void.
    // A failure ends just the helper; the calling test goes on to its own checks. The casts limit
    // each side to 65535 nodes.
    ASSERT_TRUE(grid->Create(static_cast<uint16_t>(columns), static_cast<uint16_t>(rows), 1));
    // The extent runs from node to node, not over cells: 4 columns from 500 reach 500 + 4 - 1 =
    // 503, and 3 rows from 700 reach 702.
    grid->SetExtent(x0, y0, x0 + columns - 1, y0 + rows - 1);
    grid->SetCellSize(1.0);
    // Values go in row by row, with the row at y0 first. With 4 columns the node c = 1, r = 2 has
    // the index 2 * 4 + 1 = 9.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->SetValueAt(static_cast<uint32_t>(r * columns + c), value(c, r));
    // The layer holds its own size and extent beside those of the grid, so both must be given the
    // same figures before the file is written.
    layer.sizeX = static_cast<uint16_t>(columns);
    layer.sizeY = static_cast<uint16_t>(rows);
    layer.minX = x0;
    layer.minY = y0;
    layer.maxX = x0 + columns - 1;
    layer.maxY = y0 + rows - 1;
    CFileMatrix file;
    ASSERT_EQ(file.Write(path, &layer), 0);
}

// Builds a set range by range and adds it to the collection once it is complete. The returned
// pointer is the set just added.
CColorSet* AddSet(CColorSets& sets, const QString& name, std::initializer_list<CColorRange> ranges)
{
    auto* set = new CColorSet;
    set->name = name;
    for (const CColorRange& r : ranges)
        set->AddRange(&r);
    sets.Add(set);
    return set;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. Tests that compare contents have to rule out the empty case themselves.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives every test a fresh application object holding one colour set, a temporary folder for
// matrices and a configuration folder without a settings file. The views and frames are locals of
// the test bodies, so they are gone before TearDown destroys the application.
class TerrainScopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file and its backup go before the application object is made, so that
        // nothing an earlier test saved can reach this one. A test that expects no settings file
        // to be written also relies on this.
        QFile::remove(GetConfigFolder() + QStringLiteral("mviewer.xml"));
        QFile::remove(GetConfigFolder() + QStringLiteral("mviewer.bak"));
        QDir().mkpath(GetConfigFolder());
        app = std::make_unique<CTerrainScopeApp>();
        // The two ranges meet at 0.5: red from -0.5 to 0.5, blue from 0.5 to 1.5. The first set
        // added is the one the tests find active.
        AddSet(*app->ColorSets(), QStringLiteral("Depths"),
               {CColorRange{-0.5, 0.5, RGB(255, 0, 0)}, CColorRange{0.5, 1.5, RGB(0, 0, 255)}});
    }
    void TearDown() override { app.reset(); }

    // Just puts the name behind the temporary folder's path; no file is made, so the result can
    // also stand for a file that does not exist.
    QString MatrixPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The folder and the matrices in it are deleted when the fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<CTerrainScopeApp> app;
};

} // namespace

TEST_F(TerrainScopeTest, ReadingMatricesKeepsTheLastGoodSurface)
{
    CTerrainScopeView view;
    const QString good = MatrixPath("good.mtx");
    WriteMatrix(good, 4, 3, [](int c, int) { return c * 0.25; });
    ASSERT_TRUE(view.LoadMatrix(good));
    // Each cell between four nodes gives two triangles: 4 x 3 nodes make 3 x 2 cells, hence 12.
    EXPECT_EQ(view.TriangleCount(), 12u);
    // Index 0 of the extent is the western edge and index 3 the northern one, 700 + 3 - 1 = 702.
    EXPECT_DOUBLE_EQ(view.Extent()[0], 500.0);
    EXPECT_DOUBLE_EQ(view.Extent()[3], 702.0);
    // Loading also leaves the value range of the layer in the application object: columns 0 to 3
    // times 0.25 give 0 to 0.75.
    EXPECT_DOUBLE_EQ(app->layerMin[0], 0.0);
    EXPECT_DOUBLE_EQ(app->layerMax[0], 0.75);

    // A file that is no matrix, and a missing one: surface and extent stay.
    const QString bad = MatrixPath("bad.mtx");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a matrix at all, not a matrix at all, not a matrix at all, not a matrix");
    // Closed before the load, so that the text is on disk and not still in the buffer of this
    // QFile.
    file.close();
    EXPECT_FALSE(view.LoadMatrix(bad));
    EXPECT_FALSE(view.LoadMatrix(MatrixPath("missing.mtx")));
    EXPECT_EQ(view.TriangleCount(), 12u);
    EXPECT_DOUBLE_EQ(view.Extent()[0], 500.0);

    // File New: a document without a path keeps the surface too.
    {
        CTerrainScopeFrame frame(app.get());
        ASSERT_TRUE(frame.OpenDocument(good));
        frame.Command(57600)->trigger();
        EXPECT_EQ(frame.View()->TriangleCount(), 12u);
        EXPECT_TRUE(frame.View()->DocumentPath().isEmpty());
    }

    // A file dropped on the window is opened.
    {
        CTerrainScopeFrame frame(app.get());
        const QString other = MatrixPath("dropped.mtx");
        WriteMatrix(other, 3, 3, [](int, int) { return 0.5; });
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        // QWidget keeps event() protected while QObject has it public, hence the cast below; the
        // call is virtual and still ends in the window's own handler.
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        // Straight to the window: the application only routes drops of a drag it runs itself.
        static_cast<QObject&>(frame).event(&drop);
        EXPECT_EQ(frame.View()->DocumentPath(), other);
        // 3 x 3 nodes make 2 x 2 cells and so 8 triangles, which tells this surface from the 12
        // triangles of the first file.
        EXPECT_EQ(frame.View()->TriangleCount(), 8u);
    }

    // Without any colour set the surface is emptied.
    app->ColorSets()->RemoveAll();
    // The result tells whether the file was read, not whether there is anything to draw: it is
    // true here although no triangle comes out.
    EXPECT_TRUE(view.LoadMatrix(good));
    EXPECT_EQ(view.TriangleCount(), 0u);
}

// Started without a file (and File > New): an empty view, and no matrix error in the log, also
// when the options change afterwards.
TEST_F(TerrainScopeTest, NoFileIsNoError)
{
    const QString trace = GetTracingFolder() + QStringLiteral("Trace_Processing.txt");
    // Other tests load broken matrices and may leave their errors in this trace, so it is removed
    // before the frame is made.
    QFile::remove(trace);
    CTerrainScopeFrame frame(app.get());
    // False here means that no document was opened; the log below shows that it is not treated as
    // a reading error.
    EXPECT_FALSE(frame.OpenDocument(QString()));
    frame.View()->OnOptionsChanged(CTerrainScopeView::kOptionsChanged);
    EXPECT_EQ(frame.View()->TriangleCount(), 0u);
    const QByteArray log = ReadAll(trace);
    EXPECT_FALSE(log.contains("[Matrix]")) << log.toStdString();
}

// The program's colour sets: none before the first save, nothing told; a damaged file is told
// with its line, column and reason, and the sets held stay; a save that fails is told.
TEST_F(TerrainScopeTest, ColourSetFileFailuresAreTold)
{
    const QString path = CTerrainScopeApp::ColorSetsPath();
    QFile::remove(path);
    EXPECT_EQ(app->LoadColorSets(), QString());
    // The set from SetUp is gone as well: a missing file empties the collection, whereas the
    // damaged file further down leaves it as it is.
    EXPECT_EQ(app->ColorSets()->GetCount(), 0);
    AddSet(*app->ColorSets(), QStringLiteral("Held"), {CColorRange{0.0, 1.0, RGB(1, 2, 3)}});
    QDir().mkpath(QFileInfo(path).path());
    {
        // The inner block closes the file, and so flushes it, before it is loaded.
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("<colorsets>\n <colorset name=\"A\" selected=\"1\">\n  <color lower=\"0\" upper=\"1\" value=\"FF0000\"/>\n");
    }
    EXPECT_EQ(app->LoadColorSets(), QStringLiteral("Colour sets not imported from [%1]: line 4, column 1: Premature end of "
                                                   "document; the sets are kept.").arg(path));
    ASSERT_EQ(app->ColorSets()->GetCount(), 1);
    EXPECT_EQ(app->ColorSets()->GetAt(0)->name, QStringLiteral("Held"));
    QFile::remove(path);
    // A folder standing where the file should be makes the save fail for root too, whom permission
    // bits would not stop.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(app->SaveColorSets(), -1);
    EXPECT_EQ(app->SaveColorSetsError(),
              QStringLiteral("Colour sets cannot be saved to [%1]: Is a directory; the file there before is left as it was.")
                  .arg(path));
    // The configuration folder is shared by the tests and SetUp does not clear this path, so a
    // folder left here would make later saves of the colour sets fail.
    QDir(path).removeRecursively();
}

TEST_F(TerrainScopeTest, OptionsMessageRereadsOnlyForChangedColours)
{
    CTerrainScopeView view;
    const QString path = MatrixPath("m.mtx");
    WriteMatrix(path, 3, 3, [](int, int) { return 0.0; });
    // The options message carries no path, so the view must already hold the one it is to read
    // again.
    view.SetDocumentPath(path);
    ASSERT_TRUE(view.LoadMatrix(path));
    // The count tells which state of the file is shown: 3 x 3 nodes give 8 triangles, the 2 x 2
    // nodes written next give one cell and 2 triangles.
    ASSERT_EQ(view.TriangleCount(), 8u);
    // The file changes on disk; unchanged colours only repaint, so the old surface stays.
    WriteMatrix(path, 2, 2, [](int, int) { return 0.0; });
    view.OnOptionsChanged(CTerrainScopeView::kOptionsChanged);
    EXPECT_EQ(view.TriangleCount(), 8u);
    view.OnOptionsChanged(1054);   // not the options code
    EXPECT_EQ(view.TriangleCount(), 8u);
    // One range colour changed: the file is read again.
    app->GetActiveColorSet()->GetRangeAt(0)->colour = RGB(0, 255, 0);
    // The same code as in the first message, so the changed colour is what makes the difference.
    // It was changed in place in the active set, without a call to the view.
    view.OnOptionsChanged(CTerrainScopeView::kOptionsChanged);
    EXPECT_EQ(view.TriangleCount(), 2u);
}

TEST_F(TerrainScopeTest, ToolbarCommandsWriteTheSettingsFile)
{
    // Real clicks on a shown window need an X server. Without one the test hands over to
    // RunSelfInXServer and the rest of this body is not run here.
    if (!InXServer())
        return RunSelfInXServer();
    CTerrainScopeFrame frame(app.get());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // widgetForAction gives null for an action that has no place on the tool bar. The ASSERT
    // leaves just this lambda, so the id in the message shows which click was missed.
    auto click = [&](int id) {
        QWidget* button = frame.ToolBar()->widgetForAction(frame.Command(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    CTerrainScopeView* view = frame.View();
    // Starting from 2, with a step of 1, the three clicks reach 1, then 0, and the last one is
    // held at 0.
    EXPECT_DOUBLE_EQ(view->Options().amplificationFactor, 2.0);
    for (int i = 0; i < 3; ++i)
        click(32776);   // Decrease: 1, 0, and 0 again
    EXPECT_DOUBLE_EQ(view->Options().amplificationFactor, 0.0);
    CMatrix3dSettings stored;
    app->Config()->GetMatrix3d(stored);
    // One step from 249.5 would give 250.5, so the first click already meets the upper limit and
    // the second shows that the value stays there. The view learns of the stored value through the
    // options message.
    stored.amplificationFactor = 249.5;
    app->Config()->SetMatrix3d(stored);
    view->OnOptionsChanged(CTerrainScopeView::kOptionsChanged);
    click(32775);
    click(32775);   // held at 250
    EXPECT_DOUBLE_EQ(view->Options().amplificationFactor, 250.0);
    click(32797);   // inverse values
    click(32777);   // colours off
    frame.Command(32783)->trigger();   // point cloud from the view-mode menu
    EXPECT_EQ(view->Options().viewMode, 3);

    // Written at once: only the viewer's section, in its order and formats.
    const QByteArray golden = ReadAll(QStringLiteral(BV_SOURCE_DIR "/tests/programs/TerrainScope/mviewer-golden.xml"));
    // A missing file reads as empty, and two missing files would compare equal below; this check
    // rules that out.
    ASSERT_FALSE(golden.isEmpty());
    // The whole file is compared byte by byte, so a change in the order of the entries, their
    // number format or the white space fails the test. As std::string, gtest prints the text
    // readably.
    EXPECT_EQ(ReadAll(GetConfigFolder() + QStringLiteral("mviewer.xml")).toStdString(), golden.toStdString());

    // Reset changes the view only; the next options message brings the stored factor back.
    view->Camera().direction = 400.0f;
    // The button puts the factor back to 2 in the view while the configuration keeps 250, which is
    // why the message further down can restore it.
    click(32796);
    EXPECT_DOUBLE_EQ(view->Options().amplificationFactor, 2.0);
    EXPECT_FLOAT_EQ(view->Camera().pitch, 15.0f);
    EXPECT_FLOAT_EQ(view->Camera().direction, 90.0f);
    view->OnOptionsChanged(CTerrainScopeView::kOptionsChanged);
    EXPECT_DOUBLE_EQ(view->Options().amplificationFactor, 250.0);

    // The application look is kept, with its radio mark.
    EXPECT_EQ(CTerrainScopeFrame::ApplicationLook(), 32790);
    EXPECT_TRUE(frame.Command(32790)->isChecked());
    frame.Command(32793)->trigger();
    EXPECT_EQ(CTerrainScopeFrame::ApplicationLook(), 32793);
    // The looks exclude each other: choosing one has to clear the mark of the one before.
    EXPECT_TRUE(frame.Command(32793)->isChecked());
    EXPECT_FALSE(frame.Command(32790)->isChecked());

    // North up follows the side of the horizon the eye is on.
    view->Camera().direction = 33.0f;
    view->Camera().pitch = -20.0f;
    // The pitch is below zero, so the direction becomes 270 and not the 90 that Reset gives with a
    // pitch of 15. The 33 set before plays no part in the result.
    click(32812);
    EXPECT_FLOAT_EQ(view->Camera().direction, 270.0f);
}

// Reset View shows the whole surface as it is drawn: deep water over a small area, drawn twice as
// deep, lies far below the centre the camera turns about; the view backs off until none of it
// touches the picture's edges.
TEST_F(TerrainScopeTest, ResetViewShowsTheWholeSurface)
{
    if (!InXServer())
        return RunSelfInXServer();
    // Stored before the frame is made, as this test sends no options message. Without colours and
    // lighting the surface has one flat grey, which the pixel count below can recognise against
    // the black background.
    CMatrix3dSettings options;
    app->Config()->GetMatrix3d(options);
    options.viewMode = 1;
    options.enableColors = 0;   // plain grey
    options.enableLighting = 0;
    options.colorBackground = 0;
    app->Config()->SetMatrix3d(options);
    // 21 x 21 nodes one unit apart, 10 to 30 deep from west to east.
    const QString path = MatrixPath("deep.mtx");
    // Drawn at the factor 2, the depths of 10 to 30 become 20 to 60, while the area measures only
    // 20 by 20: the surface lies well away from the horizontal plane.
    WriteMatrix(path, 21, 21, [](int c, int) { return 10.0 + c; });
    CTerrainScopeFrame frame(app.get());
    frame.resize(600, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(frame.OpenDocument(path));
    QWidget* button = frame.ToolBar()->widgetForAction(frame.Command(32796));
    ASSERT_NE(button, nullptr);
    // Pressed after the file is open, because the distance has to suit the surface that has been
    // read.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FLOAT_EQ(frame.View()->Camera().pitch, 15.0f);
    EXPECT_FLOAT_EQ(frame.View()->Camera().direction, 90.0f);
    EXPECT_GE(frame.View()->Camera().distance, 2.0f);
    // Grabbing draws a frame with the new camera. The conversion gives every pixel the same
    // layout, so that the colour test need not care about the framebuffer's format.
    const QImage image = frame.View()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    bvtest::SaveScreen(image, QStringLiteral("terrainscope-reset-view"));
    // A pixel counts as surface when all three channels lie between 188 and 194; the margin of 3
    // allows for rounding in the renderer.
    const auto grey = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        return std::abs(qRed(c) - 191) <= 3 && std::abs(qGreen(c) - 191) <= 3 && std::abs(qBlue(c) - 191) <= 3;
    };
    int surface = 0, onEdge = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (grey(x, y)) {
                ++surface;
                // The whole condition is one bool, so a corner pixel, which lies on two edges,
                // still counts once.
                onEdge += x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
            }
    // Without this lower bound an empty picture would pass, since it has no surface pixel on its
    // edges either.
    EXPECT_GT(surface, 500) << "the surface is in the picture";
    EXPECT_EQ(onEdge, 0) << "and nowhere cut off";
}

TEST_F(TerrainScopeTest, MouseTurnsZoomsAndReadsThePosition)
{
    if (!InXServer())
        return RunSelfInXServer();
    CTerrainScopeFrame frame(app.get());
    frame.resize(600, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CTerrainScopeView* view = frame.View();
    // Right-button drag 200 pixels down from pitch 10: held at 89.99; direction is not wrapped.
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(100, 100));
    // A move during a drag has no button of its own, but names the right one among the buttons
    // held. It goes 300 pixels to the right as well as 200 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 300), view->mapToGlobal(QPointF(400, 300)), Qt::NoButton,
                     Qt::RightButton, {});
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(400, 300));
    EXPECT_FLOAT_EQ(view->Camera().pitch, 89.99f);
    // 390 lies beyond a full turn and is kept that way; nothing takes 360 off.
    EXPECT_FLOAT_EQ(view->Camera().direction, 390.0f);
    // Zoom in below the limit: drawn and stored as 0.1.
    view->Camera().distance = 0.15f;
    // 120 is one notch of an ordinary wheel in Qt's units. It takes 0.1 off the distance, from
    // 0.15 to 0.05.
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    // The wheel handler stores the value below the limit. The limit is applied when a frame is
    // drawn, so the grab that follows is needed before 0.1 can be seen.
    EXPECT_NEAR(view->Camera().distance, 0.05f, 1e-6f);
    view->grabFramebuffer();   // one frame
    EXPECT_FLOAT_EQ(view->Camera().distance, 0.1f);
    // Hovering far above the horizon shows no position.
    QMouseEvent hover(QEvent::MouseMove, QPointF(3, 3), view->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(view, &hover);
    // The pane is compared with the view's own text, which shows that the frame passes on what the
    // view reports.
    EXPECT_EQ(frame.CursorPane()->text(), view->CursorText());
}

TEST_F(TerrainScopeTest, PreferencesDisplayPageStoresOnOk)
{
    CTerrainScopeFrame frame(app.get());
    // The first function opens the sheet, the second works on it while it is open and has to close
    // it with accept or reject.
    bvtest::RunDialog([&] { frame.OpenPreferences(CPreferencesSheet::kDisplay); return 1; },
                      [&](QDialog* dialog) {
                          auto* sheet = dynamic_cast<CPreferencesSheet*>(dialog);
                          ASSERT_NE(sheet, nullptr);
                          EXPECT_FALSE(sheet->PointSizeList()->isEnabled());   // wireframe
                          EXPECT_TRUE(sheet->LineWidthList()->isEnabled());
                          sheet->ViewModeList()->setCurrentIndex(2);            // point cloud
                          EXPECT_TRUE(sheet->PointSizeList()->isEnabled());
                          // Both lists count from 0 but the settings from 1: index 2 of the view
                          // modes is stored as 3, and index 4 of the point sizes as 5.
                          sheet->PointSizeList()->setCurrentIndex(4);
                          // The click goes to the left end, onto the box itself; in a widget wider
                          // than its label the middle would miss it.
                          QTest::mouseClick(sheet->ColorsCheck(), Qt::LeftButton, {}, QPoint(6, sheet->ColorsCheck()->height() / 2));
                          sheet->AmplificationEdit()->setText(QStringLiteral("900"));
                          sheet->StepAmplification(-1);   // up: 901
                          sheet->accept();
                      });
    CMatrix3dSettings s;
    app->Config()->GetMatrix3d(s);
    EXPECT_EQ(s.viewMode, 3);
    EXPECT_EQ(s.pointSize, 5);
    EXPECT_EQ(s.enableColors, 0);
    // 901 also lies above the 250 at which the tool bar's step stops: that limit does not apply to
    // the edit field.
    EXPECT_DOUBLE_EQ(s.amplificationFactor, 901.0);   // typed values are kept as they are
    // Reads the file itself, which shows that OK saves to disk at once, with three decimals.
    EXPECT_TRUE(ReadAll(GetConfigFolder() + QStringLiteral("mviewer.xml")).contains("<amplificationFactor>901.000<"));
    EXPECT_DOUBLE_EQ(frame.View()->Options().amplificationFactor, 901.0);   // the view was told
}

TEST_F(TerrainScopeTest, PreferencesLightingShowsAtOnceAndCancelRestores)
{
    CTerrainScopeFrame frame(app.get());
    CTerrainScopeView* view = frame.View();
    bvtest::RunDialog([&] { frame.OpenPreferences(CPreferencesSheet::kLighting); return 1; },
                      [&](QDialog* dialog) {
                          auto* sheet = dynamic_cast<CPreferencesSheet*>(dialog);
                          ASSERT_NE(sheet, nullptr);
                          EXPECT_EQ(sheet->Tabs()->currentIndex(), 1);
                          // Controls start enabled even with lighting off.
                          EXPECT_TRUE(sheet->PitchSlider()->isEnabled());
                          // Turns lighting on. The sliders moved next must reach the view while
                          // the sheet is still open, before OK or Cancel is chosen.
                          QTest::mouseClick(sheet->LightingCheck(), Qt::LeftButton, {}, QPoint(6, sheet->LightingCheck()->height() / 2));
                          sheet->PitchSlider()->setValue(40);
                          sheet->DirectionSlider()->setValue(200);
                          // The pitch is stored under "lightAzimuth", the direction under "lightDirection".
                          EXPECT_EQ(view->Options().lightAzimuth, 40);
                          EXPECT_EQ(view->Options().lightDirection, 200);
                          EXPECT_EQ(view->Options().enableLighting, 1);
                          QTest::mouseClick(sheet->LightingCheck(), Qt::LeftButton, {}, QPoint(6, sheet->LightingCheck()->height() / 2));
                          EXPECT_FALSE(sheet->PitchSlider()->isEnabled());
                          sheet->reject();
                      });
    EXPECT_EQ(view->Options().lightAzimuth, 0);
    EXPECT_EQ(view->Options().lightDirection, 0);
    // SetUp removed the file, so its absence shows that neither the preview nor Cancel has saved
    // anything.
    EXPECT_FALSE(QFile::exists(GetConfigFolder() + QStringLiteral("mviewer.xml")));
}

TEST_F(TerrainScopeTest, PreferencesColorsPageFollowsTheActiveSet)
{
    AddSet(*app->ColorSets(), QStringLiteral("Heights"), {CColorRange{0, 10, RGB(1, 2, 3)}});
    // The matrix last read had two layers; slot 2 keeps a value of an older one.
    const double minima[4] = {-3.2, 1.5, 0.0, 0.0}, maxima[4] = {7.4, 2.0, 8.1, 0.0};
    std::copy(minima, minima + 4, app->layerMin);
    std::copy(maxima, maxima + 4, app->layerMax);
    CTerrainScopeFrame frame(app.get());
    bvtest::RunDialog([&] { frame.OpenPreferences(CPreferencesSheet::kColors); return 1; },
                      [&](QDialog* dialog) {
                          auto* sheet = dynamic_cast<CPreferencesSheet*>(dialog);
                          ASSERT_NE(sheet, nullptr);
                          EXPECT_EQ(sheet->SetsList()->count(), 2);
                          // The two rows are the ranges of "Depths": the set added last does not
                          // become the active one by being added.
                          EXPECT_EQ(sheet->RangesList()->rowCount(), 2);
                          // Row 1 is the second range and column 1 its lower bound, 0.5 shown with
                          // two decimals.
                          EXPECT_EQ(sheet->RangesList()->item(1, 1)->text(), QStringLiteral("0.50"));
                          sheet->SetsList()->setCurrentIndex(1);
                          // QComboBox sends activated() for a choice by the user, not for
                          // setCurrentIndex, so the test sends it itself; the list of ranges
                          // follows that signal.
                          emit sheet->SetsList()->activated(1);
                          EXPECT_EQ(sheet->RangesList()->rowCount(), 1);
                          sheet->RangesList()->selectRow(0);
                          sheet->OnDeleteRanges();
                          EXPECT_EQ(sheet->RangesList()->rowCount(), 0);
                          // "Auto...": the two buttons take the range of every layer slot.
                          bvtest::RunDialog([&] { sheet->OnAutoRanges(); return 1; }, [&](QDialog* automatic) {
                              // The controls carry their numeric ids as object names. findChild
                              // gives null when there is no match, hence the check before they are
                              // used.
                              auto* minimum = automatic->findChild<QLineEdit*>(QStringLiteral("1077"));
                              auto* maximum = automatic->findChild<QLineEdit*>(QStringLiteral("1078"));
                              auto* interval = automatic->findChild<QLineEdit*>(QStringLiteral("1249"));
                              auto* scheme = automatic->findChild<QComboBox*>(QStringLiteral("1015"));
                              ASSERT_TRUE(minimum && maximum && interval && scheme);
                              QTest::mouseClick(automatic->findChild<QPushButton*>(QStringLiteral("1420")), Qt::LeftButton);
                              QTest::mouseClick(automatic->findChild<QPushButton*>(QStringLiteral("1443")), Qt::LeftButton);
                              // The lowest minimum, -3.2, is rounded down to a whole number and
                              // the highest maximum, 8.1, up. That 8.1 stands in slot 2; without
                              // this slot 7.4 would give 8.
                              EXPECT_EQ(minimum->text(), QStringLiteral("-4.000"));
                              EXPECT_EQ(maximum->text(), QStringLiteral("9.000"));
                              interval->setText(QStringLiteral("1"));
                              scheme->setCurrentIndex(1);
                              automatic->accept();
                          });
                          // From -4 to 9 in steps of 1 makes 13 ranges, in a set that had just
                          // been emptied.
                          EXPECT_EQ(sheet->RangesList()->rowCount(), 13);
                          sheet->accept();
                      });
    EXPECT_EQ(app->GetActiveColorSet()->name, QStringLiteral("Heights"));
    // OK wrote the colour sets.
    CColorSets saved;
    // Loaded into a fresh collection, so the checks below see what is on disk and not what the
    // application holds in memory.
    ASSERT_EQ(saved.Load(CTerrainScopeApp::ColorSetsPath()), 0);
    ASSERT_EQ(saved.GetCount(), 2);
    EXPECT_EQ(saved.GetSelected()->name, QStringLiteral("Heights"));
    EXPECT_EQ(saved.GetSelected()->GetRangeCount(), 13);
}

TEST_F(TerrainScopeTest, ProgramShowsTheMatrixNamedOnItsCommandLine)
{
    const QString display = SoftwareGlDisplay();
    // The program runs as a process of its own and needs just the name of a display. Without one
    // the test is skipped, unless the helpers are declared required, when it fails.
    if (display.isEmpty()) {
        if (bvtest::PeersRequired())
            FAIL() << "Xvfb is needed for the OpenGL tests";
        GTEST_SKIP() << "no Xvfb";
    }
    ASSERT_EQ(app->SaveColorSets(), 0);
    ASSERT_EQ(app->Config()->Save(), 0);   // no message about a missing settings file
    const QString path = MatrixPath("seabed.mtx");
    // 5 x 4 nodes make 4 x 3 cells and so 24 triangles, the number looked for in the program's
    // log.
    WriteMatrix(path, 5, 4, [](int c, int r) { return c + r * 0.5; });
    const QString trace = GetTracingFolder() + QStringLiteral("Trace_General.txt");
    // Removed so that lines from an earlier run cannot satisfy the checks on the log.
    QFile::remove(trace);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces whatever platform the test process itself was started with, so that the program
    // opens its window on the display found above.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The path travels as one argument, spaces and all.
    const QString spaced = MatrixPath("sea bed.mtx");
    ASSERT_TRUE(QFile::copy(path, spaced));
    program.start(QStringLiteral(BV_STAGE_DIR "/Program/TerrainScope"), {QStringLiteral("--quit-after"), QStringLiteral("1.5"), spaced});
    // The program should end by itself after the given delay. One that hangs is killed and waited
    // for, so that no process is left behind and its output can still go into the message.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(5000);
        FAIL() << "the program did not end: " << program.readAll().toStdString();
    }
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    const QByteArray log = ReadAll(trace);
    EXPECT_TRUE(log.contains("[3DViewer] Matrix converted to 24 triangles.")) << log.toStdString();
    EXPECT_TRUE(log.contains("[3DViewer] OpenGL Shaders loaded and bound to context.")) << log.toStdString();
    EXPECT_FALSE(log.contains("Failed to load or compile")) << log.toStdString();
}

TEST_F(TerrainScopeTest, CameraIsKeptBetweenRuns)
{
    {
        // The camera is saved when the view is destroyed, so the block has to end before the
        // profile is read.
        CTerrainScopeView view;
        view.Camera() = SCamera{3.5f, 400.0f, -30.0f, 1.0f, 2.0f};
    }
    {
        QSettings profile(QStringLiteral("Tervaloquine"), QStringLiteral("Terrain Viewer"));
        const QByteArray pitch = profile.value(QStringLiteral("Camera/Pitch")).toByteArray();
        // The size is checked first because memcpy takes four bytes whatever the array holds.
        // Copying also avoids reading a float from memory that may not be aligned for one.
        ASSERT_EQ(pitch.size(), 4);   // a 32-bit float
        float value = 0.0f;
        std::memcpy(&value, pitch.constData(), 4);
        EXPECT_FLOAT_EQ(value, -30.0f);
        profile.setValue(QStringLiteral("Camera/Distance"), QByteArray("abc"));   // not 4 bytes: default
    }
    CTerrainScopeView again;
    // The three bytes cost just the distance, which falls back to 2 instead of 3.5; the other
    // values come back as saved, the direction of 400 still unwrapped.
    EXPECT_FLOAT_EQ(again.Camera().distance, 2.0f);
    EXPECT_FLOAT_EQ(again.Camera().direction, 400.0f);
    EXPECT_FLOAT_EQ(again.Camera().pitch, -30.0f);
    EXPECT_FLOAT_EQ(again.Camera().offsetY, 2.0f);
}

TEST_F(TerrainScopeTest, UserToolBarFromCustomizeComesBackAtTheNextStart)
{
    if (!InXServer())
        return RunSelfInXServer();
    // A bar left by an earlier run would be restored into the first frame and could be taken for
    // the one made here.
    QSettings(QStringLiteral("Tervaloquine"), QStringLiteral("Terrain Viewer")).remove(QStringLiteral("Workspace/UserToolBars"));
    QStringList offered;
    {
        // The frame has to be destroyed before the second one is made, which stands for the next
        // start of the program.
        CTerrainScopeFrame frame(app.get());
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QAction* customize = frame.Command(126);
        ASSERT_NE(customize, nullptr);
        EXPECT_NE(frame.ToolBar()->widgetForAction(customize), nullptr);
        bvtest::MakeUserToolBar([&] { QTest::mouseClick(frame.ToolBar()->widgetForAction(customize), Qt::LeftButton); },
                                QStringLiteral("Camera"), {QStringLiteral("32812"), QStringLiteral("57601")}, &offered);
    }
    // Menu items and tool bar commands are offered without their "&" marks and line breaks.
    EXPECT_TRUE(offered.contains(QStringLiteral("Open...")));
    EXPECT_TRUE(offered.contains(QStringLiteral("North Up")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Status Bar")));
    CTerrainScopeFrame again(app.get());
    again.show();
    // The user's bar is found by its id, which serves as its object name; the title is checked
    // separately.
    auto* bar = again.findChild<QToolBar*>(QStringLiteral("59432"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Camera"));
    QStringList ids;
    for (QAction* a : bar->actions())
        if (!a->isSeparator())
            ids << a->objectName();
    // The two commands stand in the reverse of the order in which they were asked for, followed by
    // the Customize command, 126.
    EXPECT_EQ(ids, (QStringList{"57601", "32812", "126"}));
    EXPECT_TRUE(bar->isVisible());
    QSettings(QStringLiteral("Tervaloquine"), QStringLiteral("Terrain Viewer")).remove(QStringLiteral("Workspace/UserToolBars"));
}
