#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "foundation/SQLite.h"
#include "support/TestSupport.h"

namespace {

// Runs SQL through the sqlite3 command line tool on a database file; returns its output.
QByteArray Sqlite3(const QString& db, const QByteArray& sql, int* exitCode = nullptr)
{
    return bvtest::RunProgram(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), db}, sql, exitCode);
}

#define REQUIRE_SQLITE3() BV_REQUIRE_PEER("sqlite3")

// A small unit table made by the sqlite3 tool, with a NULL, a non-ASCII name and an empty table.
QString MakeFixture()
{
    const QString path = bvtest::NewTempFolder(QStringLiteral("sqlite")) + QStringLiteral("/geo.db");
    int rc = -1;
    Sqlite3(path,
            "CREATE TABLE tblUnits (numId INTEGER, strUnit TEXT, numFactor1 REAL, strUnitShort TEXT);\n"
            "INSERT INTO tblUnits VALUES (9001, 'metre', 1.0, 'm');\n"
            "INSERT INTO tblUnits VALUES (9002, 'foot', 0.3048, NULL);\n"
            "INSERT INTO tblUnits VALUES (9003, 'Fu\xc3\x9f (alt)', 0.3138, 'Fu\xc3\x9f');\n"
            "CREATE TABLE tblEmpty (numId INTEGER);\n"
            "CREATE TABLE tblBig (numId INTEGER, numValue INTEGER);\n"
            "INSERT INTO tblBig VALUES (1, -5), (2, 7), (3, -9223372036854775808), (4, 1);\n",
            &rc);
    EXPECT_EQ(rc, 0);
    return path;
}

} // namespace

TEST(SQLite, ReadsRowsByColumnNameWithNullsAndUtf8)
{
    REQUIRE_SQLITE3();
    const QString path = MakeFixture();

    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    EXPECT_EQ(db.Initialize(), -1);   // already initialised; the first stays in force
    ASSERT_EQ(db.Open(path), 0);

    int rc = db.Query(QStringLiteral("SELECT * FROM tblUnits ORDER BY numId;"));
    struct Row { int id; QString unit; double factor; QString shortName; };
    QList<Row> rows;
    while (rc == 1) {
        Row row{0, {}, 0.0, QStringLiteral("untouched")};
        EXPECT_EQ(db.GetFieldInt("NUMID", row.id), 0);          // other letter case finds the column
        EXPECT_EQ(db.GetFieldString("strunit", row.unit), 0);
        EXPECT_EQ(db.GetFieldDouble("numFactor1", row.factor), 0);
        db.GetFieldString("strUnitShort", row.shortName);
        int dummy = 42;
        EXPECT_EQ(db.GetFieldInt("noSuchColumn", dummy), -1);
        EXPECT_EQ(dummy, 42);
        rows.append(row);
        rc = db.NextRow();
    }
    EXPECT_EQ(rc, -1);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id, 9001);
    EXPECT_EQ(rows[0].unit, QStringLiteral("metre"));
    EXPECT_EQ(rows[0].shortName, QStringLiteral("m"));
    EXPECT_DOUBLE_EQ(rows[1].factor, 0.3048);
    EXPECT_EQ(rows[1].shortName, QStringLiteral("untouched"));   // NULL leaves the output alone
    EXPECT_EQ(rows[2].unit, QString::fromUtf8("Fu\xc3\x9f (alt)"));

    // After the last row no statement is left.
    int value = 7;
    EXPECT_EQ(db.GetFieldInt("numId", value), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(db.NextRow(), -1);

    // An empty table: no row, no statement, no error text.
    const QString before = db.GetErrorText();
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM tblEmpty;")), -1);
    EXPECT_EQ(db.GetFieldInt("numId", value), -1);
    EXPECT_EQ(db.GetErrorText(), before);

    // Stopping early and starting a new query.
    ASSERT_EQ(db.QueryA("SELECT numId FROM tblUnits ORDER BY numId DESC"), 1);
    db.EndQuery();
    EXPECT_EQ(db.GetFieldInt("numId", value), -1);

    EXPECT_EQ(db.Close(), 0);
    EXPECT_EQ(db.Close(), 0);
}

