// The ASCII import and export windows driven as a user drives them (file chosen, lists set, OK
// pressed, messages answered), and the progress window fed by posted records as the workers
// reach it through the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "exchange/ui/DialogExportAscii.h"
#include "exchange/ui/DialogImportAscii.h"
#include "exchange/ui/DialogImportProgress.h"
#include "foundation/ImportProgressRecord.h"
#include "geodesy/Cfg.h"
#include "map/Layers.h"
#include "platform/Profile.h"
#include "platform/WindowMessage.h"
#include "processing/Grid.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Waypoints.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// The open project (map system UTM 31N) with its lists; the map and explorer refreshes counted;
// the text viewer replaced by a program that does nothing.
struct SAsciiProject {
    // Members are destroyed in reverse order of declaration, so the lists go first and the
    // application last. The global hooks that point at them are cleared in the destructor body,
    // which runs before any member is destroyed.
    CSurveyApp app;
    bvtest::CLogCapture services;
    CLayers layers;
    CAreas areas;
    CWaypoints waypoints;
    CRoutes routes;
    CComments comments;
    QString folder;
    QByteArray savedPath;
    // Both counters are raised by the lambdas put into the shell slots below. The lambdas capture
    // this, so the fixture has to stay at one address while the application can still call them.
    int redraws = 0, refreshes = 0;
    SAsciiProject()
    {
        app.InitCollections();
        folder = bvtest::NewTempFolder(QStringLiteral("asciiwindows"));
        for (const char* sub : {"Matrices", "Soundings", "Exports", "bin"})
            QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub));
        // The document path makes the temporary folder the project folder. A matrix imported by a
        // test therefore lands in its Matrices subfolder, where the tests look for it.
        services.SetDocument(folder + QStringLiteral("/survey.bvp"));
        SetAppServices(&services);
        CCoordSys utm;
        // The checks here are EXPECT and not ASSERT because a fatal assertion returns from its
        // function, which GoogleTest does not allow in a constructor. A failed load is reported
        // and the constructor goes on.
        EXPECT_EQ(app.cfg->LoadGrid(32631, utm), 0);
        app.cfg->SetMapCoordSys(utm);
        // The lists are reached through one global structure that holds plain pointers to this
        // fixture's members. They are valid only as long as the fixture lives, which is why the
        // destructor puts an empty structure back. Two of these fixtures alive at once would
        // overwrite each other's pointers.
        CProjectLists& lists = ProjectLists();
        lists.layers = &layers;
        lists.areas = &areas;
        lists.waypoints = &waypoints;
        lists.routes = &routes;
        lists.comments = &comments;
        // The comparison adds 1 for a redraw request and 0 for another code, so other messages to
        // the map view leave the count alone.
        app.shellSlots.mapView = [this](unsigned code, std::intptr_t) { redraws += code == UM_REDRAW_MAP; };
        app.shellSlots.refreshProjectExplorer = [this] { ++refreshes; };
        QFile viewer(folder + QStringLiteral("/bin/xdg-open"));
        viewer.open(QIODevice::WriteOnly);
        viewer.write("#!/bin/sh\nexit 0\n");
        viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old value is kept before the change so that the destructor can restore it. The
        // environment belongs to the whole test process, and a later test would otherwise search a
        // folder that has been removed.
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder + QStringLiteral("/bin")) + ':' + savedPath);
    }
    ~SAsciiProject()
    {
        // The process-wide settings are undone first and the folder is removed last. Leaving out
        // one of these steps would hand the next test a pointer into a destroyed fixture, or a
        // file chooser that still answers with a path in the removed folder.
        qputenv("PATH", savedPath);
        ProjectLists() = CProjectLists();
        FileChooserOverride() = nullptr;
        SetAppServices(nullptr);
        QDir(folder).removeRecursively();
    }
    // Returns the full path, ready to be handed to the file chooser. The QFile closes when the
    // function returns, so the text is on disk before the window reads it. Opening with WriteOnly
    // truncates, so a second call with the same name replaces the first content.
    QString Write(const QString& name, const QByteArray& text) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
};

// Answers every message box with its first button, keeping the texts in order.
class CAsciiBoxes {
public:
    // A click on OK does not return while a message box is open, because the box runs an event
    // loop of its own. The timer keeps firing inside that loop and answers from there. The object
    // must therefore exist before the click that may bring up a box, or the test would hang.
    CAsciiBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Only a QMessageBox is answered. With no modal window, or a modal window of another
            // class, the cast gives null and the tick does nothing, so the timer can run through a
            // whole test.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The text is taken, and the observer called, before the click, since the click ends
            // the box. A box that follows is caught by a later tick, so two messages in a row give
            // two entries in their order.
            texts.append(box->text());
            if (look)
                look(box);
            box->buttons().value(0)->click();
        });
        m_timer.start();
    }
    // Tests compare the whole list, so a box too many fails them just as a missing one does. A
    // test that presses OK again has to clear the list or expect the earlier texts in it too.
    QStringList texts;
    // Looks at each box before it is answered (a screenshot).
    std::function<void(QMessageBox*)> look;

