// The raw data import wizard as a user runs it from the project explorer's raw data node: the
// pages each format walks through, the file page that keeps its page while nothing is checked,
// the settings kept between runs, the sounder offset in the map's feet, an NMEA log imported
// and drawn on the chart, and the closing message of files refused, cut or imported with lines
// refused. Also the numeric format picker the ASCII page opens.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "formats/ImportFormat.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "formats/ui/PropSheetImport.h"
#include "project/ui/ProjectDialogHooks.h"
#include "foundation/ui/DialogNumericFormat.h"
#include "geodesy/ui/DialogProjection.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "shell/ShellTestHelpers.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"

namespace {

QSettings& WizardProfile()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"),
                              QStringLiteral("Bathovista"));
    return settings;
}

void StoreProfile(const QList<QPair<QString, QVariant>>& values)
{
    WizardProfile().remove(QStringLiteral("Preferences/ImportRawData"));
    for (const auto& [key, value] : values)
        WizardProfile().setValue(QStringLiteral("Preferences/ImportRawData/") + key, value);
    WizardProfile().sync();
}

QVariant Stored(const char* key)
{
    return WizardProfile().value(QStringLiteral("Preferences/ImportRawData/") + QLatin1String(key));
}

// The application on the grid given with a new project and the main window on screen.
struct WizardApp {
    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    CSurveyView* view = nullptr;
    QString project;

    void Start(std::int32_t grid, std::int32_t verticalUnit = 0)
    {
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        CCoordSys map;
        ASSERT_EQ(app.cfg->LoadGrid(grid, map), 0);
        app.cfg->SetMapCoordSys(map);
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("wizard"), QStringLiteral("Wizard.bvp"), &project));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, &view));
        if (verticalUnit)
            app.cfg->EditMapCoordSys([verticalUnit](CCoordSys& c) { c.verticalUnit = verticalUnit; });
        ASSERT_EQ(app.cfg->GetVerticalUnits(), verticalUnit ? verticalUnit : map.verticalUnit);
    }

    // Chooses "Import Data Wizard..." on the raw data node; drive runs inside the open wizard,
    // which is cancelled afterwards when drive left it open.
    void RunWizard(const std::function<void(CPropSheetImport*)>& drive)
    {
        QDockWidget* pane = frame->Pane(157);
        ASSERT_NE(pane, nullptr);
        auto* explorer = dynamic_cast<CViewProject*>(pane->widget());
        ASSERT_NE(explorer, nullptr);
        explorer->FillTree();
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(explorer->GroupNode(CViewProject::kRawData)));
        ASSERT_NE(menu, nullptr);
        QAction* command = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_IMPORT_WIZARD)
                command = a;
        ASSERT_NE(command, nullptr);
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* wizard = dynamic_cast<CPropSheetImport*>(modal);
            if (!wizard) {
                ADD_FAILURE() << "the wizard did not open: " << (modal ? modal->objectName().toStdString() : "nothing");
                if (modal)
                    modal->close();
                return;
            }
            driven = true;
            drive(wizard);
            if (wizard->isVisible())
                wizard->reject();
        });
        command->trigger();
        EXPECT_TRUE(driven);
    }
};

int PageOf(CPropSheetImport* wizard)
{
    return wizard->currentPage() ? wizard->currentPage()->objectName().right(1).toInt() : 0;
}

void Press(QWidget* where, const QString& name)
{
    auto* button = where->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

template <class T> T* Control(QWidget* where, int id)
{
    return where->findChild<T*>(QString::number(id));
}

void SaveScreen(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(BV_SCREENS_DIR));
    widget->grab().save(QStringLiteral(BV_SCREENS_DIR "/") + name + QStringLiteral(".png"));
}

// Notes the closing message of an import run and closes it; a picture of it under the name given.
class CResultReader {
public:
    explicit CResultReader(const QString& screen = QString())
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, screen] {
            if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
                box && box->objectName() == QStringLiteral("ImportResult")) {
                said << box->text();
                icons << box->icon();
                if (!screen.isEmpty())
                    SaveScreen(box, screen);
                box->accept();
            }
        });
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }

    QStringList said;
    QList<QMessageBox::Icon> icons;

private:
    QTimer m_timer;
};

QString MakeInputFolder(const QString& name, const QStringList& files)
{
    const QString folder = bvtest::NewTempFolder(name);
    for (const QString& file : files) {
        QFile f(folder + QLatin1Char('/') + file);
        if (f.open(QIODevice::WriteOnly))
            f.write("4.5,52.1,12.3\n");
    }
    return folder;
}

} // namespace

