/*
 * Turns received VDM sentences into AIS records. HandleLine checks and splits a line and stores
 * its fragment; AssembleMessage joins the fragments of a complete message, and DecodeMessage reads
 * the fields from the joined payload by bit position. Post then stamps the record and hands it to
 * the sink or the window. The time stamps travel in members set by HandleLine, so a direct call of
 * DecodeMessage uses those of the last line. There is no locking, so calls must come from one
 * thread at a time.
 */
#include "VesselTraffic/AisDecoder.h"

#include <cstdlib>
#include <memory>

#include "acquisition/RawDataAis.h"
#include "foundation/FieldNumbers.h"
#include "platform/Messages.h"

namespace {

// Undoes the payload armouring, which skips eight codes: '0' to 'W' give 0 to 39 and '`' to 'w'
// give 40 to 63. For 'w', 119 - 48 = 71, less 8 is 63. The mask keeps any other character within
// six bits.
int SixBit(char c)
{
    int v = static_cast<unsigned char>(c) - 48;
    if (v > 40)
        v -= 8;
    return v & 0x3F;
}

// A fragment field (count, number, message id) read whole; empty is 0 (a message without an
// id), anything that is not a whole number up to 255 is 255, which no fragment may carry.
std::uint8_t FragmentField(const std::string& field)
{
    long value = 0;
    if (field.empty())
        return 0;
    if (!ReadFieldInteger(field, value, false) || value > 0xFF)
        return 0xFF;
    return static_cast<std::uint8_t>(value);
}

} // namespace

// Bits are numbered from 0, the highest bit of the first character. Bit 8 lies in character 1 (8 /
// 6) and is moved down by 5 - 2 = 3. More than 32 bits would push the first ones out of the
// result.
std::uint32_t CAisDecoder::Bits(const std::string& payload, int position, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int bit = position + i;
        const std::size_t index = static_cast<std::size_t>(bit / 6);
        int b = 0;
        if (index < payload.size())
            b = (SixBit(payload[index]) >> (5 - bit % 6)) & 1;
        value = (value << 1) | static_cast<std::uint32_t>(b);
    }
    return value;
}

std::int32_t CAisDecoder::SignedBits(const std::string& payload, int position, int width)
{
    const std::uint32_t raw = Bits(payload, position, width);
    const std::uint32_t sign = 1u << (width - 1);
    // Flipping the sign bit and subtracting it extends the sign: for width 4, raw 15 gives 7 - 8 =
    // -1 and raw 7 gives 15 - 8 = 7. The width must be at least 1.
    return static_cast<std::int32_t>(raw ^ sign) - static_cast<std::int32_t>(sign);
}

std::string CAisDecoder::Text(const std::string& payload, int position, int characters)
{
    std::string text;
    for (int i = 0; i < characters; ++i) {
        const int v = static_cast<int>(Bits(payload, position + 6 * i, 6));
        if (v == 0)
            break;   // "@" fills the unused positions: the text ends here
        // Codes 1 to 31 stand for 'A' onwards (1 + 64 = 65), while 32 to 63 already are their
        // ASCII characters.
        text += static_cast<char>(v < 32 ? v + 64 : v);
    }
    return text;
}

bool CAisDecoder::ChecksumPasses(const std::string& line)
{
    if (line.size() < 6)
        return false;
    // A sentence without a '*' at this place carries no checksum to test and is accepted.
    if (line[line.size() - 3] != '*')
        return true;
    const std::size_t star = line.rfind('*');
    unsigned char sum = 0;
    // The leading '!' and the '*' are left out of the sum: "!AB*03" passes, as 65 ^ 66 = 3.
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    char* end = nullptr;
    const std::string digits = line.substr(star + 1, 2);
    const long given = std::strtol(digits.c_str(), &end, 16);
    return end && *end == '\0' && given == sum;
}

void CAisDecoder::HandleLine(const std::string& raw, double now, double time, std::uint32_t received)
{
    m_time = time;
    m_received = received;
    // The line end must go first, because ChecksumPasses finds the '*' by counting from the end.
    std::string line = raw.substr(0, raw.find_first_of("\r\n"));
    if (checkCrc && !ChecksumPasses(line))
        return;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept so that later ones hold their index: "!AIVDM,1,1,,A,<payload>,0*hh"
    // has seven fields, with an empty id and the payload in field 5.
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() < 7 || fields[0].find("VDM") == std::string::npos)
        return;
    Fragment f;
    f.count = FragmentField(fields[1]);
    f.number = FragmentField(fields[2]);
    f.id = FragmentField(fields[3]);
    f.payload = fields[5];
    f.arrived = now;
    // The limits also guard AssembleMessage: number is an index into its ten slots, and its loop
    // visits ids 0 to 9 only.
    if (f.count < 1 || f.count > 9 || f.number < 1 || f.number > 9 || f.id > 9)
        return;
    // Leftovers of messages that never completed go before the new fragment can meet them.
    std::erase_if(m_fragments, [now](const Fragment& old) { return now - old.arrived > kFragmentLifetime || old.arrived > now; });
    // Fragments are only ever appended, so the first is the oldest.
    if (m_fragments.size() >= kMaxFragments)
        m_fragments.erase(m_fragments.begin());
    m_fragments.push_back(std::move(f));
    AssembleMessage();
}

