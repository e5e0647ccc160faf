// The matrix file: what is written, as GDAL reads it through a raw-band description; reading it
// back; and the files the reader refuses, each with its log line.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstring>

#include "canvas/ShapeAttributes.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// The last line of the log as "level category text"; empty when nothing was logged.
QString LastEntry(const bvtest::CLogCapture& log)
{
    const QStringList entries = log.Entries();
    return entries.isEmpty() ? QString() : entries.last();
}

// A layer with a grid of columns × rows × layers over (1000, 2000) at 2.5 units; value of cell i
// in layer j: i + 0.1 j + 0.123456789 (not a float32).
CGrid* MakeMatrixLayer(CLayer& layer, uint16_t columns, uint16_t rows, uint8_t layers)
{
    auto* grid = new CGrid;
    layer.grid = grid;
    layer.kind = LAYER_MATRIX;
    grid->Create(columns, rows, layers);
    layer.sizeX = columns;
    layer.sizeY = rows;
    layer.minX = 1000.0;
    layer.minY = 2000.0;
    // The extent runs to the outer edge of the last cell: 400 columns of 2.5 from 1000 end at
    // 2000.
    layer.maxX = 1000.0 + 2.5 * columns;
    layer.maxY = 2000.0 + 2.5 * rows;
    grid->SetExtent(layer.minX, layer.minY, layer.maxX, layer.maxY);
    grid->SetCellSize(2.5);
    grid->SetOwner(&layer);
    for (int j = 0; j < layers; ++j) {
        // Each layer gets its own type number, 1, 11, 12 and so on, so swapped type bytes would
        // show in the file.
        grid->SetLayerType(static_cast<uint8_t>(j == 0 ? 1 : 10 + j), j);
        for (uint32_t i = 0; i < grid->GetCellCount(); ++i)
            grid->SetValueAt(i, i + 0.1 * j + 0.123456789, j);
    }
    // Cell 1 of the first layer becomes the void value. The tests rely on it as the single void
    // cell, and it needs a grid of at least two cells.
    grid->SetValueAt(1, -9999.0, 0);
    return grid;
}

// A header of the given fields and then 'cells' float values (all 1.5).
QByteArray Header(uint32_t columns, uint32_t rows, uint32_t layers, uint8_t terminator = 0x1F, uint64_t cells = 0)
{
    // Builds the 64 bytes by hand, independent of the writer: signature at 0, columns at 3, rows
    // at 7, four doubles from 11, layer count at 43, four type bytes from 47, twelve zeros from 51
    // and the terminator at 63.
    QByteArray h("MTX");
    // Shifts put the lowest byte first whatever the machine's own order is.
    const auto u32 = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto f64 = [&h](double v) {
        char b[8];
        std::memcpy(b, &v, 8);
        h.append(b, 8);
    };
    u32(columns);
    u32(rows);
    // The four doubles make an extent of 10 in x and 20 in y, from which the cell sizes are
    // expected later.
    f64(0.0);
    f64(0.0);
    f64(10.0);
    f64(20.0);
    u32(layers);
    // One type byte for each of up to four layers. The length is given because the literal holds
    // zero bytes, at which a plain append would stop.
    h.append("\x01\x02\x00\x00", 4);
    h.append(QByteArray(12, '\0'));
    h.append(static_cast<char>(terminator));
    // The number of values is independent of the counts in the header, so a test can make the two
    // disagree.
    const float v = 1.5f;
    for (uint64_t i = 0; i < cells; ++i)
        h.append(reinterpret_cast<const char*>(&v), 4);
    return h;
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the function goes on.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The file object closes on return and flushes its buffer, so the caller can open the path at
    // once.
    return path;
}

} // namespace

