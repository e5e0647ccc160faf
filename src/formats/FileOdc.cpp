/*
 * Turns "$PNTI," sentences into records of a CRawDataFile and echo samples in a BIN file. Import
 * reads the file and opens the BIN file, ImportBytes cuts the text into sentences, and Dispatch
 * hands them to handlers by their number. The order of sentences matters: a position sentence sets
 * m_time, and annotations, sound velocities and depths are dropped while it is 0. Unit and draft
 * are kept as well, so a depth is worked out with the last values read before it. The two
 * subclasses differ in the field positions they pass to SoundVelocity and DepthEcho.
 */
#include "formats/FileOdc.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "formats/EchoRecordOut.h"
#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

using namespace echoout;

namespace {

constexpr char kOdcStart[] = "$PNTI,";
constexpr std::size_t kOdcStartLength = 6;

// Empty fields are kept, so an index keeps its column: "$PNTI,171,,,2" gives five fields with "2"
// at index 4. The last field still carries the checksum and line end.
std::vector<std::string> OdcFields(const std::string& sentence)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = sentence.find(',', at);
        fields.push_back(sentence.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return fields;
}

// The sentence without its line end, as the checksum covers it.
bool OdcChecksumOk(const std::string& sentence)
{
    std::string text = sentence;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return VerifySentenceChecksum(std::string_view(text));
}

// A number field read whole (the last field without its "*hh" checksum and line end); false for
// an empty field or one that is no number.
bool OdcNumber(const std::string& field, double& value)
{
    std::string_view v(field);
    const std::size_t star = v.find('*');
    if (star != std::string_view::npos)
        v = v.substr(0, star);
    // Needed for a last field without a checksum, where the line end follows the number directly.
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' '))
        v.remove_suffix(1);
    return ReadFieldNumber(v, value);
}

const QString kOdcNoNumber = QStringLiteral("with a number field that is no number");

} // namespace

CFileOdc::~CFileOdc()
{
    // m_ownBin is set by Import alone; a stream handed straight to ImportBytes on a fresh object
    // stays the caller's to close.
    if (m_ownBin && m_bin)
        std::fclose(m_bin);
}

// 0.0 doubles as "no time" in m_time, so an unreadable date or time in a position sentence makes
// the sentences that need a time drop out until the next readable one.
double CFileOdc::ParseTime(const char* date, const char* time)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    if (!date || !time || std::sscanf(date, "%d/%d/%d", &month, &day, &year) != 3)
        return 0.0;
    // The form with a fraction is tried first; "10:15:30" fills three of four numbers and falls
    // through to the shorter form.
    if (std::sscanf(time, "%d:%d:%d.%d", &hour, &minute, &second, &hundredths) != 4) {
        hundredths = 0;
        if (std::sscanf(time, "%d:%d:%d", &hour, &minute, &second) != 3)
            return 0.0;
    }
    if (year < 0 || year > 99 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 24
        || minute < 0 || minute > 59 || second < 0 || second > 60 || hundredths < 0 || hundredths > 99)
        return 0.0;
    const std::int64_t s = MakeLocalTime(day, month, year + 2000, hour, minute, second);
    if (s < 0)
        return 0.0;
    // "3/7/24" and "10:15:30.25" give 7 March 2024, 10:15:30 local time, plus 0.25 s.
    return static_cast<double>(s) + hundredths / 100.0;
}

int CFileOdc::Import(const QString& path, CRawDataFile* file)
{
    if (!file)
        return -1;
    QByteArray bytes;
    // Tested before the BIN file is opened, so a file without any sentence fails without touching
    // it.
    if (!ReadWholeFile(path, bytes) || bytes.isEmpty() || !bytes.contains(kOdcStart))
        return -1;
    m_bin = OpenEchoTwin(file->path);
    m_ownBin = true;
    if (!m_bin)
        return -1;
    const int result = ImportBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()), file, m_bin);
    // A failed close fails the import, although the records are already in file by then.
    if (!CloseEchoTwin(m_bin, file->path))
        return -1;
    return result;
}

