// The editors of geo.db's tables driven as a user drives them, on a copy of the generated geo.db:
// ids of new rows, Add Copy, Cancel, the messages of the checks, names with quotes stored as typed
// (read back with the sqlite3 program), rows in use that cannot be deleted, values that a Modify
// leaves alone kept to the last digit, the correction grid and prime meridian pickers, and a datum
// added here that converts, in the engine and in the calculator's window, as cs2cs converts with
// the same parameters.
#include "PeerTools.h"
#include "PositionDesk/GeoTableEditor.h"
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/PositionDeskDlg.h"
#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {

using Table = CGeoTableEditor::Table;
using Mode = CGeoTableEditor::Mode;

// Gives each test its own writable copy of the catalogue, an app that reads it and at most one
// open editor. Members are destroyed in reverse order, so the editor goes before the app it was
// built with, and the folder holding the database goes last.
struct GeoTableEditors : ::testing::Test {
    void SetUp() override
    {
        const QString factory = bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
        ASSERT_TRUE(QFileInfo::exists(factory)) << "the generated geo.db is not staged";
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath(QStringLiteral("geo.db"));
        ASSERT_TRUE(QFile::copy(factory, db));
        // The copy inherits the permissions of the staged file, but the editors and the sqlite3
        // program have to write to it.
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_EQ(app.InitInstance(), 0);
        app.SetDatabasePath(db);
    }
    void TearDown() override
    {
        // TearDown runs after a failed assertion too, so an editor left open in the middle of a
        // test does not stay on the screen for the next one.
        if (editor)
            editor->hide();
        editor.reset();
    }

    // The dialog is shown and not executed, so the test keeps control and sees a closing through
    // isVisible() and result(). The new editor is constructed before the assignment destroys the
    // old one: pointers taken from the old one, such as its list, are invalid after this call.
    void Open(Table table, std::int32_t preset = 0)
    {
        editor = std::make_unique<CGeoTableEditor>(table, app);
        // The preset goes in before the dialog is shown, so the editor opens on that row without a
        // click.
        editor->SetSelectedId(preset);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    // The sqlite3 program's answer to a statement on the copy.
    QString Sql(const QString& sql) const
    {
        return QString::fromUtf8(bvtest::RunProgram(QStringLiteral("sqlite3"), {db, sql})).trimmed();
    }
    // Controls carry their number as object name. The numbers belong to one window, so a second
    // dialog has to be passed as the parent to search in; by default the open editor is searched.
    template <class T = QLineEdit> T* Control(int id, QWidget* in = nullptr) const
    {
        T* control = (in ? in : editor.get())->findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QString Text(int id) const { return Control<QLineEdit>(id)->text(); }
    // Goes through key events and not setText, so the field's own rules on characters and on being
    // read-only apply as they do for a user. An empty text just clears the field.
    void Type(int id, const QString& text)
    {
        QLineEdit* field = Control<QLineEdit>(id);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // If the button opens a modal box, this call does not return until the box is answered. Such
    // clicks are therefore wrapped in MessageOf, MessagesOf or RunDialog.
    void Click(int id, QWidget* in = nullptr)
    {
        QTest::mouseClick(Control<QAbstractButton>(id, in), Qt::LeftButton);
    }
    void Trigger(int id)
    {
        auto* action = editor->findChild<QAction*>(QString::number(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // Finds the row by the id stored with its first column, not by its position or text, so it
    // works after sorting and in tables whose columns differ. Null means that the id is not
    // listed.
    static QTreeWidgetItem* Row(CGeoTableEditor* e, std::int32_t id)
    {
        QTreeWidget* list = e->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                return list->topLevelItem(i);
        return nullptr;
    }
    // Clicks the list row of the id.
    static void ClickRow(CGeoTableEditor* e, std::int32_t id)
    {
        QTreeWidgetItem* item = Row(e, id);
        ASSERT_NE(item, nullptr) << id;
        // A row outside the visible part has no place in the viewport that a click could hit, so
        // it is scrolled into view before its rectangle is taken.
        e->List()->scrollToItem(item);
        QTest::mouseClick(e->List()->viewport(), Qt::LeftButton, {}, e->List()->visualItemRect(item).center());
        ASSERT_TRUE(item->isSelected());
    }
    // Runs a command that shows one message box; returns its text and answers with the button.
    QString MessageOf(const std::function<void()>& command, QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        QString text = QStringLiteral("(no message)");
        bvtest::RunDialog(
            [&] {
                command();
                return 0;
            },
            [&](QDialog* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                ASSERT_NE(box, nullptr);
                text = box->text();
                QTest::mouseClick(box->button(button), Qt::LeftButton);
            },
            5000);
        return text;
    }

    // Runs a command that shows message boxes one after another, answering each with Yes (or OK);
    // returns their texts.
    QStringList MessagesOf(const std::function<void()>& command)
    {
        QStringList texts;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            // Yes is preferred because a question has that button, while a plain message has only
            // OK.
            QAbstractButton* answer = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            QTest::mouseClick(answer, Qt::LeftButton);
        });
        watch.start(20);
        command();
        return texts;
    }

    QTemporaryDir dir;
    QString db;
    CPositionDeskApp app;
    std::unique_ptr<CGeoTableEditor> editor;
};

} // namespace

TEST_F(GeoTableEditors, EllipsoidsAddCopyCancelAndTheChecks)
{
    BV_REQUIRE_PEER("sqlite3");
    Open(Table::Ellipsoids);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Tervaloquine Coordinate Calculator - Ellipsoid"));
    // Compared with the table itself and not with a fixed number, so no row may be missing from
    // the list and the catalogue may still change.
    EXPECT_EQ(QString::number(editor->List()->topLevelItemCount()), Sql("SELECT COUNT(*) FROM tblEllipsoids"));
    ClickRow(editor.get(), 7030);
    EXPECT_EQ(Text(1010), QStringLiteral("WGS 84"));
    EXPECT_EQ(Text(1058), QStringLiteral("6378137.000"));
    EXPECT_TRUE(Text(1059).startsWith(QStringLiteral("298.257223563"))) << qPrintable(Text(1059));
    // While browsing the fields only show the row; they open for typing in the adding and
    // modifying modes.
    EXPECT_TRUE(Control(1010)->isReadOnly());

    // The first row added gets 50001; a name with a quote is stored as typed.
    Click(1063);
    EXPECT_EQ(editor->GetMode(), Mode::Adding);
    EXPECT_FALSE(editor->List()->isEnabled());
    EXPECT_EQ(Control<QPushButton>(1)->text(), QStringLiteral("&Save"));
    EXPECT_EQ(Text(1058), QString());
    Type(1010, QStringLiteral("St. John's"));
    Type(1058, QStringLiteral("6378206.4"));
    Type(1059, QStringLiteral("294.9786982"));
    Click(1);
    EXPECT_EQ(editor->GetMode(), Mode::Browsing);
    // Rows added by the user are numbered from 50001, above the catalogue's own, so "numId >
    // 50000" finds exactly what this test has added.
    EXPECT_EQ(editor->GetSelectedId(), 50001);
    EXPECT_EQ(Sql("SELECT numId, strEllipsoid, dblAxisA, dblInverseFlattening FROM tblEllipsoids WHERE numId > 50000"),
              QStringLiteral("50001|St. John's|6378206.4|294.9786982"));
    ASSERT_NE(Row(editor.get(), 50001), nullptr);
    EXPECT_EQ(Row(editor.get(), 50001)->text(0), QStringLiteral("N/A"));
    EXPECT_TRUE(Row(editor.get(), 50001)->isSelected());

    // Add Copy from the context menu keeps the numbers under a new name; the source stays.
    QStringList entries;
    // The menu blocks in its own event loop once the event below opens it, so the work on it has
    // to be scheduled beforehand. If no menu appears, the entries stay empty and the comparison
    // after the event reports it.
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* copy = nullptr;
        for (QAction* a : menu->actions()) {
            entries << a->text();
            if (a->text() == QStringLiteral("&Add Copy..."))
                copy = a;
        }
        // The menu is closed before the action is triggered, so that the editor changes its mode
        // with no popup open.
        menu->close();
        ASSERT_NE(copy, nullptr);
        copy->trigger();
    });
    QTreeWidget* list = editor->List();
    const QPoint at = list->visualItemRect(Row(editor.get(), 50001)).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    // The context menu event is sent explicitly. It carries the position in the viewport, to find
    // the row, and the global one, to place the menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rightClick);
    // Separators have no text and appear as empty entries.
    EXPECT_EQ(entries, (QStringList{"&Modify...", "", "&Add...", "&Add Copy...", "", "&Delete..."}));
    EXPECT_EQ(editor->GetMode(), Mode::Adding);
    EXPECT_EQ(Text(1010), QString());
    // Three decimals are shown, but the number is the same: 6378206.400 is stored as 6378206.4
    // below, equal to the source row.
    EXPECT_EQ(Text(1058), QStringLiteral("6378206.400"));
    Type(1010, QStringLiteral("Copy"));
    Click(1);
    EXPECT_EQ(editor->GetSelectedId(), 50002);
    EXPECT_EQ(Sql("SELECT numId, strEllipsoid, dblAxisA, dblInverseFlattening FROM tblEllipsoids WHERE numId > 50000"),
              QStringLiteral("50001|St. John's|6378206.4|294.9786982\n50002|Copy|6378206.4|294.9786982"));

    // Cancel while adding forgets what was typed and shows the row again; the dialog stays.
    Click(1063);
    Type(1010, QStringLiteral("Discarded"));
    Click(2);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->GetMode(), Mode::Browsing);
    // Adding had not moved the selection away from 50002, so Cancel brings back the texts of that
    // row.
    EXPECT_EQ(Text(1010), QStringLiteral("Copy"));

