// The section windows as a user drives them: the channel profile editor with its grid, graph and
// template files, the profile generator (trapezoids and templates), the cross section editor with
// its navigation and Cancel, the boundary editor with perimeter, area and its own undo, and the
// section and boundary display options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <functional>
#include <memory>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "AnsweredBoxes.h"
#include "SoundingsTestSupport.h"
#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeVertex.h"
#include "echogram/ui/MFCGraph.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "platform/Profile.h"
#include "processing/ui/DialogBoundary.h"
#include "processing/ui/DialogDrawOptions.h"
#include "processing/ui/DialogEditProfile.h"
#include "processing/ui/DialogEditSection.h"
#include "processing/ui/DialogProfileAuto.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "shell/dialogs/FileChooser.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using dlgtext::Find;
using processingtest::CAnsweredBoxes;
using soundingtest::CAppFixture;

namespace {

// The file is opened without text mode, so the CRLF line ends in the templates reach the disk
// unchanged. A failed open leaves only this helper: the test is marked as failed, but the caller
// goes on. Leaving the scope closes the file, so its content can be read as soon as the call
// returns.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty file. Comparing with non-empty
// expected bytes therefore fails in both cases.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts each test with the generator's stored settings removed, because OK in the generator
// writes them and they would change the next opening. The destructor takes the file chooser
// override away: the tests install lambdas that refer to their own local variables, and these must
// not be called after the test has ended.
struct SProfileFixture : CAppFixture {
    SProfileFixture() { bvplatform::CProfile::DeleteSection(QString::fromLatin1(CDialogProfileAuto::kSection)); }
    ~SProfileFixture() { FileChooserOverride() = nullptr; }

    // A section along x from (1000, 2000) of the given length, appended to the project's list.
    CSection* AddSection(const char* name, double length)
    {
        // Only x grows, so the section's length is exactly the argument and its direction is due
        // east. The returned pointer is for looking at the section later; the tests never delete
        // it.
        auto* s = new CSection(1000.0, 2000.0, 1000.0 + length, 2000.0);
        s->name = QString::fromLatin1(name);
        app.sections->Add(s);
        return s;
    }
};

// Collects the profile as pairs of distance and level. GetNextProfilePoint takes no position, so
// the place in the walk is kept outside this function; finish one walk over a section before
// starting another.
std::vector<CProfilePoint> Profile(CSection& s)
{
    std::vector<CProfilePoint> points;
    for (CShapeVertex* p = s.GetFirstProfilePoint(); p; p = s.GetNextProfilePoint())
        points.push_back({p->x, p->y});
    return points;
}

// Compares the whole profile in order, and an empty expected list demands an empty profile. The
// counts are asserted first because the loop indexes both lists with one counter. A count mismatch
// ends this helper but not the calling test.
void ExpectProfile(CSection& s, const std::vector<CProfilePoint>& expected, const char* what)
{
    const std::vector<CProfilePoint> got = Profile(s);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].distance, expected[i].distance, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].level, expected[i].level, 1e-9) << what << " point " << i;
    }
}

// A cell without an item gives an empty text, the same as a cell whose item is empty. The list
// always has one entry per column, so the joined form keeps its separators.
QStringList RowTexts(QTableWidget* grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c)
        texts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return texts;
}

// Clicks a push button by its control number; in these dialogs 1 is OK and 2 is Cancel. The window
// is shown first if needed, so that the button is laid out and can take the mouse event. A
// disabled button swallows the click without any failure here, so callers have to check the
// effect.
void Click(QWidget* dialog, int id)
{
    auto* button = Find<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    if (!dialog->window()->isVisible())
        dialog->window()->show();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks a check box on its box (its middle may lie beside its short text).
void ClickBox(QCheckBox* box)
{
    ASSERT_NE(box, nullptr);
    if (!box->window()->isVisible())
        box->window()->show();
    // The position is relative to the check box widget: 6 px in from its left edge, half-way down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Types text into a grid cell as a user does: double-click, select all, type, Enter.
void TypeInCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (!grid->window()->isVisible())
        grid->window()->show();
    grid->setCurrentCell(row, column);
    // editItem opens the cell editor directly, in place of the double-click. Rows and columns
    // count from 0, and the cell must already hold an item.
    grid->editItem(grid->item(row, column));
    // The view makes its editor a child of the viewport, and findChild takes the first line edit
    // it meets. An editor left over from an earlier cell could be taken instead, which is why this
    // function ends by delivering the deferred deletions: processEvents alone does not do that.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything makes the typed text replace the old one. With an empty text there is
    // nothing to type over the selection, so Delete has to clear it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the delegate commits through a queued call
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // and drops the editor
}

// Turns a row into one string such as "2|120.00|-2", so a single comparison covers every column
// and a failure prints the complete row.
std::string Joined(QTableWidget* grid, int row)
{
    return RowTexts(grid, row).join(QLatin1Char('|')).toStdString();
}

bool IsRedPixel(const QColor& c)
{
    // The limits accept red that is slightly blended with a white background by smoothing: 60 %
    // red on white is about (255, 102, 102) and passes, while half red, about (255, 128, 128),
    // does not. White and grey fail because their green is as high as their red.
    return c.red() > 200 && c.green() < 110 && c.blue() < 110;
}

// True when a red pixel lies within 2 px of the data point drawn by the graph.
bool RedNear(const CMFCGraph* graph, double x, double y)
{
    // Picture, plot rectangle and extent are read anew on each call, so the answer follows the
    // last mode switch or cell edit.
    const QImage img = graph->Picture();
    const CRectF plot = graph->PlotRect();
    const CGraphExtent& e = graph->Extent();
    // Maps data to pixels linearly over the plot. With an extent of 0..125 by -5..0, the point
    // (50, -5) lies at 50 / 125 = 0.4 of the width with f = 0, which is the top edge when y is
    // reversed and the bottom edge otherwise. Both extents must have a size above zero, as they
    // are divisors.
    const double px = plot.left + (x - e.xMin) / (e.xMax - e.xMin) * (plot.right - plot.left);
    const double f = (y - e.yMin) / (e.yMax - e.yMin);
    const double py = graph->yReversed ? plot.top + f * (plot.bottom - plot.top) : plot.bottom - f * (plot.bottom - plot.top);
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            if (IsRedPixel(img.pixelColor(static_cast<int>(px) + dx, static_cast<int>(py) + dy)))
                return true;
    return false;
}

} // namespace

