/*
 * Shows one cross section and lets the user change it in place. The buttons alter the live section
 * or the list's mode at once, and Refresh then rereads the section into the fields and the graph.
 * The constructor clones the list, or a section outside it, before anything can change, and reject
 * copies end points, profiles and mode back from what was kept. The name is written only in
 * accept. Stepping through the list replaces m_section and goes through the same Refresh, followed
 * by UpdateNavigation.
 */
#include "processing/ui/DialogEditSection.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeVertex.h"
#include "echogram/ui/MFCGraph.h"
#include "geodesy/Cfg.h"
#include "processing/ui/DialogEditProfile.h"
#include "processing/ui/DialogProfileAuto.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Sections.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;

namespace {

// Compares vertices by index and profiles by walking both in step. The coordinates must be exactly
// equal, which suits a section and its own clone but not values that were computed anew.
bool SameShape(CSection& live, CSection& copy)
{
    // The loops rely on equal counts: the same index then serves both sections, and the profile
    // walk, which stops at the shorter list, cannot overlook extra points.
    if (live.GetVertexCount() != copy.GetVertexCount() || live.GetProfileCount() != copy.GetProfileCount())
        return false;
    for (int i = 0; i < live.GetVertexCount(); ++i)
        if (live.GetVertex(i)->x != copy.GetVertex(i)->x || live.GetVertex(i)->y != copy.GetVertex(i)->y)
            return false;
    CShapeVertex* a = live.GetFirstProfilePoint();
    // GetNextProfilePoint takes no argument, so each section keeps the position of its own walk;
    // live and copy must therefore be two separate objects.
    for (CShapeVertex* b = copy.GetFirstProfilePoint(); a && b; a = live.GetNextProfilePoint(), b = copy.GetNextProfilePoint())
        if (a->x != b->x || a->y != b->y)
            return false;
    return true;
}

// Gives the section back the end points and profile of the copy (when they differ).
void RestoreSectionShape(CSection& live, CSection& copy)
{
    // A section that still matches its copy is left alone, so Cancel rebuilds only what was
    // changed.
    if (SameShape(live, copy))
        return;
    // The old vertices have to go first, or those of the copy would be added to them; the same
    // holds for the profile points below.
    live.RemoveAllVertices();
    for (CShapeVertex* v = copy.GetFirstVertex(); v; v = copy.GetNextVertex())
        live.AddVertex(v->x, v->y);
    live.RemoveAllProfilePoints();
    for (CShapeVertex* p = copy.GetFirstProfilePoint(); p; p = copy.GetNextProfilePoint())
        live.AddProfilePoint(p->x, p->y);
}

// Takes x as distance and y as level, in the order the section stores its points; a section
// without a profile gives an empty vector.
std::vector<CProfilePoint> ProfileOf(CSection& section)
{
    std::vector<CProfilePoint> points;
    for (CShapeVertex* p = section.GetFirstProfilePoint(); p; p = section.GetNextProfilePoint())
        points.push_back({p->x, p->y});
    return points;
}

} // namespace