    // The checks, in their order; each keeps the mode and what was typed.
    const struct {
        const char *name, *axis, *flattening, *message;
    } checks[] = {
        {"", "1", "1", "Missing required field: Name."},
        {"A", "", "", "Missing required field: Semi major axis."},
        {"A", "1", "", "Missing required field: Inverse flatenning."},
        {"A", "0", "0", "Invalid field value: Semi major axis."},
        {"A", "12abc", "1", "Invalid field value: Semi major axis."},
        {"A", "6371000", "0", "Invalid field value: Inverse flatenning."},   // a sphere
        {"A", "6371000", "1.2.3", "Invalid field value: Inverse flatenning."},
    };
    for (const auto& c : checks) {
        Click(1063);
        Type(1010, QString::fromLatin1(c.name));
        Type(1058, QString::fromLatin1(c.axis));
        Type(1059, QString::fromLatin1(c.flattening));
        EXPECT_EQ(MessageOf([&] { Click(1); }), QString::fromLatin1(c.message)) << c.name << c.axis << c.flattening;
        EXPECT_EQ(editor->GetMode(), Mode::Adding);
        EXPECT_EQ(Text(1058), QString::fromLatin1(c.axis));
        // Cancel returns to browsing, since the next round starts by pressing Add again.
        Click(2);
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblEllipsoids WHERE numId > 50000"), QStringLiteral("2"));

    // A name that would end the statement is only a name.
    const QString sneaky = QStringLiteral("x', 1, 1); DELETE FROM tblDatums; --");
    const QString datums = Sql("SELECT COUNT(*) FROM tblDatums");
    Click(1063);
    Type(1010, sneaky);
    Type(1058, QStringLiteral("6378137"));
    Type(1059, QStringLiteral("298.257223563"));
    Click(1);
    EXPECT_EQ(Sql("SELECT strEllipsoid FROM tblEllipsoids WHERE numId = 50003"), sneaky);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblDatums"), datums);

    // Modify changes the row in place.
    ClickRow(editor.get(), 50002);
    Click(1061);
    EXPECT_EQ(editor->GetMode(), Mode::Modifying);
    // Only the flattening is typed, so the name read back below must be the one the row had
    // before.
    Type(1059, QStringLiteral("295"));
    Click(1);
    EXPECT_EQ(Sql("SELECT strEllipsoid, dblInverseFlattening FROM tblEllipsoids WHERE numId = 50002"),
              QStringLiteral("Copy|295.0"));

    // A statement the database refuses is reported; the mode and what was typed stay.
    Sql("CREATE TRIGGER refuseAdd BEFORE INSERT ON tblEllipsoids BEGIN SELECT RAISE(ABORT, 'refused here'); END; "
        "CREATE TRIGGER refuseChange BEFORE UPDATE ON tblEllipsoids BEGIN SELECT RAISE(ABORT, 'refused here'); END; "
        "CREATE TRIGGER refuseDelete BEFORE DELETE ON tblEllipsoids BEGIN SELECT RAISE(ABORT, 'refused here'); END;");
    Click(1063);
    Type(1010, QStringLiteral("Refused"));
    Type(1058, QStringLiteral("6378137"));
    Type(1059, QStringLiteral("298"));
    EXPECT_TRUE(MessageOf([&] { Click(1); }).contains(QStringLiteral("refused here")));
    EXPECT_EQ(editor->GetMode(), Mode::Adding);
    EXPECT_EQ(Text(1010), QStringLiteral("Refused"));
    Click(2);
    Click(1061);
    Type(1059, QStringLiteral("300"));
    EXPECT_TRUE(MessageOf([&] { Click(1); }).contains(QStringLiteral("refused here")));
    EXPECT_EQ(editor->GetMode(), Mode::Modifying);
    Click(2);
    // The text is read again from the row, so the refused 300 is gone. The flattening is shown
    // with fourteen decimals.
    EXPECT_EQ(Text(1059), QStringLiteral("295.00000000000000"));
    // Two boxes follow each other here: the question whether to delete, then the refusal. The
    // selection must survive the failed delete.
    const QStringList answered = MessagesOf([&] { Click(1064); });
    ASSERT_EQ(answered.size(), 2);
    EXPECT_TRUE(answered[1].contains(QStringLiteral("refused here")));
    EXPECT_EQ(editor->GetSelectedId(), 50002);
    Sql("DROP TRIGGER refuseAdd; DROP TRIGGER refuseChange; DROP TRIGGER refuseDelete;");
    EXPECT_EQ(Sql("SELECT numId, dblInverseFlattening FROM tblEllipsoids WHERE numId > 50000"),
              QStringLiteral("50001|294.9786982\n50002|295.0\n50003|298.257223563"));

    // Delete asks; No keeps the row, Yes removes it. A lower id freed is not used again.
    ClickRow(editor.get(), 50001);
    EXPECT_EQ(MessageOf([&] { Click(1064); }, QMessageBox::No),
              QStringLiteral("Are you sure you want to delete this ellipsoid ?\nYou cannot undo this action."));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblEllipsoids WHERE numId = 50001"), QStringLiteral("1"));
    MessageOf([&] { Click(1064); }, QMessageBox::Yes);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblEllipsoids WHERE numId = 50001"), QStringLiteral("0"));
    EXPECT_EQ(Row(editor.get(), 50001), nullptr);
    // With the selected row gone no other row takes its place, so an OK now could not pick a
    // neighbour by accident.
    EXPECT_EQ(editor->GetSelectedId(), 0);
    Click(1063);
    Type(1010, QStringLiteral("After the delete"));
    Type(1058, QStringLiteral("6378137"));
    Type(1059, QStringLiteral("298.257223563"));
    Click(1);
    // Rows 50002 and 50003 are left, and the new row follows the highest of them. The freed 50001
    // stays unused, so an old reference to it cannot suddenly mean another ellipsoid.
    EXPECT_EQ(editor->GetSelectedId(), 50004);

    // An ellipsoid that datums use stays, and the message names them.
    ClickRow(editor.get(), 7030);
    // The message names the first ten users in the order of their names and counts the rest: 31
    // datums less 10 named leaves "21 more". Both numbers come from the generated catalogue and
    // change with its rows.
    const QString refused = MessageOf([&] { Click(1064); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("This ellipsoid cannot be deleted because it is used by 31 datums ("))) << qPrintable(refused);
    EXPECT_TRUE(refused.contains(
        QStringLiteral("(\"%1\", ").arg(Sql("SELECT strDatum FROM tblDatums WHERE numEllipsoid = 7030 ORDER BY strDatum LIMIT 1"))))
        << qPrintable(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("21 more"))) << qPrintable(refused);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblEllipsoids WHERE numId = 7030"), QStringLiteral("1"));
    bvtest::SaveScreen(editor.get(), QStringLiteral("geotable-ellipsoids"));

