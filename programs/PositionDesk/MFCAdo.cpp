/*
 * Drives Qt SQL through a fixed sequence of states: Initialize makes the state and a connection
 * name, Connect opens the database, then a record set is opened, read and closed before the next
 * one. Two flags for the connection and one for the record set decide which calls are accepted,
 * and a refused call returns early with its reason in m_message. Query results stay in a live
 * forward-only query, while schema listings are copied into memory, and MoveNext and GetFieldValue
 * serve both. A prepared statement has a slot of its own beside the record set, so rows can be
 * read and updates run on the same connection. Teardown must release the queries before the
 * connection they use.
 */
#include "PositionDesk/MFCAdo.h"
#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariantMap>

namespace {

// Shared by all wrappers in the process and atomic, so wrappers made on different threads still
// get different connection names.
QAtomicInteger<int> g_connectionCounter;

// VARIANT type numbers named in the messages.
int VariantTypeNumber(const QVariant& v)
{
    // Types without a case are reported as 12: an integer column read through GetFieldString ends
    // in "invalid type [12]".
    switch (v.metaType().id()) {
    case QMetaType::QString: return 8;
    case QMetaType::Bool: return 11;
    case QMetaType::QByteArray: return 8209;
    case QMetaType::Short: return 2;
    default: return 12;
    }
}

// The value of a key in a connection string ("Data Source=x;"), empty when absent.
QString ConnectionValue(const QString& connection, const QString& key)
{
    const QStringList parts = connection.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        // The part is cut at its first equals sign, so later ones stay in the value: "Data
        // Source=a=b.db" gives "a=b.db". A part that starts with "=" has no key and is skipped.
        // The first matching key wins, in any letter case.
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    // An absent key and a key with an empty value look the same to the caller.
    return {};
}

} // namespace

// Members are destroyed in reverse order, so both queries go before the db handle they were made
// from.
struct CMFCAdo::SState {
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> query;
    std::unique_ptr<QSqlQuery> prepared;
    std::vector<QVariantMap> schemaRows;
    std::size_t schemaRow = 0;
    bool schema = false;
};

CMFCAdo::CMFCAdo() = default;

CMFCAdo::~CMFCAdo()
{
    // Once connected, this does the real teardown; the second Disconnect inside Shutdown then
    // finds m_connected false and returns at once.
    Disconnect();
    if (m_initialized)
        Shutdown();
}