CDialogEditSection::CDialogEditSection(CSection* section, CSections* sections, QWidget* parent)
    : QDialog(parent), m_section(section), m_sections(sections)
{
    setObjectName(QStringLiteral("CDialogEditSection"));
    setWindowTitle(QStringLiteral("Edit Cross Section"));
    // Taken before any button can change the list. The whole list is cloned because Previous and
    // Next lead to its other sections, which can then be edited too.
    if (m_sections) {
        m_modeAtOpening = m_sections->mode;
        m_backup.reset(m_sections->Clone());
    }
    // A section outside the list has no counterpart in m_backup and gets a clone of its own; for a
    // section in the list m_sectionBackup stays null.
    if (m_section && !(m_sections && m_sections->Contains(m_section)))
        m_sectionBackup.reset(m_section->Clone());

    // Stays "Meter" without an application object, without cfg or when the unit's short name is
    // empty.
    QString unit = QStringLiteral("Meter");
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg) {
        QString name;
        // A section's length lies on the map plane.
        if (!app->cfg->GetUnitShortName(app->cfg->GetHorizontalUnits(), name).isEmpty())
            unit = name;
    }

    auto* top = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    const auto readOnly = [&](const char* label, int id, int row, int column) {
        fields->addWidget(new QLabel(QString::fromLatin1(label)), row, column);
        auto* edit = Named(new QLineEdit, id);
        edit->setReadOnly(true);
        fields->addWidget(edit, row, column + 1);
        return edit;
    };
    fields->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    m_name = Named(new QLineEdit, IDC_NAME);
    fields->addWidget(m_name, 0, 1, 1, 4);
    readOnly("Length:", IDC_LENGTH, 1, 0);
    fields->addWidget(Named(new QLabel(unit), IDC_LENGTH_UNIT), 1, 2);
    readOnly("Azimuth:", IDC_AZIMUTH, 2, 0);
    fields->addWidget(Named(new QLabel(QStringLiteral("degrees")), 1225), 2, 2);
    readOnly("Start X:", IDC_START_X, 3, 0);
    readOnly("Start Y:", IDC_START_Y, 3, 3);
    readOnly("End X:", IDC_END_X, 4, 0);
    readOnly("End Y:", IDC_END_Y, 4, 3);
    top->addLayout(fields);

    auto* profile = new QGroupBox(QStringLiteral("Profile"));
    auto* profileLayout = new QVBoxLayout(profile);
    // Without a section m_graph stays null; Refresh returns before drawing in that case, and the
    // empty box keeps the graph's size.
    if (m_section) {
        m_graph = new CMFCGraph;
        m_graph->Create(QRect(0, 0, 520, 240), profile, IDC_GRAPH);
        m_graph->setObjectName(QString::number(IDC_GRAPH));
        m_graph->setFixedSize(520, 240);
        m_graph->title = QStringLiteral("Cross Section");
        m_graph->xDivisions = 10.0;
        m_graph->yDivisions = 4.0;
        m_graph->lineWidth = 2.0;
        profileLayout->addWidget(m_graph);
    } else {
        profile->setMinimumSize(520, 240);
    }
    top->addWidget(profile);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* text, int id) {
        auto* b = Named(new QPushButton(QString::fromLatin1(text)), id);
        // Keeps Enter in the name field from triggering one of these buttons, as QDialog does with
        // auto-default ones.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* edit = button("&Edit...", IDC_EDIT);
    QPushButton* autoButton = button("Auto...", IDC_AUTO);
    QPushButton* swap = button("&Swap", IDC_SWAP);
    m_mode = button("Depth", IDC_MODE);
    // Leaves room for the longer caption, so the row does not shift when Refresh changes between
    // the two.
    m_mode->setMinimumWidth(m_mode->fontMetrics().horizontalAdvance(QStringLiteral("Elevation")) + 24);
    m_previous = button("Previous", IDC_PREVIOUS);
    m_next = button("Next", IDC_NEXT);
    buttons->addStretch();
    AddImageOkCancel(buttons, this);
    top->addLayout(buttons);
    for (QPushButton* b : {edit, autoButton, swap, m_mode})
        b->setEnabled(m_section != nullptr);

    connect(edit, &QPushButton::clicked, this, &CDialogEditSection::OnEdit);
    connect(autoButton, &QPushButton::clicked, this, &CDialogEditSection::OnAuto);
    connect(swap, &QPushButton::clicked, this, &CDialogEditSection::OnSwap);
    connect(m_mode, &QPushButton::clicked, this, &CDialogEditSection::OnMode);
    connect(m_previous, &QPushButton::clicked, this, &CDialogEditSection::OnPrevious);
    connect(m_next, &QPushButton::clicked, this, &CDialogEditSection::OnNext);

    // These use the widgets created above, so they must come last.
    Refresh();
    UpdateNavigation();
}

// Defined here because the unique_ptr members need the full CSections and CSection types to delete
// their clones, and the header only declares them.
CDialogEditSection::~CDialogEditSection() = default;

// Looks for the id among the line edits, then the labels, then the buttons, and gives an empty
// string when none of them has it.
QString CDialogEditSection::Text(int id) const
{
    if (const auto* edit = Find<QLineEdit>(this, id))
        return edit->text();
    if (const auto* label = Find<QLabel>(this, id))
        return label->text();
    if (const auto* b = Find<QPushButton>(this, id))
        return b->text();
    return {};
}

