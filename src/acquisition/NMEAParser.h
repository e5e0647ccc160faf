#pragma once
// NMEA 0183 sentences to measurement records. The host's importers parse recorded sentences
// into a list or straight into a raw data file; device plug-ins parse live sentences and post
// the records to the host window (ParseAndPost, compiled into the plug-in framework).
//
// Live use passes the receive time with every sentence. File use passes 0: the parser then
// takes times from the sentences themselves on the date set by the caller or, without one, on
// the date the log's RMC and ZDA sentences carry, and from the "Time," lines of a logger.
// Only a line in the form of a sentence is one (nmeafield::IsSentence); other lines are passed
// over uncounted. A sentence that fails its checksum is refused and counted. An empty field is a value not given;
// a sentence with a field that holds anything but its whole value is refused and counted.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/NmeaFields.h"
#include "acquisition/RawData.h"

class CRawDataFile;
struct HWND__;

// Sentence mask bits; a successful parse returns the bit of the kind it decoded.
enum : std::uint32_t {
    NMEA_GGA = 0x1,
    NMEA_RMC = 0x4,
    NMEA_VTG = 0x8,
    NMEA_GSA = 0x10,
    NMEA_ZDA = 0x40,
    NMEA_GGK = 0x100,
    NMEA_DBK = 0x1000,
    NMEA_DBS = 0x2000,
    NMEA_DBT = 0x4000,
    NMEA_DPT = 0x8000,
    NMEA_HDG = 0x100000,
    NMEA_HDM = 0x200000,
    NMEA_HDT = 0x400000,
    NMEA_XDR = 0x2000000,
};

class CNMEAParser {
public:
    CNMEAParser();
    virtual ~CNMEAParser();

    CNMEAParser(const CNMEAParser&) = delete;
    CNMEAParser& operator=(const CNMEAParser&) = delete;

    // The date sentence times are counted from. A date set here is kept; without one the
    // parser follows the dates of RMC and ZDA sentences.
    void SetDate(int day, int month, int year);
    void SetSentenceMask(std::uint32_t mask) { sentenceMask = mask; }
    void SetTalkerFilter(const QString& talkers) { talkerFilter = talkers; }
    void SetDeviceId(int number) { deviceId = number; }
    void SetWindow(HWND__* target) { window = target; }
    void SetLatency(double seconds) { latency = seconds; }

    // Parses one sentence and appends the records made to the list (the caller owns them).
    // time: UTC seconds since 1970, or 0 to take times from the sentences. Returns the mask bit
    // of the kind decoded, or -1 when the sentence was refused or not decoded; a trace record
    // may have been appended even then.
    int Parse(const char* sentence, std::vector<CRawData*>& records, double time);

    // Parses and appends every record made to the file, which takes them. -1 when the sentence
    // or the file is missing, else 0.
    int ParseToFile(const char* sentence, CRawDataFile* file, double time);

    // Plug-in build: parses and posts the records of a decoded sentence to the window, stamped
    // with the device number; records that cannot be posted are deleted. 0 when decoded, else -1.
    int ParseAndPost(const char* sentence, double time);

    // Seconds since 1970 of 00:00 UTC of a date, or -1 for a date before 1970 or not valid.
    static double DateSeconds(int day, int month, int year);

    int day = 0;
    int year = 0;
    int month = 0;
    int depthSinceFix = 1;
    double sentenceTime = 0.0;
    double timeLineTime = 0.0;
    double timeLineBase = 0.0;
    double latency = 0.0;
    double lastFixTime = 0.0;
    int deviceId = 0;
    HWND__* window = nullptr;
    std::uint32_t sentenceMask = 0xFFFFFFFFu;
    QString talkerFilter;
    std::string timeLine;
    bool dateFromCaller = false;   // SetDate was called: sentence dates do not replace it
    // Sentences refused because their checksum does not match, a field the parser reads is no
    // number, out of its range, or a fix without a position; the reason of the last one
    // ("latitude \"52x30.000\" is no ...").
    int refusedSentences = 0;
    // Lines parsed that have the form of a sentence (nmeafield::IsSentence), damaged ones among
    // them: a file of none is no log of sentences.
    int sentences = 0;
    std::string lastRefusal;
    std::string lastRefusalKind;   // the same without the value, to count by ("with a latitude that ...")
    // The address ("$INDPT") of the sentence just parsed, once its checksum matched (else empty),
    // and whether a decoder of the mask took it (false for a kind the parser does not read or the
    // mask leaves out): a file reader tells with them what a log holds that gave nothing.
    std::string lastAddress;
    bool lastTaken = false;

private:
    using Fields = std::vector<std::string>;
    bool DoGGA(const Fields& f, std::vector<CRawData*>& out);
    bool DoGGK(const Fields& f, std::vector<CRawData*>& out);
    bool DoRMC(const Fields& f, std::vector<CRawData*>& out);
    bool DoVTG(const Fields& f, std::vector<CRawData*>& out);
    bool DoGSA(const Fields& f, std::vector<CRawData*>& out);
    bool DoDBx(const Fields& f, std::vector<CRawData*>& out);
    bool DoDPT(const Fields& f, std::vector<CRawData*>& out);
    bool DoHeading(const Fields& f, std::vector<CRawData*>& out, bool magnetic);
    bool DoXDR(const Fields& f, std::vector<CRawData*>& out);
    bool DoZDA(const Fields& f, std::vector<CRawData*>& out);

    // Time rules when the caller gave no time.
    bool FixTimeRule(bool hasTime, double tod);
    bool LastFixRule();
    bool DepthRule();
    void EvaluateTimeLine();
    double DateBase() const;
    void LearnDate(int d, int m, int y);
    void Stamp(CRawData* record, WORD flags) const;
    void AddFixTail(bool hasHdop, double hdop, bool hasTime, double tod, std::vector<CRawData*>& out);

    nmeafield::Reading read;   // the fields of the sentence being parsed
};
