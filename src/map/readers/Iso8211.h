#pragma once
// A streaming reader of ISO/IEC 8211 exchange files (the container of S-57 chart cells): the data
// descriptive record is read when the file opens, then one data record at a time. Every length
// and offset found in a leader or directory is checked against the record and the file size
// before it is used; a record that does not fit stops the reading with an error text.
// Plain C++ with no Qt, so it can be built alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CIso8211SubfieldDefn {
    std::string name;
    char type = 'A';        // 'A' text, 'I' integer text, 'R' real text, 'B' bit string, 'b' binary number
    bool isSigned = false;  // 'b' numbers of type 2
    bool isFloat = false;   // 'b' numbers of type 3 to 5
    std::size_t width = 0;  // bytes; 0 = variable, ended by the unit terminator
};

struct CIso8211FieldDefn {
    std::string tag;
    std::string name;
    bool repeating = false;
    int lexicalLevel = 0;        // 2 = two-byte characters with two-byte terminators
    std::size_t fixedWidth = 0;  // width of one repetition when every subfield is fixed, else 0
    std::vector<CIso8211SubfieldDefn> subfields;

    // Index of the subfield of that name, -1 when there is none.
    int FindSubfield(std::string_view subfield) const;
};

// One subfield value: bytes inside the record's buffer (valid while the record is).
struct CIso8211Value {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct CIso8211Field {
    const CIso8211FieldDefn* defn = nullptr;  // owned by the reader
    std::size_t offset = 0;                   // into the record buffer
    std::size_t size = 0;                     // without the field terminator
};

class CIso8211Record {
public:
    const CIso8211Field* FindField(std::string_view tag, int index = 0) const;
    const std::vector<CIso8211Field>& Fields() const { return m_fields; }
    const std::uint8_t* Data(const CIso8211Field& field) const { return m_buffer.data() + field.offset; }

    // Splits a field into its repetitions, each a list of subfield values in definition order.
    // False when the data ends inside a repetition (the repetitions before it are kept).
    bool Split(const CIso8211Field& field, std::vector<std::vector<CIso8211Value>>& out) const;

    // Numbers and text of one value as the subfield definition reads it.
    static long long IntValue(const CIso8211SubfieldDefn& defn, const CIso8211Value& value);
    static double FloatValue(const CIso8211SubfieldDefn& defn, const CIso8211Value& value);
    static std::string TextValue(const CIso8211Value& value);

private:
    friend class CIso8211Reader;
    std::vector<std::uint8_t> m_buffer;
    std::vector<CIso8211Field> m_fields;
};

class CIso8211Reader {
public:
    CIso8211Reader() = default;
    ~CIso8211Reader();
    CIso8211Reader(const CIso8211Reader&) = delete;
    CIso8211Reader& operator=(const CIso8211Reader&) = delete;

    // Opens a file and reads its descriptive record; false with Error() set when the file is
    // not an ISO 8211 file this reader understands.
    bool Open(const std::string& path);
    // The same over bytes held by the caller (kept by reference until Close).
    bool OpenMemory(const std::uint8_t* data, std::size_t size);
    void Close();

    // Reads the next data record; false at the end of the file (Error() empty) or on a fault
    // (Error() says what and where); no record is read after a fault.
    bool ReadRecord(CIso8211Record& record);

    const CIso8211FieldDefn* FindFieldDefn(std::string_view tag) const;
    const std::string& Error() const { return m_error; }
    // Offset of the next record in the file.
    std::size_t Position() const { return m_position; }

private:
    bool ReadBytes(std::size_t offset, std::size_t count, std::uint8_t* out);
    bool Fail(const std::string& text);
    bool ReadDescriptiveRecord();
    bool ParseFieldDescription(const std::string& tag, const std::uint8_t* data, std::size_t size);

    std::FILE* m_file = nullptr;
    const std::uint8_t* m_memory = nullptr;
    std::size_t m_fileSize = 0;
    std::size_t m_position = 0;
    std::size_t m_fieldControlLength = 0;
    bool m_failed = false;
    std::string m_error;
    std::map<std::string, CIso8211FieldDefn, std::less<>> m_defns;
};
