// Recordings of echosounders as the raw data import reads them: every input goes through each
// reader (KEB plain and compressed, raw datagrams, DSO, the CEE log and echo file, both ODEC
// families) and through the Huffman expansion on its own.
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"
#include "formats/FileCee.h"
#include "formats/FileDSO.h"
#include "formats/FileKng.h"
#include "formats/FileOdc.h"
#include "formats/FileSonarsuiteClient.h"
#include "formats/HuffmanProcessing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto* text = reinterpret_cast<const char*>(data);
    {
        // As given, and behind a header that declares every record compressed.
        CRawDataFile file;
        CFileSonarsuiteClient reader;
        reader.ImportBytes(bytes, size, &file, sink);
        std::string compressed("KEB Huffman");
        compressed.resize(40, '\0');
        compressed.append(text, size);
        CFileSonarsuiteClient second;
        second.ImportBytes(reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size(), &file, sink);
    }
    {
        CRawDataFile file;
        CFileKng reader;
        reader.ImportBytes(bytes, size, &file, sink);
    }
    {
        CRawDataFile file;
        CFileDSO reader;
        reader.ImportBytes(bytes, size, &file, sink);
    }
    {
        CRawDataFile file;
        CFileCee reader;
        reader.ImportLogBytes(text, size, &file);
        reader.ImportEchoBytes(bytes, size, sink);
    }
    {
        CRawDataFile file;
        CFileOdcSyqwestSounder syqwest;
        syqwest.ImportBytes(text, size, &file, sink);
        CFileOdcStrataBox strata;
        strata.ImportBytes(text, size, &file, sink);
    }
    {
        CHuffmanProcessing huffman(4096);
        const std::size_t n = size < huffman.input.size() ? size : huffman.input.size();
        std::memcpy(huffman.input.data(), data, n);
        huffman.inputLength = n;
        if (huffman.Expand() && huffman.outputLength > huffman.output.size())
            __builtin_trap();
    }
    return 0;
}