TEST(ImportWizard, PagesFollowTheFormatAndFilePageWaitsForACheckedFile)
{
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631));
    const QString folder = MakeInputFolder(QStringLiteral("wizardinput"),
                                           {QStringLiteral("a.csv"), QStringLiteral("b.log"), QStringLiteral("c.xtf"),
                                            QStringLiteral("d.raw")});
    struct Walk {
        std::int32_t code;
        int listed;                 // rows of the file page
        std::vector<int> forward;   // pages reached by Next from page 1
        std::vector<int> back;      // pages reached by Back from page 5
    };
    const Walk walks[] = {
        {IMPORT_FORMAT_ASCII, 4, {1, 2, 3, 4, 5}, {4, 3, 2}},
        {IMPORT_FORMAT_NMEA, 4, {1, 2, 4, 5}, {4, 2}},
        {IMPORT_FORMAT_XTF, 1, {1, 2, 4, 5}, {4, 2}},
        {IMPORT_FORMAT_KONGSBERG, 1, {1, 2, 5}, {2}},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.code);
        StoreProfile({{QStringLiteral("Format"), walk.code}, {QStringLiteral("Folder"), folder}});
        std::vector<int> forward, back;
        int listed = -1;
        bool stayed = false;
        QString chosenLocale;
        w.RunWizard([&](CPropSheetImport* wizard) {
            // The stored format is preselected.
            EXPECT_EQ(Control<QComboBox>(wizard, 1012)->currentData().toInt(), walk.code);
            for (int guard = 0; guard < 8; ++guard) {
                const int page = PageOf(wizard);
                forward.push_back(page);
                if (walk.code == IMPORT_FORMAT_ASCII)
                    SaveScreen(wizard, QStringLiteral("ImportWizardPage%1").arg(page));
                if (page == 5)
                    break;
                if (page == 2) {
                    listed = Control<QTreeWidget>(wizard, 1452)->topLevelItemCount();
                    Press(wizard, QStringLiteral("1174"));   // Select None
                    Press(wizard, QStringLiteral("ID_WIZNEXT"));
                    stayed = PageOf(wizard) == 2;
                    Press(wizard, QStringLiteral("1332"));   // Select All
                }
                if (page == 3) {
                    // The numeric format picker: its Locale-ID replaces the page's locale.
                    QTimer::singleShot(0, [] {
                        auto* picker = dynamic_cast<CDialogNumericFormat*>(QApplication::activeModalWidget());
                        if (!picker)
                            return;
                        auto* regions = Control<QComboBox>(picker, CDialogNumericFormat::IDC_REGION);
                        regions->setCurrentIndex(regions->findData(QStringLiteral("de-DE")));
                        SaveScreen(picker, QStringLiteral("ImportWizardNumericFormat"));
                        Press(picker, QStringLiteral("IDOK"));
                    });
                    Press(wizard, QStringLiteral("1699"));
                    chosenLocale = Control<QLineEdit>(wizard, 1700)->text();
                }
                Press(wizard, QStringLiteral("ID_WIZNEXT"));
            }
            while (PageOf(wizard) != 2 && back.size() < 6) {
                Press(wizard, QStringLiteral("ID_WIZBACK"));
                back.push_back(PageOf(wizard));
            }
            if (walk.code == IMPORT_FORMAT_ASCII) {
                EXPECT_EQ(wizard->run.settings.localeName, QStringLiteral("de-DE"));
            }
            EXPECT_EQ(wizard->run.selectedFiles.size(), walk.listed);
        });
        EXPECT_EQ(forward, walk.forward);
        EXPECT_EQ(back, walk.back);
        EXPECT_EQ(listed, walk.listed);
        EXPECT_TRUE(stayed) << "Next with nothing checked keeps the file page";
        if (walk.code == IMPORT_FORMAT_ASCII) {
            EXPECT_EQ(chosenLocale, QStringLiteral("de-DE"));
        }
        EXPECT_EQ(Stored("Format").toInt(), walk.code);
        EXPECT_EQ(Stored("Folder").toString(), folder);
    }
}