private:
    // Declared last and so destroyed first: no tick can reach the texts or the observer after they
    // are gone.
    QTimer m_timer;
};

// The windows name each control with its id in decimal, which is the object name looked up here. T
// has to fit the class of the control too, since findChild matches on both. A miss is reported
// with the id and gives null.
template <class T> T* AsciiControl(QWidget* dialog, int id)
{
    T* control = dialog->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Puts the answer of the file chooser in place and then presses the browse button. The path is
// captured by value because the override outlives this call: it stays until another one replaces
// it or the fixture clears it. The mouse click is delivered before the function returns, so the
// file field can be checked straight after.
void ChooseAscii(QWidget* dialog, int browseId, const QString& path)
{
    FileChooserOverride() = [path](SFileRequest&) { return QStringList{path}; };
    QTest::mouseClick(AsciiControl<QPushButton>(dialog, browseId), Qt::LeftButton);
}

// Picks the entry of a drop-down list by its text, with the keyboard as a user does.
void PickAscii(QComboBox* list, const QString& text)
{
    // The text must match an entry exactly. The ASSERT leaves only this helper and not the calling
    // test, so after a wrong text the test carries on with the list unchanged.
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setFocus();
    // Each key press moves one entry, and the index is read again every time. Going from Sounding
    // (0) to Boundary (2) takes two presses and passes Waypoints on the way, so the window also
    // has to cope with the entries in between. At most one of the two loops does any work.
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

QStringList AsciiItems(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

TEST(ImportAsciiWindow, ControlsDefaultsAndTheDepthRow)
{
    SAsciiProject p;
    CDialogImportAscii dialog(ASCII_IMPORT_WAYPOINTS, nullptr, &p.app);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Import ASCII Data"));
    auto* kind = AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_KIND);
    EXPECT_EQ(AsciiItems(kind), (QStringList{"Sounding", "Waypoints", "Boundary", "Matrix", "Route"}));
    EXPECT_EQ(kind->currentText(), QStringLiteral("Waypoints"));
    auto* separator = AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_SEPARATOR);
    EXPECT_EQ(AsciiItems(separator), (QStringList{"Auto", "Comma", "Tab", "Space", "Pipe", "SemiColon"}));
    EXPECT_EQ(separator->currentText(), QStringLiteral("Auto"));
    auto* order = AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_ORDER);
    EXPECT_EQ(AsciiItems(order), (QStringList{"Longitude, Latitude", "Latitude, Longitude", "Easting, Northing",
                                              "Northing, Easting"}));
    EXPECT_EQ(order->currentText(), QStringLiteral("Easting, Northing"));
    auto* format = AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_FORMAT);
    EXPECT_EQ(AsciiItems(format), (QStringList{"Decimal", "DDMM.SSS", "DDMMSS.SS"}));
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_FILE)->text(),
              QString::fromLatin1(CDialogImportAscii::kNoFile));
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_HEADER_LINES)->text(), QStringLiteral("0"));
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_SKIP_FIELDS)->text(), QStringLiteral("0"));
    EXPECT_EQ(AsciiControl<QSpinBox>(&dialog, CDialogImportAscii::IDC_SKIP_SPIN)->maximum(), 255);
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_NUMERIC)->text(), QStringLiteral("en-US"));
    EXPECT_TRUE(AsciiControl<QLabel>(&dialog, CDialogImportAscii::IDC_PROJECTION_TEXT)->text().contains(QStringLiteral("31N")));
    auto* units = AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_UNITS);
    EXPECT_EQ(units->currentData().toInt(), 9001);
    EXPECT_GE(units->findData(9002), 0);
    // The depth unit row: soundings, boundaries and matrices only.
    EXPECT_FALSE(units->isVisible());
    // The list starts on Waypoints, so the first pick goes up and the others go down, and each of
    // them changes the selection. The label is compared with the drop-down list and not with a
    // fixed value, because the two must appear and vanish together.
    for (const char* k : {"Sounding", "Boundary", "Matrix", "Route"}) {
        PickAscii(kind, QString::fromLatin1(k));
        EXPECT_EQ(units->isVisible(), QByteArray(k) != "Route") << k;
        EXPECT_EQ(AsciiControl<QLabel>(&dialog, CDialogImportAscii::IDC_UNITS_LABEL)->isVisible(), units->isVisible());
    }
    // The loop above ended on Route, where the unit row is hidden. Going back to Matrix brings it
    // into view again for the screenshot.
    PickAscii(kind, QStringLiteral("Matrix"));
    // The spin arrows write the count.
    QTest::keyClick(AsciiControl<QSpinBox>(&dialog, CDialogImportAscii::IDC_HEADER_SPIN), Qt::Key_Up);
    // The count is held by two controls, an edit field and a spin box. The key press went to the
    // spin box, and the edit field has to follow from 0 to 1.
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_HEADER_LINES)->text(), QStringLiteral("1"));
    bvtest::SaveScreen(&dialog, QStringLiteral("import_ascii_window"));

    // Opened for a route, the list starts on Route.
    CRoute route;
    // The kind passed in says sounding, but the route wins: a window given a route starts on Route
    // whatever kind was asked for. The route is declared before the window so that it outlives it.
    CDialogImportAscii forRoute(ASCII_IMPORT_SOUNDING, &route, &p.app);
    EXPECT_EQ(AsciiControl<QComboBox>(&forRoute, CDialogImportAscii::IDC_KIND)->currentText(), QStringLiteral("Route"));
}

