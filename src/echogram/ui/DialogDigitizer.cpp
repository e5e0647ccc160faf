/*
 * Keeps an editable copy of one recording's depths in m_file and shows it on an echogram with a
 * toolbar. Toolbar actions reach RunCommand(), which carries out the command and then refreshes
 * the buttons. An edit takes a Snapshot() first, changes m_file, hands the snapshot to Record()
 * and ends in LoadEchogram(), which rebuilds the picture and the position index from the changed
 * records. Events of the echogram come back through OnNotify() and feed the read-outs, the points
 * to be added and the marker on the map. m_file is saved to disk only in accept().
 */
#include "echogram/ui/DialogDigitizer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataPosition.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogBottomDetection.h"
#include "echogram/ui/DialogEchogramSettings.h"
#include "echogram/ui/EchoGram.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "geodesy/Cfg.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const QString kNotDepthChannel = QStringLiteral(
    "Digitizer operations are disabled for this echosounder channel. This functionality is only availble for "
    "the high and low frequency depth channels.");

// The wait cursor for the life of the object.
class CDigitizerWait {
public:
    // Qt keeps override cursors on a stack, so the wait in LoadEchogram() nests inside the one of
    // Detect() or RemoveAll(), and an early return still takes off its own cursor.
    CDigitizerWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CDigitizerWait() { QApplication::restoreOverrideCursor(); }
};

} // namespace

const char* CDialogDigitizer::ChannelName(int channel)
{
    switch (channel) {
    case 1: return "Hi Frequency";
    case 2: return "Lo Frequency";
    case 5: return "Sub Bottom";
    case 6: return "Side Port";
    case 7: return "Side Starboard";
    default: return "N/A";
    }
}

