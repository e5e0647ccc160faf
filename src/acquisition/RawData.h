#pragma once
// One time-stamped measurement or event from one device. Records are made with new by the
// plug-ins, the NMEA parser, the importers and the host; they travel to the main window as
// UM_RAW_DATA messages and are owned by whoever receives them. This library is shared by the
// host and every plug-in, so a record made in a plug-in is deleted safely by the host.
#include <cstddef>
#include <new>
#include <string>

#include "platform/WinTypes.h"

class QObject;
namespace bvraw {
class CLineText;
}

// Record type codes (codes 14 and 17 are unused).
enum : WORD {
    RAWDATA_DEPTH = 1,
    RAWDATA_POSITION = 2,
    RAWDATA_HEADING = 3,
    RAWDATA_SPEED = 4,
    RAWDATA_TIDE = 5,
    RAWDATA_MOTION = 6,
    RAWDATA_GPS = 7,
    RAWDATA_DOP = 8,
    RAWDATA_TRACE = 9,
    RAWDATA_BOTTOM = 10,
    RAWDATA_HEARTBEAT = 11,
    RAWDATA_ANNOTATION = 12,
    RAWDATA_DREDGING = 13,
    RAWDATA_AIS = 15,
    RAWDATA_BIN = 16,
    RAWDATA_SOUND = 18,
    RAWDATA_TIMESYNC = 19,
};

// The message code (first parameter of a WM_USER message) that carries a record.
constexpr WPARAM UM_RAW_DATA = 1074;

// Bit of CRawData::word that marks a record for deletion from its raw data file.
constexpr DWORD RAWDATA_WORD_DELETED = 0x10000000;

class CRawData {
public:
    CRawData();
    virtual ~CRawData();

    // Records are made in the CRecordArena open on the thread, if any, else on the heap; either
    // kind is deleted the usual way, on any thread.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    // A new heap copy of the same class, or null when memory runs out (always null here).
    // The copy keeps the device number but not the deletion mark, and belongs to no tree.
    virtual CRawData* Clone() const;

    // True when both records have the same type, flags, time, latency, payload and device word
    // (the deletion mark is not compared). Tree links are not compared.
    bool Equals(const CRawData& other) const;

    // The record's line of a RAW file, without line end: the tag, the base fields and the
    // payload. False (and the line left empty) for the kinds that have no RAW line.
    bool FormatRawLine(std::string& line) const;
    // The same line appended to the text; false (and the text unchanged) for the kinds that have
    // no RAW line.
    bool AppendRawLine(std::string& text) const;

    // The three-letter RAW tag of a type code, or null when the type has no RAW line.
    static const char* RawTag(WORD type);

    // The device number carried in the low byte of word.
    int GetDevice() const { return static_cast<int>(word & 0xFF); }

    WORD type = 0;
    WORD flags = 0;              // validity bits of the payload, by type
    DWORD word = 0;              // device number in the low byte; RAWDATA_WORD_DELETED
    double time = 0.0;           // UTC seconds since 1970, millisecond resolution
    double latency = 0.0;        // seconds added to time
    CRawData* left = nullptr;    // links of the time tree of a raw data file; not owned
    CRawData* right = nullptr;

protected:
    explicit CRawData(WORD type);
    // Copies the base fields for Clone: the deletion mark and the tree links are dropped.
    CRawData(const CRawData& other);
    CRawData& operator=(const CRawData&) = delete;
};

// Stamps a record made by the host (time, latency, word, flags) and posts it to a window as
// UM_RAW_DATA; the window then owns it. Nothing is posted, and the record stays with the
// caller, when the record is null, its type code is 0 or the window is null; false then.
bool PostRawData(QObject* window, CRawData* record, double time, double latency, DWORD word, WORD flags);
