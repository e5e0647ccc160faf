#pragma once
// Access to one SQLite database: the geodesy database, the unit table, the map collection and the
// tidal station tables all go through this class.
//
// Calling order: Initialize, Open, then any number of Execute or Query/NextRow loops (or prepared
// statements with bound parameters), then Close and Unload. One statement is current at a time;
// a new Query or Prepare ends the previous one.
//
// Text crosses the boundary as UTF-8. Every statement that carries text from outside (names typed by
// the user, names read from imported files) is prepared and bound, never formatted into the SQL.
#include <QByteArray>
#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class CSQLite {
public:
    CSQLite();
    // Closes a connection that is still open and unloads the library.
    ~CSQLite();

    CSQLite(const CSQLite&) = delete;
    CSQLite& operator=(const CSQLite&) = delete;

    // Makes the library ready for this object. -1 when this object has done so already or the
    // library cannot be initialised; 0 otherwise.
    int Initialize();

    // Releases this object's hold on the library (an open connection is closed first).
    void Unload();

    bool IsLoaded() const { return m_loaded; }
    bool IsOpen() const { return m_db != nullptr; }

    // Opens (and creates when missing) the database file. A connection this object already holds is
    // closed first. 0 on success; -1 with the error text set, or without the library.
    int Open(const QString& path);

    // Finalises the current statement and closes the connection: the result of sqlite3_close,
    // 0 when nothing is open.
    int Close();

    // Runs SQL that returns no rows (several statements allowed). 0 on success, -1 with the error
    // text set, -1 without a connection.
    int Execute(const QString& sql);
    int ExecuteA(const char* sql);

    // Prepares the SQL and steps once. 1 when a first row is available (the statement stays current
    // for the field getters and NextRow); -1 when there is no row (statement ended, error text left
    // as it was) or the SQL cannot be prepared (error text set); -2 when SQLite failed while
    // stepping (error text set, statement ended). -1 without a connection.
    int Query(const QString& sql);
    int QueryA(const char* sql);

    // Steps the current statement: 1 for another row; -1 at the end of the rows (statement ended);
    // -2 when SQLite failed while stepping (error text set, statement ended): the rows read so far
    // are then incomplete. -1 without a connection or statement.
    int NextRow();

    // Ends the current statement, if any. Callers that stop reading before the last row call it.
    void EndQuery();

    // Prepared statements with bound parameters. Prepare ends the current statement and prepares
    // one statement: 0 on success, -1 with the error text set (also for an empty statement).
    int Prepare(const QString& sql);
    int PrepareA(const char* sql);

    // Binds a value to a parameter of the prepared statement (indexes start at 1, as "?1" or the
    // n-th "?"). 0 on success, -1 with the error text set, or without a statement.
    int BindInt(int index, int value);
    int BindInt64(int index, std::int64_t value);
    int BindDouble(int index, double value);
    int BindString(int index, const QString& value);
    int BindNull(int index);

    // Steps the prepared statement: 1 when a row is available (field getters and NextRow work as
    // after Query); 0 when the statement has run to its end (it stays prepared, so Reset can run it
    // again with new bindings); -1 on failure (error text set, statement ended) or without a statement.
    int Step();

    // Rewinds the prepared statement and clears its bindings. 0, or -1 without a statement.
    int Reset();

    // Row id of the last row inserted through this connection; 0 without a connection.
    std::int64_t GetLastInsertRowId() const;

    // Index of the result column whose name equals 'name' without regard to ASCII letter case.
    // 0 with the index stored; -1 when there is no such column or no statement.
    int FindColumn(const char* name, int& index) const;

    // Value of a column of the current row, found by name. -1 without touching the output when there
    // is no statement, no such column or the value is NULL; 0 otherwise.
    int GetFieldInt(const char* name, int& value) const;
    int GetFieldDouble(const char* name, double& value) const;
    int GetFieldString(const char* name, QString& value) const;

    // Sets the error text from the connection: "SQLite ERROR #<code> (<message>)".
    void SetError();

    // The text of the last failure; kept until the next one.
    const QString& GetErrorText() const { return m_errorText; }

private:
    int ExecuteUtf8(const QByteArray& sql);
    int QueryUtf8(const QByteArray& sql);
    int PrepareUtf8(const QByteArray& sql);
    int ColumnOf(const char* name) const;   // -1 when unusable (no statement, no column, NULL value)
    int BindResult(int rc);

    QString m_errorText;
    bool m_loaded = false;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_stmtDone = false;   // Step ran the prepared statement to its end
};

// Opens the geodesy database at 'path' for reading its tables: a missing database is never created
// empty, and the factory copy is put in place on first use when 'path' is the data folder's own
// geo.db. False, with the sentence that names the file and the reason in 'failure' when given,
// when it cannot be opened.
bool OpenGeoDatabase(CSQLite& db, const QString& path, QString* failure = nullptr);

