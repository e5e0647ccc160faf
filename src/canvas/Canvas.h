#pragma once
// The one drawing surface of the program: map passes, echograms, graphs, symbol bitmaps, clipboard
// and print images are all drawn through a CCanvas.
//
// A canvas paints with QPainter on one of three surfaces: a window (a widget or paint-device
// window, painted from its paint handler), a device (a printer, or any paint device bound to a
// rectangle of it) or an off-screen bitmap (a premultiplied ARGB32 image) of its own. One unit is one
// device-independent pixel (1/96 inch): x right, y down, (0, 0) the top-left corner of the surface;
// angles are degrees, clockwise on the screen. Drawing is antialiased.
//
// Every operation is null-safe: without a bound surface, outside a drawing pass, or with a missing
// brush, text format, geometry, bitmap or point list it does nothing, or returns a null object or
// false. Objects returned (brushes, text formats, geometries) belong to the caller.
#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QStaticText>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;
class QPaintDevice;
class QPainter;

// A colour as four components 0 .. 1.
struct CColorF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// A rectangle of floats (left, top, right, bottom).
struct CRectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// A font of a given family and size in pixels, with the alignments used by DrawText.
class CTextFormat {
public:
    // Text alignment: leading, trailing, centre, justified.
    enum { AlignLeading = 0, AlignTrailing = 1, AlignCenter = 2, AlignJustified = 3 };
    // Paragraph alignment: near (top), far (bottom), centre.
    enum { ParagraphNear = 0, ParagraphFar = 1, ParagraphCenter = 2 };

    QString family;       // the family as asked for
    QString systemFamily; // the installed family that stands for it
    float size = 0.0f;    // pixels
    int weight = 400;
    int textAlignment = AlignLeading;
    int paragraphAlignment = ParagraphNear;
    bool wordWrap = true;

    void SetTextAlignment(int alignment) { textAlignment = alignment; }
    void SetParagraphAlignment(int alignment) { paragraphAlignment = alignment; }
};

using CBrushPtr = std::unique_ptr<QBrush>;
using CTextFormatPtr = std::unique_ptr<CTextFormat>;
using CGeometryPtr = std::unique_ptr<QPainterPath>;

class CCanvas {
public:
    CCanvas();
    virtual ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    // Binding. Create takes a window (a QWidget or QPaintDeviceWindow); it fails with an error text
    // when the window is null or not paintable. Its passes must run inside the window's paint handler.
    bool Create(QObject* window);
    // A device (printer, image) and the rectangle of it in device pixels that the canvas covers.
    bool CreateForDC(QPaintDevice* device, const QRect& rect);
    // An off-screen bitmap of width × height, or of the parent's size when both are 0.
    bool CreateCompatible(const QPaintDevice* parent, int width = 0, int height = 0);
    // An off-screen canvas drawing on the given picture (premultiplied ARGB32, converted when it
    // is not); false for a null picture.
    bool CreateOnBitmap(QImage bitmap);
    // A new off-screen canvas of this canvas's size; null on failure. The caller deletes it.
    CCanvas* CreateCompatibleCanvas() const;
    void ReleaseResources();
    void Resize(int width, int height);

    bool IsBound() const;
    bool IsDrawing() const;
    const QString& GetLastError() const { return m_lastError; }
    // Size of the surface in device-independent pixels.
    QSizeF GetSize() const;
    // Device pixels per unit: 1 on an off-screen bitmap, more on a printer or a high-density screen.
    double GetDeviceScale() const;
    // The off-screen image (null for window and device canvases).
    const QImage& GetImage() const { return m_image; }

    // Drawing pass.
    void BeginDraw();
    bool EndDraw();
    void Clear(const CColorF& color);
    void ClearRgb(uint32_t rgb);
    void PushClip(const CRectF& rect);
    void PopClip();
    // The part of the surface drawing can reach now (the surface within the clip), in the
    // current drawing units; primitives wholly outside it are left out before any painter work.
    QRectF VisibleArea() const;
    void SetRotation(float cx, float cy, float angle);
    // 0 solid, 1 dashes, 2 dots, 3 dash-dot, 4 dash-dot-dot.
    void SetDashStyle(int style);

