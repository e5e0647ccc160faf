/*
 * Shows the depths and the tide of the active mobile live, as four large read-outs and a graph of
 * the sampled depths. Nothing pushes data in: two timers of 50 ms each poll the active data found
 * through Mobiles(). OnGraphTimer() adds one sample to m_history and draws the whole history
 * again, while OnReadoutTimer() formats the same live state into texts. Without active data both
 * return at once, and the last picture and texts stay.
 */
#include "echogram/ui/DialogEchoSounder.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "acquisition/GlobalData.h"
#include "acquisition/Mobiles.h"
#include "echogram/ui/MFCGraph.h"
#include "foundation/ui/WindowHelpers.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

const QString kPlacementSection = QStringLiteral("EchoSounder");
constexpr int kGraphWidth = 640;
constexpr int kGraphHeight = 260;

} // namespace

CDialogEchoSounder::CDialogEchoSounder(QWidget* parent, CMobiles* mobiles) : QDialog(parent), m_mobiles(mobiles)
{
    setObjectName(QStringLiteral("CDialogEchoSounder"));
    setWindowTitle(QStringLiteral("Echosounder Display"));
    // The window deletes itself on close, so it must be created with new, and a plain pointer to
    // it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    QFont font(QStringLiteral("Arial"), 48, QFont::Bold);
    auto* readouts = new QGridLayout;
    // The order must match the texts OnReadoutTimer() gets, as text i goes to box i. Box 2, the
    // tide, lands in row 2 / 2 = 1, column 2 % 2 = 0.
    const struct {
        int id;
        const char* caption;
    } boxes[4] = {{1338, "Depth (Low)"}, {1079, "Depth (High)"}, {1077, "Tide"}, {1078, "Depth (Corrected)"}};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QGroupBox(QLatin1String(boxes[i].caption), this);
        auto* edit = new QLineEdit(QStringLiteral("0.00"), box);
        edit->setObjectName(QString::number(boxes[i].id));
        edit->setFont(font);
        edit->setAlignment(Qt::AlignCenter);
        // Shown, not typed: the 4 characters of the read-out's width limit what a user could
        // type, never a value shown (a negative corrected depth takes 5).
        edit->setReadOnly(true);
        edit->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("-00.00")) + 16);
        auto* l = new QVBoxLayout(box);
        l->addWidget(edit);
        readouts->addWidget(box, i / 2, i % 2);
        m_readouts[static_cast<size_t>(i)] = edit;
    }

    auto* placeholder = new QFrame(this);
    placeholder->setObjectName(QStringLiteral("1094"));
    placeholder->setFixedSize(kGraphWidth, kGraphHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(readouts);
    layout->addWidget(placeholder, 0, Qt::AlignHCenter);

    m_graph = new CMFCGraph;
    m_graph->Create(QRect(0, 0, kGraphWidth, kGraphHeight), placeholder, 0);
    m_graph->title = QStringLiteral("Echosounder Display");
    m_graph->SetRangeX(0, CEchoSounderHistory::kSize);
    m_graph->SetRangeY(0, 4);
    m_graph->xDivisions = 0;
    m_graph->yDivisions = 10;
    m_graph->lineWidth = 2.0;
    m_graph->xMargin = 0;
    m_graph->yMargin = 0;
    m_graph->yReversed = true;
    m_graph->xReversed = false;
    m_graph->zoomX = m_graph->zoomY = false;
    m_graph->selection = false;
    m_graph->tracking = false;

    adjustSize();
    // Comes after adjustSize(), which would otherwise override a restored size.
    RestoreWindowPlacement(this, kPlacementSection, false);

    connect(&m_graphTimer, &QTimer::timeout, this, &CDialogEchoSounder::OnGraphTimer);
    connect(&m_readoutTimer, &QTimer::timeout, this, &CDialogEchoSounder::OnReadoutTimer);
    // Started last, when the graph and the read-outs the handlers use exist.
    m_graphTimer.start(50);
    m_readoutTimer.start(50);
}

CDialogEchoSounder::~CDialogEchoSounder()
{
    // The window goes (closed, or with its owner): its place is kept for the next one.
    StopTimers();
    SaveWindowPlacement(this, kPlacementSection);
}

void CDialogEchoSounder::StopTimers()
{
    m_graphTimer.stop();
    m_readoutTimer.stop();
}

// Mobiles given to the constructor win. Otherwise the application is asked on each call, so a set
// it creates or replaces later is found; null when there is none.
CMobiles* CDialogEchoSounder::Mobiles() const
{
    if (m_mobiles)
        return m_mobiles;
    CSurveyApp* app = CSurveyApp::GetApp();
    return app ? app->mobiles.get() : nullptr;
}

void CDialogEchoSounder::OnGraphTimer()
{
    CMobiles* mobiles = Mobiles();
    const CGlobalData* live = mobiles ? mobiles->GetActiveData() : nullptr;
    if (!live)
        return;
    // A depth not marked fresh goes in as 0. With low 12.3 fresh and high stale the sample is 12.3
    // and 0.0, and only the low depth gets a point for it.
    const double low = live->fresh[FRESH_DEPTH_LO] ? live->depthLo : 0.0;
    const double high = live->fresh[FRESH_DEPTH_HI] ? live->depthHi : 0.0;
    m_history.Add(low, high);
    m_graph->RemoveAll();
    for (int i = 0; i < CEchoSounderHistory::kSize; ++i) {
        const double l = m_history.Low()[static_cast<size_t>(i)];
        const double h = m_history.High()[static_cast<size_t>(i)];
        if (l > 0.0)
            m_graph->AddPoint(i, l);
        if (h > 0.0)
            m_graph->AddPoint3(i, h);
    }
    // Taken from the history on each tick, so this replaces the 0 to 4 set at the start.
    m_graph->SetRangeY(0.0, m_history.RangeMaximum());
    m_graph->Redraw();
}

void CDialogEchoSounder::OnReadoutTimer()
{
    CMobiles* mobiles = Mobiles();
    const CGlobalData* live = mobiles ? mobiles->GetActiveData() : nullptr;
    if (!live)
        return;
    const std::array<QString, 4> texts = CEchoSounderReadout::FromLiveState(*live).Texts();
    // Unchanged texts are skipped, which spares the edits a needless update up to 20 times a
    // second.
    for (size_t i = 0; i < 4; ++i)
        if (m_readouts[i]->text() != texts[i])
            m_readouts[i]->setText(texts[i]);
}
