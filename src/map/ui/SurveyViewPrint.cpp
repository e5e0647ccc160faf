// Printing the chart and copying it to the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "foundation/AppServices.h"
#include "map/ChartView.h"
#include "map/MapFooter.h"
#include "canvas/Canvas.h"
#include "map/ui/SurveyView.h"
#include "foundation/HelperText.h"

namespace {

// 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded up.
constexpr int kDotsPerMeter96 = 3780;

void LogPrint(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

} // namespace

void CSurveyView::ShowMessage(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("Bathovista"), text);
}

// Prints on the default printer without asking, or on the one chosen in the dialog. Landscape is
// set before the dialog opens, so it is the preset there. A failure is only logged; a cancelled
// dialog is not a failure and leaves no entry.
void CSurveyView::OnFilePrint(bool direct)
{
    QPrinter printer(QPrinter::HighResolution);
    if (direct) {
        // Printing without dialog needs a printer to print on.
        const QPrinterInfo defaults = QPrinterInfo::defaultPrinter();
        if (defaults.isNull()) {
            LogPrint(LOG_ERROR, QStringLiteral("[Survey] The map was not printed: there is no default printer."));
            return;
        }
        printer.setPrinterName(defaults.printerName());
        printer.setPageOrientation(QPageLayout::Landscape);
        if (!OnPrint(&printer))
            LogPrint(LOG_ERROR, QStringLiteral("[Survey] The map could not be printed."));
        return;
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!OnPrint(&printer))
        LogPrint(LOG_ERROR, QStringLiteral("[Survey] The map could not be printed."));
}

void CSurveyView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // The signal comes each time the preview needs its page anew, for example after a change of
    // paper or orientation, so OnPrint has to work out the layout from the printer on every call.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { OnPrint(target); });
    preview.exec();
}

// Renders the data image once for the paper, takes it, restores the screen's version and scales
// the picture onto the page. Returns false when there is nothing to print or the drawing fails.
bool CSurveyView::OnPrint(QPrinter* printer)
{
    if (!printer || !m_chartView || !m_windowCanvas || m_dataBitmap.isNull())
        return false;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    CCanvas canvas;
    if (page.isEmpty() || !canvas.CreateForDC(printer, QRect(QPoint(0, 0), page.size())))
        return false;

    // The paper's version of the data image: the map footer on it, no vessel over it. The second
    // pass gives the screen its own version back.
    m_printing = true;
    RedrawData(true);
    // Has to be taken between the two passes, while m_dataBitmap holds the paper's version. The
    // result is checked only after the second pass, so that a failure here still gives the screen
    // its picture back.
    const QImage paper = canvas.CreateSharedBitmap(m_dataBitmap);
    m_printing = false;
    RedrawData(true);
    if (paper.isNull() || paper.width() <= 0 || paper.height() <= 0)
        return false;

    // The largest picture of the view's shape that the printable area holds, centred on it.
    const QSizeF area = canvas.GetSize();
    // The smaller ratio makes both sides fit. A 1500 x 800 image on a 3000 x 2000 area has ratios
    // 2 and 2.5, so it becomes 3000 x 1600, with left 0 and top 200.
    const double scale = std::min(area.width() / paper.width(), area.height() / paper.height());
    const double w = paper.width() * scale, h = paper.height() * scale;
    const double left = (area.width() - w) / 2.0, top = (area.height() - h) / 2.0;
    canvas.BeginDraw();
    if (!canvas.IsDrawing())
        return false;
    canvas.DrawBitmapScaled(paper, static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + w),
                            static_cast<float>(top + h), 1.0f);
    return canvas.EndDraw();
}

// Builds a separate image from the data image and draws the footer, scale bar, legend and north
// arrow over it, leaving the window's own picture alone. The clipboard is emptied early, so a
// later failure leaves it empty.
void CSurveyView::CopyViewToClipboard()
{
    CMapFooter footer(m_chartView);
    if (!m_chartView || !m_windowCanvas || !m_windowCanvas->IsBound() || m_dataBitmap.isNull())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowMessage(QStringLiteral("Failed to store image on clipboard, failed to open clipboard!"));
        return;
    }
    clipboard->clear();
    QImage image(m_dataBitmap.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        ShowMessage(QStringLiteral("Failed to store image on clipboard, failed to create compatible bitmap!"));
        return;
    }
    // Set before anything is drawn, because Qt sizes text given in points by the resolution of the
    // image.
    image.setDotsPerMeterX(kDotsPerMeter96);
    image.setDotsPerMeterY(kDotsPerMeter96);
    // A new QImage holds undefined pixels, so it needs a fill; white also becomes the ground under
    // transparent parts of the data image.
    image.fill(Qt::white);
    CCanvas canvas;
    if (!canvas.CreateForDC(&image, image.rect())) {
        ShowMessage(QStringLiteral("Failed to store image on clipboard, failed to create Direct2D canvas!"));
        return;
    }
    const QImage source = canvas.CreateSharedBitmap(m_dataBitmap);
    if (source.isNull() || source.width() == 0 || source.height() == 0) {
        ShowMessage(QStringLiteral("Failed to store image on clipboard, failed to get source Direct2D bitmap!"));
        return;
    }
    canvas.BeginDraw();
    canvas.DrawBitmap(source);
    // Turns the chart's drawing to the local canvas. It must be turned back to the window's canvas
    // before this method ends, or the chart view would keep a pointer to a canvas that is gone.
    m_chartView->SetCanvas(&canvas);
    footer.Draw();
    m_chartView->DrawScaleBar();
    m_chartView->DrawLegend();
    m_chartView->DrawNorthArrow();
    m_chartView->SetCanvas(m_windowCanvas.get());
    // Ends the drawing before the image is handed to the clipboard.
    canvas.EndDraw();
    clipboard->setImage(image);
    ShowMessage(QStringLiteral("The selected data has been successfully copied to the clipboard."));
}
