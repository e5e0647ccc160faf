#pragma once
// The one reading of the comma-separated fields of an NMEA 0183 sentence, shared by every reader
// of sentences (the acquisition parser, the input plug-in's parser, the device plug-ins that
// decode sentences themselves). The checksum "*hh" follows the last field; the fields are the
// text before it, so a '*' anywhere else is part of a field, which then reads as no value.
//
// A field is either empty (the value is not given), or the whole field is the value, or it does
// not read: "52x30.000", "5230.000 junk", "-5230.000" for a latitude, "1.2.3" are never read in
// part. What a field that does not read takes with it depends on the field: a position, time or
// fix quality (the fields that decide whether there is a fix), a depth or heading of a sentence
// that carries nothing else, garbles the sentence, which the parser refuses and counts; an
// auxiliary field (a station id such as "TSTR", a correction age, a DOP, the satellites, a height
// the fix does not need, a blank) is left unset and the rest of the sentence is kept.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nmeafield {

// The characters of the longest sentence: a message that quotes a whole line quotes this many.
constexpr int kSentenceMost = 82;

// Where the sentence of a line begins, when the line has the form of one: "$" or "!", an address
// of 3 to 10 letters and digits (talker and sentence, "GPGGA", "AIVDM", "INDPT"; a maker's own,
// "PSTI", "PTNTHTM"), then a comma. Control characters and bytes of no ASCII character before it
// (a byte-order mark, line noise) are passed over, as every reader drops them from a sentence;
// std::string_view::npos for any other line (text, bytes of a binary file, "$$$33@@", "$GP GGA,").
// Only such a line is a sentence: its checksum is tested and a damaged one counted; other lines
// are no sentence of the log at all.
std::size_t SentenceStart(std::string_view line);
inline bool IsSentence(std::string_view line)
{
    return SentenceStart(line) != std::string_view::npos;
}

// Whether the hexadecimal number after the last '*' of the sentence is the XOR of every
// character between the leading '$' or '!' and that '*'. A sentence without a checksum (no '*',
// or fewer than two characters after the last one) passes.
bool ChecksumMatches(const std::string& sentence);

// Whether a line read as raw, which every reader takes as clean (its control characters and bytes
// of no ASCII character dropped), is a sentence: in the form of one as it stands, or with a stray
// byte inside its address (line noise on a serial link) when the clean text is in that form and
// carries a checksum that matches it. Bytes of a binary file that only their dropping makes look
// like a sentence are no sentence.
bool IsSentenceRead(std::string_view raw, const std::string& clean);

// The comma-separated fields of a sentence, the checksum (from the last '*' on) left out.
std::vector<std::string> Fields(const std::string& sentence);

// The field as read (the checksum is no part of any field: see Fields).
std::string_view Value(const std::string& field);

// The one-letter content of a field (0 when the field is empty or longer).
char Letter(const std::string& field);

// A decimal number that is the whole field (digits with at most one point, a sign where allowed,
// no exponent, no blanks); false for an empty or any other field, out left alone.
bool WholeNumber(const std::string& field, double& out, bool signAllowed = true);

// The fields of one sentence as read. Each reader gives true with the value when the field holds
// it whole, and false when the field is empty (not given) or holds anything else; the latter also
// marks the sentence garbled, with the first such field named in Reason().
class Reading {
public:
    // A number with a point (depths, headings, speeds, DOPs); a sign only when asked, for the
    // fields that carry one (heights, geoid separation, offsets, roll and pitch).
    bool Number(const std::string& field, double& out, const char* what, bool signAllowed = false);
    // A whole number of decimal digits (fix quality, day, year; a sign only when asked).
    bool Integer(const std::string& field, long& out, const char* what, bool signAllowed = false);
    // An auxiliary field: true with the value when the field holds it whole; false, and the
    // sentence kept, when it is empty or holds anything else (the field is left unset).
    bool Auxiliary(const std::string& field, double& out, const char* what, bool signAllowed = false);
    bool AuxiliaryInteger(const std::string& field, long& out, const char* what, bool signAllowed = false);
    // hhmmss or hhmmss.sss as seconds of the day.
    bool TimeOfDay(const std::string& field, double& seconds);
    // The time field as the receiver gave it (hhmmss.sss as one number), for the utcTime of a fix.
    bool TimeNumber(const std::string& field, double& out);
    // A ddmmyy date.
    bool Date(const std::string& field, int& day, int& month, int& year);
    // A position: ddmm.mmm latitude and dddmm.mmm longitude, each with its hemisphere letter
    // (N or S, E or W, in capitals as every sentence writes them). False when all four fields are
    // empty (no position given; garbled only when the sentence claims a fix), and false when any
    // of them does not read (garbled only when the sentence claims a fix: one that claims none
    // may hold the receiver's placeholder, "8960.0000"); a position of exactly 0 N 0 E is no fix
    // either (receivers without one send it), though not garbled.
    bool Position(const std::string& latitude, const std::string& northSouth, const std::string& longitude,
                  const std::string& eastWest, bool fixClaimed, double& lat, double& lon);

    // Whether the sentence's checksum matches (ChecksumMatches); one that does not garbles the
    // sentence: 'checksum "*48" is not the sum of the sentence, *47', counted "with a wrong
    // checksum". Every reader of sentences refuses and counts such a sentence as any other.
    bool Checksum(const std::string& sentence);

    // Marks the sentence garbled (for a rule a reader checks itself); the first reason is kept.
    // The field's name, what it holds (quoted as TextSample shows it: a field may hold anything)
    // and the rule it breaks: "latitude", "52x30.000", "is no
    // ddmm.mmm of at most 90 degrees".
    void Garble(const char* what, std::string_view value, const char* rule);
    void Garble(std::string reason, std::string counted);
    bool Garbled() const { return !reason.empty(); }
    // 'latitude "52x30.000" is no ddmm.mmm of at most 90 degrees'.
    const std::string& Reason() const { return reason; }
    // The same without the value, to count sentences by reason: "with a latitude that is no
    // ddmm.mmm of at most 90 degrees".
    const std::string& Kind() const { return kind; }
    void Clear()
    {
        reason.clear();
        kind.clear();
    }

private:
    std::string reason;
    std::string kind;
};

} // namespace nmeafield
