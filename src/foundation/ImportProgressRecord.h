#pragma once
// The progress report of a long-running job for the "Import Progress" window. A worker fills a
// zeroed record on the C heap and posts it to the main window (code UM_IMPORT_PROGRESS), which
// passes it on to the progress window; whoever holds it last frees it with free().
#include <QString>
#include <cstdint>
#include <functional>

enum : unsigned { UM_IMPORT_PROGRESS = 1048 };

struct ImportProgressRecord {
    static constexpr int kTextLength = 260;
    static constexpr uint16_t kCompleted = 1;
    char16_t job[kTextLength + 1];     // the row's key, e.g. the file being processed
    char16_t action[kTextLength + 1];  // empty: the row keeps the action it shows
    uint16_t state;                    // kCompleted, else running
    uint16_t progress;                 // percent
};

// A zeroed record on the C heap with the texts (cut to 260 characters) and values; null when no
// memory is left.
ImportProgressRecord* NewImportProgressRecord(const QString& job, const QString& action, uint16_t state,
                                              uint16_t percent);

// Hands a record to the main window: true when it took it (and will free it). The program installs
// it once its main window can receive messages; empty (the default) drops every record.
using ImportProgressPoster = std::function<bool(ImportProgressRecord* record)>;
void SetImportProgressPoster(ImportProgressPoster poster);

// Posts a new record to the main window from any thread; false when there is no main window to
// take it (nothing is left allocated then).
bool PostImportProgress(const QString& job, const QString& action, uint16_t state, uint16_t percent);
