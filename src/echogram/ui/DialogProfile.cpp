/*
 * Shows one sounding in two stacked echograms: its digitized depths above and the raw water column
 * of one channel below. Toolbar, keys and buttons lead to RunCommand, which acts mainly on the
 * upper chart; SyncTimeRange then copies that chart's time range to the lower one, never the other
 * way. Choosing another sounding goes through SelectSounding, which rescans the channels and
 * reloads both charts. Notifications from the upper chart update the depth read-outs and the
 * selected water column. The constructor's order matters: actions and charts must exist before the
 * settings are applied, and the profile must be loaded before the water column.
 */
#include "echogram/ui/DialogProfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "echogram/DigitizerEdits.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "echogram/ui/EchoGram.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Only the channels of the first records of a BIN file are offered.
constexpr int kProfileScanRecords = 200;

// The wait cursor for the life of the object.
class CProfileWait {
public:
    // Override cursors form a stack, so each push here needs the one pop in the destructor, which
    // runs however the scope is left.
    CProfileWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CProfileWait() { QApplication::restoreOverrideCursor(); }
};

// Without a depth the density is ignored. With "LF", 12.3456 and 1.2 the text is "LF: 12.346 /
// 1.20 gcc"; with no density it is "LF: 12.346".
QString ProfileReadOut(const char* prefix, double depth, double density)
{
    if (depth == kNoData)
        return QString::asprintf("%s: N/A", prefix);
    if (density == kNoData)
        return QString::asprintf("%s: %.3lf", prefix, depth);
    return QString::asprintf("%s: %.3lf / %.2lf gcc", prefix, depth, density);
}

} // namespace

