/*
 * Turns polylines on ticked layers of a DXF drawing into numbered cross sections in the target
 * list. Loading fills three things that belong together: the drawing's shapes, the layer map and
 * the tree of layer names. On OK, accept() converts the ticked layers into a local list first,
 * then settles the numbering, and only after that adds copies to the target list. An exit before
 * that last loop therefore leaves the project's sections untouched and the dialog open.
 */
#include "processing/ui/DialogSectionsCad.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "canvas/Shapes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "map/Layer.h"
#include "map/readers/FileDxf.h"
#include "processing/SectionGenerator.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

void SectionsCadLog(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

} // namespace

// Stays in the file box until LoadDrawing() replaces it. accept() does not test for it: without a
// drawing the tree is empty, so OK ends at the request to select at least one layer.
const char* const CDialogSectionsCad::kNoFile = "<click 'Browse...' to select an input file>";

// An explicitly passed list wins over the application's. With neither a list nor an application,
// m_sections is null and accept() stops before numbering.
CDialogSectionsCad::CDialogSectionsCad(CSurveyApp* app, QWidget* parent, CSections* sections)
    : QDialog(parent), m_app(app), m_sections(sections ? sections : (app ? app->sections.get() : nullptr)),
      m_drawing(std::make_unique<CLayer>())
{
    setObjectName(QStringLiteral("CDialogSectionsCad"));
    setWindowTitle(QStringLiteral("Generate Sections from AutoCAD DXF"));
    // Gives a widget its decimal control id as object name, so the file box becomes "1077", and
    // returns it so that the call can sit inside addWidget().
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("Instead of drawing 'Cross Sections' by hand or generate parallel lines, this "
                                           "tool allows\nyou to convert (selected) features from an AutoCAD DXF file "
                                           "to 'Cross Sections'."));
    help->setWordWrap(true);
    layout->addWidget(help);
    auto* grid = new QGridLayout;
    m_file = new QLineEdit(QString::fromLatin1(kNoFile));
    m_file->setReadOnly(true);
    m_file->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    grid->addWidget(new QLabel(QStringLiteral("Filename:")), 0, 0);
    grid->addWidget(named(m_file, IDC_FILENAME), 0, 1);
    grid->addWidget(named(browse, IDC_BROWSE), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Select layer(s) containing the sections to import")), 1, 0, 1, 3);
    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setMinimumHeight(160);
    grid->addWidget(named(m_tree, IDC_LAYERS), 2, 0, 1, 3);
    auto* all = new QPushButton(QStringLiteral("Select &All"));
    auto* none = new QPushButton(QStringLiteral("Select &None"));
    auto* pick = new QHBoxLayout;
    pick->addWidget(named(all, IDC_SELECT_ALL));
    pick->addWidget(named(none, IDC_SELECT_NONE));
    pick->addStretch();
    grid->addLayout(pick, 3, 0, 1, 3);
    m_prefix = new QLineEdit;
    m_start = new QLineEdit(QStringLiteral("1"));
    m_clip = new QComboBox;
    grid->addWidget(new QLabel(QStringLiteral("Section Name Prefix:")), 4, 0);
    grid->addWidget(named(m_prefix, IDC_PREFIX), 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Section Name Start:")), 5, 0);
    grid->addWidget(named(m_start, IDC_START), 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Clipping Area:")), 6, 0);
    grid->addWidget(named(m_clip, IDC_CLIP), 6, 1);
    layout->addLayout(grid);
    layout->addWidget(named(NewProcessingHelpLink(QStringLiteral("Click here to open the documentation on cross section "
                                                                 "import from CAD files."),
                                                  QStringLiteral("cross-sections-cad"), this),
                            IDC_LINK));
    AddOkCancelBox(layout, this);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(all, &QPushButton::clicked, this, [this] { OnSelectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { OnSelectAll(false); });

    const QIcon plain = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon active = style()->standardIcon(QStyle::SP_DialogApplyButton);
    // The first entry carries a null pointer, which accept() reads back as no clipping area. The
    // others carry the raw address of their area as void*, so the areas must outlive the dialog's
    // use of this list.
    m_clip->addItem(plain, QStringLiteral("N/A"), QVariant::fromValue(static_cast<void*>(nullptr)));
    if (CAreas* areas = ProjectLists().areas)
        for (CArea* area : areas->Elements())
            m_clip->addItem(area->active ? active : plain, area->name, QVariant::fromValue(static_cast<void*>(area)));
    m_clip->setCurrentIndex(0);
}

// Defined here, where CLayer is a complete type; the header only declares it, and the unique_ptr
// member needs the full type to delete it.
CDialogSectionsCad::~CDialogSectionsCad() = default;

// Cancelling the chooser returns an empty list and keeps the drawing already loaded. Of several
// returned files only the first is used.
void CDialogSectionsCad::OnBrowse()
{
    SFileRequest request;
    request.defaultExtension = QStringLiteral("dxf");
    request.filter = QStringLiteral("AutoCAD Drawing eXchange File (*.dxf)|*.dxf||");
    request.folder = GetProjectMapsFolder();
    const QStringList files = ChooseFiles(this, request);
    if (files.isEmpty())
        return;
    m_file->setText(files.first());
    // Override cursors stack in Qt, so this call must stay paired with the restore after loading;
    // an added early return between them would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadDrawing(files.first());
    QApplication::restoreOverrideCursor();
}

// Sets the path itself because it is public and can be called without OnBrowse().
void CDialogSectionsCad::LoadDrawing(const QString& path)
{
    m_file->setText(path);
    // A fresh layer per load keeps shapes of an earlier drawing from being converted together with
    // the new one.
    m_drawing = std::make_unique<CLayer>();
    ListDrawingLayers(path, m_drawing.get(), m_layerMap, m_tree, QStringLiteral("Sections-Import"));
}

// Serves both buttons, so with no layers listed "Select None" gives the same warning as "Select
// All".
void CDialogSectionsCad::OnSelectAll(bool checked)
{
    if (m_tree->topLevelItemCount() == 0) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Please load an AutoCAD DXF file first, by clicking the 'Browse...' button."));
        return;
    }
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Runs in stages: convert, check that something was ticked, find free numbers, ask on a clash,
// then add. QDialog::accept() is reached only at the end; the other exits keep the dialog and its
// settings for another try.
void CDialogSectionsCad::accept()
{
    // Holding place for the results of all ticked layers. If the third layer fails, the sections
    // of the first two are dropped with it and none reach the project.
    CSections collected;
    const auto* clip = static_cast<const CArea*>(m_clip->currentData().value<void*>());
    bool any = false;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const QString name = item->text(0);
        // A ticked name without an entry in the layer map is passed over and does not count as a
        // selection.
        if (!m_layerMap.count(name))
            continue;
        any = true;
        SectionsCadLog(LOG_INFO, QStringLiteral("[Sections-Import] Importing sections using layer [%1]...").arg(name));
        // The result has three cases: negative when the layer has no shapes, zero when it has
        // shapes but no polylines, positive when something matched. The first two end the whole
        // import, not just this layer.
        const int matched = CSectionGenerator::ConvertLayer(m_drawing->shapes, name, clip, &collected);
        if (matched < 0) {
            SectionsCadLog(LOG_WARNING, QStringLiteral("[Sections-Import] Layer [%1] does not contain any shapes.").arg(name));
            return;
        }
        if (matched == 0) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The selected layer(s) do not contain (poly)lines suitable for conversion."));
            SectionsCadLog(LOG_WARNING, QStringLiteral("[Sections-Import] Layer [%1] does not contain any polylines. Only "
                                                       "(poly)line shapes can be converted to sections.")
                                            .arg(name));
            return;
        }
    }
    if (!any) {
        SectionsCadLog(LOG_ERROR,
                       QStringLiteral("[Sections-Import] Failed to create sections since no layer(s) have been selected."));
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Please select at least one layer to generate sections from."));
        return;
    }
    if (!m_sections)
        return;
    const QString prefix = m_prefix->text();
    // strtol reads leading digits and gives 0 for text without any: "12a" starts at 12, while an
    // empty box, "abc" or "-3" ends up at 1 through the check below.
    long start = std::strtol(m_start->text().toLatin1().constData(), nullptr, 10);
    if (start < 1)
        start = 1;
    // Sorting must come before numbering, since the numbers are handed out in list order.
    collected.Sort();
    bool clash = false;
    // The count is passed along with the start because a whole run of names is needed, not one.
    // The number returned is the one used below, whether or not a clash was reported.
    const long first = CSectionGenerator::FirstFreeNumber(m_sections, prefix, start, collected.GetCount(), clash);
    if (clash) {
        // Numbers are padded to at least four digits: prefix "P" with 7 shows "P0007", and 12345
        // shows "P12345" uncut. This must match the format used when the sections are named.
        // Passing both names to one arg() call keeps a "%2" typed in the prefix from being
        // replaced.
        const QString question =
            QStringLiteral("A section with the name '%1' already exists.\nDo you want to continue generating the "
                           "section(s) using the first available number ('%2') ?")
                .arg(prefix + QStringLiteral("%1").arg(start, 4, 10, QLatin1Char('0')),
                     prefix + QStringLiteral("%1").arg(first, 4, 10, QLatin1Char('0')));
        if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    long number = first;
    // With prefix "S", first number 4 and three collected sections, the copies become S0004, S0005
    // and S0006. Clones are added because the collected list is local and ends with this call.
    for (const CSection* s : collected.Elements()) {
        CSection* copy = s->Clone();
        copy->name = prefix + QStringLiteral("%1").arg(number++, 4, 10, QLatin1Char('0'));
        m_sections->Add(copy);
    }
    QDialog::accept();
}
