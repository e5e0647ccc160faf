#pragma once
// Batch conversion of two coordinate columns of a database table into two other columns of the
// same rows, and the look-ups of the wizard's table page and preview.
//
// All updates of a run are made inside one transaction: a cancelled or failed run rolls back and
// leaves the table as it was. Rows whose source values are NULL are left as they are. Table and
// column names are quoted, values are bound.
#include "PositionDesk/WzdSettings.h"
#include <QStringList>
#include <vector>

namespace databaseconversion {

// The connection string of a SQLite database file.
QString SQLiteConnection(const QString& path);

EBatchEnd Run(const SBatchRun& run);

// The tables of a data source; false (with the wrapper's message) when it cannot be reached.
bool ListTables(const QString& connection, QStringList& tables, QString* message = nullptr);
// The columns of one table.
bool ListColumns(const QString& connection, const QString& table, QStringList& columns, QString* message = nullptr);

// Up to 'limit' pairs (source field 1, source field 2) in reading order; false with the message
// on a failure.
bool ReadPreview(const SWzdSettings& settings, std::vector<std::pair<double, double>>& rows, QString& message,
                 int limit = 25);

} // namespace databaseconversion
