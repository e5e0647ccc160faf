/*
 * Samples of each ping are resampled onto a fixed grid of columns, coloured through the palette
 * and stretched into the widget at paint time. The dialog finds and owns the side-scan file, while
 * the widget only borrows a pointer to it, so the pointer is cleared before the file is released.
 * RenderImage walks the pings through the file's own first/next position, so a paint must not fall
 * into another walk over the same file.
 */
#include "echogram/ui/Waterfall.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "echogram/SideScanFile.h"
#include "foundation/HelperFiles.h"

namespace {

// The colour of the sample at slant distance d of a ping: the mean of samples i and i + 1 with
// i = n / r * d, or amplitude 0 at and past the last sample (and for a ping without a range).
QRgb WaterfallColour(const CSideScanPing& ping, double d, const CHeatmap& palette)
{
    const std::uint32_t n = ping.SampleCount();
    const double r = ping.Range();
    unsigned amplitude = 0;
    if (r > 0.0 && d >= 0.0) {
        const double at = static_cast<double>(n) / r * d;
        // The test leaves room for sample i + 1. With n = 1000 and r = 50, d = 49.92 gives at =
        // 998.4 and averages samples 998 and 999, while d = 49.96 gives 999.2 and stays at
        // amplitude 0.
        if (at + 1.0 < static_cast<double>(n)) {
            const auto i = static_cast<std::uint32_t>(at);
            amplitude = (static_cast<unsigned>(ping.Sample(i)) + ping.Sample(i + 1)) / 2;
        }
    }
    std::uint8_t red = 0, green = 0, blue = 0;
    palette.GetColor(amplitude / 65535.0, red, green, blue);
    // Alpha 255 makes the plain and the premultiplied form equal, so the value can go straight
    // into the premultiplied image.
    return qRgba(red, green, blue, 255);
}

} // namespace

CWaterfall::CWaterfall(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("1648"));
    setFocusPolicy(Qt::StrongFocus);
    m_palette.SetPalette(12);
}

void CWaterfall::SetSideScanFile(CSideScanFile* file)
{
    m_file = file;
    update();
}

QImage CWaterfall::RenderImage(CSideScanFile& file, const CHeatmap& palette)
{
    const double largest = file.GetMaxRange();
    // The negated comparison also turns away a NaN range, which "<= 0" would let through.
    if (!(largest > 0.0))
        return QImage();
    // A largest range of 50 gives width 100 and 0.05 per column, so column 500 of a port row shows
    // distance 25.
    const double width = 2.0 * largest, half = width / 2.0, scale = width / kImageWidth;
    QImage image(kImageWidth, kImageHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    int row = kImageHeight - 1;
    for (const CSideScanPing* ping = file.GetFirstPing(); ping && row >= 0; ping = file.GetNextPing()) {
        // An empty ping ends the picture instead of being skipped, and the rows above stay
        // transparent.
        if (ping->SampleCount() == 0 || ping->SampleByteCount() == 0)
            break;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        if (ping->Channel() == ECHO_CHANNEL_PORT) {
            // Far range at column 0, the nadir at column 1000.
            for (int x = 0; x <= kImageWidth / 2; ++x)
                line[x] = WaterfallColour(*ping, std::max(0.0, half - x * scale), palette);
        } else if (ping->Channel() == ECHO_CHANNEL_STARBOARD) {
            // Starboard also writes column 1000, so it replaces the port pixel there when the port
            // ping came first.
            for (int x = kImageWidth / 2; x < kImageWidth; ++x)
                line[x] = WaterfallColour(*ping, (x - kImageWidth / 2) * scale, palette);
            // Only a starboard ping closes a row. A port ping therefore shares the row of the next
            // starboard ping, and of two port pings in a row the later one overwrites the earlier.
            --row;
        }
    }
    return image;
}

void CWaterfall::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_file)
        return;
    const QImage image = RenderImage(*m_file, m_palette);
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(rect()).adjusted(2, 2, -2, -2), image);
}

CDialogWaterfall::CDialogWaterfall(const QString& path, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogWaterfall"));
    setWindowTitle(QStringLiteral("Waterfall Display (Side Scan Sonar)"));
    auto* layout = new QVBoxLayout(this);
    m_waterfall = new CWaterfall(this);
    m_waterfall->setMinimumSize(400, 300);
    layout->addWidget(m_waterfall, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(800, 600);
    Load(path);
}

CDialogWaterfall::~CDialogWaterfall()
{
    // The file member is destroyed before the child widgets are, so the widget must let go of it
    // here.
    m_waterfall->SetSideScanFile(nullptr);
}

void CDialogWaterfall::Load(const QString& path)
{
    m_waterfall->SetSideScanFile(nullptr);
    m_file.reset();
    const QString bvs = SiblingWithExtension(path, QStringLiteral("bvs"));
    if (path.isEmpty() || bvs == path || !QFileInfo(bvs).isFile())
        return;
    // Loading into a local keeps m_file null when the load fails.
    auto file = std::make_unique<CSideScanFile>();
    if (!file->Load(bvs))
        return;
    m_file = std::move(file);
    m_waterfall->SetSideScanFile(m_file.get());
}
