// The Cross Section Manager driven as a user would: remove, toggle with undo and redo, reverse
// keeping the selection, the check box without an undo step, the history ending with the window,
// the position offset, and the WGS84 line file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "AnsweredBoxes.h"
#include "SoundingsTestSupport.h"
#include "support/GuiSupport.h"
#include "processing/ui/DialogPositionOffset.h"
#include "processing/ui/DialogSections.h"
#include "canvas/ShapeVertex.h"
#include "project/Sections.h"
#include "shell/dialogs/FileChooser.h"

namespace {

// Five parallel lines from x = 0 to x = 100 at y = 10 to 50. S1 therefore has its middle at (50,
// 10), a length of 100 and a direction of 90, the values the first table row is checked for. Row 0
// is S1, row 4 is S5.
void AddFiveSections(CSections* sections)
{
    for (int i = 1; i <= 5; ++i) {
        auto* s = new CSection(0, i * 10.0, 100, i * 10.0);
        s->name = QStringLiteral("S%1").arg(i);
        sections->Add(s);
    }
}

// Clears the selection, then adds each row with a Ctrl click. The click goes to column 1, since
// column 0 holds the check box and a click there could change the visibility.
void SelectRows(QTableWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows) {
        const QRect rect = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
    }
}

QStringList Names(CSections* sections)
{
    QStringList names;
    for (const CSection* s : sections->Elements())
        names << s->name;
    return names;
}

} // namespace

TEST(SectionManager, RemoveToggleUndoRedoReverse)
{
    CAppFixture f;
    // Added before the window is created, which fills its table from the collection.
    AddFiveSections(f.app.sections.get());
    {
        CDialogSections dialog(&f.app);
        dialog.show();
        QTableWidget* list = dialog.List();
        ASSERT_EQ(list->rowCount(), 5);
        EXPECT_EQ(list->horizontalHeaderItem(5)->text(), QStringLiteral("Activated"));
        EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("50.000"));
        EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("10.000"));
        EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("100.00"));
        EXPECT_EQ(list->item(0, 4)->text(), QStringLiteral("90.0"));
        EXPECT_EQ(list->item(0, 5)->text(), QStringLiteral("No"));
        bvtest::SaveScreen(&dialog, QStringLiteral("section_manager"));
        EXPECT_FALSE(dialog.Action(CDialogSections::ID_UNDO)->isEnabled());
        // Remove needs a selected row, and nothing is selected yet.
        EXPECT_FALSE(dialog.Action(CDialogSections::ID_REMOVE)->isEnabled());

        // Toggle three rows, then Undo and Redo.
        SelectRows(list, {0, 2, 4});
        EXPECT_TRUE(dialog.Action(CDialogSections::ID_TOGGLE)->isEnabled());
        // Edit works on one section, so it is off with three rows selected, while Toggle takes
        // them all.
        EXPECT_FALSE(dialog.Action(CDialogSections::ID_EDIT)->isEnabled());
        dialog.Action(CDialogSections::ID_TOGGLE)->trigger();
        // Writes the visibility of all sections as one digit each, S1 first: "01010" means that
        // only S2 and S4 are shown.
        auto visible = [&f] {
            QString v;
            for (const CSection* s : f.app.sections->Elements())
                v += s->visible ? QLatin1Char('1') : QLatin1Char('0');
            return v;
        };
        EXPECT_EQ(visible(), QStringLiteral("01010"));
        EXPECT_EQ(list->item(0, 0)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(dialog.Action(CDialogSections::ID_UNDO)->isEnabled());
        // Undo and Redo go through the keyboard here, which also covers the shortcuts while the
        // table has the focus.
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(visible(), QStringLiteral("11111"));
        EXPECT_TRUE(dialog.CanRedo());
        QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(visible(), QStringLiteral("01010"));

        // The check box shows or hides without an undo step.
        const int undoBefore = dialog.CanUndo() ? 1 : 0;
        // Unticks S2, so "01010" becomes "00010". The change goes straight to the section,
        // although it started in the table.
        list->item(1, 0)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(visible(), QStringLiteral("00010"));
        EXPECT_EQ(dialog.CanUndo() ? 1 : 0, undoBefore);

        // Reverse keeps rows 1 and 3 selected.
        SelectRows(list, {0, 2});
        dialog.Action(CDialogSections::ID_REVERSE)->trigger();
        // Reversing swaps the end points, so the first vertex moves from x = 0 to x = 100. S2 was
        // not selected and still starts at 0.
        EXPECT_DOUBLE_EQ(f.app.sections->GetAt(0)->GetVertex(0)->x, 100.0);
        EXPECT_DOUBLE_EQ(f.app.sections->GetAt(2)->GetVertex(0)->x, 100.0);
        EXPECT_DOUBLE_EQ(f.app.sections->GetAt(1)->GetVertex(0)->x, 0.0);
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
        EXPECT_TRUE(list->item(0, 0)->isSelected());
        EXPECT_TRUE(list->item(2, 0)->isSelected());

        // Activate the one selected row.
        SelectRows(list, {3});
        dialog.Action(CDialogSections::ID_ACTIVATE)->trigger();
        EXPECT_EQ(list->item(3, 5)->text(), QStringLiteral("Yes"));
        EXPECT_EQ(f.app.sections->GetActive(), f.app.sections->GetAt(3));

        // Remove rows 2 and 4 (answer Yes), then undo it.
        SelectRows(list, {1, 3});
        {
            // Has to exist before Delete is pressed, as the confirmation appears during that key
            // press and must be answered there.
            processingtest::CAnsweredBoxes boxes(QMessageBox::Yes);
            QTest::keyClick(list, Qt::Key_Delete);
            EXPECT_EQ(boxes.texts, QStringList{QStringLiteral(
                                       "Are you sure you want to remove the selected section(s) from the project ?")});
        }
        EXPECT_EQ(Names(f.app.sections.get()), (QStringList{"S1", "S3", "S5"}));
        EXPECT_EQ(list->rowCount(), 3);
        EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
        dialog.Action(CDialogSections::ID_UNDO)->trigger();
        // The two sections return to their old places between the others and are not appended at
        // the end.
        EXPECT_EQ(Names(f.app.sections.get()), (QStringList{"S1", "S2", "S3", "S4", "S5"}));
        EXPECT_EQ(list->rowCount(), 5);

        // Selecting rows marks their sections for the map; OK clears the marks.
        SelectRows(list, {0, 1});
        // The marks may arrive a little after the click, so the condition is polled for up to a
        // second and not tested once.
        QTRY_VERIFY_WITH_TIMEOUT(f.app.sections->GetAt(0)->selected && f.app.sections->GetAt(1)->selected, 1000);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        for (const CSection* s : f.app.sections->Elements())
            EXPECT_FALSE(s->selected);
    }
    // A new window starts with an empty history.
    CDialogSections again(&f.app);
    // The first window was destroyed at the end of its block, and the removal undone there cannot
    // be reached from this one, although both work on the same collection.
    EXPECT_FALSE(again.CanUndo());
    EXPECT_FALSE(again.Action(CDialogSections::ID_UNDO)->isEnabled());
}