// Drives ApplyTrapezoid on a bare section without opening a window. The settings are passed in the
// order shore level, bottom level, slope in percent, slope at start, slope at end.
TEST(SectionProfiles, TrapezoidsFromLevelsAndSlope)
{
    // Shore 0, bottom -5, 25 %: one slope runs 20 horizontally.
    const struct {
        double length;
        bool start, end;
        double ratio;
        // The run of a slope is the level difference divided by the ratio: 5 / 0.25 = 20, and 5 /
        // 1.00 = 5 at 100 %. A length of 40 equals two runs of 20 and is already refused, as no
        // bottom would remain between them. An empty list means the section ends up without any
        // profile.
        std::vector<CProfilePoint> expected;
        const char* what;
    } cases[] = {
        {100, true, true, 25, {{0, 0}, {20, -5}, {80, -5}, {100, 0}}, "both slopes"},
        {100, true, false, 25, {{0, 0}, {20, -5}, {100, -5}}, "start slope"},
        {100, false, true, 25, {{0, -5}, {80, -5}, {100, 0}}, "end slope"},
        {40, true, true, 25, {}, "not longer than two runs"},
        {100, true, true, 100, {{0, 0}, {5, -5}, {95, -5}, {100, 0}}, "slope 100 %"},
        {100, false, false, 0, {}, "no run without a ratio"},
    };
    for (const auto& c : cases) {
        CSection s(0, 0, c.length, 0);
        // An old point that no case expects to find again: generating replaces the profile, and
        // where no trapezoid is possible the old profile is cleared as well.
        s.AddProfilePoint(1, 1);
        CDialogProfileAuto::ApplyTrapezoid(s, {0.0, -5.0, c.ratio, c.start, c.end});
        ExpectProfile(s, c.expected, c.what);
    }
}

// The dialogs open one after another on the same fixture, and each starts from the settings the
// previous OK stored. The blocks therefore depend on their order.
TEST(SectionProfiles, GeneratorDefaultsRefusalsAndTemplates)
{
    SProfileFixture f;
    CSection* a = f.AddSection("A", 100);
    CSection* b = f.AddSection("B", 50);
    // A hidden section is still listed, but the button that selects the visible ones has to leave
    // it out.
    b->visible = false;

    // The first opening on a fresh system.
    {
        // The second argument is the section selected on opening: here A, in row 0. With a null
        // pointer, as further down, no row is selected.
        CDialogProfileAuto dialog(f.app.sections.get(), a);
        dialog.show();
        EXPECT_TRUE(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_MODE_TEMPLATE)->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_MODE_SLOPE)->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_SLOPE_START)->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_SLOPE_END)->isChecked());
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SHORE)->text(), QStringLiteral("0.00"));
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_BOTTOM)->text(), QStringLiteral("0.00"));
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SLOPE)->text(), QStringLiteral("25.0"));
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_TEMPLATE)->text(), QStringLiteral("N/A"));
        EXPECT_FALSE(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SHORE)->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(&dialog, CDialogProfileAuto::IDC_BROWSE)->isEnabled());
        bvtest::SaveScreen(&dialog, QStringLiteral("section_profiles_generator"));
        ASSERT_EQ(dialog.List()->count(), 2);
        EXPECT_TRUE(dialog.List()->item(0)->isSelected());
        EXPECT_FALSE(dialog.List()->item(1)->isSelected());
        Click(&dialog, CDialogProfileAuto::IDC_SELECT_ALL);
        EXPECT_EQ(dialog.List()->selectedItems().size(), 2);
        Click(&dialog, CDialogProfileAuto::IDC_SELECT_VISIBLE);
        ASSERT_EQ(dialog.List()->selectedItems().size(), 1);
        EXPECT_EQ(dialog.List()->selectedItems().front()->text(), QStringLiteral("A"));
        // Ticking slope mode clears template mode and enables the levels.
        ClickBox(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_MODE_SLOPE));
        EXPECT_FALSE(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_MODE_TEMPLATE)->isChecked());
        EXPECT_TRUE(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SHORE)->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogProfileAuto::IDC_BROWSE)->isEnabled());

        // Refusals keep the window open and the profiles unchanged.
        a->AddProfilePoint(3, 3);
        const struct {
            // The three texts go into the fields exactly as given. Each row breaks one rule and
            // keeps the other inputs valid, so the message can be tied to its cause. A slope of 0
            // is refused just like 100.5.
            const char* shore;
            const char* bottom;
            const char* slope;
            bool selectNone;
            const char* message;
        } refusals[] = {
            {"0", "-5", "25", true, "Please select at least one cross section to process"},
            {"0", "-5", "0", false, "Please select a valid slope ratio (0..100%)"},
            {"0", "-5", "100.5", false, "Please select a valid slope ratio (0..100%)"},
            {"-5", "-5", "25", false, "Please enter different values for bottom and shore elevation when using slopes"},
        };
        for (const auto& r : refusals) {
            Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SHORE)->setText(QString::fromLatin1(r.shore));
            Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_BOTTOM)->setText(QString::fromLatin1(r.bottom));
            Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SLOPE)->setText(QString::fromLatin1(r.slope));
            // A is the only row still selected after the buttons above, so deselecting it leaves
            // the selection empty. It is set in every round because the first round clears it.
            dialog.List()->item(0)->setSelected(!r.selectNone);
            // Has to exist before the click, since it answers the message box that would otherwise
            // wait for a user. A new one for each round keeps the texts of earlier rounds out.
            CAnsweredBoxes boxes;
            dialog.show();
            Click(&dialog, 1);
            // The box may come up only after the click has returned, so events are pumped until
            // its text arrives, for 10 seconds at most.
            ASSERT_TRUE(bvtest::PumpUntil([&] { return !boxes.texts.isEmpty(); }, 10000)) << r.message;
            // Joining the texts makes a second, unexpected box fail the comparison too.
            EXPECT_EQ(boxes.texts.join(QStringLiteral("|")), QString::fromLatin1(r.message)) << r.message;
            EXPECT_TRUE(dialog.isVisible()) << r.message;
            ExpectProfile(*a, {{3, 3}}, r.message);
        }
        Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SHORE)->setText(QStringLiteral("0"));
        Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_BOTTOM)->setText(QStringLiteral("-5"));
        Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_SLOPE)->setText(QStringLiteral("25"));
        dialog.List()->item(0)->setSelected(true);
        Click(&dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ExpectProfile(*a, {{0, 0}, {20, -5}, {80, -5}, {100, 0}}, "generated");
    }
    // OK wrote the settings; the next opening shows them.
    {
        CDialogProfileAuto dialog(f.app.sections.get(), nullptr);
        EXPECT_TRUE(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_MODE_SLOPE)->isChecked());
        // The level comes back as it was typed, "-5", and is not given the two decimals of the
        // first opening's "0.00".
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_BOTTOM)->text(), QStringLiteral("-5"));
        EXPECT_EQ(dialog.List()->selectedItems().size(), 0);
    }

    // A template with points at 0, 10 and 20 is stretched over a section 50 long.
    const QString tpl = bvtest::NewTempFolder(QStringLiteral("Templates")) + QStringLiteral("/v.tpl");
    // The line starting with a semicolon is a heading and gives no point. Each other line holds a
    // distance and a level separated by tabs.
    WriteBytes(tpl, ";DISTANCE\t\tDEPTH\r\n0.00\t\t\t-1.00\r\n10.00\t\t\t-3.00\r\n20.00\t\t\t-1.50\r\n");
    // The override stands in for the file dialog and also checks what the generator asks for. It
    // captures by reference, so the path must live as long as the override can be called.
    FileChooserOverride() = [&](SFileRequest& r) {
        EXPECT_EQ(r.defaultExtension, QStringLiteral("tpl"));
        EXPECT_EQ(r.filter, QStringLiteral("Bathovista Channel Template (*.tpl)|*.tpl||"));
        return QStringList{tpl};
    };
    {
        CDialogProfileAuto dialog(f.app.sections.get(), b);
        dialog.show();
        // The previous OK stored slope mode, in which Browse is disabled. Without this tick the
        // next click would have no effect.
        ClickBox(Find<QCheckBox>(&dialog, CDialogProfileAuto::IDC_MODE_TEMPLATE));
        Click(&dialog, CDialogProfileAuto::IDC_BROWSE);
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogProfileAuto::IDC_TEMPLATE)->text(), tpl);
        Click(&dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The template ends at 20 and the section at 50, so distances are multiplied by 50 / 20 = 2.5:
    // 10 becomes 25 and 20 becomes 50. The levels are taken unchanged.
    ExpectProfile(*b, {{0, -1}, {25, -3}, {50, -1.5}}, "template");
    ExpectProfile(*a, {{0, 0}, {20, -5}, {80, -5}, {100, 0}}, "not selected");

    // A template that cannot be read keeps the window open and says so.
    {
        // Template mode needs no tick this time, because the OK before it stored that mode.
        CDialogProfileAuto dialog(f.app.sections.get(), b);
        // Replaces the earlier answer with a path at which no file exists. Browse accepts it; the
        // failure is reported only when OK tries to use the template.
        FileChooserOverride() = [&](SFileRequest&) { return QStringList{tpl + QStringLiteral(".gone")}; };
        Click(&dialog, CDialogProfileAuto::IDC_BROWSE);
        CAnsweredBoxes boxes;
        dialog.show();
        Click(&dialog, 1);
        ASSERT_TRUE(bvtest::PumpUntil([&] { return !boxes.texts.isEmpty(); }, 10000));
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(dialog.isVisible());
    }
    // The failed read must not have cleared or changed the profile generated before.
    ExpectProfile(*b, {{0, -1}, {25, -3}, {50, -1.5}}, "kept");
}

