/*
 * Parses a file of length-prefixed records in which the first record describes the fields of those
 * after it. Opening a file or a memory block checks that first record's leader and directory and
 * turns each field description into a list of typed subfields, kept by tag. ReadRecord then loads
 * one record at a time, cuts it into fields through its directory and ties each field to its
 * description; Split and the value functions decode the bytes on demand. Fields point into the
 * reader's descriptions and values into the record's buffer, so the reader must stay open, and the
 * record unchanged, while they are used. The first fault stops further reading until the reader is
 * closed or opened again.
 */
#include "map/readers/Iso8211.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kUnitTerminator = 0x1f;
constexpr std::uint8_t kFieldTerminator = 0x1e;
constexpr std::size_t kLeaderSize = 24;

// A decimal number of exactly 'count' digits (spaces before it allowed); -1 when malformed.
long Iso8211Digits(const std::uint8_t* p, std::size_t count)
{
    // Spaces count only before the first digit: "  12" gives 12, while "1 2" and an all-blank text
    // give -1. Callers pass at most 9 digits, so the value fits even a 32-bit long.
    long value = 0;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (p[i] == ' ' && !any)
            continue;
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
        any = true;
    }
    return any ? value : -1;
}

// Expands a format control text such as "(b12,2b24,A(3),3(A,I))" into one format per subfield.
bool Iso8211ExpandFormats(std::string_view text, std::vector<std::string>& out, int depth = 0)
{
    // Each nested group is one more call, so this bounds the recursion that a text full of opening
    // parentheses could cause.
    if (depth > 8)
        return false;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' '))
            ++i;
        if (i >= text.size())
            break;
        long repeat = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            repeat = repeat * 10 + (text[i] - '0');
            if (repeat > 10000)
                return false;
            ++i;
        }
        if (repeat == 0)
            repeat = 1;
        if (i >= text.size())
            return false;
        std::vector<std::string> items;
        if (text[i] == '(') {
            // Finds the parenthesis that closes this group by counting levels, so that inner
            // groups stay whole and are expanded by the recursive call. A group left open is an
            // error.
            int level = 0;
            std::size_t j = i;
            for (; j < text.size(); ++j) {
                if (text[j] == '(')
                    ++level;
                else if (text[j] == ')' && --level == 0)
                    break;
            }
            if (j >= text.size())
                return false;
            if (!Iso8211ExpandFormats(text.substr(i + 1, j - i - 1), items, depth + 1))
                return false;
            i = j + 1;
        } else {
            // A comma ends the item unless it stands inside parentheses. An unclosed "A(3" runs to
            // the end of the text and is turned down later by Iso8211ParseFormat, which wants a
            // closing parenthesis.
            std::size_t j = i;
            while (j < text.size() && text[j] != ',') {
                if (text[j] == '(') {
                    while (j < text.size() && text[j] != ')')
                        ++j;
                }
                if (j < text.size())
                    ++j;
            }
            items.emplace_back(text.substr(i, j - i));
            i = j;
        }
        // Nested counts multiply, so the total is tested after every copy. An inner list holds at
        // most 10000 entries when it comes back, which also bounds what a single copy can add.
        for (long r = 0; r < repeat; ++r) {
            out.insert(out.end(), items.begin(), items.end());
            if (out.size() > 10000)
                return false;
        }
    }
    return true;
}

