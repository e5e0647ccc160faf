// The command line of the program: what each option asks of a start, and what a bad one reports.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include "shell/mainframe/SurveyApp.h"

TEST(StartOptions, RecordUntilTakesACountOfRecords)
{
    const struct {
        QStringList arguments;
        int recordUntil;
        bool error;
    } cases[] = {
        {{"--demo", "--record-until", "15", "--quit-after", "60"}, 15, false},
        {{"--record-until", "1"}, 1, false},
        {{"--record-until", "0"}, 0, true},
        {{"--record-until", "-3"}, 0, true},
        {{"--record-until", "many"}, 0, true},
        {{"--record-until"}, 0, true},
        {{"--record", "3"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const CStartOptions o = CStartOptions::Parse(QStringList{QStringLiteral("Bathovista")} + c.arguments);
        EXPECT_EQ(o.recordUntil, c.recordUntil);
        EXPECT_EQ(!o.error.isEmpty(), c.error) << qPrintable(o.error);
    }
    const CStartOptions both = CStartOptions::Parse({"Bathovista", "--record-until", "15", "--quit-after", "60"});
    EXPECT_EQ(both.quitAfterSeconds, 60.0);
}

// A project named on the command line relative to the folder the program is started from is
// taken whole at once: its maps and files are never looked for against a later working folder.
TEST(StartOptions, ProjectNamedRelativeIsTakenFromTheStartingFolder)
{
    const CStartOptions relative = CStartOptions::Parse({"Bathovista", "surveys/Harbour.bvp"});
    EXPECT_EQ(relative.projectPath, QDir::currentPath() + QStringLiteral("/surveys/Harbour.bvp"));
    const CStartOptions full = CStartOptions::Parse({"Bathovista", "/data/Harbour.bvp", "--offscreen"});
    EXPECT_EQ(full.projectPath, QStringLiteral("/data/Harbour.bvp"));
    EXPECT_TRUE(full.error.isEmpty());
}

// --help (or -h) anywhere on the line asks for the usage alone: nothing is started, whatever else
// the line names.
TEST(StartOptions, HelpAsksForTheUsageAlone)
{
    const struct {
        QStringList arguments;
        bool help;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"Harbour.bvp", "--demo", "--help"}, true},
        {{"--demo"}, false},
        {{"-help"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const CStartOptions o = CStartOptions::Parse(QStringList{QStringLiteral("Bathovista")} + c.arguments);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.error, QString()) << qPrintable(o.error);
    }
    EXPECT_TRUE(CStartOptions::Usage().startsWith(QStringLiteral("Usage: Bathovista [project.bvp] ")));
    EXPECT_TRUE(CStartOptions::Usage().contains(QStringLiteral("\n  -h, --help             prints this text and ends\n")));
}

// A bad command line is told by the option and the value it was given; of several faults the
// first is told. The window system's own options ("-platform offscreen") are left to it, value
// and all, and are never taken for a project.
TEST(StartOptions, ABadOptionIsToldByItsNameAndValue)
{
    const QString here = QDir::currentPath() + QLatin1Char('/');
    const struct {
        QStringList arguments;
        QString error;
        double recordSeconds;
        double quitAfterSeconds;
        int recordUntil;
        QString projectPath;
        bool demo;
        bool unattended;
    } cases[] = {
        {{"--recrod", "10"}, "unknown option --recrod", -1, -1, 0, here + "10", false, false},
        {{"--bogus"}, "unknown option --bogus", -1, -1, 0, "", false, false},
        {{"--record", "abc"}, "--record needs a number of seconds, not abc", -1, -1, 0, "", false, false},
        {{"--record", "--quit-after", "1"}, "--record needs a number of seconds, not --quit-after", -1, -1, 0, here + "1", false, false},
        {{"--record"}, "--record needs a number of seconds", -1, -1, 0, "", false, false},
        {{"--quit-after", "-1"}, "--quit-after needs a number of seconds, not -1", -1, -1, 0, "", false, false},
        {{"--quit-after", "nan"}, "--quit-after needs a number of seconds, not nan", -1, -1, 0, "", false, false},
        {{"--quit-after", "inf"}, "--quit-after needs a number of seconds, not inf", -1, -1, 0, "", false, false},
        {{"--record", "1e10"}, "--record takes at most 2147483 seconds, not 1e10", -1, -1, 0, "", false, false},
        {{"--record-until", "many"}, "--record-until needs a number of records, not many", -1, -1, 0, "", false, false},
        {{"--record-until"}, "--record-until needs a number of records", -1, -1, 0, "", false, false},
        {{"a.bvp", "b.bvp"}, "more than one project named: b.bvp", -1, -1, 0, here + "a.bvp", false, false},
        {{"--record", "abc", "--bogus"}, "--record needs a number of seconds, not abc", -1, -1, 0, "", false, false},
        {{"-platform", "offscreen", "--bogus"}, "unknown option --bogus", -1, -1, 0, "", false, false},
        {{"--platform", "offscreen", "--demo"}, "", -1, -1, 0, "", true, false},
        {{"-style=Fusion", "-reverse", "-qwindowtitle", "Survey", "Harbour.bvp"}, "", -1, -1, 0, here + "Harbour.bvp", false, false},
        {{"--record", "0.5", "--quit-after", "2147483"}, "", 0.5, 2147483, 0, "", false, true},
        {{"--demo", "--record-until", "15", "--offscreen"}, "", -1, -1, 15, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const CStartOptions o = CStartOptions::Parse(QStringList{QStringLiteral("Bathovista")} + c.arguments);
        EXPECT_EQ(o.error.toStdString(), c.error.toStdString());
        EXPECT_EQ(o.recordSeconds, c.recordSeconds);
        EXPECT_EQ(o.quitAfterSeconds, c.quitAfterSeconds);
        EXPECT_EQ(o.recordUntil, c.recordUntil);
        EXPECT_EQ(o.projectPath.toStdString(), c.projectPath.toStdString());
        EXPECT_EQ(o.demo, c.demo);
        EXPECT_EQ(o.unattended, c.unattended);
        EXPECT_FALSE(o.help);
        EXPECT_FALSE(o.startSimulator);
    }
}