// The first dialog works on the grid alone and is cancelled; the second also looks at the drawn
// pixels and ends with OK. Mode 0 of the section list shows depths, mode 1 elevations.
TEST(SectionProfiles, ProfileEditorGridGraphAndCancel)
{
    SProfileFixture f;
    CSection* s = f.AddSection("S1", 120);
    f.app.sections->mode = 0;
    {
        CDialogEditProfile dialog(s, f.app.sections.get());
        QTableWidget* grid = dialog.Grid();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Channel Profile"));
        // isVisibleTo tells whether the button would show once its window does. Plain isVisible
        // would be false for any button here, as the dialog has not been shown yet.
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogEditProfile::IDC_NEXT)->isVisibleTo(&dialog));
        ASSERT_EQ(grid->rowCount(), 0);
        Click(&dialog, CDialogEditProfile::IDC_ADD);
        EXPECT_EQ(Joined(grid, 0), "1|0.00|0.00");
        TypeInCell(grid, 0, 2, QStringLiteral("-2"));
        // Add copies the last row, including its texts: the typed "-2" stays as typed beside the
        // formatted "0.00". Only on an empty grid does it start from zeros.
        Click(&dialog, CDialogEditProfile::IDC_ADD);
        EXPECT_EQ(Joined(grid, 1), "2|0.00|-2");
        TypeInCell(grid, 1, 1, QStringLiteral("150"));   // beyond the section: the length
        // The distance is cut to the section's length of 120 and rewritten with two decimals,
        // while a value that is accepted keeps the typed form.
        EXPECT_EQ(Joined(grid, 1), "2|120.00|-2");
        Click(&dialog, CDialogEditProfile::IDC_ADD);
        TypeInCell(grid, 2, 1, QStringLiteral("-7"));     // negative distances are taken as typed
        EXPECT_EQ(Joined(grid, 2), "3|-7|-2");
        // Insert on row 2 of 3: rows 2 and 3 equal, the old row 3 is row 4.
        grid->setCurrentCell(1, 1);
        Click(&dialog, CDialogEditProfile::IDC_INSERT);
        ASSERT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(Joined(grid, 2), "3|120.00|-2");
        EXPECT_EQ(Joined(grid, 3), "4|-7|-2");
        // Removes the row with -7 and then the first one, which leaves the two equal rows at 120.
        // The first column is numbered again from 1 after each removal.
        grid->setCurrentCell(3, 1);
        Click(&dialog, CDialogEditProfile::IDC_REMOVE);
        ASSERT_EQ(grid->rowCount(), 3);
        grid->setCurrentCell(0, 1);
        Click(&dialog, CDialogEditProfile::IDC_REMOVE);
        EXPECT_EQ(Joined(grid, 0), "1|120.00|-2");
        EXPECT_EQ(Joined(grid, 1), "2|120.00|-2");
        // The switch shows elevations, and Cancel puts it back with the profile untouched.
        Click(&dialog, CDialogEditProfile::IDC_MODE);
        EXPECT_EQ(Find<QPushButton>(&dialog, CDialogEditProfile::IDC_MODE)->text(), QStringLiteral("Elevation Mode"));
        // The switch reaches the shared section list at once, not at OK, so Cancel has to restore
        // it.
        EXPECT_EQ(f.app.sections->mode, 1);
        Click(&dialog, 2);
    }
    // The rows lived only in the grid, so a cancelled edit leaves the section without a profile.
    EXPECT_EQ(s->GetProfileCount(), 0);
    EXPECT_EQ(f.app.sections->mode, 0);

    // A channel drawn in both modes; OK stores the rows.
    s->AddProfilePoint(0, 0);
    // The profile ends at 100 although the section is 120 long. This shows that the graph's x
    // range comes from the section's length and not from the last point.
    s->AddProfilePoint(20, -5);
    s->AddProfilePoint(80, -5);
    s->AddProfilePoint(100, 0);
    {
        CDialogEditProfile dialog(s, f.app.sections.get());
        dialog.show();
        // The pixel checks need a window that has been laid out at its real size, so wait until it
        // is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        CMFCGraph* graph = dialog.Graph();
        ASSERT_EQ(dialog.Grid()->rowCount(), 4);
        EXPECT_EQ(Joined(dialog.Grid(), 3), "4|100.00|0.00");
        EXPECT_EQ(graph->Series1().size(), 4u);
        EXPECT_TRUE(graph->yReversed);
        // The length 120 rounds up to a step of 1000 / 40 = 25: 0 .. 125.
        EXPECT_DOUBLE_EQ(graph->Extent().xMin, 0.0);
        EXPECT_DOUBLE_EQ(graph->Extent().xMax, 125.0);
        EXPECT_DOUBLE_EQ(graph->Extent().yMin, -5.0);
        EXPECT_DOUBLE_EQ(graph->Extent().yMax, 0.0);
        bvtest::SaveScreen(&dialog, QStringLiteral("profile_editor_depth"));
        // Depth mode: level -2.5 of the first slope lies half-way down; the middle of the bottom,
        // (50, -5), lies on the plot's top edge, and nothing red half-way down at x = 50.
        EXPECT_TRUE(RedNear(graph, 10, -2.5));
        EXPECT_TRUE(RedNear(graph, 50, -5));
        EXPECT_FALSE(RedNear(graph, 50, -2.5));
        // The rectangle is taken once and used again after the mode switch, so the pixel checks
        // below rely on the switch leaving the plot where it is.
        const CRectF plot = graph->PlotRect();
        // The extent runs from 0 to 125, so x = 50 lies at 0.4 of the plot's width.
        const int midX = static_cast<int>(plot.left + 50.0 / 125.0 * (plot.right - plot.left));
        // A line lying on the plot's edge may be rounded to either of two pixel rows, so red in
        // one of them is enough. This check is stricter than RedNear, which searches 2 px in every
        // direction.
        EXPECT_TRUE(IsRedPixel(graph->Picture().pixelColor(midX, static_cast<int>(plot.top) + 1)) ||
                    IsRedPixel(graph->Picture().pixelColor(midX, static_cast<int>(plot.top))));
        Click(&dialog, CDialogEditProfile::IDC_MODE);
        EXPECT_FALSE(graph->yReversed);
        // In elevation mode the lowest level belongs at the bottom edge, so the same point is now
        // looked for at the opposite side of the plot.
        EXPECT_TRUE(RedNear(graph, 50, -5));
        const int bottomRow = static_cast<int>(plot.bottom) - 1;
        EXPECT_TRUE(IsRedPixel(graph->Picture().pixelColor(midX, bottomRow)) ||
                    IsRedPixel(graph->Picture().pixelColor(midX, bottomRow + 1)));
        bvtest::SaveScreen(&dialog, QStringLiteral("profile_editor_elevation"));
        // Row 1, column 2 is the level of the second point. The graph follows the edit straight
        // away: its lower limit moves from -5 to -6 before OK is pressed.
        TypeInCell(dialog.Grid(), 1, 2, QStringLiteral("-6"));
        EXPECT_DOUBLE_EQ(graph->Extent().yMin, -6.0);
        Click(&dialog, 1);
    }
    ExpectProfile(*s, {{0, 0}, {20, -6}, {80, -5}, {100, 0}}, "after OK");
    EXPECT_EQ(f.app.sections->mode, 1);   // OK keeps the switch
    f.app.sections->mode = 0;
}

