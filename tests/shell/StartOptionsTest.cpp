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