// Reads one format item ("A", "A(3)", "I(5)", "B(40)", "b14", "b24") into the subfield definition.
bool Iso8211ParseFormat(const std::string& item, CIso8211SubfieldDefn& defn)
{
    if (item.empty())
        return false;
    const char c = item[0];
    defn.type = c;
    defn.width = 0;
    if (c == 'b') {
        // The first digit is the kind of number and the second its width in bytes: b14 is an
        // unsigned number of 4 bytes, b24 a signed one. Widths other than 1, 2, 4 and 8 are
        // refused, and kinds 3 to 5 accept only 4 and 8, which FloatValue relies on.
        if (item.size() != 3 || item[1] < '1' || item[1] > '5' || item[2] < '1' || item[2] > '8')
            return false;
        const int kind = item[1] - '0';
        defn.width = static_cast<std::size_t>(item[2] - '0');
        defn.isSigned = kind == 2;
        defn.isFloat = kind >= 3;
        if (defn.isFloat && defn.width != 4 && defn.width != 8)
            return false;
        return defn.width == 1 || defn.width == 2 || defn.width == 4 || defn.width == 8;
    }
    if (c != 'A' && c != 'I' && c != 'R' && c != 'S' && c != 'C' && c != 'B' && c != 'X')
        return false;
    // Without a width in parentheses the width stays 0, which tells Split to look for a
    // terminator.
    if (item.size() == 1)
        return c != 'B';  // a bit string needs its width
    if (item[1] != '(' || item.back() != ')' || item.size() < 4 || item.size() > 9)
        return false;
    // The digits lie between the parentheses, so three characters of the item are not part of
    // them: "A(12)" has 5 characters and 2 digits. The length limit of 9 leaves room for 6 digits.
    const long width = Iso8211Digits(reinterpret_cast<const std::uint8_t*>(item.data()) + 2, item.size() - 3);
    if (width <= 0)
        return false;
    // Bit strings give their width in bits and are stored in bytes, so B(40) becomes 5; a width
    // that is not a whole number of bytes is refused.
    if (c == 'B') {
        if (width % 8 != 0)
            return false;
        defn.width = static_cast<std::size_t>(width / 8);
    } else {
        defn.width = static_cast<std::size_t>(width);
    }
    if (c == 'S' || c == 'C' || c == 'X')
        defn.type = 'A';
    return true;
}

// Position of the unit or field terminator at or after 'from' for the lexical level, 'size' when none.
std::size_t Iso8211FindTerminator(const std::uint8_t* data, std::size_t size, std::size_t from, int level,
                           std::size_t& terminatorSize)
{
    // At level 2 a terminator is the control byte followed by a zero byte. The search moves in
    // steps of two from the start of the value, so it compares whole characters and cannot match
    // the second byte of one with the first byte of the next.
    if (level == 2) {
        for (std::size_t i = from; i + 1 < size; i += 2) {
            if ((data[i] == kUnitTerminator || data[i] == kFieldTerminator) && data[i + 1] == 0) {
                terminatorSize = 2;
                return i;
            }
        }
        terminatorSize = 0;
        return size;
    }
    for (std::size_t i = from; i < size; ++i) {
        if (data[i] == kUnitTerminator || data[i] == kFieldTerminator) {
            terminatorSize = 1;
            return i;
        }
    }
    terminatorSize = 0;
    return size;
}

} // namespace

// Names are compared exactly, and the first match wins when a name occurs twice.
int CIso8211FieldDefn::FindSubfield(std::string_view subfield) const
{
    for (std::size_t i = 0; i < subfields.size(); ++i)
        if (subfields[i].name == subfield)
            return static_cast<int>(i);
    return -1;
}

// The index counts only fields with this tag, in directory order from 0, so a record holding the
// same tag several times can be walked by raising it until null comes back.
const CIso8211Field* CIso8211Record::FindField(std::string_view tag, int index) const
{
    for (const CIso8211Field& f : m_fields) {
        if (f.defn && f.defn->tag == tag) {
            if (index == 0)
                return &f;
            --index;
        }
    }
    return nullptr;
}

bool CIso8211Record::Split(const CIso8211Field& field, std::vector<std::vector<CIso8211Value>>& out) const
{
    out.clear();
    // The size is compared with what remains after the offset instead of adding the two, so the
    // test cannot overflow. It also catches a field that belongs to another, longer record.
    if (!field.defn || field.offset > m_buffer.size() || field.size > m_buffer.size() - field.offset)
        return false;
    const CIso8211FieldDefn& defn = *field.defn;
    // A field described without subfields, such as the file control field, succeeds with an empty
    // list; its bytes can still be reached through Data.
    if (defn.subfields.empty())
        return true;
    const std::uint8_t* data = m_buffer.data() + field.offset;
    const std::size_t size = field.size;
    std::size_t pos = 0;
    // The body runs at least once, so an empty field whose subfields are all variable gives one
    // repetition of empty values. With bytes left, each pass consumes at least one, which ends the
    // loop. A field that does not repeat is read once and bytes after that are ignored.
    do {
        std::vector<CIso8211Value> instance;
        instance.reserve(defn.subfields.size());
        for (const CIso8211SubfieldDefn& s : defn.subfields) {
            if (s.width > 0) {
                // A fixed subfield must fit completely. With b24,b24 and 12 bytes, the first
                // repetition takes 8 and the second fails at its second subfield, so only the
                // first is in the output.
                if (pos > size || s.width > size - pos)
                    return false;
                instance.push_back({data + pos, s.width});
                pos += s.width;
            } else {
                std::size_t terminator = 0;
                // The terminator is skipped but is not part of the value. When none is found the
                // value takes the rest of the field, and variable subfields after it come out
                // empty instead of failing.
                const std::size_t end = Iso8211FindTerminator(data, size, pos, defn.lexicalLevel, terminator);
                instance.push_back({data + pos, end - pos});
                pos = end + terminator;
            }
        }
        out.push_back(std::move(instance));
    } while (defn.repeating && pos < size);
    return true;
}

