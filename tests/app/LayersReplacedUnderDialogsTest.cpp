// The map windows that list layers while a job adds a map of a path they already list (the main
// window's message 1064, as a side-scan mosaic sends it): the listed layer is replaced, and what
// the user does next in the window reaches the layer that is listed now. Run under the memory
// checker as well (test_app_memcheck), where a window that kept the replaced layer reads and
// writes freed memory.
#include <QApplication>
#include <QDockWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

#include "AppSetUp.h"
#include "exchange/ui/DialogExportAscii.h"
#include "geodesy/Cfg.h"
#include "map/ui/DialogDownload.h"
#include "map/ui/DialogSelectDownload.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/DialogLayer.h"
#include "map/ui/DialogLayers.h"
#include "platform/Messages.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "processing/ui/DialogSideScanFiles.h"
#include "project/MapLayerList.h"
#include "shell/ShellTestHelpers.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// A matrix of n x n cells of 2 m from (x, y), every cell the value.
bool WriteReplacedMatrix(const QString& path, double x, double y, float value, std::uint32_t n = 10)
{
    CFileMatrix out;
    if (out.BeginStream(path, n, n, x, y, x + 2.0 * n, y + 2.0 * n) != 0)
        return false;
    const std::vector<float> values(static_cast<std::size_t>(n) * n, value);
    return out.StreamValues(values.data(), values.size()) == 0 && out.EndStream() == 0;
}

QAction* ReplacedCommand(const QList<QAction*>& actions, int id)
{
    for (QAction* a : actions) {
        if (a->menu())
            if (QAction* inner = ReplacedCommand(a->menu()->actions(), id))
                return inner;
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    }
    return nullptr;
}

// What the layer list holds, back to front: "name:opacity%:brightness%:visible" per layer.
QStringList ListedLayers(const CLayers& layers)
{
    QStringList out;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CLayer* l = layers.GetAt(i);
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(l->name)
                   .arg(qRound(l->opacity * 100))
                   .arg(qRound(l->brightness * 100))
                   .arg(l->visible ? 1 : 0);
    }
    return out;
}

QStringList ListRows(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

struct CReplacementApp {
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    QString folder;
    QString one, two;
    CLayers* layers = nullptr;
    HWND host = nullptr;

    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("replaced"), QStringLiteral("Scan.bvp"), &folder));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
        layers = MapContext().layers;
        ASSERT_NE(layers, nullptr);
        one = folder + QStringLiteral("/SideScan/one.mtx");
        two = folder + QStringLiteral("/SideScan/two.mtx");
        ASSERT_TRUE(WriteReplacedMatrix(one, 500000, 5700000, 0.25f));
        ASSERT_TRUE(WriteReplacedMatrix(two, 500030, 5700000, 0.75f));
        ASSERT_TRUE(layers->AddFile(one, LAYER_SIDESCAN, MAP_MATRIX));
        ASSERT_TRUE(layers->AddFile(two, LAYER_SIDESCAN, MAP_MATRIX));
        host = RegisterMessageWindow(frame.get());
    }
    ~CReplacementApp()
    {
        frame.reset();
        CWiring::UnplugAll(app, objects);
    }

    // A job's request to add the map at path, posted to the main window; true once the layer of
    // that path is a new one, drawn last (the replaced one deleted).
    bool Replace(const QString& path, int kind = LAYER_SIDESCAN)
    {
        const CLayer* before = layers->Find(path);
        auto* request = new SAddLayerRequest;
        request->kind = kind;
        request->format = MAP_MATRIX;
        request->path = path;
        if (!PostMessageW(host, WM_USER, 1064, reinterpret_cast<LPARAM>(request)))
            return false;
        return bvtest::PumpUntil([&] {
            const CLayer* now = layers->Find(path);
            return now && now != before && layers->GetAt(layers->GetCount() - 1) == now;
        }, 10000);
    }
};

