// The echosounder display on a vessel state set by hand (read-outs, the 500-sample graph and its
// depth range, placement), the chart annotation settings and the sub-bottom values of a sounding.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "EchoGramTestSupport.h"
#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "echogram/ui/DialogAnnotation.h"
#include "echogram/ui/DialogBottom.h"
#include "echogram/ui/DialogEchoSounder.h"
#include "echogram/ui/MFCGraph.h"
#include "foundation/Configuration.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"
#include "project/Soundings.h"

using echotest::SaveScreen;

namespace {

// Controls carry their numeric id as object name, so id 1077 is looked up as "1077". The search
// covers nested children too and gives null when either the name or the widget type does not
// match, so a result used without a check relies on the control being there.
template <typename T>
T* Find(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

// The texts come in the order low depth, high depth, tide, corrected depth, which the expected
// lists below must follow.
QStringList ReadOuts(CDialogEchoSounder& d)
{
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << d.ReadOut(i)->text();
    return texts;
}

// A click on a check box's own box, as a user clicks it (its row may be wider than its text).
void Toggle(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Value and validity are set apart, so a case can pair a plausible depth with a cleared flag and
// show that the flag decides. The tide has no flag here.
void SetLive(CGlobalData* live, double low, bool lowValid, double high, bool highValid, double tide)
{
    live->depthLo = low;
    live->depthHi = high;
    live->tide = tide;
    live->fresh[FRESH_DEPTH_LO] = lowValid ? 1 : 0;
    live->fresh[FRESH_DEPTH_HI] = highValid ? 1 : 0;
}

// Each channel may be off by up to 59, which leaves room for smoothed line edges while still
// telling red, blue and the pale background apart.
bool Near(const QColor& c, int r, int g, int b)
{
    return std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60;
}

} // namespace

// One window is taken through all the steps, and each step starts from the history, range and
// texts the one before left, so their order matters. The timers run only for the first check;
// after that the test calls the two handlers itself.
TEST(EchoSounderDisplay, ReadOutsGraphAndRangeFromTheActiveVessel)
{
    // Both windows of this test are given the address of this object, so it has to outlive them.
    CMobiles mobiles;
    mobiles.AddDefaultVessel();
    CGlobalData* live = mobiles.GetActiveData();
    ASSERT_NE(live, nullptr);
    auto* d = new CDialogEchoSounder(nullptr, &mobiles);
    // The window is destroyed when it closes, so the test never deletes it. This pointer turns
    // null at that moment, which is how the test sees the destruction later on.
    QPointer<CDialogEchoSounder> alive(d);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Echosounder Display"));
    const char* captions[4] = {"Depth (Low)", "Depth (High)", "Tide", "Depth (Corrected)"};
    // The ids do not ascend with the position on screen; each one pairs with the caption at the
    // same index.
    const int ids[4] = {1338, 1079, 1077, 1078};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d->ReadOut(i)->objectName(), QString::number(ids[i]));
        EXPECT_EQ(d->ReadOut(i)->text(), QStringLiteral("0.00"));
        auto* box = qobject_cast<QGroupBox*>(d->ReadOut(i)->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), QLatin1String(captions[i]));
        EXPECT_TRUE(d->ReadOut(i)->font().bold());
        EXPECT_EQ(d->ReadOut(i)->font().pointSize(), 48);
    }
    CMFCGraph* g = d->Graph();
    EXPECT_EQ(g->title, QStringLiteral("Echosounder Display"));
    EXPECT_EQ(g->parentWidget()->objectName(), QStringLiteral("1094"));
    EXPECT_EQ(g->Extent().xMin, 0.0);
    EXPECT_EQ(g->Extent().xMax, 500.0);
    EXPECT_EQ(g->Extent().yMax, 4.0);
    EXPECT_TRUE(g->yReversed);
    EXPECT_EQ(g->xDivisions, 0.0);
    EXPECT_EQ(g->lineWidth, 2.0);

    // The timers run by themselves every 50 ms.
    SetLive(live, 3.2, true, 1.5, true, 0.0);
    // The wait asks for both history samples and a changed text because the graph and the
    // read-outs have separate handlers, and one may run before the other.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return d->History().Count() >= 3 && ReadOuts(*d)[0] == "3.20"; }, 10000));
    // From here the history grows by exactly one sample for each OnGraphTimer call, which the
    // exact counts below depend on.
    d->StopTimers();
    EXPECT_EQ(ReadOuts(*d), (QStringList{"3.20", "1.50", "0.00", "1.50"}));

    // Read-outs: one format for all four by the largest; corrected = tide - depth with a tide.
    const struct {
        double low;
        bool lowValid;
        double high;
        bool highValid;
        double tide;
        QStringList texts;
    } readouts[] = {
        {9.99, true, 4.0, true, 0.0, {"9.99", "4.00", "0.00", "4.00"}},
        {10.0, true, 4.0, true, 0.0, {"10.0", "04.0", "00.0", "04.0"}},
        {100.0, true, 4.0, true, 0.0, {"0100", "0004", "0000", "0004"}},
        {0.0, false, 10.0, true, 1.2, {"00.0", "10.0", "01.2", "-8.8"}},
        {0.0, false, 5.0, true, 1.2, {"0.00", "5.00", "1.20", "-3.80"}},
        {7.0, true, 10.0, false, 1.2, {"7.00", "0.00", "0.00", "0.00"}},
    };
    // The largest value shown picks the decimals: 9.99 keeps two, 10.0 one and 100.0 none, with
    // zeros padding to four characters. With tide 1.2 and high depth 10.0 the corrected value is
    // 1.2 - 10.0 = -8.8. In the last row the high depth is invalid: its 10.0 does not affect the
    // format, and tide and corrected depth show zero as well.
    for (const auto& r : readouts) {
        SetLive(live, r.low, r.lowValid, r.high, r.highValid, r.tide);
        d->OnReadoutTimer();
        EXPECT_EQ(ReadOuts(*d), r.texts);
    }
    SaveScreen(d, QStringLiteral("echosounder_display_readouts"));

    // 600 samples: the graph holds the last 500; invalid depths are left out of it.
    for (int i = 0; i < 600; ++i) {
        // The high depth is valid only on even turns. The last 500 turns are 100 to 599, of which
        // 250 are even, hence 250 points in Series3 against 500 in Series1.
        SetLive(live, 3.2, true, 1.5, i % 2 == 0, 0.0);
        d->OnGraphTimer();
    }
    // The samples gathered while the timers ran have been pushed out as well, so their unknown
    // number does not matter.
    EXPECT_EQ(d->History().Count(), 500);
    EXPECT_EQ(g->Series1().size(), 500u);
    EXPECT_EQ(g->Series3().size(), 250u);
    // x is the position within the kept samples, not a running count: after more than 600 samples
    // it still runs from 0 to 499.
    EXPECT_EQ(g->Series1().front().x, 0.0);
    EXPECT_EQ(g->Series1().back().x, 499.0);
    EXPECT_EQ(g->Extent().yMin, 0.0);
    EXPECT_EQ(g->Extent().yMax, 4.0);
    // With depth growing downward on 0..4, the low frequency (red) at 3.2 m lies four fifths
    // down the plot and the high frequency (blue) at 1.5 m three eighths down.
    for (int i = 0; i < 500; ++i) {
        // A full 500 samples replace the half-invalid ones, so both curves are unbroken at the
        // column probed below.
        SetLive(live, 3.2, true, 1.5, true, 0.0);
        d->OnGraphTimer();
    }
    QImage img = SaveScreen(g, QStringLiteral("echosounder_display_graph"));
    // The pixels are read from the graph's own picture, whose coordinates are those of PlotRect.
    img = g->Picture();
    const CRectF plot = g->PlotRect();
    const int x = static_cast<int>((plot.left + plot.right) / 2);
    const int redY = static_cast<int>(plot.top + (plot.bottom - plot.top) * 0.8);
    const int blueY = static_cast<int>(plot.top + (plot.bottom - plot.top) * 0.375);
    EXPECT_TRUE(Near(img.pixelColor(x, redY), 255, 0, 0)) << img.pixelColor(x, redY).name().toStdString();
    EXPECT_TRUE(Near(img.pixelColor(x, blueY), 0, 0, 255)) << img.pixelColor(x, blueY).name().toStdString();
    // Six pixels lower the red must be gone, which shows a thin line and not a filled area.
    EXPECT_FALSE(Near(img.pixelColor(x, redY + 6), 255, 0, 0));

    // The depth range grows in steps with the largest depth kept.
    const struct {
        double depth, top;
    } steps[] = {{2.0, 4.0}, {3.7, 4.0}, {12.0, 20.0}, {37.0, 40.0}};
    // Depths are added to the samples already held, so 2.0 leaves the top at 4 while the 3.2 m
    // samples remain the largest. The steps ascend for this reason: after a deep sample a
    // shallower one could not lower the range until the deep one had left the history.
    for (const auto& s : steps) {
        SetLive(live, s.depth, true, 0.0, false, 0.0);
        d->OnGraphTimer();
        EXPECT_EQ(g->Extent().yMax, s.top) << s.depth;
    }
    // Without a vessel the display keeps what it has.
    const QStringList shown = ReadOuts(*d);
    // The live data came from this collection, so it is not touched again once the collection is
    // emptied.
    mobiles.RemoveAll();
    d->OnGraphTimer();
    d->OnReadoutTimer();
    EXPECT_EQ(g->Extent().yMax, 40.0);
    EXPECT_EQ(d->History().Count(), 500);
    EXPECT_EQ(ReadOuts(*d), shown);

    // Escape closes and destroys the window, which keeps its place.
    bvplatform::CProfile::DeleteSection(QStringLiteral("EchoSounder"));
    d->move(140, 120);
    QTest::keyClick(d, Qt::Key_Escape);
    // Events have to be processed for the destruction to be seen, so the test pumps them for up to
    // five seconds.
    ASSERT_TRUE(bvtest::PumpUntil([&] { return alive.isNull(); }, 5000));
    QByteArray placement;
    EXPECT_TRUE(bvplatform::CProfile::GetBinary(QStringLiteral("EchoSounder"), QStringLiteral("WindowPlacement"), placement));
    EXPECT_EQ(placement.size(), 44);
    // The new window takes its place while being constructed, since the position is checked before
    // show. It works without a vessel and starts with a history of its own.
    auto* again = new CDialogEchoSounder(nullptr, &mobiles);
    QPointer<CDialogEchoSounder> second(again);
    // Where it was (the platform's frame may shift it by a pixel or two).
    EXPECT_LE((again->pos() - QPoint(140, 120)).manhattanLength(), 4) << again->pos().x() << "," << again->pos().y();
    EXPECT_EQ(again->History().Count(), 0);
    again->show();
    again->close();   // the close box
    ASSERT_TRUE(bvtest::PumpUntil([&] { return second.isNull(); }, 5000));
}