    // Resources.
    static CColorF ToColorF(uint32_t rgb);
    static void SetBrushColor(QBrush* brush, const CColorF& color);
    CBrushPtr CreateBrush(const CColorF& color) const;
    CBrushPtr CreateBrush(float r, float g, float b, float a) const { return CreateBrush(CColorF{r, g, b, a}); }
    CBrushPtr CreateBrushRgb(uint32_t rgb) const;
    CBrushPtr CreateGradientBrush(uint32_t topColor, uint32_t bottomColor, float left, float top, float right,
                                  float bottom) const;
    CTextFormatPtr CreateTextFormat(const QString& family, float size) const;
    CGeometryPtr CreatePathGeometry() const;
    QImage CreateWicBitmap(int width, int height, QImage::Format format) const;
    QImage LoadResourceBitmap(const QString& name, const QString& type) const;
    QImage CreateSharedBitmap(const QImage& bitmap);
    QImage CopyToBitmap() const;
    // The off-screen picture itself, without a copy, outside a drawing pass; the canvas is unbound
    // after it. Null for window and device canvases.
    QImage TakeBitmap();
    QImage ApplyBrightness(const QImage& bitmap, float level) const;

    // Primitives.
    void DrawLine(const QBrush* brush, float x1, float y1, float x2, float y2, float width);
    void DrawRectangle(const QBrush* brush, float left, float top, float right, float bottom, float width);
    void FillRectangle(const QBrush* brush, float left, float top, float right, float bottom);
    // The same rectangle with its edges rounded to whole pixels: no partly covered edge pixels,
    // and several times faster for the many small marks of a dense layer.
    void FillPixelRectangle(const QBrush* brush, float left, float top, float right, float bottom);
    // Many such rectangles at once: squares of side 2 * half about count centres (pairs of x, y),
    // each in its colour (0x00BBGGRR, opaque), the same pixels as FillPixelRectangle one by one.
    // On an off-screen bitmap drawn without clip or scaling the pixels are written directly.
    void FillPixelSquares(const float* centres, const uint32_t* colors, int count, float half);
    void DrawEllipse(const QBrush* brush, float cx, float cy, float rx, float ry, float width);
    void FillEllipse(const QBrush* brush, float cx, float cy, float rx, float ry);
    // Squares of side 2 * half about count centres (pairs of x, y) in one brush, with their
    // edges on whole pixels as FillPixelRectangle puts them: where they overlap, as the marks
    // along a dense line do, each pixel is covered once by an opaque brush. Squares off the
    // drawing are left out.
    void FillSquares(const QBrush* brush, const float* centres, int count, float half);
    // points: count pairs of x, y. A line is drawn through the vertices ThinPolyline keeps at
    // kPolylineTolerance: the picture of a dense line without the cost of stroking every vertex.
    void DrawPolyline(const QBrush* brush, const float* points, int count, float width);
    void FillPolygon(const QBrush* brush, const float* points, int count);
    // The vertices of a line (count pairs of x, y) a straight segment between kept neighbours
    // passes within tolerance of are left out; the first and last vertices are always kept.
    static std::vector<QPointF> ThinPolyline(const float* points, int count, double tolerance);
    static constexpr double kPolylineTolerance = 0.25;
    void FillTriangle(const QBrush* brush, float x, float y, float heading, float radius);
    void DrawArc(const QBrush* brush, float cx, float cy, float radius, float startAngle, float endAngle, float width);
    void DrawGeometry(const QPainterPath* geometry, const QBrush* brush, float width);
    void FillGeometry(const QPainterPath* geometry, const QBrush* brush);

    // Text.
    void MeasureText(const CTextFormat* format, const QString& text, float& width, float& height) const;
    void DrawTextAt(const QBrush* brush, float x, float y, CTextFormat* format, const QString& text);
    // The same single-line text (in a solid brush) put on the whole pixel nearest (x, y): the
    // picture of each text in each colour is made once for the font and copied from then on, for
    // the thousands of short labels of a map. Drawn as DrawTextAt when the drawing is rotated or
    // scaled.
    void DrawLabelAt(const QBrush* brush, float x, float y, CTextFormat* format, const QString& text);
    // Between these two, the pictures DrawLabelAt puts on whole pixels are kept and copied at the
    // end, in the order drawn, in bands (PaintInBands). Nothing else is drawn in between.
    void BeginLabelBatch();
    void EndLabelBatch();
    void DrawText(const QBrush* brush, float left, float top, float right, float bottom, CTextFormat* format,
                  const QString& text);

    // Bitmaps.
    void DrawBitmap(const QImage& bitmap);
    void DrawBitmapScaled(const QImage& bitmap, float left, float top, float right, float bottom, float opacity);
    // smooth false: each source pixel becomes a sharp block (a grid of values, not a picture).
    void DrawBitmapSection(const QImage& bitmap, const CRectF& source, const CRectF& dest, float opacity,
                           bool smooth = true);

