/*
 * Writes a design profile into the cross sections picked in a list, replacing the points they had.
 * The constructor loads the last settings and fills the list, with a section pointer stored in
 * each item. On OK, accept saves the settings and then runs one of two generators:
 * GenerateTrapezoids checks the numbers and calls ApplyTrapezoid per section, while
 * GenerateFromTemplate copies the points of a template file. A generator that returns false has
 * shown a message, and the dialog stays open for another try.
 */
#include "processing/ui/DialogProfileAuto.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeVertex.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Sections.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/SurveyApp.h"

using namespace dlgtext;
using bvplatform::CProfile;

// The constructor reads and accept writes under this section name; a key renamed in one of them
// has to be renamed in the other, or the setting falls back to its default.
const char* const CDialogProfileAuto::kSection = "Preferences\\ProfileAuto";

// A null set of sections gives an empty list. The items keep plain pointers, so the sections must
// live as long as the dialog does.
CDialogProfileAuto::CDialogProfileAuto(CSections* sections, CSection* preselect, QWidget* parent)
    : QDialog(parent), m_sections(sections)
{
    setObjectName(QStringLiteral("CDialogProfileAuto"));
    setWindowTitle(QStringLiteral("Generate Section Profiles"));
    QString unit = QStringLiteral("Meter");
    // The returned text tells whether the configuration has a short name for the vertical unit,
    // and the name itself is taken from the second argument. Otherwise the default above stays.
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->cfg) {
        QString name;
        if (!app->cfg->GetUnitShortName(app->cfg->GetVerticalUnits(), name).isEmpty())
            unit = name;
    }

    auto* top = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral(
        "This tool can be used to generate elevation values for a cross section, which can be used to in exports "
        "or volume calculations."));
    help->setWordWrap(true);
    top->addWidget(help);

    m_modeSlope = Named(new QCheckBox(QStringLiteral("Generate profiles by using min/max/slope:")), IDC_MODE_SLOPE);
    top->addWidget(m_modeSlope);
    auto* slopeGrid = new QGridLayout;
    auto* shoreLabel = Named(new QLabel(QStringLiteral("Shore Level:")), 1189);
    m_shore = Named(new QLineEdit, IDC_SHORE);
    auto* shoreUnit = Named(new QLabel(unit), 1253);
    auto* bottomLabel = Named(new QLabel(QStringLiteral("Bottom Level:")), 1190);
    m_bottom = Named(new QLineEdit, IDC_BOTTOM);
    auto* bottomUnit = Named(new QLabel(unit), 1225);
    m_slopeStart = Named(new QCheckBox(QStringLiteral("Include slope at start of section")), IDC_SLOPE_START);
    m_slopeEnd = Named(new QCheckBox(QStringLiteral("Include slope at end of section")), IDC_SLOPE_END);
    auto* slopeLabel = Named(new QLabel(QStringLiteral("Slope ratio:")), 1191);
    m_slope = Named(new QLineEdit, IDC_SLOPE);
    auto* slopeUnit = Named(new QLabel(QStringLiteral("(0-100 %)")), 1381);
    auto* slopeHelp = new QLabel(QStringLiteral(
        "To calculate the slope ratio, divide the change in depth by the change in distance and multiply with 100."));
    slopeHelp->setWordWrap(true);
    slopeGrid->addWidget(shoreLabel, 0, 0);
    slopeGrid->addWidget(m_shore, 0, 1);
    slopeGrid->addWidget(shoreUnit, 0, 2);
    slopeGrid->addWidget(bottomLabel, 1, 0);
    slopeGrid->addWidget(m_bottom, 1, 1);
    slopeGrid->addWidget(bottomUnit, 1, 2);
    slopeGrid->addWidget(m_slopeStart, 2, 0, 1, 3);
    slopeGrid->addWidget(m_slopeEnd, 3, 0, 1, 3);
    slopeGrid->addWidget(slopeLabel, 4, 0);
    slopeGrid->addWidget(m_slope, 4, 1);
    slopeGrid->addWidget(slopeUnit, 4, 2);
    slopeGrid->addWidget(slopeHelp, 5, 0, 1, 3);
    slopeGrid->setContentsMargins(20, 0, 0, 0);
    top->addLayout(slopeGrid);
    // What UpdateControls switches together with the slope mode, captions and units included.
    m_slopeControls = {shoreLabel, m_shore, shoreUnit, bottomLabel, m_bottom, bottomUnit,
                       m_slopeStart, m_slopeEnd, slopeLabel, m_slope, slopeUnit, slopeHelp};

    m_modeTemplate = Named(new QCheckBox(QStringLiteral("Generate profiles by using a template file:")),
                           IDC_MODE_TEMPLATE);
    top->addWidget(m_modeTemplate);
    auto* templateRow = new QHBoxLayout;
    templateRow->setContentsMargins(20, 0, 0, 0);
    m_template = Named(new QLineEdit, IDC_TEMPLATE);
    // The path comes from the stored settings or from OnBrowse, not from typing.
    m_template->setReadOnly(true);
    m_browse = Named(new QPushButton(QStringLiteral("Browse...")), IDC_BROWSE);
    // Keeps Enter in the dialog from pressing this button.
    m_browse->setAutoDefault(false);
    templateRow->addWidget(m_template);
    templateRow->addWidget(m_browse);
    top->addLayout(templateRow);

    auto* group = new QGroupBox(QStringLiteral("Apply these settings to the following sections"));
    auto* groupLayout = new QVBoxLayout(group);
    m_list = Named(new QListWidget, IDC_LIST);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    groupLayout->addWidget(m_list);
    auto* selectRow = new QHBoxLayout;
    const auto selectButton = [&](const char* text, int id) {
        auto* b = Named(new QPushButton(QString::fromLatin1(text)), id);
        b->setAutoDefault(false);
        selectRow->addWidget(b);
        return b;
    };
    QPushButton* all = selectButton("Select All", IDC_SELECT_ALL);
    QPushButton* none = selectButton("Select None", IDC_SELECT_NONE);
    QPushButton* visible = selectButton("Select Visible", IDC_SELECT_VISIBLE);
    groupLayout->addLayout(selectRow);
    top->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddImageOkCancel(buttons, this);
    top->addLayout(buttons);

    // Levels and slope are kept as text, so they come back just as they were typed. On a first run
    // the template mode is on, the slope mode off, and both slopes are included.
    const QString section = QString::fromLatin1(kSection);
    m_shore->setText(CProfile::GetString(section, QStringLiteral("LevelMin"), QStringLiteral("0.00")));
    m_bottom->setText(CProfile::GetString(section, QStringLiteral("LevelMax"), QStringLiteral("0.00")));
    m_slope->setText(CProfile::GetString(section, QStringLiteral("Slope"), QStringLiteral("25.0")));
    m_template->setText(CProfile::GetString(section, QStringLiteral("Template"), QStringLiteral("N/A")));
    m_modeTemplate->setChecked(CProfile::GetInt(section, QStringLiteral("ModeTemplate"), 1) != 0);
    m_modeSlope->setChecked(CProfile::GetInt(section, QStringLiteral("ModeSlope"), 0) != 0);
    m_slopeStart->setChecked(CProfile::GetInt(section, QStringLiteral("UseSlope1"), 1) != 0);
    m_slopeEnd->setChecked(CProfile::GetInt(section, QStringLiteral("UseSlope2"), 1) != 0);

    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (m_sections)
        for (CSection* s : m_sections->Elements()) {
            auto* item = new QListWidgetItem(icon, s->name, m_list);
            // SelectedSections and OnSelectVisible read the pointer back from this role as void*
            // and cast it to CSection, so it must be stored as void* here.
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s)));
            if (s == preselect) {
                item->setSelected(true);
                m_list->setCurrentItem(item, QItemSelectionModel::Current);
            }
        }

    // The two mode boxes exclude each other by hand: switching one on clears the other. Switching
    // the checked one off leaves both off, and accept then takes the template path. As setChecked
    // does not emit clicked, the handlers do not set each other off.
    connect(m_modeSlope, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_modeTemplate->setChecked(false);
        UpdateControls();
    });
    connect(m_modeTemplate, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_modeSlope->setChecked(false);
        UpdateControls();
    });
    connect(m_slopeStart, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_slopeEnd, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_browse, &QPushButton::clicked, this, &CDialogProfileAuto::OnBrowse);
    connect(all, &QPushButton::clicked, this, &CDialogProfileAuto::OnSelectAll);
    connect(none, &QPushButton::clicked, this, &CDialogProfileAuto::OnSelectNone);
    connect(visible, &QPushButton::clicked, this, &CDialogProfileAuto::OnSelectVisible);
    UpdateControls();
}

