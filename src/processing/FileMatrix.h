#pragma once
// The matrix file (".mtx"): a 64-byte little-endian header ("MTX", columns, rows, extent, layer
// count, the four layer kinds, reserved bytes, the terminator 0x1F) and then, cell by cell (row 0
// in the south, column 0 in the west), one float32 per layer. Writes the grid of a map layer and
// reads a file into the grid of a new layer.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/WholeFile.h"

class CLayer;
class CGrid;

class CFileMatrix {
public:
    static constexpr int kHeaderSize = 64;
    static constexpr uint8_t kTerminator = 0x1F;

    CFileMatrix();
    ~CFileMatrix();
    CFileMatrix(const CFileMatrix&) = delete;
    CFileMatrix& operator=(const CFileMatrix&) = delete;

    // Loads the file into the layer's grid (a CGrid, created empty by the caller) and sets the
    // layer's counts, extent and cell sizes. 0 on success, -1 (logged) otherwise.
    int Read(const QString& path, CLayer* layer);
    // Writes the layer's grid. 0 when the header and every cell were written, -1 otherwise (logged
    // with the reason; a file that was there is left as it was).
    int Write(const QString& path, CLayer* layer);

    // Writing without a grid in memory: the header of a one-layer matrix, then the values row by
    // row (row 0 in the south) in as many calls as wanted, then EndStream. 0 on success; EndStream
    // gives -1 (and drops the new file, leaving a file that was there as it was) unless every
    // value of the header's size was written.
    int BeginStream(const QString& path, uint32_t columns, uint32_t rows, double minX, double minY, double maxX, double maxY);
    int StreamValues(const float* values, std::size_t count);
    int EndStream();
    // Drops a stream that will not be completed and its new file (a file that was there stays).
    void AbortStream();

    // The map layer reader of matrix files (format 13): gives the layer a grid and reads the file.
    static int ReadLayer(CLayer* layer, const QString& path, int format);

private:
    int ReadHeader();
    int WriteHeader();
    CGrid* Grid() const;
    void Close();

    CLayer* m_layer = nullptr;
    int64_t m_fileSize = 0;
    uint32_t m_layerCount = 1;
    std::FILE* m_file = nullptr;
    std::unique_ptr<CWholeFileStream> m_out;   // the file being written, while it is
    QString m_streamPath;
    QString m_streamError;
    uint64_t m_streamExpected = 0;
    uint64_t m_streamWritten = 0;
    bool m_streamFailed = false;
};