// The file page lists a folder of recordings as every listing of one takes it: a surveyor's own
// copies of recordings are files to import, whatever they are named like; what a save left that
// did not end (this version's temporaries, an earlier version's with its recording's NAM line
// first) is not.
TEST(ImportWizard, TheFilePageListsTheSurveyorsCopiesOfRecordingsAndNoSavesLeftovers)
{
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("wizardcopies"));
    const QByteArray one = "NAM RAW00001\r\nCMT\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool listed;
    } files[] = {
        {"RAW00001", one, true},
        {"RAW00001.old-2023-05", one, true},
        {"RAW00002.new-before-edit", "NAM RAW00002\r\n", true},
        {"RAW00001.old-original", one, true},
        {"RAW00001.old-retired", one, true},
        {"RAW00001.new-2024-b", one, true},
        {"RAW00001.new-2736-03c5e1b7a9d0f248", one, false},
        {"RAW00001.new-2736-k4g", one, false},
        {"RAW00001.old-15-1z141z3", one, false},
        {"RAW00001.new-2736-sijk4g", one, false},
    };
    QStringList expected;
    for (const auto& f : files) {
        QFile out(folder + QLatin1Char('/') + QLatin1String(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(f.bytes), f.bytes.size());
        if (f.listed)
            expected << QLatin1String(f.name);
    }
    expected.sort();
    StoreProfile({{QStringLiteral("Format"), IMPORT_FORMAT_ASCII}, {QStringLiteral("Folder"), folder}});
    QStringList listed;
    w.RunWizard([&](CPropSheetImport* wizard) {
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        ASSERT_EQ(PageOf(wizard), 2);
        auto* list = Control<QTreeWidget>(wizard, 1452);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0);
    });
    EXPECT_EQ(listed.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
}

TEST(ImportWizard, SettingsKeptBetweenRunsWithTheOffsetInFeet)
{
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631, 9002));   // map heights in international feet
    const QString folder = MakeInputFolder(QStringLiteral("wizardfeet"), {QStringLiteral("track.log")});
    const auto toPage4 = [](CPropSheetImport* wizard) {
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        Press(wizard, QStringLiteral("1332"));
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        ASSERT_EQ(PageOf(wizard), 4);
    };
    // Nothing stored yet: $SDDBT.
    StoreProfile({{QStringLiteral("Format"), IMPORT_FORMAT_NMEA}, {QStringLiteral("Folder"), folder}});
    w.RunWizard([&](CPropSheetImport* wizard) {
        ASSERT_NO_FATAL_FAILURE(toPage4(wizard));
        EXPECT_EQ(Control<QComboBox>(wizard, 1002)->currentText(), QStringLiteral("$SDDBT"));
        EXPECT_EQ(Control<QLineEdit>(wizard, 1003)->text().toStdString(), "0.000");
    });
    // A draft of 1 m, $SDDBS and a date stored by an earlier run.
    StoreProfile({{QStringLiteral("Format"), IMPORT_FORMAT_NMEA}, {QStringLiteral("Folder"), folder},
                  {QStringLiteral("Draft"), 1.0}, {QStringLiteral("Filter"), 0x2000 | 0x2400009},
                  {QStringLiteral("DateDay"), 3}, {QStringLiteral("DateMonth"), 7}, {QStringLiteral("DateYear"), 2024}});
    w.RunWizard([&](CPropSheetImport* wizard) {
        ASSERT_NO_FATAL_FAILURE(toPage4(wizard));
        SaveScreen(wizard, QStringLiteral("ImportWizardPage4Nmea"));
        EXPECT_EQ(Control<QComboBox>(wizard, 1002)->currentText(), QStringLiteral("$SDDBS"));
        EXPECT_EQ(Control<QLineEdit>(wizard, 1003)->text().toStdString(), "3.281");
        EXPECT_EQ(Control<QLabel>(wizard, 1160)->text().toStdString(), "ft");
        EXPECT_EQ(Control<QDateEdit>(wizard, 1262)->date(), QDate(2024, 7, 3));
        // NMEA asks for sentence, offset and date, not for the coordinate system.
        EXPECT_TRUE(Control<QComboBox>(wizard, 1002)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(wizard, 1126)->isEnabled());
        // New values go to the profile with Next.
        Control<QComboBox>(wizard, 1002)->setCurrentIndex(3);   // $SDDPT
        Control<QLineEdit>(wizard, 1003)->setText(QStringLiteral("6.562"));
        Control<QDateEdit>(wizard, 1262)->setDate(QDate(2025, 1, 2));
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        EXPECT_EQ(PageOf(wizard), 5);
    });
    EXPECT_NEAR(Stored("Draft").toDouble(), 2.0, 1e-4);
    EXPECT_EQ(Stored("Filter").toLongLong(), 0x8000 | 0x2400009);
    EXPECT_EQ(Stored("DateDay").toInt(), 2);
    EXPECT_EQ(Stored("DateMonth").toInt(), 1);
    EXPECT_EQ(Stored("DateYear").toInt(), 2025);
    EXPECT_EQ(Stored("Format").toInt(), IMPORT_FORMAT_NMEA);
    // And the next run shows them again.
    w.RunWizard([&](CPropSheetImport* wizard) {
        ASSERT_NO_FATAL_FAILURE(toPage4(wizard));
        EXPECT_EQ(Control<QComboBox>(wizard, 1002)->currentText(), QStringLiteral("$SDDPT"));
        EXPECT_EQ(Control<QLineEdit>(wizard, 1003)->text().toStdString(), "6.562");
        EXPECT_EQ(Control<QDateEdit>(wizard, 1262)->date(), QDate(2025, 1, 2));
    });
}

