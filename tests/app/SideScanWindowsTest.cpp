// The side-scan windows as a user reaches them from the project explorer: the import wizard (its
// format and file pages, the settings it keeps, the jobs it writes), the waterfall picture worked
// out pixel by pixel, the file manager of the side-scan layers and the palette options, and a
// public XTF recording imported through the wizard and shown in the waterfall and on the chart.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "echogram/SideScanFile.h"
#include "echogram/ui/Waterfall.h"
#include "formats/SideScanReaders.h"
#include "foundation/HelperFiles.h"
#include "map/ChartView.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "processing/ThreadSideScan.h"
#include "processing/ui/DialogSideScanFiles.h"
#include "processing/ui/PropSheetSideScan.h"
#include "project/Areas.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/preferences/PropertySheetPreferences.h"
#include "shell/mainframe/SurveyDoc.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

QSettings SideScanWizardProfile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("Bathovista"));
}

void StoreSideScanProfile(const QList<QPair<QString, QVariant>>& values)
{
    QSettings profile = SideScanWizardProfile();
    profile.remove(QStringLiteral("Preferences/ImportSideScanData"));
    for (const auto& [key, value] : values)
        profile.setValue(QStringLiteral("Preferences/ImportSideScanData/") + key, value);
    profile.sync();
}

// A matrix of 10 x 10 cells of 'size' metres from (x, y), every cell the value.
QString WriteSideScanMatrix(const QString& path, double x, double y, double size, float value)
{
    CFileMatrix out;
    if (out.BeginStream(path, 10, 10, x, y, x + 10 * size, y + 10 * size) != 0)
        return QString();
    const std::vector<float> values(100, value);
    if (out.StreamValues(values.data(), values.size()) != 0 || out.EndStream() != 0)
        return QString();
    return path;
}

// The program with a new project on a UTM grid and the main window on screen.
struct SideScanApp {
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    CSurveyView* view = nullptr;
    QString project;

    void Start(std::int32_t grid = 32631)
    {
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        CCoordSys map;
        ASSERT_EQ(app.cfg->LoadGrid(grid, map), 0);
        app.cfg->SetMapCoordSys(map);
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("sidescan_ui"), QStringLiteral("Scan.bvp"), &project));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
    }
    // The main window goes before the program's parts it shows.
    ~SideScanApp()
    {
        frame.reset();
        CWiring::UnplugAll(app, objects);
    }

    // The explorer, its tree rebuilt (nodes taken before are gone).
    CViewProject* Explorer(bool refill = true)
    {
        QDockWidget* pane = frame->Pane(157);
        auto* explorer = pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
        if (explorer && refill)
            explorer->FillTree();
        return explorer;
    }

    // Chooses the command in the explorer's menu of the node; drive runs inside the modal window
    // that opens, which is closed afterwards when drive left it open. The window's class name.
    QString Run(QTreeWidgetItem* node, int command, const std::function<void(QWidget*)>& drive)
    {
        CViewProject* explorer = Explorer(false);
        if (!explorer || !node)
            return QStringLiteral("no explorer node");
        explorer->Tree()->setCurrentItem(node);
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(node));
        QAction* chosen = nullptr;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->data().toInt() == command)
                chosen = a;
        if (!chosen)
            return QStringLiteral("no command");
        QString opened;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            opened = modal->objectName();
            drive(modal);
            if (modal->isVisible())
                modal->close();
        });
        chosen->trigger();
        return opened;
    }
    QString RunOnGroup(int command, const std::function<void(QWidget*)>& drive)
    {
        CViewProject* explorer = Explorer();
        return Run(explorer ? explorer->GroupNode(CViewProject::kSideScan) : nullptr, command, drive);
    }
};

