#pragma once
// GIF pictures written through giflib (Qt's image plug-ins read GIF but cannot write it): the
// colours are reduced to a palette of at most 256 entries by median cut; pixels less than half
// opaque become the palette's transparent entry.
#include <QImage>

class QIODevice;

// Writes the picture to the open device; false when it is null, larger than 65535 pixels in either
// direction, or the writing fails.
bool WriteGifImage(QIODevice* device, const QImage& image);