TEST(SQLite, ErrorsCarryTheDatabaseMessage)
{
    REQUIRE_SQLITE3();
    const QString path = MakeFixture();
    CSQLite db;

    // Nothing works before the library and a connection are there.
    EXPECT_EQ(db.Open(path), -1);
    ASSERT_EQ(db.Initialize(), 0);
    EXPECT_EQ(db.Execute(QStringLiteral("SELECT 1")), -1);
    EXPECT_EQ(db.Query(QStringLiteral("SELECT 1")), -1);
    EXPECT_EQ(db.Close(), 0);

    // A folder that does not exist.
    EXPECT_EQ(db.Open(bvtest::TempRoot() + QStringLiteral("/no/such/folder/x.db")), -1);
    EXPECT_TRUE(db.GetErrorText().startsWith(QStringLiteral("SQLite ERROR #14 (")));
    EXPECT_FALSE(db.IsOpen());

    ASSERT_EQ(db.Open(path), 0);
    EXPECT_EQ(db.Execute(QStringLiteral("INSERT INTO tblNothing VALUES (1);")), -1);
    EXPECT_EQ(db.GetErrorText(), QStringLiteral("SQLite ERROR #1 (no such table: tblNothing)"));
    EXPECT_EQ(db.QueryA("SELEC numId FROM tblUnits"), -1);
    EXPECT_EQ(db.GetErrorText(), QStringLiteral("SQLite ERROR #1 (near \"SELEC\": syntax error)"));

    // A failure in the middle of the rows is not the end of the rows: abs() overflows on row 3.
    int id = 0;
    ASSERT_EQ(db.Query(QStringLiteral("SELECT numId, abs(numValue) AS a FROM tblBig ORDER BY rowid")), 1);
    EXPECT_EQ(db.NextRow(), 1);
    EXPECT_EQ(db.NextRow(), -2);
    EXPECT_EQ(db.GetErrorText(), QStringLiteral("SQLite ERROR #1 (integer overflow)"));
    EXPECT_EQ(db.GetFieldInt("numId", id), -1);   // statement ended
    // The same when the very first step fails.
    EXPECT_EQ(db.Query(QStringLiteral("SELECT abs(numValue) FROM tblBig WHERE numId = 3")), -2);

    // Execute writes what the sqlite3 tool then reads.
    ASSERT_EQ(db.Execute(QStringLiteral("INSERT INTO tblEmpty VALUES (5); INSERT INTO tblEmpty VALUES (6);")), 0);
    EXPECT_EQ(db.Close(), 0);
    EXPECT_EQ(Sqlite3(path, "SELECT sum(numId) FROM tblEmpty;").trimmed(), "11");
}