// The settings object is shared by the first two dialogs, so what the first stores with OK is what
// the second must leave unchanged on Cancel.
TEST(DialogAnnotation, ControlsFollowTheTwoSwitchesAndOkStores)
{
    CConfiguration config;
    CAnnotationSettings s;
    s.enabled = 1;
    // Starting with the label off means that a stored 1 at the end can only come from the dialog.
    s.label = 0;
    s.text = QStringLiteral("EVT ");
    config.SetAnnotation(s);
    CDialogAnnotation dialog(&config);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Echosounder chart annotation settings"));
    auto* enabled = Find<QCheckBox>(dialog, 1193);
    auto* label = Find<QCheckBox>(dialog, 1164);
    auto* text = Find<QLineEdit>(dialog, 1077);
    auto* add = Find<QPushButton>(dialog, 1420);
    ASSERT_TRUE(enabled && label && text && add);
    EXPECT_EQ(enabled->text(), QStringLiteral("Enable chart annotation"));
    EXPECT_EQ(label->text(), QStringLiteral("Enable chart annotation label"));
    EXPECT_EQ(add->text(), QStringLiteral("Add Placeholder..."));
    EXPECT_FALSE(add->icon().isNull());
    auto* link = Find<QLabel>(dialog, 1378);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().contains(link->toolTip()));
    EXPECT_EQ(text->text(), QStringLiteral("EVT "));

    // Which controls are enabled for each pair of switches, reached by clicks.
    const struct {
        bool enabled, label;
    } states[] = {{true, false}, {true, true}, {false, true}, {false, false}, {true, true}};
    // Each row starts from the state the previous one left. The last row has to switch both on,
    // because the placeholder button used next is enabled only then, and the stored values checked
    // later are 1 and 1.
    for (const auto& st : states) {
        if (enabled->isChecked() != st.enabled)
            Toggle(enabled);
        // With the first switch off the label box is disabled and ignores clicks, so st.label is
        // not applied in those rows; the expectations then follow from st.enabled alone.
        if (label->isEnabled() && label->isChecked() != st.label)
            Toggle(label);
        EXPECT_EQ(label->isEnabled(), st.enabled);
        EXPECT_EQ(text->isEnabled(), st.enabled && label->isChecked());
        EXPECT_EQ(add->isEnabled(), st.enabled && label->isChecked());
    }
    SaveScreen(&dialog, QStringLiteral("annotation_dialog"));

    // Add Placeholder appends the chosen one; cancelling it adds nothing.
    bvtest::RunDialog([&]() { QTest::mouseClick(add, Qt::LeftButton); return 0; },
                      [](QDialog* list) {
                          auto* tree = list->findChild<QTreeWidget*>();
                          ASSERT_NE(tree, nullptr);
                          const auto items = tree->findItems(QStringLiteral("<%TIME%>"), Qt::MatchExactly, 0);
                          // A failed ASSERT leaves only this callback, not the test around it.
                          ASSERT_EQ(items.size(), 1);
                          tree->setCurrentItem(items[0]);
                          // The button named "1" accepts the list and "2" cancels it, the same ids
                          // the annotation dialog uses.
                          QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                      });
    EXPECT_EQ(text->text(), QStringLiteral("EVT <%TIME%>"));
    bvtest::RunDialog([&]() { QTest::mouseClick(add, Qt::LeftButton); return 0; },
                      [](QDialog* list) { QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton); });
    EXPECT_EQ(text->text(), QStringLiteral("EVT <%TIME%>"));

    QTest::mouseClick(Find<QPushButton>(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    CAnnotationSettings stored;
    config.GetAnnotation(stored);
    EXPECT_EQ(stored.enabled, 1);
    EXPECT_EQ(stored.label, 1);
    EXPECT_EQ(stored.text, QStringLiteral("EVT <%TIME%>"));

    // Cancel stores nothing.
    CDialogAnnotation second(&config);
    second.show();
    Toggle(Find<QCheckBox>(second, 1193));
    // The click before this switched annotation off and so disabled the field; setText still
    // changes it, where typed keys would be ignored.
    Find<QLineEdit>(second, 1077)->setText(QStringLiteral("changed"));
    QTest::mouseClick(Find<QPushButton>(second, 2), Qt::LeftButton);
    config.GetAnnotation(stored);
    EXPECT_EQ(stored.enabled, 1);
    EXPECT_EQ(stored.text, QStringLiteral("EVT <%TIME%>"));

    // Without a settings store the controls keep their first values and OK stores nothing.
    CDialogAnnotation bare(nullptr);
    // The first switch starts off without settings, which is also why the label box is disabled.
    bare.show();
    EXPECT_EQ(Find<QLineEdit>(bare, 1077)->text(), QStringLiteral("<%SECTION%>"));
    EXPECT_FALSE(Find<QCheckBox>(bare, 1193)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(bare, 1164)->isEnabled());
    QTest::mouseClick(Find<QPushButton>(bare, 1), Qt::LeftButton);
    EXPECT_EQ(bare.result(), QDialog::Accepted);
}

// One flag bit governs a quantity for both frequencies at once: 0x8000 shows both densities and
// 0x2000 both reflectivities, while 0x1000 and 0x4000 together show bottom loss and porosity. The
// lower twelve bits show nothing.
TEST(DialogBottom, ValuesShowOnlyWhereTheirFlagBitIsSet)
{
    CSoundingRecord r;
    // The values are chosen to make rounding visible: 12.34 becomes 12.3, -3.26 becomes -3.3 and
    // 0.04 becomes 0.0. Density alone has two decimals, so 1.856 becomes 1.86.
    r.bottomLossHi = 12.34;
    r.reflectivityHi = -3.26;
    r.porosityHi = 45.06;
    r.densityHi = 1.856;
    r.bottomLossLo = 20.0;
    r.reflectivityLo = 0.04;
    r.porosityLo = 60.56;
    r.densityLo = 2.1;
    // The high-frequency controls come first, then the low-frequency ones, each as bottom loss,
    // reflectivity, porosity, density. The expected texts use the same order.
    const int order[8] = {1077, 1078, 1590, 1125, 1079, 1080, 1180, 1126};
    const struct {
        std::uint32_t flags;
        bool noRecord;
        const char* texts[8];
    } cases[] = {
        {0x8000, false, {"N/A", "N/A", "N/A", "1.86", "N/A", "N/A", "N/A", "2.10"}},
        {0xF000, false, {"12.3", "-3.3", "45.1", "1.86", "20.0", "0.0", "60.6", "2.10"}},
        {0x1000 | 0x4000 | 0x3, false, {"12.3", "N/A", "45.1", "N/A", "20.0", "N/A", "60.6", "N/A"}},
        {0x0FFF, false, {"N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"}},
        {0xF000, true, {"N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"}},
    };
    for (const auto& c : cases) {
        r.flags = c.flags;
        // The flags are set before the dialog is built on the record. A null record gives N/A
        // everywhere, even in the case whose flags are all set.
        CDialogBottom dialog(c.noRecord ? nullptr : &r);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sub Bottom Measurements"));
        for (int i = 0; i < 8; ++i) {
            auto* edit = Find<QLineEdit>(dialog, order[i]);
            ASSERT_NE(edit, nullptr) << order[i];
            EXPECT_EQ(edit->text(), QLatin1String(c.texts[i])) << std::hex << c.flags << std::dec << " control " << order[i];
            EXPECT_TRUE(edit->isReadOnly());
        }
        // The picture and the group titles are needed once only, so they are taken from the case
        // that shows all eight values.
        if (c.flags == 0xF000 && !c.noRecord) {
            SaveScreen(&dialog, QStringLiteral("sub_bottom_dialog"));
            QStringList groups;
            for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
                groups << box->title();
            EXPECT_EQ(groups, (QStringList{"Hi Frequency Measurements", "Lo Frequency Measurements"}));
        }
        QTest::mouseClick(Find<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}