// The definition must be the one the value was split with, since type, sign and width are taken
// from it. Missing data and bit strings give 0.
long long CIso8211Record::IntValue(const CIso8211SubfieldDefn& defn, const CIso8211Value& value)
{
    if (!value.data)
        return 0;
    if (defn.type == 'b') {
        if (defn.isFloat) {
            // A float outside the integer range (or not a number) reads as 0.
            const double d = FloatValue(defn, value);
            // The bounds lie just inside the range of a 64-bit integer, because converting a
            // double beyond it is undefined. A NaN fails both comparisons and so gives 0 too.
            return d > -9.2e18 && d < 9.2e18 ? static_cast<long long>(d) : 0;
        }
        // Builds the number with the lowest byte first, whatever the byte order of the machine.
        unsigned long long u = 0;
        const std::size_t n = value.size < 8 ? value.size : 8;
        for (std::size_t i = 0; i < n; ++i)
            u |= static_cast<unsigned long long>(value.data[i]) << (8 * i);
        // Copies the sign bit into the unused upper bytes: a signed value of FE FF is first 0xFFFE
        // and becomes -2. Eight bytes are left out because they already fill the number and a
        // shift by 64 bits is undefined.
        if (defn.isSigned && n > 0 && n < 8 && (value.data[n - 1] & 0x80))
            u |= ~0ULL << (8 * n);
        return static_cast<long long>(u);
    }
    if (defn.type == 'B')
        return 0;
    // The bytes in the record have no closing zero, so the conversion needs its own string. It
    // stops at the first character that does not belong to the number: "12AB" gives 12, and blank
    // text gives 0.
    const std::string text = TextValue(value);
    return std::strtoll(text.c_str(), nullptr, 10);
}

double CIso8211Record::FloatValue(const CIso8211SubfieldDefn& defn, const CIso8211Value& value)
{
    if (!value.data)
        return 0.0;
    if (defn.type == 'b') {
        // Copied and not read through a cast pointer, since the value can start at any byte offset
        // in the record. Floats of 4 and 8 bytes end here and never go on to IntValue, which
        // itself calls this function for floats; the two would otherwise call each other without
        // end.
        if (defn.isFloat && value.size == 8) {
            double d;
            std::memcpy(&d, value.data, 8);
            return d;
        }
        if (defn.isFloat && value.size == 4) {
            float f;
            std::memcpy(&f, value.data, 4);
            return f;
        }
        return static_cast<double>(IntValue(defn, value));
    }
    if (defn.type == 'B')
        return 0.0;
    const std::string text = TextValue(value);
    return std::strtod(text.c_str(), nullptr);
}

std::string CIso8211Record::TextValue(const CIso8211Value& value)
{
    // The bytes are copied unchanged: padding spaces stay, and text of lexical level 2 still has
    // two bytes per character for the caller to decode.
    return value.data ? std::string(reinterpret_cast<const char*>(value.data), value.size) : std::string();
}

CIso8211Reader::~CIso8211Reader()
{
    Close();
}

// Clearing the descriptions leaves the fields of records read earlier with dangling pointers, so
// such records must not be used after this. Only the file is released, as a memory block belongs
// to the caller. The error text is kept.
void CIso8211Reader::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_memory = nullptr;
    m_fileSize = m_position = 0;
    m_failed = false;
    m_defns.clear();
}

// Returns false so that callers can report and leave in one statement. The position moves only
// after a record has been read completely, so the text names the start of the faulty record. The
// failed flag then blocks ReadRecord.
bool CIso8211Reader::Fail(const std::string& text)
{
    m_failed = true;
    m_error = text + " (record at byte " + std::to_string(m_position) + ")";
    return false;
}

