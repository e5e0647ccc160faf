/*
 * Walks the records of a KEB file held in memory and turns a ping into a position, a depth, an
 * optional annotation and up to four echo records. ImportRawData loads the file, opens the BIN
 * twin and hands both to ImportBytes, which checks the 40-byte file header, steps through the
 * 10-byte record headers, expands compressed bodies and calls ParsePing. ParsePing finds the
 * fields of the four known record types through the kKebLayouts table and passes samples on to
 * WriteEcho. The target file and the stream are kept in m_file and m_bin, and ParsePing returns -1
 * until ImportBytes has set the former.
 */
#include "formats/FileSonarsuiteClient.h"

#include <QByteArray>
#include <cstring>

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "formats/EchoRecordOut.h"
#include "formats/HuffmanProcessing.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

using namespace echoout;

namespace {

// Where the fields of one ping record type lie (offsets from the body start; channel fields
// from the start of the channel block). -1: the field does not exist in that type.
struct KebLayout {
    std::uint8_t type;
    bool typeIsByte;
    std::size_t fixed;
    std::size_t block;
    // Equals fixed + block in the table, 104 + 3232 = 3336 for 0xB9, so a body that passes the
    // length check holds one whole channel block.
    std::size_t minBody;
    int channelsAt;
    int channelsWidth;
    int unitAt;
    int unitWidth;
    // The window is given either per record here or per channel in chWindow; one of the two is -1
    // in each row of the table.
    int windowAt;        // per record: start, end
    bool windowFloat;
    int coordAt;
    int coordWidth;
    int geographic;      // coordinate kind value meaning geographic
    // Doubles whose meaning follows the coordinate kind: latitude and longitude when it equals
    // geographic, otherwise northing and easting.
    int latAt;
    int lonAt;
    int fixAt;           // seconds uint32, milliseconds uint32 after it
    int chCount;
    int chDepth;
    int chWindow;        // start, end float32
    int chSamples;
    std::size_t annotationLength;
    int annotationNumber;
};

// The values are positional and must follow the order of the struct. A new record type needs a row
// here and a case in the time switch of ParsePing, whose default branch reads the offsets of 0xE0.
constexpr KebLayout kKebLayouts[] = {
    {0xB9, true, 104, 3232, 3336, 5, 1, 17, 1, 20, false, 57, 1, 0, 58, 66, -1, 1, 18, -1, 32, 4, 2},
    {0xD0, false, 154, 3276, 3430, 6, 2, 48, 2, 52, true, 106, 2, 1, 108, 116, -1, 62, 52, -1, 76, 151, 4},
    {0xD3, false, 210, 3290, 3500, 6, 2, 72, 2, -1, true, 128, 2, 1, 130, 138, 146, 76, 66, 58, 90, 6, 4},
    {0xE0, false, 232, 3348, 3580, 8, 2, 82, 2, -1, true, 146, 2, 1, 148, 156, 164, 34, 98, 86, 148, 6, 4},
};

const KebLayout* KebLayoutOf(std::uint8_t type)
{
    for (const KebLayout& l : kKebLayouts)
        if (l.type == type)
            return &l;
    return nullptr;
}

int KebField(const unsigned char* p, int width)
{
    return width == 1 ? p[0] : GetLe16(p);
}

constexpr const char* kKebFail = "[KEB-Import] Failed to import SonarsuiteClient data file: ";

} // namespace

CFileSonarsuiteClient::~CFileSonarsuiteClient()
{
    // m_ownBin is set by ImportRawData alone, so on an object used through ImportBytes only, the
    // caller's stream is left open.
    if (m_ownBin && m_bin)
        std::fclose(m_bin);
}

double CFileSonarsuiteClient::ConvertDepth(int unit, double value)
{
    if (unit == 1)
        return value * 0.3048;
    if (unit == 2)
        return value * 1.8288;
    return value;
}

int CFileSonarsuiteClient::ImportRawData(const QString& path, CRawDataFile* file)
{
    if (path.isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%sNo file name was specified.", kKebFail);
        return -1;
    }
    if (!file) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%sTarget raw data file object is invalid.", kKebFail);
        return -1;
    }
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "%sThe specified data file could not be found or is inaccessible: [%s].", kKebFail,
                  qUtf8Printable(path));
        return -1;
    }
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[KEB-Import] Starting import of SonarsuiteClient data file: [%s].",
              qUtf8Printable(path));
    // The twin is opened only for data with a KEB signature and a full header. Otherwise
    // ImportBytes reports the bad header without a twin having been opened.
    if (bytes.size() >= 40 && bytes.startsWith("KEB")) {
        m_bin = OpenEchoTwin(file->path);
        m_ownBin = true;
        if (!m_bin) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "%sThe data used to store echo envelope data could not be written: [%s].", kKebFail,
                      qUtf8Printable(CRawDataFile::BinPathOf(file->path)));
            return -1;
        }
    }
    int result = ImportBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()), file, m_bin);
    // A failed close turns a good result into -1, because echoes still buffered may not have
    // reached the disk.
    if (m_ownBin && !CloseEchoTwin(m_bin, file->path))
        result = -1;
    if (result == 0 && !m_warning.isEmpty())
        LogImportedInPart("[KEB-Import]", path, m_warning);
    else if (result == 0)
        WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing",
                  "[KEB-Import] Successfully imported SonarsuiteClient data file as raw data: [%s].",
                  qUtf8Printable(path));
    return result;
}