QString CMFCAdo::QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    // A name such as my"col becomes "my""col", so the quote inside cannot end the identifier
    // early.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CMFCAdo::MaskConnectionString(const QString& connection)
{
    // The braced form is tried first because a value in braces may hold semicolons:
    // "DSN=points;PWD={a;b};UID=x" becomes "DSN=points;PWD=****;UID=x". The leading (?:^|;) ties
    // the match to the start of a part, so a longer key that merely ends in PWD is left alone.
    static const QRegularExpression secret(QStringLiteral("((?:^|;)\\s*(?:PWD|Password)\\s*=)(\\{[^}]*\\}|[^;]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString masked = connection;
    masked.replace(secret, QStringLiteral("\\1****"));
    return masked;
}

void CMFCAdo::ReportError(const QString& what, const QString& extra, const QString& error, const QString& description)
{
    // All texts go in through one arg() call, which replaces the markers in a single pass; a "%1"
    // or "%2" inside the SQL or the driver's text is therefore not taken for a marker.
    if (extra.isEmpty())
        m_message = QStringLiteral("ADODB: %1 [%2],[%3]").arg(what, error, description);
    else
        m_message = QStringLiteral("ADODB: %1 (%2) [%3],[%4]").arg(what, extra, error, description);
}

int CMFCAdo::Initialize()
{
    if (m_initialized) {
        m_message = QStringLiteral("ADODB: Failed to initialize, already initialized.");
        return -1;
    }
    m_state = std::make_unique<SState>();
    // Qt finds connections by name, and adding one under a name in use replaces the old one, hence
    // the counter in the name.
    m_connectionName = QStringLiteral("bv_positiondesk_ado_%1").arg(++g_connectionCounter);
    m_initialized = true;
    m_message = QStringLiteral("ADODB: Successfully initialized.");
    return 0;
}

int CMFCAdo::Connect(const QString& connection)
{
    const QString shown = MaskConnectionString(connection);
    if (!m_initialized) {
        m_message = QStringLiteral("ADODB: Failed to connect [%1], initialize first.").arg(shown);
        return -1;
    }
    if (m_connected) {
        m_message = QStringLiteral("ADODB: Failed to connect [%1], already connected.").arg(shown);
        return -1;
    }
    // A string without a Provider gives an empty text here, passes the Access check and ends up
    // with the ODBC driver.
    const QString provider = ConnectionValue(connection, QStringLiteral("Provider"));
    if (provider.startsWith(QStringLiteral("Microsoft.Jet"), Qt::CaseInsensitive) ||
        provider.startsWith(QStringLiteral("Microsoft.ACE"), Qt::CaseInsensitive)) {
        ReportError(QStringLiteral("Failed to connect"), shown,
                    QStringLiteral("Microsoft Access files cannot be opened on this system"),
                    QStringLiteral("use an ODBC data source or a SQLite file"));
        return -1;
    }
    // Kept beyond this call because RowKey needs it to know whether "rowid" may stand in for a
    // primary key.
    m_sqlite = provider.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0;
    QSqlDatabase db = QSqlDatabase::addDatabase(m_sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QODBC"),
                                                m_connectionName);
    if (!db.isValid()) {
        ReportError(QStringLiteral("Failed to connect"), shown, QStringLiteral("the database driver is not available"),
                    db.lastError().text());
        // The local handle must be emptied before removeDatabase, which otherwise finds the
        // connection still in use. The name is then free, so Connect can be called again on this
        // wrapper.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return -1;
    }
    if (m_sqlite) {
        // An existing file only: a wrong path must not leave a new empty database behind.
        const QString path = ConnectionValue(connection, QStringLiteral("Data Source"));
        // Without QSQLITE_OPEN_URI the name set below would be taken as a plain file name and its
        // mode=rw would have no effect. Options only count when set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
        // Encoding everything but the slashes keeps characters of the path from being read as URI
        // syntax: "a b?.db" becomes "file:a%20b%3F.db?mode=rw".
        db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) +
                           QStringLiteral("?mode=rw"));
    } else {
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10;SQL_ATTR_CONNECTION_TIMEOUT=10"));
        // The ODBC driver of Qt takes a full connection string only when it names a driver or a
        // server; a data source is handed over by its name with the user and password apart.
        const QString dsn = ConnectionValue(connection, QStringLiteral("DSN"));
        if (!dsn.isEmpty() && ConnectionValue(connection, QStringLiteral("Driver")).isEmpty() &&
            ConnectionValue(connection, QStringLiteral("Server")).isEmpty()) {
            db.setDatabaseName(dsn);
            db.setUserName(ConnectionValue(connection, QStringLiteral("UID")));
            db.setPassword(ConnectionValue(connection, QStringLiteral("PWD")));
        } else {
            db.setDatabaseName(connection);
        }
    }
    if (!db.open()) {
        const QSqlError e = db.lastError();
        // Read the error before the handle is dropped. The database's own text may repeat the
        // connection string, so it is masked as well.
        ReportError(QStringLiteral("Failed to connect"), shown, e.driverText(), MaskConnectionString(e.databaseText()));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return -1;
    }
    // State and flag are set only after a successful open, so m_connected implies a usable db
    // handle in m_state.
    m_state->db = db;
    m_connected = true;
    m_message = QStringLiteral("ADODB: Successfully connected to database [%1].").arg(shown);
    return 0;
}

