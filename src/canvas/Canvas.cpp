/*
 * Draws shapes, text, labels and pictures through QPainter onto a window, a rectangle of a paint
 * device or a bitmap the canvas holds. A Create call binds the surface; drawing then takes place
 * between BeginDraw and EndDraw and does nothing outside them. The clip stack, kept in device
 * pixels, determines m_reach, from which visible areas and bands of rows are worked out. Where a
 * bitmap and its clip allow it, squares and labels are written straight into the pixels and long
 * jobs are split over threads; otherwise the painter does the work. Fonts, measured texts, label
 * pictures and long dashed lines are kept for reuse. The functions at the end encode a picture in
 * memory and save it.
 */
#include "canvas/Canvas.h"
#include "canvas/GifWriter.h"
#include "foundation/RunAtOnce.h"
#include "foundation/WholeFile.h"
#include <QBuffer>

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <iterator>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr float kDegToRadF = 0.017453292f;
// 96 / 0.0254 is 3779.53, rounded up. Bitmaps get this density so that their logical resolution is
// 96 and a font of a given size comes out equally large on them.
constexpr int kDotsPerMeter96 = 3780; // 96 dots per inch
// Shared by all canvases of the process. 0 leaves the choice to BandThreads; a larger value is
// used as it stands.
std::atomic<int> g_bandThreads{0};
// How many bands the last call of PaintInNumberedBands used, on whichever canvas it was.
// ForEachPart does not report here.
std::atomic<int> g_lastBands{0};
// While false, DrawPolyline neither looks for a kept dashed line nor stores a new one.
std::atomic<bool> g_keepDashes{true};

// The painter's source-over of a premultiplied pixel: an opaque one replaces, a clear one leaves,
// any other adds to what is there multiplied by what it lets through (255 - alpha), each channel
// rounded as (x * a + (x * a >> 8) + 0x80) >> 8. A solid fill blends its colour times each pixel's
// coverage so.
inline void BlendPremultipliedOver(QRgb& d, QRgb s)
{
    // Alpha is the top byte, so any value from 0xff000000 up is opaque and can be copied without
    // arithmetic.
    if (s >= 0xff000000u) {
        d = s;
    } else if (s != 0) {
        // Half red 0x80800000 over white 0xffffffff: a = 127, a channel of 255 gives 32385 + 126 +
        // 128 = 32639, shifted to 127 (0x7f), and the sum is 0xffff7f7f.
        const uint a = 255u - (s >> 24);
        // Red and blue are worked on in one integer, 16 bits apart. The largest sum, 255 * 255 +
        // 254 + 128 = 65407, stays below 65536, so nothing carries from one channel into the
        // other.
        uint rb = (d & 0xff00ffu) * a;
        rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
        uint ag = ((d >> 8) & 0xff00ffu) * a;
        // Alpha and green are left in the high bytes, where they belong in the pixel, so the final
        // shift down is replaced by a mask.
        ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
        // No channel overflows as long as s is premultiplied: its colour is at most its alpha, and
        // what is left of d is at most 255 - alpha. A straight-alpha colour here would spill into
        // the next channel.
        d = s + (ag | rb);
    }
}

QRectF ToQRect(float left, float top, float right, float bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Clamped first, because QColor treats parts outside 0 to 1 as invalid or as an extended colour;
// 1.2 becomes 1.0.
QColor ToQColor(const CColorF& c)
{
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                            std::clamp(c.a, 0.0f, 1.0f));
}

// Dash and gap lengths in stroke widths of the dashed styles; a dot is a dash of (almost) no length
// that its round caps turn into a dot.
QList<qreal> DashPattern(int style)
{
    // Not zero: StrokeDashes would step over an empty dash when looking for its start, and two
    // equal end points would give the caps no direction.
    constexpr qreal dot = 1e-3;
    switch (style) {
    // Even places are dashes and odd places gaps, which StrokeDashes relies on. With a pen of 3
    // this gives 6 on and 6 off; the round caps reach 1.5 into the gap from both sides, so 9 are
    // seen inked and 3 open.
    case 1: return {2, 2};
    case 2: return {dot, 2};
    case 3: return {2, 2, dot, 2};
    case 4: return {2, 2, dot, 2, dot, 2};
    default: return {};
    }
}

} // namespace

CCanvas::CCanvas() = default;

CCanvas::~CCanvas()
{
    // The painter has to end before the image it paints on is destroyed.
    ReleaseResources();
}

// The window must be a QObject that is also a paint device, as a QWidget is. On failure the reason
// is left in m_lastError. The canvas does not own the window.
bool CCanvas::Create(QObject* window)
{
    m_window = window;
    // A cast across to an unrelated base class, hence dynamic_cast; a null window gives a null
    // device and is caught by the test below.
    QPaintDevice* device = dynamic_cast<QPaintDevice*>(window);
    if (!window || !device) {
        m_lastError = QStringLiteral("Failed to initialize Canvas, hWnd == nullptr or window is invalid!");
        return false;
    }
    // Must come before the new values: it sets the kind back to None and forgets the window
    // device.
    ReleaseResources();
    m_kind = Kind::Window;
    m_windowDevice = device;
    m_base = QTransform();
    return true;
}

// Binds a part of a device somebody else owns; only the pointer is kept, so the device has to live
// as long as the canvas draws on it. Drawing units are 1/96 inch, counted from the corner of rect.
bool CCanvas::CreateForDC(QPaintDevice* device, const QRect& rect)
{
    if (!device || rect.isEmpty())
        return false;
    ReleaseResources();
    m_kind = Kind::Device;
    m_device = device;
    m_deviceRect = rect;
    // A printer of 300 dots per inch gives 3.125, so 96 units become 300 dots. A device that
    // reports no resolution is taken as 96.
    const double sx = device->logicalDpiX() > 0 ? device->logicalDpiX() / 96.0 : 1.0;
    const double sy = device->logicalDpiY() > 0 ? device->logicalDpiY() / 96.0 : 1.0;
    // Qt applies the later scale to a point first, so the offset stays in device pixels: with
    // rect.left 50 and a scale of 3.125, x = 96 lands at 350.
    m_base = QTransform::fromTranslate(rect.left(), rect.top());
    m_base.scale(sx, sy);
    return true;
}

// Makes a transparent bitmap. The parent only supplies the size, and only when neither width nor
// height is positive; a single one that is not positive is a failure.
bool CCanvas::CreateCompatible(const QPaintDevice* parent, int width, int height)
{
    if (width <= 0 && height <= 0) {
        if (!parent)
            return false;
        width = parent->width();
        height = parent->height();
    }
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A size that cannot be allocated gives a null image. The old surface is released only further
    // down, so a failed call leaves the canvas as it was.
    if (image.isNull())
        return false;
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    ReleaseResources();
    m_kind = Kind::Bitmap;
    m_image = std::move(image);
    m_base = QTransform();
    return true;
}

// The bitmap comes by value and QImage copies its pixels on the first change, so a copy the caller
// keeps is not drawn on. The result is fetched with CopyToBitmap or TakeBitmap.
bool CCanvas::CreateOnBitmap(QImage bitmap)
{
    if (bitmap.isNull())
        return false;
    // The direct pixel writers and the bands accept this format only.
    if (bitmap.format() != QImage::Format_ARGB32_Premultiplied)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bitmap.setDotsPerMeterX(kDotsPerMeter96);
    bitmap.setDotsPerMeterY(kDotsPerMeter96);
    ReleaseResources();
    m_kind = Kind::Bitmap;
    m_image = std::move(bitmap);
    m_base = QTransform();
    return true;
}

// Returns a new transparent bitmap canvas, or null; the caller has to delete it. Its size is this
// canvas's size in drawing units, cut to whole pixels: 1000 dots at a scale of 3.125 give a bitmap
// 320 wide.
CCanvas* CCanvas::CreateCompatibleCanvas() const
{
    const QPaintDevice* device = Device();
    if (!device)
        return nullptr;
    auto* canvas = new CCanvas();
    const QSizeF size = GetSize();
    if (!canvas->CreateCompatible(device, static_cast<int>(size.width()), static_cast<int>(size.height()))) {
        delete canvas;
        return nullptr;
    }
    return canvas;
}

// Unbinds the surface. The window pointer, the base transform, the last error and the caches of
// fonts, texts and dashed lines are not touched, so the Create calls set what they need
// afterwards.
void CCanvas::ReleaseResources()
{
    // Ended before m_image is replaced below, since the painter may still be working on it.
    if (m_painter) {
        if (m_painter->isActive())
            m_painter->end();
        m_painter.reset();
    }
    m_kind = Kind::None;
    m_windowDevice = nullptr;
    m_device = nullptr;
    m_image = QImage();
    m_clips.clear();
    m_dashStyle = 0;
}

void CCanvas::Resize(int width, int height)
{
    // A window surface follows its window; nothing to re-create.
    Q_UNUSED(width);
    Q_UNUSED(height);
}

// The one place that turns the kind into a device. Null means not bound, which is also the answer
// for a window surface once m_window is null.
QPaintDevice* CCanvas::Device() const
{
    switch (m_kind) {
    case Kind::Window: return m_window ? m_windowDevice : nullptr;
    case Kind::Device: return m_device;
    // The cast lets const methods such as GetSize and MeasureText use the same lookup as
    // BeginDraw.
    case Kind::Bitmap: return const_cast<QImage*>(&m_image);
    default: return nullptr;
    }
}

// Device pixels per drawing unit, the larger of the two axes: 3.125 for a device of 300 dots per
// inch, 2 for a window whose pixel ratio is 2.
double CCanvas::GetDeviceScale() const
{
    const QPaintDevice* device = Device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    return std::max(std::fabs(m_base.m11()), std::fabs(m_base.m22())) * (ratio > 0.0 ? ratio : 1.0);
}

bool CCanvas::IsBound() const
{
    return Device() != nullptr;
}

// The gate the drawing methods test first. Without a successful BeginDraw they return silently, so
// a caller learns of the failure from EndDraw.
bool CCanvas::IsDrawing() const
{
    return m_painter && m_painter->isActive() && IsBound();
}

// The size in drawing units, not device pixels: on a device surface the rectangle is divided by
// the base scale. Empty when nothing is bound.
QSizeF CCanvas::GetSize() const
{
    const QPaintDevice* device = Device();
    if (!device)
        return {};
    if (m_kind == Kind::Device) {
        const double sx = m_base.m11() != 0 ? m_base.m11() : 1.0, sy = m_base.m22() != 0 ? m_base.m22() : 1.0;
        return QSizeF(m_deviceRect.width() / sx, m_deviceRect.height() / sy);
    }
    return QSizeF(device->width(), device->height());
}

// Starts a pass with the base transform and no clips. A call during a pass does nothing, and calls
// are not counted: the first EndDraw ends the pass.
void CCanvas::BeginDraw()
{
    QPaintDevice* device = Device();
    if (!device || IsDrawing())
        return;
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(device)) {
        // A null painter is what EndDraw recognises a failed start by; it then returns false and
        // leaves the reason set here.
        m_painter.reset();
        // The code is written as eight hexadecimal digits with leading zeros, so 16 reads
        // 0x00000010.
        m_lastError = QStringLiteral("Error 0x%1 (%2)").arg(EBUSY, 8, 16, QLatin1Char('0')).arg(QString::fromLocal8Bit(std::strerror(EBUSY)));
        return;
    }
    m_painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_painter->setTransform(m_base);
    // Resolution and pixel ratio are remembered for the pass, so that DrawLabelAt need not ask the
    // device for every label.
    m_drawDpi = device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    m_drawRatio = device->devicePixelRatioF();
    // The surface may have changed size since the last pass, so LabelArea has to work its area out
    // again.
    m_areaKnown = false;
    m_clips.clear();
    // Needed even with no clip pushed: it is what sets m_reach and m_clipIsPixelRect for the pass.
    ApplyClip();
}