TEST(ImportWizard, NmeaLogImportedAndDrawnOnTheChart)
{
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32619));   // UTM zone 19 north, where the log was recorded
    const QString folder = bvtest::NewTempFolder(QStringLiteral("wizardnmea"));
    ASSERT_TRUE(QFile::copy(bvtest::SharedTestData(QStringLiteral("nmea")) + QStringLiteral("/humminbird-M37.log"),
                            folder + QStringLiteral("/humminbird-M37.log")));
    StoreProfile({{QStringLiteral("Folder"), folder}});
    CResultReader answer;
    // The track shown, as the raw data display options set it.
    CRawDataSettings display;
    w.app.config->GetRawData(display);
    display.showTrack = 1;
    w.app.config->SetRawData(display);
    const int passes = w.view->dataPasses;
    w.RunWizard([&](CPropSheetImport* wizard) {
        auto* formats = Control<QComboBox>(wizard, 1012);
        EXPECT_EQ(formats->currentData().toInt(), IMPORT_FORMAT_NMEA) << "nothing stored: the first row";
        SaveScreen(wizard, QStringLiteral("ImportWizardPage1"));
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        Press(wizard, QStringLiteral("1332"));
        SaveScreen(wizard, QStringLiteral("ImportWizardPage2Nmea"));
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        Control<QComboBox>(wizard, 1002)->setCurrentIndex(3);   // the log has DPT depths
        Press(wizard, QStringLiteral("ID_WIZNEXT"));
        ASSERT_EQ(PageOf(wizard), 5);
        Press(wizard, QStringLiteral("ID_WIZFINISH"));
        EXPECT_FALSE(wizard->isVisible()) << "the wizard closes after the run";
    });
    answer.Stop();
    const QStringList& said = answer.said;
    EXPECT_EQ(said, QStringList{QStringLiteral("File(s) successfully imported as raw data file(s).")});
    ASSERT_EQ(w.app.rawDataFiles->GetCount(), 1u);
    CRawDataFile* file = w.app.rawDataFiles->Files().front();
    EXPECT_EQ(file->comment, QStringLiteral("humminbird-M37.log"));
    int positions = 0, depths = 0;
    for (const CRawData* r : file->records) {
        positions += r->type == RAWDATA_POSITION;
        depths += r->type == RAWDATA_DEPTH;
    }
    EXPECT_EQ(positions, 8);
    EXPECT_GT(depths, 0);
    EXPECT_TRUE(QFile::exists(file->path));
    // The explorer lists it under the raw data node.
    auto* explorer = dynamic_cast<CViewProject*>(w.frame->Pane(157)->widget());
    ASSERT_NE(explorer, nullptr);
    EXPECT_EQ(explorer->GroupNode(CViewProject::kRawData)->childCount(), 1);

    // The chart fits the track and draws it: hiding the file takes pixels away.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return w.view->dataPasses > passes; }, 10000));
    ASSERT_TRUE(shelltest::DeliverQueued());
    const QImage drawn = w.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveScreen(w.view, QStringLiteral("ImportWizardNmeaTrack"));
    file->visible = 0;
    const int before = w.view->dataPasses;
    w.view->OnUser(CSurveyView::UM_REDRAW_DATA, 0);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return w.view->dataPasses > before; }, 10000));
    ASSERT_TRUE(shelltest::DeliverQueued());
    const QImage hidden = w.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), hidden.size());
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            changed += drawn.pixel(x, y) != hidden.pixel(x, y);
    EXPECT_GT(changed, 50) << "the track is drawn";
    // ... through the first fix, where the chart puts its grid position.
    CChartView* chart = MapContext().chartView;
    const CRawDataPosition* first = nullptr;
    for (const CRawData* r : file->records)
        if (!first && r->type == RAWDATA_POSITION)
            first = static_cast<const CRawDataPosition*>(r);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->flags & 3, 3) << "geographic and grid coordinates";
    const int fx = qRound(chart->WorldToScreenX(first->easting, first->northing));
    const int fy = qRound(chart->WorldToScreenY(first->easting, first->northing));
    bool near = false;
    for (int y = fy - 2; y <= fy + 2; ++y)
        for (int x = fx - 2; x <= fx + 2; ++x)
            near = near || (drawn.valid(x, y) && drawn.pixel(x, y) != hidden.pixel(x, y));
    EXPECT_TRUE(near) << fx << "," << fy;
}