bool CIso8211Reader::ReadBytes(std::size_t offset, std::size_t count, std::uint8_t* out)
{
    // Written as a subtraction so that a large count cannot wrap around and pass. Both sources
    // share this test, and for a memory block it is what keeps the copy inside the block.
    if (offset > m_fileSize || count > m_fileSize - offset)
        return false;
    if (m_memory) {
        std::memcpy(out, m_memory + offset, count);
        return true;
    }
    if (!m_file || std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(out, 1, count, m_file) == count;
}

bool CIso8211Reader::Open(const std::string& path)
{
    Close();
    m_error.clear();
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        m_error = "the file cannot be opened";
        return false;
    }
    if (std::fseek(m_file, 0, SEEK_END) != 0) {
        Close();
        m_error = "the file cannot be read";
        return false;
    }
    const long end = std::ftell(m_file);
    // A failed size query counts as an empty file, which the descriptive record reader then
    // reports as too short.
    m_fileSize = end > 0 ? static_cast<std::size_t>(end) : 0;
    if (!ReadDescriptiveRecord()) {
        const std::string error = m_error;
        Close();
        m_error = error;
        return false;
    }
    return true;
}

bool CIso8211Reader::OpenMemory(const std::uint8_t* data, std::size_t size)
{
    Close();
    m_error.clear();
    m_memory = data;
    // A null pointer gets size 0 whatever the caller passed, so the first read fails its range
    // test before the pointer is used.
    m_fileSize = data ? size : 0;
    if (!ReadDescriptiveRecord()) {
        const std::string error = m_error;
        Close();
        m_error = error;
        return false;
    }
    return true;
}

// The pointer stays good until Close, because a map does not move its entries when others are
// added.
const CIso8211FieldDefn* CIso8211Reader::FindFieldDefn(std::string_view tag) const
{
    const auto it = m_defns.find(tag);
    return it == m_defns.end() ? nullptr : &it->second;
}

bool CIso8211Reader::ReadDescriptiveRecord()
{
    std::uint8_t leader[kLeaderSize];
    if (!ReadBytes(0, kLeaderSize, leader))
        return Fail("the file is shorter than a record leader");
    if (leader[6] != 'L' || leader[7] != 'E' || leader[8] != '1')
        return Fail("the leader does not begin an ISO 8211 descriptive record");
    // The leader holds its numbers as decimal text at fixed places. The last three give the widths
    // of the length, position and tag parts of a directory entry, and must be known before the
    // directory can be walked.
    const long length = Iso8211Digits(leader, 5);
    const long controlLength = Iso8211Digits(leader + 10, 2);
    const long base = Iso8211Digits(leader + 12, 5);
    const long sizeLength = Iso8211Digits(leader + 20, 1);
    const long sizePosition = Iso8211Digits(leader + 21, 1);
    const long sizeTag = Iso8211Digits(leader + 23, 1);
    // The order matters: a malformed length is -1 and is caught by the first comparison, before
    // the cast would turn it into a huge unsigned number.
    if (length < static_cast<long>(kLeaderSize) + 2 || static_cast<std::size_t>(length) > m_fileSize)
        return Fail("the descriptive record length is wrong or runs past the end of the file");
    if (controlLength < 0 || base <= static_cast<long>(kLeaderSize) || base > length || sizeLength < 1 ||
        sizePosition < 1 || sizeTag < 1)
        return Fail("the descriptive record leader is malformed");
    // Must be set before the loop below, as ParseFieldDescription uses it to skip the controls at
    // the start of each description.
    m_fieldControlLength = static_cast<std::size_t>(controlLength);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length));
    if (!ReadBytes(0, buffer.size(), buffer.data()))
        return Fail("the descriptive record cannot be read");
    const std::size_t entrySize = static_cast<std::size_t>(sizeLength + sizePosition + sizeTag);
    const std::size_t dirEnd = static_cast<std::size_t>(base) - 1;  // the directory's field terminator
    // The directory must fill the space between leader and terminator with whole entries. With
    // part widths of 3, 4 and 4 an entry has 11 bytes, so a base of 58 leaves 33 bytes, or three
    // entries.
    if (buffer[dirEnd] != kFieldTerminator || (dirEnd - kLeaderSize) % entrySize != 0)
        return Fail("the descriptive record directory is malformed");
    const std::size_t fieldArea = buffer.size() - static_cast<std::size_t>(base);
    for (std::size_t p = kLeaderSize; p < dirEnd; p += entrySize) {
        const std::string tag(reinterpret_cast<const char*>(&buffer[p]), static_cast<std::size_t>(sizeTag));
        const long fieldLength = Iso8211Digits(&buffer[p + sizeTag], static_cast<std::size_t>(sizeLength));
        // An entry holds tag, length and position in that order, and the position counts from the
        // base: with base 200, position 100 and length 43 the field covers bytes 300 to 342 of the
        // record.
        const long fieldPos = Iso8211Digits(&buffer[p + sizeTag + sizeLength], static_cast<std::size_t>(sizePosition));
        if (fieldLength < 1 || fieldPos < 0 || static_cast<std::size_t>(fieldPos) > fieldArea ||
            static_cast<std::size_t>(fieldLength) > fieldArea - static_cast<std::size_t>(fieldPos))
            return Fail("the field description " + tag + " lies outside its record");
        if (!ParseFieldDescription(tag, &buffer[static_cast<std::size_t>(base + fieldPos)],
                                   static_cast<std::size_t>(fieldLength)))
            return false;
    }
    // Data records begin directly after the descriptive record. Until here the position is 0, so
    // faults above are reported at byte 0.
    m_position = buffer.size();
    return true;
}