void CDialogEditSection::Refresh()
{
    // The caption is set before the null check, so it is right even without a section.
    const bool elevation = m_sections && m_sections->mode != 0;
    m_mode->setText(elevation ? QStringLiteral("Elevation") : QStringLiteral("Depth"));
    if (!m_section)
        return;
    m_name->setText(m_section->name);
    const auto set = [this](int id, const QString& text) { Find<QLineEdit>(this, id)->setText(text); };
    set(IDC_LENGTH, Format("%.3lf", m_section->GetLength()));
    set(IDC_AZIMUTH, Format("%.2lf", m_section->GetAzimuth()));
    // A null vertex leaves its two fields blank instead of showing 0.000.
    const CShapeVertex* a = m_section->GetVertex(0);
    const CShapeVertex* b = m_section->GetVertex(1);
    set(IDC_START_X, a ? Format("%.3lf", a->x) : QString());
    set(IDC_START_Y, a ? Format("%.3lf", a->y) : QString());
    set(IDC_END_X, b ? Format("%.3lf", b->x) : QString());
    set(IDC_END_Y, b ? Format("%.3lf", b->y) : QString());
    DrawSectionProfile(m_graph, ProfileOf(*m_section), m_section->GetLength(), elevation);
}

// Compares pointers, not names, and gives -1 without a list, without a section or for a section
// outside the list. It searches afresh on each call, so no index has to be kept in step with the
// list.
int CDialogEditSection::Position() const
{
    if (!m_sections || !m_section)
        return -1;
    const auto& all = m_sections->Elements();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == m_section)
            return static_cast<int>(i);
    return -1;
}

void CDialogEditSection::UpdateNavigation()
{
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    const int position = Position();
    // At -1 both buttons are hidden. With three sections, position 0 enables only Next, 1 enables
    // both and 2 only Previous, as 2 < 3 - 1 fails.
    m_previous->setVisible(position >= 0);
    m_next->setVisible(position >= 0);
    if (position < 0)
        return;
    m_previous->setEnabled(position > 0);
    m_next->setEnabled(position < m_sections->GetCount() - 1);
}

// Expects a list and a valid index; OnNext and OnPrevious make sure of both before calling.
void CDialogEditSection::Show(int position)
{
    m_section = m_sections->GetAt(position);
    Refresh();
    UpdateNavigation();
}

void CDialogEditSection::OnNext()
{
    const int position = Position();
    if (position >= 0 && position < m_sections->GetCount() - 1)
        Show(position + 1);
}

void CDialogEditSection::OnPrevious()
{
    const int position = Position();
    if (position > 0)
        Show(position - 1);
}

void CDialogEditSection::OnEdit()
{
    if (!m_section)
        return;
    CDialogEditProfile dialog(m_section, m_sections, this);
    dialog.exec();
    Refresh();   // a new profile, or the display switch changed there
}

void CDialogEditSection::OnAuto()
{
    if (!m_section)
        return;
    CDialogProfileAuto dialog(m_sections, m_section, this);
    if (dialog.exec() == QDialog::Accepted)
        Refresh();
}

void CDialogEditSection::OnSwap()
{
    if (!m_section)
        return;
    // Acts on the live section at once; reject rebuilds the old shape from the clone.
    m_section->Reverse();
    Refresh();
}

void CDialogEditSection::OnMode()
{
    // Any nonzero mode counts as elevation and goes back to 0. Without a list there is nothing to
    // switch and the display stays at depth.
    if (m_sections)
        m_sections->mode = m_sections->mode ? 0 : 1;
    Refresh();
}

void CDialogEditSection::accept()
{
    // Shape and mode are already in the live objects, so the name is all that is left to write.
    if (m_section)
        m_section->name = m_name->text();
    QDialog::accept();
}

void CDialogEditSection::reject()
{
    if (m_sections) {
        m_sections->mode = m_modeAtOpening;
        // Sections are paired by index, which needs lists of equal length; if the counts differ,
        // the loop is skipped.
        if (m_backup && m_backup->GetCount() == m_sections->GetCount())
            for (int i = 0; i < m_sections->GetCount(); ++i)
                RestoreSectionShape(*m_sections->GetAt(i), *m_backup->GetAt(i));
    }
    // Set only for a section outside the list, which the loop above does not reach.
    if (m_sectionBackup && m_section)
        RestoreSectionShape(*m_section, *m_sectionBackup);
    QDialog::reject();
}
