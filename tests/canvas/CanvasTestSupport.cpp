/*
 * Gives drawing tests an off-screen picture to probe and runs Python scripts that need shapely. A
 * surface is inside a drawing pass from construction until Finish, so shapes can draw through its
 * view at once, and pixels are read from the image Finish returns. The interpreter search feeds
 * the script runner.
 */
#include "CanvasTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "support/TestSupport.h"

namespace canvastest {

CSurface::CSurface(int w, int h, QColor bg) : background(bg)
{
    canvas.CreateCompatible(nullptr, w, h);
    view.SetScreenSize(w, h);
    view.SetExtent(0, 0, w, h);
    view.SetCanvas(&canvas);
    canvas.BeginDraw();
    canvas.Clear(CColorF{static_cast<float>(bg.redF()), static_cast<float>(bg.greenF()),
                         static_cast<float>(bg.blueF()), 1.0f});
}

CSurface::~CSurface()
{
    // Finish has already ended the pass in a normal run; this covers a test that returns early, as
    // after a failed ASSERT.
    if (canvas.IsDrawing())
        canvas.EndDraw();
}

QImage CSurface::Finish(const QString& screenName)
{
    canvas.EndDraw();
    image = canvas.CopyToBitmap();
    SaveScreen(image, screenName);
    return image;
}

int ColorDistance(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

bool IsColor(const QImage& image, int x, int y, QColor color, int tolerance)
{
    return ColorDistance(image.pixel(x, y), color) <= tolerance;
}

QString ShapelyPython()
{
    // The search runs once per process, and an empty result is remembered too.
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
            if (!bvtest::HaveProgram(candidate) && !QFileInfo(candidate).isExecutable())
                continue;
            // Starts as a failure, so a run that sets no exit code is not taken for success.
            int code = -1;
            bvtest::RunProgram(candidate, {QStringLiteral("-c"), QStringLiteral("import shapely")}, {}, &code);
            if (code == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QByteArray RunShapely(const QString& script, const QByteArray& input, int* exitCode)
{
    return bvtest::RunProgram(ShapelyPython(), {QStringLiteral("-c"), script}, input, exitCode);
}

} // namespace canvastest
