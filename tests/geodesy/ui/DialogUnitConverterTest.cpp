// The unit converter against the factors of PROJ's own database (proj.db): a value times the
// ratio of the two units' factors to the metre, written with six decimals, and Swap.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "geodesy/ui/DialogUnitConverter.h"
#include "geodesy/ui/GeodesyUiTestSupport.h"
#include "shell/ShellTestHelpers.h"

namespace {

const QString kProjDb = QStringLiteral("/usr/share/proj/proj.db");

// conv_factor of an EPSG unit in proj.db (to the metre for lengths, to the radian for angles).
double ProjFactor(int code)
{
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("sqlite3"),
        {kProjDb, QStringLiteral("SELECT printf('%.17g', conv_factor) FROM unit_of_measure WHERE auth_name = 'EPSG' "
                                 "AND code = '%1';")
                      .arg(code)});
    return out.trimmed().toDouble();
}

int IndexOfUnit(QComboBox* list, int code)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).value<const CUnitEntry*>() && list->itemData(i).value<const CUnitEntry*>()->id == code)
            return i;
    return -1;
}

} // namespace

TEST(UnitConverterDialog, ConvertsThroughTheMetreWithProjFactorsAndSwaps)
{
    BV_REQUIRE_PEER("sqlite3");
    BV_REQUIRE_PEER_FILE(kProjDb);
    const QString db = geoui::CopyOfGeoDb();
    ASSERT_FALSE(db.isEmpty());
    CDialogUnitConverter d(nullptr, db);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Unit Converter"));
    ASSERT_GT(d.SourceList()->count(), 10);
    EXPECT_EQ(d.SourceList()->currentIndex(), 0);
    EXPECT_EQ(d.DestinationList()->currentIndex(), 0);

    const struct {
        int from, to;
        const char* value;
    } cases[] = {
        {9002, 9001, "123.456"},     // foot to metre
        {9003, 9002, "1000"},        // US survey foot to foot, through the metre
        {9030, 9036, "2.5"},         // nautical mile to kilometre
        {9001, 9003, "-0.75 m"},     // trailing text is ignored
    };
    for (const auto& c : cases) {
        d.SourceList()->setCurrentIndex(IndexOfUnit(d.SourceList(), c.from));
        d.DestinationList()->setCurrentIndex(IndexOfUnit(d.DestinationList(), c.to));
        ASSERT_GE(d.SourceList()->currentIndex(), 0) << c.from;
        d.SourceValue()->setText(QString::fromLatin1(c.value));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1337")), Qt::LeftButton);
        const double v = QString::fromLatin1(c.value).split(' ').first().toDouble();
        const QString expected = QString::asprintf("%lf", v * ProjFactor(c.from) / ProjFactor(c.to));
        EXPECT_EQ(d.DestinationValue()->text(), expected) << c.from << " " << c.to;
    }

    // Swap: units and values change places, each written with six decimals.
    d.SourceList()->setCurrentIndex(IndexOfUnit(d.SourceList(), 9002));
    d.DestinationList()->setCurrentIndex(IndexOfUnit(d.DestinationList(), 9001));
    d.SourceValue()->setText(QStringLiteral("10"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1337")), Qt::LeftButton);
    const QString result = d.DestinationValue()->text();
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1311")), Qt::LeftButton);
    EXPECT_EQ(d.SourceList()->currentData().value<const CUnitEntry*>()->id, 9001);
    EXPECT_EQ(d.DestinationList()->currentData().value<const CUnitEntry*>()->id, 9002);
    EXPECT_EQ(d.SourceValue()->text(), result);
    EXPECT_EQ(d.DestinationValue()->text(), QStringLiteral("10.000000"));
    shelltest::SaveScreen(shelltest::Grab(&d), QStringLiteral("unit_converter"));
}

TEST(UnitConverterDialog, UnitsWithoutAWayToTheMetreAndNonNumbers)
{
    const QString db = geoui::CopyOfGeoDb();
    ASSERT_FALSE(db.isEmpty());
    CDialogUnitConverter d(nullptr, db);
    const struct {
        int from, to;
        const char* value;
        const char* result;
    } cases[] = {
        {9102, 9001, "45.5", "45.500000"},   // degree: no row to the metre, copied
        {9002, 9002, "3.25", "3.250000"},    // the same unit
        {9002, 9001, "abc", "0.000000"},     // no number reads as 0
    };
    for (const auto& c : cases) {
        d.SourceList()->setCurrentIndex(IndexOfUnit(d.SourceList(), c.from));
        d.DestinationList()->setCurrentIndex(IndexOfUnit(d.DestinationList(), c.to));
        d.SourceValue()->setText(QString::fromLatin1(c.value));
        d.Calculate();
        EXPECT_EQ(d.DestinationValue()->text(), QString::fromLatin1(c.result)) << c.from;
    }

    // Without a unit table both lists stay empty and Calculate does nothing.
    CDialogUnitConverter empty(nullptr, bvtest::NewTempFolder() + QStringLiteral("/missing.db"));
    EXPECT_EQ(empty.SourceList()->count(), 0);
    empty.SourceValue()->setText(QStringLiteral("1"));
    empty.Calculate();
    EXPECT_EQ(empty.DestinationValue()->text(), QString());
}