// Null soundings, files or configuration are taken from the application if there is one; they can
// still be null afterwards, so later code tests them. A null sounding is accepted and leaves the
// profile empty.
CDialogProfile::CDialogProfile(CSounding* sounding, QWidget* parent, CSoundings* soundings, CRawDataFiles* files,
                               CConfiguration* config, int verticalUnit)
    : QDialog(parent), m_sounding(sounding), m_soundings(soundings), m_files(files), m_config(config)
{
    setWindowTitle(QStringLiteral("Sounding Echogram Window"));
    m_hasTide = sounding && sounding->HasTide();
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app) {
        if (!m_soundings)
            m_soundings = app->soundings.get();
        if (!m_files)
            m_files = app->rawDataFiles.get();
        if (!m_config)
            m_config = app->config.get();
    }
    // Zero means the caller gave no unit.
    if (verticalUnit == 0 && app && app->cfg)
        verticalUnit = app->cfg->GetVerticalUnits();
    // Any unit other than 9001 is treated as 9002; if it is still zero here, the member keeps its
    // initial value.
    if (verticalUnit != 0)
        m_verticalUnit = verticalUnit == 9001 ? 9001 : 9002;

    // Returns true when the settings were accepted; RunCommand reloads palette and ranges on that
    // result.
    chooseSettings = [this] {
        CDialogEchogramSettings dialog(this, m_config);
        return dialog.exec() == QDialog::Accepted;
    };
    // Selection, page range and print to file are switched off in the dialog; Print produces a
    // single page.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        return dialog.exec() == QDialog::Accepted;
    };
    openExport = [this](const QString& name) {
        // RunDialog gets a pointer to changeable text, so the constant argument is copied into a
        // local first.
        QString preset = name;
        if (CSurveyApp* current = CSurveyApp::GetApp())
            current->RunDialog(QStringLiteral("CDialogExportEchograms"), this, QStringLiteral("Export Echograms"),
                               &preset);
    };

    // Toolbar, in its order, with its tips and keys.
    m_toolbar = new QToolBar(this);
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The text holds the tip and the caption, divided by a line break: "Pan left\nLeft" gives the
    // tip "Pan left" and the button text "Left".
    struct Item {
        int id;
        const char* text;
        QKeySequence key;
    };
    const Item items[] = {
        {kHead, "Pan to head\nHead", QKeySequence(Qt::Key_Home)},
        {kLeft, "Pan left\nLeft", QKeySequence(Qt::Key_Left)},
        {kRight, "Pan right\nRight", QKeySequence(Qt::Key_Right)},
        {kTail, "Pan to tail\nTail", QKeySequence(Qt::Key_End)},
        {kZoomIn, "Zoom in\nZoom in", QKeySequence(Qt::Key_Up)},
        {kZoomOut, "Zoom out\nZoom out", QKeySequence(Qt::Key_Down)},
        {kShowAll, "Show All\nShow All", {}},
        {kFrequency, "Toggle sounder frequency\nFrequency", {}},
        {kColors, "Modify echogram colors\nColors", {}},
        {kExport, "Export current echograms\nExport", {}},
        {kPrint, "Print echogram\nPrint", {}},
    };
    auto makeAction = [this](int id, const char* text, const QKeySequence& key) {
        const QString full = QString::fromLatin1(text);
        const QString tip = full.section(QLatin1Char('\n'), 0, 0);
        auto* action = new QAction(full.section(QLatin1Char('\n'), 1), this);
        action->setToolTip(tip);
        action->setStatusTip(tip);
        // Items with an empty key sequence are reachable through their button alone.
        if (!key.isEmpty()) {
            action->setShortcut(key);
            // With the window context the key works whichever child of this dialog has the focus.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        // The map lets UpdateToolbar enable actions by command number and Action look them up.
        m_actions[id] = action;
        return action;
    };
    for (const Item& item : items)
        m_toolbar->addAction(makeAction(item.id, item.text, item.key));
    // Commands with keys only.
    addAction(makeAction(kRefresh, "Refresh\nRefresh", QKeySequence(Qt::Key_F5)));
    // Added to the dialog itself and not to the toolbar: a shortcut works only when its action
    // belongs to a widget, and these have no button.
    addAction(makeAction(kPrevious, "Previous sounding\nPrevious", QKeySequence(Qt::Key_PageUp)));
    addAction(makeAction(kNext, "Next sounding\nNext", QKeySequence(Qt::Key_PageDown)));

    CEchoGramSettings s;
    if (m_config)
        m_config->GetEchoGram(s);
    m_profile = new CEchoGram(this);
    m_profile->SetConfiguration(m_config);
    m_profile->SetVerticalUnit(m_verticalUnit);
    m_profile->setObjectName(QStringLiteral("profile"));
    m_profile->Create(this, QRect(0, 0, 960, 300), kProfile);
    m_profile->setMinimumSize(640, 220);
    m_profile->xDivisions = 8.0;
    m_profile->yDivisions = 10.0;
    m_profile->lineWidth = 2.0f;
    m_profile->selection = false;
    m_profile->pointsMode = s.digitizedDepthAsPoints != 0;
    // With tide the chart shows elevations, which grow upwards; without it depths, which grow
    // downwards, so the axis is reversed. SelectSounding repeats this for each new sounding.
    if (sounding)
        m_profile->yReversed = !m_hasTide;
    connect(m_profile, &CEchoGram::Notify, this, &CDialogProfile::OnNotify);

    m_waterColumn = new CEchoGram(this);
    m_waterColumn->SetConfiguration(m_config);
    m_waterColumn->SetVerticalUnit(m_verticalUnit);
    m_waterColumn->SetRawDataFilesAvailable(m_files != nullptr);
    m_waterColumn->setObjectName(QStringLiteral("waterColumn"));
    m_waterColumn->Create(this, QRect(0, 0, 960, 300), kWaterColumn);
    m_waterColumn->setMinimumSize(640, 220);
    m_waterColumn->selection = false;
    // The water column is plotted by depth whether or not the sounding has tide.
    m_waterColumn->yReversed = true;
    m_waterColumn->pointsMode = s.digitizedDepthAsPoints != 0;

    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("soundings"));
    m_list->setMinimumWidth(240);
    // Each entry carries the address of its sounding, which LoadProfile searches for and the
    // handler below casts back. The dialog does not own these objects, so they must outlive it.
    if (m_soundings)
        for (CSounding* item = m_soundings->GetFirst(); item; item = m_soundings->GetNext())
            m_list->addItem(item->name, QVariant::fromValue(static_cast<void*>(item)));
    // The activated signal reports a user's choice, so the setCurrentIndex in LoadProfile does not
    // lead back into SelectSounding.
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        SelectSounding(static_cast<CSounding*>(m_list->itemData(index).value<void*>()));
    });
    auto* previous = new QPushButton(this);
    auto* next = new QPushButton(this);
    previous->setObjectName(QStringLiteral("previous"));
    next->setObjectName(QStringLiteral("next"));
    previous->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    previous->setToolTip(QStringLiteral("Previous sounding"));
    next->setToolTip(QStringLiteral("Next sounding"));
    // Keeps Enter from pressing these buttons by way of the dialog's default button.
    previous->setAutoDefault(false);
    next->setAutoDefault(false);
    connect(previous, &QPushButton::clicked, this, [this] { RunCommand(kPrevious); });
    connect(next, &QPushButton::clicked, this, [this] { RunCommand(kNext); });

    m_high = new QLabel(QStringLiteral("N/A"), this);
    m_low = new QLabel(QStringLiteral("N/A"), this);
    m_high->setObjectName(QStringLiteral("highReadOut"));
    m_low->setObjectName(QStringLiteral("lowReadOut"));
    m_high->setMinimumWidth(180);
    m_low->setMinimumWidth(180);
    auto* note = new QLabel(QStringLiteral("Note: this tool shows the soundings only; it cannot be used to correct them."), this);
    auto* done = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(previous);
    bottom->addWidget(m_list);
    bottom->addWidget(next);
    bottom->addSpacing(12);
    bottom->addWidget(m_high);
    bottom->addWidget(m_low);
    bottom->addWidget(note, 1);
    bottom->addWidget(done);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_profile, 1);
    layout->addWidget(m_waterColumn, 1);
    layout->addLayout(bottom);
    resize(1000, 720);

    // The order of these calls is needed: SelectChannel picks from the list ScanChannels made,
    // LoadWaterColumn reads the chosen channel, and it ends up on the time range that LoadProfile
    // has set.
    ApplySettings();
    ScanChannels();
    SelectChannel();
    LoadProfile(true);
    LoadWaterColumn(true);
    // Annotations are added after both loads, because each load begins by emptying its chart. The
    // same label goes to both charts at the same time.
    if (CRawDataFile* file = RawDataFile()) {
        for (CRawData* r = file->GetFirstRecord(); r; r = file->GetNextRecord())
            if (r->type == RAWDATA_ANNOTATION) {
                const QString& text = static_cast<CRawDataAnnotation*>(r)->label;
                m_profile->AddAnnotation(r->time, text);
                m_waterColumn->AddAnnotation(r->time, text);
            }
        m_profile->Redraw();
        m_waterColumn->Redraw();
    }
    UpdateToolbar();
    SyncTimeRange();
    // Placed last so that the chart, and not the first button or the combo box, has the focus when
    // the window opens.
    m_profile->setFocus();
}