// An 11 x 11 grid of 1 m written in rows, imported as a matrix through the window: a layer named
// after the file, its file in the Matrices folder, all 121 values at their cells.
TEST(ImportAsciiWindow, MatrixImportedEndToEnd)
{
    SAsciiProject p;
    // Each depth is c + r * 100, which is different in every cell: column 3 of row 2 holds 203,
    // while a grid with rows and columns swapped would show 302 there.
    QByteArray text = "x;y;depth\n";
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c)
            text += QByteArray::number(431000 + c) + ';' + QByteArray::number(5720000 + r) + ';' +
                    QByteArray::number(c + r * 100) + '\n';
    const QString input = p.Write(QStringLiteral("survey grid.xyz"), text);
    CDialogImportAscii dialog(ASCII_IMPORT_SOUNDING, nullptr, &p.app);
    dialog.show();
    ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, input);
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_FILE)->text(), input);
    PickAscii(AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_KIND), QStringLiteral("Matrix"));
    auto* header = AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_HEADER_LINES);
    // Selecting the 0 already in the field lets the typed digit replace it. Typed without the
    // selection, the 1 would join the 0. The one line passed over is the row of column names.
    header->selectAll();
    QTest::keyClicks(header, QStringLiteral("1"));
    // No box is expected here. The object still has to be there, so that a failed import is
    // answered and its text shown by the assertion below, where an unanswered box would stop the
    // test.
    CAsciiBoxes boxes;
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty());
    // The separator list was left on Auto, so this is the character the import found by itself.
    // The window lives on the test's stack, which is why its last run can still be read after it
    // has closed.
    EXPECT_EQ(dialog.LastRun().separatorUsed, ';');
    EXPECT_TRUE(dialog.LastRun().points.empty()) << "the points are let go after the import";
    const QString mtx = p.folder + QStringLiteral("/Matrices/survey grid.xyz.mtx");
    const CLayer* layer = p.layers.Find(mtx);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(QFile::exists(mtx));
    EXPECT_EQ(layer->name, QStringLiteral("survey grid.xyz"));
    const auto* grid = static_cast<const CGrid*>(layer->grid);
    ASSERT_EQ(grid->GetColumns(), 11u);
    ASSERT_EQ(grid->GetRows(), 11u);
    // Cells are numbered row by row from the first row: column 3 of row 2 is cell 3 + 2 * 11 = 25
    // and must hold 203. The ASSERT stops at the first wrong cell and so keeps a shifted grid from
    // printing 121 failures.
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c)
            ASSERT_EQ(grid->GetValueAt(static_cast<uint32_t>(c + r * 11), 0), c + r * 100) << c << "/" << r;
    // One import asks for one redraw and one explorer refresh, however many points it read.
    EXPECT_EQ(p.redraws, 1);
    EXPECT_EQ(p.refreshes, 1);
}