int CFileSonarsuiteClient::ImportBytes(const unsigned char* data, std::size_t size, CRawDataFile* file, std::FILE* bin)
{
    if (!file)
        return -1;
    m_file = file;
    m_bin = bin;
    m_windowChanges = binrecord::WindowChangeCount();
    m_warning.clear();
    if (size < 40) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%sThe file does not contain any data or can not be read.",
                  kKebFail);
        return -1;
    }
    if (std::memcmp(data, "KEB", 3) != 0) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "%sThe file does not contain a valid header. Please make sure that the file you are trying to "
                  "load is a BINARY SonarsuiteClient data file.",
                  kKebFail);
        return -1;
    }
    // The text may fill all 40 bytes without a zero, so the length is bounded; "Huffman" is looked
    // for in the part before the first zero byte.
    const std::string header(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), 40));
    const bool compressed = header.find("Huffman") != std::string::npos;
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[KEB-Import] Successfully read the file header: [%s].",
              header.c_str());
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing",
              "[KEB-Import] Successfully read the file header, compression is used: [%s].", compressed ? "yes" : "no");

    std::size_t at = 40;
    std::size_t records = 0;   // records passed whole
    // The end of the file after a whole record ends the list; any other end is inside a record.
    while (at < size) {
        // The rest is too short for a record header, so the full length is unknown and given as 0.
        // With 12 records passed and 4 bytes left, the warning names record 13.
        if (size - at < 10) {
            m_warning = FileEndsInsideRecord(QStringLiteral("record"), records + 1, size - at, 0, records);
            break;
        }
        const unsigned char* head = data + at;
        at += 10;
        const std::uint8_t type = head[0];
        const std::int32_t length = static_cast<std::int32_t>(GetLe32(head + 5));
        const bool annotation = head[9] != 0;
        if (!KebLayoutOf(type)) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                      "%sEncountered invalid (or unsupported) record type: [%02X].", kKebFail, type);
            ++records;
            continue;
        }
        // The sign is tested before the cast to an unsigned size. The limit of 6772 also keeps the
        // copy below the 30000 that the Huffman buffers are made with.
        if (length < 0 || static_cast<std::size_t>(length) > kMaxBody) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "%sEncountered invalid record size: [%ld] bytes.",
                      kKebFail, static_cast<long>(length));
            ++records;
            continue;
        }
        const std::size_t bodyLength = static_cast<std::size_t>(length);
        if (bodyLength > size - at) {
            m_warning = FileEndsInsideRecord(QStringLiteral("record"), records + 1, size - at + 10, bodyLength + 10, records);
            break;
        }
        const unsigned char* body = data + at;
        at += bodyLength;
        // Counted before the body is used, so a ping that fails to expand or parse still counts as
        // passed in a later warning.
        ++records;
        if (compressed) {
            // Records are compressed independently, so a failed expansion costs this one ping and
            // the loop goes on at the next record.
            CHuffmanProcessing huffman(kBufferSize);
            std::memcpy(huffman.input.data(), body, bodyLength);
            huffman.inputLength = bodyLength;
            if (!huffman.Expand()) {
                WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing", "[KEB-Import] Failed to decompress current ping record.");
                continue;
            }
            ParsePing(type, huffman.output.data(), huffman.outputLength, annotation);
        } else {
            ParsePing(type, body, bodyLength, annotation);
        }
    }
    LogWindowChanges(QStringLiteral("[KEB-Import]"), m_windowChanges);
    return 0;
}