void CAisDecoder::AssembleMessage()
{
    for (std::uint8_t id = 0; id <= 9; ++id) {
        // The slots point into m_fragments, so nothing may be added or removed until all ids are
        // done; used fragments are only marked, then erased at the end.
        Fragment* slot[10] = {};
        for (Fragment& f : m_fragments)
            if (f.id == id && !f.consumed)
                slot[f.number] = &f;   // the one appended last wins
        if (!slot[1])
            continue;
        const int count = slot[1]->count;
        bool complete = true;
        // Fragments may arrive in any order, but each must state the same count as the first: a
        // part 2 of 3 does not complete a message of 2.
        for (int n = 1; n <= count && complete; ++n)
            complete = slot[n] && slot[n]->count == count;
        if (!complete)
            continue;
        std::string payload;
        for (int n = 1; n <= count; ++n) {
            payload += slot[n]->payload;
            slot[n]->consumed = true;
        }
        DecodeMessage(payload);
    }
    std::erase_if(m_fragments, [](const Fragment& f) { return f.consumed; });
}

bool CAisDecoder::DecodeMessage(const std::string& p)
{
    // Seven characters are 42 bits, enough for the MMSI (bits 8 to 37) and the part number (38 and
    // 39). Fields beyond a short payload read as 0.
    if (p.size() < 7)
        return false;
    const auto mmsi = static_cast<std::int32_t>(Bits(p, 8, 30));
    if (mmsi == 0)
        return false;
    auto record = std::make_unique<CRawDataAis>();
    CRawDataAis& r = *record;
    r.mmsi = mmsi;
    auto position = [&](int lon, int lat) {
        // Positions come in 1/10000 minute, so a degree is 60 * 10000 units: 27000000 is 45
        // degrees.
        r.longitude = SignedBits(p, lon, 28) / 600000.0;
        r.latitude = SignedBits(p, lat, 27) / 600000.0;
    };
    auto dimensions = [&](int at) {
        r.toBow = Bits(p, at, 9);
        r.toStern = Bits(p, at + 9, 9);
        r.toPort = Bits(p, at + 18, 6);
        r.toStarboard = Bits(p, at + 24, 6);
    };
    auto text = [&](int at, int characters) { return QString::fromLatin1(Text(p, at, characters)); };
    // The first character holds the message type: 'B' is 66 - 48 = 18 and 'H' is 72 - 48 = 24.
    switch (p[0]) {
    case '1':
    case '2':
    case '3':
        r.flags = AIS_REPORT_POSITION_A;
        r.aisClass = 1;
        r.navStatus = static_cast<std::int32_t>(Bits(p, 38, 4));
        r.sog = Bits(p, 50, 10) / 10.0;
        position(61, 89);
        r.cog = Bits(p, 116, 12) / 10.0;
        break;
    case '4':
        r.flags = AIS_REPORT_BASE_STATION;
        r.aisClass = 0;
        position(79, 107);
        break;
    case '5':
        r.flags = AIS_REPORT_STATIC_VOYAGE;
        r.aisClass = 1;
        r.callSign = text(70, 7);
        r.shipName = text(112, 20);
        r.shipType = static_cast<std::int32_t>(Bits(p, 232, 8));
        dimensions(240);
        r.destination = text(302, 20);
        break;
    case 'B':
        r.flags = AIS_REPORT_POSITION_B;
        r.aisClass = 2;
        r.sog = Bits(p, 46, 10) / 10.0;
        position(57, 85);
        r.cog = Bits(p, 112, 12) / 10.0;
        break;
    // The two parts of type 24 are posted as separate records, told apart by their flags.
    case 'H': {
        const std::uint32_t part = Bits(p, 38, 2);
        r.aisClass = 2;
        if (part == 0) {
            r.flags = AIS_REPORT_STATIC_A;
            r.shipName = text(40, 20);
        } else if (part == 1) {
            r.flags = AIS_REPORT_STATIC_B;
            r.shipType = static_cast<std::int32_t>(Bits(p, 40, 8));
            r.callSign = text(90, 7);
            dimensions(132);
        } else {
            return false;
        }
        break;
    }
    default:
        return false;
    }
    // Ownership passes to Post; on the earlier returns the unique_ptr frees the record.
    Post(record.release());
    return true;
}

void CAisDecoder::Post(CRawDataAis* record)
{
    record->word = source;
    record->time = m_time;
    record->latency = latency;
    record->received = static_cast<std::int32_t>(m_received);
    if (sink) {
        sink(record);
        return;
    }
    // After a successful post the window's handler owns the record. Without a window, or when
    // posting fails, nobody else will free it.
    if (!window || !PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
        delete record;
}