// Qt deletes the child widgets with the dialog; the sounding, the collections and the
// configuration belong to others and are left alone.
CDialogProfile::~CDialogProfile() = default;

void CDialogProfile::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The layout has placed the echograms; their pictures take the new sizes.
    for (CEchoGram* echo : {m_profile, m_waterColumn}) {
        echo->Resize(echo->width(), echo->height());
        echo->Redraw();
    }
}

// Uses find, since indexing the map would add an empty entry for an unknown number; the result is
// null then.
QAction* CDialogProfile::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QString CDialogProfile::ReadOutText(int id) const
{
    if (id == kHighReadOut)
        return m_high->text();
    if (id == kLowReadOut)
        return m_low->text();
    return QString();
}

// Looked up again on each call, so it follows m_sounding. Null is a normal result, for instance
// when the sounding names no source, and the callers check for it.
CRawDataFile* CDialogProfile::RawDataFile() const
{
    if (!m_sounding || m_sounding->source.isEmpty() || !m_files)
        return nullptr;
    return m_files->FindByName(m_sounding->source);
}

void CDialogProfile::ScanChannels()
{
    // Cleared first, so that a sounding without a raw file does not keep the channels of the
    // previous one.
    m_channels.clear();
    if (CRawDataFile* file = RawDataFile(); file && !file->path.isEmpty())
        m_channels = digitizer::ScanChannels(BinPathOfRawFile(file->path), kProfileScanRecords);
}

// Steps on from the current channel; each press of Frequency comes here and then reloads the water
// column.
void CDialogProfile::SelectChannel()
{
    m_channel = digitizer::NextChannel(m_channels, m_channel);
}

// A null sounding changes nothing. Tide and axis direction are set before the loads, since
// LoadProfile takes its title from them and redraws. The channel number is kept; the new scan
// serves the next press of Frequency.
void CDialogProfile::SelectSounding(CSounding* sounding)
{
    if (!sounding)
        return;
    m_sounding = sounding;
    m_hasTide = sounding->HasTide();
    m_profile->yReversed = !m_hasTide;
    ScanChannels();
    LoadProfile(true);
    LoadWaterColumn(true);
    UpdateToolbar();
}