    // Runs draw once for each horizontal band of the drawing (one a thread), at once on worker
    // threads that take the bands in turn (a thread that starts late leaves its band to another).
    // Each painter it gets writes the canvas's pixels within its band and the clip, with the
    // canvas painter's transform, hints, opacity and composition, so the bands make the picture
    // one painter makes. area: the part of the drawing (in canvas units, at least) the band
    // covers, for leaving out what does not reach it. Elsewhere than on a bitmap clipped to whole
    // pixels, with one thread, or for little work (in units of about one label's copy, 64 a band
    // at least), draw runs once with the canvas's own painter.
    void PaintInBands(const std::function<void(QPainter& painter, const QRectF& area)>& draw, int work);
    // Threads of PaintInBands: 0 (the default) as many as run at once, at most 4; 1 none.
    static void SetBandThreads(int threads);
    // Threads PaintInBands and ForEachPart use now.
    static int BandThreads();
    // Bands of the last PaintInBands (1: the canvas's own painter drew), for tests.
    static int LastBands();
    // Whether a long dashed line is put down again from what its last drawing gave while the line,
    // its pen and the view are the same (the default), or stroked each time.
    static void SetKeepDashes(bool keep);
    // Runs work over [0, count) cut in parts of minPart items or more (one a thread), at once on
    // the threads PaintInBands uses; work(begin, end) must write nothing the other parts read.
    static void ForEachPart(std::size_t count, std::size_t minPart, const std::function<void(std::size_t begin, std::size_t end)>& work);

    // The installed family that stands for a family name of the drawing code.
    static QString MapFontFamily(const QString& family);
    // Pure geometry of FillTriangle and DrawArc, in canvas units.
    static void TrianglePoints(float x, float y, float heading, float radius, float out[6]);
    static bool ArcIsLarge(float startAngle, float endAngle) { return endAngle - startAngle > 180.0f; }
    static QPainterPath ArcPath(float cx, float cy, float radius, float startAngle, float endAngle);

private:
    enum class Kind { None, Window, Device, Bitmap };
    QPaintDevice* Device() const;
    QPen MakePen(const QBrush& brush, float width, bool useStyle) const;
    QFont MakeFont(const CTextFormat& format) const;
    const QFont& CachedFont(const CTextFormat& format) const;
    void ApplyClip();