    // Picking: OK gives the selected row and closes.
    ClickRow(editor.get(), 7004);
    Click(1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->GetSelectedId(), 7004);
}

TEST_F(GeoTableEditors, ADatumAddedHereConvertsAsCs2csDoes)
{
    BV_REQUIRE_PEER("sqlite3");
    BV_REQUIRE_PEER("cs2cs");
    Open(Table::Datums, 4277);
    // These texts come from the preset 4277; no row has been clicked yet. The ellipsoid and the
    // meridian are shown by name, although the row stores their numbers.
    EXPECT_EQ(Text(1010), QStringLiteral("OSGB36"));
    EXPECT_EQ(Text(1002), QStringLiteral("Airy 1830"));
    EXPECT_EQ(Text(1119), QStringLiteral("Greenwich"));
    EXPECT_EQ(Control<QComboBox>(1122)->currentText(), QStringLiteral("Bursa Wolf"));

    Click(1063);
    EXPECT_EQ(Text(1002), QString());   // the ellipsoid is chosen again for a new datum
    Type(1010, QStringLiteral("Test datum"));
    EXPECT_EQ(MessageOf([&] { Click(1); }), QStringLiteral("You need to specify a ellipsoid for this datum."));

    // The ellipsoid picker, driven as a user does.
    bvtest::RunDialog(
        [&] {
            Click(1068);
            return 0;
        },
        [&](QDialog* shown) {
            auto* picker = dynamic_cast<CGeoTableEditor*>(shown);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->GetTable(), Table::Ellipsoids);
            ClickRow(picker, 7004);
            Click(1, picker);
        });
    EXPECT_EQ(Text(1002), QStringLiteral("Bessel 1841"));

    // The method opens its parameters; Molodensky closes the rotations but keeps their texts.
    auto* method = Control<QComboBox>(1122);
    // The index is also the value stored as numMethod: this index 2 is the 2 in the row read back
    // below.
    method->setCurrentIndex(2);
    EXPECT_FALSE(Control(1009)->isReadOnly());
    EXPECT_FALSE(Control<QPushButton>(1115)->isEnabled());
    const struct {
        int id;
        const char* text;
    } parameters[] = {{1004, "598.1"}, {1005, "73.7"}, {1008, "418.2"}, {1009, "0.202"},
                      {1011, "0.045"}, {1012, "-2.455"}, {1013, "6.7"}};
    for (const auto& p : parameters)
        Type(p.id, QString::fromLatin1(p.text));
    // Closing the rotations must not clear them, so that a user who tries another method and comes
    // back does not have to type them again. The saved row proves it with 0.202, 0.045 and -2.455.
    method->setCurrentIndex(1);
    EXPECT_TRUE(Control(1009)->isReadOnly());
    EXPECT_FALSE(Control(1004)->isReadOnly());
    EXPECT_EQ(Text(1009), QStringLiteral("0.202"));
    method->setCurrentIndex(5);
    EXPECT_TRUE(Control(1004)->isReadOnly());
    EXPECT_TRUE(Control<QPushButton>(1115)->isEnabled());
    // The grid file is chosen in the folder of the method, and only its name is kept.
    QStringList starts;
    // Stands in for the file dialog and notes where it would have opened. The folder follows the
    // selected method, and the second start carries the name that the first choice left in the
    // field.
    editor->chooseFile = [&](const QString& start, const QString&) {
        starts << start;
        return QStringLiteral("/somewhere/BETA2007.gsb");
    };
    Click(1115);
    EXPECT_EQ(Text(1130), QStringLiteral("BETA2007.gsb"));
    method->setCurrentIndex(3);
    Click(1115);
    EXPECT_EQ(starts, (QStringList{GetNtv2Folder() + QStringLiteral("conus.las"),
                                   GetNadconFolder() + QStringLiteral("BETA2007.gsb")}));
    // Without this the file name chosen above would be saved with the datum. The row below expects
    // an empty strFile.
    Control(1130)->clear();
    method->setCurrentIndex(2);
    // One wrong value refuses the whole row, and nothing typed is lost: only the scale factor is
    // corrected before the next Save succeeds.
    Type(1013, QStringLiteral("six"));
    EXPECT_EQ(MessageOf([&] { Click(1); }), QStringLiteral("Invalid field value: Scale Factor (ppm)."));
    Type(1013, QStringLiteral("6.7"));
    Click(1);
    ASSERT_EQ(editor->GetMode(), Mode::Browsing);
    ASSERT_EQ(editor->GetSelectedId(), 50001);
    // The row keeps numbers for what the window shows as names, such as 7004 for the ellipsoid
    // picked. The meridian 8901 is stored although none was chosen for the new datum.
    EXPECT_EQ(Sql("SELECT strDatum, strFile, numEllipsoid, numPrime, numMethod, dblDeltaX, dblDeltaY, dblDeltaZ, "
                  "dblRotationX, dblRotationY, dblRotationZ, dblScaleFactor FROM tblDatums WHERE numId = 50001"),
              QStringLiteral("Test datum||7004|8901|2|598.1|73.7|418.2|0.202|0.045|-2.455|6.7"));
    EXPECT_EQ(Row(editor.get(), 50001)->text(0), QString());

    // WGS 84 to the new datum with the calculator's engine and with cs2cs.
    const std::vector<geotest::Point3> points{{13.4, 52.5, 40.0}, {8.7, 48.2, 350.0}, {11.0, 50.0, 0.0}};
    // The peer gets the axis and flattening of Bessel 1841 and the seven typed parameters
    // directly, so it does not depend on what was saved in geo.db. Ten decimals of a degree are
    // about 0.01 mm on the ground, so its rounding does not disturb the comparison.
    const auto peer = geotest::RunPeer(
        QStringLiteral("cs2cs"),
        QStringList{"--3d", "-f", "%.10f", "+proj=longlat", "+datum=WGS84", "+to", "+proj=longlat",
                    "+a=6377397.155", "+rf=299.1528128", "+towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7"},
        points);
    ASSERT_EQ(peer.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double x = points[i][0], y = points[i][1], h = points[i][2];
        ASSERT_EQ(app.Convert(x, y, h, 4326, 0, 50001, 0, true), 0);
        EXPECT_LT(geotest::GroundDistance(y, x, peer[i][1], peer[i][0]), 0.001) << i;
        EXPECT_NEAR(h, peer[i][2], 0.001) << i;
        // Guards against a conversion that just hands back its input. At these latitudes 1e-4
        // degree of longitude is roughly 7 m.
        EXPECT_GT(std::fabs(x - points[i][0]), 1e-4) << "the datum shift was applied";
    }

    // The same in the calculator's window, the datum picked by its number.
    {
        // A state saved earlier could bring its own selections into the window, so it is removed
        // before the calculator is created.
        QFile::remove(CPositionDeskApp::GetCurrentConfigPath());
        CPositionDeskDlg calculator(app);
        calculator.OnInitDialog();
        // Side 0 is the source and side 1 the destination. The replaced selectDatum answers for
        // the picker, and returning true means that a datum was chosen.
        for (int side : {0, 1}) {
            const std::int32_t datum = side == 0 ? 4326 : 50001;
            calculator.selectDatum = [datum](std::int32_t& d) {
                d = datum;
                return true;
            };
            calculator.OnSelectDatum(side);
            calculator.OnFormat(side, 1);
        }
        // In this window 1008 shows the name of the destination datum; in the datum editor the
        // same number is a parameter field.
        EXPECT_EQ(calculator.findChild<QLineEdit*>(QStringLiteral("1008"))->text(), QStringLiteral("Test datum"));
        calculator.SetSourceLatitude(points[0][1]);
        calculator.SetSourceLongitude(points[0][0]);
        calculator.findChild<QLineEdit*>(QStringLiteral("1130"))->setText(QStringLiteral("40.0"));
        calculator.OnTransform();
        EXPECT_LT(geotest::GroundDistance(calculator.GetDestinationLatitude(), calculator.GetDestinationLongitude(),
                                          peer[0][1], peer[0][0]),
                  0.001);
        EXPECT_NEAR(calculator.findChild<QLineEdit*>(QStringLiteral("1149"))->text().toDouble(), peer[0][2], 0.001);
    }
    // Removed once the window is gone, so that no saved state can point later tests at datum
    // 50001, which exists only in this copy.
    QFile::remove(CPositionDeskApp::GetCurrentConfigPath());

    // A datum that grids use stays, and the message names them.
    ClickRow(editor.get(), 4277);
    const QString refused = MessageOf([&] { Click(1064); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("This datum cannot be deleted because it is used by "))) << qPrintable(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("\"OSGB36 / British National Grid\""))) << qPrintable(refused);
    bvtest::SaveScreen(editor.get(), QStringLiteral("geotable-datums"));
    // In filter mode a first row stands for all datums: OK on it picks 0, a double click does nothing.
    {
        // This editor is separate from the fixture's, which stays open in browsing mode and is
        // used again further down.
        CGeoTableEditor filter(Table::Datums, app);
        filter.SetFilterMode(true);
        filter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&filter));
        QTreeWidgetItem* all = filter.List()->topLevelItem(0);
        EXPECT_EQ(all->text(1), QStringLiteral(" Show all datums"));
        const QPoint at = filter.List()->visualItemRect(all).center();
        QTest::mouseClick(filter.List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(filter.List()->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(filter.isVisible());
        Click(1, &filter);
        EXPECT_FALSE(filter.isVisible());
        // An id of 0 alone could also mean that nothing was picked. The accepted result tells the
        // choice of all datums from a Cancel.
        EXPECT_EQ(filter.result(), QDialog::Accepted);
        EXPECT_EQ(filter.GetSelectedId(), 0);
    }
    // The unused new datum goes.
    ClickRow(editor.get(), 50001);
    MessageOf([&] { Click(1064); }, QMessageBox::Yes);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblDatums WHERE numId = 50001"), QStringLiteral("0"));
}