// Rebuilds the upper chart from the records of m_sounding; with no sounding it is just emptied.
// The parameter decides whether the view then jumps to the full extent.
void CDialogProfile::LoadProfile(bool zoomToExtents)
{
    if (m_sounding) {
        const int index = m_list->findData(QVariant::fromValue(static_cast<void*>(m_sounding)));
        if (index >= 0)
            m_list->setCurrentIndex(index);
    }
    m_profile->RemoveAll();
    m_profile->ResetExtents();
    if (m_sounding) {
        m_profile->chartTitle = m_hasTide ? QStringLiteral("%1 - Echogram (Elevation vs Time)").arg(m_sounding->name)
                                          : QStringLiteral("%1 - Echogram (Depth vs Time)").arg(m_sounding->name);
        for (CSoundingRecord* r = m_sounding->GetFirstRecord(); r; r = m_sounding->GetNextRecord()) {
            const double lo = r->GetReducedDepthLo(0);
            // Missing depths are skipped; plotted, the marker value would appear as a depth. Low
            // frequency goes to series B and high to series A, and one may be present without the
            // other. The record is passed along with its point.
            if (lo != kNoData)
                m_profile->AddPointB(r->time, lo, r);
            const double hi = r->GetReducedDepthHi(0);
            if (hi != kNoData)
                m_profile->AddPointA(r->time, hi, r);
        }
    }
    if (zoomToExtents)
        m_profile->ZoomToExtents();
    m_profile->Redraw();
    UpdateToolbar();
}

void CDialogProfile::LoadWaterColumn(bool zoomToExtents)
{
    // Holds the wait cursor until the function returns, since reading the BIN file can take time.
    CProfileWait wait;
    m_waterColumn->RemoveAll();
    m_waterColumn->channel = static_cast<std::uint16_t>(m_channel);
    CRawDataFile* file = RawDataFile();
    // With no file or a zero start of day nothing is loaded and the chart stays empty, though
    // palette, title and time range are still set.
    if (file && file->GetStartOfDay() != 0.0) {
        m_waterColumn->SetRawDataFile(file);
        m_waterColumn->LoadFromBin(file, m_channel);
    }
    m_waterColumn->LoadPalette();
    if (zoomToExtents)
        m_waterColumn->ZoomToExtents();
    // Must come after ZoomToExtents, which would otherwise leave this chart on a range of its own
    // instead of the profile's.
    SyncTimeRange();
    const QString name = m_sounding ? m_sounding->name : QString();
    // The channel number chooses the title: 1 high frequency, 2 low, 5 sub bottom; another number
    // leaves it empty.
    switch (m_channel) {
    case 1: m_waterColumn->chartTitle = QStringLiteral("%1 - High Frequency Echogram").arg(name); break;
    case 2: m_waterColumn->chartTitle = QStringLiteral("%1 - Low Frequency Echogram").arg(name); break;
    case 5: m_waterColumn->chartTitle = QStringLiteral("%1 - Sub Bottom Echogram").arg(name); break;
    default: m_waterColumn->chartTitle.clear(); break;
    }
    m_waterColumn->Redraw();
}

// The present limits are the starting values for GetTimeExtent. Comparing before setting avoids a
// redraw when nothing moved, which matters because this runs after each command and most
// notifications.
void CDialogProfile::SyncTimeRange()
{
    double minimum = m_profile->xMin;
    double maximum = m_profile->xMax;
    m_profile->GetTimeExtent(minimum, maximum);
    if (minimum != m_waterColumn->xMin || maximum != m_waterColumn->xMax) {
        m_waterColumn->SetExtentX(minimum, maximum);
        m_waterColumn->Redraw();
    }
}

// Used at start and after the settings dialog. Without a configuration the defaults of
// CEchoGramSettings apply. It does not redraw; RunCommand does that itself.
void CDialogProfile::ApplySettings()
{
    CEchoGramSettings s;
    if (m_config)
        m_config->GetEchoGram(s);
    // Autodetection is requested by passing an empty range, 0 to 0.
    if (s.rangeAuto)
        m_waterColumn->SetDepthRange(0.0, 0.0);
    else
        m_waterColumn->SetDepthRange(s.rangeMin, s.rangeMax);
    m_profile->pointsMode = s.digitizedDepthAsPoints != 0;
    m_waterColumn->pointsMode = s.digitizedDepthAsPoints != 0;
    UpdateToolbar();
}