// The same grid with its column names and a blank line above it and no header line to pass
// over, the separator left on "Auto": the separator is found on the first line that gives a
// point, the names are told as a line refused, and all 121 values are at their cells.
TEST(ImportAsciiWindow, AutoFindsTheSeparatorBelowColumnNamesAndABlankLine)
{
    SAsciiProject p;
    // With no header lines to pass over, the names are read as data and refused, since x is no
    // coordinate. The blank line is not counted as a refusal, so the summary speaks of 1 line and
    // not 2. Neither may settle the separator or stop the import.
    QByteArray text = "x;y;depth\r\n\r\n";
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c)
            text += QByteArray::number(431000 + c) + ';' + QByteArray::number(5720000 + r) + ';' +
                    QByteArray::number(c + r * 100) + "\r\n";
    const QString input = p.Write(QStringLiteral("named grid.csv"), text);
    CDialogImportAscii dialog(ASCII_IMPORT_SOUNDING, nullptr, &p.app);
    dialog.show();
    ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, input);
    PickAscii(AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_KIND), QStringLiteral("Matrix"));
    EXPECT_EQ(AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_SEPARATOR)->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_HEADER_LINES)->text(), QStringLiteral("0"));
    CAsciiBoxes boxes;
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialog.LastRun().separatorUsed, ';');
    EXPECT_EQ(dialog.LastRun().refusals.Summary().toStdString(),
              "1 lines refused: 1 with a coordinate that is no number in the chosen format");
    const CLayer* layer = p.layers.Find(p.folder + QStringLiteral("/Matrices/named grid.csv.mtx"));
    ASSERT_NE(layer, nullptr);
    const auto* grid = static_cast<const CGrid*>(layer->grid);
    ASSERT_EQ(grid->GetColumns(), 11u);
    ASSERT_EQ(grid->GetRows(), 11u);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c)
            ASSERT_EQ(grid->GetValueAt(static_cast<uint32_t>(c + r * 11), 0), c + r * 100) << c << "/" << r;
}

TEST(ImportAsciiWindow, WrongOrderForTheSystemSaysSoAndStaysOpen)
{
    SAsciiProject p;
    // The map system is a projected one, while the order picked below says the file holds
    // longitude and latitude. That mismatch brings the first box, and as no point comes out of it,
    // the second one follows.
    const QString input = p.Write(QStringLiteral("points.txt"), "3.5 51.25 4\n");
    CDialogImportAscii dialog(ASCII_IMPORT_WAYPOINTS, nullptr, &p.app);
    dialog.show();
    ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, input);
    PickAscii(AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_ORDER), QStringLiteral("Longitude, Latitude"));
    CAsciiBoxes boxes;
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    // ASSERT because both entries are read by index right after. Only the start of the first text
    // is checked, the second is compared in full.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("You are trying to import ASCII data in geographic format")));
    EXPECT_EQ(boxes.texts[1], QString::fromLatin1(CDialogImportAscii::kNoVertices));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(p.waypoints.GetCount(), 0);
    // Nothing chosen yet: nothing read, and the message says so.
    CDialogImportAscii empty(ASCII_IMPORT_SOUNDING, nullptr, &p.app);
    empty.show();
    // The same answering object serves the second window, so the two texts of the first have to go
    // before its only message is compared.
    boxes.texts.clear();
    QTest::mouseClick(empty.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Failed to import ASCII data: no file is chosen. Click "
                                                      "'Browse...' to select an ASCII file.")});
    EXPECT_TRUE(empty.isVisible());
}