// A side-scan recording chosen for the raw data import is refused, and the closing message says why
// and what to use instead, as the Processing log does.
TEST(ImportWizard, RefusedFileNamedWithTheReason)
{
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("wizardxtf"));
    ASSERT_TRUE(QFile::copy(bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf")),
                            folder + QStringLiteral("/scotsman-iver2.xtf")));
    StoreProfile({{QStringLiteral("Format"), IMPORT_FORMAT_XTF}, {QStringLiteral("Folder"), folder}});
    CResultReader answer(QStringLiteral("ImportWizardRefusedXtf"));
    w.RunWizard([&](CPropSheetImport* wizard) {
        for (int guard = 0; guard < 6 && PageOf(wizard) != 5; ++guard) {
            if (PageOf(wizard) == 2)
                Press(wizard, QStringLiteral("1332"));   // Select All
            Press(wizard, QStringLiteral("ID_WIZNEXT"));
        }
        ASSERT_EQ(PageOf(wizard), 5);
        Press(wizard, QStringLiteral("ID_WIZFINISH"));
    });
    answer.Stop();
    const QStringList& said = answer.said;
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n"
                                                  "scotsman-iver2.xtf: ")))
        << qPrintable(said[0]);
    EXPECT_TRUE(said[0].contains(QStringLiteral("doesn't seem to contain sub-bottom data"))) << qPrintable(said[0]);
    EXPECT_TRUE(said[0].contains(QStringLiteral("Use sidescan data import instead."))) << qPrintable(said[0]);
    EXPECT_FALSE(said[0].contains(QStringLiteral("[XTF-Import]"))) << "the log's tag stays in the log";
    EXPECT_EQ(w.app.rawDataFiles->GetCount(), 0u);
}

