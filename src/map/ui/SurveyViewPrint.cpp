// Printing the chart and copying it to the clipboard.
#include <QPrinter>

#include "map/ui/SurveyView.h"

void CSurveyView::OnFilePrint(bool direct)
{
    (void)direct;
}

void CSurveyView::OnFilePrintPreview()
{
}

bool CSurveyView::OnPrint(QPrinter* printer)
{
    (void)printer;
    return false;
}

void CSurveyView::CopyViewToClipboard()
{
}