// Every failure of the import says which it was, with the file, in a box and in the general log:
// a file that cannot be opened, an empty or binary file, a number format the system does not
// know, a file of which no line holds a point (the lines refused counted by reason). Lines refused
// among good ones are told in a box as well; the good ones are imported.
TEST(ImportAsciiWindow, EachFailureSaysWhatHappenedWithTheFile)
{
    SAsciiProject p;
    const QString review = QStringLiteral("\n\nNo vertices have been detected, please review the import settings and "
                                          "try again.");
    // The byte values 0 to 31 repeated eight times: control characters only, with no digit or
    // letter among them, and the zero byte is there too.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(static_cast<char>(i % 32));
    struct Case {
        const char* what;
        QString file;
        QByteArray text;          // written unless null
        const char* separator;    // the list's entry
        const char* locale;       // the numeric format
        // A file of two line ends is not empty, so it gets its own reason, that it holds no lines.
        // In single.txt neither line has a character that Auto could take as separator, so both
        // are refused for that and not for a missing field.
        QString why;              // after "Failed to import ASCII data from [path]: "
        QString advice;
        const char* screen;       // a screenshot of the box, when named
    };
    // In bad.txt the refusals add up as follows: x, abc and 5720001,5 are the three bad
    // coordinates, the last because en-US has no decimal comma, 5x is the bad depth, and the lone
    // 431000 lacks its second field. That makes 5, as the blank line is not counted.
    const Case cases[] = {
        {"missing", QStringLiteral("missing.txt"), QByteArray(), "Auto", "en-US",
         QStringLiteral("it cannot be opened (No such file or directory)"), QString(), nullptr},
        {"empty", QStringLiteral("empty.txt"), QByteArray(""), "Auto", "en-US", QStringLiteral("it is empty"), QString(),
         nullptr},
        {"binary", QStringLiteral("sonar.bin"), binary, "Auto", "en-US", QStringLiteral("it holds binary data, not text"),
         QString(), "import-ascii-binary-file"},
        {"locale", QStringLiteral("points.txt"), QByteArray("431000;5720000;5\n"), "Auto", "xx-QQ",
         QStringLiteral("the number format (locale) [xx-QQ] is not known on this system"), review, nullptr},
        {"no line read", QStringLiteral("bad.txt"),
         QByteArray("x;y;depth\nabc;5720000;1\n431000;5720000;5x\n431000\n\n431001;5720001,5;2\n"), "SemiColon",
         "en-US",
         QStringLiteral("5 lines refused: 3 with a coordinate that is no number in the chosen format, 1 with a depth "
                        "that is no number, 1 with fewer than the two coordinate fields"),
         review, "import-ascii-lines-refused"},
        {"no separator found", QStringLiteral("single.txt"), QByteArray("431000\n5720000\n"), "Auto", "en-US",
         QStringLiteral("2 lines refused: 2 without a field separator (TAB, \";\", \",\", \"|\" or a blank)"),
         review, nullptr},
        {"header only", QStringLiteral("header.txt"), QByteArray("\n\n"), "Comma", "en-US",
         QStringLiteral("it holds no lines"), review, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Null and empty differ here. QByteArray() is null, so the missing file is never written;
        // QByteArray("") is empty but not null, so a file of zero bytes is created. Mixing them up
        // would test the same failure twice.
        const QString path = c.text.isNull() ? p.folder + QLatin1Char('/') + c.file : p.Write(c.file, c.text);
        CDialogImportAscii dialog(ASCII_IMPORT_BOUNDARY, nullptr, &p.app);
        dialog.show();
        ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, path);
        PickAscii(AsciiControl<QComboBox>(&dialog, CDialogImportAscii::IDC_SEPARATOR), QString::fromLatin1(c.separator));
        // A number format kept from an earlier run that this system does not have.
        AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_NUMERIC)->setText(QString::fromLatin1(c.locale));
        CAsciiBoxes boxes;
        if (c.screen)
            boxes.look = [&c](QMessageBox* box) { bvtest::SaveScreen(box, QString::fromLatin1(c.screen)); };
        // The log grows from case to case because they share one fixture. The count taken before
        // the click lets the check demand one new line and no more.
        const std::size_t logged = p.services.Lines(QStringLiteral("General")).size();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        // The box and the log share this sentence. The advice to look at the settings is added in
        // the box only, and the log puts its own prefix in front. Both values go into one arg
        // call, so a percent sign in the path would not be taken for a placeholder.
        const QString text = QStringLiteral("Failed to import ASCII data from [%1]: %2.").arg(path, c.why);
        EXPECT_EQ(boxes.texts, QStringList{text + c.advice});
        const auto general = p.services.Lines(QStringLiteral("General"));
        ASSERT_EQ(general.size(), logged + 1);
        EXPECT_EQ(general.back().text, QStringLiteral("[ASCII-Import] ") + text);
        EXPECT_EQ(general.back().level, LOG_ERROR);
        EXPECT_TRUE(dialog.isVisible());
        // The fixture is shared by the cases, so a boundary left behind by one failed import would
        // show in each case after it.
        EXPECT_EQ(p.areas.GetCount(), 0);
    }

    // Good lines among refused ones: the good ones become the boundary, a box counts the others.
    const QString mixed = p.Write(QStringLiteral("mixed.txt"), "431000,5720000,5\n431000,5720000x,5\n431010,5720010,6\n");
    CDialogImportAscii dialog(ASCII_IMPORT_BOUNDARY, nullptr, &p.app);
    dialog.show();
    ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, mixed);
    CAsciiBoxes boxes;
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("2 point(s) read from [%1]; 1 lines refused: 1 with a coordinate "
                                                      "that is no number in the chosen format.\n\nThe refused lines "
                                                      "were left out.")
                                           .arg(mixed)});
    // The count of one covers the failed cases above as well. The second line is refused for
    // 5720000x, so the vertices come from lines one and three, and two points are enough to make a
    // boundary.
    ASSERT_EQ(p.areas.GetCount(), 1);
    const CArea* area = p.areas.GetAt(0);
    ASSERT_EQ(area->GetVertexCount(), 2);
    EXPECT_DOUBLE_EQ(area->GetVertex(0)->x, 431000.0);
    EXPECT_DOUBLE_EQ(area->GetVertex(0)->y, 5720000.0);
    EXPECT_DOUBLE_EQ(area->GetVertex(1)->x, 431010.0);
    EXPECT_DOUBLE_EQ(area->GetVertex(1)->y, 5720010.0);
}