// A copy of a SEG-Y survey cut at 60 % (an interrupted copy): the wizard imports its 244 whole
// traces, and its closing message is a warning that names the file, the trace it ends inside and
// how many traces were kept, rather than a plain success.
TEST(ImportWizard, FileCutInsideATraceToldInTheClosingMessage)
{
    const QString source = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
    BV_REQUIRE_PEER_FILE(source);
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631));
    QFile whole(source);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    ASSERT_EQ(bytes.size(), 3600 + 414 * 390);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("wizardsegy"));
    QFile cut(folder + QStringLiteral("/f3-copy.sgy"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(bytes.left(bytes.size() * 6 / 10)), bytes.size() * 6 / 10);
    cut.close();
    StoreProfile({{QStringLiteral("Format"), IMPORT_FORMAT_SEGY}, {QStringLiteral("Folder"), folder}});
    CResultReader answer(QStringLiteral("ImportWizardSegyCut"));
    // The traces' projected coordinates are in UTM zone 31 north, chosen in the projection window.
    QTimer choosing;
    choosing.setInterval(10);
    QObject::connect(&choosing, &QTimer::timeout, [] {
        auto* picker = dynamic_cast<CDialogProjection*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        QTest::mouseClick(picker->findChild<QRadioButton*>(QStringLiteral("1145")), Qt::LeftButton);
        picker->SetGrid(32631);   // as the grid list returns it
        QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    w.RunWizard([&](CPropSheetImport* wizard) {
        for (int guard = 0; guard < 6 && PageOf(wizard) != 5; ++guard) {
            if (PageOf(wizard) == 2)
                Press(wizard, QStringLiteral("1332"));   // Select All
            if (PageOf(wizard) == 4) {
                choosing.start();
                Press(wizard, QStringLiteral("1126"));
                choosing.stop();
                EXPECT_EQ(wizard->run.coordSys.gridId, 32631);
            }
            Press(wizard, QStringLiteral("ID_WIZNEXT"));
        }
        ASSERT_EQ(PageOf(wizard), 5);
        Press(wizard, QStringLiteral("ID_WIZFINISH"));
    });
    answer.Stop();
    ASSERT_EQ(answer.said.size(), 1);
    EXPECT_EQ(answer.said[0].toStdString(), "1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n"
                                            "f3-copy.sgy (imported): The file ends inside trace 245 (276 of its 390 bytes "
                                            "are there): the 244 whole trace(s) before it were kept, the rest of the file "
                                            "is missing.");
    EXPECT_EQ(answer.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    ASSERT_EQ(w.app.rawDataFiles->GetCount(), 1u);
    const CRawDataFile* file = w.app.rawDataFiles->Files().front();
    int positions = 0;
    for (const CRawData* r : file->records)
        positions += r->type == RAWDATA_POSITION;
    EXPECT_EQ(positions, 244);
}

// Files the wizard imports in part or refuses, and the closing message that says so as a warning
// naming each file, never a plain success: a receiver's track as degrees, minutes and seconds with
// marks whose first fix has no height (the 18 points of the other lines imported, the line refused
// told with its reason); a sounder's log whose depths are DPT sentences read with the depth
// sentence left at DBT (its positions imported, the depth sentence it holds named); logs with
// fixes whose checksum is wrong (every one: refused with the count and why; one among good ones:
// the rest imported, the one counted); a sonar log, a GSF and an XTF file imported as NMEA
// (refused as holding no NMEA sentence); a 7k file of framing records only (refused for holding no
// record read here, not for the file header read past).
TEST(ImportWizard, RefusedLinesToldInTheClosingMessage)
{
    const QString data = bvtest::SharedTestData();
    BV_REQUIRE_PEER_FILE(data);
    QByteArray allBad, oneBad;
    for (int second = 0; second < 23; ++second)
        allBad += bvtest::NmeaFixAt(second, false);
    for (int second = 0; second < 4; ++second)
        oneBad += bvtest::NmeaFixAt(second, second != 2) +
                  bvtest::NmeaSentence(QStringLiteral("SDDBT,%1.0,f,3.%1,M,1.7,F").arg(second).toLatin1());
    const auto asDegreesMinutesSeconds = [](CPropSheetImport* wizard) {
        // "N51°55'33.27;E4°34'39.52;-4.0": latitude first, then longitude and depth.
        auto* separator = Control<QComboBox>(wizard, 1199);
        separator->setCurrentIndex(separator->findData(int(';')));
        auto* format = Control<QComboBox>(wizard, 1017);
        format->setCurrentIndex(format->findData(2));
        Control<QSpinBox>(wizard, 1667)->setValue(2);
        Control<QSpinBox>(wizard, 1668)->setValue(1);
        Control<QSpinBox>(wizard, 1669)->setValue(3);
    };
    const struct {
        const char* screen;
        int format;
        QString name;
        QByteArray bytes;                                  // the file, or empty: the copy of 'source'
        QString source;
        std::function<void(CPropSheetImport*)> page3;   // the ASCII settings
        std::string said;
        int positions;   // of the file imported; -1: none is
        int depths;
    } cases[] = {
        {"ImportWizardAsciiLinesRefused", IMPORT_FORMAT_ASCII, QStringLiteral("ublox-lea-5h_dmsdeg.txt"), {},
         data + QStringLiteral("/texts/ublox-lea-5h_dmsdeg.txt"), asDegreesMinutesSeconds,
         "1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n"
         "ublox-lea-5h_dmsdeg.txt (imported): 18 of 19 lines imported; 1 refused: without a depth field",
         18, 18},
        {"ImportWizardNmeaNoDepth", IMPORT_FORMAT_NMEA, QStringLiteral("humminbird-M37.log"), {},
         data + QStringLiteral("/nmea/humminbird-M37.log"), {},
         "1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n"
         "humminbird-M37.log (imported): 8 positions and no depth imported: the log holds its depths as 33 $INDPT "
         "sentences, which the depth sentence setting (DBT) does not take",
         8, 0},
        {"ImportWizardNmeaChecksums", IMPORT_FORMAT_NMEA, QStringLiteral("fixes.log"), allBad, {}, {},
         "0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n"
         "fixes.log: The file holds no record; nothing was added to the project. 23 NMEA sentences refused: 23 with "
         "a wrong checksum",
         -1, 0},
        {"ImportWizardNmeaOneChecksum", IMPORT_FORMAT_NMEA, QStringLiteral("survey.log"), oneBad, {}, {},
         "1 file(s) imported as raw data file(s), 0 file(s) failed.\n\n"
         "survey.log (imported): 1 NMEA sentences refused: 1 with a wrong checksum",
         3, 3},
        // Files of other formats taken for NMEA logs (the first format takes any name): refused
        // in a line, as holding no NMEA sentence, never with the runs of their bytes.
        {"ImportWizardNmeaSonarLog", IMPORT_FORMAT_NMEA, QStringLiteral("example.sl2"), {},
         data + QStringLiteral("/lowrance/example.sl2"), {},
         "0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n"
         "example.sl2: The file holds no NMEA sentence: it is no NMEA log.",
         -1, 0},
        {"ImportWizardNmeaGsf", IMPORT_FORMAT_NMEA, QStringLiteral("GSF3_08_test_file.gsf"), {},
         data + QStringLiteral("/gsf/GSF3_08_test_file.gsf"), {},
         "0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n"
         "GSF3_08_test_file.gsf: The file holds no NMEA sentence: it is no NMEA log.",
         -1, 0},
        {"ImportWizardNmeaXtf", IMPORT_FORMAT_NMEA, QStringLiteral("scotsman-iver2.xtf"), {},
         data + QStringLiteral("/xtf/scotsman-iver2.xtf"), {},
         "0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n"
         "scotsman-iver2.xtf: The file holds no NMEA sentence: it is no NMEA log.",
         -1, 0},
        {"ImportWizardS7kNoRecordRead", IMPORT_FORMAT_RESON, QStringLiteral("TN136HS.309.snipped.s7k"), {},
         data + QStringLiteral("/s7k/TN136HS.309.snipped.s7k"), {},
         "0 file(s) imported as raw data file(s), 1 file(s) failed.\n\n"
         "TN136HS.309.snipped.s7k: Failed to process S7K file, the file holds no record this import reads (position "
         "1003, depth 1008, motion 1012, heading 1013, navigation 1015, vertical depth 7009): 17 record(s) of type "
         "7051, a file header (7200) with an invalid file identifier passed over.",
         -1, 0},
    };
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("wizardrefused"));
        const QString input = folder + QLatin1Char('/') + c.name;
        if (c.bytes.isEmpty()) {
            ASSERT_TRUE(QFile::copy(c.source, input));
        } else {
            QFile out(input);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        }
        StoreProfile({{QStringLiteral("Format"), c.format}, {QStringLiteral("Folder"), folder}});
        const std::size_t before = w.app.rawDataFiles->GetCount();
        CResultReader answer(QLatin1String(c.screen));
        w.RunWizard([&](CPropSheetImport* wizard) {
            for (int guard = 0; guard < 6 && PageOf(wizard) != 5; ++guard) {
                if (PageOf(wizard) == 2)
                    Press(wizard, QStringLiteral("1332"));   // Select All
                if (PageOf(wizard) == 3 && c.page3)
                    c.page3(wizard);
                if (PageOf(wizard) == 4 && c.format == IMPORT_FORMAT_NMEA) {
                    EXPECT_EQ(Control<QComboBox>(wizard, 1002)->currentText(), QStringLiteral("$SDDBT"));
                }
                Press(wizard, QStringLiteral("ID_WIZNEXT"));
            }
            ASSERT_EQ(PageOf(wizard), 5);
            Press(wizard, QStringLiteral("ID_WIZFINISH"));
        });
        answer.Stop();
        ASSERT_EQ(answer.said.size(), 1);
        EXPECT_EQ(answer.said[0].toStdString(), c.said);
        EXPECT_EQ(answer.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        if (c.positions < 0) {
            EXPECT_EQ(w.app.rawDataFiles->GetCount(), before) << "nothing added";
            continue;
        }
        ASSERT_EQ(w.app.rawDataFiles->GetCount(), before + 1);
        const CRawDataFile* file = w.app.rawDataFiles->Files().back();
        EXPECT_EQ(file->comment, c.name);
        int positions = 0, depths = 0;
        for (const CRawData* r : file->records) {
            positions += r->type == RAWDATA_POSITION;
            depths += r->type == RAWDATA_DEPTH && (r->flags & 0x2);   // not the start marker Save adds
        }
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(depths, c.depths);
    }
}

// Files of headers and no trace (a recorder that lost power after writing them; a header-only file
// written by segyio) are refused: the closing message names each and says why, and nothing is
// added to the project's raw data.
TEST(ImportWizard, SegyFilesWithoutATraceRefused)
{
    const QString source = bvtest::SharedTestData(QStringLiteral("segy/f3.sgy"));
    BV_REQUIRE_PEER_FILE(source);
    WizardApp w;
    ASSERT_NO_FATAL_FAILURE(w.Start(32631));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("wizardsegyheaders"));
    QFile whole(source);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(folder + QStringLiteral("/f3-headers.sgy"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(whole.read(3600)), 3600);
    cut.close();
    const QString text = folder + QStringLiteral("/text.sgy");
    if (!bvtest::WriteSegyHeadersOnly(text)) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "python3-segyio is missing (scripts/install-deps.sh)";
        GTEST_SKIP() << "python3-segyio is missing";
    }
    StoreProfile({{QStringLiteral("Format"), IMPORT_FORMAT_SEGY}, {QStringLiteral("Folder"), folder}});
    CResultReader answer(QStringLiteral("ImportWizardSegyHeadersOnly"));
    w.RunWizard([&](CPropSheetImport* wizard) {
        for (int guard = 0; guard < 6 && PageOf(wizard) != 5; ++guard) {
            if (PageOf(wizard) == 2)
                Press(wizard, QStringLiteral("1332"));   // Select All
            Press(wizard, QStringLiteral("ID_WIZNEXT"));
        }
        ASSERT_EQ(PageOf(wizard), 5);
        Press(wizard, QStringLiteral("ID_WIZFINISH"));
    });
    answer.Stop();
    ASSERT_EQ(answer.said.size(), 1);
    EXPECT_EQ(answer.said[0].toStdString(),
              "0 file(s) imported as raw data file(s), 2 file(s) failed.\n\n"
              "f3-headers.sgy: Failed to read SEG-Y file. The file holds no trace: it ends after its headers (3600 bytes)."
              "\n\ntext.sgy: Failed to read SEG-Y file. The file holds no trace: it ends after its headers (3600 bytes).");
    EXPECT_EQ(answer.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    EXPECT_EQ(w.app.rawDataFiles->GetCount(), 0u);
    EXPECT_TRUE(QDir(QFileInfo(w.project).absolutePath() + QStringLiteral("/RawData")).entryList(QDir::Files).isEmpty());
}

TEST(NumericFormatDialog, ShowsTheLocaleConventionsAndReturnsItsName)
{
    {
        CDialogNumericFormat dialog;
        dialog.show();
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_LOCALE_ID)->text(), QStringLiteral("en-US"));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_GROUPING)->text(), QStringLiteral("1,234,567,789"));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_NEGATIVE_FORMAT)->text(), QStringLiteral("-1.1"));
        Press(&dialog, QStringLiteral("IDOK"));
        EXPECT_EQ(dialog.localeName, QStringLiteral("en-US"));
    }
    {
        CDialogNumericFormat dialog;
        dialog.show();
        auto* regions = Control<QComboBox>(&dialog, CDialogNumericFormat::IDC_REGION);
        regions->setCurrentIndex(regions->findData(QStringLiteral("de-DE")));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_DECIMAL)->text(), QStringLiteral(","));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_GROUP_SYMBOL)->text(), QStringLiteral("."));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_GROUPING)->text(), QStringLiteral("1.234.567.789"));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_NEGATIVE_FORMAT)->text(), QStringLiteral("-1,1"));
        EXPECT_EQ(Control<QLineEdit>(&dialog, CDialogNumericFormat::IDC_EXAMPLE)->text(), QStringLiteral("-123.456,79"));
        // Cancel returns nothing.
        Press(&dialog, QStringLiteral("IDCANCEL"));
        EXPECT_TRUE(dialog.localeName.isEmpty());
    }
    // The samples of the grouping rules and negative patterns.
    EXPECT_EQ(CDialogNumericFormat::GroupingSample(QStringLiteral("3"), QLatin1Char(',')), QStringLiteral("1234567,789"));
    EXPECT_EQ(CDialogNumericFormat::GroupingSample(QStringLiteral("3;2;0"), QLatin1Char(',')), QStringLiteral("12,34,56,789"));
    EXPECT_EQ(CDialogNumericFormat::GroupingSample(QStringLiteral("3;2"), QLatin1Char(' ')), QStringLiteral("1234 56 789"));
    EXPECT_EQ(CDialogNumericFormat::GroupingSample(QStringLiteral("4;0"), QLatin1Char(',')), QStringLiteral("4;0"));
    EXPECT_EQ(CDialogNumericFormat::NegativeSample(0, QLatin1Char('.')), QStringLiteral("(1.1)"));
    EXPECT_EQ(CDialogNumericFormat::NegativeSample(4, QLatin1Char(',')), QStringLiteral("1,1 -"));
    EXPECT_TRUE(CDialogNumericFormat::NegativeSample(7, QLatin1Char('.')).isEmpty());
}