bool CIso8211Reader::ParseFieldDescription(const std::string& tag, const std::uint8_t* data, std::size_t size)
{
    CIso8211FieldDefn defn;
    defn.tag = tag;
    if (size < m_fieldControlLength)
        return Fail("the field description " + tag + " is shorter than its field controls");
    // Bytes 6 to 8 of the controls choose the character set. Shorter controls do not have them, so
    // the level stays 0. Levels 0 and 1 are split alike, with one-byte terminators.
    if (m_fieldControlLength >= 9) {
        if (data[6] == '-' && data[7] == 'A')
            defn.lexicalLevel = 1;
        else if (data[6] == '%' && data[7] == '/' && data[8] == 'A')
            defn.lexicalLevel = 2;
    }
    // The rest: name, array descriptor and format controls, each ended by a unit terminator
    // (the last by the field terminator).
    std::vector<std::string> parts;
    std::string current;
    // Two terminators in a row give an empty part, so a missing name or descriptor does not shift
    // the parts after it.
    for (std::size_t i = m_fieldControlLength; i < size; ++i) {
        if (data[i] == kUnitTerminator || data[i] == kFieldTerminator) {
            parts.push_back(current);
            current.clear();
            if (data[i] == kFieldTerminator)
                break;
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty())
        parts.push_back(current);
    defn.name = parts.empty() ? std::string() : parts[0];
    if (tag == "0000" || parts.size() < 3) {
        // The file control field, or a field without subfields.
        m_defns[tag] = std::move(defn);
        return true;
    }
    std::string_view descriptor = parts[1];
    // A leading asterisk marks a field whose subfields repeat, and exclamation marks separate the
    // names: "*YCOO!XCOO" is a repeating field with the subfields YCOO and XCOO.
    if (!descriptor.empty() && descriptor[0] == '*') {
        defn.repeating = true;
        descriptor.remove_prefix(1);
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= descriptor.size() && !descriptor.empty()) {
        const std::size_t bang = descriptor.find('!', start);
        names.emplace_back(descriptor.substr(start, bang == std::string_view::npos ? std::string_view::npos : bang - start));
        if (bang == std::string_view::npos)
            break;
        start = bang + 1;
    }
    std::string_view formatText = parts[2];
    while (!formatText.empty() && formatText.back() == ' ')
        formatText.remove_suffix(1);
    if (formatText.size() >= 2 && formatText.front() == '(' && formatText.back() == ')')
        formatText = formatText.substr(1, formatText.size() - 2);
    std::vector<std::string> formats;
    if (!Iso8211ExpandFormats(formatText, formats))
        return Fail("the format controls of field " + tag + " cannot be read");
    // Without names the formats alone set the number of subfields, and these are left unnamed.
    // When there are names, formats beyond the last name are ignored, but each name needs one.
    if (names.empty())
        names.resize(formats.size());
    if (formats.size() < names.size())
        return Fail("field " + tag + " has fewer formats than subfields");
    defn.fixedWidth = 0;
    bool allFixed = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        CIso8211SubfieldDefn s;
        s.name = names[i];
        if (!Iso8211ParseFormat(formats[i], s))
            return Fail("the format " + formats[i] + " of field " + tag + " is not understood");
        if (s.width == 0)
            allFixed = false;
        defn.fixedWidth += s.width;
        defn.subfields.push_back(std::move(s));
    }
    // A sum is useful only when it covers the whole repetition: two b24 give 8, while b24 and A
    // give 0.
    if (!allFixed)
        defn.fixedWidth = 0;
    m_defns[tag] = std::move(defn);
    return true;
}

