// The projection picker over the generated geodesy database: what OK puts into the caller's
// record, the two refusals and Cancel.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "geodesy/ui/DialogProjection.h"
#include "geodesy/ui/GeodesyUiTestSupport.h"
#include "shell/ShellTestHelpers.h"

namespace {

// Drives the projection picker with mouse clicks and reads back what it leaves in the caller's
// CCoordSys. A test fills a record, hands the dialog its address together with the fixture's CCfg,
// finds the widgets by numeric object names ("1" is OK, "2" is Cancel) and compares the record
// afterwards. The database path has to be set before a grid is loaded or a dialog is built, which
// SetUp takes care of. The record is the sole output under test, so fields are planted in it with
// values that reveal whether it was written.
class ProjectionDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = geoui::CopyOfGeoDb();
        // A fatal failure in SetUp keeps the test body from running, so a missing database is
        // reported here once and not as a string of wrong grids.
        ASSERT_FALSE(db.isEmpty()) << "the generated geo.db is not staged";
        cfg.SetDatabasePath(db);
    }
    QPushButton* Button(QDialog& d, const char* id) { return d.findChild<QPushButton*>(QString::fromLatin1(id)); }
    QString db;
    CCfg cfg;
};

} // namespace

TEST_F(ProjectionDialog, GeographicChoiceGivesWgs84AndCancelLeavesTheRecordAlone)
{
    CCoordSys record;
    // Grid 0 means no projected grid, which is why the dialog opens on the geographic choice with
    // the grid name and "Select..." disabled.
    record.datumId = 0;
    record.gridId = 0;
    record.axisA = 1.0;   // stands out if the record were touched
    {
        // The inner scope destroys the cancelled dialog before a second one opens on the same
        // record.
        CDialogProjection d(&record, nullptr, &cfg);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select projection for this map or data"));
        EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("1144"))->isChecked());
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("1079"))->isEnabled());
        EXPECT_FALSE(Button(d, "1177")->isEnabled());
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1079"))->text(), QStringLiteral("N/A"));
        QTest::mouseClick(Button(d, "2"), Qt::LeftButton);
    }
    EXPECT_EQ(record.datumId, 0);
    EXPECT_DOUBLE_EQ(record.axisA, 1.0);

    CDialogProjection d(&record, nullptr, &cfg);
    d.show();
    QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(record.gridId, 0);
    // The datum goes from 0 to 4326 and axisA from the planted 1.0 to the WGS84 semi-major axis,
    // so OK fills in the whole ellipsoid and not just the ids.
    EXPECT_EQ(record.datumId, 4326);
    EXPECT_EQ(record.projectionMethod, 0);
    EXPECT_DOUBLE_EQ(record.axisA, 6378137.0);
    EXPECT_NEAR(record.inverseFlattening, 298.257223563, 1e-9);
}

TEST_F(ProjectionDialog, ProjectedGridIsReloadedAndKeepsItsOwnDatum)
{
    // Two of the three grids lie on a datum other than 4326, so a dialog that put WGS84 into the
    // record regardless would fail on 23031 and 27700.
    const struct {
        int grid;
        int datum;
    } cases[] = {{32631, 4326}, {23031, 4230}, {27700, 4277}};
    for (const auto& c : cases) {
        CCoordSys record;
        ASSERT_EQ(cfg.LoadGrid(c.grid, record), 0);
        // Kept before the field is overwritten, as the catalogue's value is what OK has to bring
        // back.
        const double falseEasting = record.falseEasting;
        record.falseEasting = 12345.0;   // a local edit the catalogue's value replaces
        CDialogProjection d(&record, nullptr, &cfg);
        d.show();
        EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("1145"))->isChecked());
        EXPECT_TRUE(Button(d, "1177")->isEnabled());
        QString name;
        cfg.OpenDatabase();
        cfg.GetGridName(c.grid, name);
        cfg.CloseDatabase();
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1079"))->text(), name);
        QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
        EXPECT_EQ(record.gridId, c.grid);
        EXPECT_EQ(record.datumId, c.datum) << c.grid;
        EXPECT_DOUBLE_EQ(record.falseEasting, falseEasting);
    }
}

TEST_F(ProjectionDialog, RadioButtonsKeepTheNameAndAProjectedChoiceNeedsAGrid)
{
    CCoordSys record;
    ASSERT_EQ(cfg.LoadGrid(32631, record), 0);
    CDialogProjection d(&record, nullptr, &cfg);
    d.show();
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("1079"));
    const QString shown = name->text();
    QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("1144")), Qt::LeftButton);
    EXPECT_FALSE(d.IsProjected());
    EXPECT_FALSE(name->isEnabled());
    // Switching to geographic disables the name but does not clear it, so switching back needs no
    // new choice of grid.
    EXPECT_EQ(name->text(), shown);
    QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("1145")), Qt::LeftButton);
    EXPECT_TRUE(name->isEnabled());

    // "Select..." with a folder chosen gives no grid; OK then refuses and the record stays.
    QTimer::singleShot(50, [&]() {
        // Runs inside the picker's own event loop: the click on "Select..." below does not return
        // until the picker closes, so the timer has to be armed before it.
        auto* picker = dynamic_cast<CDialogCoordSys*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->Tree()->setCurrentItem(picker->RootItem(3));
        picker->OnOK();
    });
    QTest::mouseClick(Button(d, "1177"), Qt::LeftButton);
    EXPECT_EQ(d.GetGridNumber(), 0);
    EXPECT_EQ(name->text(), QStringLiteral("Unknown Map Grid"));
    // Has to exist before the click, because the message box blocks until something answers it.
    shelltest::CBoxAnswerer answer(QMessageBox::Ok);
    QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
    EXPECT_EQ(answer.texts,
              QStringList{"When using a projected map, you have to select a map grid in order to continue"});
    EXPECT_TRUE(d.isVisible());
    // The dialog's own grid number is already 0 here while the record still holds 32631: the
    // choice reaches the caller's record on an accepted OK, not while picking.
    EXPECT_EQ(record.gridId, 32631);
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("projection_picker"));
}