// Checks in the order initialized, connected, record set, and reports the first that fails.
// needRecordset is the state the caller requires, not just a minimum: false refuses an open record
// set, true refuses a missing one.
bool CMFCAdo::Guard(const QString& what, bool needRecordset, const QString& notRecordset)
{
    if (!m_initialized) {
        m_message = what + QStringLiteral(", not initialized.");
        return false;
    }
    if (!m_connected) {
        m_message = what + QStringLiteral(", not connected.");
        return false;
    }
    if (needRecordset != m_recordsetOpen) {
        m_message = what + notRecordset;
        return false;
    }
    return true;
}

int CMFCAdo::OpenSchema(int schema)
{
    if (!Guard(QStringLiteral("ADODB: Failed to get schema"), false, QStringLiteral(", recordset already opened.")))
        return -1;
    SState& st = *m_state;
    st.schemaRows.clear();
    st.schemaRow = 0;
    const QStringList tables = st.db.tables(QSql::Tables);
    if (st.db.lastError().isValid()) {
        ReportError(QStringLiteral("Failed to get schema"), {}, st.db.lastError().driverText(),
                    st.db.lastError().databaseText());
        return -1;
    }
    // Two tables with 3 and 2 columns give 2 rows for kSchemaTables and 5 for kSchemaColumns. Any
    // other number adds no rows and the result is 0.
    for (const QString& table : tables) {
        if (schema == kSchemaTables) {
            st.schemaRows.push_back({{QStringLiteral("TABLE_NAME"), table}, {QStringLiteral("TABLE_TYPE"), "TABLE"}});
        } else if (schema == kSchemaColumns) {
            const QSqlRecord record = st.db.record(table);
            for (int i = 0; i < record.count(); ++i)
                st.schemaRows.push_back(
                    {{QStringLiteral("TABLE_NAME"), table}, {QStringLiteral("COLUMN_NAME"), record.fieldName(i)}});
        }
    }
    st.schema = true;
    // Set even when there are no rows, so after a result of 0 the caller still has to call
    // CloseRecordset before opening another.
    m_recordsetOpen = true;
    return st.schemaRows.empty() ? 0 : 1;
}

int CMFCAdo::OpenRecordset(const QString& sql)
{
    const QString what = QStringLiteral("ADODB: Failed to open recordset [%1]").arg(sql);
    if (!Guard(what, false, QStringLiteral(", recordset already opened.")))
        return -1;
    SState& st = *m_state;
    st.query = std::make_unique<QSqlQuery>(st.db);
    // Has to come before exec to take effect. Rows can then only be read onwards, which is all
    // MoveNext needs.
    st.query->setForwardOnly(true);
    if (!st.query->exec(sql)) {
        ReportError(QStringLiteral("Failed to open recordset"), sql, st.query->lastError().driverText(),
                    st.query->lastError().databaseText());
        st.query.reset();
        return -1;
    }
    st.schema = false;
    m_recordsetOpen = true;
    // This already steps onto the first record: callers read its fields first and call MoveNext
    // afterwards, or they would skip a row. The record set stays open after a 0.
    return st.query->next() ? 1 : 0;
}

int CMFCAdo::MoveNext()
{
    if (!Guard(QStringLiteral("ADODB: Failed to move to next record"), true, QStringLiteral(", no recordset opened.")))
        return -1;
    SState& st = *m_state;
    if (st.schema) {
        ++st.schemaRow;
        return st.schemaRow < st.schemaRows.size() ? 1 : 0;
    }
    if (st.query->next())
        return 1;
    // next() returns false both at the end and on a failure; only the error tells 0 from -1.
    if (st.query->lastError().isValid()) {
        ReportError(QStringLiteral("Failed to move to next record"), {}, st.query->lastError().driverText(),
                    st.query->lastError().databaseText());
        return -1;
    }
    return 0;
}