CDialogDigitizer::CDialogDigitizer(const QString& rawPath, QWidget* parent, CConfiguration* config, int verticalUnit)
    : QDialog(parent), m_rawPath(rawPath), m_config(config)
{
    setWindowTitle(QStringLiteral("Echogram Digitizer"));
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!m_config && app)
        m_config = app->config.get();
    CCfg* cfg = app ? app->cfg.get() : nullptr;
    // 0 asks for the application's unit, or 9001 without a configuration. The next step folds all
    // other units into 9002: 9003, for example, becomes 9002 and reads ft unless the configuration
    // supplies a short name.
    if (verticalUnit == 0)
        verticalUnit = cfg ? cfg->GetVerticalUnits() : 9001;
    m_verticalUnit = verticalUnit == 9001 ? 9001 : 9002;
    m_unitText = m_verticalUnit == 9001 ? QStringLiteral("m") : QStringLiteral("ft");
    if (cfg)
        cfg->GetUnitShortName(m_verticalUnit, m_unitText);

    if (!rawPath.isEmpty()) {
        m_file.path = rawPath;
        // An earlier edited copy is preferred, so a second session goes on from the saved depths
        // instead of the recorded ones.
        const QString modified = CRawDataFile::SiblingPathOf(rawPath, QStringLiteral("RawData"), QStringLiteral("Modified"));
        if (!modified.isEmpty() && QFileInfo::exists(modified))
            m_file.Load(&modified);
        else
            m_file.Load();
        // The path must name the recording even after the modified copy was loaded: ScanChannels()
        // derives the BIN path from it and ModifiedPath() the place to save.
        m_file.path = rawPath;
        if (m_file.name.isEmpty())
            m_file.name = QFileInfo(rawPath).completeBaseName();
    }

    // The constructor calls none of these functions itself, so a caller can put in its own as soon
    // as the dialog exists.
    ask = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    tell = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    chooseDetection = [this](CBottomDetectionSettings& settings) {
        CDialogBottomDetection dialog(&settings, this);
        return dialog.exec() == QDialog::Accepted;
    };
    chooseSettings = [this] {
        CDialogEchogramSettings dialog(this, m_config);
        return dialog.exec() == QDialog::Accepted;
    };
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        return dialog.exec() == QDialog::Accepted;
    };

    // Toolbar, in its order, with its tips and keys.
    m_toolbar = new QToolBar(this);
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Item {
        int id;
        const char* text;
        QKeySequence key;
    };
    const Item items[] = {
        {kAddPoints, "Add digitizer points\nAdd points", {}},
        {kApply, "Apply digitized points\nApply", {}},
        {kRemoveSelection, "Remove raw data in selection\nRemove Selection", QKeySequence(Qt::Key_Delete)},
        {kRemoveAll, "Remove all raw data\nRemove all", {}},
        {kDetect, "Automatically detect bottom using echo envelope\nDetect\rBottom", {}},
        {kUndo, "Undo the last operation\nUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {kRedo, "Redo the last operation\nRedo", QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {kHead, "Pan to head\nHead", QKeySequence(Qt::Key_Home)},
        {kLeft, "Pan left\nLeft", QKeySequence(Qt::Key_Left)},
        {kRight, "Pan right\nRight", QKeySequence(Qt::Key_Right)},
        {kTail, "Pan to tail\nTail", QKeySequence(Qt::Key_End)},
        {kZoomIn, "Zoom in\nZoom in", QKeySequence(Qt::Key_Up)},
        {kZoomOut, "Zoom Out\nZoom Out", QKeySequence(Qt::Key_Down)},
        {kZoomAll, "Zoom All\nZoom All", {}},
        {kToggleDepths, "Toggle Digitized Data\nToggle Digitized Data", {}},
        {kFrequency, "Toggle sounder frequency\nFrequency", {}},
        {kSettings, "Color and echogram settings\nSettings", {}},
        {kPrint, "Print the echogram\nPrint", {}},
    };
    // The text before the line feed is the tip, the rest the label, where a carriage return
    // becomes a blank: the entry for kDetect gets the label "Detect Bottom".
    for (const Item& item : items) {
        const QString full = QString::fromLatin1(item.text);
        const QString tip = full.section(QLatin1Char('\n'), 0, 0);
        QString label = full.section(QLatin1Char('\n'), 1);
        label.replace(QLatin1Char('\r'), QLatin1Char(' '));
        auto* action = new QAction(label, this);
        action->setToolTip(tip);
        action->setStatusTip(tip);
        if (!item.key.isEmpty()) {
            action->setShortcut(item.key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        if (item.id == kAddPoints)
            action->setCheckable(true);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_toolbar->addAction(action);
        m_actions[id] = action;
    }

    m_echo = new CEchoGram(this);
    m_echo->SetConfiguration(m_config);
    m_echo->SetVerticalUnit(m_verticalUnit);
    m_echo->SetRawDataFilesAvailable(true); // the dialog holds its own copy of the file
    m_echo->setObjectName(QStringLiteral("echogram"));
    m_echo->Create(this, QRect(0, 0, 960, 440), 1564);
    m_echo->setMinimumSize(640, 320);
    m_echo->yReversed = true;
    m_echo->lineWidth = 2.0f;
    connect(m_echo, &CEchoGram::Notify, this, &CDialogDigitizer::OnNotify);

    auto* readOuts = new QGridLayout;
    const std::pair<int, const char*> fields[] = {
        {kFileName, "File:"}, {kChannelName, "Channel:"}, {kTime, "Time:"}, {kDepth, "Depth:"}};
    int column = 0;
    for (const auto& [id, text] : fields) {
        auto* edit = new QLineEdit(QStringLiteral("N/A"));
        edit->setReadOnly(true);
        m_readOuts[id] = edit;
        readOuts->addWidget(new QLabel(QString::fromLatin1(text)), 0, column++);
        readOuts->addWidget(edit, 0, column++);
    }
    auto* help1 = new QLabel(QStringLiteral(
        "Add points: click the new bottom on the echogram, then Apply. Right-drag a box to select depths."));
    auto* help2 = new QLabel(QStringLiteral("OK saves the edited depths as a modified copy; the recording is kept."));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default: without this, Enter could press OK and save in
    // the middle of an edit.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help1, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_echo, 1);
    layout->addLayout(readOuts);
    layout->addWidget(help2);
    layout->addLayout(buttons);
    resize(1000, 600);

    // The order counts: SelectChannel() picks from the set ScanChannels() fills, and
    // LoadEchogram() draws the channel picked.
    ApplySettings();
    ScanChannels();
    SelectChannel();
    LoadEchogram(true);
    UpdateToolbar();
    m_echo->setFocus();
}

CDialogDigitizer::~CDialogDigitizer()
{
    SendMarker(nullptr);
}

void CDialogDigitizer::RebuildPositions()
{
    // Cleared first, as the old index was built over records that an edit or an undo may have
    // replaced.
    m_positions.Clear();
    m_positions.Build(&m_file, RAWDATA_POSITION, 0x6);
}

// A null time, or a file without indexed positions, sends a null marker. A time for which
// FindBracket() does not give both neighbours sends nothing, so the map keeps the marker it has.
void CDialogDigitizer::SendMarker(const double* time)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    if (!app || !app->shellSlots.mapView)
        return;
    CRawDataPosition* marker = nullptr;
    if (time && m_positions.root) {
        CRawData* before = nullptr;
        CRawData* after = nullptr;
        CRawDataTree::FindBracket(m_positions.root, before, after, *time);
        if (before && after) {
            const auto* a = static_cast<const CRawDataPosition*>(before);
            const auto* b = static_cast<const CRawDataPosition*>(after);
            // A copy is sent since the map view deletes what it gets, and the original is one of
            // the file's records.
            marker = static_cast<CRawDataPosition*>(a->Clone());
            // Positions run linearly between the two records: times 100 and 104 with eastings 500
            // and 508 give f = 0.25 and easting 502 for time 101. Equal times would divide by
            // zero, so then the copy of the earlier record goes out as it is.
            if (b != a && b->time > a->time) {
                const double f = (*time - a->time) / (b->time - a->time);
                marker->easting = a->easting + (b->easting - a->easting) * f;
                marker->northing = a->northing + (b->northing - a->northing) * f;
                marker->time = *time;
            }
        }
        if (!marker)
            return;
    }
    // The map view takes the record over (and deletes it).
    app->shellSlots.mapView(1094, reinterpret_cast<std::intptr_t>(marker));
}

QAction* CDialogDigitizer::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QString CDialogDigitizer::ReadOutText(int id) const
{
    auto it = m_readOuts.find(id);
    return it == m_readOuts.end() ? QString() : it->second->text();
}

QString CDialogDigitizer::ModifiedPath() const
{
    return CRawDataFile::SiblingPathOf(m_file.path, QStringLiteral("RawData"), QStringLiteral("Modified"));
}

bool CDialogDigitizer::CheckChannel()
{
    if (digitizer::IsDepthChannel(m_channel))
        return true;
    tell(kNotDepthChannel);
    return false;
}

void CDialogDigitizer::ScanChannels()
{
    m_channels.clear();
    if (!m_file.path.isEmpty())
        m_channels = digitizer::ScanChannels(BinPathOfRawFile(m_file.path));
}

void CDialogDigitizer::SelectChannel()
{
    m_channel = digitizer::NextChannel(m_channels, m_channel);
}

void CDialogDigitizer::ApplySettings()
{
    CEchoGramSettings s;
    if (m_config)
        m_config->GetEchoGram(s);
    if (s.rangeAuto)
        m_echo->SetDepthRange(0.0, 0.0);
    else
        m_echo->SetDepthRange(s.rangeMin, s.rangeMax);
    m_echo->pointsMode = s.digitizedDepthAsPoints != 0;
    UpdateToolbar();
}

void CDialogDigitizer::LoadEchogram(bool zoomToExtents)
{
    RebuildPositions(); // the records may have been replaced
    // A file without a usable first time leaves the picture and the read-outs as they are; the
    // index above is rebuilt even then.
    if (m_file.GetFirstTime() <= 0)
        return;
    CDigitizerWait wait;
    m_echo->RemoveAll();
    m_echo->SetRawDataFile(&m_file);
    m_echo->channel = static_cast<std::uint16_t>(m_channel);
    m_echo->selection = digitizer::IsDepthChannel(m_channel);
    m_echo->LoadFromBin(&m_file, m_channel);
    // The walk keeps its place inside m_file, so nothing in the loop may start another walk over
    // the same file.
    for (CRawData* r = m_file.GetFirstRecord(); r; r = m_file.GetNextRecord())
        if (r->type == RAWDATA_ANNOTATION)
            m_echo->AddAnnotation(r->time, static_cast<CRawDataAnnotation*>(r)->label);
    // Points clicked but not applied yet survive the reload, so their markers have to be drawn
    // again after RemoveAll().
    for (const auto& [t, d] : m_points)
        m_echo->AddMarker(t, d);
    m_echo->LoadPalette();
    if (zoomToExtents)
        m_echo->ZoomToExtents();
    m_echo->Redraw();
    m_readOuts[kFileName]->setText(m_file.name.isEmpty() ? QStringLiteral("N/A") : m_file.name);
    m_readOuts[kChannelName]->setText(QString::fromLatin1(ChannelName(m_channel)));
}

void CDialogDigitizer::UpdateToolbar()
{
    if (m_actions.empty() || !m_echo)
        return;
    for (auto& [id, action] : m_actions) {
        // Everything starts enabled and unchecked and is narrowed below. setChecked() does not
        // emit triggered(), so this cannot run a command by itself.
        action->setEnabled(true);
        action->setChecked(false);
    }
    const bool canOut = m_echo->CanZoomOut();
    for (int id : {kLeft, kRight, kHead, kTail, kZoomOut})
        m_actions[id]->setEnabled(canOut);
    m_actions[kZoomIn]->setEnabled(m_echo->CanZoomIn());
    m_actions[kUndo]->setEnabled(m_history.CanUndo());
    m_actions[kRedo]->setEnabled(m_history.CanRedo());
    m_actions[kApply]->setEnabled(m_mode != 0 && m_echo->HasData());
    // A click toggles the checkable button on its own. This ties it back to the mode, so it stays
    // down after a second click and comes up once Apply() has ended the mode.
    m_actions[kAddPoints]->setChecked(m_mode == 1);
}

std::unique_ptr<IUndoSnapshot> CDialogDigitizer::Snapshot() const
{
    // m_live refers to m_file, so the clone holds the file's present state. The callers allow for
    // null and then change no depths.
    return std::unique_ptr<IUndoSnapshot>(m_live.CloneSnapshot());
}

void CDialogDigitizer::Record(std::unique_ptr<IUndoSnapshot> before)
{
    // The history gets a plain pointer, and the snapshot is freed on return, so that pointer must
    // not be kept there. m_live is declared ahead of m_history in the class and so outlives it.
    m_history.RecordRawDataFile(CUndoRedo::NewStepId(), before.get(), &m_live);
}

void CDialogDigitizer::OnNotify(const NMECHOGRAM& n)
{
    switch (n.code) {
    case 1224: {
        QString text;
        if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg)
            app->cfg->FormatTimeMs(n.value1, text, true);
        else
            text = QString::number(n.value1, 'f', 3);
        m_readOuts[kTime]->setText(text);
        // Channels that are not depth channels leave the depth read-out alone; RunCommand() has
        // put it back to N/A on the channel change.
        if (digitizer::IsDepthChannel(m_channel))
            m_readOuts[kDepth]->setText(QString::asprintf("%.3f %s", n.value2, qUtf8Printable(m_unitText)));
        SendMarker(&n.value1);
        break;
    }
    case 1225:
        // Clicks count only in add mode and just collect points; m_file changes when Apply() runs.
        if (m_mode == 1) {
            m_points.emplace_back(n.value1, n.value2);
            m_echo->AddMarker(n.value1, n.value2);
            m_echo->RedrawOverlay();
            UpdateToolbar();
        }
        break;
    case 1228:
        UpdateToolbar();
        break;
    case 1229:
        m_readOuts[kTime]->setText(QStringLiteral("N/A"));
        m_readOuts[kDepth]->setText(QStringLiteral("N/A"));
        SendMarker(nullptr);
        break;
    default:
        break;
    }
}

