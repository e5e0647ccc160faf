/*
 * Finds out which map formats a file's extension can stand for and lets the user choose among
 * them. CollectFormatCodes looks the extension up in one table of CLayers, and the names and kinds
 * come from a second table joined by the format code. DetectFormat answers without a window when a
 * single code matches. Otherwise the dialog is given the path, FillList shows the candidates, and
 * accept reads the kind and format back from the chosen row.
 */
#include "map/ui/DialogSelectFormat.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <vector>

#include "acquisition/ui/DialogText.h"
#include "map/Layers.h"
#include "map/ui/MapDialogHelpers.h"

using namespace dlgtext;

namespace {

// The text after the last "." without leading dots (the whole path without one).
QString FormatExtension(const QString& path)
{
    // For "chart.v2.TIF" this gives "TIF". Without a dot lastIndexOf returns -1, so mid starts at
    // 0 and returns the whole path.
    QString extension = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
    while (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

// Gives the codes in the order of the table, ignoring case. An extension listed in several rows
// yields several codes, and an unknown one yields an empty vector.
std::vector<int> CollectFormatCodes(const QString& path)
{
    const QString extension = FormatExtension(path);
    std::vector<int> codes;
    for (const CMapFileType& row : CLayers::Extensions())
        if (extension.compare(QLatin1String(row.text), Qt::CaseInsensitive) == 0)
            codes.push_back(row.format);
    return codes;
}

} // namespace

CDialogSelectFormat::CDialogSelectFormat(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Map Format"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Failed to determine the format of the file you are trying to open.\n"
                                             "Please select the format below and press \"OK\" to load the map, or\n"
                                             "press \"Cancel\" to return to the file selection dialog.")));
    m_list = Named(new QListWidget, 1408);
    m_list->setSortingEnabled(false);
    top->addWidget(m_list, 1);
    top->addWidget(mapui::OkCancel(this));
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { accept(); });
    resize(420, 360);
    FillList();
}

void CDialogSelectFormat::SetFilePath(const QString& path)
{
    m_path = path;
    FillList();
}

// With no code or with more than one it returns false and leaves kind and format untouched.
bool CDialogSelectFormat::DetectFormat(const QString& path, int& kind, int& format)
{
    const std::vector<int> codes = CollectFormatCodes(path);
    if (codes.size() != 1)
        return false;
    for (const CMapFileType& row : CLayers::FormatNames())
        if (row.format == codes.front()) {
            kind = row.kind;
            format = row.format;
            return true;
        }
    return false;
}

// Runs in the constructor with an empty path and again from SetFilePath, so it clears the old rows
// first.
void CDialogSelectFormat::FillList()
{
    m_list->clear();
    const std::vector<int> codes = CollectFormatCodes(m_path);
    auto add = [this](const CMapFileType& row) {
        auto* item = new QListWidgetItem(QString::fromLatin1(row.text), m_list);
        // The row carries its kind and code as data, and accept reads them from the same two
        // roles.
        item->setData(Qt::UserRole, row.kind);
        item->setData(Qt::UserRole + 1, row.format);
    };
    if (codes.empty() || m_path.isEmpty()) {
        for (const CMapFileType& row : CLayers::FormatNames())
            add(row);
        return;
    }
    for (int code : codes)
        for (const CMapFileType& row : CLayers::FormatNames())
            if (row.format == code)
                add(row);
}

// Reached by OK and by a double click. Without a selected row it does nothing, so the dialog stays
// open and the stored format is unchanged.
void CDialogSelectFormat::accept()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    m_kind = item->data(Qt::UserRole).toInt();
    m_format = item->data(Qt::UserRole + 1).toInt();
    QDialog::accept();
}
