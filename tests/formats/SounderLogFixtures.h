#pragma once
// Small recordings of the sounder formats, built byte by byte from their layouts, and a reader
// of the echo records the importers write.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sounderlogs {

inline void Le16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void Le32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
inline void Be16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
inline void LeFloat(QByteArray& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Le32(b, v);
}
inline void PutLe16(QByteArray& b, int at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void PutLe32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline void PutLeFloat(QByteArray& b, int at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutLe32(b, at, v);
}
inline void PutLeDouble(QByteArray& b, int at, double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    PutLe32(b, at, std::uint32_t(v));
    PutLe32(b, at + 4, std::uint32_t(v >> 32));
}
inline void PutBe16(QByteArray& b, int at, std::uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}
inline void PutBe32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * (3 - i))) & 0xFF);
}

// One datagram of a raw datagram file: length, type, file time, data, length again.
inline QByteArray KngDatagram(const char* type, std::uint64_t fileTime, const QByteArray& data, int trailerDelta = 0)
{
    QByteArray b;
    Le32(b, std::uint32_t(12 + data.size()));
    b.append(type, 4);
    Le32(b, std::uint32_t(fileTime));
    Le32(b, std::uint32_t(fileTime >> 32));
    b.append(data);
    Le32(b, std::uint32_t(12 + data.size() + trailerDelta));
    return b;
}

// The file time of seconds since 1970.
inline std::uint64_t FileTimeOf(double seconds)
{
    return std::uint64_t((seconds + 11644473600.0) * 1e7 + 0.5);
}

// A KEB ping body of type 0xB9 with local date and time, channels of 'samples' each and a
// geographic position.
inline QByteArray KebB9Body(int channels, int day, int month, int year, int hour, int minute, int second, int ms,
                            const std::vector<std::uint16_t>& samples, float depthHi, float depthLo, int unit = 0)
{
    QByteArray b(104 + 3232 * (channels < 1 ? 1 : channels), '\0');
    b[0] = char(0xB9);
    b[5] = char(channels);
    b[8] = char(day);
    b[9] = char(month);
    PutLe16(b, 10, std::uint16_t(year));
    b[12] = char(hour);
    b[13] = char(minute);
    b[14] = char(second);
    PutLe16(b, 15, std::uint16_t(ms));
    b[17] = char(unit);
    PutLe16(b, 20, 2);
    PutLe16(b, 22, 40);
    b[57] = 0;
    PutLeDouble(b, 58, 52.5);
    PutLeDouble(b, 66, 4.25);
    for (int c = 0; c < channels; ++c) {
        const int block = 104 + 3232 * c;
        PutLe16(b, block + 1, std::uint16_t(samples.size()));
        PutLeFloat(b, block + 18, c == 0 ? depthHi : depthLo);
        for (std::size_t i = 0; i < samples.size(); ++i)
            PutLe16(b, block + 32 + int(2 * i), samples[i]);
    }
    return b;
}

inline QByteArray KebRecord(std::uint8_t type, const QByteArray& body, bool annotation = false)
{
    QByteArray b;
    b.append(char(type));
    b.append(4, '\0');
    Le32(b, std::uint32_t(body.size()));
    b.append(char(annotation ? 1 : 0));
    b.append(body);
    return b;
}

inline QByteArray KebHeader(const char* text)
{
    QByteArray b(text);
    b.resize(40, '\0');
    return b;
}

// A DSO record: lead, time stamp, length, body.
inline QByteArray DsoRecord(const char* stamp, const QByteArray& body)
{
    QByteArray b(4, 'L');
    b.append(stamp);
    b.append('\0');
    Le32(b, std::uint32_t(body.size()));
    b.append(body);
    return b;
}

inline QByteArray DsoEcho(char channel, char unit, std::uint32_t depth, const std::vector<std::uint16_t>& samples)
{
    QByteArray b(54, '\0');
    b[5] = channel;
    b[7] = unit;
    PutBe32(b, 18, depth);
    PutBe16(b, 46, std::uint16_t(samples.size()));
    PutBe16(b, 48, 2);
    for (std::uint16_t s : samples)
        Be16(b, s);
    return b;
}

inline QByteArray DsoText(int kind, const char* text)
{
    QByteArray b(118, '\0');
    b[5] = 'N';
    PutLe16(b, 16, std::uint16_t(kind));
    std::memcpy(b.data() + 18, text, std::strlen(text));
    return b;
}

// A ping of a CEE echo file.
inline QByteArray CeePing(char channel, const char* ms, const std::vector<std::uint16_t>& samples, int count = -1)
{
    QByteArray b("PNG ");
    b.append(channel);
    b.append(' ');
    b.append(ms);
    b.append(' ');
    QByteArray head(42, '\0');
    PutBe32(head, 18, 1000);
    PutBe16(head, 22, 50);
    PutBe16(head, 24, 20);
    PutBe16(head, 34, 25);
    PutBe16(head, 39, std::uint16_t(count < 0 ? int(samples.size()) : count));
    b.append(head);
    for (std::uint16_t s : samples)
        Be16(b, s);
    return b;
}