void ClickNamed(QWidget* in, const char* name)
{
    auto* button = in->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

QString PageName(QWizard* wizard)
{
    return wizard->currentPage() ? wizard->currentPage()->objectName() : QString();
}

QStringList ListedNames(QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

QString JobText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

// With nothing stored the format page offers the Humminbird format and the options page the
// median filter; the XTF file list takes A.XTF and b.xtf but not c.xtf.bak; Next refuses an
// unchecked list; stepping back to the file page reloads the stored settings (a changed
// absorption is lost); "Auto" writes a cell size of 0 into the job although 2 m was stored.
TEST(SideScanWizard, PagesSettingsAndJobs)
{
    SideScanApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    const QString sources = bvtest::NewTempFolder(QStringLiteral("sidescan_sources"));
    for (const char* name : {"A.XTF", "b.xtf", "c.xtf.bak", "d.dat", "xtf"}) {
        QFile f(sources + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
    }
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("sidescan_jobs"));
    for (const char* name : {"Port", "Basin"}) {
        CArea* area = ProjectLists().areas->AddNew();
        area->name = QString::fromLatin1(name);
        area->AddVertex(500000, 5700000);
        area->AddVertex(500100, 5700000);
        area->AddVertex(500100, 5700100);
    }

    // Nothing stored: Humminbird and the median filter.
    StoreSideScanProfile({{QStringLiteral("Folder"), sources}});
    QString opened = s.RunOnGroup(ID_IMPORT_SIDESCAN_WIZARD, [&](QWidget* modal) {
        auto* wizard = dynamic_cast<CPropSheetSideScan*>(modal);
        ASSERT_NE(wizard, nullptr);
        auto* format = wizard->currentPage()->findChild<QComboBox*>(QStringLiteral("1012"));
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->currentData().toInt(), 9);
        EXPECT_TRUE(wizard->currentPage()->findChild<QLabel*>(QStringLiteral("1583"))->text().contains(QStringLiteral("Humminbird")));
        ClickNamed(wizard, "ID_WIZNEXT");
        auto* list = wizard->currentPage()->findChild<QTreeWidget*>(QStringLiteral("1452"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ListedNames(list), QStringList{QStringLiteral("d.dat")});
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        ClickNamed(wizard, "ID_WIZNEXT");
        ASSERT_EQ(PageName(wizard), QStringLiteral("CPropPageSideScan3"));
        EXPECT_EQ(wizard->currentPage()->findChild<QComboBox*>(QStringLiteral("1015"))->currentText(), QStringLiteral("Smoothing Median"));
        EXPECT_EQ(wizard->currentPage()->findChild<QComboBox*>(QStringLiteral("1017"))->currentText(), QStringLiteral("Auto"));
        EXPECT_EQ(wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("1683"))->text(), QStringLiteral("1500.00"));
    });
    EXPECT_EQ(opened, QStringLiteral("CPropSheetSideScan"));

    // XTF with a stored cell size of 2 m and absorption 0.25.
    StoreSideScanProfile({{QStringLiteral("Folder"), sources},
                          {QStringLiteral("Format"), 2},
                          {QStringLiteral("MatrixCellSize"), 2.0},
                          {QStringLiteral("GainAtt"), 0.25}});
    QStringList written;
    opened = s.RunOnGroup(ID_IMPORT_SIDESCAN_WIZARD, [&](QWidget* modal) {
        auto* wizard = dynamic_cast<CPropSheetSideScan*>(modal);
        ASSERT_NE(wizard, nullptr);
        wizard->jobFolder = jobs;
        EXPECT_EQ(wizard->currentPage()->findChild<QComboBox*>(QStringLiteral("1012"))->currentData().toInt(), 2);
        ClickNamed(wizard, "ID_WIZNEXT");
        auto* list = wizard->currentPage()->findChild<QTreeWidget*>(QStringLiteral("1452"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ListedNames(list), (QStringList{QStringLiteral("A.XTF"), QStringLiteral("b.xtf")}));
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("3 KB"));
        ClickNamed(wizard, "ID_WIZNEXT");
        EXPECT_EQ(PageName(wizard), QStringLiteral("CPropPageSideScan2")) << "Next with nothing checked";
        ClickNamed(wizard->currentPage(), "1332");   // Select All
        ClickNamed(wizard, "ID_WIZNEXT");
        ClickNamed(wizard, "ID_WIZNEXT");
        ASSERT_EQ(PageName(wizard), QStringLiteral("CPropPageSideScan4"));
        auto* absorption = wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("1738"));
        EXPECT_EQ(absorption->text(), QStringLiteral("0.250"));
        absorption->setText(QStringLiteral("0.900"));
        ClickNamed(wizard, "ID_WIZBACK");
        EXPECT_DOUBLE_EQ(wizard->GainATT, 0.9);
        ClickNamed(wizard, "ID_WIZBACK");
        ASSERT_EQ(PageName(wizard), QStringLiteral("CPropPageSideScan2"));
        EXPECT_DOUBLE_EQ(wizard->GainATT, 0.25) << "the file page reloads the stored settings";
        EXPECT_DOUBLE_EQ(wizard->MatrixCellSize, 2.0);
        ClickNamed(wizard->currentPage(), "1174");   // Select None
        wizard->currentPage()->findChild<QTreeWidget*>(QStringLiteral("1452"))->topLevelItem(1)->setCheckState(0, Qt::Checked);
        ClickNamed(wizard, "ID_WIZNEXT");
        ASSERT_EQ(PageName(wizard), QStringLiteral("CPropPageSideScan3"));
        // Both boundaries picked for clipping; the hardware settings open the Preferences on their
        // side-scan page.
        QTimer::singleShot(0, [] {
            auto* picker = dynamic_cast<CDialogSelectBoundaries*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            for (int i = 0; i < picker->List()->count(); ++i)
                picker->List()->item(i)->setCheckState(Qt::Checked);
            ClickNamed(picker, "IDOK");
        });
        ClickNamed(wizard->currentPage(), "1126");
        EXPECT_EQ(wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("1125"))->text(), QStringLiteral("Port;Basin;"));
        int tab = -1;
        QTimer::singleShot(0, [&tab] {
            auto* sheet = dynamic_cast<CPropertySheetPreferences*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            tab = sheet->Tabs()->currentIndex();
            sheet->reject();
        });
        ClickNamed(wizard->currentPage(), "1735");
        EXPECT_EQ(tab, CPropertySheetPreferences::SideScan);
        for (int i = 0; i < 3; ++i)
            ClickNamed(wizard, "ID_WIZNEXT");
        ASSERT_EQ(PageName(wizard), QStringLiteral("CPropPageSideScan9"));
        ClickNamed(wizard, "ID_WIZFINISH");
        EXPECT_FALSE(wizard->isVisible());
        written = wizard->writtenJobs;
    });
    EXPECT_EQ(opened, QStringLiteral("CPropSheetSideScan"));
    ASSERT_EQ(written.size(), 1);
    const QString text = JobText(written.front());
    EXPECT_TRUE(text.contains(QStringLiteral("MatrixCellSize=0.000"))) << qPrintable(text);
    SSideScanJob job;
    ASSERT_TRUE(ReadSideScanJobFile(written.front(), job));
    EXPECT_EQ(QFileInfo(job.fileName).fileName(), QStringLiteral("b.xtf"));
    EXPECT_EQ(job.format, 2);
    EXPECT_EQ(job.filterType, 6);
    EXPECT_DOUBLE_EQ(job.gainATT, 0.25);
    EXPECT_EQ(job.clipping, QStringLiteral("Port;Basin;"));
    EXPECT_EQ(QDir::cleanPath(job.folder), QDir::cleanPath(s.project + QStringLiteral("/SideScan")));
    EXPECT_EQ(job.unitsH, 9001);
    EXPECT_EQ(SideScanWizardProfile().value(QStringLiteral("Preferences/ImportSideScanData/MatrixCellSize")).toDouble(), 0.0);
    ASSERT_NE(s.app.GetDocument(), nullptr);
    EXPECT_TRUE(s.app.GetDocument()->IsModified());
}

