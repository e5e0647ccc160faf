#pragma once
// Reads a whole file into memory and hands it out through a cursor: lines, bytes, 16-bit,
// 32-bit and double values (optionally byte-reversed for big-endian formats), seeking and
// progress reports. Base of the chart, map, sonar and route file readers.
#include <QString>
#include <cstdint>
#include <memory>

class CFileBase {
public:
    CFileBase();
    virtual ~CFileBase();

    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;

    // Loads the file. In text mode CR LF pairs become LF. 0 on success; -1 when the file cannot
    // be opened or read, is empty, is too large for the buffer or memory runs out. Nothing is
    // loaded after a failure.
    int Open(const QString& path, bool binary);
    void Close();

    // Copies the next line into out (at most capacity - 1 bytes) and always terminates it with 0.
    // True for a whole line: one ended by a line feed (consumed, not copied) or the last line of
    // the data. False when nothing is left, or when the line did not fit: then out holds the
    // first capacity - 1 bytes and the next call continues in the same line.
    // A capacity of 1 holds no bytes at all: a line that is not empty is then passed over
    // whole (false, out empty) and the next call starts at the following line. Carriage returns
    // are copied like other bytes.
    bool ReadLine(char* out, int capacity);

    // The next value, advancing past it; 0 (position unchanged) when nothing is loaded or fewer
    // bytes remain than the value needs. Values are little-endian unless reverse is true.
    uint8_t ReadByte();
    int16_t ReadShort(bool reverse);
    int32_t ReadLong(bool reverse);
    double ReadDouble(bool reverse);

    // Moves the cursor; the end itself is allowed. Returns the previous position, or 0 (cursor
    // unchanged) when the position lies beyond the loaded data.
    uint32_t Seek(uint32_t position);

    // Posts the read percentage to the progress window when it changed since the last report.
    void ReportProgress();

    uint32_t GetSize() const { return m_size; }
    uint32_t GetPosition() const { return m_position; }
    bool IsEnd() const { return m_position >= m_size; }
    const uint8_t* GetBuffer() const { return m_buffer.get(); }

protected:
    // True when count bytes are available at the cursor.
    bool Available(uint32_t count) const { return m_buffer && m_position <= m_size && m_size - m_position >= count; }

    uint32_t m_size = 0;
    uint32_t m_position = 0;
    int32_t m_lastPercent = -1;
    std::unique_ptr<uint8_t[]> m_buffer;
};