// An invalid QVariant means failure, with the reason in m_message; a database NULL comes back as a
// valid QVariant that is null. The typed readers below depend on that difference.
QVariant CMFCAdo::GetFieldValue(const QString& name)
{
    const QString what = QStringLiteral("Failed to get field value [%1]").arg(name);
    if (!Guard(what, true, QStringLiteral(", not recorset opened.")))
        return {};
    SState& st = *m_state;
    if (st.schema) {
        if (st.schemaRow >= st.schemaRows.size() || !st.schemaRows[st.schemaRow].contains(name)) {
            ReportError(QStringLiteral("Failed to get field value"), name, QStringLiteral("no such field"), {});
            return {};
        }
        return st.schemaRows[st.schemaRow].value(name);
    }
    const QSqlRecord record = st.query->record();
    const int index = record.indexOf(name);
    if (index < 0 || !st.query->isValid()) {
        ReportError(QStringLiteral("Failed to get field value"), name, QStringLiteral("no such field"), {});
        return {};
    }
    QVariant v = st.query->value(index);
    // An invalid value from an existing field is turned into a valid null, so that it is not
    // mistaken for a missing field.
    if (!v.isValid())
        v = QVariant(QMetaType(QMetaType::Nullptr));
    return v;
}

bool CMFCAdo::IsFieldNull(const QString& name)
{
    // False also covers a missing field or a closed record set, so it does not prove that there is
    // a value to read.
    const QVariant v = GetFieldValue(name);
    return v.isValid() && v.isNull();
}

bool CMFCAdo::GetFieldDouble(const QString& name, double& out)
{
    out = 0.0;
    const QVariant v = GetFieldValue(name);
    if (!v.isValid())
        return false;
    // NULL counts as success with 0.0 in out; a caller that must tell it from a real zero has to
    // ask IsFieldNull. Texts are not converted, even when they hold digits: they fail with type 8.
    if (v.isNull()) {
        m_message = QStringLiteral("Failed to get field value [%1], value is NULL.").arg(name);
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        out = v.toDouble();
        return true;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // The OLE day number: days since 30 December 1899.
        const QDateTime t = v.toDateTime();
        // Both times use the same time spec, and 86400000 is the milliseconds of a day: 1 January
        // 1900 at 12:00 gives 2.5.
        out = static_cast<double>(QDateTime(QDate(1899, 12, 30), QTime(0, 0), t.timeSpec()).msecsTo(t)) / 86400000.0;
        return true;
    }
    default:
        m_message = QStringLiteral("Failed to get field value [%1], invalid type [%2].").arg(name).arg(VariantTypeNumber(v));
        return false;
    }
}

bool CMFCAdo::GetFieldString(const QString& name, QString& out)
{
    // On failure out keeps its previous content, unlike GetFieldDouble, which zeroes it first.
    // NULL succeeds with an empty text.
    const QVariant v = GetFieldValue(name);
    if (!v.isValid())
        return false;
    if (v.isNull()) {
        m_message = QStringLiteral("Failed to get field value [%1], value is NULL.").arg(name);
        out.clear();
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::QString:
        out = v.toString();
        return true;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        out = v.toDateTime().toString(QStringLiteral("dd/MM/yyyy - HH:mm"));
        return true;
    default:
        m_message = QStringLiteral("Failed to get field value [%1], invalid type [%2].").arg(name).arg(VariantTypeNumber(v));
        return false;
    }
}

void CMFCAdo::CloseRecordset()
{
    if (!Guard(QStringLiteral("ADODB: Failed to close recordset"), true, QStringLiteral(", no recordset opened.")))
        return;
    // The prepared statement is left alone, so it can still be executed after the record set is
    // closed.
    m_state->query.reset();
    m_state->schemaRows.clear();
    m_state->schema = false;
    m_recordsetOpen = false;
}