    QString m_lastError;
    Kind m_kind = Kind::None;
    QPointer<QObject> m_window;
    QPaintDevice* m_windowDevice = nullptr;
    QPaintDevice* m_device = nullptr;
    QRect m_deviceRect;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    QTransform m_base;   // device-independent pixels to device pixels
    int m_dashStyle = 0;
    std::vector<QPainterPath> m_clips; // in device pixels, each the intersection of all below it
    // Device pixels drawing can reach: the surface within the bounds of the clip; and whether the
    // clip is exactly that rectangle with whole-pixel edges (then marks can be written directly).
    QRectF m_reach;
    bool m_clipIsPixelRect = true;
    float m_dpiX = 96.0f;
    float m_dpiY = 96.0f;
    // The font of the last text format used, and the laid-out single-line texts drawn in it: a
    // map labels thousands of soundings with a few hundred different texts.
    mutable QFont m_font;
    mutable QString m_fontFamily;
    mutable float m_fontSize = -1.0f;
    mutable int m_fontDpi = -1;
    QHash<QString, QStaticText> m_staticTexts;
    // Sizes measured in that font: width and height, by text with its wrapping mark in front.
    mutable QHash<QString, QSizeF> m_measured;
    // The dashes of the current line style along count points, the pattern phase pixels in,
    // stroked with the solid pen set on the painter (of the line's width, caps and joins). It
    // reads nothing the drawing changes: the bands of PaintInBands run it at once.
    // A long dashed line as the bands of its last drawing put it down, kept for drawing it again:
    // in each band, in order, the runs over bends the painter stroked and the pixels each piece's
    // fill gave (premultiplied, as the fill blends them over what is there). Kept with all the
    // drawing depends on: the line as given, the pen, the transform, the reach and the threads.
    struct KeptDashes {
        struct Op {
            bool run = false;         // points of runPoints stroked by the painter, else spans
            int first = 0, count = 0;
        };
        struct Span {
            int x = 0, y = 0, length = 0, pixel = 0;   // pixel: the first of pixels
        };
        struct Band {
            std::vector<Op> ops;
            std::vector<QPointF> runPoints;
            std::vector<Span> spans;
            std::vector<QRgb> pixels;
        };
        std::vector<float> points;
        float width = 0.0f;
        QColor color;
        int dashStyle = 0;
        QTransform world;
        QRectF reach;
        QSize size;
        qsizetype stride = 0;
        int hints = 0;
        int threads = 0;
        int work = 0;
        std::vector<Band> bands;
        std::uint64_t used = 0;
    };
    std::vector<std::unique_ptr<KeptDashes>> m_keptDashes;
    std::uint64_t m_keptClock = 0;
    // Where a fill of StrokeDashes goes when its pixels are kept: drawn on scratch (a clear picture
    // of the canvas's size and clip), taken from there within limit into band and blended into bits.
    struct DashCapture {
        KeptDashes::Band* band = nullptr;
        QPainter* scratch = nullptr;
        uchar* scratchBits = nullptr;
        uchar* bits = nullptr;
        qsizetype stride = 0;
        QRect limit;
    };
    void StrokeDashes(QPainter& painter, const QPointF* pts, int count, double phase, const QPen& solid,
                      DashCapture* capture = nullptr) const;
    // The pixels of PaintInBands' band painters can be written: an unshared premultiplied bitmap
    // clipped to a rectangle of whole pixels, drawn by the raster engine.
    bool BandsWritable() const;
    // PaintInBands with the band's number and its rectangle in device pixels (bands: how many).
    void PaintInNumberedBands(const std::function<void(QPainter& painter, const QRectF& area, int band, const QRect& rect)>& draw,
                              int work, int* bands = nullptr);
    // Labels of a batch: where each picture goes, in drawing units, and the picture.
    bool m_batchingLabels = false;
    std::vector<std::pair<QPointF, QImage>> m_labelBatch;
    void FlushLabelBatch();
    // The batch written straight into an off-screen bitmap, the pixels the painter's copies give;
    // false (nothing written) where that cannot be done.
    bool BlendLabelBatch();
    // True when pixels can be written into the bitmap's rows as the painter would put them: an
    // unshared premultiplied bitmap, a clip of whole pixels, plain source-over and a whole-pixel
    // shift.
    bool WritesPixelsDirectly(const QTransform& t) const;
    // The pictures of DrawLabelAt, by text and colour, in the current font.
    struct LabelImage {
        QImage picture;         // what the text inks
        int left = 0, top = 0;  // where the picture starts from the text's top left corner
    };
    QHash<std::pair<QString, QRgb>, LabelImage> m_labelImages;
    // The pictures DrawLabelAt found last, by where their texts are held and their colours.
    struct LabelMemo {
        QString text;
        QRgb rgba = 0;
        LabelImage image;
        bool known = false;
    };
    static constexpr int kLabelMemo = 64;
    LabelMemo m_labelMemo[kLabelMemo];
    void ForgetLabelImages();
    // The picture of a text in a solid brush and a font (not kept here).
    LabelImage MakeLabelImage(const QBrush* brush, const QFont& font, const QString& text);
    // Of the device of the current pass: its dots an inch (as CachedFont takes them) and pixel ratio.
    int m_drawDpi = 96;
    double m_drawRatio = 1.0;
    // VisibleArea for DrawLabelAt, and the transform and reach it was worked out for.
    QRectF LabelArea();
    bool m_areaKnown = false;
    QTransform m_areaWorld;
    QRectF m_areaReach, m_area;
};

// Grows a rectangle in place by dx to the left and right and dy to the top and bottom.
CRectF& InflateRectF(CRectF& rect, float dx, float dy);

// Writes a bitmap to an image file whose type follows the file's extension in any case: ".bmp",
// ".png", ".jpg"/".jpeg", ".tif"/".tiff", ".gif"; PNG for any other. False with the reason in
// errorText when the file could not be written. The picture is written opaque, as it is shown,
// unless keepAlpha is set (formats without transparency are always opaque).
bool SaveBitmapToFile(const QString& path, const QImage& bitmap, QString& errorText, bool keepAlpha = false);
// The bytes SaveBitmapToFile writes for a file at path, made in memory (for a writer that puts
// the picture on disk with other files). False with the reason in why.
bool EncodeBitmap(const QString& path, const QImage& bitmap, QByteArray& encoded, QString& why, bool keepAlpha = false);
