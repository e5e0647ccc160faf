/*
 * Wraps one SQLite connection and at most one current statement, and opens the geodesy database
 * through them. The char and QString entry points turn their text into UTF-8 and meet in
 * ExecuteUtf8, QueryUtf8 and PrepareUtf8. A compiled statement is held in m_stmt, which the
 * stepping, binding and column methods share, and m_stmtDone remembers that Step reached its end.
 * EndQuery is the one place that gives up m_stmt, so a new statement, the end of a NextRow loop, a
 * stepping failure and Close all pass through it.
 */
#include "foundation/SQLite.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <strings.h>

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"

CSQLite::CSQLite() = default;

CSQLite::~CSQLite()
{
    Close();
    Unload();
}

int CSQLite::Initialize()
{
    if (m_loaded)
        return -1;
    // The library is linked in; its initialisation is idempotent and process-wide.
    if (sqlite3_initialize() != SQLITE_OK)
        return -1;
    m_loaded = true;
    return 0;
}

void CSQLite::Unload()
{
    if (!m_loaded)
        return;
    Close();
    // No sqlite3_shutdown here: it is process-wide, and other connections (the geodesy service's
    // shared one, GDAL's own) may still be open while this object goes away.
    m_loaded = false;
}

int CSQLite::Open(const QString& path)
{
    if (!m_loaded)
        return -1;
    // The old connection goes before the new file is tried, so a failed open leaves this object
    // with no connection at all.
    if (m_db)
        Close();
    const QByteArray utf8 = path.toUtf8();
    sqlite3* db = nullptr;
    // SQLite reads the file's content lazily: a file that is no database can open here and fail
    // only at its first statement.
    const int rc = sqlite3_open(utf8.constData(), &db);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a handle. It holds the message, so the text is
        // made before the handle is closed, and it must be closed or it leaks.
        if (db) {
            m_errorText = FormatText("SQLite ERROR #%ld (%s)", static_cast<long>(sqlite3_errcode(db)),
                                     sqlite3_errmsg(db));
            sqlite3_close(db);
        } else {
            m_errorText = FormatText("SQLite ERROR #%ld (%s)", static_cast<long>(rc), sqlite3_errstr(rc));
        }
        return -1;
    }
    m_db = db;
    return 0;
}

int CSQLite::Close()
{
    if (!m_db)
        return 0;
    // sqlite3_close refuses with SQLITE_BUSY while a statement exists, and m_db is dropped below
    // whatever the result.
    EndQuery();
    // Statements are only ever made through this object and are finalised above, so the
    // connection closes at once.
    const int rc = sqlite3_close(m_db);
    m_db = nullptr;
    return rc;
}

void CSQLite::SetError()
{
    if (!m_db)
        return;
    m_errorText = FormatText("SQLite ERROR #%ld (%s)", static_cast<long>(sqlite3_errcode(m_db)), sqlite3_errmsg(m_db));
}

int CSQLite::Execute(const QString& sql)
{
    return ExecuteUtf8(sql.toUtf8());
}

int CSQLite::ExecuteA(const char* sql)
{
    // Null becomes empty SQL, which runs nothing and gives 0 here; in QueryA and PrepareA the same
    // text gives -1.
    return ExecuteUtf8(QByteArray(sql ? sql : ""));
}

int CSQLite::ExecuteUtf8(const QByteArray& sql)
{
    if (!m_db)
        return -1;
    // Statements run in order up to the first that fails; those before it keep their effect unless
    // the SQL opened a transaction. The current statement in m_stmt is not replaced.
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        SetError();
        return -1;
    }
    return 0;
}

int CSQLite::Query(const QString& sql)
{
    return QueryUtf8(sql.toUtf8());
}

int CSQLite::QueryA(const char* sql)
{
    return QueryUtf8(QByteArray(sql ? sql : ""));
}

int CSQLite::QueryUtf8(const QByteArray& sql)
{
    if (!m_db)
        return -1;
    if (PrepareUtf8(sql) != 0)
        return -1;
    return NextRow();
}

int CSQLite::NextRow()
{
    if (!m_db || !m_stmt)
        return -1;
    // A statement that Step ran to its end would start over when stepped again.
    const int rc = m_stmtDone ? SQLITE_DONE : sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return 1;
    if (rc == SQLITE_DONE) {
        // Unlike Step, this finalises at the end of the rows, so Reset can no longer rerun the
        // statement.
        EndQuery();
        return -1;
    }
    SetError();
    EndQuery();
    return -2;
}

void CSQLite::EndQuery()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_stmtDone = false;
}

int CSQLite::Prepare(const QString& sql)
{
    return m_db ? PrepareUtf8(sql.toUtf8()) : -1;
}

int CSQLite::PrepareA(const char* sql)
{
    return m_db ? PrepareUtf8(QByteArray(sql ? sql : "")) : -1;
}

int CSQLite::PrepareUtf8(const QByteArray& sql)
{
    EndQuery();
    if (!m_db)
        return -1;
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in the text is compiled; with "A; B" the B part is ignored, as no
    // tail pointer is asked for.
    if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        SetError();
        if (stmt)
            sqlite3_finalize(stmt);
        return -1;
    }
    if (!stmt) {
        // Nothing to prepare (empty text or only a comment).
        SetError();
        return -1;
    }
    m_stmt = stmt;
    return 0;
}

