#pragma once
// File handles of the converter's readers and writers: a read-only input and an output that
// reports a failed write or close, with little- and big-endian numbers.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

class CGeoidInput {
public:
    explicit CGeoidInput(const QString& path);
    ~CGeoidInput();
    CGeoidInput(const CGeoidInput&) = delete;
    CGeoidInput& operator=(const CGeoidInput&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    std::FILE* File() const { return m_file; }
    // Reads exactly n bytes; false at the end of the file.
    bool Read(void* data, std::size_t n);

private:
    std::FILE* m_file = nullptr;
};

class CGeoidOutput {
public:
    // Creates or empties the file; text is written byte for byte (writers give their own line ends).
    explicit CGeoidOutput(const QString& path);
    ~CGeoidOutput();
    CGeoidOutput(const CGeoidOutput&) = delete;
    CGeoidOutput& operator=(const CGeoidOutput&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    void Write(const void* data, std::size_t n);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    // Closes the file; true when every write and the close succeeded.
    bool Finish();

private:
    std::FILE* m_file = nullptr;
    bool m_ok = true;
};

namespace geoidio {
double LeDouble(const unsigned char* p);
float LeFloat(const unsigned char* p);
std::int32_t LeInt32(const unsigned char* p);
std::int16_t LeInt16(const unsigned char* p);
double BeDouble(const unsigned char* p);
float BeFloat(const unsigned char* p);
std::int32_t BeInt32(const unsigned char* p);
std::int16_t BeInt16(const unsigned char* p);
void PutLe(unsigned char* p, double v);
void PutLe(unsigned char* p, float v);
void PutLe(unsigned char* p, std::int32_t v);
void PutLe(unsigned char* p, std::int16_t v);
void PutBe(unsigned char* p, double v);
void PutBe(unsigned char* p, float v);
void PutBe(unsigned char* p, std::int32_t v);
} // namespace geoidio
