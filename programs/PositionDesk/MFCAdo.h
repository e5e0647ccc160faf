#pragma once
// The calculator's database wrapper: one connection and one record set over Qt SQL, opened with a
// connection string and SQL text, read field by field as doubles or texts. Every operation leaves
// a message text that the callers show after a failure; texts that carry the connection string
// show it with its password masked.
//
// Connection strings: "Provider=SQLite;Data Source=<file>;" opens an existing SQLite file (it is
// never created); a Microsoft Access (Jet) string is refused, Access files cannot be opened on
// this system; anything else goes to the ODBC driver manager as it is ("DSN=points;UID=...").
//
// A wrapper belongs to the thread that made it (each thread makes its own).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

class CMFCAdo {
public:
    CMFCAdo();
    virtual ~CMFCAdo();
    CMFCAdo(const CMFCAdo&) = delete;
    CMFCAdo& operator=(const CMFCAdo&) = delete;

    // Schema numbers: tables (field "TABLE_NAME", "TABLE_TYPE") and columns ("TABLE_NAME",
    // "COLUMN_NAME").
    static constexpr int kSchemaTables = 20;
    static constexpr int kSchemaColumns = 4;

    int Initialize();                              // 0 / -1
    int Connect(const QString& connection);        // 0 / -1
    int OpenSchema(int schema);                    // 1 rows, 0 empty, -1
    int OpenRecordset(const QString& sql);         // 1 rows, 0 empty, -1
    int MoveNext();                                // 1 record, 0 end, -1
    QVariant GetFieldValue(const QString& name);   // invalid when missing
    bool GetFieldDouble(const QString& name, double& out);
    bool GetFieldString(const QString& name, QString& out);
    bool IsFieldNull(const QString& name);
    void CloseRecordset();
    void Disconnect();
    void Shutdown();

    // Updates through a statement prepared once with bound values; 0 / -1.
    int PrepareStatement(const QString& sql);
    int ExecutePrepared(const QVariantList& values);
    // One transaction around the updates; 0 / -1.
    int BeginTransaction();
    int CommitTransaction();
    void RollbackTransaction();

    // The primary key columns of a table; for a SQLite file without one, "rowid".
    QStringList RowKey(const QString& table);

    const QString& GetMessage() const { return m_message; }

    // Identifier in double quotes, quotes inside doubled.
    static QString QuoteIdentifier(const QString& name);
    // The connection string with the values of PWD= and Password= replaced by "****".
    static QString MaskConnectionString(const QString& connection);

private:
    void ReportError(const QString& what, const QString& extra, const QString& error, const QString& description);
    bool Guard(const QString& what, bool needRecordset, const QString& notRecordset);

    QString m_message;
    QString m_connectionName;
    bool m_initialized = false;
    bool m_connected = false;
    bool m_recordsetOpen = false;
    bool m_sqlite = false;
    struct SState;
    std::unique_ptr<SState> m_state;
};