TEST_F(GeoTableEditors, GridsChecksParametersSortingAndNumberFields)
{
    BV_REQUIRE_PEER("sqlite3");
    Open(Table::Grids);
    // The joins count just the grids whose datum and country both have a row, as the list shows
    // them.
    EXPECT_EQ(QString::number(editor->List()->topLevelItemCount()),
              Sql("SELECT COUNT(*) FROM tblGrids g JOIN tblDatums d ON d.numId = g.numDatum JOIN tblCountries c ON "
                  "c.numId = g.numCountry"));
    // Heading clicks: grid names A to Z, then Z to A.
    QTreeWidget* list = editor->List();
    // Looks at the two ends of the list only: the first name must be the smaller one after the
    // first click and the greater one after the second.
    auto names = [&] {
        return std::make_pair(list->topLevelItem(0)->text(2), list->topLevelItem(list->topLevelItemCount() - 1)->text(2));
    };
    // The position is taken from the header itself, five pixels into column 2 at half its height,
    // so it stays right when column widths change.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(2) + 5, list->header()->height() / 2));
    EXPECT_LT(names().first, names().second);
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(2) + 5, list->header()->height() / 2));
    EXPECT_GT(names().first, names().second);

    ClickRow(editor.get(), 27700);
    EXPECT_EQ(Text(1010), QStringLiteral("OSGB36 / British National Grid"));
    EXPECT_EQ(Text(1047), QStringLiteral("OSGB36"));
    EXPECT_EQ(Text(1070), QStringLiteral("United Kingdom"));
    EXPECT_EQ(Text(1130), QStringLiteral("No Correction Grid Used"));
    EXPECT_EQ(Control<QLabel>(1085)->text(), QStringLiteral("Central Meridian"));
    EXPECT_EQ(editor->GetDatumId(), 4277);

    // Add: datum, country and name are checked in this order; the pickers answer here.
    editor->pickReference = [](Table table, std::int32_t& id) {
        id = table == Table::Datums ? 4326 : table == Table::Countries ? 826 : 0;
        return true;
    };
    Click(1063);
    // A new grid starts with this projection. It is stored as 160, the third value in the row read
    // back below.
    EXPECT_EQ(Control<QComboBox>(1075)->currentText(), QStringLiteral("Transverse Mercator"));
    // Transverse Mercator opens the false origin, the origin and the scale, not the parallels.
    EXPECT_FALSE(Control(1049)->isReadOnly());
    EXPECT_FALSE(Control(1052)->isReadOnly());
    EXPECT_TRUE(Control(1053)->isReadOnly());
    EXPECT_TRUE(Control(1117)->isReadOnly());
    // The name is left empty together with the datum to show the order: the datum is asked for
    // first, and the name only after a datum has been picked.
    Type(1010, QString());
    EXPECT_EQ(MessageOf([&] { Click(1); }), QStringLiteral("You need to specify a geodetic datum for this grid."));
    Click(1072);
    EXPECT_EQ(Text(1047), QStringLiteral("WGS 84"));
    // The country of the grid shown before is kept.
    EXPECT_EQ(MessageOf([&] { Click(1); }), QStringLiteral("You need to specify a name for this grid."));
    Type(1010, QStringLiteral("St. John's local TM"));

    // Number fields take only the characters of a number, also when pasted.
    QApplication::clipboard()->setText(QStringLiteral("12.5abc"));
    Type(1049, QString());
    QTest::keyClick(Control(1049), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(1049), QStringLiteral("12.5"));
    QApplication::clipboard()->setText(QStringLiteral("abc12"));
    QTest::keyClick(Control(1049), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(1049), QStringLiteral("12.5"));
    QTest::keyClicks(Control(1049), QStringLiteral("x7"));
    EXPECT_EQ(Text(1049), QStringLiteral("12.57"));
    Type(1051, QStringLiteral("-52.5"));
    Type(1052, QString());   // an empty scale stores 0.0
    Click(1);
    ASSERT_EQ(editor->GetMode(), Mode::Browsing);
    EXPECT_EQ(editor->GetSelectedId(), 50001);
    // The 826 was never picked for this row; it was carried over from the grid shown before Add.
    // The azimuth, which was not filled in either, is stored as 0.0 like the empty scale.
    EXPECT_EQ(Sql("SELECT strGrid, numCountry, numProjection, numDatum, numCorrection, dblFalseNorthing, "
                  "dblLongitudeOrigin, dblScale, dblAzimuth FROM tblGrids WHERE numId = 50001"),
              QStringLiteral("St. John's local TM|826|160|4326|0|12.57|-52.5|0.0|0.0"));
    ASSERT_NE(Row(editor.get(), 50001), nullptr);
    EXPECT_EQ(Row(editor.get(), 50001)->text(1), QStringLiteral("50001"));

    // The country filter (kept for the next opening) and its reset.
    editor->pickReference = [](Table, std::int32_t& id) {
        id = 826;
        return true;
    };
    Click(1056);
    EXPECT_EQ(Text(1089), QStringLiteral("United Kingdom"));
    EXPECT_EQ(QString::number(list->topLevelItemCount()),
              Sql("SELECT COUNT(*) FROM tblGrids g JOIN tblDatums d ON d.numId = g.numDatum WHERE g.numCountry = 826"));
    bvtest::SaveScreen(editor.get(), QStringLiteral("geotable-grids"));
    // Taken before Open, which destroys the editor that owns this list. Afterwards the rows are
    // reached through editor->List() again.
    const int filtered = list->topLevelItemCount();
    Open(Table::Grids);
    EXPECT_EQ(Text(1089), QStringLiteral("United Kingdom"));
    EXPECT_EQ(editor->List()->topLevelItemCount(), filtered);
    Click(1115);
    EXPECT_EQ(Text(1089), QStringLiteral("No country selected"));
}