void CDialogDigitizer::RunCommand(int id)
{
    switch (id) {
    case kAddPoints:
        if (CheckChannel())
            m_mode = 1;
        break;
    case kApply:
        Apply();
        break;
    case kRemoveSelection:
        RemoveSelection();
        break;
    case kRemoveAll:
        RemoveAll();
        break;
    case kDetect:
        Detect();
        break;
    case kUndo:
        UndoRedo(true);
        break;
    case kRedo:
        UndoRedo(false);
        break;
    case kHead: m_echo->ScrollToStart(); break;
    case kLeft: m_echo->ScrollLeft(); break;
    case kRight: m_echo->ScrollRight(); break;
    case kTail: m_echo->ScrollToEnd(); break;
    case kZoomIn: m_echo->ZoomInCentre(); break;
    case kZoomOut: m_echo->ZoomOutCentre(); break;
    case kZoomAll:
        LoadEchogram(true);
        break;
    case kToggleDepths:
        m_echo->showDepths = !m_echo->showDepths;
        m_echo->Redraw();
        break;
    case kFrequency:
        SelectChannel();
        // Reset here because LoadEchogram() sets only the file and channel names, and returns
        // before that when the file has no usable time.
        m_readOuts[kTime]->setText(QStringLiteral("N/A"));
        m_readOuts[kDepth]->setText(QStringLiteral("N/A"));
        m_readOuts[kChannelName]->setText(QStringLiteral("N/A"));
        LoadEchogram(false);
        break;
    case kSettings:
        if (chooseSettings()) {
            ApplySettings();
            m_echo->LoadPalette();
            m_echo->ResetDepthExtent();
            m_echo->Redraw();
        }
        break;
    case kPrint:
        Print();
        break;
    default:
        return;
    }
    UpdateToolbar();
}

