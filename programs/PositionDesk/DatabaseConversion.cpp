/*
 * Lists the tables and columns of a database, previews coordinate pairs and converts the
 * coordinates of a whole table in place. Each entry point opens its own connection through CMFCAdo
 * and walks the rows with the same step codes. The conversion first gathers keys and source values
 * in memory, closes the recordset, and then writes by key inside one transaction, so a failure or
 * a cancel undoes the updates already made.
 */
#include "PositionDesk/DatabaseConversion.h"
#include "PositionDesk/MFCAdo.h"
#include "foundation/HelperText.h"

namespace databaseconversion {

namespace {

// The name rowid goes in bare because in SQLite it normally names the built-in row number, not a
// declared column.
QString SelectOf(const QStringList& columns, const QString& table)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << (c == QLatin1String("rowid") ? c : CMFCAdo::QuoteIdentifier(c));
    return QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral(", ")), CMFCAdo::QuoteIdentifier(table));
}

// Both calls report success as 0, and Connect is tried only after Initialize succeeds. The message
// may be null.
bool Open(CMFCAdo& ado, const QString& connection, QString* message)
{
    if (ado.Initialize() == 0 && ado.Connect(connection) == 0)
        return true;
    if (message)
        *message = ado.GetMessage();
    return false;
}

} // namespace

QString SQLiteConnection(const QString& path)
{
    return QStringLiteral("Provider=SQLite;Data Source=%1;").arg(path);
}

bool ListTables(const QString& connection, QStringList& tables, QString* message)
{
    tables.clear();
    CMFCAdo ado;
    if (!Open(ado, connection, message))
        return false;
    int rc = ado.OpenSchema(CMFCAdo::kSchemaTables);
    // A step code of 1 means a row is current, 0 that the rows are used up, and a negative value
    // an error.
    while (rc == 1) {
        QString type, name;
        if (ado.GetFieldString(QStringLiteral("TABLE_TYPE"), type) && type == QLatin1String("TABLE") &&
            ado.GetFieldString(QStringLiteral("TABLE_NAME"), name))
            tables << name;
        rc = ado.MoveNext();
    }
    if (rc < 0 && message)
        *message = ado.GetMessage();
    // After an error midway the list still holds the names read so far, so callers must look at
    // the result.
    return rc >= 0;
}

bool ListColumns(const QString& connection, const QString& table, QStringList& columns, QString* message)
{
    columns.clear();
    CMFCAdo ado;
    if (!Open(ado, connection, message))
        return false;
    int rc = ado.OpenSchema(CMFCAdo::kSchemaColumns);
    while (rc == 1) {
        QString name, column;
        // The schema rows are filtered here by exact, case-sensitive table name; an unknown table
        // gives an empty list and still true.
        if (ado.GetFieldString(QStringLiteral("TABLE_NAME"), name) && name == table &&
            ado.GetFieldString(QStringLiteral("COLUMN_NAME"), column))
            columns << column;
        rc = ado.MoveNext();
    }
    if (rc < 0 && message)
        *message = ado.GetMessage();
    return rc >= 0;
}

// Stops after limit rows; a limit of 0 or less gives none.
bool ReadPreview(const SWzdSettings& s, std::vector<std::pair<double, double>>& rows, QString& message, int limit)
{
    rows.clear();
    CMFCAdo ado;
    if (!Open(ado, s.connection, &message))
        return false;
    int rc = ado.OpenRecordset(SelectOf({s.sourceField1, s.sourceField2}, s.table));
    if (rc < 0) {
        message = ado.GetMessage();
        return false;
    }
    while (rc == 1 && static_cast<int>(rows.size()) < limit) {
        double f1 = 0.0, f2 = 0.0;
        if (!ado.GetFieldDouble(s.sourceField1, f1) || !ado.GetFieldDouble(s.sourceField2, f2)) {
            message = ado.GetMessage();
            return false;
        }
        rows.emplace_back(f1, f2);
        rc = ado.MoveNext();
    }
    return true;
}