// Ends the pass and drops clips still pushed. False when nothing is bound, when there is no
// painter, or when the painter reports a failure.
bool CCanvas::EndDraw()
{
    if (!IsBound())
        return false;
    if (!m_painter) {
        // An error already noted, such as the one of BeginDraw, is kept; the general one is for an
        // EndDraw without a start.
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("Error 0x%1 (%2)").arg(EINVAL, 8, 16, QLatin1Char('0')).arg(QString::fromLocal8Bit(std::strerror(EINVAL)));
        return false;
    }
    // Waiting labels need the painter, so they go down before it ends.
    FlushLabelBatch();
    m_batchingLabels = false;
    const bool ok = m_painter->end();
    m_painter.reset();
    m_clips.clear();
    return ok;
}

// Brings the painter's clip, m_reach and m_clipIsPixelRect in line with the top of the clip stack.
// It has to run after every change of m_clips.
void CCanvas::ApplyClip()
{
    if (!IsDrawing())
        return;
    // PushClip and PopClip have already changed the stack, but the painter's clip and m_reach are
    // still the old ones at this point, so the labels come out right. Further down it would be too
    // late.
    FlushLabelBatch();   // under the clip they were drawn in
    const QTransform current = m_painter->transform();
    // The stored clips are in device pixels, so they are set under the identity transform and the
    // caller's transform is put back afterwards.
    m_painter->setTransform(QTransform());
    QPainterPath clip;
    if (m_kind == Kind::Device)
        clip.addRect(m_deviceRect);
    if (!m_clips.empty())
        clip = clip.isEmpty() ? m_clips.back() : clip.intersected(m_clips.back());
    // Clipping is switched off only when nothing limits the drawing. A pushed clip that came out
    // empty is still set, so that nothing is drawn rather than everything.
    if (clip.isEmpty() && m_clips.empty() && m_kind != Kind::Device)
        m_painter->setClipping(false);
    else
        m_painter->setClipPath(clip);
    m_painter->setTransform(current);
    const QPaintDevice* device = Device();
    const QRectF surface = m_kind == Kind::Device ? QRectF(m_deviceRect) : QRectF(0, 0, device->width(), device->height());
    // The top entry is enough, because PushClip has already cut it with the entries below. Cutting
    // with the surface keeps m_reach inside the image, which the direct pixel writers count on for
    // their bounds.
    m_reach = m_clips.empty() ? surface : surface.intersected(m_clips.back().boundingRect());
    // A clip that is one rectangle on whole pixels: its path has the rectangle's four corners.
    m_clipIsPixelRect = true;
    if (!m_clips.empty()) {
        const QPainterPath& last = m_clips.back();
        const QRectF box = last.boundingRect();
        QPainterPath rect;
        rect.addRect(box);
        // Four whole edges, at most five path elements (a move and four lines) and nothing of the
        // box left outside the path. A clip from 10 to 20 passes, one from 10.5 fails, and a
        // rectangle turned by 30 degrees fails because its box is larger than itself.
        m_clipIsPixelRect = box.left() == std::floor(box.left()) && box.top() == std::floor(box.top()) &&
                            box.right() == std::floor(box.right()) && box.bottom() == std::floor(box.bottom()) &&
                            last.elementCount() <= 5 && (rect - last).isEmpty();
    }
}

// m_reach in the current drawing units. Under a rotation it is the box around the turned area, so
// it may hold more than is really visible, never less; good for leaving things out.
QRectF CCanvas::VisibleArea() const
{
    if (!IsDrawing())
        return {};
    return m_painter->worldTransform().inverted().mapRect(m_reach);
}

// Fills the surface whatever the current rotation is; the pushed clip still limits it.
void CCanvas::Clear(const CColorF& color)
{
    if (!IsDrawing())
        return;
    m_painter->save();
    m_painter->setTransform(QTransform());
    // Source replaces the pixels with their alpha. With the usual blending, clearing to a
    // transparent colour would change nothing.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    const QPaintDevice* device = Device();
    const QRect all = m_kind == Kind::Device ? m_deviceRect : QRect(0, 0, device->width(), device->height());
    m_painter->fillRect(all, ToQColor(color));
    m_painter->restore();
}

void CCanvas::ClearRgb(uint32_t rgb)
{
    Clear(ToColorF(rgb));
}

// Narrows the drawing area until the matching PopClip; the rectangle is in the units of the
// current transform.
void CCanvas::PushClip(const CRectF& rect)
{
    if (!IsDrawing())
        return;
    QPainterPath path;
    path.addRect(ToQRect(rect.left, rect.top, rect.right, rect.bottom));
    // Mapped to device pixels now, so a later SetRotation does not move a clip that is already
    // pushed.
    QPainterPath device = m_painter->transform().map(path);
    // Stored already cut with the one below, so a clip can only shrink the area and PopClip needs
    // no calculation.
    if (!m_clips.empty())
        device = m_clips.back().intersected(device);
    m_clips.push_back(device);
    ApplyClip();
}

// One call too many is harmless: with an empty stack nothing happens.
void CCanvas::PopClip()
{
    if (!IsDrawing() || m_clips.empty())
        return;
    m_clips.pop_back();
    ApplyClip();
}

// Sets the rotation about a point, in degrees, clockwise on the screen. It replaces the one before
// instead of adding to it, and angle 0 goes back to the base transform.
void CCanvas::SetRotation(float cx, float cy, float angle)
{
    if (!IsDrawing())
        return;
    QTransform rotation;
    if (angle != 0.0f) {
        // Qt applies these to a point from the last to the first. About (10, 10) by 90 degrees,
        // (20, 10) becomes (10, 0), then (0, 10), then (10, 20).
        rotation.translate(cx, cy);
        rotation.rotate(angle);
        rotation.translate(-cx, -cy);
    }
    // The rotation acts in drawing units and the base scale after it, so a device with different
    // resolutions across and down still shows a true rotation.
    m_painter->setTransform(rotation * m_base);
}

// Needs only a bound surface, not a pass in progress. The style holds over passes until it is set
// again or the surface is released; values outside 1 to 4 mean solid.
void CCanvas::SetDashStyle(int style)
{
    if (!IsBound())
        return;
    m_dashStyle = (style >= 1 && style <= 4) ? style : 0;
}

// Red is the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128 / 255 and
// blue 1. The result is opaque.
CColorF CCanvas::ToColorF(uint32_t rgb)
{
    return CColorF{static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                   static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, 1.0f};
}

void CCanvas::SetBrushColor(QBrush* brush, const CColorF& color)
{
    if (brush)
        brush->setColor(ToQColor(color));
}

CBrushPtr CCanvas::CreateBrush(const CColorF& color) const
{
    if (!IsBound())
        return nullptr;
    return std::make_unique<QBrush>(ToQColor(color));
}

CBrushPtr CCanvas::CreateBrushRgb(uint32_t rgb) const
{
    return CreateBrush(ToColorF(rgb));
}

