/*
 * Wraps C file handles for byte-exact reading and for output that takes its place only when
 * complete, and converts numbers between host order and a fixed byte order. An output is opened,
 * written any number of times and then finished once; a failed write is remembered and decides the
 * outcome at Finish, so callers need not check each write.
 */
#include "GeoidFileIo.h"
#include <QFile>
#include <QtEndian>

CGeoidInput::CGeoidInput(const QString& path)
{
    if (!path.isEmpty())
        m_file = std::fopen(QFile::encodeName(path).constData(), "rb");
}

CGeoidInput::~CGeoidInput()
{
    if (m_file)
        std::fclose(m_file);
}

bool CGeoidInput::Read(void* data, std::size_t n)
{
    // With an item size of 1, fread returns bytes, so a short read shows as a count below n; data
    // may then be partly overwritten.
    return m_file && std::fread(data, 1, n, m_file) == n;
}

CGeoidOutput::CGeoidOutput(const QString& path)
{
    if (path.isEmpty())
        return;
    // m_out owns the handle and m_file only borrows it, so nothing here closes it directly.
    m_out = std::make_unique<CWholeFileStream>(path);
    m_file = m_out->File();
}

// Dropped unfinished, the new file goes and a file that was there stays as it was.
CGeoidOutput::~CGeoidOutput() = default;

void CGeoidOutput::Write(const void* data, std::size_t n)
{
    if (m_file && n > 0 && std::fwrite(data, 1, n, m_file) != n)
        m_ok = false;
}

bool CGeoidOutput::Finish()
{
    if (!m_file)
        return false;
    // Cleared first, so later writes are ignored and a second Finish returns false.
    m_file = nullptr;
    if (!m_ok) {
        m_out->Abandon();
        return false;
    }
    return m_out->Finish();
}

namespace geoidio {
// The bytes 01 00 00 00 give 1 through LeInt32 but 16777216 through BeInt32, whatever the host's
// order.
double LeDouble(const unsigned char* p) { return qFromLittleEndian<double>(p); }
float LeFloat(const unsigned char* p) { return qFromLittleEndian<float>(p); }
std::int32_t LeInt32(const unsigned char* p) { return qFromLittleEndian<std::int32_t>(p); }
std::int16_t LeInt16(const unsigned char* p) { return qFromLittleEndian<std::int16_t>(p); }
double BeDouble(const unsigned char* p) { return qFromBigEndian<double>(p); }
float BeFloat(const unsigned char* p) { return qFromBigEndian<float>(p); }
std::int32_t BeInt32(const unsigned char* p) { return qFromBigEndian<std::int32_t>(p); }
std::int16_t BeInt16(const unsigned char* p) { return qFromBigEndian<std::int16_t>(p); }
// The type of v picks the overload and so the bytes written: 1.0 fills 8, 1.0f fills 4.
void PutLe(unsigned char* p, double v) { qToLittleEndian<double>(v, p); }
void PutLe(unsigned char* p, float v) { qToLittleEndian<float>(v, p); }
void PutLe(unsigned char* p, std::int32_t v) { qToLittleEndian<std::int32_t>(v, p); }
void PutLe(unsigned char* p, std::int16_t v) { qToLittleEndian<std::int16_t>(v, p); }
void PutBe(unsigned char* p, double v) { qToBigEndian<double>(v, p); }
void PutBe(unsigned char* p, float v) { qToBigEndian<float>(v, p); }
void PutBe(unsigned char* p, std::int32_t v) { qToBigEndian<std::int32_t>(v, p); }
} // namespace geoidio