// Follows the mode boxes alone, so it has to run after each change to them, as the constructor and
// the click handlers do.
void CDialogProfileAuto::UpdateControls()
{
    const bool slope = m_modeSlope->isChecked();
    for (QWidget* w : m_slopeControls)
        w->setEnabled(slope);
    const bool templ = m_modeTemplate->isChecked();
    m_template->setEnabled(templ);
    m_browse->setEnabled(templ);
}

void CDialogProfileAuto::OnSelectAll()
{
    m_list->selectAll();
}

void CDialogProfileAuto::OnSelectNone()
{
    m_list->clearSelection();
}

// Sets the state of each row in both directions, so hidden sections that were selected before lose
// their selection.
void CDialogProfileAuto::OnSelectVisible()
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const auto* s = static_cast<const CSection*>(item->data(Qt::UserRole).value<void*>());
        item->setSelected(s && s->visible);
    }
}

// A cancelled chooser returns no paths and leaves the present template as it is.
void CDialogProfileAuto::OnBrowse()
{
    SFileRequest request;
    request.defaultExtension = QStringLiteral("tpl");
    request.filter = QStringLiteral("Bathovista Channel Template (*.tpl)|*.tpl||");
    request.folder = GetTemplatesFolder();
    const QStringList paths = ChooseFiles(this, request);
    if (!paths.isEmpty())
        m_template->setText(paths.front());
}

