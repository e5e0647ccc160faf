/*
 * Reads and writes elevation matrices in a binary format: a 64-byte header followed by
 * little-endian 32-bit floats, with the values of all layers of one cell side by side. Reading
 * checks the header against the file size before it creates the layer's grid and spreads the
 * values over it. Writing goes either from a finished grid in one call, or as a one-layer stream
 * that is begun, fed in pieces and ended. Both writing paths share the header routine and the
 * output stream object, which replaces the target file only when it is told to finish. The file
 * handle, layer pointer and layer count are members that the steps hand to each other, so one
 * object handles one file at a time.
 */
#include "processing/FileMatrix.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "foundation/AppServices.h"
#include "map/Layer.h"
#include "foundation/HelperText.h"
#include "processing/Grid.h"

namespace {

constexpr const char* kLogCategory = "Processing";
// Cell values are read and written in blocks of this many floats.
constexpr std::size_t kBlockValues = 1 << 18;

void LogMatrix(int level, const char* text)
{
    // The text goes in as an argument rather than as the format, so a percent sign in it is
    // printed as it stands.
    WriteLogF(GetTimeSeconds(), level, kLogCategory, "%s", text);
}

uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Builds the bit pattern from the highest byte down and copies it into a double, so the result
// does not depend on the byte order of the machine or on the alignment of p.
double ReadF64(const unsigned char* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutU32(unsigned char* p, uint32_t v)
{
    // Lowest byte first: 300 is 0x12C and becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutF64(unsigned char* p, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float FloatFromLE(const unsigned char* p)
{
    const uint32_t bits = ReadU32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutFloatLE(unsigned char* p, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    PutU32(p, bits);
}

} // namespace

CFileMatrix::CFileMatrix() = default;

CFileMatrix::~CFileMatrix()
{
    Close();
}

// Ends whatever the object has open, for reading or writing, and does nothing when nothing is
// open. Read, Write and BeginStream call it first, so an object can be reused, and a stream still
// in progress is then dropped.
void CFileMatrix::Close()
{
    if (m_out) {
        // A file being written that was not finished: the old file stays as it was.
        m_out.reset();
        // The handle came from m_out and goes with it; without this reset the fclose below would
        // be given a handle that is no longer ours.
        m_file = nullptr;
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// Null when there is no layer, when the layer has no grid, or when its grid is of another class;
// callers have to test for it.
CGrid* CFileMatrix::Grid() const
{
    return m_layer ? dynamic_cast<CGrid*>(m_layer->grid) : nullptr;
}

int CFileMatrix::ReadLayer(CLayer* layer, const QString& path, int)
{
    if (!layer)
        return -1;
    // A missing grid and one of another class both fail the cast. The old one is deleted because
    // the layer owns its grid, and Read needs a CGrid in place before it starts. The new grid
    // stays with the layer even if reading then fails.
    if (!dynamic_cast<CGrid*>(layer->grid)) {
        delete layer->grid;
        layer->grid = new CGrid;
    }
    CFileMatrix file;
    return file.Read(path, layer);
}

int CFileMatrix::Read(const QString& path, CLayer* layer)
{
    Close();
    m_layer = layer;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Opening matrix file, file = [%s].", qUtf8Printable(path));
    m_file = (layer && !path.isEmpty()) ? std::fopen(QFile::encodeName(path).constData(), "rb") : nullptr;
    if (!m_file) {
        LogMatrix(LOG_ERROR, "[Matrix] Opening matrix file failed, the selected file doesn't exist.");
        return -1;
    }
    struct stat info {};
    // If the size cannot be found it counts as 0, which the minimum size check below turns into a
    // failed read.
    m_fileSize = fstat(fileno(m_file), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Matrix file size is [%lld] bytes.",
              static_cast<long long>(m_fileSize));
    if (m_fileSize < kHeaderSize) {
        LogMatrix(LOG_ERROR, "[Matrix] Opening matrix file failed, the size of the file is invalid (at least 64 bytes required).");
        Close();
        return -1;
    }
    if (ReadHeader() != 0) {
        Close();
        return -1;
    }
    CGrid* grid = Grid();
    if (!grid) {
        Close();
        return -1;
    }
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Processing matrix file data (%ld layers)...",
              static_cast<long>(m_layerCount));
    // ReadHeader has already limited the layer count to 1 up to kMaxLayers and refused zero sizes,
    // so the narrowing to uint8_t loses nothing and there is at least one value to read.
    if (!grid->Create(layer->sizeX, layer->sizeY, static_cast<uint8_t>(m_layerCount))) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file data failed, unable to allocate memory.");
        Close();
        return -1;
    }
    const uint64_t cells = grid->GetCellCount();
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Reading %lu data values from matrix file...",
              static_cast<unsigned long>(cells));
    const uint64_t total = cells * m_layerCount;
    // At most 262144 values of 4 bytes, so 1 MiB, however large the matrix is; a small matrix gets
    // a buffer of just its own size.
    std::vector<unsigned char> block(std::min<uint64_t>(total, kBlockValues) * 4);
    double* layers[CGrid::kMaxLayers] = {};
    for (uint32_t j = 0; j < m_layerCount; ++j)
        layers[j] = grid->Values(static_cast<int>(j)).data();
    // cell and slot live outside the block loop because a block may end in the middle of a cell:
    // with 3 layers, 262144 values are 87381 whole cells and one value of the next. With 2 layers
    // the first three values go to layer 0 cell 0, layer 1 cell 0 and layer 0 cell 1.
    uint32_t cell = 0;
    uint32_t slot = 0;
    for (uint64_t done = 0; done < total;) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(total - done, kBlockValues));
        const std::size_t got = std::fread(block.data(), 4, want, m_file);
        for (std::size_t k = 0; k < got; ++k) {
            layers[slot][cell] = FloatFromLE(&block[4 * k]);
            if (++slot == m_layerCount) {
                slot = 0;
                ++cell;
            }
        }
        // A value that cannot be read leaves its cell void.
        if (got < want)
            break;
        done += want;
    }
    LogMatrix(LOG_SUCCESS, "[Matrix] Finished processing matrix file data.");
    LogMatrix(LOG_SUCCESS, "[Matrix] Loading and processing matrix file was successfull.");
    Close();
    return 0;
}

