// Chart presentation library: the five staged catalogues loaded as at start (colours, S-57 object
// classes and attributes, look-up tables with their own acronym catalogues, symbols with their
// own colours), in milliseconds per full load; and a full redraw of the largest public test cell
// on a 1920 x 1080 picture, in milliseconds per frame.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "QtBenchMain.h"
#include "canvas/Canvas.h"
#include "canvas/Shape.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"
#include "enc/S52.h"
#include "map/Layer.h"
#include "map/readers/FileS57.h"

#include "enc/S52ColorTables.h"
#include "enc/S52Symbols.h"
#include "enc/S57Catalogues.h"
#include "enc/S57LookUpTables.h"

namespace {

// Times the two costs of showing a chart: building the presentation library from its XML files and
// drawing a cell with it. BM_PresLibLoad creates new catalogue objects in every pass, so no load
// profits from an earlier one. BM_ChartCellRedraw loads the cell and the library once, derives the
// view from the cell's vertices, and then times only clearing and drawing. Either benchmark
// reports an error instead of a figure when its files do not load.
void BM_PresLibLoad(benchmark::State& state)
{
    const QString dir = QStringLiteral(BV_STAGE_DIR "/data/PresLib/");
    for (auto _ : state) {
        CS52ColorTables colors;
        CS57Classes classes;
        CS57Attributes attributes;
        CS57LookUpTables lookUps;
        CS52Symbols symbols;
        const bool ok = colors.Load(dir + QStringLiteral("S52ColorTables.xml")) == 0 &&
                        classes.Load(dir + QStringLiteral("S57ObjectClasses.xml")) == 0 &&
                        attributes.Load(dir + QStringLiteral("S57Attributes.xml")) == 0 &&
                        lookUps.Load(dir + QStringLiteral("S52LookUpTables.xml"), dir) == 0 &&
                        symbols.Load(dir + QStringLiteral("S52Symbols.xml"), dir) == 0;
        if (!ok) {
            state.SkipWithError("the staged PresLib catalogues did not load");
            break;
        }
        benchmark::DoNotOptimize(symbols.Symbols().size());
    }
}
BENCHMARK(BM_PresLibLoad)->Unit(benchmark::kMillisecond);

// The largest cell of the public test set, with its updates, on a view that fits it.
void BM_ChartCellRedraw(benchmark::State& state)
{
    QString largest;
    // Starting at -1 lets even an empty file be chosen. The strict comparison below keeps the
    // first file found when sizes are equal.
    qint64 size = -1;
    QDirIterator it(QStringLiteral(BV_SHARED_TESTDATA_DIR "/enc"), {QStringLiteral("*.000")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.size() > size) {
            size = f.size();
            largest = f.filePath();
        }
    }
    CLayer layer;
    CFileS57 reader;
    CS52 s52;
    // The two loaders report differently: the reader returns 0 on success, while CS52 returns a
    // value that tests true. The empty check comes first, so the reader is never given an empty
    // path.
    if (largest.isEmpty() || reader.Load(largest, &layer, true) != 0 || !s52.Load(QStringLiteral(BV_STAGE_DIR "/data/PresLib"))) {
        state.SkipWithError("no test cell or no staged PresLib catalogues");
        return;
    }
    // The limits start inside out, so the first vertex replaces all four of them.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    std::vector<CShapeVertex*> vertices;
    for (unsigned i = 0; i < layer.shapes->GetCount(); ++i)
        layer.shapes->GetAt(i)->CollectVertices(vertices);
    for (const CShapeVertex* v : vertices) {
        minX = std::min(minX, v->x);
        maxX = std::max(maxX, v->x);
        minY = std::min(minY, v->y);
        maxY = std::max(maxY, v->y);
    }
    // Turns the width from degrees of longitude into metres, at about 111320 m per degree on the
    // equator, shrunk by the cosine of the middle latitude. A cell 0.5 degrees wide around
    // latitude 60 gives 0.5 * 111320 * 0.5 = 27830 m.
    const double metres = (maxX - minX) * 111320.0 * std::cos((minY + maxY) / 2 * M_PI / 180);
    // The width is captured by value and the view port argument ignored, which is enough because
    // the view stays the same for all frames.
    s52.viewWidthMeters = [metres](CViewPort*) { return metres; };
    s52.showSoundings = true;
    // Declared before the canvas that draws on it, so the picture is destroyed after the canvas.
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    CCanvas canvas;
    canvas.CreateOnBitmap(picture);
    CViewPort view;
    view.SetScreenSize(1920, 1080);
    view.SetExtent(minX, minY, maxX, maxY);
    view.SetCanvas(&canvas);
    for (auto _ : state) {
        canvas.BeginDraw();
        // Clearing belongs to the timed frame and gives every pass the same white background.
        canvas.ClearRgb(0xFFFFFF);
        s52.DrawLayer(&layer, &view);
        canvas.EndDraw();
    }
    state.SetLabel(QFileInfo(largest).fileName().toStdString() + ", " + std::to_string(layer.shapes->GetCount()) + " features");
}
BENCHMARK(BM_ChartCellRedraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::RunWithQApplication(argc, argv);
}
