// "Echogram Display Preferences": what it shows, what OK stores and posts, what Cancel leaves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "EchoGramTestSupport.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "foundation/Configuration.h"
#include "foundation/ui/ListCtrlEx.h"

using echotest::SaveScreen;

namespace {

// Looks a child up by its object name, which for these controls is the decimal id. findChild gives
// null when no child has both that name and type T, and most callers use the pointer at once, so a
// wrong id or type crashes the test instead of failing an expectation.
template <typename T>
T* Control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

// Takes the object name as text, so it reaches "IDOK" and "IDCANCEL" as well as numbered buttons.
// A failed ASSERT_NE returns from this helper only; the calling test records the failure and runs
// on.
void Click(QWidget& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

void Type(QWidget& dialog, int id, const QString& text)
{
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    // With everything selected, the first key replaces the old text; without this the keys would
    // be added to the value already shown.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The same three colours in both orders: the dialog's list runs from strongest to weakest, the
// configuration from weakest to strongest.
const std::vector<COLORREF> kGoldStrongestFirst = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 0)};
const std::vector<COLORREF> kGoldWeakestFirst = {RGB(255, 255, 0), RGB(255, 0, 0), RGB(0, 0, 0)};

} // namespace

TEST(DialogEchogramSettings, OpensWithTheStoredValuesAndItsTexts)
{
    CConfiguration config;
    CEchoGramSettings s;
    // Reading the settings first keeps the defaults in the fields not set below, which is why the
    // minimum depth and the intensities can be checked against default values.
    config.GetEchoGram(s);
    s.rangeAuto = 0;
    s.rangeMax = 42.5;
    s.refreshInterval = 150; // matches no rate
    s.displayAnnotations = 1;
    config.SetEchoGram(s);
    CDialogEchogramSettings dialog(nullptr, &config);
    dialog.SetUnitName(QStringLiteral("m"));
    dialog.show();
    SaveScreen(dialog.grab().toImage(), QStringLiteral("echogram_settings_dialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Echogram Display Preferences"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1078)->text(), QStringLiteral("42.50"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1077)->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(Control<QLineEdit>(dialog, 1077)->isEnabled());
    // Intensities are stored as fractions and shown as percentages: the default 0.05 appears as 5.
    EXPECT_EQ(Control<QLineEdit>(dialog, 1179)->text(), QStringLiteral("5"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1125)->text(), QStringLiteral("100"));
    EXPECT_EQ(Control<QLabel>(dialog, 1161)->text(), QStringLiteral("m"));
    EXPECT_EQ(Control<QCheckBox>(dialog, 1582)->text(), QStringLiteral("Autodetect depth range"));
    EXPECT_EQ(Control<QCheckBox>(dialog, 1763)->text(), QStringLiteral("Show digitized depths as points"));
    QComboBox* rate = Control<QComboBox>(dialog, 1017);
    QStringList rates;
    for (int i = 0; i < rate->count(); ++i)
        rates << rate->itemText(i) + QLatin1Char('=') + rate->itemData(i).toString();
    // Each item carries its interval in milliseconds, 1000 divided by the rate: 5 Hz gives 200.
    // The stored 150 falls between 200 and 100, so no item is selected.
    EXPECT_EQ(rates, (QStringList{"1 Hz=1000", "2 Hz=500", "5 Hz=200", "10 Hz=100", "20 Hz=50"}));
    EXPECT_EQ(rate->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(dialog, 1175)->currentText(), QStringLiteral("Line"));
    QComboBox* presets = Control<QComboBox>(dialog, 1015);
    EXPECT_EQ(presets->placeholderText(), QStringLiteral("Select Preset...."));
    ASSERT_EQ(presets->count(), 13);
    EXPECT_EQ(presets->itemText(1), QStringLiteral("Four"));
    EXPECT_EQ(presets->currentIndex(), -1);
    // Checking "Autodetect" disables the two depths.
    QTest::mouseClick(Control<QCheckBox>(dialog, 1582), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Control<QLineEdit>(dialog, 1077)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(dialog, 1078)->isEnabled());
    // An empty colour list shows palette 0, strongest first.
    EXPECT_EQ(dialog.ListColors(), kGoldStrongestFirst);
    // With no rate selected, OK stores -1 (the panes then run at 1000 ms).
    bvtest::CLogCapture services;
    Click(dialog, "IDOK");
    config.GetEchoGram(s);
    EXPECT_EQ(s.refreshInterval, -1);
    EXPECT_EQ(s.displayAnnotations, 1);
    // rangeAuto was stored as 0 above; the click on the check box, kept by OK, makes it 1.
    EXPECT_EQ(s.rangeAuto, 1);
}

TEST(DialogEchogramSettings, OkStoresTheValuesWeakestColourFirstAndRefreshes)
{
    // The typed percentages are divided by 100: "5" becomes 0.05. Values above 100 are not cut, so
    // "120" gives 1.2. Text without a number gives 0, and "12.5x" still gives 0.125.
    const struct {
        const char* min;
        const char* max;
        double storedMin, storedMax;
    } cases[] = {{"5", "100", 0.05, 1.0}, {"0", "120", 0.0, 1.2}, {"abc", "12.5x", 0.0, 0.125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.min);
        CConfiguration config;
        CDialogEchogramSettings dialog(nullptr, &config);
        dialog.show();
        Type(dialog, 1179, QString::fromLatin1(c.min));
        Type(dialog, 1125, QString::fromLatin1(c.max));
        Type(dialog, 1003, QStringLiteral("1.25"));
        // Index 4 is "20 Hz", whose item data of 50 is the interval expected after OK.
        Control<QComboBox>(dialog, 1017)->setCurrentIndex(4);
        bvtest::CLogCapture services;
        Click(dialog, "IDOK");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        CEchoGramSettings s;
        config.GetEchoGram(s);
        EXPECT_DOUBLE_EQ(s.intensityMin, c.storedMin);
        EXPECT_DOUBLE_EQ(s.intensityMax, c.storedMax);
        EXPECT_DOUBLE_EQ(s.offset, 1.25);
        EXPECT_EQ(s.refreshInterval, 50);
        std::vector<COLORREF> colours;
        config.GetHeatmapColors(colours);
        // No colours were set in this configuration, so the list opened with palette 0; OK turns
        // its order round before storing it.
        EXPECT_EQ(colours, kGoldWeakestFirst);
        // The capture starts just before the click, so the list must hold exactly one notice, the
        // one OK posts.
        EXPECT_EQ(services.NoticeCodes(), std::vector<unsigned>{1118});
        // Saved to the configuration file as well.
        CConfiguration reread;
        // A second configuration object shares no memory with the first, so the colours it returns
        // after Load must come from what OK saved.
        ASSERT_EQ(reread.Load(), 0);
        reread.GetHeatmapColors(colours);
        EXPECT_EQ(colours, kGoldWeakestFirst);
    }
}

// One dialog goes through all the steps, and each step starts from the list the previous one left.
// Adding or moving a step changes the rows and sizes expected further down.
TEST(DialogEchogramSettings, ColourListEditingAndCancel)
{
    CConfiguration config;
    config.SetHeatmapColors({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)});
    CDialogEchogramSettings dialog(nullptr, &config);
    dialog.show();
    auto* list = Control<CListCtrlEx>(dialog, 1247);
    EXPECT_EQ(dialog.ListColors(), (std::vector<COLORREF>{RGB(3, 3, 3), RGB(2, 2, 2), RGB(1, 1, 1)}));
    EXPECT_EQ(list->GetCellColor(0, 0), RGB(3, 3, 3));
    // Two clicks must bring the list back to the order it had.
    Click(dialog, "1166");
    Click(dialog, "1166");
    EXPECT_EQ(dialog.ListColors(), (std::vector<COLORREF>{RGB(3, 3, 3), RGB(2, 2, 2), RGB(1, 1, 1)}));

    QColor next(9, 9, 9);
    // Answers in place of the modal colour dialog, which would otherwise wait for a user. It
    // captures next by reference, so assigning next before a click decides what that click
    // receives; an invalid QColor stands for Cancel.
    dialog.chooseColor = [&next](const QColor&, QWidget*) { return next; };
    Click(dialog, "1027"); // add at the end
    // Rows count from 0. After the add the list is 3, 2, 1, 9, so row 1 is the colour 2 and the 7
    // goes in ahead of it.
    list->selectRow(1);
    next = QColor(7, 7, 7);
    Click(dialog, "1302"); // insert before row 1
    EXPECT_EQ(dialog.ListColors(),
              (std::vector<COLORREF>{RGB(3, 3, 3), RGB(7, 7, 7), RGB(2, 2, 2), RGB(1, 1, 1), RGB(9, 9, 9)}));
    list->selectRow(0);
    next = QColor();
    Click(dialog, "1042"); // a cancelled colour dialog changes nothing
    EXPECT_EQ(dialog.ListColors()[0], RGB(3, 3, 3));
    next = QColor(5, 6, 7);
    Click(dialog, "1042");
    EXPECT_EQ(dialog.ListColors()[0], RGB(5, 6, 7));
    // Row 4 is the last of five, the colour added at the end; deleting it leaves four.
    list->selectRow(4);
    Click(dialog, "1041");
    EXPECT_EQ(dialog.ListColors().size(), 4u);

    // Clear All asks first.
    QString asked;
    bool answer = false;
    // Both variables are captured by reference: asked receives the question, and changing answer
    // later alters the reply without setting the hook again.
    dialog.confirm = [&](const QString& q, QWidget*) { asked = q; return answer; };
    Click(dialog, "1196");
    EXPECT_EQ(asked, QStringLiteral("Are you sure you want to clear the list of colors?"));
    EXPECT_EQ(dialog.ListColors().size(), 4u);
    answer = true;
    Click(dialog, "1196");
    EXPECT_TRUE(dialog.ListColors().empty());

    // A preset replaces the list, strongest first, and the combo returns to its cue.
    auto* presets = Control<QComboBox>(dialog, 1015);
    presets->setCurrentIndex(4); // Grayscale
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit presets->activated(4);
    EXPECT_EQ(dialog.ListColors(), (std::vector<COLORREF>{RGB(255, 255, 255), RGB(0, 0, 0)}));
    EXPECT_EQ(presets->currentIndex(), -1);

    // Cancel stores nothing and posts nothing.
    bvtest::CLogCapture services;
    Type(dialog, 1179, QStringLiteral("50"));
    Click(dialog, "IDCANCEL");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    std::vector<COLORREF> colours;
    config.GetHeatmapColors(colours);
    // The list now holds the two preset colours, yet the configuration still has the three set at
    // the start: edits stay in the dialog until OK.
    EXPECT_EQ(colours, (std::vector<COLORREF>{RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)}));
    CEchoGramSettings s;
    config.GetEchoGram(s);
    EXPECT_DOUBLE_EQ(s.intensityMin, 0.05);
    EXPECT_TRUE(services.NoticeCodes().empty());
}