// An NMEA-style sentence with its checksum.
inline std::string WithChecksum(const std::string& body)
{
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

// The echo records of a BIN stream: prefix time and the 58-byte header with samples.
struct EchoRecord {
    double time = 0.0;
    std::uint16_t flags = 0;
    std::uint32_t word = 0;
    std::vector<unsigned char> header;
    std::vector<std::uint16_t> samples;
    std::uint16_t HeaderBe16(int at) const { return std::uint16_t((header[at] << 8) | header[at + 1]); }
    std::uint32_t HeaderBe32(int at) const
    {
        return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16)
            | (std::uint32_t(header[at + 2]) << 8) | header[at + 3];
    }
};

inline std::vector<EchoRecord> ReadEchoes(const QByteArray& bytes)
{
    std::vector<EchoRecord> out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    std::size_t at = 0;
    const std::size_t size = std::size_t(bytes.size());
    while (size - at >= 26) {
        EchoRecord r;
        r.flags = std::uint16_t(p[at] | (p[at + 1] << 8));
        std::memcpy(&r.word, p + at + 2, 4);
        std::memcpy(&r.time, p + at + 6, 8);
        std::uint32_t length;
        std::memcpy(&length, p + at + 22, 4);
        at += 26;
        if (length < 58 || length > size - at)
            break;
        r.header.assign(p + at, p + at + 58);
        for (std::size_t i = 58; i + 1 < length; i += 2)
            r.samples.push_back(std::uint16_t((p[at + i] << 8) | p[at + i + 1]));
        at += length;
        out.push_back(std::move(r));
    }
    return out;
}

// Everything written to a temporary stream.
inline QByteArray StreamBytes(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        bytes.append(chunk, qsizetype(n));
    return bytes;
}

// The sampled window of an echo record as its echo header holds it: the unit byte 6 ('C': the
// range end in centimetres), the start in centimetres (bytes 24-25), the range span (34-35) and
// the range end (36-37); and the number of samples.
struct EchoWindow {
    char unit;
    std::uint16_t startCm;
    std::uint16_t span;
    std::uint16_t end;
    std::uint16_t samples;
    char depthUnit = 'M'; // 'F': the window and depths in feet
};

// BIN records of high-frequency echoes, one a second from 'time' (the prefix time; the header
// has no time of day), each with its window and the samples 0, 1, 2, ...
inline QByteArray WindowEchoes(const std::vector<EchoWindow>& windows, double time)
{
    QByteArray bytes;
    for (const EchoWindow& w : windows) {
        QByteArray prefix(26, '\0');
        PutLe16(prefix, 0, 1);
        PutLe32(prefix, 2, 1);
        PutLeDouble(prefix, 6, time);
        PutLe32(prefix, 22, 58u + 2u * w.samples);
        QByteArray header(58, '\0');
        header.replace(0, 8, QByteArray("####,1") + w.unit + w.depthUnit);
        PutBe32(header, 14, 0xFFFFFFFFu);
        PutBe16(header, 24, w.startCm);
        PutBe16(header, 34, w.span);
        PutBe16(header, 36, w.end);
        PutBe16(header, 50, w.samples);
        PutBe16(header, 52, 2);
        bytes += prefix + header;
        for (std::uint16_t i = 0; i < w.samples; ++i)
            Be16(bytes, i);
        time += 1.0;
    }
    return bytes;
}

// Profiler data files (SES): the file header of a sub-format with its block header size, and blocks.
inline void SesPut16(QByteArray& b, qsizetype at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
inline void SesPut32(QByteArray& b, qsizetype at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline void SesPutText(QByteArray& b, qsizetype at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }

inline QByteArray SesFileHeader(std::uint16_t subFormat, std::uint16_t blockHeader)
{
    QByteArray h(subFormat == 7 ? 4096 : 128, '\0');
    SesPutText(h, 0, "SES");
    SesPut16(h, 3, subFormat);
    SesPut16(h, 5, blockHeader);
    return h;
}

// A 320-byte block with two parts of n samples each (the sample bytes given).
inline QByteArray Ses320Block(const char* clock, const char* a, const char* b, std::uint16_t n, const QByteArray& sample)
{
    QByteArray h(320, '\0');
    SesPutText(h, 0, "06.05.2024");
    SesPutText(h, 11, clock);
    SesPutText(h, 20, a);
    SesPutText(h, 32, b);
    SesPut32(h, 125, 2);       // range start
    SesPut32(h, 129, 20);      // range length
    SesPut32(h, 144, n / 2);   // bottom halfway: 2 + 10 m
    SesPut32(h, 148, n / 4);
    SesPut16(h, 268, n);
    SesPut16(h, 272, n);
    for (int part = 0; part < 2; ++part)
        for (int i = 0; i < n; ++i)
            h += sample;
    return h;
}

} // namespace sounderlogs