// Takes the header in four reads: signature, fields, 12 bytes that are not interpreted,
// terminator. The layer's extent and size are filled in before the later checks, so a header
// refused by one of them has still changed the layer.
int CFileMatrix::ReadHeader()
{
    LogMatrix(LOG_INFO, "[Matrix] Processing matrix file header...");
    unsigned char h[kHeaderSize] = {};
    if (std::fread(h, 1, 3, m_file) != 3) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file failed, file is not a valid matrix file.");
        return -1;
    }
    if (std::memcmp(h, "MTX", 3) != 0) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file failed, matrix file signature could not be found.");
        return -1;
    }
    // These are bytes 3 to 50. The count is judged further down, after the fields are logged;
    // until then bytes that could not be read are zero from the buffer's initialisation.
    const std::size_t fields = std::fread(h + 3, 1, 48, m_file);
    CGrid* grid = Grid();
    const uint32_t columnField = ReadU32(h + 3);
    const uint32_t rowField = ReadU32(h + 7);
    m_layer->minX = ReadF64(h + 11);
    m_layer->minY = ReadF64(h + 19);
    m_layer->maxX = ReadF64(h + 27);
    m_layer->maxY = ReadF64(h + 35);
    m_layerCount = ReadU32(h + 43);
    if (grid) {
        for (int slot = 0; slot < CGrid::kMaxLayers; ++slot)
            grid->SetLayerType(h[47 + slot], slot);
    }
    // Only the low 16 bits of the counts are the matrix's size.
    m_layer->sizeX = static_cast<uint16_t>(columnField & 0xFFFF);
    m_layer->sizeY = static_cast<uint16_t>(rowField & 0xFFFF);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Number of matrix cells in X-Direction = [%ld].",
              static_cast<long>(m_layer->sizeX));
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Number of matrix cells in Y-Direction = [%ld].",
              static_cast<long>(m_layer->sizeY));
    WriteLogF(GetTimeSeconds(), LOG_INFO, kLogCategory, "[Matrix] Number of matrix layers = [%ld].",
              static_cast<long>(m_layerCount));
    if (fields != 48 || std::fread(h + 51, 1, 12, m_file) != 12) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file failed, invalid header format.");
        return -1;
    }
    if (std::fread(h + 63, 1, 1, m_file) != 1 || h[63] != kTerminator) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file failed, the header terminator was expected but not found.");
        return -1;
    }
    // This also catches a count whose low 16 bits are all zero, such as 65536.
    if (m_layer->sizeX == 0 || m_layer->sizeY == 0) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file failed, either the column or row count is equal to zero.");
        return -1;
    }
    // Read uses the count as the bound for its array of kMaxLayers pointers, so a larger one must
    // not get past here.
    if (m_layerCount < 1 || m_layerCount > static_cast<uint32_t>(CGrid::kMaxLayers)) {
        LogMatrix(LOG_ERROR, "[Matrix] Processing matrix file failed, the file doesn't contain elevation data.");
        return -1;
    }
    // In 64 bits: the largest matrix of four layers holds more than 4 GB of values.
    const uint64_t expected = static_cast<uint64_t>(m_layer->sizeX) * m_layer->sizeY * m_layerCount * 4u + kHeaderSize;
    // For 100 by 50 cells and 2 layers, 100 * 50 * 2 * 4 + 64 = 40064 bytes are needed. A longer
    // file is accepted and its tail is not read.
    if (static_cast<uint64_t>(m_fileSize) < expected) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kLogCategory,
                  "[Matrix] Processing matrix file failed, the file seems to be corrupted. %lld Bytes were expected, but file size is %lld.",
                  static_cast<long long>(expected), static_cast<long long>(m_fileSize));
        return -1;
    }
    // The extent is divided by the number of cells, not by the steps between them: 0 to 100 over
    // 50 columns gives 2. The grid's single cell size is taken from the x direction. The divisors
    // are known to be non-zero from the check above.
    m_layer->scaleX = (m_layer->maxX - m_layer->minX) / m_layer->sizeX;
    m_layer->scaleY = (m_layer->maxY - m_layer->minY) / m_layer->sizeY;
    if (grid) {
        grid->SetCellSize(m_layer->scaleX);
        grid->SetExtent(m_layer->minX, m_layer->minY, m_layer->maxX, m_layer->maxY);
        grid->SetOwner(m_layer);
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kLogCategory,
              "[Matrix] Successfully processed matrix file header. Cell spacing is %.3lf units.", m_layer->scaleX);
    return 0;
}