void CDialogDigitizer::Apply()
{
    if (m_mode != 1)
        return;
    // Undo needs the state before the change, so it is taken ahead of ApplyPoints() and simply
    // dropped if that returns false.
    std::unique_ptr<IUndoSnapshot> before = Snapshot();
    if (before && digitizer::ApplyPoints(m_file, m_channel, m_points)) {
        Record(std::move(before));
        // Emptied before the reload, which would otherwise draw the applied points again as
        // markers.
        m_points.clear();
        m_echo->ClearMarkers();
        LoadEchogram(false);
    }
    // Reached in both cases: the add mode ends and the points are dropped whether or not they were
    // applied.
    m_mode = 0;
    m_points.clear();
    m_echo->ClearMarkers();
    m_echo->Redraw();
}

void CDialogDigitizer::RemoveAll()
{
    if (!CheckChannel())
        return;
    if (!ask(QStringLiteral("All you sure you want do remove all digitized depth data for the selected frequency ?")))
        return;
    CDigitizerWait wait;
    std::unique_ptr<IUndoSnapshot> before = Snapshot();
    if (!before)
        return;
    // The range 0.0 to 1e23 is wide enough to stand for the whole recording. The step is recorded
    // whatever the outcome, unlike in RemoveSelection().
    digitizer::RemoveDepths(m_file, m_channel, 0.0, 1e23);
    Record(std::move(before));
    LoadEchogram(true);
}

