// The vertex dialog in a project on UTM zone 31N: a typed latitude and longitude against PROJ's
// cs2cs, the mode switch keeping the position, the depth box, Cancel, and OK refusing what is no
// position or no number.
#include <QCheckBox>
#include <cmath>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/ui/EditLatLon.h"
#include "geodesy/Cfg.h"
#include "platform/PlatformPaths.h"
#include "project/ui/DialogVertex.h"
#include "shell/ShellTestHelpers.h"

namespace {

class VertexDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.SetDatabasePath(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db")));
        CCoordSys grid;
        ASSERT_EQ(cfg.LoadGrid(32631, grid), 0);
        cfg.SetMapCoordSys(grid);
        CUnitsSettings units;
        config.GetUnits(units);
        units.displayFormat = 1;   // degrees and decimal minutes
        config.SetUnits(units);
        SetMode(false);
    }
    void SetMode(bool map)
    {
        CGlobalSettings globals;
        config.GetGlobals(globals);
        globals.useProjection = map ? 1 : 0;
        config.SetGlobals(globals);
    }
    bool StoredMode()
    {
        CGlobalSettings globals;
        config.GetGlobals(globals);
        return globals.useProjection != 0;
    }
    // Types into an edit box as a user does: from the start, over what is there.
    static void Type(QLineEdit* edit, const QString& keys)
    {
        edit->setFocus();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, keys);
    }
    static QStringList Ok(CDialogVertex& d)
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Ok);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return answer.texts;
    }
    // cs2cs's easting and northing of a WGS84 latitude and longitude on UTM zone 31N.
    static void Cs2cs(double latitude, double longitude, double& easting, double& northing)
    {
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("cs2cs"), {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("EPSG:4326"),
                                      QStringLiteral("EPSG:32631")},
            QString::asprintf("%.10f %.10f\n", latitude, longitude).toLatin1());
        const QList<QByteArray> f = out.simplified().split(' ');
        ASSERT_GE(f.size(), 2) << out.constData();
        easting = f[0].toDouble();
        northing = f[1].toDouble();
    }
    CCfg cfg;
    CConfiguration config;
};

} // namespace

TEST_F(VertexDialog, TypedLatitudeAndLongitudeStoreWhatCs2csGives)
{
    BV_REQUIRE_PEER("cs2cs");
    CShapeVertex vertex(0.0, 0.0, -9999.0);
    CDialogVertex d(&vertex, nullptr, &cfg, &config);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Add/Edit Vertex"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Latitude:"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1160"))->text(), QStringLiteral("meter"));   // no unit table here
    EXPECT_TRUE(d.ModeBox()->isEnabled());
    EXPECT_FALSE(d.ModeBox()->isChecked());
    // A vertex at (0, 0) shows latitude and longitude 0 without a conversion.
    EXPECT_EQ(d.FirstEdit()->displayText(), QStringLiteral("N 00°00.00000'"));
    EXPECT_EQ(d.SecondEdit()->displayText(), QStringLiteral("E 000°00.00000'"));
    EXPECT_EQ(d.DepthEdit()->text(), QString());

    Type(d.FirstEdit(), QStringLiteral("n5230"));
    Type(d.SecondEdit(), QStringLiteral("e00415"));
    EXPECT_EQ(d.FirstEdit()->displayText(), QStringLiteral("N 52°30.00000'"));
    EXPECT_EQ(d.SecondEdit()->displayText(), QStringLiteral("E 004°15.00000'"));
    d.DepthEdit()->setText(QStringLiteral("12.5"));
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("vertex_dialog"));
    EXPECT_TRUE(Ok(d).isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    double easting = 0.0, northing = 0.0;
    Cs2cs(52.5, 4.25, easting, northing);
    EXPECT_NEAR(vertex.x, easting, 0.001);
    EXPECT_NEAR(vertex.y, northing, 0.001);
    EXPECT_DOUBLE_EQ(vertex.z, 12.5);
}

