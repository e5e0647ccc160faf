// The sound absorption calculator: the absorption of sea water against published figures, and the
// window as a user drives it.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "AcousticLossDlg.h"
#include "support/GuiSupport.h"

namespace {

struct SCase {
    double f, T, D, S, pH;
    const char* perMetre;
    const char* powerFactor;
};

TEST(AcousticLoss, AbsorptionCases)
{
    // Both water terms (up to and above 20 degrees), deep and shallow, high and low frequency.
    const SCase cases[] = {
        {455, 8, 10, 35, 8, "0.110", "1.0257"},
        {100, 20, 0, 35, 8, "0.038", "1.0088"},
        {100, 25, 0, 35, 8, "0.037", "1.0085"},
        {12, 10, 100, 35, 8, "0.001", "1.0003"},
    };
    for (const SCase& c : cases) {
        const double perMetre = acousticloss::Absorption(c.f, c.T, c.D, c.S, c.pH) / 1000.0;
        EXPECT_EQ(QString::asprintf("%.3lf", perMetre), QLatin1String(c.perMetre)) << c.f << " kHz " << c.T << " C";
        EXPECT_EQ(QString::asprintf("%.4lf", std::pow(10.0, perMetre / 10.0)), QLatin1String(c.powerFactor));
    }
    // Published Francois-Garrison figure: about 1 dB/km at 10 kHz in 4 degree ocean water at 1000 m.
    EXPECT_NEAR(acousticloss::Absorption(10, 4, 1000, 35, 8), 1.0, 0.15);
    // A negative salinity has no square root: the result is not a number, and shown as such.
    EXPECT_TRUE(std::isnan(acousticloss::Absorption(100, 10, 10, -1, 8)));
}

TEST(AcousticLoss, NumbersAreReadAsTheCLibraryDoes)
{
    const std::pair<const char*, double> cases[] = {
        {"455", 455}, {" 8.5kHz", 8.5}, {"+3", 3}, {"-2.5e1", -25}, {"abc", 0}, {"", 0}, {",5", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(acousticloss::LeadingNumber(QString::fromLatin1(text)), value) << text;
}

TEST(AcousticLossWindow, CalculatesWhatTheUserTyped)
{
    CAcousticLossDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sound Absorption Calculator"));
    auto* absorption = dialog.findChild<QLabel*>(QStringLiteral("1005"));
    auto* factor = dialog.findChild<QLabel*>(QStringLiteral("1006"));
    ASSERT_TRUE(absorption && factor);
    EXPECT_TRUE(absorption->text().isEmpty());
    const std::pair<const char*, const char*> initial[] = {
        {"1000", "455"}, {"1001", "8"}, {"1002", "10"}, {"1003", "35"}, {"1004", "8"}};
    for (const auto& [id, text] : initial)
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QLatin1String(id))->text(), QLatin1String(text)) << id;

    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_EQ(absorption->text(), QStringLiteral("0.110"));
    EXPECT_EQ(factor->text(), QStringLiteral("1.0257"));
    EXPECT_TRUE(dialog.isVisible());   // the window stays open for the next figures
    bvtest::SaveScreen(&dialog, QStringLiteral("acousticloss-initial"));

    auto* frequency = dialog.findChild<QLineEdit*>(QStringLiteral("1000"));
    auto* temperature = dialog.findChild<QLineEdit*>(QStringLiteral("1001"));
    frequency->clear();
    QTest::keyClicks(frequency, QStringLiteral("100"));
    temperature->clear();
    QTest::keyClicks(temperature, QStringLiteral("25"));
    dialog.findChild<QLineEdit*>(QStringLiteral("1002"))->setText(QStringLiteral("0"));
    QTest::keyClick(frequency, Qt::Key_Return);   // Calculate is the default button
    EXPECT_EQ(absorption->text(), QStringLiteral("0.037"));
    EXPECT_EQ(factor->text(), QStringLiteral("1.0085"));

    // The window's menu opens the About box.
    QAction* about = dialog.findChild<QAction*>(QStringLiteral("16"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->text(), QStringLiteral("&About Absorption..."));
    QString aboutText;
    bvtest::RunDialog(
        [&] {
            about->trigger();
            return 0;
        },
        [&](QDialog* box) {
            aboutText = static_cast<QMessageBox*>(box)->text();
            box->accept();
        });
    EXPECT_TRUE(aboutText.startsWith(QStringLiteral("AcousticLoss Version "))) << aboutText.toStdString();

    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