// Three layers written cell by cell, each value as float32, read by GDAL as three raw bands of
// the file (row 0, the southern row, first).
TEST(FileMatrix, WrittenFileReadsThroughGdalRawBands)
{
    BV_REQUIRE_PEER("gdallocationinfo");
    const QString folder = bvtest::NewTempFolder(QStringLiteral("mtx_gdal"));
    CLayer layer;
    CGrid* grid = MakeMatrixLayer(layer, 7, 5, 3);
    CFileMatrix file;
    ASSERT_EQ(file.Write(folder + QStringLiteral("/m.mtx"), &layer), 0);
    // 7 x 5 cells in 3 layers of 4 bytes are 420 bytes, and 484 with the header.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/m.mtx")).size(), 64 + 7 * 5 * 3 * 4);

    QString vrt = QStringLiteral("<VRTDataset rasterXSize=\"7\" rasterYSize=\"5\">\n");
    // The layers of a cell lie side by side. A band therefore steps 3 x 4 = 12 bytes per cell and
    // 7 x 12 = 84 per row, and starts at 64, 68 or 72. Cell (1, 1) of the third band is at 72 + 84
    // + 12 = 168.
    for (int band = 0; band < 3; ++band)
        vrt += QStringLiteral("<VRTRasterBand dataType=\"Float32\" band=\"%1\" subClass=\"VRTRawRasterBand\">"
                              "<SourceFilename relativetoVRT=\"1\">m.mtx</SourceFilename>"
                              "<ImageOffset>%2</ImageOffset><PixelOffset>12</PixelOffset>"
                              "<LineOffset>84</LineOffset><ByteOrder>LSB</ByteOrder></VRTRasterBand>\n")
                   .arg(band + 1)
                   .arg(64 + 4 * band);
    vrt += QStringLiteral("</VRTDataset>\n");
    // The description names m.mtx relative to itself, so it has to be in the same folder.
    const QString vrtPath = WriteFile(folder, QStringLiteral("m.vrt"), vrt.toUtf8());
    // The four corners, the middle and the void cell (1, 0). A wrong row or cell step would shift
    // at least the far ones.
    const int probes[][2] = {{0, 0}, {1, 0}, {6, 0}, {3, 2}, {0, 4}, {6, 4}};
    for (const auto& p : probes) {
        int code = -1;
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("gdallocationinfo"),
            {QStringLiteral("-valonly"), vrtPath, QString::number(p[0]), QString::number(p[1])}, {}, &code);
        ASSERT_EQ(code, 0) << out.constData();
        // With -valonly the tool prints one value per band, each on its own line.
        const QList<QByteArray> values = out.trimmed().split('\n');
        ASSERT_EQ(values.size(), 3) << out.constData();
        const uint32_t cell = static_cast<uint32_t>(p[0] + p[1] * 7);
        for (int band = 0; band < 3; ++band) {
            // The grid holds doubles, so the expected value is rounded as the file rounds it.
            const float stored = static_cast<float>(grid->GetValueAt(cell, band));
            EXPECT_FLOAT_EQ(values[band].trimmed().toFloat(), stored) << p[0] << "," << p[1] << " band " << band;
        }
    }
}