TEST_F(VertexDialog, SwitchingModesKeepsThePositionAndTheTypedDepthAndCancelKeepsTheVertex)
{
    BV_REQUIRE_PEER("cs2cs");
    double easting = 0.0, northing = 0.0;
    Cs2cs(52.5, 4.25, easting, northing);
    const CShapeVertex original(easting, northing, 3.0);
    CShapeVertex vertex = original;
    CDialogVertex d(&vertex, nullptr, &cfg, &config);
    d.show();
    EXPECT_EQ(d.FirstEdit()->displayText(), QStringLiteral("N 52°30.00000'"));
    EXPECT_EQ(d.SecondEdit()->displayText(), QStringLiteral("E 004°15.00000'"));
    EXPECT_EQ(d.DepthEdit()->text(), QStringLiteral("3.000"));

    d.DepthEdit()->setText(QStringLiteral("7.25"));
    QTest::mouseClick(d.ModeBox(), Qt::LeftButton);
    EXPECT_TRUE(d.IsMapMode());
    EXPECT_TRUE(StoredMode());
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Northing:"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1100"))->text(), QStringLiteral("Easting:"));
    EXPECT_NEAR(d.FirstEdit()->text().toDouble(), northing, 0.0005);
    EXPECT_NEAR(d.SecondEdit()->text().toDouble(), easting, 0.0005);
    EXPECT_EQ(d.DepthEdit()->text(), QStringLiteral("7.25"));
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("vertex_dialog_grid"));

    // A position typed in grid mode is carried back into latitude and longitude.
    d.FirstEdit()->selectAll();
    QTest::keyClicks(d.FirstEdit(), QString::asprintf("%.3f", northing + 1852.0 * 0.5));
    QTest::mouseClick(d.ModeBox(), Qt::LeftButton);
    EXPECT_FALSE(d.IsMapMode());
    EXPECT_FALSE(StoredMode());
    EXPECT_EQ(d.FirstEdit()->displayText().left(6), QStringLiteral("N 52°3"));
    EXPECT_NE(d.FirstEdit()->displayText(), QStringLiteral("N 52°30.00000'"));

    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(vertex, original);
    EXPECT_DOUBLE_EQ(vertex.z, 3.0);
}

TEST_F(VertexDialog, DepthBoxAndRefusedEntries)
{
    CShapeVertex vertex(431000.0, 5800000.0, 4.0);
    const struct {
        const char* depth;
        bool clearLongitude;
        bool accepted;
        double z;
    } cases[] = {
        {"", false, true, -9999.0},      // empty: no depth
        {" -2.5 ", false, true, -2.5},
        {"12,5", false, false, 0},       // no number: refused, nothing stored
        {"abc", false, false, 0},
        {"1.0", true, false, 0},         // incomplete position
    };
    for (const auto& c : cases) {
        vertex = CShapeVertex(431000.0, 5800000.0, 4.0);
        CDialogVertex d(&vertex, nullptr, &cfg, &config);
        d.show();
        d.DepthEdit()->setText(QString::fromLatin1(c.depth));
        if (c.clearLongitude) {
            d.SecondEdit()->setFocus();
            d.SecondEdit()->selectAll();
            QTest::keyClick(d.SecondEdit(), Qt::Key_Delete);
        }
        const QStringList messages = Ok(d);
        EXPECT_EQ(messages.isEmpty(), c.accepted) << c.depth;
        EXPECT_EQ(d.isVisible(), !c.accepted) << c.depth;
        EXPECT_DOUBLE_EQ(vertex.z, c.accepted ? c.z : 4.0) << c.depth;
        if (c.accepted) {
            EXPECT_NEAR(vertex.x, 431000.0, 0.5);   // latitude and longitude shown to 1e-5 minutes
            EXPECT_NEAR(vertex.y, 5800000.0, 0.5);
        } else {
            EXPECT_EQ(vertex, CShapeVertex(431000.0, 5800000.0, 4.0));
        }
    }
    // An empty depth box reopens empty.
    vertex.z = -9999.0;
    CDialogVertex again(&vertex, nullptr, &cfg, &config);
    EXPECT_EQ(again.DepthEdit()->text(), QString());
}