int CSQLite::BindResult(int rc)
{
    // A failed bind keeps the statement, unlike a failed step. SQLite refuses to bind once the
    // statement has been stepped, until Reset is called.
    if (rc == SQLITE_OK)
        return 0;
    SetError();
    return -1;
}

int CSQLite::BindInt(int index, int value)
{
    return m_stmt ? BindResult(sqlite3_bind_int(m_stmt, index, value)) : -1;
}

int CSQLite::BindInt64(int index, std::int64_t value)
{
    return m_stmt ? BindResult(sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value))) : -1;
}

int CSQLite::BindDouble(int index, double value)
{
    return m_stmt ? BindResult(sqlite3_bind_double(m_stmt, index, value)) : -1;
}

int CSQLite::BindString(int index, const QString& value)
{
    if (!m_stmt)
        return -1;
    // The length passed on counts bytes, not characters: "Zürich" has 6 characters but 7 bytes. A
    // null QString is stored as empty text; BindNull is the way to store NULL.
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT: SQLite keeps its own copy, the local buffer may go.
    return BindResult(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

int CSQLite::BindNull(int index)
{
    return m_stmt ? BindResult(sqlite3_bind_null(m_stmt, index)) : -1;
}

int CSQLite::Step()
{
    if (!m_db || !m_stmt)
        return -1;
    // Stepping a finished statement again would rerun it, so a second Step after an INSERT would
    // insert twice.
    if (m_stmtDone)
        return 0;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return 1;
    if (rc == SQLITE_DONE) {
        m_stmtDone = true;
        return 0;
    }
    SetError();
    EndQuery();
    return -1;
}

int CSQLite::Reset()
{
    if (!m_stmt)
        return -1;
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the old values. After clearing, a parameter that is not bound
    // again counts as NULL.
    sqlite3_clear_bindings(m_stmt);
    m_stmtDone = false;
    return 0;
}

std::int64_t CSQLite::GetLastInsertRowId() const
{
    return m_db ? static_cast<std::int64_t>(sqlite3_last_insert_rowid(m_db)) : 0;
}

int CSQLite::FindColumn(const char* name, int& index) const
{
    if (!m_stmt || !name)
        return -1;
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(m_stmt, i);
        // The first match wins: if a join returns two columns named "id", the left one is found.
        // Indexes start at 0 here, but at 1 for binding.
        if (column && strcasecmp(column, name) == 0) {
            index = i;
            return 0;
        }
    }
    return -1;
}

int CSQLite::ColumnOf(const char* name) const
{
    int index = -1;
    if (FindColumn(name, index) != 0)
        return -1;
    // The type is asked before a getter reads the value, because a conversion by SQLite can make
    // the type meaningless.
    if (sqlite3_column_type(m_stmt, index) == SQLITE_NULL)
        return -1;
    return index;
}

int CSQLite::GetFieldInt(const char* name, int& value) const
{
    const int index = ColumnOf(name);
    if (index < 0)
        return -1;
    // SQLite converts other types: the text "12 m" gives 12 and "abc" gives 0, both reported as
    // success.
    value = sqlite3_column_int(m_stmt, index);
    return 0;
}

int CSQLite::GetFieldDouble(const char* name, double& value) const
{
    const int index = ColumnOf(name);
    if (index < 0)
        return -1;
    value = sqlite3_column_double(m_stmt, index);
    return 0;
}

int CSQLite::GetFieldString(const char* name, QString& value) const
{
    const int index = ColumnOf(name);
    if (index < 0)
        return -1;
    // The text is fetched before its length, since fetching may convert the value to UTF-8 and the
    // length must be that of the result. The pointer belongs to the statement, so fromUtf8 copies
    // from it at once.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    const int bytes = sqlite3_column_bytes(m_stmt, index);
    value = QString::fromUtf8(text, bytes);
    return 0;
}

bool OpenGeoDatabase(CSQLite& db, const QString& chosen, QString* failure)
{
    QString path = chosen;
    // Only the default path gets an installed copy; another missing path goes on to fail below.
    if (!QFileInfo(path).isFile() && path == ::GetGeoDatabasePath()) {
        const QString installed = bvplatform::EnsureDataFile(QStringLiteral("Database/geo.db"));
        if (!installed.isEmpty())
            path = installed;
    }
    // The file checks come before Open because sqlite3_open would create a missing file. The db
    // passed in must not be initialised yet, as a second Initialize gives -1; after a failed Open
    // it stays initialised and needs Unload before another try.
    QString reason;
    if (path.isEmpty() || !QFileInfo::exists(path))
        reason = QStringLiteral("the file does not exist");
    else if (!QFileInfo(path).isFile())
        reason = QStringLiteral("it is no file");
    else if (db.Initialize() != 0)
        reason = QStringLiteral("the SQLite library cannot be loaded");
    else if (db.Open(path) != 0)
        reason = db.GetErrorText();
    else
        return true;
    if (failure)
        *failure = QStringLiteral("The geodesy database [%1] cannot be opened: %2.").arg(path, reason);
    return false;
}