// A vertical gradient from topColor at top to bottomColor at the bottom edge. The colours are
// 0xRRGGBB, the reverse byte order of ToColorF.
CBrushPtr CCanvas::CreateGradientBrush(uint32_t topColor, uint32_t bottomColor, float left, float top, float right,
                                       float bottom) const
{
    if (!IsBound())
        return nullptr;
    const auto fromRRGGBB = [](uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
    // Both ends of the gradient share this x, so only their y matters for the picture.
    const float x = std::fabs(right - left) / 2.0f;
    QLinearGradient gradient(QPointF(x, top), QPointF(x, top + std::fabs(bottom - top)));
    gradient.setColorAt(0.0, fromRRGGBB(topColor));
    gradient.setColorAt(1.0, fromRRGGBB(bottomColor));
    // Outside the two ends the end colours go on.
    gradient.setSpread(QGradient::PadSpread);
    return std::make_unique<QBrush>(gradient);
}

// Replaces common Windows families by DejaVu ones, whatever their case and surrounding spaces: "
// Segoe UI" gives DejaVu Sans. A name that is not listed is returned exactly as given.
QString CCanvas::MapFontFamily(const QString& family)
{
    const QString f = family.trimmed().toLower();
    if (f == QLatin1String("consolas") || f == QLatin1String("courier new") || f == QLatin1String("courier"))
        return QStringLiteral("DejaVu Sans Mono");
    if (f == QLatin1String("verdana") || f == QLatin1String("arial black") || f == QLatin1String("segoe ui") ||
        f == QLatin1String("arial") || f == QLatin1String("tahoma"))
        return QStringLiteral("DejaVu Sans");
    if (f == QLatin1String("times new roman"))
        return QStringLiteral("DejaVu Serif");
    return family;
}

CTextFormatPtr CCanvas::CreateTextFormat(const QString& family, float size) const
{
    // Written as a negation so that a size that is not a number is refused too.
    if (!IsBound() || !(size > 0.0f))
        return nullptr;
    auto format = std::make_unique<CTextFormat>();
    format->family = family;
    // Both names are kept: the one asked for, and the one MakeFont and the font cache work with.
    format->systemFamily = MapFontFamily(family);
    format->size = size;
    return format;
}

CGeometryPtr CCanvas::CreatePathGeometry() const
{
    if (!IsBound())
        return nullptr;
    return std::make_unique<QPainterPath>();
}

// The pixels are undefined until the caller fills them. A null image means an unbound canvas or a
// size that is not positive.
QImage CCanvas::CreateWicBitmap(int width, int height, QImage::Format format) const
{
    if (!IsBound() || width <= 0 || height <= 0)
        return {};
    return QImage(width, height, format);
}

QImage CCanvas::LoadResourceBitmap(const QString& name, const QString& type) const
{
    if (!IsBound() || name.isEmpty())
        return {};
    // Name "logo" with type "PNG" is looked up as :/PNG/logo in the Qt resources, without a type
    // as :/logo.
    const QString path = type.isEmpty() ? QStringLiteral(":/%1").arg(name) : QStringLiteral(":/%1/%2").arg(type, name);
    QImage image(path);
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage CCanvas::CreateSharedBitmap(const QImage& bitmap)
{
    if (!IsBound() || bitmap.isNull()) {
        m_lastError = QStringLiteral("Error 0x%1 (%2)").arg(EINVAL, 8, 16, QLatin1Char('0')).arg(QString::fromLocal8Bit(std::strerror(EINVAL)));
        return {};
    }
    // In the right format the result shares the pixels of the argument until one of the two is
    // changed.
    return bitmap.format() == QImage::Format_ARGB32_Premultiplied
               ? bitmap
               : bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage CCanvas::CopyToBitmap() const
{
    switch (m_kind) {
    // A copy of the pixels, so drawing on after this does not alter what was returned.
    case Kind::Bitmap: return m_image.copy();
    case Kind::Device:
        // A device can be read back only when it is itself an image; then the bound rectangle is
        // cut out. For other devices, and for a window, the result is null.
        if (m_device && m_device->devType() == QInternal::Image)
            return static_cast<QImage*>(m_device)->copy(m_deviceRect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return {};
    default: return {};
    }
}

// Hands the bitmap over without copying and leaves the canvas unbound. Refused during a pass,
// while the painter works on the image.
QImage CCanvas::TakeBitmap()
{
    if (m_kind != Kind::Bitmap || IsDrawing())
        return {};
    // Taken out first, since ReleaseResources clears m_image.
    QImage image = std::move(m_image);
    ReleaseResources();
    return image;
}

// A null result means there is nothing to apply, and the caller goes on with its own bitmap.
QImage CCanvas::ApplyBrightness(const QImage& bitmap, float level) const
{
    // Tone curve through (0, 0), (0.5, level) and (1, 1), straight between, on every colour channel;
    // alpha is kept. 0.5 is neutral and makes no copy.
    if (level == 0.5f || !IsBound() || bitmap.isNull() || !std::isfinite(level))
        return {};
    const float l = std::clamp(level, 0.0f, 1.0f);
    uint8_t curve[256];
    for (int i = 0; i < 256; ++i) {
        const float c = i / 255.0f;
        // With level 0.75 the lower half is steeper and the upper half flatter: byte 64 becomes
        // 96, while 0 and 255 stay where they are.
        const float v = c <= 0.5f ? c * 2.0f * l : l + (c - 0.5f) * 2.0f * (1.0f - l);
        curve[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The curve is meant for straight colours. Applied to premultiplied ones it would see
            // a half-clear white as mid grey, and could give a colour larger than its alpha.
            const QRgb p = qUnpremultiply(line[x]);
            line[x] = qPremultiply(qRgba(curve[qRed(p)], curve[qGreen(p)], curve[qBlue(p)], qAlpha(p)));
        }
    }
    return out;
}

// The pen of all outlines. With useStyle false the dash style is ignored, as arcs and path
// outlines want it.
QPen CCanvas::MakePen(const QBrush& brush, float width, bool useStyle) const
{
    QPen pen(brush, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(5.0); // ten half widths
    if (useStyle && m_dashStyle != 0) {
        // Setting a pattern also changes the pen's style, which is how DrawPolyline tells a dashed
        // pen from a solid one.
        pen.setDashPattern(DashPattern(m_dashStyle));
        pen.setCapStyle(Qt::RoundCap);
    } else {
        pen.setStyle(Qt::SolidLine);
        // Flat, so a solid line stops exactly at its end points.
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

void CCanvas::DrawLine(const QBrush* brush, float x1, float y1, float x2, float y2, float width)
{
    if (!IsDrawing() || !brush)
        return;
    m_painter->setPen(MakePen(*brush, width, true));
    m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void CCanvas::DrawRectangle(const QBrush* brush, float left, float top, float right, float bottom, float width)
{
    if (!IsDrawing() || !brush)
        return;
    m_painter->setPen(MakePen(*brush, width, true));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(ToQRect(left, top, right, bottom));
}

void CCanvas::FillRectangle(const QBrush* brush, float left, float top, float right, float bottom)
{
    if (!IsDrawing() || !brush)
        return;
    m_painter->fillRect(ToQRect(left, top, right, bottom), *brush);
}

// Fills with hard edges by rounding them to whole units first: 10.4 to 12.6 fills 10 to 13, three
// units. A rectangle that rounds to no width or height is left out.
void CCanvas::FillPixelRectangle(const QBrush* brush, float left, float top, float right, float bottom)
{
    if (!IsDrawing() || !brush)
        return;
    const int l = static_cast<int>(std::lround(left)), t = static_cast<int>(std::lround(top));
    const int r = static_cast<int>(std::lround(right)), b = static_cast<int>(std::lround(bottom));
    if (r > l && b > t)
        m_painter->fillRect(QRect(l, t, r - l, b - t), *brush);
}

// Centres holds count pairs of x and y, colors one 0x00BBGGRR value a square. The painter route
// and the direct route are to give the same pixels, so their rounding and their order of drawing
// must stay alike.
void CCanvas::FillPixelSquares(const float* centres, const uint32_t* colors, int count, float half)
{
    if (!IsDrawing() || !centres || !colors || count < 1)
        return;
    uint32_t lastColor = 0;
    QColor color = ToQColor(ToColorF(0));
    // Neighbouring squares often share a colour, so the last conversion is reused. The starting
    // pair, 0 and black, already matches.
    auto colorOf = [&](uint32_t c) -> const QColor& {
        if (c != lastColor) {
            lastColor = c;
            color = ToQColor(ToColorF(c));
        }
        return color;
    };
    const QTransform t = m_painter->combinedTransform();
    const bool direct = WritesPixelsDirectly(t);
    if (!direct) {
        for (int i = 0; i < count; ++i) {
            const float x = centres[2 * i], y = centres[2 * i + 1];
            // The edges are rounded, not the centre: x = 10.2 with half 1.5 gives 9 to 12, three
            // pixels.
            const int l = static_cast<int>(std::lround(x - half)), tp = static_cast<int>(std::lround(y - half));
            const int r = static_cast<int>(std::lround(x + half)), b = static_cast<int>(std::lround(y + half));
            if (r > l && b > tp)
                m_painter->fillRect(QRect(l, tp, r - l, b - tp), colorOf(colors[i]));
        }
        return;
    }
    // Opaque colour over the bitmap: what the painter's fill of a whole-pixel rectangle writes.
    const int dx = static_cast<int>(t.dx()), dy = static_cast<int>(t.dy());
    // WritesPixelsDirectly has made sure that the clip lies on whole pixels, so cutting these to
    // integers loses nothing.
    const int x0 = static_cast<int>(m_reach.left()), y0 = static_cast<int>(m_reach.top());
    // In spite of their names these are the right and bottom edges, just past the last column and
    // row, not a width and a height.
    const int w = static_cast<int>(m_reach.right()), h = static_cast<int>(m_reach.bottom());
    const qsizetype stride = m_image.bytesPerLine();
    uchar* bits = m_image.bits();
    // std::lround of a float well inside the int range, without the library call: in double the
    // half is added exactly, and truncation does the rest.
    const auto nearest = [](float v) {
        // The largest float below 0.5 plus 0.5 would round up to 1 in float; in double it stays
        // below 1 and gives 0. The half is taken away for negatives, so -2.5 gives -3.
        const double d = v;
        return static_cast<int>(d + (d < 0.0 ? -0.5 : 0.5));
    };
    // A large batch is written in bands of rows at once, each band the squares' rows within it.
    const auto writeRows = [&](int top, int bottom) {
        // Colour and pixel start as a matching pair, as do the table's entries below. All of this
        // is local to one call, so bands running at once share only the image, each within its own
        // rows.
        uint32_t bandColor = 0;
        QRgb pixel = ToQColor(ToColorF(0)).rgba();
        // The pixels of the colours met, in a small table by colour: the marks of a layer take
        // their colours from a few ranges, in any order.
        constexpr int kSlots = 64;
        uint32_t slotColor[kSlots];
        QRgb slotPixel[kSlots];
        // Each slot starts as a true entry for colour 0, so no mark for an empty slot is needed.
        std::fill(std::begin(slotColor), std::end(slotColor), 0u);
        std::fill(std::begin(slotPixel), std::end(slotPixel), pixel);
        int lastL = 0, lastT = 0, lastR = 0, lastB = 0;
        uint32_t lastDrawn = 0;
        for (int i = 0; i < count; ++i) {
            const float x = centres[2 * i], y = centres[2 * i + 1];
            // False for values that are not numbers as well. Converting such a value, or one far
            // outside the int range, to int would be undefined.
            if (!(std::fabs(x) < 1e7f && std::fabs(y) < 1e7f))
                continue;
            int l = nearest(x - half), tp = nearest(y - half);
            int r = nearest(x + half), b = nearest(y + half);
            if (!(r > l && b > tp))
                continue;
            // Shifted from drawing units to image pixels and cut to the clip; the rows are cut to
            // this band, so a square across two bands is finished by both.
            l = std::max(l + dx, x0);
            r = std::min(r + dx, w);
            tp = std::max(tp + dy, top);
            b = std::min(b + dy, bottom);
            if (r <= l || b <= tp)
                continue;
            // The marks of a dense line often fall on the pixels of the one before.
            if (l == lastL && tp == lastT && r == lastR && b == lastB && colors[i] == lastDrawn)
                continue;
            // Remembered after the cutting, so it speaks for this band only. Just the square
            // directly before counts: an older equal one may have been painted over since.
            lastL = l, lastT = tp, lastR = r, lastB = b, lastDrawn = colors[i];
            if (colors[i] != bandColor) {
                bandColor = colors[i];
                // A multiplicative hash whose top 6 bits pick one of 64 slots. The shift of 26
                // belongs to kSlots; change them together.
                const unsigned slot = (bandColor * 2654435761u) >> 26;
                // Two colours that meet in a slot push each other out, which costs a conversion
                // but never gives a wrong pixel.
                if (slotColor[slot] != bandColor) {
                    slotColor[slot] = bandColor;
                    slotPixel[slot] = ToQColor(ToColorF(bandColor)).rgba();
                }
                pixel = slotPixel[slot];
            }
            for (int row = tp; row < b; ++row) {
                auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
                std::fill(line + l, line + r, pixel);
            }
        }
    };
    // Few squares are written on this thread. An empty height has to be caught here too: a
    // negative h - y0 would turn into a huge count below.
    if (count < 4096 || h <= y0) {
        writeRows(y0, h);
        return;
    }
    // At least 64 rows a part. Every part goes through all squares in order, so where squares
    // overlap the later one wins, as with a single thread.
    ForEachPart(static_cast<std::size_t>(h - y0), 64, [&](std::size_t begin, std::size_t end) {
        writeRows(y0 + static_cast<int>(begin), y0 + static_cast<int>(end));
    });
}

// Squares in one colour. An opaque solid brush goes the fast way of FillPixelSquares; anything
// else is blended square by square, so overlapping clear ones add up.
void CCanvas::FillSquares(const QBrush* brush, const float* centres, int count, float half)
{
    if (!IsDrawing() || !brush || !centres || count < 1 || !(half > 0.0f))
        return;
    const QColor c = brush->color();
    if (brush->style() == Qt::SolidPattern && c.alpha() == 255) {
        // 0x00BBGGRR, as FillPixelSquares takes it.
        const uint32_t rgb = static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
                             static_cast<uint32_t>(c.blue()) << 16;
        const std::vector<uint32_t> colors(static_cast<size_t>(count), rgb);
        FillPixelSquares(centres, colors.data(), count, half);
        return;
    }
    // Widened by half a square and one unit, so a square whose centre is just outside but whose
    // edge reaches in is still drawn.
    const QRectF area = VisibleArea().adjusted(-half - 1.0, -half - 1.0, half + 1.0, half + 1.0);
    for (int i = 0; i < count; ++i) {
        const float x = centres[2 * i], y = centres[2 * i + 1];
        if (x < area.left() || x > area.right() || y < area.top() || y > area.bottom())
            continue;
        FillPixelRectangle(brush, x - half, y - half, x + half, y + half);
    }
}

void CCanvas::DrawEllipse(const QBrush* brush, float cx, float cy, float rx, float ry, float width)
{
    if (!IsDrawing() || !brush)
        return;
    m_painter->setPen(MakePen(*brush, width, true));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawEllipse(QPointF(cx, cy), rx, ry);
}

void CCanvas::FillEllipse(const QBrush* brush, float cx, float cy, float rx, float ry)
{
    if (!IsDrawing() || !brush)
        return;
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(*brush);
    m_painter->drawEllipse(QPointF(cx, cy), rx, ry);
}

// Returns the thinned line with its first and last points as they were given; two points come back
// as two, none as an empty list.
std::vector<QPointF> CCanvas::ThinPolyline(const float* points, int count, double tolerance)
{
    // One pass keeps a vertex only where the line bends by more than the tolerance: from the last
    // kept vertex (the anchor) a cone of directions holds every straight line that passes within
    // the tolerance of all the vertices since; the first vertex outside the cone ends the run and
    // the one before it is kept. A vertex nearer the anchor than the farthest one of the run (by
    // more than the tolerance) turns the line back: it ends the run too, so spikes stay.
    std::vector<QPointF> out;
    if (!points || count < 1)
        return out;
    // Limited, so that a very long line that thins to a few points does not reserve memory for its
    // full count.
    out.reserve(static_cast<size_t>(std::min(count, 4096)));
    const double tol2 = tolerance * tolerance;
    double ax = points[0], ay = points[1];
    out.emplace_back(ax, ay);
    bool cone = false;
    // (lx, ly) and (rx, ry) are the two edges of the cone as directions; farthest2 is the square
    // of the largest distance from the anchor in this run.
    double lx = 0, ly = 0, rx = 0, ry = 0, farthest2 = 0;
    for (int i = 1; i < count; ++i) {
        const double px = points[2 * i], py = points[2 * i + 1];
        // At most two rounds a vertex: after a restart there is no cone and no farthest distance,
        // so the second round always fits.
        for (;;) {
            const double vx = px - ax, vy = py - ay;
            const double d2 = vx * vx + vy * vy;
            bool fits = true;
            // With tolerance 1 and a farthest vertex at 10, one at 8.5 turns back and ends the
            // run. The cone test is two cross products: the direction has to lie between the right
            // and the left edge.
            if (farthest2 > tol2 && std::sqrt(d2) < std::sqrt(farthest2) - tolerance)
                fits = false;
            else if (d2 > tol2 && cone)
                fits = rx * vy - ry * vx >= 0.0 && vx * ly - vy * lx >= 0.0;
            // With tolerance 1, anchor (0, 0) and vertex (10, 0), the cone allows slopes up to
            // about 0.1. Then (20, 1.5) with 0.075 fits, while (20, 3) with 0.15 does not, and
            // (10, 0) is kept.
            if (!fits) {
                // The previous vertex ends the run and anchors the next one; the current vertex,
                // next to it, always fits the new run.
                ax = points[2 * i - 2];
                ay = points[2 * i - 1];
                out.emplace_back(ax, ay);
                cone = false;
                farthest2 = 0;
                // Tests the same vertex again, now against the new anchor.
                continue;
            }
            // A vertex within the tolerance of the anchor says nothing about direction, and
            // tolerance / d below would exceed 1.
            if (d2 > tol2) {
                // Directions within asin(tolerance / d) of this vertex's pass within the tolerance of it.
                const double d = std::sqrt(d2);
                // Tolerance 0.5 at distance 5 gives a sine of 0.1, about 5.7 degrees to either
                // side; the farther the vertex, the narrower the allowance.
                const double sn = tolerance / d, cs = std::sqrt(1.0 - sn * sn);
                const double ux = vx / d, uy = vy / d;
                const double llx = ux * cs - uy * sn, lly = ux * sn + uy * cs;   // turned one way
                const double rrx = ux * cs + uy * sn, rry = -ux * sn + uy * cs;  // and the other
                if (!cone) {
                    lx = llx, ly = lly, rx = rrx, ry = rry;
                    cone = true;
                } else {
                    // An edge moves only when the new one lies further in, so the cone is the
                    // common part of the allowances of all vertices in the run and never widens.
                    if (lx * lly - ly * llx < 0.0)
                        lx = llx, ly = lly;
                    if (rx * rry - ry * rrx > 0.0)
                        rx = rrx, ry = rry;
                }
            }
            farthest2 = std::max(farthest2, d2);
            break;
        }
    }
    // The loop adds only vertices before the current one, so the last is always still missing here
    // and is not added twice.
    if (count > 1)
        out.emplace_back(points[2 * count - 2], points[2 * count - 1]);
    return out;
}

// Takes one of four ways: a kept dashed line is put down again; a short line goes to the painter
// whole; a long solid one goes piece by piece; a long dashed one is cut by StrokeDashes in bands
// and, when large enough, kept for the next time.
void CCanvas::DrawPolyline(const QBrush* brush, const float* points, int count, float width)
{
    if (!IsDrawing() || !brush || !points || count < 2)
        return;
    QPen pen = MakePen(*brush, width, true);
    // Replaces the mitre of MakePen: the dots set between the pieces of a long line match round
    // joins.
    pen.setJoinStyle(Qt::RoundJoin);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    // A long dashed line whose line, pen and view are those of one drawn before is put down again
    // from what that drawing gave (KeptDashes): the fills' pixels blended again, the runs over
    // bends stroked again, band by band, in the order drawn.
    const bool keepable = g_keepDashes && m_dashStyle != 0 && pen.widthF() >= 1.0 && brush->style() == Qt::SolidPattern &&
                          m_painter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                          m_painter->opacity() == 1.0 && BandsWritable();
    const QTransform world = m_painter->worldTransform();
    // Compared number by number, with no tolerance. The kept spans are absolute pixel positions,
    // so any change of transform, reach, size or stride makes them wrong. The thread count matters
    // because the record is kept by band.
    const auto sameView = [&](const KeptDashes& k) {
        return k.world.m11() == world.m11() && k.world.m12() == world.m12() && k.world.m13() == world.m13() &&
               k.world.m21() == world.m21() && k.world.m22() == world.m22() && k.world.m23() == world.m23() &&
               k.world.m31() == world.m31() && k.world.m32() == world.m32() && k.world.m33() == world.m33() &&
               k.reach.x() == m_reach.x() && k.reach.y() == m_reach.y() && k.reach.width() == m_reach.width() &&
               k.reach.height() == m_reach.height() && k.size == m_image.size() && k.stride == m_image.bytesPerLine() &&
               k.hints == static_cast<int>(m_painter->renderHints()) && k.threads == BandThreads();
    };
    // The full list of points is compared byte by byte, so a kept line is never taken for a merely
    // similar one.
    const auto sameLine = [&](const KeptDashes& k) {
        return k.width == width && k.color == brush->color() && k.dashStyle == m_dashStyle &&
               k.points.size() == 2 * static_cast<size_t>(count) &&
               std::memcmp(k.points.data(), points, k.points.size() * sizeof(float)) == 0;
    };
    if (keepable) {
        for (const std::unique_ptr<KeptDashes>& entry : m_keptDashes) {
            if (!sameView(*entry) || !sameLine(*entry))
                continue;
            const KeptDashes& kept = *entry;
            // A running clock marks the latest use; the entry with the lowest value gives way when
            // room is needed.
            entry->used = ++m_keptClock;
            QPen solid = pen;
            // The kept runs are already single dashes, so a dash pattern on this pen would cut
            // them up again.
            solid.setStyle(Qt::SolidLine);
            m_painter->setPen(solid);
            uchar* bits = m_image.bits();
            const qsizetype stride = m_image.bytesPerLine();
            // Called with the work figure of the recording. Together with equal reach and threads
            // this gives the same bands, so band k finds its own record.
            PaintInNumberedBands(
                [&](QPainter& painter, const QRectF&, int band, const QRect&) {
                    if (band >= static_cast<int>(kept.bands.size()))
                        return;
                    painter.setPen(solid);
                    painter.setBrush(Qt::NoBrush);
                    const KeptDashes::Band& record = kept.bands[static_cast<size_t>(band)];
                    // Replayed in the order of recording, since where strokes and fills of a
                    // translucent colour overlap the order shows.
                    for (const KeptDashes::Op& op : record.ops) {
                        if (op.run) {
                            painter.drawPolyline(record.runPoints.data() + op.first, op.count);
                            continue;
                        }
                        for (int i = op.first; i < op.first + op.count; ++i) {
                            const KeptDashes::Span& span = record.spans[static_cast<size_t>(i)];
                            // The spans were cut to the band's rows when recorded, so bands
                            // replaying at once never write the same row.
                            auto* to = reinterpret_cast<QRgb*>(bits + span.y * stride) + span.x;
                            const QRgb* from = record.pixels.data() + span.pixel;
                            for (int x = 0; x < span.length; ++x)
                                BlendPremultipliedOver(to[x], from[x]);
                        }
                    }
                },
                kept.work);
            return;
        }
    }
    std::vector<QPointF> pts = ThinPolyline(points, count, kPolylineTolerance);
    const int n = static_cast<int>(pts.size());
    constexpr int kPiece = 256;
    constexpr double kPieceLength = 128.0;
    // Added up only as far as needed to know whether the line is long. It is the sum of the steps
    // across and down, cheaper than the true length and never below it.
    double length = 0.0;
    for (int i = 1; i < n && length < kPieceLength; ++i)
        length += std::fabs(pts[i].x() - pts[i - 1].x()) + std::fabs(pts[i].y() - pts[i - 1].y());
    // Both limits must hold: a line of few vertices may still be long, and a short one may have
    // very many.
    if (n <= kPiece && length < kPieceLength) {
        m_painter->drawPolyline(pts.data(), n);
        return;
    }
    // A long line is stroked in pieces of at most kPiece vertices or about kPieceLength in length:
    // the painter's stroke of one long path costs far more than that of its pieces, and pieces off
    // the screen are left out. A round dot where two pieces
    // of a solid line meet stands for the round join the whole line would have there; a dashed
    // line's pieces have round caps already, and each piece starts its dashes where the line
    // before it left them.
    // Segments longer than a piece are cut in straight parts, no change to the picture.
    {
        std::vector<QPointF> cut;
        cut.reserve(pts.size());
        cut.push_back(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) {
            const QPointF d = pts[i] - pts[i - 1];
            const double along = std::fabs(d.x()) + std::fabs(d.y());
            // A segment of 300 gives 300 / 128 = 2.34, so 3 parts with new points at one and two
            // thirds. The cap keeps one enormous segment from filling the memory.
            const int parts = along > kPieceLength ? static_cast<int>(std::min(std::ceil(along / kPieceLength), 1e5)) : 1;
            for (int k = 1; k < parts; ++k)
                cut.push_back(pts[i - 1] + d * (static_cast<double>(k) / parts));
            cut.push_back(pts[i]);
        }
        pts.swap(cut);
    }
    // The number of vertices after the cutting, not of pieces.
    const int pieces = static_cast<int>(pts.size());
    const bool dashed = pen.style() != Qt::SolidLine;
    // The painter counts dash offsets in pen widths; a pen of width 0 is counted as 1.
    const double dashUnit = pen.widthF() > 0 ? pen.widthF() : 1.0;
    const double startOffset = pen.dashOffset();
    double travelled = 0.0;
    const QRectF visible = VisibleArea();
    // A full width on each side covers half the stroke, its caps and its joins; at least 1 for the
    // soft edge of thin lines.
    const double margin = std::max(1.0, static_cast<double>(width));
    const QRectF area = visible.adjusted(-margin, -margin, margin, margin);
    const QBrush dot = *brush;
    // A dashed line of a pen of a pixel or more is cut into its dashes here (StrokeDashes): the
    // outline of the painter's own dashes, to the anti-aliasing of the cap edges, at a fraction
    // of the cost.
    const bool ownDashes = dashed && pen.widthF() >= 1.0;
    QPen dashPen = pen;
    // The dashed pieces on the screen: their vertices, where the pattern stands at their start, and
    // the box they reach.
    struct DashPiece {
        int first, last;
        double phase;
        QRectF box;
    };
    std::vector<DashPiece> dashPieces;
    if (ownDashes) {
        dashPen.setStyle(Qt::SolidLine);
        m_painter->setPen(dashPen);
    }
    // Neighbouring pieces share a vertex, so there is no gap. 600 close vertices give 0 to 256,
    // 256 to 512 and 512 to 599.
    for (int first = 0, last = 0; first < pieces - 1; first = last) {
        double pieceLength = 0.0;
        for (last = first + 1; last < pieces - 1 && last - first < kPiece; ++last) {
            pieceLength += std::fabs(pts[last].x() - pts[last - 1].x()) + std::fabs(pts[last].y() - pts[last - 1].y());
            if (pieceLength >= kPieceLength)
                break;
        }
        double minX = pts[first].x(), maxX = minX, minY = pts[first].y(), maxY = minY;
        for (int i = first + 1; i <= last; ++i) {
            minX = std::min(minX, pts[i].x());
            maxX = std::max(maxX, pts[i].x());
            minY = std::min(minY, pts[i].y());
            maxY = std::max(maxY, pts[i].y());
        }
        // The way travelled is counted before the piece can be skipped. Otherwise the dashes after
        // a stretch off the screen would jump as the view moves.
        const double pieceStart = travelled;
        if (dashed)
            for (int i = first + 1; i <= last; ++i)
                travelled += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
        // (compared by hand: a straight piece has a box without width or height)
        if (maxX < area.left() || minX > area.right() || maxY < area.top() || minY > area.bottom())
            continue;
        // The phase is kept in drawing units here, while the painter's own dashes below want it in
        // pen widths.
        if (ownDashes) {
            dashPieces.push_back({first, last, startOffset * dashUnit + pieceStart,
                                  QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).adjusted(-margin, -margin, margin, margin)});
            continue;
        }
        if (dashed) {
            // Reached only by dashed pens thinner than 1. With width 0.5 a piece that starts at
            // 128 has an offset of 256.
            pen.setDashOffset(startOffset + pieceStart / dashUnit);
            m_painter->setPen(pen);
        }
        m_painter->drawPolyline(pts.data() + first, last - first + 1);
        // Solid pieces end flat, so a bend between two would show a notch; a filled circle of the
        // pen's width covers it. The last piece has no follower and needs none.
        if (!dashed && last < pieces - 1) {
            m_painter->setPen(Qt::NoPen);
            m_painter->setBrush(dot);
            m_painter->drawEllipse(pts[last], width / 2.0, width / 2.0);
            m_painter->setPen(pen);
            m_painter->setBrush(Qt::NoBrush);
        }
    }
    if (dashPieces.empty())
        return;
    const int work = static_cast<int>(dashPieces.size()) * 16;   // a piece costs about 16 label copies
    // Shorter lines are quick enough to draw afresh, and at most four lines are held, each with
    // its pixels.
    constexpr size_t kKeptPieces = 32, kKeptLines = 4;
    if (keepable && dashPieces.size() >= kKeptPieces) {
        // As below, each fill drawn on a clear picture first, its pixels kept and blended here.
        auto kept = std::make_unique<KeptDashes>();
        // The points as given, before thinning, because the lookup at the top compares them before
        // any of that work is done.
        kept->points.assign(points, points + 2 * static_cast<size_t>(count));
        kept->width = width;
        kept->color = brush->color();
        kept->dashStyle = m_dashStyle;
        kept->world = world;
        kept->reach = m_reach;
        kept->size = m_image.size();
        kept->stride = m_image.bytesPerLine();
        kept->hints = static_cast<int>(m_painter->renderHints());
        kept->threads = BandThreads();
        kept->work = work;
        // Sized for the most bands there can be before any thread starts, since growing the list
        // while bands write into it would move their records. It is cut to the true number
        // afterwards.
        kept->bands.resize(static_cast<size_t>(std::max(1, kept->threads)));
        const int w = m_image.width(), h = m_image.height();
        const qsizetype stride = m_image.bytesPerLine();
        // Zeroed memory is a clear premultiplied picture. It has the canvas's size and stride, so
        // one offset serves for both. If it cannot be had, the line is drawn the plain way below.
        std::unique_ptr<uchar, decltype(&std::free)> scratchBits(static_cast<uchar*>(std::calloc(static_cast<size_t>(stride) * h, 1)),
                                                                  &std::free);
        if (scratchBits) {
            uchar* bits = m_image.bits();
            const QRect image(0, 0, w, h);
            const QPainter::RenderHints hints = m_painter->renderHints();
            const int dpmX = m_image.dotsPerMeterX(), dpmY = m_image.dotsPerMeterY();
            int bands = 1;
            PaintInNumberedBands(
                [&](QPainter& painter, const QRectF& reach, int band, const QRect& rect) {
                    painter.setPen(dashPen);
                    painter.setBrush(Qt::NoBrush);
                    // An image over the shared scratch memory, one for each band; it copies
                    // nothing and does not free it.
                    QImage scratchImage(scratchBits.get(), w, h, stride, QImage::Format_ARGB32_Premultiplied);
                    scratchImage.setDotsPerMeterX(dpmX);
                    scratchImage.setDotsPerMeterY(dpmY);
                    QPainter scratch(&scratchImage);
                    // Keeps the band's ink to its own rows, as the other bands use the same memory
                    // at the same time.
                    scratch.setClipRect(rect);
                    scratch.setRenderHints(hints);
                    scratch.setWorldTransform(world);
                    DashCapture capture{&kept->bands[static_cast<size_t>(band)], &scratch, scratchBits.get(), bits, stride,
                                        rect.intersected(image)};
                    for (const DashPiece& piece : dashPieces)
                        if (piece.box.intersects(reach))
                            StrokeDashes(painter, pts.data() + piece.first, piece.last - piece.first + 1, piece.phase, dashPen,
                                         &capture);
                },
                work, &bands);
            // Only the bands really used are kept.
            kept->bands.resize(static_cast<size_t>(bands));
            kept->used = ++m_keptClock;
            // The entry unused for longest makes room; as the clock counts up, that is the
            // smallest value.
            if (m_keptDashes.size() >= kKeptLines)
                m_keptDashes.erase(std::min_element(m_keptDashes.begin(), m_keptDashes.end(),
                                                    [](const auto& a, const auto& b) { return a->used < b->used; }));
            m_keptDashes.push_back(std::move(kept));
            return;
        }
    }
    // The dashes go down in bands: each band strokes the pieces that reach it, in order.
    PaintInBands(
        [&](QPainter& painter, const QRectF& reach) {
            painter.setPen(dashPen);
            painter.setBrush(Qt::NoBrush);
            for (const DashPiece& piece : dashPieces)
                if (piece.box.intersects(reach))
                    StrokeDashes(painter, pts.data() + piece.first, piece.last - piece.first + 1, piece.phase, dashPen);
        },
        work);
}

// Draws the dashes of one piece by walking along it once: run collects the points of the current
// dash and flush turns them into a stroke or an outline. With capture set, what is drawn is also
// recorded for a later replay, and the fill goes over the scratch picture.
void CCanvas::StrokeDashes(QPainter& painter, const QPointF* pts, int count, double phase, const QPen& solid,
                           DashCapture* capture) const
{
    // The pattern in pixels; the walk mirrors the painter's dasher: the pattern starts phase
    // pixels in, a dash that ends on a vertex ends there, segments of no length are passed over.
    const QList<qreal> pattern = DashPattern(m_dashStyle);
    const double unit = solid.widthF();
    // Rounded down to an even number so that dashes and gaps come in pairs; a solid style has no
    // pattern and returns here.
    const int n = static_cast<int>(pattern.size()) & ~1;
    if (n == 0 || count < 2)
        return;
    // Room for eight; the longest pattern of DashPattern has six.
    double dashes[8];
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += dashes[k] = std::max(pattern[k], 0.0) * unit;
    if (!(sum > 0.0))
        return;
    // Style 1 with width 3 repeats 6 on and 6 off, 12 in all. A phase of 128 leaves 8, so the dash
    // is passed and 2 of the gap are gone: the piece starts in a gap with 4 left.
    double offset = std::fmod(phase, sum);
    if (offset < 0.0)
        offset += sum;
    int index = 0;
    // Ends within one round of the pattern, because offset is smaller than the sum of its parts.
    while (offset >= dashes[index]) {
        offset -= dashes[index];
        index = (index + 1) % n;
    }
    double left = dashes[index] - offset;   // of the current dash or gap
    bool on = index % 2 == 0;
    // A straight dash (nearly all of them) goes to one path as its outline: a band of the pen's
    // width with half circles at its ends, each half circle as a fan of chords within 1/50 pixel
    // of it. The path is filled at once, one pass of the rasterizer for the piece. A dash over a
    // bend is stroked by the painter, joins and all.
    const double r = unit / 2.0;
    // A radius of 1.5 gives 10 chords to the half circle, 0.5 gives 6. The upper limit of 64 fixes
    // the size of the tables below.
    const int steps = std::clamp(static_cast<int>(std::ceil(M_PI / (2.0 * std::acos(std::max(-1.0, 1.0 - 0.02 / r))))), 2, 64);
    // The corners within the half circle stand a little outside it, by the factor that gives the
    // fan the half circle's area: the edge pixels of a cap get the coverage the round cap gives.
    const double chord = std::sin(M_PI / steps);
    // The fan's area is out * chord for its two end triangles plus (steps - 2) / 2 * out * out *
    // chord for the others. Set equal to pi / 2 this is a quadratic in out; for 10 steps it gives
    // about 1.009. With 2 steps only the linear part is left.
    const double out = steps == 2 ? M_PI / 2.0
                                  : (-2.0 * chord + std::sqrt(4.0 * chord * chord + 4.0 * (steps - 2) * chord * M_PI)) /
                                        (2.0 * (steps - 2) * chord);
    double capCos[65], capSin[65];
    for (int k = 0; k <= steps; ++k) {
        // The first and last points stay on the radius, where the half circle meets the straight
        // sides.
        const double reach = k == 0 || k == steps ? 1.0 : out;
        capCos[k] = reach * std::cos(M_PI * k / steps);
        capSin[k] = reach * std::sin(M_PI * k / steps);
    }
    std::vector<QPointF> run;
    QPainterPath path;
    // Dashes of one piece may overlap at their caps; with the odd-even rule the common part would
    // be a hole.
    path.setFillRule(Qt::WindingFill);
    run.clear();
    // Closes the current dash. More than two points mean a bend and are stroked at once, two give
    // an outline added to path, and a single point is dropped.
    auto flush = [&] {
        if (run.size() > 2) {
            painter.drawPolyline(run.data(), static_cast<int>(run.size()));
            if (capture) {
                KeptDashes::Band& band = *capture->band;
                // The place in runPoints is noted before the points are added, so it is the index
                // of the first.
                band.ops.push_back({true, static_cast<int>(band.runPoints.size()), static_cast<int>(run.size())});
                band.runPoints.insert(band.runPoints.end(), run.begin(), run.end());
            }
        } else if (run.size() == 2) {
            const QPointF a = run[0], b = run[1];
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            // A dash too short to have a direction is taken as level, which only decides how its
            // two half circles are turned.
            const double dx = len > 1e-9 ? (b.x() - a.x()) / len : 1.0, dy = len > 1e-9 ? (b.y() - a.y()) / len : 0.0;
            // Normal (-dy, dx); about a from the normal over the back to its opposite, about b
            // from the opposite over the front back to the normal.
            path.moveTo(a.x() - dy * r, a.y() + dx * r);
            for (int k = 1; k <= steps; ++k) {
                const double c = capCos[k], sn = capSin[k];
                path.lineTo(a.x() + r * (-dy * c - dx * sn), a.y() + r * (dx * c - dy * sn));
            }
            for (int k = 0; k <= steps; ++k) {
                const double c = capCos[k], sn = capSin[k];
                path.lineTo(b.x() + r * (dy * c + dx * sn), b.y() + r * (-dx * c + dy * sn));
            }
            path.closeSubpath();
        }
        run.clear();
    };
    // The piece begins inside a dash, so its first point opens a run.
    if (on)
        run.push_back(pts[0]);
    for (int i = 1; i < count; ++i) {
        const QPointF a = pts[i - 1], b = pts[i];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Skips repeated points, which would divide by zero below, and lengths that are not a
        // number.
        if (!(length > 0.0))
            continue;
        double t = 0.0;
        // Starting in a gap with 4 left, a segment of 20 under the 6 and 6 pattern goes: gap to 4,
        // dash to 10, gap to 16, dash to the end with 2 left for the next segment.
        for (;;) {
            // Strictly greater: a dash ending exactly on the vertex is closed below instead of
            // being carried round the corner.
            if (t + left > length) {   // the dash or gap runs on past this segment
                left -= length - t;
                if (on)
                    run.push_back(b);
                break;
            }
            t += left;
            // At the end the vertex itself is taken, free of rounding error.
            const QPointF p = t >= length ? b : a + (b - a) * (t / length);
            if (on) {
                run.push_back(p);
                flush();
            }
            index = (index + 1) % n;
            left = dashes[index];
            on = index % 2 == 0;
            if (on)
                run.push_back(p);
            if (t >= length)
                break;
        }
    }
    // The piece may end inside a dash. The part so far is drawn here, and the next piece goes on
    // with the rest through its phase.
    flush();
    if (path.isEmpty())
        return;
    if (!capture) {
        painter.fillPath(path, solid.brush());
        return;
    }
    // The fill on the clear picture gives each pixel it touches the colour times its coverage:
    // what the fill blends over the canvas's pixel. Taken from there (left clear again) and
    // blended, in spans of touched pixels.
    capture->scratch->fillPath(path, solid.brush());
    // The search starts from the band's rows within the image, so no pixel outside them is read or
    // written.
    QRect area = capture->limit;
    const QRectF box = capture->scratch->worldTransform().mapRect(path.controlPointRect());
    // Narrowed to the path's box with two pixels to spare for soft edges. Values too large for
    // int, or not numbers, leave the whole band to be searched.
    if (box.left() > -1e6 && box.top() > -1e6 && box.right() < 1e6 && box.bottom() < 1e6)
        area &= box.toAlignedRect().adjusted(-2, -2, 2, 2);
    KeptDashes::Band& band = *capture->band;
    const int first = static_cast<int>(band.spans.size());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* from = reinterpret_cast<QRgb*>(capture->scratchBits + y * capture->stride);
        auto* to = reinterpret_cast<QRgb*>(capture->bits + y * capture->stride);
        for (int x = area.left(); x <= area.right();) {
            // In premultiplied form a pixel the fill did not touch is exactly 0.
            if (from[x] == 0) {
                ++x;
                continue;
            }
            // Opened with length 0 and the place of its first pixel in band.pixels; the length is
            // known when the ink stops. Ink on columns 5 to 8 gives x = 5 and length 4.
            KeptDashes::Span span{x, y, 0, static_cast<int>(band.pixels.size())};
            for (; x <= area.right() && from[x] != 0; ++x) {
                band.pixels.push_back(from[x]);
                BlendPremultipliedOver(to[x], from[x]);
                // Cleared at once, so the next piece finds an empty picture without a wipe of the
                // whole scratch memory.
                from[x] = 0;
            }
            span.length = x - span.x;
            band.spans.push_back(span);
        }
    }
    // One operation for all spans of this fill, recorded after the runs, as they were drawn before
    // it. A fill outside the band leaves no record.
    if (static_cast<int>(band.spans.size()) > first)
        band.ops.push_back({false, first, static_cast<int>(band.spans.size()) - first});
}

// Points holds count pairs. The outline is closed by itself, and where it crosses itself the
// doubly enclosed parts stay open.
void CCanvas::FillPolygon(const QBrush* brush, const float* points, int count)
{
    if (!IsDrawing() || !brush || !points || count < 2)
        return;
    std::vector<QPointF> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pts[static_cast<size_t>(i)] = QPointF(points[2 * i], points[2 * i + 1]);
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(*brush);
    m_painter->drawPolygon(pts.data(), count, Qt::OddEvenFill);
}

// Heading 0 points up and grows clockwise; the other corners lie at right angles to it, at the
// same distance. Centre (100, 100), heading 0 and radius 10 give (100, 90), (90, 100) and (110,
// 100).
void CCanvas::TrianglePoints(float x, float y, float heading, float radius, float out[6])
{
    const float angles[3] = {heading, heading - 90.0f, heading + 90.0f};
    for (int i = 0; i < 3; ++i) {
        const float a = angles[i] * kDegToRadF;
        out[2 * i] = x + radius * std::sin(a);
        out[2 * i + 1] = y - radius * std::cos(a);
    }
}

void CCanvas::FillTriangle(const QBrush* brush, float x, float y, float heading, float radius)
{
    if (!IsDrawing() || !brush)
        return;
    float pts[6];
    TrianglePoints(x, y, heading, radius, pts);
    FillPolygon(brush, pts, 3);
}

// Works from the two end points: it finds the circles of the given radius through both and takes
// the one whose clockwise way has the wanted size.
QPainterPath CCanvas::ArcPath(float cx, float cy, float radius, float startAngle, float endAngle)
{
    // Angle 0 points down from the centre and angles grow clockwise. The arc runs clockwise from the
    // start point to the end point, the long way round when the angles differ by more than 180.
    const float a1 = startAngle * kDegToRadF, a2 = endAngle * kDegToRadF;
    const double x1 = cx - radius * std::sin(a1), y1 = cy + radius * std::cos(a1);
    const double x2 = cx - radius * std::sin(a2), y2 = cy + radius * std::cos(a2);
    QPainterPath path(QPointF(x1, y1));
    const double ux = x2 - x1, uy = y2 - y1;
    const double chord = std::hypot(ux, uy);
    if (chord == 0.0 || !(radius > 0.0f))
        return path; // no arc between coincident ends
    const bool large = ArcIsLarge(startAngle, endAngle);
    // The radius is raised to half the chord if rounding left it shorter, as can happen for half
    // circles; otherwise the root below would be of a negative number.
    const double r = std::max<double>(radius, chord / 2.0);
    const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4.0));
    const double mx = (x1 + x2) / 2.0, my = (y1 + y2) / 2.0;
    // The unit normal of the chord; the two possible centres lie on it, h to either side of the
    // middle.
    const double nx = -uy / chord, ny = ux / chord;
    // Of the two circles through both ends, take the one on which the clockwise way from start to
    // end has the asked size.
    for (int side : {1, -1}) {
        const double ccx = mx + side * h * nx, ccy = my + side * h * ny;
        // Qt angles: degrees counter-clockwise on the screen from the 3 o'clock direction.
        const double t1 = std::atan2(-(y1 - ccy), x1 - ccx) * 180.0 / M_PI;
        const double t2 = std::atan2(-(y2 - ccy), x2 - ccx) * 180.0 / M_PI;
        // From 0 (below the centre) to 90 (left of it) the Qt angles are -90 and 180, the
        // difference -270, which becomes 90 clockwise. The other circle would give 270.
        double clockwise = std::fmod(t1 - t2, 360.0);
        if (clockwise < 0.0)
            clockwise += 360.0;
        // When h is 0 both centres are the same and the arc is a half circle, so the first is
        // taken whatever rounding made of the 180.
        if ((clockwise > 180.0) == large || h == 0.0) {
            // Qt sweeps counter-clockwise for positive lengths, hence the minus.
            path.arcTo(QRectF(ccx - r, ccy - r, 2.0 * r, 2.0 * r), t1, -clockwise);
            return path;
        }
    }
    return path;
}

void CCanvas::DrawArc(const QBrush* brush, float cx, float cy, float radius, float startAngle, float endAngle,
                      float width)
{
    if (!IsDrawing() || !brush)
        return;
    // Drawn solid whatever dash style is set.
    m_painter->setPen(MakePen(*brush, width, false));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawPath(ArcPath(cx, cy, radius, startAngle, endAngle));
}

void CCanvas::DrawGeometry(const QPainterPath* geometry, const QBrush* brush, float width)
{
    if (!IsDrawing() || !geometry || !brush)
        return;
    m_painter->setPen(MakePen(*brush, width, false));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawPath(*geometry);
}

void CCanvas::FillGeometry(const QPainterPath* geometry, const QBrush* brush)
{
    if (!IsDrawing() || !geometry || !brush)
        return;
    m_painter->fillPath(*geometry, *brush);
}

QFont CCanvas::MakeFont(const CTextFormat& format) const
{
    QFont font(format.systemFamily);
    const QPaintDevice* device = Device();
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // Converts the size from device pixels to points: 16 at 96 dots per inch is 12 points. At 300
    // it is 3.84 points, again 16 pixels, which the base transform then enlarges; without this the
    // resolution would count twice.
    font.setPointSizeF(format.size * 72.0 / dpi);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    // Without hinting, glyph widths are not bent to the pixel grid, so measured sizes hold under a
    // scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Holds one font. Changing size, resolution or family builds a new one and empties the caches made
// with the old, so it is cheaper to draw texts of one format together than in turns.
const QFont& CCanvas::CachedFont(const CTextFormat& format) const
{
    const QPaintDevice* device = Device();
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    if (format.size != m_fontSize || dpi != m_fontDpi || format.systemFamily != m_fontFamily) {
        m_font = MakeFont(format);
        m_fontSize = format.size;
        m_fontDpi = dpi;
        m_fontFamily = format.systemFamily;
        // Laid-out texts, label pictures and measured sizes are looked up without the font in
        // their key, so they must go when it changes. The casts are needed because MeasureText is
        // const.
        const_cast<CCanvas*>(this)->m_staticTexts.clear();
        const_cast<CCanvas*>(this)->ForgetLabelImages();
        m_measured.clear();
    }
    return m_font;
}

// Sizes a text in drawing units without needing a pass; both results are 0 when nothing is bound
// or there is no format.
void CCanvas::MeasureText(const CTextFormat* format, const QString& text, float& width, float& height) const
{
    width = 0.0f;
    height = 0.0f;
    const QPaintDevice* device = Device();
    if (!device || !format)
        return;
    const QFont& font = CachedFont(*format);
    // A pass measures the same few texts over and over (a label size, grid labels).
    const QString key = (format->wordWrap ? QLatin1Char('w') : QLatin1Char('-')) + text;
    // The first letter of the key tells wrapped from unwrapped, which may measure differently for
    // the same text.
    if (const auto known = m_measured.constFind(key); known != m_measured.constEnd()) {
        width = static_cast<float>(known->width());
        height = static_cast<float>(known->height());
        return;
    }
    const QFontMetricsF metrics(font, device);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (format->wordWrap ? Qt::TextWordWrap : 0);
    // Word wrap breaks at a width of 2000.
    const QRectF box(0, 0, 2000, 100);
    // The width leaves out white space at the end of the text.
    qsizetype end = text.size();
    // Stops at a line break. For a text of blanks only, the width is 0 while the height is still
    // that of a line.
    while (end > 0 && text.at(end - 1).isSpace() && text.at(end - 1) != QLatin1Char('\n'))
        --end;
    const QRectF full = metrics.boundingRect(box, flags, text);
    const QRectF trimmed = metrics.boundingRect(box, flags, text.left(end));
    width = static_cast<float>(end > 0 ? trimmed.width() : 0.0);
    height = static_cast<float>(full.height());
    // Emptied as a whole when full, which bounds the memory without tracking use.
    if (m_measured.size() >= 4096)
        m_measured.clear();
    m_measured.insert(key, QSizeF(width, height));
}

// Draws into a box with the format's alignments. It switches off the format's word wrap, and the
// caller's format stays that way.
void CCanvas::DrawText(const QBrush* brush, float left, float top, float right, float bottom, CTextFormat* format,
                       const QString& text)
{
    if (!IsDrawing() || !brush || !format)
        return;
    format->wordWrap = false;
    // A text larger than its box runs over the edge instead of being cut.
    int flags = Qt::TextDontClip;
    switch (format->textAlignment) {
    case CTextFormat::AlignTrailing: flags |= Qt::AlignRight; break;
    case CTextFormat::AlignCenter: flags |= Qt::AlignHCenter; break;
    case CTextFormat::AlignJustified: flags |= Qt::AlignJustify; break;
    default: flags |= Qt::AlignLeft; break;
    }
    switch (format->paragraphAlignment) {
    case CTextFormat::ParagraphFar: flags |= Qt::AlignBottom; break;
    case CTextFormat::ParagraphCenter: flags |= Qt::AlignVCenter; break;
    default: flags |= Qt::AlignTop; break;
    }
    m_painter->setFont(CachedFont(*format));
    m_painter->setPen(QPen(*brush, 1.0));
    m_painter->drawText(ToQRect(left, top, right, bottom), flags, text);
}

void CCanvas::DrawTextAt(const QBrush* brush, float x, float y, CTextFormat* format, const QString& text)
{
    if (!IsDrawing() || !brush || !format)
        return;
    // One line without white space at its end fills the box it is measured into exactly, so the
    // alignments change nothing: it is drawn from its top left corner, laid out once per text.
    if (!text.isEmpty() && !text.back().isSpace() && !text.contains(QLatin1Char('\n'))) {
        format->wordWrap = false;   // as DrawText leaves it
        const QFont& font = CachedFont(*format);
        auto it = m_staticTexts.find(text);
        if (it == m_staticTexts.end()) {
            if (m_staticTexts.size() >= 4096)
                m_staticTexts.clear();
            QStaticText laidOut(text);
            laidOut.setTextFormat(Qt::PlainText);
            laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
            // Laid out for the current transform, so the first drawing need not do it again.
            laidOut.prepare(m_painter->worldTransform(), font);
            it = m_staticTexts.insert(text, laidOut);
        }
        // A text wholly outside the reachable area costs nothing (one glyph's overhang of slack).
        const QSizeF size = it->size();
        const double slack = size.height();
        const QRectF area = VisibleArea();
        if (x > area.right() + slack || y > area.bottom() + slack || x + size.width() < area.left() - slack ||
            y + size.height() < area.top() - slack)
            return;
        m_painter->setFont(font);
        m_painter->setPen(QPen(*brush, 1.0));
        m_painter->drawStaticText(QPointF(x, y), *it);
        return;
    }
    // Texts with several lines, with blanks at the end or with nothing in them are measured and
    // then drawn into exactly that box.
    float w = 0.0f, h = 0.0f;
    MeasureText(format, text, w, h);
    DrawText(brush, x, y, x + w, y + h, format, text);
}

// To be called only during a pass, as it uses the painter without a test.
QRectF CCanvas::LabelArea()
{
    // VisibleArea, worked out again only when the transform or the reach changed: a map draws
    // thousands of labels in one.
    const QTransform& world = m_painter->worldTransform();
    if (!m_areaKnown || m_reach.x() != m_areaReach.x() || m_reach.y() != m_areaReach.y() ||
        m_reach.width() != m_areaReach.width() || m_reach.height() != m_areaReach.height() || world.m11() != m_areaWorld.m11() || world.m12() != m_areaWorld.m12() ||
        world.m13() != m_areaWorld.m13() || world.m21() != m_areaWorld.m21() || world.m22() != m_areaWorld.m22() ||
        world.m23() != m_areaWorld.m23() || world.m31() != m_areaWorld.m31() || world.m32() != m_areaWorld.m32() ||
        world.m33() != m_areaWorld.m33()) {
        m_areaWorld = world;
        m_areaReach = m_reach;
        m_area = VisibleArea();
        m_areaKnown = true;
    }
    return m_area;
}

// Draws a text by copying a picture of it made once for each text and colour. Where a picture
// would not match the pixels, it falls back on DrawTextAt.
void CCanvas::DrawLabelAt(const QBrush* brush, float x, float y, CTextFormat* format, const QString& text)
{
    if (!IsDrawing() || !brush || !format)
        return;
    const QTransform& world = m_painter->worldTransform();
    const QPaintDevice* device = Device();
    // Waiting labels go down first, so this one still lies above those drawn before it.
    const auto drawAsText = [&] {
        FlushLabelBatch();
        DrawTextAt(brush, x, y, format, text);
    };
    // A picture holds only one to one: not under a scale or rotation, not with a gradient, whose
    // colour depends on the place, and not on a surface with several device pixels to the unit.
    if (world.type() > QTransform::TxTranslate || brush->style() != Qt::SolidPattern || !device || m_drawRatio != 1.0)
        return drawAsText();
    // The font of the last label, unless this one's differs (as CachedFont finds it).
    const QFont& font = format->size == m_fontSize && m_drawDpi == m_fontDpi && format->systemFamily == m_fontFamily
                            ? m_font
                            : CachedFont(*format);
    const QRgb rgba = brush->color().rgba();
    // A map's labels repeat a few texts, each mostly held in one place: the pictures found last
    // are looked up first by where the text is held (and its colour), then checked by the text.
    LabelMemo& memo = m_labelMemo[((reinterpret_cast<quintptr>(text.constData()) >> 4) ^ rgba) % kLabelMemo];
    // Different labels may share a memo place, so text and colour are compared before it is used.
    // After a change of font the memos are empty, because CachedFont has run above.
    if (!(memo.known && memo.rgba == rgba && memo.text == text)) {
        const std::pair<QString, QRgb> key(text, rgba);
        auto it = m_labelImages.find(key);
        // Only texts of one line without white space at their end have pictures.
        if (it == m_labelImages.end() && (text.isEmpty() || text.back().isSpace() || text.contains(QLatin1Char('\n'))))
            return drawAsText();
        if (it == m_labelImages.end())
            it = m_labelImages.insert(key, MakeLabelImage(brush, font, text));
        // Filled only now, because MakeLabelImage may have emptied the pictures and all memos to
        // make room.
        memo.text = text;
        memo.rgba = rgba;
        memo.image = *it;
        memo.known = true;
    }
    format->wordWrap = false;   // as DrawTextAt leaves it
    const LabelImage* it = &memo.image;
    if (it->picture.isNull())
        return;   // nothing inked
    // Whole device pixels: the picture lands on the pixel grid as it was drawn.
    const double dx = world.dx(), dy = world.dy();
    // With a shift of 0.25, x = 10.5 gives floor(11.25) = 11 and then 10.75, which the shift
    // brings to pixel 11. Left and top then move from the text's corner to its first inked pixel.
    const QPointF at(std::floor(x + dx + 0.5) - dx + it->left, std::floor(y + dy + 0.5) - dy + it->top);
    const QRectF area = LabelArea();
    if (at.x() > area.right() || at.y() > area.bottom() || at.x() + it->picture.width() < area.left() ||
        at.y() + it->picture.height() < area.top())
        return;
    // Only noted here. Shapes drawn before the batch is flushed end up beneath these labels.
    if (m_batchingLabels) {
        m_labelBatch.emplace_back(at, it->picture);
        return;
    }
    m_painter->drawImage(at, it->picture);
}

// The memos hold copies of the pictures, so both have to go together or labels in the old font
// would still be found.
void CCanvas::ForgetLabelImages()
{
    m_labelImages.clear();
    for (LabelMemo& memo : m_labelMemo)
        memo = LabelMemo();
}

CCanvas::LabelImage CCanvas::MakeLabelImage(const QBrush* brush, const QFont& font, const QString& text)
{
    const QPaintDevice* device = Device();
    if (m_labelImages.size() >= 4096)
        ForgetLabelImages();
    // The text drawn once as DrawTextAt draws it from a whole pixel, with room around it for
    // glyphs reaching outside their box; drawn without a transform and cut to what it inks.
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    const QSizeF size = laidOut.size();
    // One text height and a pixel on every side.
    const int pad = static_cast<int>(std::ceil(size.height())) + 1;
    QImage picture(static_cast<int>(std::ceil(size.width())) + 2 * pad, static_cast<int>(std::ceil(size.height())) + 2 * pad,
                   QImage::Format_ARGB32_Premultiplied);
    // Gives the picture the device's resolution, so the font's point size comes out at the same
    // pixel height: 96 dots per inch become 3780 per metre.
    picture.setDotsPerMeterX(static_cast<int>(std::lround(device->logicalDpiX() / 0.0254)));
    picture.setDotsPerMeterY(static_cast<int>(std::lround(device->logicalDpiY() / 0.0254)));
    picture.fill(Qt::transparent);
    {
        // In a block of its own, so that the painter has ended before the pixels are read.
        QPainter painter(&picture);
        painter.setRenderHints(m_painter->renderHints());
        painter.setFont(font);
        painter.setPen(QPen(*brush, 1.0));
        painter.drawStaticText(QPointF(pad, pad), laidOut);
    }
    // Starts with the edges crossed over; right stays at -1 when no pixel has ink.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int row = 0; row < picture.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        for (int col = 0; col < picture.width(); ++col)
            if (qAlpha(line[col]) != 0) {
                left = std::min(left, col);
                right = std::max(right, col);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    }
    LabelImage label;
    // Without ink the picture stays null, which DrawLabelAt takes as nothing to draw. That result
    // is cached like any other.
    if (right >= left) {
        label.picture = picture.copy(left, top, right - left + 1, bottom - top + 1);
        // Measured from the text's corner, which stood at pad: ink from column 20 with a pad of 17
        // gives 3.
        label.left = left - pad;
        label.top = top - pad;
    }
    return label;
}

// Labels from here on are collected and put down together, by EndLabelBatch, a change of clip, a
// label that needs the text route, or EndDraw.
void CCanvas::BeginLabelBatch()
{
    FlushLabelBatch();
    // Outside a pass batching stays off.
    m_batchingLabels = IsDrawing();
}

void CCanvas::EndLabelBatch()
{
    FlushLabelBatch();
    m_batchingLabels = false;
}

// True when copying opaque pixels, or blending by BlendPremultipliedOver, gives what the painter
// would: known format, one pixel a unit, plain source-over at full opacity, whole-pixel shift and
// clip. The image must not be shared, or bits() would detach it from the pixels the painter is
// using. Needs a live painter.
bool CCanvas::WritesPixelsDirectly(const QTransform& t) const
{
    return m_kind == Kind::Bitmap && m_clipIsPixelRect && m_image.isDetached() &&
           m_image.format() == QImage::Format_ARGB32_Premultiplied && m_image.devicePixelRatio() == 1.0 &&
           m_painter->compositionMode() == QPainter::CompositionMode_SourceOver && m_painter->opacity() == 1.0 &&
           t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
           std::fabs(t.dx()) < 1e6 && std::fabs(t.dy()) < 1e6;
}

// Returns false without having written anything, so that FlushLabelBatch can draw the whole batch
// in its own way.
bool CCanvas::BlendLabelBatch()
{
    // As in FillPixelSquares: an unshared bitmap, a clip of whole pixels and a whole-pixel shift.
    const QTransform t = m_painter->combinedTransform();
    const bool direct = WritesPixelsDirectly(t);
    if (!direct)
        return false;
    // All labels are tested before the first is written; stopping half way would leave some to be
    // blended twice.
    for (const auto& [at, picture] : m_labelBatch)
        if (picture.format() != QImage::Format_ARGB32_Premultiplied || picture.devicePixelRatio() != 1.0 ||
            at.x() != std::floor(at.x()) || at.y() != std::floor(at.y()) || !(std::fabs(at.x()) < 1e6 && std::fabs(at.y()) < 1e6))
            return false;
    const int dx = static_cast<int>(t.dx()), dy = static_cast<int>(t.dy());
    const int x0 = static_cast<int>(m_reach.left()), y0 = static_cast<int>(m_reach.top());
    const int x1 = static_cast<int>(m_reach.right()), y1 = static_cast<int>(m_reach.bottom());
    const qsizetype stride = m_image.bytesPerLine();
    uchar* bits = m_image.bits();
    const auto writeRows = [&](int top, int bottom) {
        for (const auto& [at, picture] : m_labelBatch) {
            const int px = static_cast<int>(at.x()) + dx, py = static_cast<int>(at.y()) + dy;
            // A picture 10 wide at px = -3 with the clip from 0 covers columns 0 to 7 of the image
            // and is read from its column 3.
            const int c0 = std::max(px, x0), c1 = std::min(px + picture.width(), x1);
            const int r0 = std::max(py, top), r1 = std::min(py + picture.height(), bottom);
            for (int row = r0; row < r1 && c0 < c1; ++row) {
                const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(row - py)) + (c0 - px);
                auto* dst = reinterpret_cast<QRgb*>(bits + row * stride) + c0;
                for (int k = 0; k < c1 - c0; ++k)
                    BlendPremultipliedOver(dst[k], src[k]);
            }
        }
    };
    // Small batches or low areas are not worth the threads.
    if (m_labelBatch.size() < 64 || y1 - y0 < 128) {
        writeRows(y0, y1);
    } else {
        // Each part takes the labels in batch order, so overlapping ones blend as they would on
        // one thread.
        ForEachPart(static_cast<std::size_t>(y1 - y0), 32, [&](std::size_t begin, std::size_t end) {
            writeRows(y0 + static_cast<int>(begin), y0 + static_cast<int>(end));
        });
    }
    return true;
}

// Puts down the collected labels and empties the batch. Labels still waiting when no pass is
// running are dropped.
void CCanvas::FlushLabelBatch()
{
    if (m_labelBatch.empty())
        return;
    if (IsDrawing() && !BlendLabelBatch()) {
        PaintInBands(
            [this](QPainter& painter, const QRectF& reach) {
                // The reach is in drawing units, as are the labels' places; a label across two
                // bands is drawn by both, each clipped to its rows.
                for (const auto& [at, picture] : m_labelBatch)
                    if (!(at.x() > reach.right() || at.y() > reach.bottom() || at.x() + picture.width() < reach.left() ||
                          at.y() + picture.height() < reach.top()))
                        painter.drawImage(at, picture);
            },
            static_cast<int>(m_labelBatch.size()));
    }
    m_labelBatch.clear();
}

// Works for the whole process. Lines already kept are not thrown away and serve again once this is
// switched back on.
void CCanvas::SetKeepDashes(bool keep)
{
    g_keepDashes = keep;
}

void CCanvas::SetBandThreads(int threads)
{
    // A negative number counts as 0, the automatic choice.
    g_bandThreads = std::max(0, threads);
}

int CCanvas::LastBands()
{
    return g_lastBands.load();
}

int CCanvas::BandThreads()
{
    const int threads = g_bandThreads.load();
    // Automatic means as many threads as the machine suggests, between 1 and 4; a number set by
    // hand is not capped.
    return threads > 0 ? threads : std::clamp(QThread::idealThreadCount(), 1, 4);
}

// Splits 0 to count into ranges that touch but do not overlap, and calls work for each, possibly
// at the same time. The callback must therefore write only what belongs to its range.
void CCanvas::ForEachPart(std::size_t count, std::size_t minPart, const std::function<void(std::size_t begin, std::size_t end)>& work)
{
    const int threads = BandThreads();
    // 200 rows with at least 64 a part and 4 threads: 200 / 64 = 3 parts, 0 to 66, 66 to 133 and
    // 133 to 200. A minPart of 0 counts as 1.
    const std::size_t parts =
        threads <= 1 ? 1 : std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads), count / std::max<std::size_t>(minPart, 1)));
    if (parts <= 1) {
        // Also the way for a count of 0, so work has to accept an empty range.
        work(0, count);
        return;
    }
    bvthreads::RunAtOnce(static_cast<int>(parts), threads, [&](int k) {
        const auto part = static_cast<std::size_t>(k);
        work(count * part / parts, count * (part + 1) / parts);
    });
}

// Whether several painters may share the bitmap's pixels. Transform, opacity and blending mode do
// not matter here, unlike in WritesPixelsDirectly, because each band's painter is given the same
// ones.
bool CCanvas::BandsWritable() const
{
    return IsDrawing() && m_kind == Kind::Bitmap && m_clipIsPixelRect && m_image.isDetached() &&
           m_image.format() == QImage::Format_ARGB32_Premultiplied && m_image.devicePixelRatio() == 1.0 &&
           m_painter->paintEngine() && m_painter->paintEngine()->type() == QPaintEngine::Raster &&
           QRectF(m_reach.toAlignedRect()) == m_reach;
}

void CCanvas::PaintInBands(const std::function<void(QPainter& painter, const QRectF& area)>& draw, int work)
{
    PaintInNumberedBands([&](QPainter& painter, const QRectF& area, int, const QRect&) { draw(painter, area); }, work);
}

// Calls draw once for each band, from several threads when there is more than one band, so draw
// may only read shared data. Area is the band in drawing units, for leaving items out; rect is the
// same band in pixels.
void CCanvas::PaintInNumberedBands(const std::function<void(QPainter& painter, const QRectF& area, int band, const QRect& rect)>& draw,
                                   int work, int* count)
{
    if (!IsDrawing())
        return;
    // One band a thread: each band looks over all the items for those that reach it.
    const int threads = BandThreads();
    constexpr int kBandWork = 64, kBandRows = 32;
    const QRect reach = m_reach.toAlignedRect();
    // With 4 threads, 600 rows and a work of 512 the candidates are 4, 8 and 18, so 4 bands; a
    // work of 100 gives one. The work is counted in label copies.
    const int bands = threads <= 1 ? 1 : std::min({threads, work / kBandWork, reach.height() / kBandRows});
    if (count)
        *count = 1;
    if (bands <= 1 || !BandsWritable()) {
        g_lastBands = 1;
        // With one band the canvas's own painter is used, its pen and brush being left as draw
        // sets them.
        draw(*m_painter, VisibleArea(), 0, reach);
        return;
    }
    if (count)
        *count = bands;
    g_lastBands = bands;
    // Each band's painter works on an image over the canvas's own pixels; the bands share no row.
    uchar* bits = m_image.bits();
    // Read here once, so that the threads touch neither m_image nor m_painter.
    const int width = m_image.width(), height = m_image.height();
    const qsizetype stride = m_image.bytesPerLine();
    const QImage::Format format = m_image.format();
    const QTransform world = m_painter->worldTransform();
    const QTransform inverse = world.inverted();
    const QPainter::RenderHints hints = m_painter->renderHints();
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    const qreal opacity = m_painter->opacity();
    const int dpmX = m_image.dotsPerMeterX(), dpmY = m_image.dotsPerMeterY();
    auto paintBand = [&](int k) {
        // Multiplied before dividing, so the bands meet without a gap: 100 rows in 3 bands give 0
        // to 33, 33 to 66 and 66 to 100.
        const int top = reach.top() + reach.height() * k / bands, bottom = reach.top() + reach.height() * (k + 1) / bands;
        const QRect band(reach.left(), top, reach.width(), bottom - top);
        // Wraps the canvas's memory without copying it. The painter is declared after it and so
        // ends before it goes.
        QImage pixels(bits, width, height, stride, format);
        pixels.setDotsPerMeterX(dpmX);
        pixels.setDotsPerMeterY(dpmY);
        QPainter painter(&pixels);
        // Set before the transform, so the rectangle is taken in pixels.
        painter.setClipRect(band);
        // Hints, blending, opacity and transform are passed on; pen, brush and font are not, so
        // draw has to set those it needs.
        painter.setRenderHints(hints);
        painter.setCompositionMode(mode);
        painter.setOpacity(opacity);
        painter.setWorldTransform(world);
        draw(painter, inverse.mapRect(QRectF(band)), k, band);
    };
    bvthreads::RunAtOnce(bands, threads, paintBand);
}

void CCanvas::DrawBitmap(const QImage& bitmap)
{
    if (!IsDrawing() || bitmap.isNull())
        return;
    m_painter->drawImage(QPointF(0, 0), bitmap);
}

void CCanvas::DrawBitmapScaled(const QImage& bitmap, float left, float top, float right, float bottom, float opacity)
{
    if (!IsDrawing() || bitmap.isNull())
        return;
    const qreal old = m_painter->opacity();
    // Replaces the painter's opacity for this picture instead of multiplying with it; the old
    // value is put back below.
    m_painter->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    m_painter->drawImage(ToQRect(left, top, right, bottom), bitmap, QRectF(0, 0, bitmap.width(), bitmap.height()));
    m_painter->setOpacity(old);
}

void CCanvas::DrawBitmapSection(const QImage& bitmap, const CRectF& source, const CRectF& dest, float opacity,
                                bool smooth)
{
    if (!IsDrawing() || bitmap.isNull())
        return;
    const qreal old = m_painter->opacity();
    m_painter->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    // Without smoothing an enlarged picture shows its pixels as hard-edged blocks. BeginDraw's
    // setting is on, so on is what is restored.
    if (!smooth)
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(ToQRect(dest.left, dest.top, dest.right, dest.bottom), bitmap,
                         ToQRect(source.left, source.top, source.right, source.bottom));
    if (!smooth)
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->setOpacity(old);
}

// Moves each edge outwards by dx or dy, so the width grows by twice dx; negative values shrink it.
// Returns the same rectangle for chaining.
CRectF& InflateRectF(CRectF& rect, float dx, float dy)
{
    rect.left -= dx;
    rect.right += dx;
    rect.top -= dy;
    rect.bottom += dy;
    return rect;
}

// Encodes in memory; the path is used only for its suffix and nothing is written there. On failure
// encoded is empty and why holds the reason, on success why is empty.
bool EncodeBitmap(const QString& path, const QImage& bitmap, QByteArray& encoded, QString& why, bool keepAlpha)
{
    encoded.clear();
    why.clear();
    if (bitmap.isNull()) {
        why = QStringLiteral("there is no picture");
        return false;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Stays PNG for a missing or unlisted suffix.
    QByteArray format = "PNG";
    if (suffix == QLatin1String("bmp"))
        format = "BMP";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        format = "TIFF";
    else if (suffix == QLatin1String("gif"))
        format = "GIF";
    // GIF goes through giflib; the other formats through Qt's image writers.
    if (format != "GIF" && !QImageWriter::supportedImageFormats().contains(format.toLower())) {
        // SaveBitmapToFile compares this very sentence to choose its message, so the two must be
        // changed together.
        why = QStringLiteral("the image encoder could not be created");
        return false;
    }
    // Transparency is left out for JPEG and BMP even when asked for.
    const bool alpha = keepAlpha && format != "JPEG" && format != "BMP";
    const QImage picture = bitmap.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (format == "GIF") {
        if (!WriteGifImage(&buffer, picture))
            why = QStringLiteral("the picture could not be encoded");
    } else {
        QImageWriter writer(&buffer, format);
        if (!writer.write(picture))
            why = QStringLiteral("the picture could not be encoded: %1").arg(writer.errorString());
    }
    buffer.close();
    // A writer may fail after part of the data; the part is thrown away so nobody stores it.
    if (!why.isEmpty())
        encoded.clear();
    return why.isEmpty();
}

bool SaveBitmapToFile(const QString& path, const QImage& bitmap, QString& errorText, bool keepAlpha)
{
    // Returns false without a message: errorText keeps what it held.
    if (bitmap.isNull() || path.isEmpty())
        return false;
    // Encoded into memory first and then written whole: an image writer that writes straight into
    // a file may stop short (a full disk) and still say it succeeded.
    QByteArray encoded;
    QString why;
    if (!EncodeBitmap(path, bitmap, encoded, why, keepAlpha)) {
        if (why == QLatin1String("the image encoder could not be created")) {
            errorText = QStringLiteral("Failed to save image file. The image encoder could not be created!");
            return false;
        }
    } else if (!WriteWholeFile(path, encoded, &why) && why.isEmpty()) {
        // Makes sure a failed write always has a reason, since an empty why is read as success
        // below.
        why = QStringLiteral("the file could not be written");
    }
    if (!why.isEmpty()) {
        errorText = QStringLiteral("The image file [%1] could not be written (%2); a file that was there is left as it was.")
                        .arg(path, why);
        return false;
    }
    return true;
}