TEST_F(GeoTableEditors, FramesFollowTheMainProgramsLayoutAndKeepEveryDigit)
{
    BV_REQUIRE_PEER("sqlite3");
    Open(Table::Frames);
    // The numbers to the last digit (the sqlite3 program shows 15 digits otherwise).
    QStringList list{"numSrc", "numDst", "strDescription"};
    for (const char* c : {"dblEpoch", "dblConstTx", "dblConstTy", "dblConstTz", "dblConstRx", "dblConstRy", "dblConstRz",
                          "dblConstK0", "dblRateTx", "dblRateTy", "dblRateTz", "dblrateRx", "dblRateRy", "dblRateRz",
                          "dblrateK0"})
        list << QStringLiteral("printf('%!.17g', %1)").arg(QLatin1String(c));
    const QString columns = list.join(QStringLiteral(", "));
    // Read before the editor touches the row, as the reference for all values that the Modify must
    // leave alone.
    const QString before = Sql(QStringLiteral("SELECT %1 FROM tblFrames WHERE numId = 6276").arg(columns));
    ClickRow(editor.get(), 6276);
    EXPECT_EQ(Text(1010), QStringLiteral("ITRF2008 to GDA94 (1)"));
    EXPECT_EQ(Text(1170), QStringLiteral("ITRF2008"));
    EXPECT_EQ(Text(1154), QStringLiteral("-0.08468"));   // more digits than three are shown
    EXPECT_EQ(Text(1130), QStringLiteral("1994.0"));

    // Modifying one rate changes that rate and nothing else.
    Click(1061);
    Type(1015, QStringLiteral("-1.5"));
    Click(1);
    QStringList expected = before.split(QLatin1Char('|'));
    ASSERT_EQ(expected.size(), 18);
    // Three texts and numbers, the epoch and seven constants fill the places 0 to 10, then three
    // shift rates 11 to 13, so 14 is dblrateRx, the rate typed into field 1015.
    expected[14] = QStringLiteral("-1.5");
    EXPECT_EQ(Sql(QStringLiteral("SELECT %1 FROM tblFrames WHERE numId = 6276").arg(columns)),
              expected.join(QLatin1Char('|')));

    // A new frame: the epoch must be given; every constant and rate defaults to 0.
    Click(1063);
    Type(1010, QStringLiteral("Test frame"));
    // The name alone is not enough, and an empty epoch counts as an invalid value and not as 0.
    // Source and destination may stay unset: the saved row has 0 for both.
    EXPECT_EQ(MessageOf([&] { Click(1); }), QStringLiteral("Invalid field value: Epoch."));
    Type(1130, QStringLiteral("2010.0"));
    Click(1);
    EXPECT_EQ(editor->GetSelectedId(), 50001);
    EXPECT_EQ(Sql(QStringLiteral("SELECT %1 FROM tblFrames WHERE numId = 50001").arg(columns)),
              QStringLiteral("0|0|Test frame|2010.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0|0.0"));
    ClickRow(editor.get(), 6276);
    bvtest::SaveScreen(editor.get(), QStringLiteral("geotable-frames"));
}