TEST(SQLite, OpenCreatesMissingFileAndReleasesConnections)
{
    REQUIRE_SQLITE3();
    const QString first = MakeFixture();
    const QString created = bvtest::NewTempFolder(QStringLiteral("sqlite")) + QStringLiteral("/new.db");

    {
        CSQLite db;
        ASSERT_EQ(db.Initialize(), 0);
        ASSERT_EQ(db.Open(first), 0);
        // Hold a write lock on the first database, then open a second one on the same object:
        // the first connection must be closed, and its lock with it.
        ASSERT_EQ(db.Execute(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO tblEmpty VALUES (1);")), 0);
        ASSERT_EQ(db.Open(created), 0);
        EXPECT_TRUE(QFileInfo::exists(created));
        int rc = -1;
        Sqlite3(first, ".timeout 200\nINSERT INTO tblEmpty VALUES (2);\n", &rc);
        EXPECT_EQ(rc, 0) << "first connection still holds its lock";
        EXPECT_EQ(Sqlite3(first, "SELECT count(*) FROM tblEmpty;").trimmed(), "1");   // open transaction rolled back

        // The object goes away holding a lock on the new database without Close.
        ASSERT_EQ(db.Execute(QStringLiteral("CREATE TABLE t (a); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);")), 0);
    }
    int rc = -1;
    Sqlite3(created, ".timeout 200\nINSERT INTO t VALUES (2);\n", &rc);
    EXPECT_EQ(rc, 0) << "destructor left the connection open";
    EXPECT_EQ(Sqlite3(created, "SELECT group_concat(a) FROM t;").trimmed(), "2");
}

TEST(SQLite, BoundParametersCarryOutsideTextUnchanged)
{
    REQUIRE_SQLITE3();
    const QString path = bvtest::NewTempFolder(QStringLiteral("sqlite")) + QStringLiteral("/user.db");
    int rc = -1;
    Sqlite3(path, "CREATE TABLE tblDatums (numId INTEGER PRIMARY KEY, strName TEXT, numA REAL, numB INTEGER);\n", &rc);
    ASSERT_EQ(rc, 0);

    const QStringList names = {
        QStringLiteral("D'Arcy's datum"),
        QStringLiteral("x'); DROP TABLE tblDatums; --"),
        QString::fromUtf8("R\xc3\xa9seau \"Nord\" 1\xc2\xb0"),
    };

    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    ASSERT_EQ(db.Open(path), 0);
    ASSERT_EQ(db.Prepare(QStringLiteral("INSERT INTO tblDatums (numId, strName, numA, numB) VALUES (?1, ?2, ?3, ?4)")), 0);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(db.BindInt64(1, 131072 + i), 0);
        EXPECT_EQ(db.BindString(2, names[i]), 0);
        EXPECT_EQ(db.BindDouble(3, 6378137.0 + i), 0);
        if (i == 1)
            EXPECT_EQ(db.BindNull(4), 0);
        else
            EXPECT_EQ(db.BindInt(4, i), 0);
        EXPECT_EQ(db.Step(), 0);
        EXPECT_EQ(db.GetLastInsertRowId(), 131072 + i);
        EXPECT_EQ(db.Reset(), 0);
    }
    EXPECT_EQ(db.BindInt(9, 1), -1);   // no such parameter
    EXPECT_FALSE(db.GetErrorText().isEmpty());
    db.EndQuery();

    // Read back through a bound query.
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_EQ(db.Prepare(QStringLiteral("SELECT * FROM tblDatums WHERE strName = ?")), 0);
        ASSERT_EQ(db.BindString(1, names[i]), 0);
        ASSERT_EQ(db.Step(), 1) << qPrintable(names[i]);
        int id = 0;
        QString name;
        EXPECT_EQ(db.GetFieldInt("numId", id), 0);
        EXPECT_EQ(db.GetFieldString("strName", name), 0);
        EXPECT_EQ(id, 131072 + i);
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(db.NextRow(), -1);
    }
    // A statement run to its end is not run again by NextRow.
    ASSERT_EQ(db.Prepare(QStringLiteral("INSERT INTO tblDatums (strName) VALUES ('plain')")), 0);
    EXPECT_EQ(db.Step(), 0);
    EXPECT_EQ(db.NextRow(), -1);
    EXPECT_EQ(db.Prepare(QStringLiteral("  -- nothing here")), -1);
    EXPECT_EQ(db.Step(), -1);
    EXPECT_EQ(db.Close(), 0);

    // The sqlite3 tool sees exactly the names that were bound, and the table is still there.
    const QByteArray out = Sqlite3(path, "SELECT strName FROM tblDatums ORDER BY numId;");
    QByteArray expected;
    for (const QString& n : names)
        expected += n.toUtf8() + '\n';
    expected += "plain\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Sqlite3(path, "SELECT quote(numB) FROM tblDatums WHERE numId = 131073;").trimmed(), "NULL");
}
