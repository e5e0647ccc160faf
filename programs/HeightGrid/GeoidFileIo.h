#pragma once
// File handles of the converter's readers and writers: a read-only input and an output that
// reports a failed write or close, with little- and big-endian numbers.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/WholeFile.h"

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
    // Starts the new content of the file; text is written byte for byte (writers give their own
    // line ends). The file is written whole: it replaces a file of that name only when Finish
    // succeeds.
    explicit CGeoidOutput(const QString& path);
    ~CGeoidOutput();
    CGeoidOutput(const CGeoidOutput&) = delete;
    CGeoidOutput& operator=(const CGeoidOutput&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    void Write(const void* data, std::size_t n);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    // Closes the file and puts it in place; true when every write and the replacement
    // succeeded (otherwise a file that was there is left as it was).
    bool Finish();

private:
    std::unique_ptr<CWholeFileStream> m_out;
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
