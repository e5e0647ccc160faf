// The boundary manager, the comment manager, the comment editor and its address search as a user
// reaches them in the program: from the project explorer's menus of the main window, on the map of
// UTM zone 31N.
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "AppSetUp.h"
#include "geodesy/ui/DialogFindAddress.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/UndoRedo.h"
#include "project/ui/DialogBounds.h"
#include "project/ui/DialogComment.h"
#include "project/ui/DialogComments.h"
#include "shell/ShellTestHelpers.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"

namespace {

// Sets up one project with a single boundary and a single comment, then works through explorer
// menu commands as a user would. The helper builds a node's menu and picks a command by its id;
// triggering that command opens a dialog, which a callback operates and closes with a button. The
// test runs these dialogs one after another on the same window and project, so the comment edited
// last is the one the comment manager selected before.
class ProjectManagersWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wrapper matters because a fatal assertion inside a helper leaves only that helper;
        // without it SetUp would carry on with a half-built program.
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("managers"), QStringLiteral("Managers.bvp")));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1100, 750)));
        CProjectLists& lists = ProjectLists();
        ASSERT_TRUE(lists.areas && lists.comments);
        area = lists.areas->AddNew();
        // The corners span 500000 to 500400 east and 5700000 to 5700300 north, so the middle of
        // the extent is 500200, 5700150, which the chart's centre is compared with later.
        area->AddVertex(500000, 5700000);
        area->AddVertex(500400, 5700000);
        area->AddVertex(500400, 5700300);
        comment = new CComment;
        comment->text = QStringLiteral("Quay");
        comment->latitude = 51.45;
        comment->longitude = 3.0;
        lists.comments->Add(comment);
        // Both objects went straight into the lists, so the tree is filled here; the edit step
        // needs the comment's entry under its group.
        Explorer()->FillTree();
    }
    void TearDown() override
    {
        // Must go before the frame: deleting the frame first would delete the menu through its
        // parent, and this pointer would then delete it again.
        menu.reset();   // a child of the explorer
        frame.reset();
        CWiring::UnplugAll(app, objects);
    }
    // Gives null when the pane is absent or holds a widget of another type.
    CViewProject* Explorer() const
    {
        QDockWidget* pane = frame->Pane(157);
        return pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    }
    // The explorer menu's item with the command id on the node.
    QAction* MenuItem(QTreeWidgetItem* node, int id)
    {
        Explorer()->Tree()->setCurrentItem(node);
        // Replacing the menu deletes the previous one, so an action found earlier must not be used
        // after the next call.
        menu.reset(Explorer()->CreateContextMenu(node));
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }

    CSurveyApp app;
    // Declared after app, whose address it takes, so it is destroyed before it.
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<QMenu> menu;
    CArea* area = nullptr;
    CComment* comment = nullptr;
};

} // namespace

TEST_F(ProjectManagersWindows, ManagersAndCommentEditorFromTheExplorer)
{
    // Manage Boundaries: selecting the boundary fits the chart to it.
    QAction* manage = MenuItem(Explorer()->GroupNode(CViewProject::kBoundaries), ID_EXPLORER_MANAGE);
    ASSERT_NE(manage, nullptr);
    CChartView* chart = MapContext().chartView;
    ASSERT_NE(chart, nullptr);
    // A fatal assertion in the second lambda leaves only that lambda; the test itself goes on
    // after the dialog.
    bvtest::RunDialog([&] { manage->trigger(); return 0; }, [&](QDialog* dialog) {
        auto* bounds = dynamic_cast<CDialogBounds*>(dialog);
        ASSERT_NE(bounds, nullptr);
        ASSERT_EQ(bounds->List()->rowCount(), 1);
        bounds->List()->selectRow(0);
        EXPECT_TRUE(area->selected);
        double cx = 0, cy = 0;
        chart->GetCenter(cx, cy);
        EXPECT_NEAR(cx, 500200, 1.0);
        EXPECT_NEAR(cy, 5700150, 1.0);
        shelltest::SaveScreen(dialog, QStringLiteral("app-boundary-manager"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    // The selection lasts no longer than the manager that made it.
    EXPECT_FALSE(area->selected);

    // Manage Comments: the selected comment is marked on the map once the timer ran.
    manage = MenuItem(Explorer()->GroupNode(CViewProject::kComments), ID_EXPLORER_MANAGE);
    ASSERT_NE(manage, nullptr);
    bvtest::RunDialog([&] { manage->trigger(); return 0; }, [&](QDialog* dialog) {
        auto* comments = dynamic_cast<CDialogComments*>(dialog);
        ASSERT_NE(comments, nullptr);
        ASSERT_EQ(comments->List()->rowCount(), 1);
        comments->List()->selectRow(0);
        // The mark comes later than the row selection, so events are processed while waiting, for
        // 5000 ms at most.
        EXPECT_TRUE(bvtest::PumpUntil([&] { return comment->selected; }, 5000));
        shelltest::SaveScreen(dialog, QStringLiteral("app-comment-manager"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    });
    EXPECT_FALSE(comment->selected);

    // Edit Comment on the comment's own entry: OK changes it as one step of the project's history.
    QTreeWidgetItem* group = Explorer()->GroupNode(CViewProject::kComments);
    ASSERT_GT(group->childCount(), 0);
    QAction* edit = nullptr;
    // The comma expression builds the new menu before its actions are read. The entry is found by
    // its text here, not by a command id.
    for (QAction* a : (menu.reset(Explorer()->CreateContextMenu(group->child(0))), menu->actions()))
        if (a->text().contains(QStringLiteral("Edit Comment")))
            edit = a;
    ASSERT_NE(edit, nullptr);
    Explorer()->Tree()->setCurrentItem(group->child(0));
    // Taken before the edit, so steps already in the history do not affect the comparison.
    const int undoSteps = ProjectLists().history->GetUndoCount();
    bvtest::RunDialog([&] { edit->trigger(); return 0; }, [&](QDialog* dialog) {
        auto* editor = dynamic_cast<CDialogComment*>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Comment"));
        editor->TextEdit()->setText(QStringLiteral("Quay wall"));
        shelltest::SaveScreen(dialog, QStringLiteral("app-comment-editor"));
        // The address search opens over it; cancelled, it changes nothing.
        QPushButton* find = dialog->findChild<QPushButton*>(QStringLiteral("1376"));
        ASSERT_NE(find, nullptr);
        // This dialog runs inside the editor's callback, while the editor is still open with its
        // unsaved text.
        bvtest::RunDialog([&] { QTest::mouseClick(find, Qt::LeftButton); return 0; }, [&](QDialog* search) {
            EXPECT_NE(dynamic_cast<CDialogFindAddress*>(search), nullptr);
            shelltest::SaveScreen(search, QStringLiteral("app-find-address"));
            QTest::mouseClick(search->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        });
        EXPECT_EQ(editor->TextEdit()->text(), QStringLiteral("Quay wall"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    // Fetched from the list again, so the check also holds if the edit put another object in the
    // old one's place.
    CComment* now = ProjectLists().comments->GetAt(0);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text, QStringLiteral("Quay wall"));
    // Exactly one more step: neither the cancelled search nor the text change may add its own.
    EXPECT_EQ(ProjectLists().history->GetUndoCount(), undoSteps + 1);
}