void CDialogProfile::UpdateToolbar()
{
    if (m_actions.empty() || !m_profile)
        return;
    const bool canOut = m_profile->CanZoomOut();
    // Panning makes sense when part of the data lies outside the view, the same condition as for
    // zooming out. A disabled action ignores its key as well. Indexing the map relies on the
    // constructor having made these actions.
    for (int id : {kLeft, kRight, kHead, kTail, kZoomOut})
        m_actions[id]->setEnabled(canOut);
    m_actions[kZoomIn]->setEnabled(m_profile->CanZoomIn());
    m_toolbar->update();
}

// Handles what the upper chart reports: 1229 clears the read-outs and the selected column, 1228
// brings the time range and buttons up to date, and 1230 carries a sounding record to show.
void CDialogProfile::OnNotify(const NMECHOGRAM& n)
{
    switch (n.code) {
    case 1229:
        m_high->setText(QStringLiteral("N/A"));
        m_low->setText(QStringLiteral("N/A"));
        m_waterColumn->SelectColumnAt(0.0);
        break;
    case 1228:
        SyncTimeRange();
        UpdateToolbar();
        break;
    case 1230: {
        const auto* r = static_cast<const CSoundingRecord*>(n.pointer);
        // Without a record the read-outs keep their last text.
        if (!r)
            break;
        m_low->setText(ProfileReadOut("LF", r->GetReducedDepthLo(0), r->densityLo));
        m_high->setText(ProfileReadOut("HF", r->GetReducedDepthHi(0), r->densityHi));
        // The ranges are matched before the column is selected, so the record's time is looked up
        // on the range both charts share.
        SyncTimeRange();
        m_waterColumn->SelectColumnAt(r->time);
        break;
    }
    default:
        break;
    }
}

// The single entry for buttons and keys. A known command falls through to the sync and toolbar
// update at the end; an unknown number returns before them.
void CDialogProfile::RunCommand(int id)
{
    switch (id) {
    case kHead: m_profile->ScrollToStart(); break;
    case kLeft: m_profile->ScrollLeft(); break;
    case kRight: m_profile->ScrollRight(); break;
    case kTail: m_profile->ScrollToEnd(); break;
    case kZoomIn: m_profile->ZoomInCentre(); break;
    case kZoomOut: m_profile->ZoomOutCentre(); break;
    case kShowAll:
    case kRefresh:
        m_profile->ZoomToExtents();
        m_profile->Redraw();
        break;
    case kFrequency:
        SelectChannel();
        LoadWaterColumn(true);
        break;
    // On OK the new ranges, palette and depth extent are applied before either chart is redrawn;
    // on Cancel both stay as they are.
    case kColors:
        if (chooseSettings()) {
            ApplySettings();
            m_waterColumn->LoadPalette();
            m_waterColumn->ResetDepthExtent();
            m_waterColumn->Redraw();
            m_profile->Redraw();
        }
        break;
    case kExport:
        openExport(m_sounding ? m_sounding->name : QString());
        break;
    case kPrint:
        Print();
        break;
    case kPrevious:
    case kNext:
        if (m_sounding && m_soundings) {
            CSounding* other = id == kPrevious ? m_soundings->GetPreviousOf(m_sounding) : m_soundings->GetNextOf(m_sounding);
            // At either end of the collection there is no neighbour, and the present sounding
            // stays.
            if (other)
                SelectSounding(other);
        }
        break;
    default:
        return;
    }
    SyncTimeRange();
    UpdateToolbar();
}

void CDialogProfile::Print()
{
    QPrinter printer;
    if (!choosePrinter(printer))
        return;
    // The orientation must be set before the page rectangle is read, or width and height would be
    // those of the other orientation.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Bathovista"));
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int w = page.width();
    const int h = page.height();
    // Both echograms go onto one page picture first: a second painter on the printer would
    // start a new job.
    QImage sheet(w, h, QImage::Format_ARGB32_Premultiplied);
    // An image is null when the page has no area or its memory cannot be had; nothing is printed
    // then.
    if (sheet.isNull())
        return;
    sheet.fill(Qt::white);
    // Multiplying before dividing keeps the integer result; 3 / 100 alone would be 0. On a sheet
    // 2000 by 1000 the profile covers x 60 to 1960 and y 30 to 450, the water column y 490 to 910.
    m_profile->Print(&sheet, w * 3 / 100, h * 3 / 100, w * 95 / 100, h * 42 / 100);
    m_waterColumn->Print(&sheet, w * 3 / 100, h * 49 / 100, w * 95 / 100, h * 42 / 100);
    QPainter painter(&printer);
    // The painter is inactive when the print job could not be started.
    if (painter.isActive())
        painter.drawImage(QPoint(0, 0), sheet);
}