// Takes an expanded body. The channel blocks are read first, because the number of blocks used
// tells where the annotation lies; the position and the depths follow.
int CFileSonarsuiteClient::ParsePing(std::uint8_t type, const unsigned char* body, std::size_t length, bool annotation)
{
    const KebLayout* l = KebLayoutOf(type);
    if (!l || !m_file || length < l->minBody)
        return -1;
    if (l->typeIsByte ? body[0] != type : GetLe16(body) != type)
        return -1;

    // Seconds with a fraction from milliseconds: 0xB9 stores a calendar date, the other types a
    // count of seconds, signed for 0xD0. The milliseconds of 0xD0 are a 16-bit field that lies
    // ahead of its seconds.
    double t = 0.0;
    switch (type) {
    case 0xB9: {
        const std::int64_t s = MakeLocalTime(body[8], body[9], GetLe16(body + 10), body[12], body[13], body[14]);
        t = (s < 0 ? 0.0 : static_cast<double>(s)) + GetLe16(body + 15) / 1000.0;
        break;
    }
    case 0xD0:
        t = static_cast<std::int32_t>(GetLe32(body + 44)) + GetLe16(body + 40) / 1000.0;
        break;
    case 0xD3:
        t = GetLe32(body + 44) + GetLe32(body + 48) / 1000.0;
        break;
    default:
        t = GetLe32(body + 46) + GetLe32(body + 50) / 1000.0;
        break;
    }
    const int channels = KebField(body + l->channelsAt, l->channelsWidth);
    const int unit = KebField(body + l->unitAt, l->unitWidth);
    double recordStart = 0.0, recordEnd = 0.0;
    if (l->windowAt >= 0) {
        if (l->windowFloat) {
            recordStart = GetLeFloat(body + l->windowAt);
            recordEnd = GetLeFloat(body + l->windowAt + 4);
        } else {
            recordStart = GetLe16(body + l->windowAt);
            recordEnd = GetLe16(body + l->windowAt + 2);
        }
    }

    // Blocks are taken up to the announced number, to four, or to the first that does not fit
    // whole. A 0xB9 body of 6568 bytes has room for two, at 104 and 3336.
    std::size_t used = 0;
    for (int i = 0; i < channels && i < 4; ++i) {
        const std::size_t start = l->fixed + static_cast<std::size_t>(i) * l->block;
        if (start + l->block > length)
            break;
        const unsigned char* block = body + start;
        std::size_t n = GetLe16(block + l->chCount);
        // 1600 samples fill a block exactly (32 + 3200 = 3232 for 0xB9) and are the size of the
        // buffer in WriteEcho; more would run past both.
        if (n > 1600)
            n = 1600;
        double ws = recordStart, we = recordEnd;
        if (l->chWindow >= 0) {
            ws = GetLeFloat(block + l->chWindow);
            we = GetLeFloat(block + l->chWindow + 4);
        }
        WriteEcho(block + l->chSamples, n, i, t, ws, we, GetLeFloat(block + l->chDepth));
        ++used;
    }

    // The annotation follows the last block used: after two blocks of 0xB9 it starts at 6568, with
    // its number at 6570.
    const std::size_t annotationAt = l->fixed + used * l->block;
    if (annotation && annotationAt + l->annotationLength <= length) {
        auto* note = new CRawDataAnnotation();
        note->time = t;
        note->label = QString::number(GetLe16(body + annotationAt + l->annotationNumber));
        m_file->AddRecord(note);
    }

    auto* position = new CRawDataPosition();
    position->time = t;
    // Where the type has a fix time and its seconds are not 0, it replaces the ping time, so a
    // position may differ in time from the echoes of its ping.
    if (l->fixAt >= 0 && GetLe32(body + l->fixAt) != 0)
        position->time = GetLe32(body + l->fixAt) + GetLe32(body + l->fixAt + 4) / 1000.0;
    const double a = GetLeDouble(body + l->latAt);
    const double b = GetLeDouble(body + l->lonAt);
    if (KebField(body + l->coordAt, l->coordWidth) == l->geographic) {
        position->latitude = a;
        position->longitude = b;
        position->flags = 1;
    } else {
        position->northing = a;
        position->easting = b;
        position->flags = 2;
    }
    m_file->AddRecord(position);

    auto* depth = new CRawDataDepth();
    depth->time = t;
    // The first block is known to be whole from the minBody check, so only the second one needs
    // its length tested.
    if (channels >= 1) {
        depth->depthHi = ConvertDepth(unit, GetLeFloat(body + l->fixed + l->chDepth));
        depth->flags |= 2;
    }
    if (channels >= 2 && l->fixed + 2 * l->block <= length) {
        depth->depthLo = ConvertDepth(unit, GetLeFloat(body + l->fixed + l->block + l->chDepth));
        depth->flags |= 1;
    }
    // With no channel announced there is no depth to store, and the unused record is freed here.
    if (depth->flags)
        m_file->AddRecord(depth);
    else
        delete depth;
    return 0;
}

void CFileSonarsuiteClient::WriteEcho(const unsigned char* samples, std::size_t count, int channel, double time,
                                      double windowStart, double windowEnd, double depth)
{
    if (!samples || count == 0 || !m_bin)
        return;
    Header h;
    h.Tag("#KEB", static_cast<char>('1' + channel), 'M');
    h.bytes[6] = 0;
    PutBe32(h.bytes + 18, Truncate<std::uint32_t>(depth * 100.0));
    m_windowChanges.Add(binrecord::PutWindow(h.bytes, windowStart, windowEnd, binrecord::WindowStartForm::BelowEnd));
    PutBe16(h.bytes + 52, 2);
    std::uint16_t values[1600];
    for (std::size_t i = 0; i < count; ++i) {
        // Twice the recorded value, held at full scale rather than wrapped to a weak echo.
        const std::uint32_t v = 2u * GetLe16(samples + 2 * i);
        // The doubling needs 32 bits: 0x9000 gives 0x12000, which is held at 0xFFFF, while 0x1000
        // gives 0x2000.
        values[i] = static_cast<std::uint16_t>(v > 0xFFFFu ? 0xFFFFu : v);
    }
    // The qualifier is needed, since inside the class the plain name finds the member function.
    echoout::WriteEcho(m_bin, 0, 0, time, h, values, count);
}