// A null bin is allowed: depth records are still added and only the echo samples go unwritten. The
// result is 0 once a "$PNTI," is found, even when every sentence is refused.
int CFileOdc::ImportBytes(const char* data, std::size_t size, CRawDataFile* file, std::FILE* bin)
{
    if (!file || size == 0)
        return -1;
    m_file = file;
    m_bin = bin;
    refusals = SReadRefusals();
    refusals.records = QStringLiteral("records");
    m_windowChanges = binrecord::WindowChangeCount();
    const std::string_view text(data, size);
    std::size_t start = text.find(kOdcStart);
    if (start == std::string_view::npos)
        return -1;
    while (start != std::string_view::npos) {
        // A sentence runs to the next "$PNTI,", not to the line end, because echo samples are raw
        // bytes and may include line feeds.
        const std::size_t next = text.find(kOdcStart, start + 1);
        const std::size_t end = next == std::string_view::npos ? size : next;
        std::string sentence(text.substr(start, end - start));
        const std::size_t nul = sentence.find('\0');
        if (nul != std::string::npos)
            sentence.resize(nul);
        Dispatch(sentence);
        start = next;
    }
    // Records were added in file order, and annotations carry a time of their own that may lie
    // before or after their neighbours'.
    m_file->SortByTime();
    if (refusals.Total() > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing", "[ODC-Import] %s.", qUtf8Printable(refusals.Summary()));
    LogWindowChanges(QStringLiteral("[ODC-Import]"), m_windowChanges);
    return 0;
}

void CFileOdc::Dispatch(const std::string& sentence)
{
    const std::vector<std::string> f = OdcFields(sentence);
    if (f.size() < 2)
        return;
    long number = 0;
    if (!ReadFieldInteger(f[1], number))
        return;
    switch (number) {
    case 151:
        ParsePosition(sentence, f);
        break;
    case 152:
        if (ChecksumCounted(sentence) && f.size() >= 5 && m_time != 0.0) {
            auto* note = new CRawDataAnnotation();
            note->time = ParseTime(f[2].c_str(), f[3].c_str());
            std::string label = f[4];
            while (!label.empty() && (label.back() == '\r' || label.back() == '\n'))
                label.pop_back();
            // The checksum of a sentence that ends with the text is not part of it.
            const std::size_t star = label.rfind('*');
            // The checksum is cut only when the text is the last field and "*" has exactly two
            // characters after it: "Buoy*4F" has "*" at 4 and length 7, so "Buoy" remains. With
            // more fields, the checksum is in a later one.
            if (f.size() == 5 && star != std::string::npos && star + 3 == label.size())
                label.resize(star);
            note->label = QString::fromLatin1(label.c_str());
            m_file->AddRecord(note);
        }
        break;
    case 171:
        if (ChecksumCounted(sentence) && f.size() >= 5) {
            double draft = 0.0;
            // Converted with the unit in force now; a later change of unit does not rescale the
            // stored draft.
            if (OdcNumber(f[4], draft))
                m_draft = draft * UnitFactor();
            else
                refusals.Refuse(kOdcNoNumber);
        }
        break;
    case 101:
        ParseSentence101(f);
        break;
    case 103:
        ParseSentence103(f);
        break;
    case 105:
        ParseSoundVelocity(sentence, f);
        break;
    case 111:
    case 113:
    case 115:
        ParseDepthEcho(sentence, f);
        break;
    default:
        break;
    }
}

bool CFileOdc::ChecksumCounted(const std::string& sentence)
{
    if (OdcChecksumOk(sentence))
        return true;
    refusals.Refuse(QStringLiteral("with a wrong checksum"));
    return false;
}

void CFileOdc::ParsePosition(const std::string& sentence, const std::vector<std::string>& f)
{
    // A sentence stopped here leaves m_time as it was, so what follows it takes the time of the
    // previous position.
    if (!ChecksumCounted(sentence) || f.size() < 8)
        return;
    m_time = ParseTime(f[2].c_str(), f[3].c_str());
    // Position, heading and speed are records of their own: each is read when its fields are
    // numbers, none is made up from a field that is not.
    double latitude = 0.0, longitude = 0.0, course = 0.0, knots = 0.0;
    if (OdcNumber(f[4], latitude) && OdcNumber(f[5], longitude)) {
        auto* position = new CRawDataPosition();
        position->time = m_time;
        position->latitude = latitude;
        position->longitude = longitude;
        position->flags = 1;   // grid coordinates are added when the import completes the records
        m_file->AddRecord(position);
    } else {
        refusals.Refuse(QStringLiteral("with a latitude or longitude that is no number"));
    }
    if (OdcNumber(f[6], course)) {
        auto* heading = new CRawDataHeading();
        heading->time = m_time;
        heading->trueHeading = course;
        heading->flags = 1;
        m_file->AddRecord(heading);
    } else {
        refusals.Refuse(kOdcNoNumber);
    }
    if (OdcNumber(f[7], knots)) {
        auto* speed = new CRawDataSpeed();
        speed->time = m_time;
        speed->speed = knots;
        m_file->AddRecord(speed);
    } else {
        refusals.Refuse(kOdcNoNumber);
    }
}

void CFileOdc::SoundVelocity(const std::vector<std::string>& f, const Layout& layout)
{
    if (f.size() < layout.velocityFields)
        return;
    long unit = 0;
    double velocity = 0.0;
    if (!ReadFieldInteger(f[3], unit)) {
        refusals.Refuse(kOdcNoNumber);
        return;
    }
    // Set before the time is tested, so the unit is known even when this sentence comes ahead of
    // the first position.
    m_unit = unit == 1 ? 9002 : 9001;
    if (m_time == 0.0)
        return;
    if (!OdcNumber(f[layout.velocityField], velocity)) {
        refusals.Refuse(kOdcNoNumber);
        return;
    }
    auto* sound = new CRawDataSound();
    sound->time = m_time;
    sound->soundVelocity = velocity * UnitFactor();
    m_file->AddRecord(sound);
}

void CFileOdc::DepthEcho(const std::string& sentence, const std::vector<std::string>& f, const Layout& layout)
{
    // The second test matters where the channel lies beyond the tenth field: channelField 11 needs
    // at least 12 fields.
    if (f.size() < 10 || f.size() <= layout.channelField || m_time == 0.0)
        return;
    long channel = 0;
    double rangeField = 0.0, depthField = 0.0;
    if (!ReadFieldInteger(f[layout.channelField], channel) || !OdcNumber(f[6], rangeField) ||
        !OdcNumber(f[4], depthField)) {
        refusals.Refuse(kOdcNoNumber);
        return;
    }
    const double range = rangeField * UnitFactor();
    // The field holds hundredths of the unit: 1234 with unit 9002 is 12.34 * 0.3048 = 3.76, to
    // which the draft, already converted, is added.
    const double depth = depthField / 100.0 * UnitFactor() + m_draft;
    auto* record = new CRawDataDepth();
    record->time = m_time;
    if (channel == 1) {
        record->depthLo = depth;
        record->flags = 1;
    } else if (channel == 2) {
        record->depthHi = depth;
        record->flags = 2;
    }
    m_file->AddRecord(record);
    WriteEcho(sentence, layout.samplesAfterComma, channel == 1 ? 1 : 2, layout.samplesEnd, range, depth);
}

// Works on the whole sentence instead of its fields, since a sample byte may itself be a comma and
// would be split there.
int CFileOdc::WriteEcho(const std::string& sentence, int comma, int channel, char end, double range,
                        double depth)
{
    std::size_t start = 0;
    for (int i = 0; i < comma; ++i) {
        start = sentence.find(',', start);
        if (start == std::string::npos)
            return -1;
        ++start;
    }
    // Searched from the back, so that a sample byte equal to the end character does not cut the
    // samples short.
    const std::size_t stop = sentence.rfind(end);
    if (stop == std::string::npos || stop <= start || stop - start > 0xFFFFu)
        return -1;
    const std::size_t n = stop - start;
    std::vector<std::uint16_t> samples(n);
    // One byte makes one sample: 65 becomes 65 * 255 = 16575.
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::uint16_t>(static_cast<int>(static_cast<signed char>(sentence[start + i])) * 255);
    Header h;
    h.Tag("#CEE", channel == 1 ? '2' : '1', 'M');
    PutBe32(h.bytes + 14, MillisecondsOfDay(m_time));
    // Depth goes into the header in hundredths with the rest cut off: 3.767 is stored as 376.
    PutBe32(h.bytes + 18, Truncate<std::uint32_t>(depth * 100.0));
    m_windowChanges.Add(binrecord::PutWindow(h.bytes, 0.0, range));
    PutBe16(h.bytes + 52, 2);
    if (m_bin)
        echoout::WriteEcho(m_bin, 1, 0, m_time, h, samples.data(), n);
    return 0;
}

void CFileOdcSyqwestSounder::ParseSoundVelocity(const std::string&, const std::vector<std::string>& f)
{
    // Velocity is field 8 of at least 12, the channel field 3, and the samples run from the ninth
    // comma to the last comma. ParseDepthEcho repeats this layout, so change both together.
    SoundVelocity(f, {12, 8, 3, 9, ','});
}

void CFileOdcSyqwestSounder::ParseDepthEcho(const std::string& sentence, const std::vector<std::string>& f)
{
    DepthEcho(sentence, f, {12, 8, 3, 9, ','});
}

void CFileOdcStrataBox::ParseSoundVelocity(const std::string&, const std::vector<std::string>& f)
{
    // Velocity is field 9 of at least 14, the channel field 11, and the samples run from the
    // twelfth comma to the last "*". The same values stand in ParseDepthEcho below.
    SoundVelocity(f, {14, 9, 11, 12, '*'});
}

void CFileOdcStrataBox::ParseDepthEcho(const std::string& sentence, const std::vector<std::string>& f)
{
    DepthEcho(sentence, f, {14, 9, 11, 12, '*'});
}