// "View..." of a file that is gone says so, with the file, in a box and the general log.
TEST(ImportAsciiWindow, ViewOfAFileThatIsGoneSaysSo)
{
    SAsciiProject p;
    const QString path = p.Write(QStringLiteral("gone.txt"), "431000;5720000;5\n");
    CDialogImportAscii dialog(ASCII_IMPORT_SOUNDING, nullptr, &p.app);
    dialog.show();
    ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, path);
    // The file exists while it is chosen and goes only afterwards, so the failure has to be
    // noticed when the button is pressed.
    ASSERT_TRUE(QFile::remove(path));
    CAsciiBoxes boxes;
    QTest::mouseClick(AsciiControl<QPushButton>(&dialog, CDialogImportAscii::IDC_VIEW), Qt::LeftButton);
    const QString text = QStringLiteral("Failed to display ASCII file [%1]: the file does not exist.").arg(path);
    EXPECT_EQ(boxes.texts, QStringList{text});
    const auto general = p.services.Lines(QStringLiteral("General"));
    ASSERT_FALSE(general.empty());
    EXPECT_EQ(general.back().text, QStringLiteral("[ASCII-Import] ") + text);
}

// Opened by the route planner, the window appends to the planner's route. The project may delete
// that route while the window waits on one of its modal steps (the file choice, the numeric
// format, the projection, a message after OK) or while the window itself is open: the window then
// touches the route no more (the memory checker sees any access), builds no other route in its
// place, logs it once and closes.
TEST(ImportAsciiWindow, RouteDeletedWhileAModalStepIsOpenIsLeftAlone)
{
    SAsciiProject p;
    const QString input = p.Write(QStringLiteral("legs.txt"), "Easting,Northing\r\n500000.0,5770000.0\r\n500100.0,5770050.0\r\n");
    std::unique_ptr<CRoute> route;
    // Deletes the route when the first modal window opens, then answers it.
    const auto deleteOnModal = [&route](QTimer& user) {
        // The timer fires inside the modal window's own event loop, while the handler that opened
        // it is still waiting further down the stack. That is the moment at which the route
        // disappears. Later ticks do no harm, since resetting an empty pointer does nothing.
        QObject::connect(&user, &QTimer::timeout, [&route, &user] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal)
                return;
            route.reset();
            // A message box is a QDialog as well, so it passes the first cast and has to be told
            // apart here. It is answered with its first button, and any other dialog is cancelled.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->buttons().value(0)->click();
            else
                modal->reject();
        });
        user.start(10);
    };
    struct Case {
        const char* what;
        std::function<void(CDialogImportAscii&, QTimer&)> step;
    };
    const Case cases[] = {
        {"file choice", [&](CDialogImportAscii& d, QTimer&) {
             // Replaces the chooser set by ChooseAscii. The route goes before a file name is
             // returned, so the window gets a valid choice for a route that no longer exists.
             FileChooserOverride() = [&](SFileRequest&) {
                 route.reset();
                 return QStringList{input};
             };
             QTest::mouseClick(AsciiControl<QPushButton>(&d, CDialogImportAscii::IDC_BROWSE), Qt::LeftButton);
         }},
        {"numeric format", [&](CDialogImportAscii& d, QTimer& user) {
             deleteOnModal(user);
             QTest::mouseClick(AsciiControl<QPushButton>(&d, CDialogImportAscii::IDC_SELECT_NUMERIC), Qt::LeftButton);
         }},
        {"projection", [&](CDialogImportAscii& d, QTimer& user) {
             deleteOnModal(user);
             QTest::mouseClick(AsciiControl<QPushButton>(&d, CDialogImportAscii::IDC_SELECT_PROJECTION), Qt::LeftButton);
         }},
        {"message after OK", [&](CDialogImportAscii& d, QTimer& user) {
             // This order does not fit the projected map system, which brings up a message after
             // OK and so gives the timer a modal window to act on.
             PickAscii(AsciiControl<QComboBox>(&d, CDialogImportAscii::IDC_ORDER), QStringLiteral("Longitude, Latitude"));
             deleteOnModal(user);
             QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
         }},
        {"the window itself", [&](CDialogImportAscii& d, QTimer&) {
             route.reset();
             QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case deletes the route, so each starts with a new one. It gets one point of its
        // own, so it is not empty when the window opens.
        route = std::make_unique<CRoute>();
        route->AddNew();
        CDialogImportAscii dialog(ASCII_IMPORT_SOUNDING, route.get(), &p.app);
        dialog.show();
        ChooseAscii(&dialog, CDialogImportAscii::IDC_BROWSE, input);
        auto* header = AsciiControl<QLineEdit>(&dialog, CDialogImportAscii::IDC_HEADER_LINES);
        header->selectAll();
        QTest::keyClicks(header, QStringLiteral("1"));
        // Counted after the setup and before the step, so that only lines logged from the step
        // onwards are compared below.
        const std::size_t logged = p.services.Lines(QStringLiteral("General")).size();
        QTimer user;
        c.step(dialog, user);
        // Stopped before the checks so that it cannot act on a modal window opened later. The step
        // itself has returned only after its modal window was closed.
        user.stop();
        EXPECT_FALSE(route) << "the modal step was not reached";
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // OK once more (the window as a caller may still hold it): nothing is built.
        dialog.OnOK();
        EXPECT_EQ(p.routes.GetCount(), 0);
        EXPECT_EQ(p.redraws, 0);
        QStringList lines;
        const auto all = p.services.Lines(QStringLiteral("General"));
        for (std::size_t i = logged; i < all.size(); ++i)
            lines << all[i].text;
        // The step and the extra OnOK together may leave one line only, so the second call must
        // not log the loss again.
        EXPECT_EQ(lines, QStringList{QStringLiteral("[ASCII-Import] The route the points were to be appended to has "
                                                    "been deleted; nothing was imported.")});
        FileChooserOverride() = nullptr;
    }
    // With its route alive, the window appends to it as before.
    route = std::make_unique<CRoute>();
    route->AddNew();
    CDialogImportAscii alive(ASCII_IMPORT_SOUNDING, route.get(), &p.app);
    alive.show();
    ChooseAscii(&alive, CDialogImportAscii::IDC_BROWSE, input);
    auto* header = AsciiControl<QLineEdit>(&alive, CDialogImportAscii::IDC_HEADER_LINES);
    header->selectAll();
    QTest::keyClicks(header, QStringLiteral("1"));
    QTest::mouseClick(alive.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(alive.result(), QDialog::Accepted);
    // One point from AddNew plus the two in the file make 3. The project's own list stays empty
    // because the points went to the route that was passed in.
    EXPECT_EQ(route->GetCount(), 3);
    EXPECT_EQ(p.routes.GetCount(), 0);
}

TEST(ExportAsciiWindow, BoundaryWrittenAsChosen)
{
    SAsciiProject p;
    auto* area = new CArea;
    area->name = QStringLiteral("Quay");
    area->AppendVertex(new CShapeVertex(431000.0, 5720000.0, 1.0));
    // The export takes a height of -9999 as no height, so this vertex must leave its column blank
    // in the file below and not be converted to feet.
    area->AppendVertex(new CShapeVertex(431010.0, 5720000.0, -9999.0));
    area->AppendVertex(new CShapeVertex(431010.0, 5720010.0, 3.048));
    p.areas.Add(area);
    CWaypoint* w = p.waypoints.AddNew();
    w->latitude = 51.5;
    w->longitude = 3.5;
    // The field list has to be in the profile before the window is constructed, since the window
    // is expected to show it as soon as it opens.
    bvplatform::CProfile::WriteString(QStringLiteral("Preferences\\ExportASCII"), QStringLiteral("AsciiFields"),
                                      QStringLiteral("Easting,Northing,Z-Value,Object Name"));
    CDialogExportAscii dialog(&p.app);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* data = AsciiControl<QComboBox>(&dialog, CDialogExportAscii::IDC_DATA);
    EXPECT_EQ(AsciiItems(data), (QStringList{"Quay", "Waypoints"}));
    EXPECT_EQ(AsciiControl<QLineEdit>(&dialog, CDialogExportAscii::IDC_FIELDS)->text(),
              QStringLiteral("Easting,Northing,Z-Value,Object Name"));
    auto* separator = AsciiControl<QComboBox>(&dialog, CDialogExportAscii::IDC_SEPARATOR);
    EXPECT_EQ(separator->currentText(), QStringLiteral("Comma"));
    EXPECT_TRUE(AsciiControl<QCheckBox>(&dialog, CDialogExportAscii::IDC_HEADER)->isChecked());
    auto* units = AsciiControl<QComboBox>(&dialog, CDialogExportAscii::IDC_UNITS);
    EXPECT_TRUE(units->isVisible());
    // The entry is looked up by its data and then picked by its text, so the test does not depend
    // on how the unit is worded. It is the unit in which the height 3.048 is written as 10.000 and
    // 1.0 as 3.281.
    PickAscii(units, units->itemText(units->findData(9002)));
    PickAscii(separator, QStringLiteral("SemiColon"));
    bvtest::SaveScreen(&dialog, QStringLiteral("export_ascii_window"));

    // The placeholder is no file name.
    CAsciiBoxes boxes;
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("You did not specify a valid filename.")});
    EXPECT_TRUE(dialog.isVisible());

    // The refused OK left the window open with its choices kept, so naming a file is all that the
    // second OK needs. The expected content shows the semicolon and the unit picked before the
    // refusal.
    const QString output = p.folder + QStringLiteral("/Exports/quay.txt");
    ChooseAscii(&dialog, CDialogExportAscii::IDC_BROWSE, output);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << boxes.texts.join(QLatin1Char('|')).toStdString();
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Heights in feet; the vertex without height leaves its column empty.
    EXPECT_EQ(file.readAll(), QByteArray("Easting;Northing;Z-Value;Object Name\r\n"
                                         "431000.000;5720000.000;3.281;Quay\r\n"
                                         "431010.000;5720000.000;;Quay\r\n"
                                         "431010.000;5720010.000;10.000;Quay\r\n"));

    // Waypoints have no heights: the unit row goes.
    CDialogExportAscii again(&p.app);
    // The window must be shown before the check: a control in a window not yet shown counts as not
    // visible, and the test would pass without proving anything.
    again.show();
    PickAscii(AsciiControl<QComboBox>(&again, CDialogExportAscii::IDC_DATA), QStringLiteral("Waypoints"));
    EXPECT_FALSE(AsciiControl<QComboBox>(&again, CDialogExportAscii::IDC_UNITS)->isVisible());
}