EBatchEnd Run(const SBatchRun& run)
{
    const SWzdSettings& s = run.settings;
    CMFCAdo ado;
    QString message;
    // Also runs for failures before BeginTransaction, so the rollback call has to tolerate that no
    // transaction is open.
    auto fail = [&](const QString& text) {
        ado.RollbackTransaction();
        run.error(text);
        return EBatchEnd::Failed;
    };
    if (!Open(ado, s.connection, &message))
        return fail(message);

    const QStringList key = ado.RowKey(s.table);
    // Without a key no WHERE clause could single out the row a converted point belongs to.
    if (key.isEmpty())
        return fail(QStringLiteral("The table [%1] has no primary key, so its rows cannot be updated.").arg(s.table));

    // The source values and the key of every row first, then the updates.
    int rc = ado.OpenRecordset(SelectOf(key + QStringList{s.sourceField1, s.sourceField2}, s.table));
    if (rc < 0)
        return fail(ado.GetMessage());
    // An empty table counts as a completed run.
    if (rc == 0)
        return EBatchEnd::Completed;
    if (run.status)
        run.status(QStringLiteral("Currently converting database, please wait..."));

    // The first source field is y and the second x; the same order holds for the destination
    // fields.
    struct Row {
        QVariantList key;
        double y;
        double x;
    };
    std::vector<Row> rows;
    while (rc == 1) {
        // Nothing has been written yet, so stopping here needs no rollback.
        if (!run.keepGoing())
            return EBatchEnd::Aborted;
        // A row lacking either coordinate is left out and its destination fields stay as they are.
        if (ado.IsFieldNull(s.sourceField1) || ado.IsFieldNull(s.sourceField2)) {
            rc = ado.MoveNext();
            continue;
        }
        Row row{{}, 0.0, 0.0};
        if (!ado.GetFieldDouble(s.sourceField1, row.y) || !ado.GetFieldDouble(s.sourceField2, row.x))
            return fail(ado.GetMessage());
        for (const QString& k : key)
            row.key << ado.GetFieldValue(k);
        rows.push_back(std::move(row));
        rc = ado.MoveNext();
    }
    if (rc < 0)
        return fail(ado.GetMessage());
    ado.CloseRecordset();

    // Every key column gets its own condition, so a key of a and b becomes "a = ? AND b = ?", with
    // the names quoted.
    QStringList where;
    for (const QString& k : key)
        where << (k == QLatin1String("rowid") ? k : CMFCAdo::QuoteIdentifier(k)) + QStringLiteral(" = ?");
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4")
                               .arg(CMFCAdo::QuoteIdentifier(s.table), CMFCAdo::QuoteIdentifier(s.destinationField1),
                                    CMFCAdo::QuoteIdentifier(s.destinationField2),
                                    where.join(QStringLiteral(" AND ")));
    if (ado.BeginTransaction() != 0)
        return fail(ado.GetMessage());
    if (ado.PrepareStatement(update) != 0)
        return fail(ado.GetMessage());

    // With destinationGrid at 0, 52.12345678 is stored as 52.123457.
    const int decimals = s.destinationGrid != 0 ? 3 : 6;
    int last = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!run.keepGoing()) {
            ado.RollbackTransaction();
            return EBatchEnd::Aborted;
        }
        Row& row = rows[i];
        double h = 0.0;
        // Takes x before y and converts both in place; the height is needed only for the call.
        if (!run.ConvertPoint(row.x, row.y, h))
            return fail(QStringLiteral("Error during conversion: the point of record %1 cannot be converted between "
                                       "the two systems.")
                            .arg(i + 1));
        // The values must follow the placeholders of the UPDATE: first destination field, second,
        // then the key columns in the order of key.
        QVariantList values{RoundToDecimals(row.y, decimals), RoundToDecimals(row.x, decimals)};
        values += row.key;
        if (ado.ExecutePrepared(values) != 0)
            return fail(ado.GetMessage());
        // Counts finished rows: three rows report 33, 66 and 100.
        run.Progress(static_cast<int>((i + 1) * 100 / rows.size()), last);
    }
    // Only this makes the updates lasting; a failed commit goes through the rollback in fail.
    if (ado.CommitTransaction() != 0)
        return fail(ado.GetMessage());
    return EBatchEnd::Completed;
}

} // namespace databaseconversion
