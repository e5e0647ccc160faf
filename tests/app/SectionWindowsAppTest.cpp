// The section and boundary windows as the executable plugs them in: whatever the user does in
// them, Cancel leaves the project file as it was, byte for byte.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "canvas/ShapeVertex.h"
#include "processing/ui/DialogBoundary.h"
#include "processing/ui/DialogEditProfile.h"
#include "processing/ui/DialogEditSection.h"
#include "processing/ui/DialogProfileAuto.h"
#include "project/Areas.h"
#include "project/FileProject.h"
#include "project/Sections.h"
#include "shell/mainframe/ProjectLists.h"
#include "support/GuiSupport.h"

namespace {

// The project file as saved, without the chart's view it keeps: the map window moves that view
// (its layout, the moving chart), whatever the dialogs do.
QByteArray SavedProject(const QString& path)
{
    // EXPECT is used here because ASSERT macros can only return from void functions. Save writes
    // the live project over the file at path each time, so a later call picks up whatever the
    // dialogs left in memory, not just what is on disk.
    EXPECT_EQ(CFileProject().Save(path), 0);
    QFile file(path);
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // indexOf gives -1 for a missing tag, so a file that could not be read also fails this check.
    // The cut takes the opening tag and its content but leaves the closing tag, which does no harm
    // because every snapshot is cut the same way.
    const qsizetype from = bytes.indexOf("<currentview>"), to = bytes.indexOf("</currentview>");
    EXPECT_TRUE(from >= 0 && to > from);
    if (from >= 0 && to > from)
        bytes.remove(from, to - from);
    return bytes;
}

void Press(QWidget* dialog, int id)
{
    // Buttons carry their control ID in decimal as object name: 1 is OK and 2 is Cancel in the
    // dialogs below. A missing button ends only this helper; the caller runs on.
    auto* button = dialog->findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void TypeInto(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Select the cell's old text first, so that the typed text replaces it; Return then commits
    // the edit.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // processEvents does not by itself carry out deferred deletes. Flushing them here removes the
    // closed editor, so the next findChild cannot pick up a stale one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(SectionWindowsApp, CancelLeavesTheProjectFileByteIdentical)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("SectionCancel"), QStringLiteral("Cancel.bvp")));
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));

    auto* first = new CSection(500000, 5800000, 500125, 5800000);
    first->name = QStringLiteral("FIRST");
    first->AddProfilePoint(0, -1);
    first->AddProfilePoint(100, -4);   // shorter than the section: showing it must not stretch it
    app.sections->Add(first);
    // This section starts with no profile points, which lets the generated count below show that
    // the generator reached it too.
    auto* second = new CSection(500000, 5800050, 500080, 5800050);
    second->name = QStringLiteral("SECOND");
    app.sections->Add(second);
    CAreas* areas = ProjectLists().areas;
    ASSERT_NE(areas, nullptr);
    auto* area = new CArea;
    area->name = QStringLiteral("HARBOUR");
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}})
        area->AppendVertex(new CShapeVertex(500000 + x, 5800000 + y, -2.5));
    areas->Add(area);
    const QString path = app.GetProjectPath();
    // The baseline is taken after the last object is added; anything added later would show up as
    // a difference.
    const QByteArray before = SavedProject(path);
    // Two failed reads would both be empty and compare equal, so an empty baseline stops the test.
    ASSERT_FALSE(before.isEmpty());

    // The section editor: swap, display switch, a profile edited with OK, profiles generated with
    // OK for both sections, the next section swapped; then Cancel.
    const int section = bvtest::RunDialog(
        [&] { return app.RunDialog(QStringLiteral("CDialogEditSection"), frame.get(), QStringLiteral("Edit Section"), first); },
        [&](QDialog* d) {
            ASSERT_NE(dynamic_cast<CDialogEditSection*>(d), nullptr);
            Press(d, CDialogEditSection::IDC_SWAP);
            Press(d, CDialogEditSection::IDC_MODE);
            // The click that opens the editor is itself the action handed to the inner RunDialog,
            // whose second lambda then works in that editor. The 0 is only a return value and is
            // not used.
            bvtest::RunDialog([&] { Press(d, CDialogEditSection::IDC_EDIT); return 0; },
                              [&](QDialog* editor) {
                                  auto* e = dynamic_cast<CDialogEditProfile*>(editor);
                                  ASSERT_NE(e, nullptr);
                                  TypeInto(e->Grid(), 0, 2, QStringLiteral("-9"));
                                  Press(editor, 1);
                              });
            // Editing a cell changes a value, not the number of points.
            EXPECT_EQ(first->GetProfileCount(), 2);
            bvtest::RunDialog([&] { Press(d, CDialogEditSection::IDC_AUTO); return 0; },
                              [&](QDialog* generator) {
                                  generator->findChild<QCheckBox*>(QString::number(CDialogProfileAuto::IDC_MODE_SLOPE))->setChecked(true);
                                  generator->findChild<QLineEdit*>(QString::number(CDialogProfileAuto::IDC_BOTTOM))->setText(QStringLiteral("-5"));
                                  Press(generator, CDialogProfileAuto::IDC_SELECT_ALL);
                                  Press(generator, 1);
                              });
            // Generating replaces the profile: the first section had 2 points and ends with 4, not
            // 6.
            EXPECT_EQ(first->GetProfileCount(), 4);
            EXPECT_EQ(second->GetProfileCount(), 4);
            // Moving on makes Cancel answer for a section other than the one the dialog was opened
            // with.
            Press(d, CDialogEditSection::IDC_NEXT);
            Press(d, CDialogEditSection::IDC_SWAP);
            Press(d, 2);
        });
    EXPECT_EQ(section, 2);
    EXPECT_EQ(SavedProject(path), before);

    // The boundary editor: a cell edit (applied at once), the shoreline box, Refresh; then Cancel.
    const int boundary = bvtest::RunDialog(
        [&] { return app.RunDialog(QStringLiteral("CDialogBoundary"), frame.get(), QStringLiteral("Edit Boundary"), area); },
        [&](QDialog* d) {
            auto* editor = dynamic_cast<CDialogBoundary*>(d);
            ASSERT_NE(editor, nullptr);
            TypeInto(editor->Grid(), 1, 1, QStringLiteral("5800500"));
            // The area itself has already changed while the dialog is open, so Cancel has to put
            // the old value back, not merely drop pending input.
            EXPECT_DOUBLE_EQ(area->GetVertex(1)->y, 5800500.0);
            auto* shoreline = editor->findChild<QCheckBox*>(QString::number(CDialogBoundary::IDC_SHORELINE));
            ASSERT_NE(shoreline, nullptr);
            EXPECT_EQ(shoreline->text(), QStringLiteral("Use as a shoreline only and draw shape as an open polyline"));
            shoreline->click();
            EXPECT_TRUE(area->isShoreLine);
            editor->Action(CDialogBoundary::ID_REFRESH)->trigger();
            Press(d, 2);
        });
    EXPECT_EQ(boundary, 2);
    EXPECT_EQ(SavedProject(path), before);
    // The window must go before its parts are unplugged; left to scope exit, it would be destroyed
    // only after UnplugAll.
    frame.reset();
    CWiring::UnplugAll(app, objects);
}