TEST(SectionManager, PositionOffsetShiftsTheSelectedSections)
{
    // The dialog alone: polar mode, and Clear keeping the mode.
    {
        CDialogPositionOffset offset(nullptr);
        offset.show();
        auto* distance = offset.findChild<QLineEdit*>(QString::number(CDialogPositionOffset::IDC_DISTANCE));
        auto* angle = offset.findChild<QLineEdit*>(QString::number(CDialogPositionOffset::IDC_ANGLE));
        auto* easting = offset.findChild<QLineEdit*>(QString::number(CDialogPositionOffset::IDC_EASTING));
        EXPECT_EQ(distance->text(), QStringLiteral("0.00"));
        // The dialog opens in easting / northing mode, in which the polar fields are disabled.
        EXPECT_FALSE(distance->isEnabled());
        QTest::mouseClick(offset.findChild<QRadioButton*>(QString::number(CDialogPositionOffset::IDC_MODE_POLAR)),
                          Qt::LeftButton);
        EXPECT_TRUE(distance->isEnabled());
        EXPECT_FALSE(easting->isEnabled());
        bvtest::SaveScreen(&offset, QStringLiteral("position_offset"));
        QTest::mouseClick(offset.findChild<QPushButton*>(QString::number(CDialogPositionOffset::IDC_CLEAR)), Qt::LeftButton);
        // Clear resets the values but not the mode; 2 is the polar mode chosen above.
        EXPECT_EQ(offset.Mode(), 2);
        struct Case {
            const char* distance;
            const char* angle;
            double dx, dy;
        } cases[] = {{"10", "90", 10, 0}, {"10", "180", 0, -10}, {"x", "45", 0, 0}};
        // The angle runs clockwise from north: 10 at 90 degrees is 10 to the east, 10 at 180
        // degrees is 10 to the south. A distance that is no number counts as 0, so the third case
        // gives no shift.
        for (const Case& c : cases) {
            distance->setText(QString::fromLatin1(c.distance));
            angle->setText(QString::fromLatin1(c.angle));
            // A decoy: easting is not in use in polar mode, so 99 must not show up in any offset.
            easting->setText(QStringLiteral("99"));
            offset.accept();
            double dx = 0, dy = 0;
            offset.GetOffset(dx, dy);
            // A tolerance is needed because the sine and cosine of these angles are not exactly 0
            // in floating point.
            EXPECT_NEAR(dx, c.dx, 1e-12) << c.angle;
            EXPECT_NEAR(dy, c.dy, 1e-12) << c.angle;
        }
    }
    CAppFixture f;
    AddFiveSections(f.app.sections.get());
    CDialogSections dialog(&f.app);
    dialog.show();
    SelectRows(dialog.List(), {1});
    // Queued before the action is triggered, because trigger() does not return while the offset
    // dialog is open. The lambda runs in that dialog's event loop, fills it in and closes it.
    QTimer::singleShot(0, [] {
        auto* offset = dynamic_cast<CDialogPositionOffset*>(QApplication::activeModalWidget());
        ASSERT_TRUE(offset);
        auto* e = offset->findChild<QLineEdit*>(QString::number(CDialogPositionOffset::IDC_EASTING));
        auto* n = offset->findChild<QLineEdit*>(QString::number(CDialogPositionOffset::IDC_NORTHING));
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("5"));
        n->selectAll();
        QTest::keyClicks(n, QStringLiteral("-2.5"));
        QTest::mouseClick(offset->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    });
    dialog.Action(CDialogSections::ID_OFFSET)->trigger();
    const CSection* s = f.app.sections->GetAt(1);
    // S2 ran from (0, 20); shifted by 5 and -2.5 it starts at (5, 17.5). S1 was not selected and
    // stays where it was.
    EXPECT_DOUBLE_EQ(s->GetVertex(0)->x, 5.0);
    EXPECT_DOUBLE_EQ(s->GetVertex(0)->y, 17.5);
    EXPECT_DOUBLE_EQ(f.app.sections->GetAt(0)->GetVertex(0)->x, 0.0);
    EXPECT_TRUE(dialog.List()->item(1, 0)->isSelected());
    dialog.Action(CDialogSections::ID_UNDO)->trigger();
    EXPECT_DOUBLE_EQ(f.app.sections->GetAt(1)->GetVertex(0)->x, 0.0);
}