void ClickReplaced(QWidget* in, const char* name)
{
    auto* button = in->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Drawing Order (Tools menu), one.mtx selected; a job adds one.mtx again. Layer Properties then
// shows and changes the listed layer; its Change Layer Order opens a second Drawing Order, while
// which the job adds one.mtx once more; the properties' sliders still reach the listed layer.
TEST(LayersReplacedUnderDialogs, DrawingOrderAndLayerProperties)
{
    CReplacementApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    QAction* order = ReplacedCommand(s.frame->menuBar()->actions(), ID_DRAWING_ORDER);
    ASSERT_NE(order, nullptr);
    s.frame->UpdateCommandUI();
    ASSERT_TRUE(order->isEnabled());
    QStringList rowsAfterProperties;
    bool reached = false;
    bvtest::RunDialog([&] { order->trigger(); return 1; }, [&](QDialog* modal) {
        auto* dialog = dynamic_cast<CDialogLayers*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTreeWidget* list = dialog->LayerList();
        ASSERT_EQ(ListRows(list), (QStringList{QStringLiteral("two.mtx"), QStringLiteral("one.mtx")}));
        list->setCurrentItem(list->topLevelItem(1));
        ASSERT_TRUE(s.Replace(s.one));

        bvtest::RunDialog([&] { ClickReplaced(dialog, "1365"); return 1; }, [&](QDialog* propertiesModal) {
            auto* properties = dynamic_cast<CDialogLayer*>(propertiesModal);
            ASSERT_NE(properties, nullptr);
            EXPECT_EQ(properties->PropertyGrid()->topLevelItem(0)->child(0)->text(1), QStringLiteral("one.mtx"));
            properties->OpacitySlider()->setValue(40);
            EXPECT_EQ(properties->OpacityText()->text(), QStringLiteral("40 %"));

            // The order from the properties: while that window is open the map comes again.
            bvtest::RunDialog([&] { ClickReplaced(properties, "1420"); return 1; }, [&](QDialog* nested) {
                ASSERT_NE(dynamic_cast<CDialogLayers*>(nested), nullptr);
                ASSERT_TRUE(s.Replace(s.one));
                ClickReplaced(nested, "1");
            });
            properties->BrightnessSlider()->setValue(60);
            EXPECT_EQ(properties->BrightnessText()->text(), QStringLiteral("60 %"));
            reached = true;
            ClickReplaced(properties, "1");
        });
        rowsAfterProperties = ListRows(list);
        ClickReplaced(dialog, "1");
    });
    EXPECT_TRUE(reached);
    // The replacement is drawn last (front-most, first in the window). The second one came with a
    // fresh layer; the slider moved after it gave that layer both sliders' values.
    EXPECT_EQ(rowsAfterProperties, (QStringList{QStringLiteral("one.mtx"), QStringLiteral("two.mtx")}));
    EXPECT_EQ(ListedLayers(*s.layers), (QStringList{QStringLiteral("two.mtx:100:50:1"), QStringLiteral("one.mtx:40:60:1")}))
        << ListedLayers(*s.layers).join(QLatin1Char(' ')).toStdString();
}

// The side-scan file manager (project explorer, Side Scan, Manage): one.mtx replaced, then its check
// box and Toggle Visibility; both replaced while the cell size of Mosaic Files is asked, the merge
// made of the listed layers; both replaced while Remove asks, then removed.
TEST(LayersReplacedUnderDialogs, SideScanFileManager)
{
    CReplacementApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    QDockWidget* pane = s.frame->Pane(157);
    auto* explorer = pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    ASSERT_NE(explorer, nullptr);
    explorer->FillTree();
    QTreeWidgetItem* group = explorer->GroupNode(CViewProject::kSideScan);
    ASSERT_NE(group, nullptr);
    explorer->Tree()->setCurrentItem(group);
    std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(group));
    ASSERT_NE(menu, nullptr);
    QAction* manage = ReplacedCommand(menu->actions(), ID_EXPLORER_MANAGE);
    ASSERT_NE(manage, nullptr);

    QStringList afterToggle, afterMosaic;
    QString combined;
    int rowsLeft = -1;
    bvtest::RunDialog([&] { manage->trigger(); return 1; }, [&](QDialog* modal) {
        auto* dialog = dynamic_cast<CDialogSideScanFiles*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTreeWidget* list = dialog->List();
        ASSERT_EQ(ListRows(list), (QStringList{QStringLiteral("one.mtx"), QStringLiteral("two.mtx")}));
        list->topLevelItem(0)->setSelected(true);
        ASSERT_TRUE(s.Replace(s.one));
        // The check box off, then Toggle Visibility of the selected entry: off and on again.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(s.layers->Find(s.one)->visible);
        list->topLevelItem(0)->setSelected(true);
        dialog->Action(CDialogSideScanFiles::ID_TOGGLE)->setEnabled(true);
        dialog->Action(CDialogSideScanFiles::ID_TOGGLE)->trigger();
        afterToggle = ListedLayers(*s.layers);

        // Mosaic Files on both; both maps come again while the cell size is asked, one.mtx with
        // new values.
        list->selectAll();
        bvtest::RunDialog([&] { dialog->Action(CDialogSideScanFiles::ID_MOSAIC)->trigger(); return 1; }, [&](QDialog* ask) {
            auto* input = dynamic_cast<QInputDialog*>(ask);
            ASSERT_NE(input, nullptr);
            ASSERT_TRUE(WriteReplacedMatrix(s.one, 500000, 5700000, 0.5f));
            ASSERT_TRUE(s.Replace(s.one));
            ASSERT_TRUE(s.Replace(s.two));
            input->setDoubleValue(4.0);
            input->accept();
        });
        combined = dialog->combinedPath;
        afterMosaic = ListedLayers(*s.layers);

        // Remove both after Yes; both come again while the question is open.
        dialog->Action(CDialogSideScanFiles::ID_SELECT_ALL)->trigger();
        ASSERT_EQ(list->selectedItems().size(), 2);
        bvtest::RunDialog([&] { dialog->Action(CDialogSideScanFiles::ID_REMOVE)->trigger(); return 1; }, [&](QDialog* ask) {
            auto* box = dynamic_cast<QMessageBox*>(ask);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(s.Replace(s.two));
            ASSERT_TRUE(s.Replace(s.one));
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        rowsLeft = list->topLevelItemCount();
        ClickReplaced(dialog, "1");
    });
    EXPECT_EQ(afterToggle, (QStringList{QStringLiteral("two.mtx:100:50:1"), QStringLiteral("one.mtx:100:50:1")}))
        << afterToggle.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(afterMosaic, (QStringList{QStringLiteral("one.mtx:100:50:1"), QStringLiteral("two.mtx:100:50:1")}))
        << afterMosaic.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(rowsLeft, 0);
    EXPECT_EQ(s.layers->GetCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(s.one));
    EXPECT_TRUE(QFileInfo::exists(s.two));
    // The merge covers both at 4 m, each cell the value of the map listed at the merge.
    ASSERT_FALSE(combined.isEmpty());
    CLayers merged;
    ASSERT_TRUE(merged.AddFile(combined, LAYER_SIDESCAN, MAP_MATRIX));
    const auto* grid = dynamic_cast<const CGrid*>(merged.GetAt(0)->grid);
    ASSERT_NE(grid, nullptr);
    EXPECT_DOUBLE_EQ(grid->GetCellSize(), 4.0);
    EXPECT_NEAR(grid->GetValue(500004, 5700004), 0.5, 1e-6);
    EXPECT_NEAR(grid->GetValue(500044, 5700004), 0.75, 1e-6);
}

// Download Map (File menu), Calculate...: the area of a map layer, one.mtx; a job adds one.mtx
// again, the file now covering another place, while the area window is open. OK takes the area of
// the layer listed then.
TEST(LayersReplacedUnderDialogs, DownloadAreaOfALayer)
{
    CReplacementApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    QAction* download = ReplacedCommand(s.frame->menuBar()->actions(), ID_DOWNLOAD_MAP);
    ASSERT_NE(download, nullptr);
    s.frame->UpdateCommandUI();
    ASSERT_TRUE(download->isEnabled());
    double area[4] = {0, 0, 0, 0};
    bvtest::RunDialog([&] { download->trigger(); return 1; }, [&](QDialog* modal) {
        auto* dialog = dynamic_cast<CDialogDownload*>(modal);
        ASSERT_NE(dialog, nullptr);
        bvtest::RunDialog([&] { ClickReplaced(dialog, "1142"); return 1; }, [&](QDialog* select) {
            auto* chooser = dynamic_cast<CDialogSelectDownload*>(select);
            ASSERT_NE(chooser, nullptr);
            QTest::mouseClick(chooser->ModeButton(7), Qt::LeftButton);
            chooser->LayerList()->setCurrentIndex(chooser->LayerList()->findText(QStringLiteral("one.mtx")));
            ASSERT_EQ(chooser->LayerList()->currentText(), QStringLiteral("one.mtx"));
            ASSERT_TRUE(WriteReplacedMatrix(s.one, 510000, 5710000, 0.25f));
            ASSERT_TRUE(s.Replace(s.one));
            ClickReplaced(chooser, "1");
        });
        area[0] = dialog->minLon;
        area[1] = dialog->minLat;
        area[2] = dialog->maxLon;
        area[3] = dialog->maxLat;
        ClickReplaced(dialog, "2");
    });
    // The corners of the file as it is now, in WGS84 (the first latitude is the southern one).
    CLayers now;
    ASSERT_TRUE(now.AddFile(s.one, LAYER_SIDESCAN, MAP_MATRIX));
    const CLayer* layer = now.GetAt(0);
    double expected[4] = {0, 0, 0, 0};
    ASSERT_EQ(s.app.cfg->MapToWGS84(layer->minY, layer->minX, expected[1], expected[0]), 0);
    ASSERT_EQ(s.app.cfg->MapToWGS84(layer->maxY, layer->maxX, expected[3], expected[2]), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(area[i], expected[i], 1e-9) << i;
}

// Export ASCII with the matrix one.mtx chosen; a job adds one.mtx again, the file now of 2 x 2
// cells of 1.5, while the window is open. The export writes the matrix listed then, every node.
TEST(LayersReplacedUnderDialogs, ExportAsciiOfAMatrix)
{
    CReplacementApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    const QString matrix = s.folder + QStringLiteral("/Matrices/depth.mtx");
    ASSERT_TRUE(WriteReplacedMatrix(matrix, 500000, 5700000, 4.0f));
    ASSERT_TRUE(s.layers->AddFile(matrix, LAYER_MATRIX, MAP_MATRIX));
    const QString output = s.folder + QStringLiteral("/Exports/depth.txt");
    bool exported = false;
    bvtest::RunDialog([&] { return s.app.RunDialog(QStringLiteral("CDialogExportAscii"), s.frame.get(), QStringLiteral("Export ASCII")); },
                      [&](QDialog* modal) {
        auto* dialog = dynamic_cast<CDialogExportAscii*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* data = dialog->findChild<QComboBox*>(QString::number(CDialogExportAscii::IDC_DATA));
        ASSERT_NE(data, nullptr);
        data->setCurrentIndex(data->findText(QStringLiteral("depth.mtx")));
        ASSERT_EQ(data->currentText(), QStringLiteral("depth.mtx"));
        dialog->findChild<QLineEdit*>(QString::number(CDialogExportAscii::IDC_OUTPUT))->setText(output);
        dialog->findChild<QLineEdit*>(QString::number(CDialogExportAscii::IDC_FIELDS))->setText(QStringLiteral("Easting,Northing,Z-Value"));
        dialog->findChild<QCheckBox*>(QString::number(CDialogExportAscii::IDC_HEADER))->setChecked(false);
        ASSERT_TRUE(WriteReplacedMatrix(matrix, 501000, 5701000, 1.5f, 2));
        ASSERT_TRUE(s.Replace(matrix, LAYER_MATRIX));
        shelltest::CBoxAnswerer ok(QMessageBox::Ok);
        exported = dialog->Export();
        EXPECT_EQ(ok.texts, QStringList()) << ok.texts.join(QLatin1Char('|')).toStdString();
        ClickReplaced(dialog, "IDCANCEL");
    });
    EXPECT_TRUE(exported);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("501000.000,5701000.000,1.500\r\n501002.000,5701000.000,1.500\r\n"
                                         "501000.000,5701002.000,1.500\r\n501002.000,5701002.000,1.500\r\n"));
}

// The project explorer's Remove Data of side-scan image one.mtx and Unload Matrix of matrix
// a.mtx: while each question is open a job adds the chosen map again (its layer replaced and
// moved to the end of the list). Yes removes the chosen map, and only it: the other mosaic's
// files stay on disk, the other matrix stays loaded.
TEST(LayersReplacedUnderDialogs, ExplorerRemoveAsked)
{
    CReplacementApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    const QString a = s.folder + QStringLiteral("/Matrices/a.mtx");
    const QString b = s.folder + QStringLiteral("/Matrices/b.mtx");
    ASSERT_TRUE(WriteReplacedMatrix(a, 500000, 5700000, 4.0f));
    ASSERT_TRUE(WriteReplacedMatrix(b, 500030, 5700000, 5.0f));
    ASSERT_TRUE(s.layers->AddFile(a, LAYER_MATRIX, MAP_MATRIX));
    ASSERT_TRUE(s.layers->AddFile(b, LAYER_MATRIX, MAP_MATRIX));
    // A mosaic's recording beside it goes with it.
    const QString recordingOne = s.folder + QStringLiteral("/SideScan/one.bvs");
    const QString recordingTwo = s.folder + QStringLiteral("/SideScan/two.bvs");
    for (const QString& path : {recordingOne, recordingTwo}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("recording"), 9);
    }
    QDockWidget* pane = s.frame->Pane(157);
    auto* explorer = pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    ASSERT_NE(explorer, nullptr);

    // Remove (the leaf of that name in the group), the map of path added again while Yes/No is up.
    QStringList asked;
    auto removeAsked = [&](int group, const QString& name, const QString& path) {
        explorer->FillTree();
        QTreeWidgetItem* node = explorer->GroupNode(group);
        ASSERT_NE(node, nullptr);
        QTreeWidgetItem* leaf = nullptr;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == name)
                leaf = node->child(i);
        ASSERT_NE(leaf, nullptr) << name.toStdString();
        explorer->Tree()->setCurrentItem(leaf);
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(leaf));
        ASSERT_NE(menu, nullptr);
        QAction* remove = ReplacedCommand(menu->actions(), ID_EXPLORER_REMOVE);
        ASSERT_NE(remove, nullptr);
        bvtest::RunDialog([&] { remove->trigger(); return 1; }, [&](QDialog* ask) {
            auto* box = dynamic_cast<QMessageBox*>(ask);
            ASSERT_NE(box, nullptr);
            asked << box->text();
            ASSERT_TRUE(s.Replace(path, group == CViewProject::kSideScan ? LAYER_SIDESCAN : LAYER_MATRIX));
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
    };
    ASSERT_NO_FATAL_FAILURE(removeAsked(CViewProject::kSideScan, QStringLiteral("one.mtx"), s.one));
    ASSERT_NO_FATAL_FAILURE(removeAsked(CViewProject::kMatrices, QStringLiteral("a.mtx"), a));

    EXPECT_EQ(asked, (QStringList{QStringLiteral("Are you sure you want to delete the selected side scan image from the project "
                                                 "and disk ? This operation can not be undone."),
                                  QStringLiteral("Are you sure you want to remove the selected matrix from the project ?")}));
    EXPECT_EQ(ListedLayers(*s.layers), (QStringList{QStringLiteral("two.mtx:100:50:1"), QStringLiteral("b.mtx:100:50:1")}))
        << ListedLayers(*s.layers).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(s.one));
    EXPECT_FALSE(QFileInfo::exists(recordingOne));
    EXPECT_TRUE(QFileInfo::exists(s.two));
    EXPECT_TRUE(QFileInfo::exists(recordingTwo));
    // Unloading keeps the files.
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    // The explorer lists what is loaded.
    QStringList listed;
    for (int group : {CViewProject::kSideScan, CViewProject::kMatrices})
        for (int i = 0; i < explorer->GroupNode(group)->childCount(); ++i)
            listed << explorer->GroupNode(group)->child(i)->text(0);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("two.mtx"), QStringLiteral("b.mtx")}))
        << listed.join(QLatin1Char(' ')).toStdString();
}

