// Map > Download ENC on the real main window: the catalogues of both kinds in the configuration
// folder are listed and searched, the ticked cells come from Python's HTTP server on the loopback
// and open as chart layers (where the archive's exchange set catalogue puts them) that hold what
// the S-57 reader reads from the original cells; a 404 and an archive that names "../" fail only
// their own charts.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/Shapes.h"
#include "enc/ui/DialogDownloadEnc.h"
#include "foundation/HelperFiles.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/readers/FileS57.h"
#include "shell/ShellTestHelpers.h"
#include "shell/dialogs/DialogProgress.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/HttpFolderServer.h"
#include "support/TestSupport.h"

namespace {

// Every shape as its vertex count and attributes, in order.
QStringList ChartShapeSummary(const CLayer& layer)
{
    QStringList out;
    for (unsigned i = 0; i < layer.shapes->GetCount(); ++i) {
        CShape* shape = layer.shapes->GetAt(i);
        QString line = QString::number(shape->GetVertexCount());
        // The attribute collection keeps the position of the walk itself, so GetNext() continues
        // from GetFirst() and two walks over one shape must not be mixed. A shape without
        // attributes gives just its vertex count; one with five vertices and two attributes gives
        // "5 name=value name=value".
        if (CShapeAttributes* attributes = shape->GetAttributes())
            for (CShapeAttribute* a = attributes->GetFirst(); a; a = attributes->GetNext())
                line += QLatin1Char(' ') + a->name + QLatin1Char('=') + a->value;
        out << line;
    }
    return out;
}

// Reads the top-level rows in the order shown; column 0 holds the cell name and column 1 the
// description.
QStringList DownloaderRows(QTreeWidget* list, int column = 0)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(column);
    return rows;
}

} // namespace