TEST(ExportAsciiWindow, NothingToExportIsSaidOnOpening)
{
    SAsciiProject p;
    // Has to exist before the window opens, because the message comes without any button being
    // pressed.
    CAsciiBoxes boxes;
    CDialogExportAscii dialog(&p.app);
    dialog.show();
    // The message is not taken to be there when show returns, so events are pumped until a box has
    // been answered, for five seconds at most.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !boxes.texts.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.texts, QStringList{QString::fromLatin1(CDialogExportAscii::kNoData)});
    EXPECT_EQ(AsciiControl<QComboBox>(&dialog, CDialogExportAscii::IDC_DATA)->count(), 0);
}

// Records posted to the window as the main window passes them on: a row each, freed by the
// window; other codes and a null record change nothing.
TEST(ImportProgressWindow, PostedRecordsBecomeRows)
{
    // The window deletes itself on closing. The QPointer turns null when that happens, which is
    // what the last check waits for; a plain pointer would be left dangling.
    QPointer<CDialogImportProgress> window = new CDialogImportProgress();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Longer than the 260 characters that a record keeps of a name, so the row has to show the
    // name cut short.
    const QString longName = QString(300, QLatin1Char('n'));
    PostWindowMessage(window, WM_USER, UM_IMPORT_PROGRESS,
                      reinterpret_cast<LPARAM>(NewImportProgressRecord(longName, QStringLiteral("Reading"), 0, 12)));
    PostWindowMessage(window, WM_USER, UM_IMPORT_PROGRESS, 0);
    // Posted under a code the window does not handle. A record is freed only by a window that
    // takes it, so this one stays with the test, which frees it at the end once the messages have
    // been handled.
    ImportProgressRecord* other = NewImportProgressRecord(QStringLiteral("other"), QString(), 0, 1);
    PostWindowMessage(window, WM_USER, 1047, reinterpret_cast<LPARAM>(other));
    PostWindowMessage(window, WM_USER, UM_IMPORT_PROGRESS,
                      reinterpret_cast<LPARAM>(NewImportProgressRecord(QStringLiteral("b.raw"), QStringLiteral("Done"),
                                                                       ImportProgressRecord::kCompleted, 100)));
    QTreeWidget* jobs = window->Jobs();
    ASSERT_TRUE(bvtest::PumpUntil([&] { return jobs->topLevelItemCount() == 2; }, 5000));
    // Two rows may be reached before everything posted has been handled. One more round of events
    // gives a wrongly accepted message the chance to add a third row, and the count is then
    // checked again.
    QApplication::processEvents();
    EXPECT_EQ(jobs->topLevelItemCount(), 2);
    // The newest job stands on top, so the record posted last is row 0 and the first one has moved
    // down to row 1.
    EXPECT_EQ(jobs->topLevelItem(0)->text(0), QStringLiteral("b.raw"));
    EXPECT_EQ(jobs->topLevelItem(0)->text(2), QStringLiteral("Completed - 100%"));
    EXPECT_EQ(jobs->topLevelItem(1)->text(0), longName.left(260));
    EXPECT_EQ(jobs->topLevelItem(1)->text(1), QStringLiteral("Reading"));
    EXPECT_EQ(jobs->topLevelItem(1)->text(2), QStringLiteral("Working - 12%"));
    std::free(other);  // not the window's code: the record stayed with the sender
    window->close();
    // Deletion on close is deferred to the event loop, so the pointer is still set when close
    // returns. The macro keeps processing events until it is null or its time is up.
    QTRY_VERIFY(window.isNull());
}

} // namespace