// Collects in row order by walking the list, so the sections are processed in the order in which
// they are shown.
std::vector<CSection*> CDialogProfileAuto::SelectedSections() const
{
    std::vector<CSection*> selected;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            selected.push_back(static_cast<CSection*>(m_list->item(i)->data(Qt::UserRole).value<void*>()));
    return selected;
}

// Builds up to four points of distance and level. With shore 2, bottom 10, ratio 25 and both
// slopes, a section 100 long gets (0, 2), (32, 10), (68, 10) and (100, 2).
void CDialogProfileAuto::ApplyTrapezoid(CSection& section, const Trapezoid& t)
{
    const double length = section.GetLength();
    // The ratio is a percentage, level change over distance, so the run is the level difference
    // times 100 / ratio: 8 at 25 % gives 32. The absolute value lets the bottom be entered above
    // or below the shore.
    const double run = 100.0 / t.ratio * std::fabs(t.shore - t.bottom);
    // The old points go before the length test, so a section that fails it ends with an empty
    // profile and not with its former one.
    section.RemoveAllProfilePoints();
    // A ratio of 0 gives an infinite run or NaN, both caught by isfinite. Room for two runs is
    // asked for even with one slope switched off; a length of exactly two runs, such as 64 for a
    // run of 32, is refused as well, since the flat bottom would shrink to a point.
    if (!std::isfinite(run) || !(length > 2.0 * run))
        return;
    if (t.startSlope) {
        section.AddProfilePoint(0.0, t.shore);
        section.AddProfilePoint(run, t.bottom);
    } else {
        section.AddProfilePoint(0.0, t.bottom);
    }
    // Measured back from the far end, so the slope ends exactly at the section length. Points must
    // be added in order of distance, which the length test above secures.
    if (t.endSlope) {
        section.AddProfilePoint(length - run, t.bottom);
        section.AddProfilePoint(length, t.shore);
    } else {
        section.AddProfilePoint(length, t.bottom);
    }
}

