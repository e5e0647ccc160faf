#pragma once
// The settings of one batch conversion run, the reading of coordinate texts and delimited lines,
// and what a conversion thread is given to report to the wizard's conversion page.
//
// Ids are geo.db ids, 0 meaning none. X is the longitude or easting, Y the latitude or northing;
// field 1 of a database pair is the latitude or northing, field 2 the longitude or easting.
#include "PositionDesk/BatchText.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class CPositionDeskApp;

struct SWzdSettings {
    enum Kind { TextFile = 0, ShapeFile = 1, Database = 2 };

    std::int32_t sourceGrid = 0;
    std::int32_t destinationGrid = 0;
    std::int32_t sourceDatum = 0;
    std::int32_t destinationDatum = 0;
    std::int32_t kind = TextFile;
    std::int32_t format = 0;            // coordinate text format 0-4
    std::int32_t separatorChoice = 0;   // 0 autodetect, 1 ",", 2 ";", 3 "|", 4 " ", 5 TAB
    std::int32_t headers = 0;
    QString sourcePath;
    QString destinationPath;
    QString connection;
    QString detectedSeparator;
    // Autodetect found TABs that align the columns: the lines are split at runs of TABs (and
    // written with a TAB between their fields).
    bool detectedTabRuns = false;
    // What the field page tells of the split Autodetect took (TABs read as aligning the columns);
    // empty when there is nothing to tell.
    QString splitNote;
    QString table;
    std::int32_t xColumn = 1;
    std::int32_t yColumn = 2;
    std::int32_t altitudeColumn = 3;    // 0: none
    QString sourceField1, sourceField2;
    QString destinationField1, destinationField2;

    // Choice 0 gives the detected separator, 1-5 their character: the one written between fields.
    QString GetSeparator() const;
    // The separator the lines are split at: runs of TABs (fieldseparator::kTabRuns) where
    // Autodetect found TABs that align the columns, else GetSeparator().
    QString GetSplit() const;
    // Signed decimal degrees of a latitude or longitude text in the settings' format.
    double ParseCoordinate(const QString& text, bool* ok = nullptr) const;
};


// How a run ended.
enum class EBatchEnd { Completed, Aborted, Failed };

// What a conversion thread reads and reports through. The callbacks are called on the thread.
struct SBatchRun {
    const SWzdSettings& settings;
    CPositionDeskApp& app;
    std::function<bool()> keepGoing;                    // the continue flag, read under the page's lock
    std::function<void(int)> progress;                  // whole percent, only when it changed
    std::function<void(const QString&)> status;
    std::function<void(const QString&)> error;          // a message for the user

    // Converts one point with the systems loaded by PrepareBatchRun; false when it cannot.
    bool ConvertPoint(double& x, double& y, double& height) const;
    void Progress(int percent, int& last) const;
};

// Loads both systems of the settings into the engine on the calling thread, so that the thread
// converts with them and never reaches geo.db or shows a message. False, with the engine's
// message shown, when a side has no system or geo.db lacks one.
bool PrepareBatchRun(CPositionDeskApp& app, const SWzdSettings& settings);

namespace batchtexts {
inline constexpr const char* kCompleted = "Conversion completed. Press 'Finish' to continue.";
inline constexpr const char* kAborted = "Conversion aborted. Press 'Finish' to restart.";
inline constexpr const char* kFailed = "Conversion failed. Press 'Finish' to restart.";
} // namespace batchtexts
