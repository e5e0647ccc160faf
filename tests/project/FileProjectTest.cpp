/*
 * Drives project saving and loading against real files in temporary folders and compares bytes,
 * objects and user reports with hand-made expectations. Save and Load take a path but no project:
 * they work on the objects registered at that moment, so an SAppProject has to be alive around
 * those calls. FillProject supplies a project with known values, NewProjectFile a path, and a log
 * capture started before the call collects what the user would be told. Damage is made by editing
 * the saved bytes in memory and writing them back over the file or its backup. SaveCollection
 * differs in writing from the collection it is handed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "ProjectTestSupport.h"
#include "foundation/HelperFiles.h"
#include "canvas/ShapeVertex.h"
#include "project/ProjectCollection.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/WorkingFolder.h"

namespace {

// One object of every kind the project file holds, with values that show a mix-up of fields.
void FillProject(SAppProject& p, const QString& folder)
{
    // The system is copied out, changed and set back; changes to the copy have no effect before
    // SetMapCoordSys. Fields not assigned here keep the values the project started with.
    CCoordSys map = p.cfg.GetMapCoordSys();
    // A user-defined system: the geodesy service keeps it as given.
    map.gridId = 140001;
    // The ampersand and the quotes make the writer escape them: the round-trip test looks for
    // "&amp;" and "&quot;" in the text and for the plain characters after loading.
    map.projectedName = QStringLiteral("Harbour grid & \"local\" TM");
    map.geographicName = QStringLiteral("WGS 84");
    map.projectionMethod = 1;
    map.longitudeOrigin = 3.0;
    map.scaleFactor = 0.9996;
    map.falseEasting = 500000.0;
    map.datumMethod = 2;
    map.deltaX = 1.25;
    // Needs nine decimals. The saved text must read -0.000000125, so a writer with fewer decimals
    // would lose the value.
    map.rotationZ = -0.000000125;
    p.cfg.SetMapCoordSys(map);

    SProjectOptions o;
    o.name = QStringLiteral("Harbour <North>");
    o.description = QStringLiteral("Quay wall, \"berth\" 4");
    // Letters outside ASCII go into the file as character references, such as ë as "&#xEB;". The
    // saved file is therefore pure ASCII, and the tests that count columns in bytes depend on
    // that.
    o.surveyor = QStringLiteral("Zoë Ångström");
    o.gainTimeVariableGain = 12.5;
    o.gainAcousticLoss = -3.5;
    o.colorPalette = 7;
    o.underDredge = 0.25;
    o.overDredge = 0.75;
    o.designMatrix = QStringLiteral("design.grd");
    o.swapDesignMatrix = 1;
    p.options.SetProjectOptions(o);

    p.viewPort.SetView(431000.5, 5811000.25, 432000.5, 5811500.25, 1000.0, 500.0);
    p.viewPort.SetRotation(12.5);

    SColorSetRecord set;
    set.name = QStringLiteral("Depths");
    set.selected = true;
    // The colour number has red in its lowest byte while the file writes red first: 0x0000FF is
    // saved as "FF0000" and 0x80FF10 as "10FF80". The second colour has three different bytes, so
    // a wrong order shows.
    set.ranges = {{0.0, 5.0, 0x0000FF}, {5.0, 10.5, 0x80FF10}};
    p.colorSets.AddColorSet(set);

    // The order is maps, grids, side scan. With the odd one out in the middle, a swap with a
    // neighbour shows up in the saved showGrids="0" showMaps="1" showSideScan="1".
    p.layers.SetSwitches(1, 0, 1);
    QDir().mkpath(folder + QStringLiteral("/Maps"));
    const QString chart = folder + QStringLiteral("/Maps/chart.tif");
    // The file has to exist, since the round-trip test expects the reloaded layer to have
    // loadFailed false. The record gets no name here, and that test expects the name "chart.tif"
    // after loading.
    WriteFileBytes(chart, "II*");
    SMapLayerRecord layer;
    layer.kind = 2;
    layer.format = 3;
    layer.active = true;
    layer.opacity = 0.75f;
    layer.brightness = 0.25f;
    layer.mapDatum = 4326;
    layer.mapGrid = 32631;
    p.layers.OpenAndAddLayer(layer, chart);

    // The objects below are created with new and handed to their lists as raw pointers. Each is
    // filled in before its Add, and nothing here deletes one or uses it after that.
    auto* c = new CComment;
    c->text = QStringLiteral("Wreck ⚓ 1899");
    c->font = QStringLiteral("Arial");
    c->latitude = 52.1234567891;
    c->longitude = -4.5;
    c->size = 12;
    c->textColor = 0x0000FF;
    c->backColor = 0xFF00FFFF;
    c->visible = false;
    p.comments.Add(c);
    // The list has a visible flag of its own besides the one of the comment above. The backup
    // tests check this one again after a restore.
    p.comments.visible = false;

    auto* w = new CWaypoint;
    w->name = QStringLiteral("WPT001");
    w->photoFile = QStringLiteral("photos/wpt001.jpg");
    w->latitude = 52.5;
    w->longitude = 4.25;
    w->symbol = 42;
    w->label = false;
    w->textColor = 0x112233;
    w->backColor = 0x445566;
    p.waypoints.Add(w);

    auto* r = new CRoute;
    r->name = QStringLiteral("Approach");
    r->description = QStringLiteral("Main channel");
    r->visible = true;
    // Gives RP1 at 52.00, 4.00 with symbol 5 and RP2 at 52.01, 3.99 with symbol 6. Latitude rises
    // while longitude falls, so exchanged fields or points would differ in the file.
    for (int i = 0; i < 2; ++i) {
        auto* pt = new CWaypoint;
        pt->name = QStringLiteral("RP%1").arg(i + 1);
        pt->latitude = 52.0 + i * 0.01;
        pt->longitude = 4.0 - i * 0.01;
        pt->symbol = 5 + i;
        r->Add(pt);
    }
    p.routes.Add(r);
    p.routes.visible = false;

    auto* a = new CArea;
    a->name = QStringLiteral("Basin");
    a->description = QStringLiteral("Dredged area");
    a->active = true;
    a->hasValues = true;
    a->AppendVertex(new CShapeVertex(431100.0, 5811100.0, -3.5));
    // 431200.125 uses the three decimals the file keeps and is exact in binary, as is -4.25. That
    // lets the round-trip test compare the loaded z with == rather than within a tolerance.
    a->AppendVertex(new CShapeVertex(431200.125, 5811100.0, -4.25));
    a->AppendVertex(new CShapeVertex(431200.125, 5811250.5, -9999.0));
    p.areas.Add(a);

    // The end points are written without a Z, and the two profile points go into a profile element
    // nested inside the same vertices element. ReaderRules checks what the reader makes of that
    // nesting.
    auto* s = new CSection(431000.0, 5811000.0, 431100.0, 5811050.0);
    s->name = QStringLiteral("XS 001");
    s->visible = false;
    s->AddProfilePoint(0.0, -2.0);
    s->AddProfilePoint(55.5, -8.25);
    p.sections.Add(s);
    p.sections.mode = 1;

    auto* cell = new CTitleBlockCell;
    cell->type = 3;
    cell->name = QStringLiteral("Title");
    cell->text = QStringLiteral("Survey of the basin");
    cell->caption = QStringLiteral("Project");
    cell->placeholder = QStringLiteral("%PROJECT%");
    cell->imageFile = QStringLiteral("logo.png");
    // Cell colours are written as eight hex digits in the order of the number, here "00102030".
    // The ranges of a colour set instead use six digits with the bytes turned round.
    cell->colorFG = 0x00102030;
    cell->colorBG = 0x80FFFFFF;
    cell->items = {{1, QStringLiteral("Surveyor")}, {2, QStringLiteral("Date")}};
    p.cells.Add(cell);
    p.cells.units = 9001;

    p.soundings.visible = false;
    p.rawFilesVisible = 0;
}

// Makes a temporary folder with the project's subfolders in it and returns the path of a .bvp file
// named after it. The file itself is not created. The folder check is an EXPECT because the ASSERT
// macros of GoogleTest return without a value and so cannot stand in a function that returns a
// QString.
QString NewProjectFile(const QString& name)
{
    const QString folder = bvtest::NewTempFolder(name);
    EXPECT_TRUE(CreateProjectFolders(folder));
    return folder + QStringLiteral("/") + name + QStringLiteral(".bvp");
}

// Has xmllint parse the file, so the check does not depend on the project's own reader, which
// might accept a mistake its writer makes. The exit code starts at -1, so a run that leaves it
// unset counts as a failure.
void ExpectWellFormed(const QString& path)
{
    BV_REQUIRE_PEER("xmllint");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, {}, &code);
    EXPECT_EQ(code, 0) << path.toStdString();
}

} // namespace

TEST(ProjectFile, SaveLoadSaveIsByteIdenticalAndWellFormed)
{
    const QString path = NewProjectFile(QStringLiteral("roundtrip"));
    const QString second = QFileInfo(path).path() + QStringLiteral("/second.bvp");
    QByteArray first;
    {
        // The filled project exists only inside this block. It is gone before "loaded" is made, so
        // the values checked further down have to come from the file.
        SAppProject app;
        FillProject(app, QFileInfo(path).path());
        bvtest::CLogCapture capture;
        ASSERT_EQ(CFileProject().Save(path), 0);
        EXPECT_TRUE(capture.Reports().empty()) << capture.ReportTexts().join(QLatin1Char('\n')).toStdString();
        first = ReadFileBytes(path);
        // The backup equals the file right after a save: it holds the project as just saved. Tests
        // that need an older or a damaged backup therefore write one themselves after saving.
        EXPECT_EQ(ReadFileBytes(CFileProject::GetBackupPath(path)), first);
    }
    ExpectWellFormed(path);

    // Hand-checked pieces of the text: attribute order, the space after each pair, escapes.
    const QByteArray lines[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project build=\"9.4.32.1118\" version=\"9.4\" >\n <projection>\n"
        "  <grid>140001</grid>\n  <projectionId>140001</projectionId>\n",
        "  <surveyor>Zo&#xEB; &#xC5;ngstr&#xF6;m</surveyor>\n",
        "  <name>Harbour &lt;North&gt;</name>\n",
        "  <projectionDatumRotationZ>-0.000000125</projectionDatumRotationZ>\n",
        "  <colorset current=\"1\" name=\"Depths\" >\n   <color lower=\"0.000\" upper=\"5.000\" value=\"FF0000\" />\n"
        "   <color lower=\"5.000\" upper=\"10.500\" value=\"10FF80\" />\n",
        " <layers showGrids=\"0\" showMaps=\"1\" showSideScan=\"1\" >\n",
        "   <text>Wreck &#x2693; 1899</text>\n",
        "  <route description=\"Main channel\" name=\"Approach\" visible=\"1\" >\n",
        "    <vertex X=\"431200.125\" Y=\"5811250.500\" Z=\"-9999.000\" />\n",
        "    <vertex X=\"431100.000\" Y=\"5811050.000\" />\n    <profile>\n     <vertex X=\"0.000\" Z=\"-2.000\" />\n"
        "     <vertex X=\"55.500\" Z=\"-8.250\" />\n    </profile>\n   </vertices>\n  </section>\n",
        "  <projectionName>Harbour grid &amp; &quot;local&quot; TM</projectionName>\n",
        "   <colorFG>00102030</colorFG>\n   <colorBG>80FFFFFF</colorBG>\n",
        " <folders>\n  <soundings>\n   <visible>0</visible>\n  </soundings>\n  <rawfiles>\n   <visible>0</visible>\n"
        "  </rawfiles>\n </folders>\n</project>\n",
    };
    for (const QByteArray& l : lines)
        EXPECT_TRUE(first.contains(l)) << l.toStdString();
    // The last piece has to close the file as well as occur in it, so nothing may follow the end
    // tag and its line break.
    EXPECT_TRUE(first.endsWith(lines[std::size(lines) - 1]));

    SAppProject loaded;
    ASSERT_EQ(CFileProject().Load(path), 0);
    ASSERT_EQ(loaded.areas.GetCount(), 1);
    EXPECT_EQ(loaded.areas.GetAt(0)->GetVertex(1)->z, -4.25);
    EXPECT_TRUE(loaded.areas.GetAt(0)->active);
    ASSERT_EQ(loaded.routes.GetCount(), 1);
    EXPECT_EQ(loaded.routes.GetAt(0)->description, QStringLiteral("Main channel"));
    EXPECT_EQ(loaded.routes.GetAt(0)->GetCount(), 2);
    EXPECT_EQ(loaded.comments.GetAt(0)->text, QStringLiteral("Wreck ⚓ 1899"));
    EXPECT_EQ(loaded.options.options.surveyor, QStringLiteral("Zoë Ångström"));
    EXPECT_EQ(loaded.cfg.GetMapCoordSys().projectedName, QStringLiteral("Harbour grid & \"local\" TM"));
    EXPECT_EQ(loaded.cfg.GetMapCoordSys().rotationZ, -0.000000125);
    EXPECT_EQ(loaded.sections.GetAt(0)->GetProfileCount(), 2);
    EXPECT_EQ(loaded.cells.GetAt(0)->items.size(), 2u);
    EXPECT_DOUBLE_EQ(loaded.viewPort.GetRotation(), 12.5);
    ASSERT_EQ(loaded.layers.GetLayerCount(), 1);
    EXPECT_EQ(loaded.layers.GetLayer(0).name, QStringLiteral("chart.tif"));
    EXPECT_FALSE(loaded.layers.GetLayer(0).loadFailed);

    ASSERT_EQ(CFileProject().Save(second), 0);
    // Compares the whole text, which also covers fields not checked one by one above: a value that
    // is written but not read back would return as its default and change the second file.
    EXPECT_EQ(ReadFileBytes(second), first);
    ExpectWellFormed(second);
}

// Worked values: 0.0625 lies exactly between 0.062 and 0.063 and becomes "0.062", since 2 is even;
// -2.0625 becomes "-2.062" and 1234567.8125 becomes "1234567.812". These are true ties because
// sixteenths are exact in binary. -0.0004 and -0.0 both become "-0.000".
TEST(ProjectFile, NumbersInAttributesAreWhatPrintfWritesAndSurviveAReload)
{
    // Ties at the last decimal, small negatives that round to zero and negative zero: printf
    // rounds a tie to even and keeps the minus sign, and a file holding "-0.000" must come back
    // from a load and a save unchanged.
    const double values[] = {0.0625, 431000.0625, -2.0625, -0.0004, -0.0, 1234567.8125, 0.001};
    const QString path = NewProjectFile(QStringLiteral("numbers"));
    QByteArray first;
    {
        SAppProject app;
        auto* area = new CArea;
        area->name = QStringLiteral("Ties");
        auto* section = new CSection(0.0, 0.0, 1.0, 1.0);
        section->name = QStringLiteral("Ties");
        SColorSetRecord set;
        set.name = QStringLiteral("Ties");
        for (double v : values) {
            // Each value goes through three kinds of element: area vertices with X, Y and Z,
            // profile points with X and Z, and the bounds of a colour range. A rounding difference
            // in one of them cannot hide behind the others.
            area->AppendVertex(new CShapeVertex(v, v, v));
            section->AddProfilePoint(v, v);
            set.ranges.push_back({v, v, 0});
        }
        app.areas.Add(area);
        app.sections.Add(section);
        app.colorSets.AddColorSet(set);
        ASSERT_EQ(CFileProject().Save(path), 0);
        first = ReadFileBytes(path);
    }
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.3lf", v);
        const QByteArray e(expected);
        EXPECT_TRUE(first.contains("<vertex X=\"" + e + "\" Y=\"" + e + "\" Z=\"" + e + "\" />")) << expected;
        EXPECT_TRUE(first.contains("<vertex X=\"" + e + "\" Z=\"" + e + "\" />")) << expected;
        EXPECT_TRUE(first.contains("<color lower=\"" + e + "\" upper=\"" + e + "\" value=\"000000\" />")) << expected;
    }
    // Makes sure the file does hold a negative zero. Without it the reload below would say nothing
    // about keeping the sign.
    ASSERT_TRUE(first.contains("Z=\"-0.000\""));

    SAppProject loaded;
    ASSERT_EQ(CFileProject().Load(path), 0);
    // Overwrites the file that was just loaded; the comparison uses the bytes kept in memory.
    // -0.0004 comes back as negative zero, so the reader has to keep the sign of a zero for
    // "-0.000" to be written again.
    ASSERT_EQ(CFileProject().Save(path), 0);
    EXPECT_EQ(ReadFileBytes(path), first);
}

TEST(ProjectFile, UnreadableFilesAndTheirBackups)
{
    // A valid file with a long line (a 600-character waypoint name) is complete. A file that
    // cannot be read (cut short, empty, garbled, refused by the reader) gives way to a backup that
    // reads: the backup takes its place, the damaged file is kept beside it, and the report names
    // the file and where the reader met the fault. A backup that does not read is not used.
    const QString path = NewProjectFile(QStringLiteral("backup"));
    // The backup path is asked for rather than built here, so the test does not depend on where
    // backups are kept.
    const QString backup = CFileProject::GetBackupPath(path);
    const QString longName = QString(600, QLatin1Char('W'));
    QByteArray good;
    {
        SAppProject app;
        FillProject(app, QFileInfo(path).path());
        app.waypoints.GetAt(0)->name = longName;
        ASSERT_EQ(CFileProject().Save(path), 0);
        good = ReadFileBytes(path);
        ASSERT_EQ(ReadFileBytes(backup), good) << "a long line must not stop the backup";
    }
    EXPECT_TRUE(CFileProject::IsComplete(path));

    // "Line = l, Column = c" of the byte at the offset, counted in the bytes (the file is ASCII).
    const auto at = [](const QByteArray& doc, qsizetype offset) {
        // Finds the last line break before the offset; on the first line there is none, and -1 + 1
        // gives 0. For "ab\ncd" and offset 4 the line starts at 3, which gives Line = 2, Column =
        // 2. The offset must be at least 1: with 0 the search would begin at -1, which Qt takes as
        // the last byte.
        const qsizetype lineStart = doc.lastIndexOf('\n', offset - 1) + 1;
        return QStringLiteral("Line = %1, Column = %2").arg(doc.left(offset).count('\n') + 1).arg(offset - lineStart + 1);
    };
    const QByteArray cut = good.left(good.size() / 2);
    // A valid project that differs from the good one in the waypoint name alone. If the backup
    // were used although the file reads well, the name "STALE" would give it away.
    QByteArray stale = good;
    stale.replace(longName.toLatin1(), "STALE");
    // Bytes 500 to 700 overwritten with bytes that are not UTF-8; the end tag is still there.
    QByteArray garbled = good;
    // The byte 0xFF occurs nowhere in UTF-8, so the reader has to stop at the first one, offset
    // 500. The replacement is as long as what it replaces, so later offsets stay the same.
    garbled.replace(500, 200, QByteArray(200, '\xFF'));
    // Faults after the waypoints: what was read before them must not stay.
    const qsizetype afterWaypoints = good.indexOf("</waypoints>") + 12;
    // The attribute value lacks its quotes. The fault is expected at the digit 1, eight bytes into
    // "<oops x=1/>", hence the + 8 in the table. The 12 above is the length of "</waypoints>".
    QByteArray malformed = good;
    malformed.insert(afterWaypoints, "<oops x=1/>");
    QByteArray bomb = good;
    bomb.insert(afterWaypoints, "<note>&e9;</note>");
    // Each entity stands for ten of the one before it, so expanding &e9; would give 10^9 copies of
    // "laugh", about five billion characters. The reader has to refuse the reference instead of
    // expanding it.
    QByteArray doctype = "<!DOCTYPE project [\n <!ENTITY e0 \"laugh\">\n";
    for (int i = 1; i <= 9; ++i)
        doctype += " <!ENTITY e" + QByteArray::number(i) + " \"" + ("&e" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    doctype += "]>\n";
    // The DOCTYPE goes between the XML declaration and the root element, where XML allows it. It
    // lies before the note, so the expected fault moves on by doctype.size(); the further 9 lead
    // to the semicolon that ends "&e9;".
    const qsizetype root = bomb.indexOf("<project");
    bomb.insert(root, doctype);

    // Builds just the start of the message and leaves its bracket open, so a case can add the code
    // and position it expects. Both arguments go in with one call, which keeps a percent sign in
    // the path from being taken for a placeholder.
    const auto restored = [&](const QString& why) {
        return QStringLiteral("[Project] The project file [%1] could not be read (%2").arg(path, why);
    };
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray backupBytes;
        int result;
        QByteArray fileAfter;
        bool fromBackup;
        QString report;   // a part of what the user is told
    };
    // The expected codes tell two faults apart: 4 for a document that ends too early, reported at
    // its last byte, and 3 for content the reader refuses. In the three cases where both file and
    // backup are unreadable, the result is -1 and the file keeps its bytes.
    const Case cases[] = {
        {"valid file with a 600-character line, stale backup", good, stale, 0, good, false, QString()},
        {"file cut in the middle, good backup", cut, good, 0, good, true,
         restored(QStringLiteral("ErrorCode = 0x00000004, ") + at(cut, cut.size() - 1) + QStringLiteral(" [Premature end of document.]"))},
        {"empty file, good backup", QByteArray(), good, 0, good, true, restored(QStringLiteral("it is empty"))},
        {"garbled middle, good backup", garbled, good, 0, good, true,
         restored(QStringLiteral("ErrorCode = 0x00000003, ") + at(garbled, 500))},
        {"malformed after the waypoints, good backup", malformed, good, 0, good, true,
         restored(QStringLiteral("ErrorCode = 0x00000003, ") + at(malformed, afterWaypoints + 8))},
        {"entity expansion after the waypoints, good backup", bomb, good, 0, good, true,
         restored(QStringLiteral("ErrorCode = 0x00000003, ") + at(bomb, afterWaypoints + doctype.size() + 9))},
        {"cut file, cut backup", cut, cut, -1, cut, false, QStringLiteral("nothing was loaded")},
        {"cut file, garbled backup", cut, garbled, -1, cut, false, QStringLiteral("nothing was loaded")},
        {"garbled file, garbled backup", garbled, garbled, -1, garbled, false,
         QStringLiteral("[Project] The project file [%1] cannot be read (ErrorCode = 0x00000003, ").arg(path) + at(garbled, 500)
             + QStringLiteral(" [Encountered incorrectly encoded content.]), and its backup [%1] cannot take its place (ErrorCode = "
                              "0x00000003, ").arg(backup) + at(garbled, 500) + QStringLiteral(" [Encountered incorrectly encoded "
                                                                                              "content.]); nothing was loaded.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy kept by the case before has to go. A new copy does not overwrite an earlier one
        // but takes another name, so the checks below would be looking at the old copy.
        QFile::remove(path + QStringLiteral(".damaged"));
        ASSERT_TRUE(WriteFileBytes(path, c.file));
        ASSERT_TRUE(WriteFileBytes(backup, c.backupBytes));
        SAppProject app;
        bvtest::CLogCapture capture;
        EXPECT_EQ(CFileProject().Load(path), c.result);
        EXPECT_EQ(ReadFileBytes(path), c.fileAfter);
        // Compared with the flag instead of expected to be true: a restore has to be reported, and
        // a load without one must not claim it.
        EXPECT_EQ(capture.ReportsContain(QStringLiteral("restored from its backup")), c.fromBackup);
        if (!c.report.isEmpty()) {
            EXPECT_TRUE(capture.ReportsContain(c.report)) << qPrintable(c.report) << "\n" << qPrintable(capture.ReportTexts().join('\n'));
        }
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".damaged")), c.fromBackup);
        if (c.fromBackup) {
            EXPECT_EQ(ReadFileBytes(path + QStringLiteral(".damaged")), c.file);
        }
        // The damage in some cases comes after the waypoints, so one waypoint has already been
        // read when the fault is met. If it stayed, the backup would add its own and the count
        // would be 2.
        if (c.result == 0) {
            // Everything once: nothing of the damaged file stays besides what the backup gives.
            ASSERT_EQ(app.waypoints.GetCount(), 1);
            EXPECT_EQ(app.waypoints.GetAt(0)->name, longName);
            EXPECT_EQ(app.comments.GetCount(), 1);
            EXPECT_FALSE(app.comments.visible);
            EXPECT_EQ(app.layers.layers.size(), 1u);
            EXPECT_EQ(app.colorSets.sets.size(), 1u);
            EXPECT_EQ(app.options.GetProjectOptions().name, QStringLiteral("Harbour <North>"));
            EXPECT_EQ(app.cfg.GetMapCoordSys().gridId, 140001);
        } else {
            EXPECT_EQ(app.waypoints.GetCount(), 0);
        }
    }
}

TEST(ProjectFile, ADamagedFileIsReplacedOnlyOnceAWholeCopyOfItIsKept)
{
    // The backup holds the project as first saved; the file, saved later with 300 more waypoints,
    // is damaged in its middle. It may hold work the backup lacks: the backup takes its place
    // only once a whole copy of it is kept, under a name no earlier copy or folder takes.
    enum class EObstacle { FolderInTheWay, EarlierCopy, NoRoomForTheCopy };
    // A case is one obstacle on the way to keeping the damaged copy, together with the suffix the
    // copy gets in spite of it. A null suffix means that no copy can be made, and then the backup
    // must not be used either.
    struct Case {
        const char* what;
        EObstacle obstacle;
        const char* copy;   // where the copy is kept; null: nowhere, nothing restored
        QString report;     // a part of what the user is told, "%1" for the project file
    };
    const Case cases[] = {
        {"a folder at .damaged", EObstacle::FolderInTheWay, ".damaged.2",
         QStringLiteral("it was restored from its backup [%2] and the damaged file is kept as [%1.damaged.2].")},
        {"an earlier copy at .damaged", EObstacle::EarlierCopy, ".damaged.2",
         QStringLiteral("it was restored from its backup [%2] and the damaged file is kept as [%1.damaged.2].")},
        {"no room for the copy", EObstacle::NoRoomForTheCopy, nullptr,
         QStringLiteral("It is left as it is and nothing was loaded: no copy of it could be kept ([%1.damaged] could "
                        "not be written: File too large), so its backup [%2] was not restored over it.")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a folder of its own, so the obstacle or copy of one case is
        // not in the way of the next.
        const QString path = NewProjectFile(QStringLiteral("kept%1").arg(++n));
        const QString backup = CFileProject::GetBackupPath(path);
        QByteArray older, damaged;
        {
            SAppProject app;
            FillProject(app, QFileInfo(path).path());
            ASSERT_EQ(CFileProject().Save(path), 0);
            older = ReadFileBytes(path);
            // Besides being work the backup lacks, the extra waypoints make the damaged file more
            // than 1024 bytes larger than the backup. The case without room needs that gap for its
            // size limit.
            for (int i = 0; i < 300; ++i)
                app.waypoints.AddNew();
            ASSERT_EQ(CFileProject().Save(path), 0);
            damaged = ReadFileBytes(path);
        }
        damaged.replace(damaged.size() / 2, 200, QByteArray(200, '\xFF'));
        ASSERT_TRUE(WriteFileBytes(path, damaged));
        // The second save renewed the backup too, so the older bytes are put back by hand. From
        // here on the file and the backup hold different projects, and the checks can tell which
        // one was loaded.
        ASSERT_TRUE(WriteFileBytes(backup, older));
        const QByteArray earlier = "an earlier damaged copy\n";
        if (c.obstacle == EObstacle::FolderInTheWay) {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".damaged")));
        }
        if (c.obstacle == EObstacle::EarlierCopy) {
            ASSERT_TRUE(WriteFileBytes(path + QStringLiteral(".damaged"), earlier));
        }

        SAppProject app;
        bvtest::CLogCapture capture;
        // Declared outside the branches because the size limit lives in a block of its own. The
        // limit object is gone before the checks run.
        int result = 0;
        if (c.obstacle == EObstacle::NoRoomForTheCopy) {
            // Files stop growing past the size of the backup, as on a nearly full disk: the backup
            // would fit, the damaged file does not.
            ASSERT_LT(older.size() + 1024, damaged.size());
            bvtest::CFileSizeLimit limit(static_cast<std::uint64_t>(older.size()) + 1024);
            ASSERT_TRUE(limit.IsActive());
            result = CFileProject().Load(path);
        } else {
            result = CFileProject().Load(path);
        }
        const QString report = c.report.arg(path, backup);
        EXPECT_TRUE(capture.ReportsContain(report)) << qPrintable(report) << "\n" << qPrintable(capture.ReportTexts().join('\n'));
        // Lists folders as well as files, so the obstacle is counted too: two entries are the
        // obstacle and the new copy. With no room the list has to be empty, which shows that a
        // partly written copy is removed.
        const QStringList copies = QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged*")},
                                                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (c.copy) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ReadFileBytes(path), older);
            EXPECT_EQ(ReadFileBytes(path + QLatin1String(c.copy)), damaged);
            EXPECT_EQ(copies.size(), 2) << qPrintable(copies.join(' '));
            // The one waypoint is that of the backup. The damaged file was saved with 301.
            EXPECT_EQ(app.waypoints.GetCount(), 1);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(ReadFileBytes(path), damaged) << "the damaged file stays";
            EXPECT_TRUE(copies.isEmpty()) << "no copy cut short is left: " << qPrintable(copies.join(' '));
            EXPECT_FALSE(capture.ReportsContain(QStringLiteral("restored from its backup")));
            EXPECT_EQ(app.waypoints.GetCount(), 0);
        }
        EXPECT_EQ(ReadFileBytes(backup), older);
        if (c.obstacle == EObstacle::FolderInTheWay) {
            EXPECT_TRUE(QFileInfo(path + QStringLiteral(".damaged")).isDir());
        }
        if (c.obstacle == EObstacle::EarlierCopy) {
            EXPECT_EQ(ReadFileBytes(path + QStringLiteral(".damaged")), earlier) << "the earlier copy is kept as it was";
        }
    }
}

TEST(ProjectFile, SaveFailureIsReportedAndKeepsTheOldFile)
{
    const QString path = NewProjectFile(QStringLiteral("failing"));
    SAppProject app;
    ASSERT_EQ(CFileProject().Save(path), 0);
    const QByteArray before = ReadFileBytes(path);

    bvtest::CLogCapture capture;
    // The temporary file cannot be created where a folder of its name stands.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".saving")));
    // Changes the project after the good save, so a save that went through in spite of the
    // obstacle would leave bytes different from the earlier ones.
    app.waypoints.AddNew();
    EXPECT_EQ(CFileProject().Save(path), -1);
    // Comparing the whole list also shows that the failure is reported once. The end of the text
    // depends on the case: here a previous file exists and is kept, while the missing folder below
    // has none and gets "no file was written".
    EXPECT_EQ(capture.Texts(9), QStringList{QStringLiteral("[Project] The project file [%1] cannot be written: [%1.saving] "
                                                           "cannot be created: Is a directory; the previous file is kept.")
                                                .arg(path)});
    EXPECT_EQ(ReadFileBytes(path), before);
    // The backup has to be unchanged too: a save that fails must not have renewed it first.
    EXPECT_EQ(ReadFileBytes(CFileProject::GetBackupPath(path)), before);

    capture.Clear();
    const QString missing = bvtest::NewTempFolder() + QStringLiteral("/missing/x.bvp");
    EXPECT_EQ(CFileProject().Save(missing), -1);
    EXPECT_EQ(capture.Texts(9), QStringList{QStringLiteral("[Project] The project file [%1] cannot be written: [%1.saving] "
                                                           "cannot be created: No such file or directory; no file was written.")
                                                .arg(missing)});
    // Comes last because no project is registered afterwards. The file at this path is still a
    // good one, so the -1 from Load is due to the missing objects.
    SetProjectObjects(nullptr);
    EXPECT_EQ(CFileProject().Save(path), -1);
    EXPECT_EQ(CFileProject().Load(path), -1);
}

// A project file that is a link (a project kept elsewhere, linked into the surveyor's folder): a
// save replaces the file the link leads to, with its owner, group and permissions, and the link
// stays.
TEST(ProjectFile, SavedThroughALinkTheLinkStaysAndTheFileKeepsItsOwner)
{
    // The first save supplies the bytes to expect later. The project is not changed in between, so
    // the save through the link has to write the same ones.
    const QString path = NewProjectFile(QStringLiteral("linked"));
    SAppProject app;
    app.waypoints.AddNew();
    ASSERT_EQ(CFileProject().Save(path), 0);
    const QByteArray saved = ReadFileBytes(path);
    const QString elsewhere = bvtest::NewTempFolder(QStringLiteral("elsewhere")) + QStringLiteral("/kept.bvp");
    {
        QFile old(elsewhere);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old project\n") == 12);
    }
    // The name has to be free first, as symlink() fails where an entry already exists.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
    // Root may give the file to anyone: it belongs to another user and group first.
    const bool root = ::geteuid() == 0;
    // Without root the ids are those of the process itself, so the chown below is allowed. As root
    // they are foreign ones, and a save that put a fresh file in place without restoring its owner
    // would be caught.
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), owner, group), 0);
    // 0640 differs from the 0644 a new file commonly gets, so a mode left at the default would
    // show.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0640), 0);
    // Taken just before the save, with hidden and system entries included so that leftovers under
    // unusual names or broken links count. The same listing afterwards proves that the save left
    // no temporary file beside the link.
    const QStringList folder = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::System | QDir::Hidden);

    ASSERT_EQ(CFileProject().Save(path), 0);

    EXPECT_EQ(QFileInfo(path).symLinkTarget(), elsewhere);
    EXPECT_EQ(ReadFileBytes(elsewhere), saved);
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link, so these values belong to what
    // stands at the target's own path. The mask 07777 drops the file type and keeps the permission
    // bits.
    ASSERT_EQ(::lstat(QFile::encodeName(elsewhere).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::System | QDir::Hidden), folder);
    // The target's folder may hold the project file alone: neither a temporary file nor a backup
    // is left there.
    EXPECT_EQ(QDir(QFileInfo(elsewhere).path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("kept.bvp")});
}

TEST(ProjectFile, ReaderRules)
{
    const QString path = NewProjectFile(QStringLiteral("reader"));
    const QString folder = QFileInfo(path).path();
    // A map moved into the project's chart folder is found there by its file name.
    QDir().mkpath(folder + QStringLiteral("/Maps/ENC_ROOT/US5MA1SK"));
    const QString chart = folder + QStringLiteral("/Maps/ENC_ROOT/US5MA1SK/US5MA1SK.000");
    WriteFileBytes(chart, "x");
    // Written by hand rather than saved, so it can hold what the writer would not produce: missing
    // names and positions, duplicate names, values out of range, trailing letters after a number
    // and a vertex after the profile.
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project>\n"
        " <colorsets><colorset current=\"1\" name=\"A\"><color lower=\"1\" upper=\"2\" value=\"FF00\"/>"
        "<color lower=\"2\" upper=\"3\" value=\"00FF00\"/></colorset></colorsets>\n"
        " <layers showMaps=\"0\" showGrids=\"1\" showSideScan=\"0\">\n"
        "  <layer><name>x</name><file>C:\\Charts\\US5MA1SK.000</file><type>1</type><format>14</format>"
        "<mapOpacity>1.7</mapOpacity><mapBrightness>-0.2</mapBrightness></layer>\n"
        " </layers>\n"
        " <comments visible=\"1\"><comment><text>Equator</text><lat>0</lat><lon>7.5</lon></comment>"
        "<comment><text>No position</text></comment></comments>\n"
        " <waypoints visible=\"0\"><waypoint><name>A</name><lat>1.5xyz</lat></waypoint>"
        "<waypoint><name>A</name><lat>2</lat></waypoint></waypoints>\n"
        " <routes><route active=\"1\" description=\"d\"><routePoint><name>P</name></routePoint>"
        "<routePoint><name>P</name></routePoint></route></routes>\n"
        " <sections mode=\"1\" visible=\"0\"><section><vertices><vertex X=\"1\" Y=\"2\"/><profile>"
        "<vertex X=\"0\" Z=\"-1\"/></profile><vertex X=\"5\" Y=\"6\" Z=\"-2\"/></vertices></section></sections>\n"
        " <cells units=\"3\"><cell><WIDTH>42.5</WIDTH><Caption>c</Caption><colorFG>FF</colorFG></cell></cells>\n"
        "</project>\n";
    ASSERT_TRUE(WriteFileBytes(path, text));
    SAppProject app;
    bvtest::CLogCapture capture;
    ASSERT_EQ(CFileProject().Load(path), 0);

    ASSERT_EQ(app.colorSets.GetColorSetCount(), 1);
    const SColorSetRecord set = app.colorSets.GetColorSet(0);
    ASSERT_EQ(set.ranges.size(), 2u);
    EXPECT_EQ(set.ranges[0].color, 0u) << "a value of four digits is black";
    EXPECT_EQ(set.ranges[1].color, 0x00FF00u);

    // The switches start at 9, so one that GetSwitches left alone would show. The sum packs maps
    // 0, grids 1 and side scan 0 into 10; exchanged switches would give 100 or 1.
    uint8_t maps = 9, grids = 9, side = 9;
    app.layers.GetSwitches(maps, grids, side);
    EXPECT_EQ(maps * 100 + grids * 10 + side, 10);
    ASSERT_EQ(app.layers.GetLayerCount(), 1);
    const SMapLayerRecord layer = app.layers.GetLayer(0);
    // The entry names a Windows path, of which only the file name helps here. The chart is found
    // two folders below Maps, and the layer then carries the path where it was found.
    EXPECT_EQ(layer.file, chart);
    EXPECT_EQ(layer.name, QStringLiteral("US5MA1SK.000"));
    // Values outside 0 to 1 are brought to the nearest bound: opacity 1.7 becomes 1 and brightness
    // -0.2 becomes 0.
    EXPECT_EQ(layer.opacity, 1.0f);
    EXPECT_EQ(layer.brightness, 0.0f);

    // A comment without a position is dropped, while one at latitude 0 is kept. The reader
    // therefore has to tell a missing position from a zero.
    ASSERT_EQ(app.comments.GetCount(), 1);
    EXPECT_EQ(app.comments.GetAt(0)->text, QStringLiteral("Equator"));

    // A duplicate name is kept under a new name rather than dropped.
    ASSERT_EQ(app.waypoints.GetCount(), 2);
    // The number at the start of "1.5xyz" is used and the letters after it are ignored.
    EXPECT_EQ(app.waypoints.GetAt(0)->latitude, 1.5);
    EXPECT_EQ(app.waypoints.GetAt(1)->name, QStringLiteral("A - Copy (1)"));
    EXPECT_FALSE(app.waypoints.visible);

    ASSERT_EQ(app.routes.GetCount(), 1);
    const CRoute* route = app.routes.GetAt(0);
    EXPECT_EQ(route->name, QStringLiteral("Default Route"));
    EXPECT_EQ(route->description, QStringLiteral("d"));
    EXPECT_TRUE(route->active);
    EXPECT_EQ(route->GetCount(), 2);

    // Trace: the vertex before the profile element becomes the section's single vertex, the one
    // inside it the first profile point, and (5, 6, -2), which follows the closed profile, the
    // second.
    ASSERT_EQ(app.sections.GetCount(), 1);
    CSection* section = app.sections.GetAt(0);
    EXPECT_EQ(section->name, QStringLiteral("Untitled"));
    EXPECT_EQ(section->GetVertexCount(), 1);
    EXPECT_EQ(section->GetProfileCount(), 2) << "vertices after the profile element are profile points";
    EXPECT_EQ(app.sections.mode, 1);
    EXPECT_FALSE(app.sections.visible);

    ASSERT_EQ(app.cells.GetCount(), 1);
    EXPECT_EQ(app.cells.GetAt(0)->width, 42.5);
    EXPECT_EQ(app.cells.GetAt(0)->caption, QStringLiteral("c"));
    // A short value is read as a number here, "FF" giving 0xFF. The range of a colour set treats a
    // value of the wrong length as black instead.
    EXPECT_EQ(app.cells.GetAt(0)->colorFG, 0xFFu);
    EXPECT_EQ(app.cells.units, 3);

    // No current view in the file: the default view, not left-over numbers.
    EXPECT_EQ(app.viewPort.GetMinX(), -100.0);
    EXPECT_EQ(app.viewPort.GetMaxY(), 100.0);
    EXPECT_EQ(app.viewPort.GetRotation(), 0.0);
    EXPECT_EQ(app.cfg.GetMapCoordSys().gridId, 0);
}

// Where a layer's file entry is looked for: a relative entry, a bare file name too, against the
// project's folder (one climbing out of it names a map kept beside the project) or its Maps folder;
// an absolute one at its place; else by its name in the project's folders. Never against the
// folder the program was started from, which here holds a decoy of every entry. An entry found
// nowhere stays as written and names the place it was looked for.
TEST(ProjectFile, LayerEntriesAreFoundInTheProjectFolders)
{
    const QString path = NewProjectFile(QStringLiteral("entries"));
    const QString folder = QFileInfo(path).path();
    // A second temporary folder beside the project's own, reached with "../". The check on "climb"
    // below confirms that the two share a parent, which the relative entry depends on.
    const QString outside = bvtest::NewTempFolder(QStringLiteral("entries_outside"));
    for (const QString& file : {folder + QStringLiteral("/Maps/block_lines.shp"), folder + QStringLiteral("/Maps/quay.shp"),
                                folder + QStringLiteral("/sub/pier.shp"), folder + QStringLiteral("/Maps/deep/buoys.shp"),
                                folder + QStringLiteral("/Maps/moved.shp"), outside + QStringLiteral("/secret.shp")})
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()) && WriteFileBytes(file, "x")) << qPrintable(file);
    const QString climb = QStringLiteral("../") + QFileInfo(outside).fileName() + QStringLiteral("/secret.shp");
    ASSERT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + climb));
    // One row for each way an entry is resolved. A backslash counts as a separator, so
    // "deep\buoys.shp" is found below Maps. "/gone/moved.shp" is not at its place and is found by
    // name. For the two that are found nowhere, the place reported is the one in or relative to
    // the project's folder, not the one in Maps.
    const struct {
        QString entry;
        QString opened;   // the layer's file after loading
        bool found;
        QString lookedFor;   // where a file found nowhere was looked for
    } cases[] = {
        {QStringLiteral("block_lines.shp"), folder + QStringLiteral("/Maps/block_lines.shp"), true, {}},
        {QStringLiteral("Maps/quay.shp"), folder + QStringLiteral("/Maps/quay.shp"), true, {}},
        {QStringLiteral("sub/pier.shp"), folder + QStringLiteral("/sub/pier.shp"), true, {}},
        {QStringLiteral("deep\\buoys.shp"), folder + QStringLiteral("/Maps/deep/buoys.shp"), true, {}},
        {QStringLiteral("/gone/moved.shp"), folder + QStringLiteral("/Maps/moved.shp"), true, {}},
        {climb, outside + QStringLiteral("/secret.shp"), true, {}},
        {QStringLiteral("missing.shp"), QStringLiteral("missing.shp"), false, folder + QStringLiteral("/missing.shp")},
        {QStringLiteral("../gone/far.shp"), QStringLiteral("../gone/far.shp"), false,
         QFileInfo(folder).path() + QStringLiteral("/gone/far.shp")},
    };
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<project>\n <layers>\n";
    for (const auto& c : cases)
        text += "  <layer><file>" + c.entry.toUtf8() + "</file><type>1</type><format>1</format></layer>\n";
    text += " </layers>\n</project>\n";
    ASSERT_TRUE(WriteFileBytes(path, text));

    // Started from another folder that holds a file under every relative entry.
    const QString started = bvtest::NewTempFolder(QStringLiteral("entries_started")) + QStringLiteral("/run");
    // An absolute entry does not depend on the working folder, so it gets no decoy. Where a slash
    // is missing at the start, the decoy is what a search from the working folder would wrongly
    // find.
    for (const auto& c : cases)
        if (!c.entry.startsWith(QLatin1Char('/'))) {
            // replace() changes the string it is called on, so it works on a copy of the entry.
            // cleanPath resolves the "..", so the folder made next is the real one.
            const QString decoy = QDir::cleanPath(started + QLatin1Char('/') + QString(c.entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(decoy).path()) && WriteFileBytes(decoy, "decoy")) << qPrintable(decoy);
        }
    // Has to follow the loop, which creates this folder along with the decoys. If the change of
    // folder failed, the decoys would prove nothing, hence the check on the next line.
    bvtest::CWorkingFolder working(started);
    ASSERT_TRUE(working.IsSet());
    SAppProject app;
    bvtest::CLogCapture capture;
    ASSERT_EQ(CFileProject().Load(path), 0);
    // Entries found nowhere still become layers. The loop below relies on that, as it pairs layers
    // and cases by their index.
    ASSERT_EQ(app.layers.GetLayerCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < app.layers.GetLayerCount(); ++i) {
        const SMapLayerRecord layer = app.layers.GetLayer(i);
        SCOPED_TRACE(qPrintable(cases[i].entry));
        EXPECT_EQ(layer.file, cases[i].opened);
        EXPECT_EQ(layer.loadFailed, !cases[i].found);
        if (!cases[i].found) {
            EXPECT_EQ(layer.lookedFor, cases[i].lookedFor);
        }
    }
}

TEST(ProjectFile, MalformedFileIsReportedWithItsPosition)
{
    const QString path = NewProjectFile(QStringLiteral("malformed"));
    ASSERT_TRUE(WriteFileBytes(path, "<project>\n <waypoints><waypoint><name>A</name></waypoint>\n <oops></project>\n"));
    SAppProject app;
    bvtest::CLogCapture capture;
    EXPECT_EQ(CFileProject().Load(path), -1);
    // A result of -1 does not promise empty lists, so a caller cannot take it to mean that the
    // objects are as they were before the call.
    EXPECT_EQ(app.waypoints.GetCount(), 1) << "what was read before the error stays";
    const std::vector<bvtest::CLogCapture::Report> reports = capture.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().flags, 9);
    EXPECT_TRUE(reports.back().text.startsWith(QStringLiteral("[Project] The project file [%1] cannot be read (ErrorCode = 0x").arg(path)))
        << reports.back().text.toStdString();
    EXPECT_TRUE(reports.back().text.contains(QStringLiteral("Line = 3")));
    EXPECT_TRUE(reports.back().text.endsWith(QStringLiteral("), and its backup [%1] cannot take its place (it does not exist); "
                                                            "nothing was loaded.").arg(CFileProject::GetBackupPath(path))))
        << "names the file and why its backup does not stand in";
}

TEST(ProjectCollection, WrittenProjectHasEmptyListsAndNoCells)
{
    const QString path = NewProjectFile(QStringLiteral("collection"));
    SAppProject app;
    // The registered project is filled so that it differs from the collection. Its objects must
    // not turn up in the file, which SaveCollection writes from its argument.
    FillProject(app, QFileInfo(path).path());
    EXPECT_EQ(CFileProject().SaveCollection(path, nullptr), -1);

    auto collection = std::make_unique<CProjectCollection>();
    EXPECT_EQ(collection->projection.geographicName, QStringLiteral("Unknown GCS"));
    EXPECT_EQ(collection->projection.datumId, 4326);
    ASSERT_EQ(CFileProject().SaveCollection(path, collection.get()), 0);
    const QByteArray bytes = ReadFileBytes(path);
    ExpectWellFormed(path);
    // Several values also differ from the filled project and so show where they come from: routes
    // are visible here but hidden there, the section mode is 0 instead of 1, and the palette is 12
    // instead of 7.
    for (const char* empty : {" <colorsets>\n </colorsets>\n", " <comments visible=\"0\" >\n </comments>\n",
                              " <waypoints visible=\"1\" >\n </waypoints>\n", " <routes visible=\"1\" >\n </routes>\n",
                              " <areas visible=\"1\" >\n </areas>\n", " <sections mode=\"0\" visible=\"1\" >\n </sections>\n",
                              " <layers showGrids=\"1\" showMaps=\"1\" showSideScan=\"1\" >\n </layers>\n",
                              "  <colorPalette>12</colorPalette>\n", "  <grid>140001</grid>\n"})
        EXPECT_TRUE(bytes.contains(empty)) << empty;
    // The tag is left open on purpose, so an element with attributes would be found too. The
    // filled project does have a cell.
    EXPECT_FALSE(bytes.contains("<cells"));
    EXPECT_TRUE(bytes.contains("<currentview>"));
}