namespace {

// A ping of n samples, sample i = value(i).
CSideScanPing WaterfallPing(std::uint16_t channel, float range, int n, const std::function<int(int)>& value)
{
    std::vector<std::uint16_t> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        samples[static_cast<size_t>(i)] = static_cast<std::uint16_t>(value(i));
    return CSideScanPing(SSideScanNav(), channel, range, samples);
}

QRgb PaletteColour(const CHeatmap& palette, unsigned amplitude)
{
    std::uint8_t r = 0, g = 0, b = 0;
    palette.GetColor(amplitude / 65535.0, r, g, b);
    return qRgba(r, g, b, 255);
}

} // namespace

// Scale from the largest range (50 m: 0.05 m per pixel), a 25 m ping filling only the inner half,
// the last sample never read, a ping without samples ending the picture, only the first 1000 of
// 1500 pairs drawn, and a ping without a range drawn at amplitude 0.
TEST(SideScanWaterfall, ImageWorkedOutByHand)
{
    CHeatmap palette;
    palette.SetPalette(12);
    const auto ramp = [](int i) { return i * 600; };   // 100 samples: 0 .. 59,400
    {
        CSideScanFile file;
        file.AddPing(WaterfallPing(ECHO_CHANNEL_PORT, 50.0f, 100, ramp));
        file.AddPing(WaterfallPing(ECHO_CHANNEL_STARBOARD, 25.0f, 100, ramp));
        file.AddPing(WaterfallPing(ECHO_CHANNEL_STARBOARD, 0.0f, 100, ramp));
        file.AddPing(WaterfallPing(ECHO_CHANNEL_STARBOARD, 50.0f, 0, ramp));   // ends the picture
        file.AddPing(WaterfallPing(ECHO_CHANNEL_STARBOARD, 50.0f, 100, ramp));
        const QImage image = CWaterfall::RenderImage(file, palette);
        ASSERT_EQ(image.size(), QSize(2000, 1000));
        const struct {
            int x, y;
            QRgb expected;
        } cases[] = {
            // Port, range 50: column x lies at 50 - 0.05 x metres; sample index 2 per metre.
            {0, 999, PaletteColour(palette, 0)},                          // index 100: past the end
            {500, 999, PaletteColour(palette, (50 * 600 + 51 * 600) / 2)}, // 25 m: samples 50, 51
            {990, 999, PaletteColour(palette, (1 * 600 + 2 * 600) / 2)},   // 0.5 m: samples 1, 2
            {1000, 999, PaletteColour(palette, 300)},                      // nadir: samples 0, 1
            // Starboard, range 25: 4 samples per metre, at 0.05 m per pixel.
            {1250, 999, PaletteColour(palette, (50 * 600 + 51 * 600) / 2)}, // 12.5 m: samples 50, 51
            {1495, 999, PaletteColour(palette, 0)},                         // 24.75 m: index 99 is the last
            {1800, 999, PaletteColour(palette, 0)},                         // beyond its range
            // The ping without a range: amplitude 0 across.
            {1250, 998, PaletteColour(palette, 0)},
            // Nothing after the ping without samples; the port side of row 998 is unpainted.
            {1250, 997, 0u},
            {500, 998, 0u},
        };
        for (const auto& c : cases)
            EXPECT_EQ(image.pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    {
        CSideScanFile file;
        for (int k = 0; k < 1500; ++k) {
            file.AddPing(WaterfallPing(ECHO_CHANNEL_PORT, 50.0f, 10, [k](int) { return k * 40; }));
            file.AddPing(WaterfallPing(ECHO_CHANNEL_STARBOARD, 50.0f, 10, [k](int) { return k * 40; }));
        }
        const QImage image = CWaterfall::RenderImage(file, palette);
        EXPECT_EQ(image.pixel(1100, 999), PaletteColour(palette, 0));
        EXPECT_EQ(image.pixel(1100, 0), PaletteColour(palette, 999 * 40)) << "row 0 is pair 1000";
        EXPECT_EQ(image.pixel(900, 0), PaletteColour(palette, 999 * 40));
    }
    CSideScanFile empty;
    EXPECT_TRUE(CWaterfall::RenderImage(empty, palette).isNull());
}

// The waterfall of a recording reads the side-scan file beside it: "RAW00002" (a recording's
// name has no extension) has "RAW00002.bvs"; a recording without one opens no file, and never
// reads the recording itself as one.
TEST(SideScanWaterfall, RecordingWithoutExtensionFindsItsSideScanFile)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("waterfallbeside"));
    const QString withFile = folder + QStringLiteral("/RAW00002");
    const QString without = folder + QStringLiteral("/RAW00001");
    for (const QString& path : {withFile, without}) {
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write("RAW");
    }
    {
        CSideScanFile file;
        file.AddPing(WaterfallPing(ECHO_CHANNEL_PORT, 50.0f, 100, [](int i) { return i * 600; }));
        file.AddPing(WaterfallPing(ECHO_CHANNEL_STARBOARD, 25.0f, 100, [](int i) { return i * 600; }));
        ASSERT_TRUE(file.Save(withFile + QStringLiteral(".bvs")));
    }
    CDialogWaterfall shown(withFile);
    ASSERT_NE(shown.File(), nullptr);
    ASSERT_EQ(shown.File()->GetPingCount(), 2u);
    EXPECT_EQ(shown.File()->GetPing(0)->Channel(), ECHO_CHANNEL_PORT);
    EXPECT_EQ(shown.File()->GetPing(0)->Range(), 50.0f);
    EXPECT_EQ(shown.File()->GetPing(1)->Channel(), ECHO_CHANNEL_STARBOARD);
    EXPECT_EQ(shown.File()->GetPing(1)->Range(), 25.0f);
    EXPECT_EQ(shown.File()->GetPing(1)->SampleCount(), 100);
    EXPECT_EQ(shown.File()->GetPing(1)->Sample(99), 99 * 600);
    CDialogWaterfall none(without);
    EXPECT_EQ(none.File(), nullptr);
}

