#include "foundation/FileBase.h"

#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/AppServices.h"

CFileBase::CFileBase() = default;

CFileBase::~CFileBase() = default;

int CFileBase::Open(const QString& path, bool binary)
{
    Close();
    if (path.isEmpty())
        return -1;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return -1;

    // The size is held in 32 bits, one byte is kept for the terminating 0.
    long long fileSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        fileSize = ftello(file);
        std::rewind(file);
    }
    if (fileSize <= 0 || fileSize >= static_cast<long long>(std::numeric_limits<uint32_t>::max())) {
        std::fclose(file);
        return -1;
    }

    const uint32_t capacity = static_cast<uint32_t>(fileSize);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(capacity) + 1]);
    if (!buffer) {
        std::fclose(file);
        return -1;
    }
    const size_t read = std::fread(buffer.get(), 1, capacity, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || read == 0)
        return -1;

    uint32_t size = static_cast<uint32_t>(read);
    if (!binary) {
        // Text mode: CR LF becomes LF, as the text readers expect.
        uint8_t* data = buffer.get();
        uint32_t out = 0;
        for (uint32_t in = 0; in < size; ++in) {
            if (data[in] == '\r' && in + 1 < size && data[in + 1] == '\n')
                continue;
            data[out++] = data[in];
        }
        size = out;
    }
    buffer[size] = 0;

    m_buffer = std::move(buffer);
    m_size = size;
    m_position = 0;
    m_lastPercent = -1;
    return 0;
}

void CFileBase::Close()
{
    m_buffer.reset();
    m_size = 0;
    m_position = 0;
}

bool CFileBase::ReadLine(char* out, int capacity)
{
    if (!out || capacity <= 0)
        return false;
    out[0] = 0;
    if (!m_buffer || m_position >= m_size)
        return false;

    const uint8_t* data = m_buffer.get();
    const uint32_t room = static_cast<uint32_t>(capacity - 1);
    uint32_t copied = 0;
    while (m_position < m_size && copied < room) {
        const uint8_t c = data[m_position++];
        if (c == '\n') {
            out[copied] = 0;
            return true;
        }
        out[copied++] = static_cast<char>(c);
    }
    out[copied] = 0;
    if (m_position >= m_size)
        return true; // the last line, without a line feed
    if (data[m_position] == '\n') {
        ++m_position; // the line filled the buffer exactly
        return true;
    }
    if (room == 0) {
        // A buffer with no room for a single byte can never take the line: it is passed over
        // whole, so that a reading loop still moves on.
        while (m_position < m_size && data[m_position++] != '\n') {
        }
    }
    return false;
}

uint8_t CFileBase::ReadByte()
{
    if (!Available(1))
        return 0;
    return m_buffer[m_position++];
}

int16_t CFileBase::ReadShort(bool reverse)
{
    if (!Available(2))
        return 0;
    const uint8_t* p = m_buffer.get() + m_position;
    m_position += 2;
    return reverse ? qFromBigEndian<int16_t>(p) : qFromLittleEndian<int16_t>(p);
}

int32_t CFileBase::ReadLong(bool reverse)
{
    if (!Available(4))
        return 0;
    const uint8_t* p = m_buffer.get() + m_position;
    m_position += 4;
    return reverse ? qFromBigEndian<int32_t>(p) : qFromLittleEndian<int32_t>(p);
}

double CFileBase::ReadDouble(bool reverse)
{
    if (!Available(8))
        return 0.0;
    const uint8_t* p = m_buffer.get() + m_position;
    m_position += 8;
    const uint64_t bits = reverse ? qFromBigEndian<uint64_t>(p) : qFromLittleEndian<uint64_t>(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t CFileBase::Seek(uint32_t position)
{
    if (m_size != 0 && position > m_size)
        return 0;
    const uint32_t previous = m_position;
    m_position = position;
    return previous;
}

void CFileBase::ReportProgress()
{
    if (m_size == 0)
        return;
    const int32_t percent = static_cast<int32_t>(static_cast<float>(m_position) / static_cast<float>(m_size) * 100.0f);
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    // Posted, never sent: a reading loop on a worker thread does not wait for the window.
    AppServices().PostProgressPercent(percent);
}
