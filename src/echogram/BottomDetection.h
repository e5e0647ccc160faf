#pragma once
// Automatic bottom picking: re-picks the depths of one sounder channel of a raw data file from the
// echo samples of its BIN file. For every ping the first sharp rise of the amplitude inside a
// depth window below the transducer is taken as the bottom.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SurveySettings.h"

class CEchoGramColumn;
class CRawDataFile;


class CBottomDetection {
public:
    CBottomDetection() = default;
    virtual ~CBottomDetection();
    CBottomDetection(const CBottomDetection&) = delete;
    CBottomDetection& operator=(const CBottomDetection&) = delete;

    void Configure(const CBottomDetectionSettings& settings) { m_settings = settings; }
    const CBottomDetectionSettings& Settings() const { return m_settings; }
    // The unit the search window is given in (9001 metre, else foot); 9001 unless set.
    void SetVerticalUnit(int unit) { m_verticalUnit = unit; }

    // Replaces the depths of the channel by those found in the pings of the file's BIN file, then
    // sorts the file by time and, with smoothing, median-filters the channel's depths. False, the
    // file unchanged, when the file is null or no ping of the channel could be read.
    bool Run(CRawDataFile* file);

    // The depth below the transducer of the bottom of one ping, or a negative value when the
    // window holds no rise at or above the threshold. The samples span the column's sampled window,
    // offset to range (both below the transducer, in the project's unit). A ping without a window
    // (an end at or above its start) or samples has none.
    static double FindBottom(const CEchoGramColumn& column, const CBottomDetectionSettings& settings);

    // Clears the channel's depth in every depth record and deletes the records left with no depth.
    static void RemoveChannelDepths(CRawDataFile& file, int channel);

private:
    // The pings of the chosen channel; false when the BIN file cannot be opened.
    bool LoadColumns(const CRawDataFile& file);
    // Adds a depth record per ping with a bottom; returns how many.
    int Detect(CRawDataFile& file);

    CBottomDetectionSettings m_settings;
    int m_verticalUnit = 9001;
    std::vector<std::unique_ptr<CEchoGramColumn>> m_columns;
};
