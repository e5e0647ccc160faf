/*
 * Holds what the raw data records have in common: their memory from the record arena, the copying
 * and comparing of the header, the text line of a record and its posting to a window. Comparing
 * and writing choose the derived class by the type field and cast without a check, so type must
 * agree with the object's real class. A new type with a payload needs a case in Equals, and to be
 * written as text also one in RawTag and AppendRawLine.
 */
#include "acquisition/RawData.h"

#include "acquisition/RawDataAis.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataDredging.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataText.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTimeSync.h"
#include "acquisition/RawDataTrace.h"
#include "acquisition/RecordArena.h"
#include "platform/WindowMessage.h"

void* CRawData::operator new(std::size_t size)
{
    return CRecordArena::Allocate(size);
}

// An exception that leaves a noexcept function ends the program, so the arena's bad_alloc is
// turned into the null that callers of the nothrow form expect.
void* CRawData::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return CRecordArena::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CRawData::operator delete(void* p, std::size_t size) noexcept
{
    CRecordArena::Free(p, size);
}

// The language calls this form when a constructor throws after the nothrow new. It is given no
// size, so 0 is passed on.
void CRawData::operator delete(void* p, const std::nothrow_t&) noexcept
{
    CRecordArena::Free(p, 0);
}

CRawData::CRawData() = default;

CRawData::CRawData(WORD type_) : type(type_) {}

// The deleted mark is taken out of word, so a copy of a deleted record starts as one that is not
// deleted; the other bits of word are kept.
CRawData::CRawData(const CRawData& other)
    : type(other.type),
      flags(other.flags),
      word(other.word & ~RAWDATA_WORD_DELETED),
      time(other.time),
      latency(other.latency)
{
}

CRawData::~CRawData() = default;

// This version makes no copy, so a caller that ends up here gets null and has to allow for it.
CRawData* CRawData::Clone() const
{
    return nullptr;
}

namespace {

// Valid only once both records are known to have the type that belongs to T; Equals compares the
// types before it comes here.
template <class T>
bool SamePayload(const CRawData& a, const CRawData& b)
{
    return static_cast<const T&>(a).PayloadEquals(static_cast<const T&>(b));
}

} // namespace

bool CRawData::Equals(const CRawData& o) const
{
    // The deleted mark is masked on both sides, so a record and its copy stay equal when one of
    // them is deleted. Time and latency must match exactly, with no tolerance.
    if (type != o.type || flags != o.flags || time != o.time || latency != o.latency
        || (word & ~RAWDATA_WORD_DELETED) != (o.word & ~RAWDATA_WORD_DELETED))
        return false;
    switch (type) {
    case RAWDATA_DEPTH: return SamePayload<CRawDataDepth>(*this, o);
    case RAWDATA_POSITION: return SamePayload<CRawDataPosition>(*this, o);
    case RAWDATA_HEADING: return SamePayload<CRawDataHeading>(*this, o);
    case RAWDATA_SPEED: return SamePayload<CRawDataSpeed>(*this, o);
    case RAWDATA_TIDE: return SamePayload<CRawDataTide>(*this, o);
    case RAWDATA_MOTION: return SamePayload<CRawDataMotion>(*this, o);
    case RAWDATA_GPS: return SamePayload<CRawDataGps>(*this, o);
    case RAWDATA_DOP: return SamePayload<CRawDataDop>(*this, o);
    case RAWDATA_TRACE: return SamePayload<CRawDataTrace>(*this, o);
    case RAWDATA_BOTTOM: return SamePayload<CRawDataBottom>(*this, o);
    case RAWDATA_ANNOTATION: return SamePayload<CRawDataAnnotation>(*this, o);
    case RAWDATA_DREDGING: return SamePayload<CRawDataDredging>(*this, o);
    case RAWDATA_AIS: return SamePayload<CRawDataAis>(*this, o);
    case RAWDATA_BIN: return SamePayload<CRawDataBin>(*this, o);
    case RAWDATA_SOUND: return SamePayload<CRawDataSound>(*this, o);
    case RAWDATA_TIMESYNC: return SamePayload<CRawDataTimeSync>(*this, o);
    default: return true;   // heartbeat and the base carry no payload
    }
}