// One editor stays open for all loads and saves, so each step starts from the grid the previous
// one left. Saving what was loaded must give the same bytes, down to tabs, decimals and CRLF.
TEST(SectionProfiles, TemplateFilesRoundTripByteExact)
{
    SProfileFixture f;
    CSection* s = f.AddSection("S1", 200);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("Templates"));
    const QByteArray bytes(";DISTANCE\t\tDEPTH\r\n0.00\t\t\t0.00\r\n12.50\t\t\t-3.25\r\n87.50\t\t\t-3.25\r\n"
                           "100.00\t\t\t0.00\r\n");
    const QString source = folder + QStringLiteral("/channel.tpl");
    const QString comments = folder + QStringLiteral("/comments.tpl");
    const QString copy = folder + QStringLiteral("/copy.tpl");
    WriteBytes(source, bytes);
    WriteBytes(comments, ";only\r\n;comments\r\n");
    QString answer;
    // The lambda reads the variable at each call, so assigning a new path before a click decides
    // what the chooser returns. An empty path stands for a cancelled chooser.
    FileChooserOverride() = [&](SFileRequest& r) {
        EXPECT_EQ(r.defaultExtension, QStringLiteral("tpl"));
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    };
    CDialogEditProfile dialog(s, f.app.sections.get());
    answer = source;
    Click(&dialog, CDialogEditProfile::IDC_LOAD);
    ASSERT_EQ(dialog.Grid()->rowCount(), 4);
    // The section is 200 long and the template ends at 100, yet 12.50 stays 12.50: the editor
    // loads distances as they are, whereas the generator stretches them.
    EXPECT_EQ(Joined(dialog.Grid(), 1), "2|12.50|-3.25");
    // A template of comments only leaves the grid as it was.
    answer = comments;
    Click(&dialog, CDialogEditProfile::IDC_LOAD);
    EXPECT_EQ(dialog.Grid()->rowCount(), 4);
    answer = copy;
    {
        // Must be in place before the click, as saving ends with a message box. The text is read
        // without pumping events, so the box has to come and go within the click.
        CAnsweredBoxes boxes;
        Click(&dialog, CDialogEditProfile::IDC_SAVE);
        EXPECT_EQ(boxes.texts.join(QStringLiteral("|")), QStringLiteral("Template Saved"));
    }
    EXPECT_EQ(ReadBytes(copy), bytes);
    // A file that cannot be written is reported, not announced as saved.
    answer = folder + QStringLiteral("/missing/x.tpl");
    {
        CAnsweredBoxes boxes;
        Click(&dialog, CDialogEditProfile::IDC_SAVE);
        // Asserted rather than expected, because front() on an empty list is undefined.
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts.front(), QStringLiteral("The template could not be written to [%1]: No such file or directory. "
                                                      "A file that was there is left as it was.").arg(answer));
    }
    // The failed save must not create the missing folder on its way.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing")));
    EXPECT_EQ(s->GetProfileCount(), 0);   // nothing reaches the section before OK
}