bool CIso8211Reader::ReadRecord(CIso8211Record& record)
{
    // Emptied first, so values taken from the record's previous content are no longer valid. The
    // content counts only when true is returned, as a fault in a later field leaves the earlier
    // ones in place.
    record.m_buffer.clear();
    record.m_fields.clear();
    // Reaching the exact end returns false without touching the error text, which is how the
    // caller tells the end from a fault.
    if (m_failed || (!m_file && !m_memory) || m_position >= m_fileSize)
        return false;
    // Padding at the end of a file (spaces, zeros) ends the reading quietly.
    std::uint8_t leader[kLeaderSize];
    if (m_fileSize - m_position < kLeaderSize) {
        std::uint8_t rest[kLeaderSize];
        const std::size_t n = m_fileSize - m_position;
        if (ReadBytes(m_position, n, rest)) {
            bool padding = true;
            for (std::size_t i = 0; i < n; ++i)
                padding = padding && (rest[i] == 0 || rest[i] == ' ' || rest[i] == '\n' || rest[i] == '\r');
            if (padding)
                return false;
        }
        return Fail("the file ends inside a record leader");
    }
    if (!ReadBytes(m_position, kLeaderSize, leader))
        return Fail("a record leader cannot be read");
    const long length = Iso8211Digits(leader, 5);
    const long base = Iso8211Digits(leader + 12, 5);
    const long sizeLength = Iso8211Digits(leader + 20, 1);
    const long sizePosition = Iso8211Digits(leader + 21, 1);
    const long sizeTag = Iso8211Digits(leader + 23, 1);
    if (length < 0 || base < 0 || sizeLength < 1 || sizePosition < 1 || sizeTag < 1)
        return Fail("the record leader is malformed");
    // Each record is read with a leader and directory of its own, so identifiers that announce
    // another arrangement are refused.
    if (leader[6] != 'D' && leader[6] != ' ')
        return Fail("the record leader has an unsupported leader identifier");
    if (static_cast<std::size_t>(length) < kLeaderSize + 2 || static_cast<std::size_t>(length) > m_fileSize - m_position)
        return Fail("the record length is wrong or runs past the end of the file");
    if (base <= static_cast<long>(kLeaderSize) || base > length)
        return Fail("the record's field area lies outside the record");
    // The buffer keeps the whole record, leader and directory included, so field offsets count
    // from the start of the record and not from the base.
    record.m_buffer.resize(static_cast<std::size_t>(length));
    if (!ReadBytes(m_position, record.m_buffer.size(), record.m_buffer.data()))
        return Fail("the record cannot be read");
    const std::vector<std::uint8_t>& buffer = record.m_buffer;
    const std::size_t entrySize = static_cast<std::size_t>(sizeLength + sizePosition + sizeTag);
    const std::size_t dirEnd = static_cast<std::size_t>(base) - 1;
    if (buffer[dirEnd] != kFieldTerminator || (dirEnd - kLeaderSize) % entrySize != 0)
        return Fail("the record directory is malformed");
    const std::size_t fieldArea = buffer.size() - static_cast<std::size_t>(base);
    for (std::size_t p = kLeaderSize; p < dirEnd; p += entrySize) {
        const std::string tag(reinterpret_cast<const char*>(&buffer[p]), static_cast<std::size_t>(sizeTag));
        const long fieldLength = Iso8211Digits(&buffer[p + sizeTag], static_cast<std::size_t>(sizeLength));
        const long fieldPos = Iso8211Digits(&buffer[p + sizeTag + sizeLength], static_cast<std::size_t>(sizePosition));
        if (fieldLength < 1 || fieldPos < 0 || static_cast<std::size_t>(fieldPos) > fieldArea ||
            static_cast<std::size_t>(fieldLength) > fieldArea - static_cast<std::size_t>(fieldPos))
            return Fail("field " + tag + " lies outside its record");
        const CIso8211FieldDefn* defn = FindFieldDefn(tag);
        // A record can use only tags from the descriptive record, since without a description its
        // bytes cannot be divided.
        if (!defn)
            return Fail("field " + tag + " is not described in the descriptive record");
        CIso8211Field field;
        field.defn = defn;
        field.offset = static_cast<std::size_t>(base + fieldPos);
        field.size = static_cast<std::size_t>(fieldLength);
        // Left in place, the terminator would look to Split like the start of one more repetition.
        // A field of 9 bytes listed with length 10 gets size 9; the length was checked to be at
        // least 1, so this cannot go below 0.
        if (buffer[field.offset + field.size - 1] == kFieldTerminator)
            --field.size;
        record.m_fields.push_back(field);
    }
    m_position += buffer.size();
    return true;
}