int CMFCAdo::PrepareStatement(const QString& sql)
{
    // Passing the current state as the required one makes the record set check pass either way, so
    // a statement can be prepared while rows are being read.
    if (!Guard(QStringLiteral("ADODB: Failed to prepare [%1]").arg(sql), m_recordsetOpen, QString()))
        return -1;
    SState& st = *m_state;
    // The previous statement is gone from here on, even if the new text fails to prepare.
    st.prepared = std::make_unique<QSqlQuery>(st.db);
    if (!st.prepared->prepare(sql)) {
        ReportError(QStringLiteral("Failed to prepare"), sql, st.prepared->lastError().driverText(),
                    st.prepared->lastError().databaseText());
        st.prepared.reset();
        return -1;
    }
    return 0;
}

int CMFCAdo::ExecutePrepared(const QVariantList& values)
{
    if (!m_connected || !m_state || !m_state->prepared) {
        m_message = QStringLiteral("ADODB: Failed to set field value, no statement prepared.");
        return -1;
    }
    QSqlQuery& q = *m_state->prepared;
    // Values bind by position from 0, in the order of the placeholders: for "SET a=? WHERE id=?"
    // the list is the new a, then the id. A failed exec keeps the statement, so it can be run
    // again with other values.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        ReportError(QStringLiteral("Failed to set field value"), q.lastQuery(), q.lastError().driverText(),
                    q.lastError().databaseText());
        return -1;
    }
    return 0;
}

int CMFCAdo::BeginTransaction()
{
    if (!m_connected) {
        m_message = QStringLiteral("ADODB: Failed to begin transaction, not connected.");
        return -1;
    }
    if (!m_state->db.transaction()) {
        ReportError(QStringLiteral("Failed to begin transaction"), {}, m_state->db.lastError().driverText(),
                    m_state->db.lastError().databaseText());
        return -1;
    }
    return 0;
}

int CMFCAdo::CommitTransaction()
{
    if (!m_connected)
        return -1;
    // finish() ends the statement's activity so that it does not hold up the commit; it stays
    // prepared for further use.
    if (m_state->prepared)
        m_state->prepared->finish();
    // A failed commit is only reported. Rolling back is left to the caller.
    if (!m_state->db.commit()) {
        ReportError(QStringLiteral("Failed to commit"), {}, m_state->db.lastError().driverText(),
                    m_state->db.lastError().databaseText());
        return -1;
    }
    return 0;
}

void CMFCAdo::RollbackTransaction()
{
    if (!m_connected)
        return;
    if (m_state->prepared)
        m_state->prepared->finish();
    // Leaves m_message untouched, so the text of the failure that led to the rollback can still be
    // shown.
    m_state->db.rollback();
}

QStringList CMFCAdo::RowKey(const QString& table)
{
    QStringList key;
    if (!m_connected)
        return key;
    // A key over several columns gives one entry for each, in index order. The list is empty when
    // not connected, or when a table on an ODBC source reports no primary key, so callers must
    // expect that.
    const QSqlIndex index = m_state->db.primaryIndex(table);
    for (int i = 0; i < index.count(); ++i)
        key << index.fieldName(i);
    if (key.isEmpty() && m_sqlite)
        key << QStringLiteral("rowid");
    return key;
}

void CMFCAdo::Disconnect()
{
    if (!m_initialized || !m_connected)
        return;
    // The order matters: queries first, then close, then the last db handle, and only then
    // removeDatabase, which needs the connection to be unused. The wrapper stays initialized and
    // keeps its name, so Connect may follow directly.
    m_state->query.reset();
    m_state->prepared.reset();
    m_state->schemaRows.clear();
    m_recordsetOpen = false;
    m_state->db.close();
    m_state->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connected = false;
}

void CMFCAdo::Shutdown()
{
    if (!m_initialized) {
        m_message = QStringLiteral("ADODB: Failed to shutdown, not initialized.");
        return;
    }
    // Must run before m_state is reset, since it works on the queries and handle held there.
    // Afterwards Initialize can start again, under a new connection name.
    Disconnect();
    m_state.reset();
    m_recordsetOpen = false;
    m_connected = false;
    m_initialized = false;
}
