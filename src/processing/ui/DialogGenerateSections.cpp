/*
 * Collects a direction, an interval, boundaries and a naming scheme, and hands them to
 * CSectionGenerator, which puts the new lines into the section list. The constructor builds the
 * controls with built-in defaults and then overlays the values remembered from an earlier run.
 * accept() stores the current values first, resolves the boundary names to areas and then runs the
 * generator. The boundary selection lives in the shared application options behind their lock,
 * while the four text fields go to the profile. A failed generation leaves the dialog open with
 * its input intact.
 */
#include "processing/ui/DialogGenerateSections.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/GlobalOptions.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "processing/SectionGenerator.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

// This text doubles as the state "nothing selected": the field is compared with it before its
// content is used as names, so the placeholder reaches neither the options nor the name lookup.
const char* const CDialogGenerateSections::kNoBoundaries = "<Click 'Select...' to select one or more boundaries>";
const char* const CDialogGenerateSections::kSection = "Preferences\\GenerateSections";

// A list passed in wins over the application's. With neither, m_sections is null, both section
// combos stay empty and accept() passes the null on to the generator.
CDialogGenerateSections::CDialogGenerateSections(CSurveyApp* app, QWidget* parent, CSections* sections)
    : QDialog(parent), m_app(app), m_sections(sections ? sections : (app ? app->sections.get() : nullptr))
{
    setObjectName(QStringLiteral("CDialogGenerateSections"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Generate Cross Sections"));
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("Use this tool to generate regularly spaced parallel 'Cross Sections'.\nTo "
                                           "determine the correct line direction, you could use the distance measuring tool."));
    help->setWordWrap(true);
    layout->addWidget(help);
    auto* grid = new QGridLayout;
    // The literals here are the first-run defaults: the profile reads at the end of the
    // constructor pass the current text as the fallback value, so those reads must come after the
    // controls are created.
    m_direction = new QLineEdit(QStringLiteral("90.0"));
    m_interval = new QLineEdit(QStringLiteral("10.0"));
    m_unit = new QLabel(QStringLiteral("meters"));
    m_boundaries = new QLineEdit(QString::fromLatin1(kNoBoundaries));
    m_boundaries->setReadOnly(true);
    m_boundaries->setMinimumWidth(300);
    m_prefix = new QLineEdit(QStringLiteral("SECTION"));
    m_start = new QLineEdit(QStringLiteral("1"));
    m_sameAs = new QComboBox;
    m_perpendicular = new QComboBox;
    auto* select = new QPushButton(QStringLiteral("&Select..."));
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Line Direction:")), row, 0);
    grid->addWidget(named(m_direction, IDC_DIRECTION), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Set same as section:")), row, 0);
    grid->addWidget(named(m_sameAs, IDC_SAME_AS), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Set perpendicular to:")), row, 0);
    grid->addWidget(named(m_perpendicular, IDC_PERPENDICULAR), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line Interval:")), row, 0);
    grid->addWidget(named(m_interval, IDC_INTERVAL), row, 1);
    grid->addWidget(named(m_unit, IDC_UNIT), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Select Boundaries:")), row, 0);
    grid->addWidget(named(m_boundaries, IDC_BOUNDARIES), row, 1);
    grid->addWidget(named(select, IDC_SELECT), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Section Name Prefix:")), row, 0);
    grid->addWidget(named(m_prefix, IDC_PREFIX), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Section Name Start:")), row, 0);
    grid->addWidget(named(m_start, IDC_START), row++, 1);
    layout->addLayout(grid);
    layout->addWidget(named(NewProcessingHelpLink(QStringLiteral("Click here for detailed documentation on generating "
                                                                 "cross sections."),
                                                  QStringLiteral("cross-sections"), this),
                            IDC_LINK));
    AddOkCancelBox(layout, this);
    connect(select, &QPushButton::clicked, this, [this] { OnSelectBoundaries(); });

    // The label alone follows the configured horizontal unit; the interval is passed on as typed,
    // with no conversion in this dialog.
    if (m_app && m_app->cfg) {
        QString unit;
        m_unit->setText(m_app->cfg->GetUnitShortName(m_app->cfg->GetHorizontalUnits(), unit));
    }
    // Both combos are shortcuts that fill in the direction field. Their items hold raw CSection
    // pointers, so the sections must not be deleted while the dialog is open.
    for (QComboBox* combo : {m_sameAs, m_perpendicular}) {
        combo->setPlaceholderText(QStringLiteral("<Select Existing Section>"));
        if (m_sections)
            for (CSection* s : m_sections->Elements())
                combo->addItem(s->name, QVariant::fromValue(static_cast<void*>(s)));
        // Qt selects the first item added to an empty combo; -1 undoes that, so the placeholder
        // shows and no section looks chosen.
        combo->setCurrentIndex(-1);
    }
    // activated fires on a choice by the user, not on setCurrentIndex, so setting up the combo
    // leaves the direction alone. An item without data yields a null pointer and changes nothing.
    connect(m_sameAs, &QComboBox::activated, this, [this](int index) {
        if (auto* s = static_cast<CSection*>(m_sameAs->itemData(index).value<void*>()))
            m_direction->setText(QString::asprintf("%.2lf", s->GetAzimuth()));
    });
    // A section with an azimuth of 45 puts 135.00 into the direction field.
    connect(m_perpendicular, &QComboBox::activated, this, [this](int index) {
        if (auto* s = static_cast<CSection*>(m_perpendicular->itemData(index).value<void*>()))
            m_direction->setText(QString::asprintf("%.2lf", s->GetAzimuth() + 90.0));
    });

    QString text;
    CAreas* areas = ProjectLists().areas;
    if (m_app && m_app->options && areas) {
        // The remembered text is copied under the lock and searched after it is released. Names
        // whose area no longer exists are dropped: with A present and B deleted, "A; B;;" becomes
        // "A;".
        m_app->options->Lock();
        const QString kept = m_app->options->selectedBoundaries;
        m_app->options->Unlock();
        for (const QString& piece : kept.split(QLatin1Char(';')))
            if (!piece.trimmed().isEmpty() && areas->FindByName(piece.trimmed()))
                text += piece.trimmed() + QLatin1Char(';');
    }
    m_boundaries->setText(text.isEmpty() ? QString::fromLatin1(kNoBoundaries) : text);
    const QString section = QString::fromLatin1(kSection);
    m_interval->setText(bvplatform::CProfile::GetString(section, QStringLiteral("LineSpacing"), m_interval->text()));
    m_direction->setText(bvplatform::CProfile::GetString(section, QStringLiteral("LineDirection"), m_direction->text()));
    m_prefix->setText(bvplatform::CProfile::GetString(section, QStringLiteral("NamePrefix"), m_prefix->text()));
    m_start->setText(bvplatform::CProfile::GetString(section, QStringLiteral("NameStart"), m_start->text()));
}

// The placeholder becomes an empty string on the way into the picker and comes back when nothing
// was picked. Cancelling leaves the field as it was.
void CDialogGenerateSections::OnSelectBoundaries()
{
    CDialogSelectBoundaries dialog(ProjectLists().areas, this);
    dialog.names = m_boundaries->text() == QLatin1String(kNoBoundaries) ? QString() : m_boundaries->text();
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_boundaries->setText(dialog.names.isEmpty() ? QString::fromLatin1(kNoBoundaries) : dialog.names);
}

void CDialogGenerateSections::accept()
{
    const QString boundaries = m_boundaries->text() == QLatin1String(kNoBoundaries) ? QString() : m_boundaries->text();
    if (m_app && m_app->options) {
        m_app->options->Lock();
        m_app->options->selectedBoundaries = boundaries;
        m_app->options->Unlock();
    }
    const QString section = QString::fromLatin1(kSection);
    // Saved as typed and before the generator runs, so the entries are remembered even when the
    // generation is refused.
    bvplatform::CProfile::WriteString(section, QStringLiteral("LineSpacing"), m_interval->text());
    bvplatform::CProfile::WriteString(section, QStringLiteral("LineDirection"), m_direction->text());
    bvplatform::CProfile::WriteString(section, QStringLiteral("NamePrefix"), m_prefix->text());
    bvplatform::CProfile::WriteString(section, QStringLiteral("NameStart"), m_start->text());

    // Names without a matching area are skipped, and without an area list the vector stays empty.
    // The generator is called all the same, and its result code decides what the user is told.
    std::vector<const CArea*> selected;
    if (CAreas* areas = ProjectLists().areas)
        for (const QString& piece : boundaries.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (const CArea* area = areas->FindByName(piece))
                selected.push_back(area);
    bool ok = false;
    double interval = m_interval->text().trimmed().toDouble(&ok);
    if (!ok)
        interval = 0.0;
    const double direction = m_direction->text().trimmed().toDouble();
    const long start = m_start->text().trimmed().toLong();
    const int result = CSectionGenerator::Generate(selected, direction, interval, m_prefix->text(), start, m_sections);
    if (result != CSectionGenerator::kOk) {
        QMessageBox::warning(this, windowTitle(), CSectionGenerator::Message(result));
        return;
    }
    QDialog::accept();
}
