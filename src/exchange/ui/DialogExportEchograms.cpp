/*
 * Makes one image file for each selected sounding set: a white sheet with the ticked panels
 * stacked from top to bottom. The widgets hold the working state: the constructor fills them, the
 * setters and the user change them, and Export reads them back. accept stores the choices and runs
 * Export, which settles all checks and the overwrite question before Picture draws the first
 * sheet. Picture hands a blank panel to DrawGraphPanel or DrawEchogramPanel. When one of these
 * returns false the set loses that panel, not its file.
 */
#include "exchange/ui/DialogExportEchograms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "canvas/Canvas.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "echogram/ui/EchoGram.h"
#include "exchange/ui/ExportDialogParts.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "platform/Profile.h"
#include "processing/SoundingExport.h"
#include "processing/ui/DialogSelect.h"
#include "project/Soundings.h"

namespace {

// Stands in the selection field while no set is chosen. SetSelection puts it back for an empty
// list, and Export asks NothingSelected about the text before splitting it into names.
const char kEchogramsNone[] = "<None selected, click 'Select...' to add soundings>";
const char kEchogramsCaption[] = "Export Echograms";
const char kEchogramsSection[] = "Preferences\\ExportEchoGrams";
// Default for a profile without a folder. It sits in the same field as a real path, so the folder
// check in Export is what turns it down.
const char kEchogramsFolder[] = "<Click 'Browse...' to select the output folder>";

// The bits add up to the mask that Panels returns and the profile keeps as Items, so changing a
// bit changes what an already stored value ticks.
struct EchogramPanelKind {
    const char* text;
    int bit;
};
// The order here is that of the rows in the tree and of the panels down the picture. It does not
// follow the bits: the graph has the highest one, 8, and comes first.
const EchogramPanelKind kEchogramPanels[] = {{"Graph of depth or elevation", 8},
                                            {"Echosounder sample data (Hi Frequency)", 1},
                                            {"Echosounder sample data (Lo Frequency)", 2},
                                            {"Echosounder sample data (Sub Bottom)", 4}};

// The extension becomes the item data of the combo box and ends up in OutputPath. SaveBitmapToFile
// gets a path but no separate format, so the extension alone carries the choice.
struct EchogramFormat {
    const char* text;
    const char* extension;
};
const EchogramFormat kEchogramFormats[] = {{"Portable Network Graphics (*.png)", ".png"},
                                           {"Graphics Interchange Format (*.gif)", ".gif"},
                                           {"JPEG Image File (*.jpg)", ".jpg"},
                                           {"Tagged Image Format File (*.tif)", ".tif"},
                                           {"Windows Bitmap File (*.bmp)", ".bmp"}};

// A panel is its 1000 by 500 slot less 10 pixels on each side: 1000 - 20 = 980 and 500 - 20 = 480.
// Picture has the slot size and border as literals, so both places have to change together.
constexpr int kPanelWidth = 980;
constexpr int kPanelHeight = 480;

void EchogramsLog(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

} // namespace

// The context is copied, but the objects it points to stay the caller's and have to outlive the
// window. Widgets created without a parent pass to the dialog once they, or the layout holding
// them, join its main layout.
CDialogExportEchograms::CDialogExportEchograms(const Context& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("CDialogExportEchograms"));
    setWindowTitle(QLatin1String(kEchogramsCaption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QPushButton* browse = nullptr;
    QPushButton* select = nullptr;
    m_folder = exportparts::AddRow(grid, 0, QStringLiteral("Output folder:"), "folder", browse, "browse",
                                   QStringLiteral("&Browse..."));
    m_selection = exportparts::AddRow(grid, 1, QStringLiteral("Selected soundings:"), "selection", select, "select",
                                      QStringLiteral("&Select..."));
    m_selection->setText(QLatin1String(kEchogramsNone));
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("format"));
    for (const EchogramFormat& f : kEchogramFormats)
        m_format->addItem(QLatin1String(f.text), QLatin1String(f.extension));
    m_format->setCurrentIndex(0);
    grid->addWidget(new QLabel(QStringLiteral("Picture format:")), 2, 0);
    grid->addWidget(m_format, 2, 1);
    layout->addLayout(grid);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("panels"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    const QString section = QLatin1String(kEchogramsSection);
    // Without a stored mask nothing is ticked. A stored 9 ticks the graph (9 & 8) and the high
    // frequency row (9 & 1) and leaves the other two clear.
    const int items = bvplatform::CProfile::GetInt(section, QStringLiteral("Items"), 0);
    for (const EchogramPanelKind& p : kEchogramPanels) {
        // Naming the tree as parent both appends the row and makes the tree its owner.
        auto* item = new QTreeWidgetItem(m_tree, QStringList(QLatin1String(p.text)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // With the bit kept in the row, Panels can rebuild the mask without knowing the row order.
        item->setData(0, Qt::UserRole, p.bit);
        item->setCheckState(0, (items & p.bit) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Select All"));
    all->setObjectName(QStringLiteral("selectAll"));
    auto* none = new QPushButton(QStringLiteral("Select None"));
    none->setObjectName(QStringLiteral("selectNone"));
    auto* settings = new QPushButton(QStringLiteral("Echogram Settings..."));
    settings->setObjectName(QStringLiteral("echogramSettings"));
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    row->addWidget(settings);
    layout->addLayout(row);
    m_replace = new QCheckBox(QStringLiteral("Overwrite existing files without warning"));
    m_replace->setObjectName(QStringLiteral("replace"));
    layout->addWidget(m_replace);
    layout->addWidget(exportparts::AddOkCancel(this));
    m_folder->setText(bvplatform::CProfile::GetString(section, QStringLiteral("Folder"), QLatin1String(kEchogramsFolder)));
    m_replace->setChecked(bvplatform::CProfile::GetInt(section, QStringLiteral("Overwrite"), 0) != 0);

    // Captured by value in the two handlers below, because this local is gone when the constructor
    // returns.
    const auto tickAll = [this](Qt::CheckState state) {
        for (int k = 0; k < m_tree->topLevelItemCount(); ++k)
            m_tree->topLevelItem(k)->setCheckState(0, state);
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });
    connect(settings, &QPushButton::clicked, this, [this] {
        CDialogEchogramSettings dialog(this, m_context.config);
        dialog.exec();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), m_folder->text());
        // Cancelling yields an empty string, which must not wipe the folder already shown.
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    connect(select, &QPushButton::clicked, this, [this] {
        CDialogSelectSoundings picker(m_context.soundings, m_context.showComments, this);
        picker.nameList = m_selection->text();
        if (picker.exec() == QDialog::Accepted)
            SetSelection(picker.nameList);
    });
}

void CDialogExportEchograms::SetSelection(const QString& selection)
{
    m_selection->setText(selection.isEmpty() ? QLatin1String(kEchogramsNone) : selection);
}

void CDialogExportEchograms::SetOutputFolder(const QString& folder)
{
    m_folder->setText(folder);
}

// Gives 0 when nothing is ticked, which Export refuses. Ticks on the graph and the sub-bottom row
// give 8 | 4 = 12.
int CDialogExportEchograms::Panels() const
{
    int mask = 0;
    for (int k = 0; k < m_tree->topLevelItemCount(); ++k)
        if (m_tree->topLevelItem(k)->checkState(0) == Qt::Checked)
            mask |= m_tree->topLevelItem(k)->data(0, Qt::UserRole).toInt();
    return mask;
}

QString CDialogExportEchograms::OutputPath(const CSounding& set) const
{
    // The set's name becomes a file name of the folder, never a path leading out of it.
    return exportparts::WithSlash(m_folder->text()) + SafeExportFileName(set.name) + QStringLiteral("_EchoGrams")
        + m_format->currentData().toString();
}

// Draws one channel of the set's raw data into a panel the caller has filled with white. It
// returns false when there is no file list, no source name, no file of that name, no canvas or no
// data in the channel. Of these, the canvas failure is the one logged here.
bool CDialogExportEchograms::DrawEchogramPanel(CSounding* set, int channel, QImage& panel) const
{
    if (!m_context.files || set->source.isEmpty())
        return false;
    CRawDataFile* file = m_context.files->FindByName(set->source);
    if (!file)
        return false;
    // Without a configuration the defaults of CEchoGramSettings decide.
    CEchoGramSettings settings;
    if (m_context.config)
        m_context.config->GetEchoGram(settings);
    CEchoGram echogram;
    echogram.SetConfiguration(m_context.config);
    echogram.SetVerticalUnit(m_context.verticalUnit);
    echogram.SetRawDataFilesAvailable(true);
    echogram.pointsMode = settings.digitizedDepthAsPoints != 0;
    echogram.yReversed = true;
    // The canvas is set up before the samples are loaded, so a canvas that cannot start ends the
    // work before LoadFromBin.
    if (!echogram.RenderToDC(&panel, QRect(0, 0, kPanelWidth, kPanelHeight))) {
        EchogramsLog(LOG_ERROR,
                     QStringLiteral("[Echogram] Failed to export echogram image, could not initialize DirectX canvas."));
        return false;
    }
    echogram.SetRawDataFile(file);
    if (!echogram.LoadFromBin(file, channel) || !echogram.HasData())
        return false;   // an empty channel leaves its slot white
    // A channel other than 1 or 2 is titled as sub-bottom; Picture passes 5 for it.
    const char* kind = channel == 1 ? "High Frequency" : channel == 2 ? "Low Frequency" : "Sub Bottom";
    echogram.chartTitle = QStringLiteral("%1 - %2 Echogram").arg(set->name, QLatin1String(kind));
    echogram.LoadPalette();
    // Fitting the extents needs the loaded samples, and Redraw comes last so that title, palette
    // and extents are all in place when the panel is painted.
    echogram.ZoomToExtents();
    echogram.Redraw();
    return true;
}

// Plots the reduced depths of the set's records against time. It uses no raw data file, so it also
// works for a set without a source. A set with no valid depth still returns true and gives a graph
// without points.
bool CDialogExportEchograms::DrawGraphPanel(CSounding* set, QImage& panel) const
{
    CEchoGramSettings settings;
    if (m_context.config)
        m_context.config->GetEchoGram(settings);
    CEchoGram echogram;
    echogram.SetConfiguration(m_context.config);
    echogram.SetVerticalUnit(m_context.verticalUnit);
    echogram.pointsMode = settings.digitizedDepthAsPoints != 0;
    echogram.xDivisions = 8.0;
    echogram.xLabels = false;
    echogram.yDivisions = 10.0;
    echogram.yLabels = true;
    echogram.lineWidth = 2.0f;
    echogram.selection = false;
    const bool tide = set->HasTide();
    // With tide the values are plotted as elevations, with the axis the normal way up. Without it
    // they are depths, and the axis is reversed so that deeper points lie lower.
    echogram.yReversed = !tide;
    echogram.chartTitle = tide ? QStringLiteral("%1 - Echogram (Elevation vs Time)").arg(set->name)
                               : QStringLiteral("%1 - Echogram (Depth vs Time)").arg(set->name);
    if (!echogram.RenderToDC(&panel, QRect(0, 0, kPanelWidth, kPanelHeight))) {
        EchogramsLog(LOG_ERROR,
                     QStringLiteral("[Echogram] Failed to export echogram image, could not initialize DirectX canvas."));
        return false;
    }
    echogram.RemoveAll();
    echogram.ResetExtents();
    for (int k = 0; k < set->GetRecordCount(); ++k) {
        const CSoundingRecord* r = set->GetRecord(k);
        // The two frequencies are tested separately, so a record with one valid depth adds that
        // one point. A missing depth equals kNoData and would otherwise be plotted like a measured
        // one. Low goes to series B, high to series A.
        const double lo = r->GetReducedDepthLo(0);
        if (lo != kNoData)
            echogram.AddPointB(r->time, lo, r);
        const double hi = r->GetReducedDepthHi(0);
        if (hi != kNoData)
            echogram.AddPointA(r->time, hi, r);
    }
    echogram.ZoomToExtents();
    echogram.Redraw();
    return true;
}

// Counts the ticked panels first, because the count fixes the height: mask 9 has two panels and
// gives 1000 by 1000 pixels. Bits outside the table are ignored. The result is null for a mask
// without panels or when memory runs out, but not when a panel could not be drawn.
QImage CDialogExportEchograms::Picture(CSounding* set, int panels) const
{
    int count = 0;
    for (const EchogramPanelKind& p : kEchogramPanels)
        count += (panels & p.bit) ? 1 : 0;
    QImage picture(1000, 500 * count, QImage::Format_RGB32);
    if (count == 0 || picture.isNull()) {
        EchogramsLog(LOG_ERROR,
                     QStringLiteral("[Echogram] Failed to export echogram image, memory allocation error occured."));
        return QImage();
    }
    picture.fill(Qt::white);
    QPainter painter(&picture);
    int slot = 0;
    for (const EchogramPanelKind& p : kEchogramPanels) {
        if (!(panels & p.bit))
            continue;
        QImage panel(kPanelWidth, kPanelHeight, QImage::Format_ARGB32_Premultiplied);
        if (panel.isNull()) {
            EchogramsLog(LOG_ERROR, QStringLiteral("[Echogram] Failed to export echogram image, could not create empty "
                                                   "temporary bitmap."));
            return QImage();
        }
        panel.fill(Qt::white);
        // Bit and channel number agree for 1 and 2, but the sub-bottom bit 4 stands for channel 5.
        const bool drawn = p.bit == 8 ? DrawGraphPanel(set, panel)
                                      : DrawEchogramPanel(set, p.bit == 1 ? 1 : p.bit == 2 ? 2 : 5, panel);
        // The first panel covers rows 10 to 489 and the second starts at 510, which leaves 20
        // white rows between them.
        if (drawn)
            painter.drawImage(10, 10 + 500 * slot, panel);
        // Counts a failed panel too: its slot stays white and the later panels keep the places the
        // height was computed for.
        ++slot;
    }
    // The painter would otherwise still be active on the picture while the return value is made.
    painter.end();
    return picture;
}

// Returns 0 once all pictures are written, otherwise -1, on which accept keeps the window open. A
// missing sounding list ends it without a message.
int CDialogExportEchograms::Export()
{
    const QString caption = QLatin1String(kEchogramsCaption);
    if (!m_context.soundings)
        return -1;
    const int panels = Panels();
    if (panels == 0) {
        exportparts::Ask(this, caption,
                         QStringLiteral("You have to select which items to export. At this moment nothing is selected."),
                         false);
        return -1;
    }
    if (!QFileInfo(m_folder->text()).isDir()) {
        exportparts::Ask(this, caption, QStringLiteral("The folder name supplied is invalid, or the folder does not exist."),
                         false);
        return -1;
    }
    const QString selection = m_selection->text();
    std::vector<CSounding*> sets;
    // Skipping empty parts allows for the closing separator: "A;B;" yields A and B. The pictures
    // follow the order of this list, not that of the project. A name without a set drops out
    // silently, and it is an error when no set is left.
    if (!exportparts::NothingSelected(selection))
        for (const QString& name : selection.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (CSounding* set : m_context.soundings->Elements())
                if (set->name == name)
                    sets.push_back(set);
    if (sets.empty()) {
        exportparts::Ask(this, caption,
                         QStringLiteral("In order to export sounding data, you have to select at least one existing "
                                        "sounding."),
                         false);
        return -1;
    }
    // paths[k] belongs to sets[k], which the export loop relies on. Collecting all paths first
    // lets the overwrite question come before the first file is written.
    QStringList paths;
    for (CSounding* set : sets)
        paths << OutputPath(*set);
    if (!exportparts::ConfirmOverwrite(this, caption, paths, m_replace->isChecked()))
        return -1;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const QString& path = paths[static_cast<int>(k)];
        EchogramsLog(LOG_INFO, FormatText("[Echogram] Exporting echogram as image file: [%s].", qUtf8Printable(path)));
        const QImage picture = Picture(sets[k], panels);
        QString error;
        // Picture has already logged why it returned null, while a failed save is logged here;
        // both lead to the same message.
        bool saved = !picture.isNull();
        if (saved && !SaveBitmapToFile(path, picture, error)) {
            EchogramsLog(LOG_ERROR, FormatText("[Echogram] Failed to export the echogram image: %s", qUtf8Printable(error)));
            saved = false;
        }
        // The first failure ends the run. Pictures written before it stay in the folder.
        if (!saved) {
            exportparts::Ask(this, caption,
                             QStringLiteral("Failed to generate or write the echogram images. Please check the event log "
                                            "for more info on the problem."),
                             false);
            return -1;
        }
    }
    return 0;
}

// Stores the choices before exporting, so they are kept even when the export is refused or fails.
// The picture format is not among them; the constructor selects the first entry.
void CDialogExportEchograms::accept()
{
    const QString section = QLatin1String(kEchogramsSection);
    bvplatform::CProfile::WriteString(section, QStringLiteral("Folder"), m_folder->text());
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Items"), Panels());
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Overwrite"), m_replace->isChecked() ? 1 : 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = Export();
    QApplication::restoreOverrideCursor();
    if (result != 0)
        return;
    exportparts::Ask(this, QLatin1String(kEchogramsCaption),
                     QStringLiteral("The echogram image files have been exported to the specified folder successfully."),
                     false);
    // The hook may be unset, in which case the folder is not opened.
    if (exportparts::openFolder)
        exportparts::openFolder(m_folder->text());
    QDialog::accept();
}