TEST_F(GeoTableEditors, CountriesRefuseTwinsAndCountriesInUse)
{
    BV_REQUIRE_PEER("sqlite3");
    Open(Table::Countries);
    // The rows 0 and 1 are used right below, so the list has to hold a country besides its fixed
    // first row.
    ASSERT_GT(editor->List()->topLevelItemCount(), 1);
    EXPECT_EQ(editor->List()->topLevelItem(0)->text(0), QStringLiteral(" All Countries"));
    EXPECT_FALSE(editor->List()->topLevelItem(1)->icon(0).isNull());
    // Stands in for the file dialog and checks what it would be asked: to start in the flags
    // folder and to offer PNG files. Only the name of the returned path is kept, without its
    // folder.
    editor->chooseFile = [](const QString& start, const QString& filter) {
        EXPECT_TRUE(start.startsWith(GetFlagsFolder())) << qPrintable(start);
        EXPECT_EQ(filter, QStringLiteral("PNG image files (*.png)"));
        return QStringLiteral("/elsewhere/sj.png");
    };
    Click(1063);
    Type(1070, QStringLiteral("St. John's"));
    // The flag cannot be typed even while adding; it comes through button 1099 alone.
    EXPECT_TRUE(Control(1097)->isReadOnly());
    Click(1099);
    EXPECT_EQ(Text(1097), QStringLiteral("sj.png"));
    Click(1);
    EXPECT_EQ(editor->GetSelectedId(), 50001);
    EXPECT_EQ(Sql("SELECT strCountry, strFlag FROM tblCountries WHERE numId = 50001"), QStringLiteral("St. John's|sj.png"));

    // The same name is refused while adding; another case is another name.
    Click(1063);
    Type(1070, QStringLiteral("St. John's"));
    // After each refusal the editor is still adding, so the next name is typed without pressing
    // Add again.
    EXPECT_EQ(MessageOf([&] { Click(1); }), QStringLiteral("The country name you are trying to add already exists."));
    Type(1070, QString());
    EXPECT_EQ(MessageOf([&] { Click(1); }),
              QStringLiteral("You did not enter the name of the country. The country name is required."));
    Type(1070, QStringLiteral("st. john's"));
    Click(1);
    EXPECT_EQ(editor->GetSelectedId(), 50002);

    // A country that grids use stays.
    ClickRow(editor.get(), 826);
    // In this table the delete button is 1095, while the ellipsoids and datums use 1064. The 18
    // grids of the message come from the generated catalogue and change with it.
    const QString refused = MessageOf([&] { Click(1095); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("This country cannot be deleted because it is used by 18 grids ("))) << qPrintable(refused);
    EXPECT_TRUE(refused.contains(
        QStringLiteral("(\"%1\", ").arg(Sql("SELECT strGrid FROM tblGrids WHERE numCountry = 826 ORDER BY strGrid LIMIT 1"))))
        << qPrintable(refused);
    ClickRow(editor.get(), 50002);
    MessageOf([&] { Click(1095); }, QMessageBox::Yes);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM tblCountries WHERE numId >= 50002"), QStringLiteral("0"));
    bvtest::SaveScreen(editor.get(), QStringLiteral("geotable-countries"));

    // " All Countries" picks 0.
    editor->List()->scrollToTop();
    ASSERT_TRUE(editor->List()->visualItemRect(editor->List()->topLevelItem(0)).isValid());
    const QPoint all = editor->List()->visualItemRect(editor->List()->topLevelItem(0)).center();
    QTest::mouseClick(editor->List()->viewport(), Qt::LeftButton, {}, all);
    // A double click picks this row and closes the window, unlike the row for all datums in the
    // datum filter, where it does nothing.
    QTest::mouseDClick(editor->List()->viewport(), Qt::LeftButton, {}, all);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->GetSelectedId(), 0);
}