// The manager: an empty list without side-scan layers; Select All pressed twice selects all and
// then none, leaving Remove and Toggle disabled; Toggle switches a layer off; Mosaic Files shows
// the first layer's cell size and merges at the size confirmed; removing keeps the files.
TEST(SideScanManager, SelectToggleMergeRemove)
{
    SideScanApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    CLayers* layers = MapContext().layers;
    ASSERT_NE(layers, nullptr);
    QString opened = s.RunOnGroup(ID_EXPLORER_MANAGE, [](QWidget* modal) {
        auto* dialog = dynamic_cast<CDialogSideScanFiles*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
    });
    EXPECT_EQ(opened, QStringLiteral("CDialogSideScanFiles"));

    const QString folder = s.project + QStringLiteral("/SideScan/");
    const QString first = WriteSideScanMatrix(folder + QStringLiteral("one.mtx"), 500000, 5700000, 2.0, 0.25f);
    const QString second = WriteSideScanMatrix(folder + QStringLiteral("two.mtx"), 500030, 5700000, 2.0, 0.75f);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(layers->AddFile(first, LAYER_SIDESCAN, MAP_MATRIX));
    ASSERT_TRUE(layers->AddFile(second, LAYER_SIDESCAN, MAP_MATRIX));

    opened = s.RunOnGroup(ID_EXPLORER_MANAGE, [&](QWidget* modal) {
        auto* dialog = dynamic_cast<CDialogSideScanFiles*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTreeWidget* list = dialog->List();
        ASSERT_EQ(ListedNames(list), (QStringList{QStringLiteral("one.mtx"), QStringLiteral("two.mtx")}));
        bvtest::SaveScreen(dialog, QStringLiteral("sidescan_manager"));
        QAction* all = dialog->Action(CDialogSideScanFiles::ID_SELECT_ALL);
        all->trigger();
        EXPECT_EQ(list->selectedItems().size(), 2);
        EXPECT_FALSE(dialog->Action(CDialogSideScanFiles::ID_PROPERTIES)->isEnabled());
        EXPECT_TRUE(dialog->Action(CDialogSideScanFiles::ID_REMOVE)->isEnabled());
        all->trigger();
        EXPECT_EQ(list->selectedItems().size(), 0);
        EXPECT_FALSE(dialog->Action(CDialogSideScanFiles::ID_REMOVE)->isEnabled());
        EXPECT_FALSE(dialog->Action(CDialogSideScanFiles::ID_TOGGLE)->isEnabled());
        EXPECT_TRUE(dialog->Action(CDialogSideScanFiles::ID_MOSAIC)->isEnabled());

        // A click on the second entry, then Toggle Visibility of its menu (the tool bar's button
        // stays as Select All left it); the same entry stays selected.
        list->topLevelItem(1)->setSelected(true);
        dialog->ToggleSelected();
        EXPECT_FALSE(layers->GetAt(1)->visible);
        EXPECT_TRUE(layers->GetAt(0)->visible);
        EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
        EXPECT_TRUE(list->topLevelItem(1)->isSelected());
        // The check box switches it on again.
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(layers->GetAt(1)->visible);

        // Mosaic Files: the proposed cell size is the first layer's; 4 m is confirmed.
        list->selectAll();
        double proposed = 0.0;
        QTimer::singleShot(0, [&] {
            auto* ask = dynamic_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(ask, nullptr);
            proposed = ask->doubleValue();
            ask->setDoubleValue(4.0);
            ask->accept();
        });
        dialog->Action(CDialogSideScanFiles::ID_MOSAIC)->trigger();
        EXPECT_DOUBLE_EQ(proposed, 2.0);
        EXPECT_DOUBLE_EQ(dialog->combinedCellSize, 4.0);
        EXPECT_EQ(QDir::cleanPath(dialog->combinedPath), QDir::cleanPath(folder + QStringLiteral("COMBINED.mtx")));

        // The merge refilled the list (nothing selected): Select All, then Remove both after Yes:
        // the layers leave the project, the files stay.
        EXPECT_TRUE(list->selectedItems().isEmpty());
        dialog->Action(CDialogSideScanFiles::ID_SELECT_ALL)->trigger();
        ASSERT_EQ(list->selectedItems().size(), 2);
        QTimer::singleShot(0, [] {
            auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Are you sure you want to delete the selected sidescan file(s)?"));
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        dialog->Action(CDialogSideScanFiles::ID_REMOVE)->trigger();
        EXPECT_EQ(list->topLevelItemCount(), 0);
    });
    EXPECT_EQ(opened, QStringLiteral("CDialogSideScanFiles"));
    EXPECT_EQ(layers->GetCount(), 0);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    // The merged matrix covers both at 4 m: 40 m + 20 m wide from 500000.
    CLayers merged;
    ASSERT_TRUE(merged.AddFile(folder + QStringLiteral("COMBINED.mtx"), LAYER_SIDESCAN, MAP_MATRIX));
    const auto* grid = dynamic_cast<const CGrid*>(merged.GetAt(0)->grid);
    ASSERT_NE(grid, nullptr);
    EXPECT_DOUBLE_EQ(grid->GetCellSize(), 4.0);
    EXPECT_NEAR(grid->GetValue(500004, 5700004), 0.25, 1e-6);
    EXPECT_NEAR(grid->GetValue(500044, 5700004), 0.75, 1e-6);
}

// The palette options: a code not in the list selects nothing; Gray chosen with OK is stored.
TEST(SideScanManager, PaletteOptions)
{
    SideScanApp s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    s.app.options->colorPalette = 7;
    QString opened = s.RunOnGroup(ID_EXPLORER_DISPLAY_OPTIONS, [](QWidget* modal) {
        auto* list = modal->findChild<QComboBox*>(QStringLiteral("1015"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentIndex(), -1);
        ClickNamed(modal, "2");
    });
    EXPECT_EQ(opened, QStringLiteral("CDialogSidescanOptions"));
    EXPECT_EQ(s.app.options->colorPalette, 7);
    s.RunOnGroup(ID_EXPLORER_DISPLAY_OPTIONS, [](QWidget* modal) {
        auto* list = modal->findChild<QComboBox*>(QStringLiteral("1015"));
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(list->findText(QStringLiteral("Gray")));
        ClickNamed(modal, "1");
    });
    EXPECT_EQ(s.app.options->colorPalette, 2);
}

// The public XTF recording chosen in the wizard becomes a side-scan layer on the chart; its
// waterfall opens from the layer's menu in the explorer.
TEST(SideScanEndToEnd, WizardToWaterfallAndChart)
{
    const QString xtf = bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf"));
    BV_REQUIRE_PEER_FILE(xtf);
    RegisterSideScanReaders();   // the program registers them when it starts, after this probe
    CSideScanFile probe;
    ASSERT_TRUE(probe.Import(xtf, 2));
    ASSERT_GT(probe.GetPingCount(), 0);
    const double lon = probe.GetPing(0)->X(), lat = probe.GetPing(0)->Y();
    SideScanApp s;
    ASSERT_NO_FATAL_FAILURE(
        s.Start((lat >= 0 ? 32600 : 32700) + static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1));
    CLayers* layers = MapContext().layers;
    ASSERT_NE(layers, nullptr);
    StoreSideScanProfile({{QStringLiteral("Folder"), QFileInfo(xtf).absolutePath()}, {QStringLiteral("Format"), 2}});

    QString opened = s.RunOnGroup(ID_IMPORT_SIDESCAN_WIZARD, [&](QWidget* modal) {
        auto* wizard = dynamic_cast<CPropSheetSideScan*>(modal);
        ASSERT_NE(wizard, nullptr);
        ClickNamed(wizard, "ID_WIZNEXT");
        auto* list = wizard->currentPage()->findChild<QTreeWidget*>(QStringLiteral("1452"));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QStringLiteral("scotsman-iver2.xtf"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.front()->setCheckState(0, Qt::Checked);
        ClickNamed(wizard, "ID_WIZNEXT");
        bvtest::SaveScreen(wizard, QStringLiteral("sidescan_wizard_options"));
        for (int i = 0; i < 3; ++i)
            ClickNamed(wizard, "ID_WIZNEXT");
        ClickNamed(wizard, "ID_WIZFINISH");
        EXPECT_FALSE(wizard->isVisible());
    });
    ASSERT_EQ(opened, QStringLiteral("CPropSheetSideScan"));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return layers->GetCount() == 1; }, 60000));
    const CLayer* layer = layers->GetAt(0);
    EXPECT_EQ(layer->kind, LAYER_SIDESCAN);
    ASSERT_FALSE(layer->failed);

    // On the chart: the layer's extent fills the view and its cells are painted.
    CChartView* chart = MapContext().chartView;
    ASSERT_NE(chart, nullptr);
    chart->ZoomToExtent(layer->minX, layer->minY, layer->maxX, layer->maxY);
    if (s.app.shellSlots.mapView)
        s.app.shellSlots.mapView(1124, 0);
    QCoreApplication::processEvents();
    const QImage map = bvtest::SaveScreen(s.view, QStringLiteral("sidescan_chart"));
    int painted = 0;
    const QRgb background = map.pixel(2, 2);
    for (int y = 0; y < map.height(); y += 4)
        for (int x = 0; x < map.width(); x += 4)
            painted += map.pixel(x, y) != background;
    EXPECT_GT(painted, map.width() * map.height() / 16 / 20) << "the mosaic covers part of the chart";

    // The waterfall of the layer's recording.
    CViewProject* explorer = s.Explorer();
    QTreeWidgetItem* group = explorer->GroupNode(CViewProject::kSideScan);
    ASSERT_GT(group->childCount(), 0);
    opened = s.Run(group->child(0), ID_EXPLORER_WATERFALL, [&](QWidget* modal) {
        auto* dialog = dynamic_cast<CDialogWaterfall*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->File(), nullptr);
        EXPECT_EQ(dialog->File()->GetPingCount(), probe.GetPingCount());
        const QImage shot = bvtest::SaveScreen(dialog->Waterfall(), QStringLiteral("sidescan_waterfall"));
        const QImage image = CWaterfall::RenderImage(*dialog->File(), dialog->Waterfall()->Palette());
        EXPECT_EQ(qAlpha(image.pixel(1000, 999)), 255);
        // The window shows the picture: the bottom middle is not white, the border is.
        EXPECT_NE(shot.pixel(shot.width() / 2, shot.height() - 4), qRgb(255, 255, 255));
        EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 255, 255));
        ClickNamed(dialog, "1");
    });
    EXPECT_EQ(opened, QStringLiteral("CDialogWaterfall"));

    // A file without a recording beside it: a white waterfall.
    CDialogWaterfall white(s.project + QStringLiteral("/nothing.mtx"));
    EXPECT_EQ(white.File(), nullptr);
}

// Without an open project the wizard writes no job (and makes no "SideScan" folder where the
// program happens to run).
TEST(SideScanWizard, NoProjectNoJob)
{
    const QString jobs = bvtest::NewTempFolder(QStringLiteral("sidescan_nojobs"));
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(jobs));
    CPropSheetSideScan sheet(nullptr, nullptr, nullptr, nullptr);
    sheet.jobFolder = jobs;
    sheet.selectedFiles << QStringLiteral("/data/line1.xtf");
    EXPECT_EQ(sheet.WriteJobs(), -1);
    EXPECT_TRUE(sheet.writtenJobs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(jobs + QStringLiteral("/SideScan")));
    EXPECT_TRUE(QDir(jobs).entryList(QDir::Files).isEmpty());
    sheet.selectedFiles.clear();
    EXPECT_EQ(sheet.WriteJobs(), -1);
    QDir::setCurrent(here);
}