TEST(SectionManager, ExportsTheSelectionAsAWgs84LineFile)
{
    CAppFixture f;
    ASSERT_EQ(f.app.cfg->GetMapCoordSys().gridId, 32631);
    double n1 = 0, e1 = 0, n2 = 0, e2 = 0;
    // The conversion returns northing before easting, while the section constructor takes x first,
    // hence e1, n1 in that order below.
    ASSERT_EQ(f.app.cfg->WGS84ToMap(52.0, 4.0, n1, e1), 0);
    ASSERT_EQ(f.app.cfg->WGS84ToMap(52.001, 4.001, n2, e2), 0);
    auto* s = new CSection(e1, n1, e2, n2);
    s->name = QStringLiteral("ONE");
    f.app.sections->Add(s);
    // The viewer the export opens is a recorder that does nothing.
    const QString folder = bvtest::NewTempFolder(QStringLiteral("l84"));
    {
        // The inner block closes the script before it is used: Linux refuses to run a file that is
        // still open for writing.
        QFile viewer(folder + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
        viewer.write("#!/bin/sh\nexit 0\n");
        viewer.setPermissions(viewer.permissions() | QFile::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    // The folder is put in front of the old path so that this xdg-open is found before an
    // installed one. The old value is restored after the export.
    setenv("PATH", (QFile::encodeName(folder) + ":" + savedPath).constData(), 1);
    const QString path = folder + QStringLiteral("/one.l84");
    SFileRequest asked;
    // Stands in for the file dialog: it keeps a copy of the request for the checks below and
    // answers with the fixed path. It refers to a local, so it is removed once the export is done.
    FileChooserOverride() = [&asked, path](SFileRequest& request) {
        asked = request;
        return QStringList{path};
    };
    CDialogSections dialog(&f.app);
    dialog.show();
    SelectRows(dialog.List(), {0});
    {
        processingtest::CAnsweredBoxes boxes;
        dialog.OnCommand(CDialogSections::ID_EXPORT_WGS84);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Data has been exported successfuly")});
    }
    FileChooserOverride() = nullptr;
    setenv("PATH", savedPath.constData(), 1);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.defaultExtension, QStringLiteral("l84"));
    EXPECT_EQ(asked.filter, QStringLiteral("WGS84 line files (*.l84)|*.l84||"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The map coordinates are converted back to WGS84 and written with eight decimals, latitude
    // first, so the values given at the start must return digit for digit. The section name ONE
    // does not appear in the file.
    EXPECT_EQ(file.readAll(), QByteArray("LNS 1\r\nLIN 2\r\nPTS 52.00000000 4.00000000\r\nPTS 52.00100000 4.00100000\r\n"
                                         "LNN 1\r\nEOL\r\n"));
}
