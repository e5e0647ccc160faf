#pragma once
// Helpers of the map drawing core tests: an off-screen canvas with its viewport, pixel probes,
// saving pictures for a person to look at, and the shapely peer.
#include <QColor>
#include <QImage>
#include <QString>

#include "support/GuiSupport.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

namespace canvastest {

// Saves the picture as build/screens/<name>.png (the shared test support's).
using bvtest::SaveScreen;

// An off-screen canvas of w × h filled with a background colour, inside a drawing pass, and a
// viewport over it whose extent maps world units 1:1 onto pixels (x 0..w, y 0..h, y up).
struct CSurface {
    CSurface(int w, int h, QColor background = QColor(40, 60, 90));
    ~CSurface();
    // Ends the pass, saves the picture and returns it.
    QImage Finish(const QString& screenName);
    QColor background;
    CCanvas canvas;
    CViewPort view;
    QImage image;
};

// Colour distance (sum of absolute channel differences).
int ColorDistance(QRgb a, QColor b);
bool IsColor(const QImage& image, int x, int y, QColor color, int tolerance = 40);

// A Python interpreter that imports shapely, or empty. Peer look-ups of this suite live here.
QString ShapelyPython();
// Runs a Python script with the interpreter, feeding stdin; returns stdout.
QByteArray RunShapely(const QString& script, const QByteArray& input, int* exitCode);

} // namespace canvastest

// Stops the test unless shapely is available: a failure when peers are required, else a skip.
#define BV_REQUIRE_SHAPELY()                                                                           \
    do {                                                                                               \
        BV_REQUIRE_PEER("python3");                                                                    \
        if (canvastest::ShapelyPython().isEmpty()) {                                                  \
            if (bvtest::PeersRequired())                                                               \
                GTEST_FAIL() << "peer python3-shapely is missing (install it with scripts/install-deps.sh)"; \
            GTEST_SKIP() << "peer python3-shapely is missing";                                        \
        }                                                                                              \
    } while (0)