// Changes both sections through one dialog, partly by way of the nested profile editor, and then
// cancels. The many steps before Cancel are there so that each kind of change has to be taken
// back.
TEST(SectionProfiles, EditSectionShowsWithoutRescalingAndCancelTakesAllBack)
{
    SProfileFixture f;
    f.app.sections->mode = 0;
    CSection* first = f.AddSection("FIRST", 125);
    CSection* second = f.AddSection("SECOND", 80);
    first->AddProfilePoint(0, -1);
    // The profile stops at 100 on a section 125 long. If opening the dialog stretched it, this
    // point would move to 125.
    first->AddProfilePoint(100, -4);
    {
        CDialogEditSection dialog(first, f.app.sections.get());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Cross Section"));
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_NAME), QStringLiteral("FIRST"));
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_LENGTH), QStringLiteral("125.000"));
        // The azimuth counts clockwise from north, so a section running along increasing x has 90
        // degrees.
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_AZIMUTH), QStringLiteral("90.00"));
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_START_X), QStringLiteral("1000.000"));
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_END_X), QStringLiteral("1125.000"));
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_END_Y), QStringLiteral("2000.000"));
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_MODE), QStringLiteral("Depth"));
        // Showing the profile does not stretch it over the section.
        ExpectProfile(*first, {{0, -1}, {100, -4}}, "shown");
        EXPECT_DOUBLE_EQ(dialog.Graph()->Extent().xMax, 125.0);
        // The first of two sections has no predecessor; the state of both buttons is reversed once
        // the second is shown.
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_PREVIOUS)->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_NEXT)->isEnabled());
        bvtest::SaveScreen(&dialog, QStringLiteral("edit_section"));

        Click(&dialog, CDialogEditSection::IDC_SWAP);
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_START_X), QStringLiteral("1125.000"));
        Click(&dialog, CDialogEditSection::IDC_MODE);
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_MODE), QStringLiteral("Elevation"));
        EXPECT_FALSE(dialog.Graph()->yReversed);
        // The profile editor shows the list's switch.
        bvtest::RunDialog([&] { Click(&dialog, CDialogEditSection::IDC_EDIT); return 0; },
                          [&](QDialog* editor) {
                              EXPECT_EQ(Find<QPushButton>(editor, CDialogEditProfile::IDC_MODE)->text(),
                                        QStringLiteral("Elevation Mode"));
                              auto* e = dynamic_cast<CDialogEditProfile*>(editor);
                              ASSERT_NE(e, nullptr);
                              // Removes the first point, (0, -1), so that only (100, -4) is left
                              // for OK to store.
                              e->Grid()->setCurrentCell(0, 1);
                              Click(editor, CDialogEditProfile::IDC_REMOVE);
                              Click(editor, 1);
                          });
        // OK in the nested editor writes to the section at once, although the outer dialog is
        // still open. The outer Cancel must therefore bring back a profile it did not edit itself.
        ExpectProfile(*first, {{100, -4}}, "edited");
        // A name typed but not confirmed gives way to the next section's.
        Find<QLineEdit>(&dialog, CDialogEditSection::IDC_NAME)->setText(QStringLiteral("TYPED"));
        Click(&dialog, CDialogEditSection::IDC_NEXT);
        EXPECT_EQ(dialog.Section(), second);
        EXPECT_EQ(dialog.Text(CDialogEditSection::IDC_NAME), QStringLiteral("SECOND"));
        EXPECT_TRUE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_PREVIOUS)->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_NEXT)->isEnabled());
        // Swaps the second section too, so that Cancel has to restore a section other than the one
        // the dialog was opened for.
        Click(&dialog, CDialogEditSection::IDC_SWAP);
        Click(&dialog, 2);
    }
    // Cancel gives back both sections' ends, the profile and the display switch.
    EXPECT_EQ(first->name, QStringLiteral("FIRST"));
    EXPECT_DOUBLE_EQ(first->GetVertex(0)->x, 1000.0);
    EXPECT_DOUBLE_EQ(second->GetVertex(0)->x, 1000.0);
    // The end lies at 1000 + 80 again; had the swap stayed, this vertex would hold 1000.
    EXPECT_DOUBLE_EQ(second->GetVertex(1)->x, 1080.0);
    ExpectProfile(*first, {{0, -1}, {100, -4}}, "after Cancel");
    EXPECT_EQ(f.app.sections->mode, 0);

    // OK names the section shown.
    {
        CDialogEditSection dialog(second, f.app.sections.get());
        // Here too the name is typed but not confirmed. OK takes it all the same, unlike moving on
        // to the next section.
        Find<QLineEdit>(&dialog, CDialogEditSection::IDC_NAME)->setText(QStringLiteral("RENAMED"));
        Click(&dialog, 1);
    }
    EXPECT_EQ(second->name, QStringLiteral("RENAMED"));
    // A section outside the list hides the navigation; with none the fields stay empty.
    CSection loose(0, 0, 10, 0);
    {
        CDialogEditSection dialog(&loose, f.app.sections.get());
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_NEXT)->isVisibleTo(&dialog));
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_PREVIOUS)->isVisibleTo(&dialog));
        // Cancel must also restore a section that the list does not know. If the swap stayed, the
        // first vertex would have x = 10.
        Click(&dialog, CDialogEditSection::IDC_SWAP);
        Click(&dialog, 2);
    }
    EXPECT_DOUBLE_EQ(loose.GetVertex(0)->x, 0.0);
    {
        // Without a section the dialog opens but builds no graph, so Graph() has to be checked for
        // null wherever a section may be absent.
        CDialogEditSection dialog(nullptr, f.app.sections.get());
        EXPECT_EQ(dialog.Graph(), nullptr);
        EXPECT_TRUE(dialog.Text(CDialogEditSection::IDC_LENGTH).isEmpty());
        EXPECT_FALSE(Find<QPushButton>(&dialog, CDialogEditSection::IDC_SWAP)->isEnabled());
    }
}