// Makes its checks before the first section is touched, so a false result means that no profile
// has changed.
bool CDialogProfileAuto::GenerateTrapezoids()
{
    Trapezoid t;
    t.shore = ReadDouble(m_shore->text());
    t.bottom = ReadDouble(m_bottom->text());
    t.ratio = ReadDouble(m_slope->text());
    t.startSlope = m_slopeStart->isChecked();
    t.endSlope = m_slopeEnd->isChecked();
    const std::vector<CSection*> selected = SelectedSections();
    if (selected.empty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Please select at least one cross section to process"));
        return false;
    }
    // Ratio and levels are checked when at least one slope is wanted; a flat profile may have
    // equal levels.
    if (t.startSlope || t.endSlope) {
        // Written as a negation so that NaN is refused too; 100 itself is accepted.
        if (!(t.ratio > 0.0) || t.ratio > 100.0) {
            QMessageBox::warning(this, windowTitle(), QStringLiteral("Please select a valid slope ratio (0..100%)"));
            return false;
        }
        // Equal levels give a run of 0, which would put the shore and bottom points of a slope at
        // the same distance.
        if (std::fabs(t.shore - t.bottom) == 0.0) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Please enter different values for bottom and shore elevation when "
                                                "using slopes"));
            return false;
        }
    }
    for (CSection* s : selected)
        ApplyTrapezoid(*s, t);
    return true;
}

// Loads the file into a temporary section and copies its points to the selected ones. The file is
// read before a section is emptied, so a failed load leaves the profiles alone. With nothing
// selected the loop does nothing and the result is still true.
bool CDialogProfileAuto::GenerateFromTemplate()
{
    CSection templ;
    if (templ.LoadProfile(m_template->text()) != 0) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The template %1 could not be read.").arg(m_template->text()));
        return false;
    }
    for (CSection* s : SelectedSections()) {
        s->RemoveAllProfilePoints();
        // GetNextProfilePoint takes no argument and relies on the position GetFirstProfilePoint
        // set, so the walk starts afresh for each target and must not be nested on the same
        // template.
        for (CShapeVertex* p = templ.GetFirstProfilePoint(); p; p = templ.GetNextProfilePoint())
            s->AddProfilePoint(p->x, p->y);
        // Fitted per section after the last point is in, because the sections differ in length
        // while the template has one length of its own.
        s->FitProfileToLength();
    }
    return true;
}

// The settings are stored before the generator runs, so they are kept even when it refuses the
// input or the user then cancels.
void CDialogProfileAuto::accept()
{
    const QString section = QString::fromLatin1(kSection);
    CProfile::WriteString(section, QStringLiteral("LevelMin"), m_shore->text());
    CProfile::WriteString(section, QStringLiteral("LevelMax"), m_bottom->text());
    CProfile::WriteString(section, QStringLiteral("Slope"), m_slope->text());
    CProfile::WriteString(section, QStringLiteral("Template"), m_template->text());
    CProfile::WriteInt(section, QStringLiteral("ModeTemplate"), m_modeTemplate->isChecked() ? 1 : 0);
    CProfile::WriteInt(section, QStringLiteral("ModeSlope"), m_modeSlope->isChecked() ? 1 : 0);
    CProfile::WriteInt(section, QStringLiteral("UseSlope1"), m_slopeStart->isChecked() ? 1 : 0);
    CProfile::WriteInt(section, QStringLiteral("UseSlope2"), m_slopeEnd->isChecked() ? 1 : 0);
    // The slope box alone picks the generator. The base class is called on success and closes the
    // dialog with the accepted result.
    if (m_modeSlope->isChecked() ? GenerateTrapezoids() : GenerateFromTemplate())
        QDialog::accept();
}