// The project explorer's Remove All Data of the side-scan images, then Remove All Matrices: while
// each question is open a job adds one map of the group again (its layer replaced and moved to
// the end of the list) and a new one (a mosaic finished meanwhile). Yes removes the maps the
// question was about, a side-scan image's files with it; the new map stays loaded, its files on
// disk, and the surveyor is told so.
TEST(LayersReplacedUnderDialogs, ExplorerRemoveAllAsked)
{
    CReplacementApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    const QString three = s.folder + QStringLiteral("/SideScan/three.mtx");
    const QString a = s.folder + QStringLiteral("/Matrices/a.mtx");
    const QString b = s.folder + QStringLiteral("/Matrices/b.mtx");
    const QString c = s.folder + QStringLiteral("/Matrices/c.mtx");
    ASSERT_TRUE(WriteReplacedMatrix(three, 500060, 5700000, 0.5f));
    ASSERT_TRUE(WriteReplacedMatrix(a, 500000, 5700000, 4.0f));
    ASSERT_TRUE(WriteReplacedMatrix(b, 500030, 5700000, 5.0f));
    ASSERT_TRUE(WriteReplacedMatrix(c, 500060, 5700000, 6.0f));
    ASSERT_TRUE(s.layers->AddFile(a, LAYER_MATRIX, MAP_MATRIX));
    ASSERT_TRUE(s.layers->AddFile(b, LAYER_MATRIX, MAP_MATRIX));
    std::map<QString, QByteArray> bytes;
    for (const QString& path : {three, a, b, c}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes[path] = f.readAll();
    }
    // A mosaic's recording beside it goes with it.
    for (const char* name : {"one.bvs", "two.bvs", "three.bvs"}) {
        QFile f(s.folder + QStringLiteral("/SideScan/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("recording"), 9);
    }
    QDockWidget* pane = s.frame->Pane(157);
    auto* explorer = pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    ASSERT_NE(explorer, nullptr);

    QStringList told;
    auto removeAll = [&](int group, const QString& again, const QString& added, int kind) {
        explorer->FillTree();
        QTreeWidgetItem* node = explorer->GroupNode(group);
        ASSERT_NE(node, nullptr);
        explorer->Tree()->setCurrentItem(node);
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(node));
        ASSERT_NE(menu, nullptr);
        QAction* command = ReplacedCommand(menu->actions(), ID_EXPLORER_REMOVE_ALL);
        ASSERT_NE(command, nullptr);
        shelltest::CUnderTheBoxes boxes({{[&](QWidget*) {
            ASSERT_TRUE(s.Replace(again, kind));
            ASSERT_TRUE(s.Replace(added, kind));
        }, nullptr}});
        command->trigger();
        told << boxes.texts;
    };
    ASSERT_NO_FATAL_FAILURE(removeAll(CViewProject::kSideScan, s.one, three, LAYER_SIDESCAN));
    ASSERT_NO_FATAL_FAILURE(removeAll(CViewProject::kMatrices, a, c, LAYER_MATRIX));

    EXPECT_EQ(told, (QStringList{QStringLiteral("Are you sure you want to delete all side scan images from the project and "
                                                "disk ? This operation can not be undone."),
                                 QStringLiteral("The side scan image [%1] was not deleted: it came into the project while the "
                                                "question was open.").arg(three),
                                 QStringLiteral("Are you sure you want to delete all matrices from the project ?"),
                                 QStringLiteral("The matrix [%1] was not removed: it came into the project while the question "
                                                "was open.").arg(c)}));
    EXPECT_EQ(ListedLayers(*s.layers), (QStringList{QStringLiteral("three.mtx:100:50:1"), QStringLiteral("c.mtx:100:50:1")}))
        << ListedLayers(*s.layers).join(QLatin1Char(' ')).toStdString();
    // The side-scan images asked about are gone from disk with their recordings; the new one is
    // there whole. Unloading keeps the matrices' files.
    EXPECT_EQ(QDir(s.folder + QStringLiteral("/SideScan")).entryList(QDir::Files),
              (QStringList{QStringLiteral("three.bvs"), QStringLiteral("three.mtx")}));
    for (const auto& [path, content] : bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        EXPECT_EQ(f.readAll(), content) << qPrintable(path);
    }
    QStringList listed;
    for (int group : {CViewProject::kSideScan, CViewProject::kMatrices})
        for (int i = 0; i < explorer->GroupNode(group)->childCount(); ++i)
            listed << explorer->GroupNode(group)->child(i)->text(0);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("three.mtx"), QStringLiteral("c.mtx")}))
        << listed.join(QLatin1Char(' ')).toStdString();
}