TEST_F(VertexDialog, AGeographicProjectHasNoGridModeWhateverTheSetting)
{
    SetMode(true);
    cfg.ResetMapCoordSys();
    CShapeVertex vertex(0.0, 0.0, 1.0);
    CDialogVertex d(&vertex, nullptr, &cfg, &config);
    EXPECT_FALSE(d.ModeBox()->isEnabled());
    EXPECT_FALSE(d.ModeBox()->isChecked());
    EXPECT_FALSE(d.IsMapMode());
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("1099"))->text(), QStringLiteral("Latitude:"));

    // In a projected project the remembered grid mode is used.
    CCoordSys grid;
    ASSERT_EQ(cfg.LoadGrid(32631, grid), 0);
    cfg.SetMapCoordSys(grid);
    CShapeVertex far(431000.0, 5800000.0, 1.0);
    CDialogVertex projected(&far, nullptr, &cfg, &config);
    EXPECT_TRUE(projected.ModeBox()->isChecked());
    EXPECT_EQ(projected.FirstEdit()->text(), QStringLiteral("5800000.000"));
    EXPECT_EQ(projected.SecondEdit()->text(), QStringLiteral("431000.000"));
}

// In a project on a geographic map system a vertex holds longitude (x) and latitude (y) of the
// system's datum: what is typed lands there, not at 0,0. On WGS84 the typed values themselves; on
// ED50 the position cs2cs gives with the datum's shift, and the dialog shows the typed position
// again when it reopens.
TEST_F(VertexDialog, TypedPositionInAGeographicProjectLandsOnItsDatum)
{
    BV_REQUIRE_PEER("cs2cs");
    CCoordSys ed50;
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    ASSERT_EQ(cfg.LoadDatum(4230, ed50), 0);
    cfg.CloseDatabase();
    ASSERT_EQ(ed50.projectionMethod, 0);
    ASSERT_EQ(ed50.datumMethod, 1);
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("cs2cs"),
        {QStringLiteral("-f"), QStringLiteral("%.12f"), QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84"),
         QStringLiteral("+to"), QStringLiteral("+proj=longlat"),
         QString::asprintf("+a=%.17g", ed50.axisA), QString::asprintf("+rf=%.17g", ed50.inverseFlattening),
         QString::asprintf("+towgs84=%.17g,%.17g,%.17g", ed50.deltaX, ed50.deltaY, ed50.deltaZ)},
        "4.25 52.5\n");
    const QList<QByteArray> f = out.simplified().split(' ');
    ASSERT_GE(f.size(), 2) << out.constData();
    const double ed50Lon = f[0].toDouble(), ed50Lat = f[1].toDouble();
    ASSERT_GT(std::fabs(ed50Lat - 52.5) + std::fabs(ed50Lon - 4.25), 1e-4);   // the datum moves it

    const struct {
        const char* name;
        CCoordSys map;
        double x, y;
    } cases[] = {
        {"WGS84", CCoordSys(), 4.25, 52.5},
        {"ED50", ed50, ed50Lon, ed50Lat},
    };
    for (const auto& c : cases) {
        // As a project file sets it: a system without grid number is no catalogue grid to look up.
        cfg.EditMapCoordSys([&](CCoordSys& map) { map = c.map; });
        CShapeVertex vertex(0.0, 0.0, -9999.0);
        {
            CDialogVertex d(&vertex, nullptr, &cfg, &config);
            d.show();
            EXPECT_FALSE(d.ModeBox()->isEnabled()) << c.name;
            Type(d.FirstEdit(), QStringLiteral("n5230"));
            Type(d.SecondEdit(), QStringLiteral("e00415"));
            EXPECT_TRUE(Ok(d).isEmpty()) << c.name;
            EXPECT_EQ(d.result(), QDialog::Accepted) << c.name;
        }
        EXPECT_NEAR(vertex.x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(vertex.y, c.y, 1e-9) << c.name;
        CDialogVertex again(&vertex, nullptr, &cfg, &config);
        EXPECT_EQ(again.FirstEdit()->displayText(), QStringLiteral("N 52°30.00000'")) << c.name;
        EXPECT_EQ(again.SecondEdit()->displayText(), QStringLiteral("E 004°15.00000'")) << c.name;
    }
}
