// Starting a project: the checks of Create in their order, the project folder with its
// sub-folders and a project file that xmllint accepts, the choice of the map grid, what a failed
// attempt leaves behind, and the properties dialog.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "foundation/HelperFiles.h"
#include "foundation/UnitConverter.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "platform/PlatformPaths.h"
#include "project/ProjectTestSupport.h"
#include "project/ui/DialogNewProject.h"
#include "project/ui/DialogProject.h"
#include "shell/ShellTestHelpers.h"
#include "support/LogCapture.h"

namespace {

// Compared against the full listing of a new project folder, so an extra sub-folder fails as well
// as a missing one. The order here is free, since the expected names are sorted first.
const char* const kSubFolders[] = {"RawData", "Modified", "Soundings", "Logs",    "Matrices", "Tides",   "Maps",
                                   "Draft",   "Velocity", "Reports",   "Exports", "Backups",  "SideScan"};

// gtest builds a new fixture for each test, so the registered project objects and the temporary
// location start fresh, and a grid chosen in one test isn't carried into the next.
class NewProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.cfg.SetDatabasePath(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        location = bvtest::NewTempFolder(QStringLiteral("projects"));
    }
    // Clicks Create, the button named "1", and returns the texts of the message boxes that came
    // up. The answerer must exist before the click, because a box opens and has to be answered
    // while the click is still being handled. An empty list means the attempt raised no message.
    QStringList Press(CDialogNewProject& d)
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Ok);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return answer.texts;
    }
    // Lists files and folders alike, sorted by name. A folder that doesn't exist gives an empty
    // list too, so an empty result alone doesn't prove that the folder is there.
    static QStringList Entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    bvtest::CLogCapture reports;
    SAppProject app;
    QString location;
};

const QString kName = QStringLiteral("Failed to create new project: please enter a valid filename for the new project.");
// Also expected for "..", which holds none of these characters.
const QString kChars = QStringLiteral("A project name can't contain any of the following characters:\n"
                                      " ( \\ / : * ? \" < > | )");
const QString kProjection = QStringLiteral("Failed to create project: it is required to select a map projection.");
const QString kLocation = QStringLiteral(
    "Failed to create new project: please enter a valid folder under which the project should be created.");
const QString kExists =
    QStringLiteral("Failed to create new project: a folder with the specified project name already exists.");

} // namespace

TEST_F(NewProject, TextsAndDefaults)
{
    CDialogNewProject d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Create new project"));
    EXPECT_EQ(d.NameEdit()->text(), QStringLiteral("<Please enter a name for this project>"));
    EXPECT_EQ(d.ProjectionEdit()->text(), QStringLiteral("<Click 'Select...' to set a map projection>"));
    EXPECT_TRUE(d.ProjectionEdit()->isReadOnly());
    EXPECT_TRUE(d.LocationEdit()->isReadOnly());
    EXPECT_EQ(d.LocationEdit()->text(), GetUserDocumentsFolder());
    EXPECT_TRUE(QFileInfo(GetUserDocumentsFolder()).isDir());
    EXPECT_TRUE(d.DescriptionEdit()->text().isEmpty());
    EXPECT_TRUE(d.SurveyorEdit()->text().isEmpty());
    EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("1"))->text(), QStringLiteral("Create"));
    EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("1"))->isDefault());
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("new_project_dialog"));
}

TEST_F(NewProject, EachBadEntryGivesItsMessageInOrder)
{
    QDir(location).mkdir(QStringLiteral("Taken"));
    const QString grid = QStringLiteral("WGS 84 / UTM zone 31N");
    const QString nowhere = location + QStringLiteral("/missing");
    // Each row must give exactly one message, so a row with several bad entries shows which check
    // stops the attempt. The first row has no name, no grid and a missing location, and only the
    // name is reported. "a<b" gets the name message although < is among the listed characters,
    // while "*" and "a:b" get the character message.
    const struct {
        const char* name;   // null: leave the placeholder
        bool projection;
        bool locationExists;
        QString message;
    } cases[] = {
        {nullptr, false, false, kName},   // untouched dialog: the name is checked first
        {"", true, true, kName},
        {"a<b", true, true, kName},
        {"*", true, true, kChars},
        {"a:b", true, true, kChars},
        {"..", true, true, kChars},
        {"Survey1", false, true, kProjection},
        {"Survey1", true, false, kLocation},
        {"Taken", true, true, kExists},
    };
    for (const auto& c : cases) {
        CDialogNewProject d;
        d.show();
        // A null name leaves the placeholder text in the field, while "" clears it; both must be
        // refused.
        if (c.name)
            d.NameEdit()->setText(QString::fromUtf8(c.name));
        if (c.projection)
            d.ProjectionEdit()->setText(grid);
        // The field is read-only for the user, but setText still changes it from code.
        d.LocationEdit()->setText(c.locationExists ? location : nowhere);
        if (!c.name)
            d.LocationEdit()->setText(nowhere);
        EXPECT_EQ(Press(d), QStringList{c.message}) << (c.name ? c.name : "(placeholder)");
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.GetProjectPath().isEmpty());
    }
    // Nothing was made, not even inside the folder that already existed.
    EXPECT_EQ(Entries(location), QStringList{"Taken"});
    // Entries would also be empty for a missing folder, but the check above has shown that Taken
    // is still there.
    EXPECT_TRUE(Entries(location + QStringLiteral("/Taken")).isEmpty());
}