// Null means that the type has no text line. Dredging, AIS and bin records are such types,
// although Equals compares their payload. A tag has to be three characters long, because
// AppendRawLine writes exactly three.
const char* CRawData::RawTag(WORD type)
{
    switch (type) {
    case RAWDATA_DEPTH: return "DPT";
    case RAWDATA_POSITION: return "POS";
    case RAWDATA_HEADING: return "HDG";
    case RAWDATA_SPEED: return "SPD";
    case RAWDATA_TIDE: return "TID";
    case RAWDATA_MOTION: return "MOT";
    case RAWDATA_GPS: return "GPS";
    case RAWDATA_DOP: return "DOP";
    case RAWDATA_TRACE: return "TRC";
    case RAWDATA_BOTTOM: return "BTM";
    case RAWDATA_ANNOTATION: return "ANN";
    case RAWDATA_SOUND: return "SVS";
    case RAWDATA_TIMESYNC: return "SYN";
    default: return nullptr;
    }
}

bool CRawData::FormatRawLine(std::string& line) const
{
    // The old text goes first, so line is empty when the type has no tag and false comes back.
    line.clear();
    return AppendRawLine(line);
}

bool CRawData::AppendRawLine(std::string& text) const
{
    // The tag is looked up before anything is written, so on false the text is as the caller left
    // it. On true the record is added behind what is already there, which lets a caller gather
    // several records in one string.
    const char* tag = RawTag(type);
    if (!tag)
        return false;
    bvraw::CLineText line(text);
    line.Append(tag, 3);
    bvraw::AppendHex8(line, flags);
    // Here word goes out whole, with the deleted mark that copying and comparing leave out.
    bvraw::AppendHex8(line, word);
    bvraw::AppendFixed(line, time, 3);
    bvraw::AppendFixed(line, latency, 3);
    switch (type) {
    case RAWDATA_DEPTH: static_cast<const CRawDataDepth*>(this)->AppendPayload(line); break;
    case RAWDATA_POSITION: static_cast<const CRawDataPosition*>(this)->AppendPayload(line); break;
    case RAWDATA_HEADING: static_cast<const CRawDataHeading*>(this)->AppendPayload(line); break;
    case RAWDATA_SPEED: static_cast<const CRawDataSpeed*>(this)->AppendPayload(line); break;
    case RAWDATA_TIDE: static_cast<const CRawDataTide*>(this)->AppendPayload(line); break;
    case RAWDATA_MOTION: static_cast<const CRawDataMotion*>(this)->AppendPayload(line); break;
    case RAWDATA_GPS: static_cast<const CRawDataGps*>(this)->AppendPayload(line); break;
    case RAWDATA_DOP: static_cast<const CRawDataDop*>(this)->AppendPayload(line); break;
    case RAWDATA_TRACE: static_cast<const CRawDataTrace*>(this)->AppendPayload(line); break;
    case RAWDATA_BOTTOM: static_cast<const CRawDataBottom*>(this)->AppendPayload(line); break;
    case RAWDATA_ANNOTATION: static_cast<const CRawDataAnnotation*>(this)->AppendPayload(line); break;
    case RAWDATA_SOUND: static_cast<const CRawDataSound*>(this)->AppendPayload(line); break;
    case RAWDATA_TIMESYNC: static_cast<const CRawDataTimeSync*>(this)->AppendPayload(line); break;
    // Each type with a tag has a case above. A new tag without one would end up here and give a
    // line with the header alone, still reported as true.
    default: break;
    }
    return true;
}

bool PostRawData(QObject* window, CRawData* record, double time, double latency, DWORD word, WORD flags)
{
    if (!window || !record || record->type == 0)
        return false;
    // The header is filled in before the post, since the receiver may take up the record as soon
    // as the message is queued. Nothing here may touch the record after that.
    record->time = time;
    record->latency = latency;
    record->word = word;
    record->flags = flags;
    // The message carries only the address, so the record has to live until the receiver has
    // handled it; one on the caller's stack would be gone by then.
    return PostWindowMessage(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record));
}