TEST(ChartDownloaderInMainWindow, DownloadsTickedCellsAsChartLayers)
{
    const QString cells = bvtest::SharedTestData(QStringLiteral("enc"));
    BV_REQUIRE_SHARED_DATA(cells);
    BV_REQUIRE_PEER("python3");
    // Keeps a proxy set in the environment from taking the requests meant for the loopback server.
    // It has to be set before the first download.
    setenv("no_proxy", "127.0.0.1,localhost", 1);

    // The server's folder: two exchange sets and an archive that reaches out of ENC_ROOT.
    const QString served = bvtest::NewTempFolder(QStringLiteral("enc-served"));
    const QString a = cells + QStringLiteral("/AA400001/");
    const QString b = cells + QStringLiteral("/AA400008/");
    // The first laid out as the public set, its cell found through the catalogue beside it.
    ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/AA400001.zip"),
                                 {{QStringLiteral("ENC_ROOT/CATALOG.031"), a + QStringLiteral("CATALOG.031")},
                                  {QStringLiteral("ENC_ROOT/AA400001.000"), a + QStringLiteral("AA400001.000")}}));
    // This set has no catalogue, so its cell must be found by its folder. It also carries an
    // update file beside the base cell.
    ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/AA400008.zip"),
                                 {{QStringLiteral("ENC_ROOT/AA400008/AA400008.000"), b + QStringLiteral("AA400008.000")},
                                  {QStringLiteral("ENC_ROOT/AA400008/AA400008.001"), b + QStringLiteral("AA400008.001")}}));
    // The first entry is a readable cell, so the chart can fail only because of the second one.
    // Unpacked into the project's Maps folder, "../../evil" would land beside the project folder,
    // which is where the test looks for it afterwards.
    ASSERT_TRUE(bvtest::WriteZip(served + QStringLiteral("/EVIL0001.zip"),
                                 {{QStringLiteral("ENC_ROOT/EVIL0001/EVIL0001.000"), a + QStringLiteral("AA400001.000")},
                                  {QStringLiteral("../../evil"), a + QStringLiteral("CATALOG.031")}}));
    // The server has to live until the downloads are over; a port of 0 means it did not start.
    bvtest::CHttpFolderServer server(served);
    ASSERT_GT(server.Port(), 0);

    const QString config = AppendBackslash(GetConfigFolder());
    ASSERT_TRUE(QDir().mkpath(config));
    // An ASSERT inside a lambda leaves only the lambda, so each call is wrapped to stop the test
    // itself. The file is closed, and its text written out, when f goes out of scope.
    auto writeCatalogue = [&](const char* name, const QString& text) {
        QFile f(config + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    // No archive of this name was put into the served folder, so this chart is the one that gets
    // the 404.
    ASSERT_NO_FATAL_FAILURE(writeCatalogue(
        "IENCU37ProductsCatalog.xml",
        QStringLiteral("<IENCU37ProductCatalog><cell><name>U37TR404</name><river_name>Test River</river_name>"
                       "<from>Mouth</from><to>Town</to><begin>0</begin><end>12</end>"
                       "<s57_file><location>%1</location></s57_file></cell></IENCU37ProductCatalog>\n")
            .arg(server.Url(QStringLiteral("U37TR404.zip")))));
    // The cells are listed in neither name nor description order, and one description starts with
    // a small letter, so the order of the rows can come only from sorting. The three addresses are
    // filled in by a single arg() call, which does not search the inserted text for further
    // markers.
    ASSERT_NO_FATAL_FAILURE(writeCatalogue(
        "ENCProdCat.xml",
        QStringLiteral("<EncProductCatalog>"
                       "<cell><name>AA400008</name><lname>BRAVO TEST CELL WITH UPDATE</lname><zipfile_location>%1</zipfile_location></cell>"
                       "<cell><name>AA400001</name><lname>alpha test cell</lname><zipfile_location>%2</zipfile_location></cell>"
                       "<cell><name>EVIL0001</name><lname>Evil archive</lname><zipfile_location>%3</zipfile_location></cell>"
                       "</EncProductCatalog>\n")
            .arg(server.Url(QStringLiteral("AA400008.zip")), server.Url(QStringLiteral("AA400001.zip")),
                 server.Url(QStringLiteral("EVIL0001.zip")))));

    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    // The slot holds a reference to objects, which is destroyed before the application, so it is
    // emptied again at the end of the test.
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("enc"), QStringLiteral("Charts.bvp"), &project));
    const QString maps = project + QStringLiteral("/Maps/");
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
        CLayers* layers = MapContext().layers;
        ASSERT_NE(layers, nullptr);
        QAction* command = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Download ENC..."));
        ASSERT_NE(command, nullptr);

        // Filled while the dialogs are open and read after they have closed, so both live outside
        // the callback.
        QStringList progressLines;
        bool progressClosed = false;
        bvtest::RunDialog([&] { command->trigger(); return 1; }, [&](QDialog* d) {
            auto* dialog = dynamic_cast<CDialogDownloadEnc*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(),
                      QStringLiteral("Tervaloquine Bathovista - Electronic Navigational Chart Downloader"));
            // One cell from the first catalogue and three from the second.
            EXPECT_EQ(dialog->StatusLabel()->text(), QStringLiteral("S-57 ENC Catalogue(s) parsed, 4 ENC(s) found."));
            QTreeWidget* list = dialog->List();
            // Sorted by description, capitals first.
            EXPECT_EQ(DownloaderRows(list), (QStringList{QStringLiteral("AA400008"), QStringLiteral("EVIL0001"),
                                               QStringLiteral("U37TR404"), QStringLiteral("AA400001")}));
            // The description is put together from the river, the two places and the two
            // distances, with 0 and 12 shown to one decimal. value() gives an empty text when the
            // row is missing, so a short list fails the comparison instead of stopping the
            // program.
            EXPECT_EQ(DownloaderRows(list, 1).value(2), QStringLiteral("Test River Mouth to Town (0.0 - 12.0 miles)"));

            // A lower-case search finds the capitals; clearing it lists all again, unticked.
            list->topLevelItem(0)->setCheckState(0, Qt::Checked);
            QTest::keyClicks(dialog->SearchEdit(), QStringLiteral("bravo"));
            EXPECT_EQ(DownloaderRows(list), QStringList{QStringLiteral("AA400008")});
            dialog->SearchEdit()->clear();
            // The loop below takes four rows by index, so a wrong count has to end the callback
            // here.
            ASSERT_EQ(list->topLevelItemCount(), 4);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked);
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
            }
            ASSERT_TRUE(shelltest::DeliverQueued());
            bvtest::SaveScreen(dialog, QStringLiteral("DialogDownloadEnc"));

            // The progress window: its lines are read and it is closed once Close is offered.
            QTimer watch;
            // Counts the rounds in which Close was found enabled. The lines are read on the fifth,
            // 4 * 50 = 200 ms after the first, which leaves time for the window's own 100 ms round
            // to add its last lines.
            int enabledRounds = 0;
            watch.setInterval(50);
            // The click on Download does not return until the progress window is closed, so the
            // window can be read and closed only from a timer that runs in the meantime.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* progress = dynamic_cast<CDialogProgress*>(w);
                    if (!progress || !progress->isVisible() || !progress->CloseButton()->isEnabled())
                        continue;
                    // The window shows the lines that came with the end at its next 100 ms round.
                    if (++enabledRounds < 5)
                        return;
                    // Stopped before the screen is saved and Close is clicked, so that no further
                    // round can act on the same window.
                    watch.stop();
                    for (int i = 0; i < progress->List()->count(); ++i)
                        progressLines << progress->List()->item(i)->text();
                    bvtest::SaveScreen(progress, QStringLiteral("DialogDownloadEncProgress"));
                    QTest::mouseClick(progress->CloseButton(), Qt::LeftButton);
                    progressClosed = true;
                }
            });
            watch.start();
            QTest::mouseClick(dialog->DownloadButton(), Qt::LeftButton);
            watch.stop();
            // Fails when the click returned without the progress window having been read, in which
            // case the checks of its lines would mean nothing.
            ASSERT_TRUE(progressClosed);
            QTest::mouseClick(dialog->CloseButton(), Qt::LeftButton);
        }, 60000);

        const QString joined = progressLines.join(QLatin1Char('\n'));
        EXPECT_TRUE(joined.contains(QStringLiteral("(HTTP 404"))) << qPrintable(joined);
        // The two failures are counted separately: the missing archive fails in the download, the
        // one with the outside path in the unpacking. That leaves 4 - 1 - 1 = 2 charts to become
        // layers.
        EXPECT_TRUE(joined.contains(QStringLiteral("1 of 4 charts could not be downloaded."))) << qPrintable(joined);
        EXPECT_TRUE(joined.endsWith(QStringLiteral("Decompressing done, 1 charts could not be unpacked."))) << qPrintable(joined);
        EXPECT_FALSE(QFileInfo::exists(maps + QStringLiteral("ENC_ROOT/EVIL0001")));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(project).path() + QStringLiteral("/evil")));

        // The two charts that arrived are layers, in row order, holding what the reader reads:
        // the one without catalogue from its own folder, the other where its catalogue says.
        ASSERT_EQ(layers->GetCount(), 2);
        // These are rows 0 and 3 of the sorted list; the failed charts between them leave no gap
        // in the layers.
        const char* expected[] = {"AA400008", "AA400001"};
        const char* where[] = {"ENC_ROOT/AA400008/AA400008.000", "ENC_ROOT/AA400001.000"};
        for (int i = 0; i < 2; ++i) {
            const QString name = QLatin1String(expected[i]);
            CLayer* layer = layers->GetAt(i);
            EXPECT_EQ(layer->path.toStdString(), (maps + QLatin1String(where[i])).toStdString());
            EXPECT_EQ(layer->format, MAP_S57);
            CLayer original;
            CFileS57 reader;
            // The same reader loads the cell from the test data, so the comparison shows that
            // download and unpacking changed nothing. Both markers in the path are replaced by the
            // one name, as in AA400008/AA400008.000.
            ASSERT_EQ(reader.Load(cells + QStringLiteral("/%1/%1.000").arg(name), &original, true), 0);
            // Guards the comparison, as two empty charts would also be equal.
            EXPECT_GT(original.shapes->GetCount(), 10u);
            const QStringList got = ChartShapeSummary(*layer);
            const QStringList want = ChartShapeSummary(original);
            // The sizes must agree before the loop takes both lists by the same index.
            ASSERT_EQ(got.size(), want.size()) << qPrintable(name);
            for (qsizetype k = 0; k < got.size(); ++k)
                ASSERT_EQ(got[k].toStdString(), want[k].toStdString()) << qPrintable(name) << " shape " << k;
        }
    }
    // The catalogues lie in the shared configuration folder and not in a temporary one, so they
    // are removed to keep other tests from finding them.
    QFile::remove(config + QStringLiteral("IENCU37ProductsCatalog.xml"));
    QFile::remove(config + QStringLiteral("ENCProdCat.xml"));
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}