int CFileMatrix::Write(const QString& path, CLayer* layer)
{
    Close();
    m_layer = layer;
    CGrid* grid = Grid();
    if (path.isEmpty() || !grid)
        return -1;
    // Written whole: the old file is replaced only once every value is on disk.
    m_out = std::make_unique<CWholeFileStream>(path);
    m_file = m_out->File();
    if (!m_file) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kLogCategory, "[Matrix] Writing matrix file failed (%s), file = [%s].",
                  qUtf8Printable(m_out->Error()), qUtf8Printable(path));
        Close();
        return -1;
    }
    // This count sets the interleaving of the values below and must match the one WriteHeader
    // stores, which comes from the same grid.
    m_layerCount = grid->GetLayerCount();
    if (WriteHeader() != 0) {
        // errno is turned into text before Close and the logging, since either may change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        Close();
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kLogCategory,
                  "[Matrix] Writing matrix file failed (%s), file = [%s]; a file that was there is left as it was.",
                  qUtf8Printable(why), qUtf8Printable(path));
        return -1;
    }
    const uint64_t total = static_cast<uint64_t>(grid->GetCellCount()) * m_layerCount;
    std::vector<unsigned char> block(std::min<uint64_t>(total, kBlockValues) * 4);
    uint64_t written = 0;
    const double* layers[CGrid::kMaxLayers] = {};
    for (uint32_t j = 0; j < m_layerCount; ++j)
        layers[j] = grid->Values(static_cast<int>(j)).data();
    uint32_t cell = 0;
    uint32_t slot = 0;
    for (uint64_t done = 0; done < total;) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(total - done, kBlockValues));
        for (std::size_t k = 0; k < count; ++k) {
            // The grid holds doubles but the file holds floats, so precision is lost here:
            // 16777217 is stored as 16777216.
            PutFloatLE(&block[4 * k], static_cast<float>(layers[slot][cell]));
            if (++slot == m_layerCount) {
                slot = 0;
                ++cell;
            }
        }
        const std::size_t put = std::fwrite(block.data(), 4, count, m_file);
        // written includes the part of a block that still went out before a failure, while done
        // advances by whole blocks; the log reports the former.
        written += put;
        if (put < count)
            break;
        done += count;
    }
    const QString why = written < total ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
    // Finish is reached only with every value written. Otherwise it is skipped, and resetting
    // m_out below drops the new file.
    const bool finished = written == total && m_out->Finish();
    // The stream's own error has to be fetched before m_out is reset.
    const QString reason = why.isEmpty() ? m_out->Error() : why;
    m_file = nullptr;
    m_out.reset();
    if (!finished) {
        // A full disk must not pass for a written matrix.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kLogCategory,
                  "[Matrix] Writing matrix file failed (%s), %lld of %lld data values were written, file = [%s]; a "
                  "file that was there is left as it was.",
                  qUtf8Printable(reason), static_cast<long long>(written), static_cast<long long>(total), qUtf8Printable(path));
        return -1;
    }
    return 0;
}