TEST_F(NewProject, SelectChoosesTheGridAndCreateMakesFolderSubFoldersAndProjectFile)
{
    BV_REQUIRE_PEER("xmllint");
    CDialogNewProject d;
    d.show();
    // "Select..." opens the selection dialog: the grid is searched for and chosen with OK.
    QTimer::singleShot(50, [&]() {
        auto* picker = dynamic_cast<CDialogCoordSys*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        QTest::keyClicks(picker->SearchBox(), QStringLiteral("EPSG:32631"));
        // MatchRecursive takes the search below the top-level items, where findItems would
        // otherwise stop. Matching the end of the text, with both parentheses, pins the full code
        // whatever name stands before it.
        QList<QTreeWidgetItem*> found = picker->Tree()->findItems(QStringLiteral("(EPSG:32631)"),
                                                                  Qt::MatchEndsWith | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        picker->Tree()->setCurrentItem(found.first());
        QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    // This click returns only after the selection dialog has closed, so the timer had to be
    // started first. It fires inside that dialog's own event loop, where the picker is the active
    // modal widget.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1126")), Qt::LeftButton);
    EXPECT_EQ(d.ProjectionEdit()->text(), QStringLiteral("WGS 84 / UTM zone 31N"));
    EXPECT_EQ(app.cfg.GetMapCoordSys().gridId, 32631);

    // The rows cover the extension. "Survey1" gets .bvp added for the file but not for its folder,
    // while "Survey2.bvp" already ends in it, so folder and file carry the same name. The second
    // row puts Survey1 below x.bvp, where it can't clash with the Survey1 folder left by the first
    // row.
    const struct {
        const char* subFolder;   // of the location, made first
        const char* name;
        const char* file;        // below the location
    } cases[] = {
        {"", "Survey1", "Survey1/Survey1.bvp"},
        {"x.bvp", "Survey1", "x.bvp/Survey1/Survey1.bvp"},   // ".bvp" in a folder name does not count
        {"", "Survey2.bvp", "Survey2.bvp/Survey2.bvp"},      // no second extension
    };
    for (const auto& c : cases) {
        CDialogNewProject create;
        QString folder = location;
        if (*c.subFolder) {
            folder += QLatin1Char('/') + QString::fromLatin1(c.subFolder);
            QDir().mkpath(folder);
        }
        create.NameEdit()->setText(QString::fromLatin1(c.name));
        // Copies only the shown text, which doesn't contain 32631; the grid itself was put in
        // app.cfg by the selection above.
        create.ProjectionEdit()->setText(d.ProjectionEdit()->text());
        create.LocationEdit()->setText(folder);
        create.DescriptionEdit()->setText(QStringLiteral("Harbour entrance"));
        create.SurveyorEdit()->setText(QStringLiteral("J. Doe"));
        create.show();
        EXPECT_TRUE(Press(create).isEmpty()) << c.name;
        EXPECT_EQ(create.result(), QDialog::Accepted);
        const QString file = location + QLatin1Char('/') + QString::fromLatin1(c.file);
        EXPECT_EQ(QFileInfo(create.GetProjectPath()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
        ASSERT_TRUE(QFileInfo(file).isFile()) << c.file;
        // Starts at -1 so that a run that never sets the code fails the check.
        int exitCode = -1;
        bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}, {}, &exitCode);
        EXPECT_EQ(exitCode, 0) << c.file;
        QStringList expected;
        for (const char* sub : kSubFolders)
            expected << QString::fromLatin1(sub);
        expected << QFileInfo(file).fileName();
        // Entries sorts by name, so the expected list must be sorted too: 13 sub-folders and the
        // project file make 14 entries.
        expected.sort();
        EXPECT_EQ(Entries(QFileInfo(file).path()), expected);
        const SProjectOptions o = app.options.GetProjectOptions();
        // The project name keeps what was typed, so the last row stores "Survey2.bvp" with its
        // extension.
        EXPECT_EQ(o.name, QString::fromLatin1(c.name));
        EXPECT_EQ(o.description, QStringLiteral("Harbour entrance"));
        EXPECT_EQ(o.surveyor, QStringLiteral("J. Doe"));
    }
    // The project file carries the chosen grid.
    EXPECT_TRUE(ReadFileBytes(location + QStringLiteral("/Survey1/Survey1.bvp")).contains("32631"));
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("new_project_selected"));
}

// The entries are all valid, so the attempt gets past those checks and fails only at the project
// file. If it left the Survey1 folder behind, the second press would be refused because a folder
// of that name exists.
TEST_F(NewProject, AFailedProjectFileRemovesWhatTheAttemptMadeSoTheNextAttemptWorks)
{
    CDialogNewProject d;
    d.show();
    d.NameEdit()->setText(QStringLiteral("Survey1"));
    d.ProjectionEdit()->setText(QStringLiteral("WGS 84 / UTM zone 31N"));
    d.LocationEdit()->setText(location);
    {
        // The writer fails while the project lists are not all there.
        SProjectObjects incomplete = GetProjectObjects();
        // Changes a copy of the registered set, so app.comments itself is untouched and its
        // address can be put back below for the second press.
        incomplete.comments = nullptr;
        SetProjectObjects(&incomplete);
        EXPECT_EQ(Press(d),
                  QStringList{"Failed to create new project: the project file could not be created."});
        SProjectObjects whole = incomplete;
        whole.comments = &app.comments;
        SetProjectObjects(&whole);
    }
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(Entries(location).isEmpty());
    // A failed attempt must not leave its project name in the options either.
    EXPECT_TRUE(app.options.GetProjectOptions().name.isEmpty());
    EXPECT_TRUE(Press(d).isEmpty());
    EXPECT_TRUE(QFileInfo(location + QStringLiteral("/Survey1/Survey1.bvp")).isFile());
}

TEST(ProjectProperties, ShowsTheProjectAndChangesOnlyDescriptionAndSurveyor)
{
    bvtest::CLogCapture services;
    SAppProject app;
    CUnitConverter units;
    const QString db = bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
    ASSERT_EQ(units.LoadFrom(db), 0);
    app.cfg.SetDatabasePath(db);
    app.cfg.SetUnitConverter(&units);
    CCoordSys grid;
    ASSERT_EQ(app.cfg.LoadGrid(32631, grid), 0);
    app.cfg.SetMapCoordSys(grid);
    // Only the path text matters here: the dialog shows its folder part, and this test doesn't
    // create the file.
    services.SetDocument(QStringLiteral("/data/projects/Survey1/Survey1.bvp"));
    SProjectOptions o;
    o.name = QStringLiteral("Survey1");
    o.description = QStringLiteral("Old description");
    o.surveyor = QStringLiteral("A. Surveyor");
    // A field this test doesn't edit in the dialog. It must still be 7 after either button, so
    // storing the description and surveyor must not reset the rest of the options.
    o.colorPalette = 7;
    app.options.SetProjectOptions(o);

    // The pass that drops the changes comes first, so both passes start from the old description
    // and surveyor. In the other order, the pass expecting the old texts would find the new ones.
    for (const bool ok : {false, true}) {
        CDialogProject d;
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Project Properties"));
        auto text = [&](const char* id) { return d.findChild<QLineEdit*>(QString::fromLatin1(id))->text(); };
        EXPECT_EQ(text("1024"), QStringLiteral("Survey1"));
        EXPECT_EQ(text("1078"), QStringLiteral("/data/projects/Survey1"));
        EXPECT_EQ(text("1077"), QStringLiteral("#32631 - WGS 84 / UTM zone 31N"));
        EXPECT_EQ(text("1484"), QStringLiteral("metre"));
        EXPECT_EQ(text("1320"), QStringLiteral("metre"));
        for (const char* id : {"1024", "1078", "1537", "1077", "1484", "1320"})
            EXPECT_TRUE(d.findChild<QLineEdit*>(QString::fromLatin1(id))->isReadOnly()) << id;
        d.findChild<QTextEdit*>(QStringLiteral("1009"))->setPlainText(QStringLiteral("New description"));
        d.findChild<QLineEdit*>(QStringLiteral("1125"))->setText(QStringLiteral("B. Surveyor"));
        // setText gets past the read-only state that stops the user. Neither button may carry
        // "Renamed" into the options, so the name is Survey1 after both passes.
        d.findChild<QLineEdit*>(QStringLiteral("1024"))->setText(QStringLiteral("Renamed"));
        if (!ok)
            shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("project_properties"));
        QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(ok ? "1" : "2")), Qt::LeftButton);
        const SProjectOptions after = app.options.GetProjectOptions();
        EXPECT_EQ(after.name, QStringLiteral("Survey1"));
        EXPECT_EQ(after.colorPalette, 7);
        EXPECT_EQ(after.description, ok ? QStringLiteral("New description") : QStringLiteral("Old description"));
        EXPECT_EQ(after.surveyor, ok ? QStringLiteral("B. Surveyor") : QStringLiteral("A. Surveyor"));
    }
}