// Read back: counts, extent, cell sizes, kinds and the values rounded to float32; the layer
// reader opens it as a map layer with its figures.
TEST(FileMatrix, ReadBackGivesTheLayerItsGridAndFigures)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("mtx_read"));
    const QString path = folder + QStringLiteral("/two.mtx");
    CLayer source;
    CGrid* written = MakeMatrixLayer(source, 400, 300, 1);
    CFileMatrix writer;
    ASSERT_EQ(writer.Write(path, &source), 0);
    // 64 + 400 x 300 x 4 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 480064);

    // Started after the write, so the writer's log lines stay out of the list compared below.
    bvtest::CLogCapture log;
    CLayer layer;
    // The reader gets an empty grid to fill; the cast after the call turns the layer's member back
    // into a CGrid.
    layer.grid = new CGrid;
    CFileMatrix reader;
    ASSERT_EQ(reader.Read(path, &layer), 0);
    const auto* grid = dynamic_cast<CGrid*>(layer.grid);
    ASSERT_TRUE(grid);
    EXPECT_EQ(layer.sizeX, 400);
    EXPECT_EQ(layer.sizeY, 300);
    EXPECT_EQ(layer.minX, 1000.0);
    // 2000 + 300 x 2.5 = 2750.
    EXPECT_EQ(layer.maxY, 2750.0);
    EXPECT_EQ(layer.scaleX, 2.5);
    EXPECT_EQ(layer.scaleY, 2.5);
    EXPECT_EQ(grid->GetCellSize(), 2.5);
    EXPECT_EQ(grid->GetOwner(), &layer);
    EXPECT_EQ(grid->GetMaxX(), 2000.0);
    EXPECT_EQ(grid->GetLayerType(0), 1);
    EXPECT_EQ(grid->GetLayerCount(), 1);
    // The start, the void cell, the end of the first row and the very last cell, 400 x 300 - 1.
    // The comparison can be exact, because widening a float32 to double loses nothing.
    for (uint32_t i : {0u, 1u, 2u, 399u, 119999u})
        EXPECT_EQ(grid->GetValueAt(i), static_cast<double>(static_cast<float>(written->GetValueAt(i)))) << i;
    // Without this check the loop above would not prove that precision was dropped on the way.
    EXPECT_NE(grid->GetValueAt(2), written->GetValueAt(2)) << "stored as float32";
    // -9999 is a whole number that float32 holds exactly, so void cells can still be recognised by
    // equality after reading.
    EXPECT_EQ(grid->GetValueAt(1), -9999.0);
    const QStringList expected = {
        QStringLiteral("4 Processing [Matrix] Opening matrix file, file = [%1].").arg(path),
        QStringLiteral("4 Processing [Matrix] Matrix file size is [480064] bytes."),
        QStringLiteral("4 Processing [Matrix] Processing matrix file header..."),
        QStringLiteral("4 Processing [Matrix] Number of matrix cells in X-Direction = [400]."),
        QStringLiteral("4 Processing [Matrix] Number of matrix cells in Y-Direction = [300]."),
        QStringLiteral("4 Processing [Matrix] Number of matrix layers = [1]."),
        QStringLiteral("32 Processing [Matrix] Successfully processed matrix file header. Cell spacing is 2.500 units."),
        QStringLiteral("4 Processing [Matrix] Processing matrix file data (1 layers)..."),
        QStringLiteral("4 Processing [Matrix] Reading 120000 data values from matrix file..."),
        QStringLiteral("32 Processing [Matrix] Finished processing matrix file data."),
        QStringLiteral("32 Processing [Matrix] Loading and processing matrix file was successfull."),
    };
    // The complete list is compared, so an added, dropped or reworded log line fails here, as does
    // a changed order.
    EXPECT_EQ(log.Entries(), expected);

    // Two layers lie interleaved: cell 0 layer 0, cell 0 layer 1, cell 1 layer 0, ...
    CLayer pair;
    MakeMatrixLayer(pair, 2, 1, 2);
    ASSERT_EQ(writer.Write(folder + QStringLiteral("/pair.mtx"), &pair), 0);
    QFile f(folder + QStringLiteral("/pair.mtx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Two cells of two layers are four floats, 16 bytes after the header.
    ASSERT_EQ(bytes.size(), 64 + 16);
    EXPECT_EQ(bytes.left(3), QByteArray("MTX"));
    EXPECT_EQ(static_cast<uint8_t>(bytes[63]), 0x1F);
    // The type bytes start at offset 47: 1 for the first layer and 10 + 1 = 11 for the second.
    EXPECT_EQ(static_cast<uint8_t>(bytes[47]), 1);
    EXPECT_EQ(static_cast<uint8_t>(bytes[48]), 11);
    float v[4];
    std::memcpy(v, bytes.constData() + 64, 16);
    EXPECT_FLOAT_EQ(v[0], 0.123456789f);
    EXPECT_FLOAT_EQ(v[1], 0.223456789f);
    EXPECT_FLOAT_EQ(v[2], -9999.0f);
    EXPECT_FLOAT_EQ(v[3], 1.223456789f);

    // Through the map layer list, once the reader is installed.
    CLayers::SetReader(MAP_MATRIX, &CFileMatrix::ReadLayer);
    CLayer opened;
    ASSERT_EQ(CLayers::OpenLayer(&opened, path, LAYER_MATRIX, MAP_MATRIX), 0);
    // The reader list is shared by the whole process; an empty reader takes the installed one out
    // again for the tests that follow.
    CLayers::SetReader(MAP_MATRIX, CLayerReader());
    EXPECT_EQ(opened.kind, LAYER_MATRIX);
    opened.UpdateProperties();
    EXPECT_EQ(opened.properties->Find(QStringLiteral("MATRIX TYPE"))->value, QStringLiteral("Depths: Hi Frequency"));
    EXPECT_EQ(opened.properties->Find(QStringLiteral("TOTAL CELLS"))->value, QStringLiteral("120000"));
    // The cell that MakeMatrixLayer set to -9999.
    EXPECT_EQ(opened.properties->Find(QStringLiteral("VOID CELLS"))->value, QStringLiteral("1"));
}

// Files the reader refuses, each with its log line and -1.
TEST(FileMatrix, ReaderRefusesBrokenFiles)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("mtx_bad"));
    // Each entry breaks one rule. 0x00010000 columns count as none, because only the low 16 bits
    // are used. The expected size is 64 + columns x rows x layers x 4: for 2 x 3 x 2 that is 64 +
    // 48 = 112, and eleven values make only 108. For 2^30 cells in 4 layers it is 2^34 + 64 =
    // 17179869248.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"63 bytes", Header(1, 1, 1).left(63),
         "1 Processing [Matrix] Opening matrix file failed, the size of the file is invalid (at least 64 bytes required)."},
        {"signature", QByteArray("MTY") + Header(1, 1, 1, 0x1F, 1).mid(3),
         "1 Processing [Matrix] Processing matrix file failed, matrix file signature could not be found."},
        {"terminator", Header(1, 1, 1, 0x1E, 1),
         "1 Processing [Matrix] Processing matrix file failed, the header terminator was expected but not found."},
        {"no columns", Header(0x00010000, 1, 1, 0x1F, 1),
         "1 Processing [Matrix] Processing matrix file failed, either the column or row count is equal to zero."},
        {"0 layers", Header(1, 1, 0, 0x1F, 4),
         "1 Processing [Matrix] Processing matrix file failed, the file doesn't contain elevation data."},
        {"5 layers", Header(1, 1, 5, 0x1F, 5),
         "1 Processing [Matrix] Processing matrix file failed, the file doesn't contain elevation data."},
        {"one cell short", Header(1, 1, 1),
         "1 Processing [Matrix] Processing matrix file failed, the file seems to be corrupted. 68 Bytes were expected, but file size is 64."},
        {"2 x 3 x 2 short", Header(2, 3, 2, 0x1F, 11),
         "1 Processing [Matrix] Processing matrix file failed, the file seems to be corrupted. 112 Bytes were expected, but file size is 108."},
        // The size of the largest matrix is counted in 64 bits: in 32 it would wrap to a small
        // number that this file passes (64).
        {"2^30 cells x 4", Header(32768, 32768, 4, 0x1F, 4),
         "1 Processing [Matrix] Processing matrix file failed, the file seems to be corrupted. 17179869248 Bytes were expected, but file size is 80."},
        {"largest", Header(65535, 65535, 4, 0x1F, 4),
         "1 Processing [Matrix] Processing matrix file failed, the file seems to be corrupted. 68717379664 Bytes were expected, but file size is 80."},
    };
    for (const Case& c : cases) {
        const QString path = WriteFile(folder, QString::fromLatin1(c.name) + QStringLiteral(".mtx"), c.bytes);
        bvtest::CLogCapture log;
        CLayer layer;
        layer.grid = new CGrid;
        CFileMatrix file;
        EXPECT_EQ(file.Read(path, &layer), -1) << c.name;
        EXPECT_EQ(LastEntry(log), QString::fromLatin1(c.message)) << c.name;
        // A refused file leaves the grid without cells, even when the fault shows only after the
        // counts have been read.
        EXPECT_EQ(dynamic_cast<CGrid*>(layer.grid)->GetCellCount(), 0u) << c.name;
    }
    bvtest::CLogCapture log;
    CLayer layer;
    CFileMatrix file;
    // This layer has no grid, and a missing file must still end in a plain -1.
    EXPECT_EQ(file.Read(folder + QStringLiteral("/absent.mtx"), &layer), -1);
    EXPECT_EQ(LastEntry(log), QStringLiteral("1 Processing [Matrix] Opening matrix file failed, the selected file doesn't exist."));

    // The high halves of the count fields are not part of the size.
    const QString wide = WriteFile(folder, QStringLiteral("wide.mtx"), Header((200u << 16) | 3u, 2, 1, 0x1F, 6));
    layer.grid = new CGrid;
    ASSERT_EQ(file.Read(wide, &layer), 0);
    EXPECT_EQ(layer.sizeX, 3);
    // The cell size comes from the extent in the header, 10 over 3 columns and 20 over 2 rows, so
    // the two directions may differ.
    EXPECT_EQ(layer.scaleX, 10.0 / 3.0);
    EXPECT_EQ(layer.scaleY, 10.0);
    EXPECT_EQ(dynamic_cast<CGrid*>(layer.grid)->GetValueAt(5), 1.5);
    // A longer file is read, the surplus ignored.
    const QString longer = WriteFile(folder, QStringLiteral("longer.mtx"), Header(1, 1, 1, 0x1F, 3));
    // One cell needs 68 bytes and the file has 76. The layer still holds the 3 x 2 grid, so the
    // count below also shows that a second read replaces the first.
    ASSERT_EQ(file.Read(longer, &layer), 0);
    EXPECT_EQ(dynamic_cast<CGrid*>(layer.grid)->GetCellCount(), 1u);
}

// A write that does not reach the disk is a failure, not a written matrix; so are a missing path
// and a layer without a grid.
TEST(FileMatrix, WriteReportsWhatDidNotReachTheFile)
{
    CLayer layer;
    MakeMatrixLayer(layer, 300, 300, 2);
    bvtest::CLogCapture log;
    CFileMatrix file;
    // /dev/full can be opened, but writing to it fails for lack of space. Its presence is checked
    // first, so that the -1 below comes from the write and not from a missing path.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
    EXPECT_EQ(file.Write(QStringLiteral("/dev/full"), &layer), -1);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_TRUE(LastEntry(log).startsWith(QStringLiteral("1 Processing [Matrix] Writing matrix file failed"))) << qPrintable(LastEntry(log));
    EXPECT_EQ(file.Write(QString(), &layer), -1);
    CLayer empty;
    // The path is a good one here, so the layer without a grid is the only reason to fail.
    EXPECT_EQ(file.Write(bvtest::NewTempFolder() + QStringLiteral("/x.mtx"), &empty), -1);
    // The opposite case: a complete layer, but a folder that does not exist.
    EXPECT_EQ(file.Write(bvtest::NewTempFolder() + QStringLiteral("/no/such/folder/x.mtx"), &layer), -1);
}