// Follows one boundary through cell edits, undo, redo, removal and insertion, and then cancels.
// The steps build on each other: row numbers and counts hold only for the state the previous step
// left.
TEST(SectionProfiles, BoundaryEditorMeasuresEditsUndoesAndCancels)
{
    SProfileFixture f;
    CUnitsSettings units;
    f.app.config->GetUnits(units);
    units.areaUnits = 9912;   // hectare
    f.app.config->SetUnits(units);
    CArea square;
    square.name = QStringLiteral("SQUARE");
    // Four corners of a square with sides of 100, moved to large coordinates. The first pair
    // spells out its type so that the element type of the braced list can be deduced.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
        square.AppendVertex(new CShapeVertex(500000 + x, 5800000 + y, -3.5));
    {
        CDialogBoundary dialog(&square);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Boundary / Island / Shoreline"));
        // The perimeter is 4 * 100 = 400. The area is 100 * 100 = 10000 square metres, which is
        // 1.000 in the hectares chosen above.
        EXPECT_EQ(dialog.Text(CDialogBoundary::IDC_PERIMETER), QStringLiteral("400"));
        EXPECT_EQ(dialog.Text(CDialogBoundary::IDC_AREA), QStringLiteral("1.000"));
        EXPECT_EQ(dialog.Text(CDialogBoundary::IDC_AREA_UNIT), QStringLiteral("ha"));
        bvtest::SaveScreen(&dialog, QStringLiteral("boundary_editor"));
        QTableWidget* grid = dialog.Grid();
        ASSERT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(Joined(grid, 1), "500100.000|5800000.000|-3.500");

        // A cell edit reaches the boundary at once and is one undo step; undo keeps elevations.
        f.mapView.clear();
        TypeInCell(grid, 1, 0, QStringLiteral("500200"));
        EXPECT_DOUBLE_EQ(square.GetVertex(1)->x, 500200.0);
        // Moving the second corner to x = 200 gives sides of 200, 141.42, 100 and 100, together
        // 541.42, shown without decimals.
        EXPECT_EQ(dialog.Text(CDialogBoundary::IDC_PERIMETER), QStringLiteral("541"));
        EXPECT_FALSE(f.mapView.empty());
        dialog.Action(CDialogBoundary::ID_UNDO)->trigger();
        EXPECT_DOUBLE_EQ(square.GetVertex(1)->x, 500100.0);
        EXPECT_DOUBLE_EQ(square.GetVertex(1)->z, -3.5);
        EXPECT_EQ(Joined(grid, 1), "500100.000|5800000.000|-3.500");
        // Redo puts the edited corner back, so the later steps run on a changed boundary and
        // Cancel has something to undo.
        dialog.Action(CDialogBoundary::ID_REDO)->trigger();
        EXPECT_DOUBLE_EQ(square.GetVertex(1)->x, 500200.0);

        // An emptied elevation is stored as none by Refresh and shown empty.
        TypeInCell(grid, 2, 2, QString());
        dialog.Action(CDialogBoundary::ID_REFRESH)->trigger();
        // The grid shows an empty text, but the vertex holds a marker value. Code that reads
        // elevations has to compare with kNoElevation before calculating with them.
        EXPECT_DOUBLE_EQ(square.GetVertex(2)->z, CDialogBoundary::kNoElevation);
        EXPECT_EQ(grid->item(2, 2)->text(), QString());

        // Remove with rows 2 to 4 selected: one question, three rows.
        grid->clearSelection();
        // The range counts from 0 and includes both ends: rows 1 to 3 and all three columns. Nine
        // selected cells must still count as three rows.
        grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 3, 2), true);
        {
            CAnsweredBoxes boxes(QMessageBox::Yes);
            Click(&dialog, CDialogBoundary::IDC_REMOVE);
            EXPECT_EQ(boxes.texts.join(QStringLiteral("|")), QStringLiteral("Are you sure you want to delete the selected vertices from the boundary?"));
        }
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(square.GetVertexCount(), 4);   // the grid reaches the boundary at the next apply
        // Insert needs exactly one row's cells: a copy follows the row.
        grid->clearSelection();
        grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 2), true);
        Click(&dialog, CDialogBoundary::IDC_INSERT);
        ASSERT_EQ(grid->rowCount(), 2);
        // The copy takes all three coordinates, so the new row equals the one it follows.
        EXPECT_EQ(Joined(grid, 1), Joined(grid, 0));

        // The shoreline box writes the grid to the boundary at once and redraws the map.
        f.mapView.clear();
        ClickBox(Find<QCheckBox>(&dialog, CDialogBoundary::IDC_SHORELINE));
        EXPECT_TRUE(square.isShoreLine);
        // One row was left after the removal and one was inserted, so the boundary drops from 4
        // vertices to 2 in this single step.
        EXPECT_EQ(square.GetVertexCount(), 2);
        // Exactly one update is expected; a second redraw of the map would fail the comparison.
        EXPECT_EQ(f.mapView, std::vector<unsigned>{1025u});

        // Level gives every row the value typed.
        bvtest::RunDialog([&] { Click(&dialog, CDialogBoundary::IDC_LEVEL); return 0; },
                          [&](QDialog* value) {
                              auto* edit = value->findChild<QLineEdit*>();
                              ASSERT_NE(edit, nullptr);
                              edit->setText(QStringLiteral("-7.25"));
                              value->accept();
                          });
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("-7.250"));
        EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("-7.250"));
        Click(&dialog, 2);
    }
    // Cancel gives the boundary back as it was when the window opened.
    EXPECT_FALSE(square.isShoreLine);
    // Everything applied since opening is taken back, including the vertices removed, the
    // elevation emptied and the shoreline mark.
    ASSERT_EQ(square.GetVertexCount(), 4);
    EXPECT_DOUBLE_EQ(square.GetVertex(1)->x, 500100.0);
    EXPECT_DOUBLE_EQ(square.GetVertex(2)->z, -3.5);

    // Add on an empty grid, then OK: one vertex at (0, 0) with elevation 0.
    CArea fresh;
    {
        CDialogBoundary dialog(&fresh);
        // There is no row to copy on an empty grid, so the new vertex starts with zeros. Its
        // elevation is a real 0 and not the marker for none.
        Click(&dialog, CDialogBoundary::IDC_ADD);
        EXPECT_EQ(Joined(dialog.Grid(), 0), "0.000|0.000|0.000");
        Find<QLineEdit>(&dialog, CDialogBoundary::IDC_NAME)->setText(QStringLiteral("NEW"));
        Click(&dialog, 1);
    }
    ASSERT_EQ(fresh.GetVertexCount(), 1);
    EXPECT_EQ(fresh.name, QStringLiteral("NEW"));
    EXPECT_DOUBLE_EQ(fresh.GetVertex(0)->z, 0.0);
    // Clear asks, then empties the grid.
    {
        CDialogBoundary dialog(&fresh);
        CAnsweredBoxes boxes(QMessageBox::Yes);
        Click(&dialog, CDialogBoundary::IDC_CLEAR);
        EXPECT_EQ(dialog.Grid()->rowCount(), 0);
        EXPECT_EQ(boxes.texts.join(QStringLiteral("|")), QStringLiteral("Are you sure you want to remove all vertices from this boundary ?"));
        // Clearing touched only the grid; OK is what writes the empty list to the boundary.
        Click(&dialog, 1);
    }
    EXPECT_EQ(fresh.GetVertexCount(), 0);
}