namespace {

// The 64-byte header: "MTX", the counts, the extent, the layer count and kinds, the terminator.
bool PutMatrixHeader(std::FILE* file, uint32_t columns, uint32_t rows, const double extent[4], uint32_t layers,
                     const uint8_t kinds[CGrid::kMaxLayers])
{
    if (std::fwrite("MTX", 1, 3, file) != 3)
        return false;
    // The 61 bytes after the signature, so each offset here is 3 less than in the file: the layer
    // count at 40 is byte 43, the terminator at 60 is byte 63. The 12 bytes from 48 to 59 stay
    // zero.
    unsigned char h[CFileMatrix::kHeaderSize - 3] = {};
    PutU32(h + 0, columns);
    PutU32(h + 4, rows);
    for (int i = 0; i < 4; ++i)
        PutF64(h + 8 + 8 * i, extent[i]);
    PutU32(h + 40, layers);
    for (int slot = 0; slot < CGrid::kMaxLayers; ++slot)
        h[44 + slot] = kinds[slot];
    h[60] = CFileMatrix::kTerminator;
    return std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

} // namespace

int CFileMatrix::WriteHeader()
{
    CGrid* grid = Grid();
    const double extent[4] = {m_layer->minX, m_layer->minY, m_layer->maxX, m_layer->maxY};
    uint8_t kinds[CGrid::kMaxLayers];
    for (int slot = 0; slot < CGrid::kMaxLayers; ++slot)
        kinds[slot] = grid->GetLayerType(slot);
    return PutMatrixHeader(m_file, m_layer->sizeX, m_layer->sizeY, extent, grid->GetLayerCount(), kinds) ? 0 : -1;
}

// Starts a one-layer matrix that needs no CLayer or grid. StreamValues follows as often as needed,
// then EndStream to keep the file or AbortStream to drop it. After a failure here no file is open,
// so the later calls return -1.
int CFileMatrix::BeginStream(const QString& path, uint32_t columns, uint32_t rows, double minX, double minY,
                             double maxX, double maxY)
{
    Close();
    m_streamPath = path;
    m_streamWritten = 0;
    // Multiplied in 64 bits, as 65535 * 65535 cells with larger, not yet checked counts could pass
    // the range of 32 bits.
    m_streamExpected = static_cast<uint64_t>(columns) * rows;
    m_streamFailed = false;
    if (path.isEmpty() || columns == 0 || rows == 0 || columns > 0xFFFF || rows > 0xFFFF)
        return -1;
    m_out = std::make_unique<CWholeFileStream>(path);
    m_file = m_out->File();
    if (!m_file) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kLogCategory, "[Matrix] Writing matrix file failed (%s), file = [%s].",
                  qUtf8Printable(m_out->Error()), qUtf8Printable(path));
        Close();
        return -1;
    }
    const double extent[4] = {minX, minY, maxX, maxY};
    const uint8_t kinds[CGrid::kMaxLayers] = {0, 0, 0, 0};
    if (!PutMatrixHeader(m_file, columns, rows, extent, 1, kinds)) {
        AbortStream();
        return -1;
    }
    return 0;
}

// Appends values in file order; the pieces may be of any size and need not match rows. The first
// failed write is remembered, and further calls are refused until a new stream is begun. The
// failure is logged by EndStream, not here.
int CFileMatrix::StreamValues(const float* values, std::size_t count)
{
    if (!m_file || m_streamFailed)
        return -1;
    std::vector<unsigned char> block(std::min(count, kBlockValues) * 4);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kBlockValues);
        for (std::size_t k = 0; k < n; ++k)
            PutFloatLE(&block[4 * k], values[done + k]);
        if (std::fwrite(block.data(), 4, n, m_file) != n) {
            m_streamFailed = true;
            // Kept now because errno may have changed by the time EndStream reports it. The values
            // of the failed block are not added to m_streamWritten.
            m_streamError = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
        done += n;
        m_streamWritten += n;
    }
    return 0;
}

int CFileMatrix::EndStream()
{
    if (!m_file || !m_out)
        return -1;
    // Too many values fail just as too few do: a 10 by 10 matrix needs exactly 100.
    const bool complete = !m_streamFailed && m_streamWritten == m_streamExpected;
    const bool finished = complete && m_out->Finish();
    // A write failure takes precedence, then the wrong number of values; the stream's own error
    // applies when Finish itself failed.
    QString reason = m_streamFailed ? m_streamError : m_out->Error();
    if (!m_streamFailed && !complete)
        reason = QStringLiteral("the values do not fill the matrix");
    m_file = nullptr;
    m_out.reset();
    if (!finished) {
        // The new file is dropped; a file that was there before is left as it was.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kLogCategory,
                  "[Matrix] Writing matrix file failed (%s), %lld of %lld data values were written, file = [%s]; a "
                  "file that was there is left as it was.",
                  qUtf8Printable(reason), static_cast<long long>(m_streamWritten),
                  static_cast<long long>(m_streamExpected), qUtf8Printable(m_streamPath));
        return -1;
    }
    return 0;
}

void CFileMatrix::AbortStream()
{
    // The unfinished new file goes; a file that was there before is left as it was.
    Close();
}