TEST_F(GeoTableEditors, CorrectionGridsWithAMissingFileAreRedAndAsk)
{
    BV_REQUIRE_PEER("sqlite3");
    // Each correction grid needs two files. The list shows the number 3 as 8003, that is 8000 + 3,
    // and 0000 for the fixed row without a grid.
    Sql("INSERT INTO tblCorrectionGrids VALUES (3, 'cg_x.grd', 'cg_y.grd'), (4, 'ok_x.grd', 'ok_y.grd')");
    ASSERT_TRUE(QDir().mkpath(GetGridsFolder()));
    // cg_y.grd is left out on purpose, so grid 3 is only half there and counts as missing. Empty
    // files are enough, because the editor is only asked here whether they exist.
    for (const char* name : {"cg_x.grd", "ok_x.grd", "ok_y.grd"}) {
        QFile file(GetGridsFolder() + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Open(Table::CorrectionGrids, 3);
    QTreeWidget* list = editor->List();
    // One fixed row and the two inserted ones.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("0000"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("No Correction Grid Used"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("8003"));
    EXPECT_EQ(list->topLevelItem(1)->foreground(1).color(), QColor(207, 0, 0));
    EXPECT_NE(list->topLevelItem(2)->foreground(1).color(), QColor(207, 0, 0));
    // The red name is drawn red (seen without the selection's colours).
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    // A selected row is painted in the colours of the selection, which would hide the red text in
    // the picture.
    list->clearSelection();
    const QImage shot = bvtest::SaveScreen(list->viewport(), QStringLiteral("geotable-correction-grids"));
    // Limits the search to the cell with the name: the row's rectangle cut down to the span of
    // column 1.
    const QRect red = list->visualItemRect(list->topLevelItem(1)).intersected(
        QRect(list->columnViewportPosition(1), 0, list->columnWidth(1), shot.height()));
    int redPixels = 0;
    for (int y = red.top(); y <= red.bottom(); ++y)
        for (int x = red.left(); x <= red.right(); ++x) {
            // The picture can have more pixels than the viewport has units, so positions are
            // scaled: in a shot twice as wide, x = 10 is read at pixel 20.
            const QColor c = shot.pixelColor(x * shot.width() / list->viewport()->width(),
                                             y * shot.height() / list->viewport()->height());
            // The text colour 207, 0, 0 counts, but the soft edges of letters do not: halfway to
            // white is about 231, 127, 127. Asking for more than ten such pixels ignores stray
            // ones.
            redPixels += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    EXPECT_GT(redPixels, 10);

    // Picking the grid that is not installed asks; No picks none and closes.
    ClickRow(editor.get(), 3);
    // No does not return to the list: the dialog closes with 0, the same as choosing no correction
    // grid.
    EXPECT_EQ(MessageOf([&] { Click(1); }, QMessageBox::No),
              QStringLiteral("The selected correction grid hasn't been installed.\nAre you sure you want to use it ?"));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->GetSelectedId(), 0);

    // The installed one is picked without a question.
    Open(Table::CorrectionGrids);
    ClickRow(editor.get(), 4);
    Click(1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->GetSelectedId(), 4);
}

TEST_F(GeoTableEditors, PrimeMeridianPickerNeedsARow)
{
    Open(Table::PrimeMeridians);
    ASSERT_NE(Row(editor.get(), 8903), nullptr);
    EXPECT_EQ(Row(editor.get(), 8903)->text(1), QStringLiteral("Paris"));
    EXPECT_TRUE(Row(editor.get(), 8903)->text(2).startsWith(QStringLiteral("E 002"))) << qPrintable(Row(editor.get(), 8903)->text(2));
    // No row is selected yet, and this picker then ignores OK and stays open, while the other
    // tables close with 0.
    Click(1);
    EXPECT_TRUE(editor->isVisible());
    ClickRow(editor.get(), 8903);
    Click(1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->GetSelectedId(), 8903);
    Open(Table::PrimeMeridians, 8901);
    // While browsing, Cancel closes the dialog as rejected even with a row preselected. In the
    // adding and modifying modes the same button only ends the mode.
    Click(2);
    EXPECT_EQ(editor->result(), QDialog::Rejected);
}

// Opening, each editor tells that the database cannot be opened, naming it and the reason.
TEST_F(GeoTableEditors, WithoutTheDatabaseTheListsHoldOnlyTheirFixedRows)
{
    const QString missing = dir.filePath(QStringLiteral("missing/geo.db"));
    const QString told = QStringLiteral("The geodesy database [%1] cannot be opened: the file does not exist.").arg(missing);
    app.SetDatabasePath(missing);
    // Countries and correction grids keep one row because it does not come from the database.
    // Prime meridians have no such row and need a real one, so OK leaves that picker open.
    const struct {
        Table table;
        int rows;       // the rows that stand for none or all
        bool closes;    // OK without a row closes the dialog
    } cases[] = {
        {Table::Ellipsoids, 0, true},      {Table::Datums, 0, true},          {Table::Grids, 0, true},
        {Table::Frames, 0, true},          {Table::Countries, 1, true},       {Table::CorrectionGrids, 1, true},
        {Table::PrimeMeridians, 0, false},
    };
    for (const auto& c : cases) {
        // The message appears while the editor is opening, so the whole Open call has to run
        // inside MessageOf or it would wait for an answer.
        EXPECT_EQ(MessageOf([&] { Open(c.table); }), told + QStringLiteral(" The list stays empty."));
        EXPECT_EQ(editor->List()->topLevelItemCount(), c.rows) << static_cast<int>(c.table);
        Click(1);
        EXPECT_EQ(editor->isVisible(), !c.closes) << static_cast<int>(c.table);
        EXPECT_EQ(editor->GetSelectedId(), 0);
    }
    // A row cannot be added, and the database is not created.
    MessageOf([&] { Open(Table::Countries); });
    Click(1063);
    Type(1070, QStringLiteral("Nowhere"));
    // Saving gives the same reason with another ending. The editor stays in adding mode, so the
    // typed name is not lost.
    EXPECT_EQ(MessageOf([&] { Click(1); }), told + QStringLiteral(" Nothing was saved."));
    EXPECT_EQ(editor->GetMode(), Mode::Adding);
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A folder in the database's place.
    app.SetDatabasePath(dir.path());
    EXPECT_EQ(MessageOf([&] { Open(Table::Ellipsoids); }),
              QStringLiteral("The geodesy database [%1] cannot be opened: it is no file. The list stays empty.").arg(dir.path()));
}