void CDialogDigitizer::RemoveSelection()
{
    if (!CheckChannel() || m_file.path.isEmpty())
        return;
    const QRectF box = m_echo->GetSelectionBox();
    if (box.width() <= 0.0 && box.height() <= 0.0)
        return;
    CDigitizerWait wait;
    std::unique_ptr<IUndoSnapshot> before = Snapshot();
    if (!before)
        return;
    // The depths of the shown frequency inside the box go; the other frequency stays.
    if (digitizer::RemoveDepthsInBox(m_file, m_channel, box.left(), box.right(), box.top(), box.bottom()) > 0)
        Record(std::move(before));
    // Done even when the box held no depths, so the old selection does not stay on the reloaded
    // picture.
    m_echo->ClearSelection(true);
    LoadEchogram(false);
}

void CDialogDigitizer::Detect()
{
    CBottomDetectionSettings settings; // smoothing on, 1.0 .. 5.0, threshold 40, channel 1
    if (!chooseDetection(settings))
        return;
    CDigitizerWait wait;
    std::unique_ptr<IUndoSnapshot> before = Snapshot();
    if (!before)
        return;
    CBottomDetection detector;
    // The channel goes in with the settings chosen in the dialog, and m_channel is not consulted,
    // so the choice can be a frequency other than the one shown.
    detector.Configure(settings);
    detector.SetVerticalUnit(m_verticalUnit);
    if (detector.Run(&m_file))
        Record(std::move(before));
    LoadEchogram(true);
}

void CDialogDigitizer::UndoRedo(bool undo)
{
    CDigitizerWait wait;
    // Undo and redo change m_file behind the echogram's back, so the picture and the position
    // index must be rebuilt. A result of false skips the reload and leaves the view alone.
    if (undo ? m_history.Undo() : m_history.Redo())
        LoadEchogram(false);
}

void CDialogDigitizer::Print()
{
    QPrinter printer;
    if (!choosePrinter(printer))
        return;
    // Set after the print dialog, so landscape holds whatever was chosen there, and before the
    // page rectangle is read, as turning the page swaps width and height.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Bathovista"));
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    m_echo->Print(&printer, 0, 0, page.width(), page.height());
}

void CDialogDigitizer::accept()
{
    if (!m_file.path.isEmpty()) {
        if (!digitizer::IsDepthChannel(m_channel)) {
            tell(kNotDepthChannel);
            QDialog::accept();
            return;
        }
        const QString target = ModifiedPath();
        if (!target.isEmpty()) {
            CDigitizerWait wait;
            QDir().mkpath(QFileInfo(target).absolutePath());
            // Puts the records in time order for the saved file, whatever order the edits left
            // them in.
            m_file.SortByTime();
            // Any result but 0 is a failure. Returning without QDialog::accept() keeps the window
            // open with its edits and undo history, so OK can be tried again.
            if (m_file.Save(&target) != 0) {
                tell(QStringLiteral("The edited depths could not be saved to [%1]: %2. The recording [%3] is left as it "
                                    "was; the edits stay in this window.")
                         .arg(QDir::toNativeSeparators(target), m_file.SaveError(), QDir::toNativeSeparators(m_file.path)));
                return;
            }
        }
    }
    QDialog::accept();
}
