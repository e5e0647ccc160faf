// The Generate Cross Sections window driven as a user would: its texts on opening, a refused
// interval, and the five sections over a 100 x 50 rectangle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "acquisition/GlobalOptions.h"
#include "canvas/ShapeVertex.h"
#include "platform/Profile.h"
#include "processing/ui/DialogGenerateSections.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Widgets of this window are named by their numeric id, so the id is turned into text for the
// search. Nothing is checked here: an unknown id gives a null pointer.
template <class T>
T* GenerateChild(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

void GenerateRetype(QLineEdit* edit, const QString& text)
{
    // The whole text is selected first so that the typed characters replace it; otherwise they
    // would be added to the old value.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(GenerateSectionsWindow, RefusesASmallIntervalThenGeneratesTheRectangle)
{
    CSurveyApp app;
    app.InitCollections();
    CAreas areas;
    auto* rect = new CArea();
    rect->name = QStringLiteral("RECT");
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}, {0.0, 50.0}})
        rect->AddVertex(x, y);
    areas.Add(rect);
    // The project lists are global and now point to a local of this test, so the pointer is
    // cleared again in the last line.
    ProjectLists().areas = &areas;
    // Blanks around a name and a boundary that does not exist are both covered here: the window is
    // expected to show "RECT;" and, after OK, to store it that way.
    app.options->selectedBoundaries = QStringLiteral(" RECT ;GONE;");
    // Removes values remembered from an earlier run, so the window opens with its defaults:
    // direction 90.0, interval 10.0, prefix SECTION, start number 1.
    bvplatform::CProfile::DeleteSection(QString::fromLatin1(CDialogGenerateSections::kSection));
    auto* existing = new CSection(0, 0, 10, 10);
    existing->name = QStringLiteral("OLD");
    app.sections->Add(existing);

    CDialogGenerateSections dialog(&app);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tervaloquine Bathovista - Generate Cross Sections"));
    QStringList help;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("'Cross Sections'")))
            help << label->text();
    EXPECT_EQ(help, QStringList{QStringLiteral("Use this tool to generate regularly spaced parallel 'Cross Sections'.\nTo "
                                               "determine the correct line direction, you could use the distance measuring tool.")});
    auto* direction = GenerateChild<QLineEdit>(&dialog, CDialogGenerateSections::IDC_DIRECTION);
    auto* interval = GenerateChild<QLineEdit>(&dialog, CDialogGenerateSections::IDC_INTERVAL);
    EXPECT_EQ(direction->text(), QStringLiteral("90.0"));
    EXPECT_EQ(interval->text(), QStringLiteral("10.0"));
    EXPECT_EQ(GenerateChild<QLineEdit>(&dialog, CDialogGenerateSections::IDC_BOUNDARIES)->text(), QStringLiteral("RECT;"));
    EXPECT_EQ(GenerateChild<QLineEdit>(&dialog, CDialogGenerateSections::IDC_PREFIX)->text(), QStringLiteral("SECTION"));
    EXPECT_EQ(GenerateChild<QLineEdit>(&dialog, CDialogGenerateSections::IDC_START)->text(), QStringLiteral("1"));
    auto* perpendicular = GenerateChild<QComboBox>(&dialog, CDialogGenerateSections::IDC_PERPENDICULAR);
    // Only OLD is an entry. The prompt is the placeholder text and does not count, so index 0
    // below is the section itself.
    ASSERT_EQ(perpendicular->count(), 1);
    EXPECT_EQ(perpendicular->placeholderText(), QStringLiteral("<Select Existing Section>"));
    // "OLD" runs along 45 degrees: perpendicular to it is 135.
    perpendicular->activated(0);
    EXPECT_EQ(direction->text(), QStringLiteral("135.00"));
    // Back to 90, because the sections checked at the end run along the x axis; the 135 taken from
    // OLD would give slanted ones.
    GenerateRetype(direction, QStringLiteral("90"));
    bvtest::SaveScreen(&dialog, QStringLiteral("generate_sections"));

    QStringList messages;
    // A message box keeps the click on OK from returning, so it is answered from a timer that
    // still fires inside the box's own event loop. Every 10 ms it looks for an active box, notes
    // the text and presses the first button.
    QTimer boxes;
    boxes.setInterval(10);
    QObject::connect(&boxes, &QTimer::timeout, [&messages] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.append(box->text());
            box->buttons().value(0)->click();
        }
    });
    boxes.start();
    GenerateRetype(interval, QStringLiteral("0.5"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter a valid interval (>=1)!")});
    EXPECT_TRUE(dialog.isVisible());
    // Only OLD is left in the collection: the refusal comes before any section is made.
    EXPECT_EQ(app.sections->GetCount(), 1);

    GenerateRetype(interval, QStringLiteral("10"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OLD plus five new ones: 50 units of height at an interval of 10.
    ASSERT_EQ(app.sections->GetCount(), 6);
    for (int i = 1; i <= 5; ++i) {
        const CSection* s = app.sections->GetAt(i);
        // The number is padded to four digits, so i = 1 gives SECTION0001. The loop starts at 1
        // because index 0 is still OLD.
        EXPECT_EQ(s->name, QStringLiteral("SECTION%1").arg(i, 4, 10, QLatin1Char('0')));
        // The lines start half an interval inside the edge: y is 5, 15, 25, 35 and 45. Each is cut
        // to the rectangle, from x = 0 to x = 100.
        EXPECT_DOUBLE_EQ(s->GetVertex(0)->y, 10.0 * i - 5.0);
        EXPECT_DOUBLE_EQ(s->GetVertex(0)->x, 0.0);
        EXPECT_DOUBLE_EQ(s->GetVertex(1)->x, 100.0);
    }
    EXPECT_EQ(app.options->selectedBoundaries, QStringLiteral("RECT;"));
    EXPECT_EQ(bvplatform::CProfile::GetString(QString::fromLatin1(CDialogGenerateSections::kSection),
                                              QStringLiteral("LineSpacing"), QString()),
              QStringLiteral("10"));
    ProjectLists().areas = nullptr;
}
