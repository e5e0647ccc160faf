#pragma once
// The NMEA 0183 input plug-in's sentence parser: one sentence in, its records posted to the
// host window at once (or handed to a sink). It has its own sentence set beside the shared
// parser: GLL, GMP, "$PRDID" attitude and the "$PASHR" forms, no ZDA time sync. Every sentence
// that passes its checksum is posted as a trace record as well. Fields are read the one way every
// NMEA reader reads them (acquisition/NmeaFields.h): an empty field is a value not given; a
// position, time or fix quality that does not read refuses the sentence, which is counted; an
// auxiliary field that does not read is left out and the fix kept.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/NmeaFields.h"
#include "platform/Messages.h"

class CRawData;

// Mask bits of the sentence table.
enum : std::uint32_t {
    NMEAIN_GGA = 0x1,
    NMEAIN_GLL = 0x2,
    NMEAIN_RMC = 0x4,
    NMEAIN_VTG_COURSE = 0x8,
    NMEAIN_GSA = 0x10,
    NMEAIN_GSV = 0x20,
    NMEAIN_ZDA = 0x40,
    NMEAIN_GMP = 0x80,
    NMEAIN_GGK = 0x100,
    NMEAIN_PASHR_POS = 0x200,
    NMEAIN_DBK = 0x1000,
    NMEAIN_DBS = 0x2000,
    NMEAIN_DBT = 0x4000,
    NMEAIN_DPT = 0x8000,
    NMEAIN_HDG = 0x100000,
    NMEAIN_HDM = 0x200000,
    NMEAIN_HDT = 0x400000,
    NMEAIN_VTG_SPEED = 0x1000000,
    NMEAIN_XDR = 0x2000000,
    NMEAIN_RDI = 0x4000000,
    NMEAIN_SHR = 0x8000000,
};

class CNmeaSentenceParser {
public:
    // Parses one sentence received at 'time' (seconds since 1970 UTC, latency included).
    void ParseSentence(double time, const char* text);

    double time = 0.0;
    double latency = 0.0;
    std::uint32_t source = 0;
    HWND window = nullptr;
    std::uint32_t sentenceMask = 0xFFFFFFFFu;
    // When set, records go here instead of the window (the receiver owns them).
    std::function<void(CRawData*)> sink;
    // Sentences refused because their checksum does not match, a field the parser reads is no
    // number, out of its range, or a fix without a position; the reason of the last one.
    int refusedSentences = 0;
    std::string lastRefusal;

private:
    using Fields = std::vector<std::string>;
    void Post(CRawData* record, std::uint16_t flags);
    bool DoGGA(const Fields& f);
    bool DoGLL(const Fields& f);
    bool DoGMP(const Fields& f);
    bool DoRMC(const Fields& f);
    bool DoVTG(const Fields& f);
    bool DoGSA(const Fields& f);
    bool DoDBx(const Fields& f);
    bool DoDPT(const Fields& f);
    bool DoHeading(const Fields& f, bool magnetic);
    bool DoXDR(const Fields& f);
    bool DoGGK(const Fields& f);
    bool DoRDI(const Fields& f);
    bool DoPashrPos(const Fields& f);
    bool DoPashr(const Fields& f);

    nmeafield::Reading read;   // the fields of the sentence being parsed
};
