#pragma once
// Echo return envelopes as CSV: every echo record of a raw data file's BIN twin becomes one line
// of chosen descriptive columns followed by the samples of a sample range. Pings are numbered
// from 1 in file order across all channels.
//
// Records are walked by their prefix's payload length, so a record of more samples than the
// export writes (3200 at most) or of one byte per sample keeps the next record in place.
#include <QString>
#include <QStringList>
#include <cstdint>

class CCfg;
class CRawDataFile;

class CEnvelopeExport {
public:
    static constexpr std::uint32_t kMaxSamples = 3200;

    // The column list as the user gave it ("Ping#,Channel,Time,Z-Value").
    QString fields = QStringLiteral("Ping#,Channel,Time,Z-Value");
    std::uint32_t pingMin = 1, pingMax = 0;
    std::uint32_t sampleMin = 1, sampleMax = 0;
    // Samples as one hexadecimal digit each (value / 4369), without separators.
    bool hexSamples = false;
    // Dates and times of the columns; without it those columns stay empty.
    CCfg* cfg = nullptr;

    // Counts the pings of a BIN file and its largest sample count; a record of more than 3200
    // samples ends the count of the file (logged). False when the file cannot be opened.
    static bool Scan(const QString& binPath, std::uint32_t& pings, std::uint32_t& largestSamples);

    // Brings the four range texts into the scanned totals: numbers or 0, 0 raised to 1, bounds
    // above the total lowered to it, a reversed pair swapped. The texts are rewritten.
    static void ApplyRanges(QString& pingMinText, QString& pingMaxText, QString& sampleMinText,
                            QString& sampleMaxText, std::uint32_t pingTotal, std::uint32_t largestSamples,
                            std::uint32_t& pingMin, std::uint32_t& pingMax, std::uint32_t& sampleMin,
                            std::uint32_t& sampleMax);

    // The CSV file of a raw data file in a folder: "<name>_Envelope.csv".
    static QString OutputPath(const QString& folder, const CRawDataFile& file);

    // Writes the CSV of one BIN file. The number of ping lines written, or -1 when the BIN file
    // cannot be read or the CSV file cannot be written completely (the reason in Error()).
    long ExportFile(const QString& binPath, const QString& csvPath);
    const QString& Error() const { return m_error; }

    // The header line (without line end); empty when the list is empty.
    QString HeaderLine() const;

private:
    QString m_error;
};