// Display options whose configuration file cannot be written (a disk that is nearly full): OK
// still takes them for this run, and the box and the log say which file, why, and that the file
// keeps what it had.
TEST(SectionProfiles, DisplayOptionsThatCannotBeSavedAreTold)
{
    SProfileFixture f;
    CAreas areas;
    // Writes the configuration once without any limit, so that there is a file whose content the
    // failed save has to preserve.
    ASSERT_EQ(f.app.config->Save(), 0);
    const QString file = f.app.config->FilePath();
    const auto bytesOf = [](const QString& path) { QFile b(path); return b.open(QIODevice::ReadOnly) ? b.readAll() : QByteArray(); };
    const QByteArray before = bytesOf(file);
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* what;
        // Builds the dialog only when its case runs. The dialogs have different types and
        // arguments, and a factory lets one loop handle both.
        std::function<QDialog*()> make;
        int fontOrWidth;   // the control changed
        // Reads the line width back from the configuration in memory, before the click as well as
        // after it.
        std::function<int()> taken;
    } cases[] = {
        {"section display settings", [&] { return new CDialogSectionOptions(f.app.config.get(), f.app.sections.get()); },
         CDialogSectionOptions::IDC_LINE_WIDTH,
         [&] { CSectionsSettings s; f.app.config->GetSections(s); return s.lineWidth; }},
        {"boundary display settings", [&] { return new CDialogBoundaryOptions(f.app.config.get(), &areas); },
         CDialogBoundaryOptions::IDC_LINE_WIDTH,
         [&] { CBoundariesSettings s; f.app.config->GetBoundaries(s); return s.lineWidth; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialogs are created without a parent, so this pointer has to delete each one at the
        // end of its round.
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->show();
        auto* width = Find<QComboBox>(dialog.get(), c.fontOrWidth);
        width->setCurrentIndex(width->count() - 1);
        const int chosen = width->currentData().toInt();
        // The last entry must differ from the current width; otherwise the check that OK has taken
        // it would pass without any change.
        ASSERT_NE(c.taken(), chosen);
        bvtest::CLogCapture log;
        CAnsweredBoxes boxes;
        {
            // Lets no file grow beyond 100 bytes, so saving fails. The limit ends right after the
            // click, so that the checks below and the next round can work with files normally.
            bvtest::CFileSizeLimit nearlyFull(100);
            Click(dialog.get(), 1);
        }
        const QString text = QStringLiteral("The %1 could not be saved to [%2]: File too large. They are in use until the "
                                            "program ends; the file keeps the settings it had.")
                                 .arg(QLatin1String(c.what), file);
        EXPECT_EQ(boxes.texts, QStringList{text});
        EXPECT_TRUE(log.Texts(LOG_ERROR, QStringLiteral("General")).contains(QStringLiteral("[Config] ") + text));
        // The new width is in use and the dialog has closed although the save failed, while the
        // file still holds its earlier bytes.
        EXPECT_EQ(c.taken(), chosen);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(bytesOf(file), before);
    }
}

TEST(SectionProfiles, DisplayOptionsDefaultsCancelAndOk)
{
    SProfileFixture f;
    // Each value set here is meant to be recognised again in the dialog, and the set as a whole
    // differs from the defaults, so both the Defaults button and Cancel have a visible effect.
    CSectionsSettings odd;
    odd.sizeBlob = 7;
    odd.sizeFont = 14;
    odd.lineWidth = 4;
    odd.sizeUnits = 2;
    odd.textColor = 0x123456;
    f.app.config->SetSections(odd);
    {
        CDialogSectionOptions dialog(f.app.config.get(), f.app.sections.get());
        dialog.show();
        EXPECT_EQ(Find<QComboBox>(&dialog, CDialogSectionOptions::IDC_BLOB)->currentText(), QStringLiteral("7"));
        EXPECT_EQ(Find<QComboBox>(&dialog, CDialogSectionOptions::IDC_LINE_WIDTH)->currentText(), QStringLiteral("4 px"));
        EXPECT_EQ(Find<QComboBox>(&dialog, CDialogSectionOptions::IDC_FONT_UNITS)->currentText(), QStringLiteral("Feet"));
        EXPECT_EQ(Find<QLineEdit>(&dialog, CDialogSectionOptions::IDC_FONT)->text(), QStringLiteral("14"));
        bvtest::SaveScreen(&dialog, QStringLiteral("section_display_options"));
        {
            CAnsweredBoxes boxes(QMessageBox::Ok);
            Click(&dialog, CDialogSectionOptions::IDC_DEFAULTS);
            EXPECT_EQ(boxes.texts.size(), 1);
        }
        CSectionsSettings now;
        f.app.config->GetSections(now);
        // Defaults reaches the configuration at once, before OK. Cancel therefore has to put the
        // earlier settings back.
        EXPECT_EQ(now, CSectionsSettings());
        EXPECT_EQ(Find<QComboBox>(&dialog, CDialogSectionOptions::IDC_BLOB)->currentText(), QStringLiteral("1"));
        // Unticking the display disables all but OK and Cancel.
        ClickBox(Find<QCheckBox>(&dialog, CDialogSectionOptions::IDC_DISPLAY));
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // The object names are the control numbers as text, which is how OK, Cancel and the
            // display box itself are left out. Labels and other plain widgets are not examined.
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                (qobject_cast<QAbstractButton*>(w) && w->objectName() != QStringLiteral("1") &&
                 w->objectName() != QStringLiteral("2") &&
                 w->objectName() != QString::number(CDialogSectionOptions::IDC_DISPLAY))) {
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            }
        }
        Click(&dialog, 2);
    }
    CSectionsSettings after;
    f.app.config->GetSections(after);
    // Compares the complete settings, so a single field that Cancel failed to restore is enough to
    // fail.
    EXPECT_EQ(after, odd);
    EXPECT_TRUE(f.app.sections->visible);

    // OK takes every control; letters as font size read as 0; the list's visibility follows.
    {
        CDialogSectionOptions dialog(f.app.config.get(), f.app.sections.get());
        dialog.show();
        Find<QLineEdit>(&dialog, CDialogSectionOptions::IDC_FONT)->setText(QStringLiteral("abc"));
        Find<QComboBox>(&dialog, CDialogSectionOptions::IDC_ARROW)->setCurrentIndex(8);
        ClickBox(Find<QCheckBox>(&dialog, CDialogSectionOptions::IDC_DISPLAY));
        Click(&dialog, 1);
    }
    f.app.config->GetSections(after);
    EXPECT_EQ(after.sizeFont, 0);
    // The list of arrow sizes starts at 1, so index 8 stands for size 9.
    EXPECT_EQ(after.sizeArrow, 9);
    // A control nobody touched must hand back the value it was opened with.
    EXPECT_EQ(after.sizeBlob, 7);
    EXPECT_FALSE(f.app.sections->visible);
    f.app.sections->visible = true;

    CAreas areas;
    CBoundariesSettings b;
    b.sizePoint = 8;
    // With the points switched off, their size box is disabled but still shows the stored 8.
    b.displayCoordinates = 0;
    f.app.config->SetBoundaries(b);
    {
        CDialogBoundaryOptions dialog(f.app.config.get(), &areas);
        dialog.show();
        EXPECT_EQ(Find<QComboBox>(&dialog, CDialogBoundaryOptions::IDC_POINT_SIZE)->currentText(), QStringLiteral("8"));
        EXPECT_FALSE(Find<QComboBox>(&dialog, CDialogBoundaryOptions::IDC_POINT_SIZE)->isEnabled());
        EXPECT_TRUE(Find<QComboBox>(&dialog, CDialogBoundaryOptions::IDC_LINE_WIDTH)->isEnabled());
        {
            CAnsweredBoxes boxes(QMessageBox::Ok);
            Click(&dialog, CDialogBoundaryOptions::IDC_DEFAULTS);
        }
        // The defaults switch the points on again, which enables the size box and sets it to 3.
        EXPECT_TRUE(Find<QComboBox>(&dialog, CDialogBoundaryOptions::IDC_POINT_SIZE)->isEnabled());
        EXPECT_EQ(Find<QComboBox>(&dialog, CDialogBoundaryOptions::IDC_POINT_SIZE)->currentText(), QStringLiteral("3"));
        Click(&dialog, 2);
    }
    CBoundariesSettings bAfter;
    f.app.config->GetBoundaries(bAfter);
    EXPECT_EQ(bAfter, b);
    {
        CDialogBoundaryOptions dialog(f.app.config.get(), &areas);
        dialog.show();
        ClickBox(Find<QCheckBox>(&dialog, CDialogBoundaryOptions::IDC_POINTS));
        Find<QComboBox>(&dialog, CDialogBoundaryOptions::IDC_LINE_WIDTH)->setCurrentIndex(4);
        Click(&dialog, 1);
    }
    f.app.config->GetBoundaries(bAfter);
    EXPECT_EQ(bAfter.displayCoordinates, 1);
    // Widths start at 1 as well, so index 4 gives 5. The point size of 8 survives being disabled
    // when the dialog opened.
    EXPECT_EQ(bAfter.lineWidth, 5);
    EXPECT_EQ(bAfter.sizePoint, 8);
}
