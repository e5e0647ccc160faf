/*
 * Edits a section's profile as a table of distances and levels, with a graph redrawn from the
 * table after each change. The table is the working copy: the section is rewritten in accept() and
 * not before. The depth or elevation mode is different, as it is switched directly on the section
 * list and put back by reject(). Cells written by the code itself are hidden from OnCellChanged()
 * by the m_filling flag, so table updates end with one explicit RefreshGraph().
 */
#include "processing/ui/DialogEditProfile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition/ui/DialogText.h"
#include "canvas/ShapeVertex.h"
#include "echogram/ui/MFCGraph.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/ui/FailureBox.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Sections.h"
#include "shell/dialogs/FileChooser.h"

using namespace dlgtext;

namespace {

// Pairs of label and pattern separated by bars, with a double bar closing the list.
const char* const kTemplateFilter = "Bathovista Channel Template (*.tpl)|*.tpl||";

SFileRequest TemplateRequest(bool save)
{
    SFileRequest request;
    request.save = save;
    request.defaultExtension = QStringLiteral("tpl");
    request.filter = QString::fromLatin1(kTemplateFilter);
    request.folder = GetTemplatesFolder();
    return request;
}

} // namespace

// Draws a profile on any graph, not just this window's; a null graph is ignored. In depth mode the
// vertical axis is reversed, so greater levels lie lower.
void DrawSectionProfile(CMFCGraph* graph, const std::vector<CProfilePoint>& points, double length,
                        bool elevationMode)
{
    if (!graph)
        return;
    graph->RemoveAll();
    graph->yReversed = !elevationMode;
    // A starting range for the levels. With no points the loop below never fits the graph to data,
    // so -10 to 10 is the last range set.
    graph->SetRangeY(-10.0, 10.0);
    for (const CProfilePoint& p : points) {
        graph->AddPoint(p.distance, p.level);
        graph->FitToData();
    }
    // Set after the fitting, so the horizontal scale comes from the section's length and not from
    // how far the points reach.
    graph->SetRangeX(0.0, RoundUpToStep(length, 40));
    graph->Redraw();
}

CDialogEditProfile::CDialogEditProfile(CSection* section, CSections* list, QWidget* parent)
    : QDialog(parent), m_section(section), m_list(list)
{
    setObjectName(QStringLiteral("CDialogEditProfile"));
    setWindowTitle(QStringLiteral("Edit Channel Profile"));
    // Remembered because OnMode() changes the list itself, and Cancel needs the old value.
    if (m_list)
        m_modeAtOpening = m_list->mode;

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_grid = Named(new QTableWidget(0, 3), IDC_GRID);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Distance"), QStringLiteral("Level")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnWidth(0, 40);
    m_grid->setMinimumWidth(230);
    left->addWidget(m_grid);
    auto* rowButtons = new QGridLayout;
    const auto button = [this](const char* text, int id) {
        auto* b = Named(new QPushButton(QString::fromLatin1(text)), id);
        // Keeps Enter, pressed while working in the table, from triggering one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("Add", IDC_ADD);
    QPushButton* remove = button("Remove", IDC_REMOVE);
    QPushButton* insert = button("Insert...", IDC_INSERT);
    QPushButton* load = button("Load Template...", IDC_LOAD);
    QPushButton* save = button("Save Template...", IDC_SAVE);
    m_mode = button("Depth Mode", IDC_MODE);
    // Wide enough for the longer of the two captions plus 24 pixels, so the button keeps its width
    // when the mode switches.
    m_mode->setMinimumWidth(m_mode->fontMetrics().horizontalAdvance(QStringLiteral("Elevation Mode")) + 24);
    rowButtons->addWidget(add, 0, 0);
    rowButtons->addWidget(remove, 0, 1);
    rowButtons->addWidget(insert, 0, 2);
    rowButtons->addWidget(load, 1, 0, 1, 2);
    rowButtons->addWidget(save, 1, 2);
    left->addLayout(rowButtons);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    m_graph = new CMFCGraph;
    m_graph->Create(QRect(0, 0, 520, 300), this, IDC_GRAPH);
    m_graph->setObjectName(QString::number(IDC_GRAPH));
    m_graph->setFixedSize(520, 300);
    m_graph->title = QStringLiteral("Cross Section");
    m_graph->xDivisions = 10.0;
    m_graph->yDivisions = 6.0;
    m_graph->lineWidth = 2.0;
    right->addWidget(m_graph);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_mode);
    QPushButton* previous = button("Previous", IDC_PREVIOUS);
    QPushButton* next = button("Next", IDC_NEXT);
    previous->hide();
    next->hide();
    bottom->addWidget(previous);
    bottom->addWidget(next);
    bottom->addStretch();
    AddImageOkCancel(bottom, this);
    right->addLayout(bottom);
    top->addLayout(right);

    connect(add, &QPushButton::clicked, this, &CDialogEditProfile::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CDialogEditProfile::OnRemove);
    connect(insert, &QPushButton::clicked, this, &CDialogEditProfile::OnInsert);
    connect(load, &QPushButton::clicked, this, &CDialogEditProfile::OnLoadTemplate);
    connect(save, &QPushButton::clicked, this, &CDialogEditProfile::OnSaveTemplate);
    connect(m_mode, &QPushButton::clicked, this, &CDialogEditProfile::OnMode);
    connect(m_grid, &QTableWidget::cellChanged, this, &CDialogEditProfile::OnCellChanged);

    Fill(m_section);
    RefreshGraph();
}

// Writes all three cells of a row, the number being the row index plus one and read-only. The
// previous flag value is restored rather than cleared, so a caller that has already raised it
// keeps it raised. The table owns the new items and deletes those they replace.
void CDialogEditProfile::SetRowTexts(int row, const QString& distance, const QString& level)
{
    const bool filling = m_filling;
    m_filling = true;
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    m_grid->setItem(row, 0, number);
    m_grid->setItem(row, 1, new QTableWidgetItem(distance));
    m_grid->setItem(row, 2, new QTableWidgetItem(level));
    m_filling = filling;
}

void CDialogEditProfile::SetRow(int row, double distance, double level)
{
    // The table holds two decimals and accept() reads the table back, so a distance of 12.3456 is
    // shown, and stored on OK, as 12.35.
    SetRowTexts(row, Format("%3.2lf", distance), Format("%3.2lf", level));
}

// A null or empty source leaves the table as it is. Otherwise the row count is set to the
// source's, which drops surplus rows, and a vertex's x becomes the distance and its y the level.
void CDialogEditProfile::Fill(CSection* from)
{
    if (!from || from->GetProfileCount() == 0)
        return;
    m_grid->setRowCount(from->GetProfileCount());
    int row = 0;
    // The position of this walk is held by the section, not by the caller, so no other walk over
    // the same section should be started inside the loop.
    for (CShapeVertex* p = from->GetFirstProfilePoint(); p; p = from->GetNextProfilePoint())
        SetRow(row++, p->x, p->y);
}

// Reads the points from the cell texts in table order, without sorting. A cell that has no item
// counts as 0.
std::vector<CProfilePoint> CDialogEditProfile::Rows() const
{
    std::vector<CProfilePoint> points;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QTableWidgetItem* d = m_grid->item(row, 1);
        const QTableWidgetItem* l = m_grid->item(row, 2);
        points.push_back({d ? ReadDouble(d->text()) : 0.0, l ? ReadDouble(l->text()) : 0.0});
    }
    return points;
}

void CDialogEditProfile::RefreshGraph()
{
    // Any non-zero mode means elevation; without a list the profile is drawn in depth mode.
    const bool elevation = m_list && m_list->mode != 0;
    m_mode->setText(elevation ? QStringLiteral("Elevation Mode") : QStringLiteral("Depth Mode"));
    DrawSectionProfile(m_graph, Rows(), m_section ? m_section->GetLength() : 0.0, elevation);
}

// The new row repeats the last one, so 12.50 and 3.20 are followed by 12.50 and 3.20, ready to be
// changed; the first row of an empty table gets zeros.
void CDialogEditProfile::OnAdd()
{
    const int row = m_grid->rowCount();
    m_grid->setRowCount(row + 1);
    if (row == 0)
        SetRowTexts(0, QStringLiteral("0.00"), QStringLiteral("0.00"));
    else
        SetRowTexts(row, m_grid->item(row - 1, 1)->text(), m_grid->item(row - 1, 2)->text());
    RefreshGraph();
}

void CDialogEditProfile::OnRemove()
{
    const int row = m_grid->currentRow();
    // The current row is -1 when no cell is current.
    if (row < 0 || row >= m_grid->rowCount())
        return;
    m_grid->removeRow(row);
    // Rows after the removed one have moved up and need new numbers: removing index 1 of four
    // rewrites indices 1 and 2 as "2" and "3". text() returns a copy, so it survives the
    // replacement of its item.
    for (int r = row; r < m_grid->rowCount(); ++r)
        SetRowTexts(r, m_grid->item(r, 1)->text(), m_grid->item(r, 2)->text());
    RefreshGraph();
}

// Puts a copy of the current row directly below it. With index 1 of three current, the copy lands
// at index 2 and the old last row moves to index 3 and is renumbered "4".
void CDialogEditProfile::OnInsert()
{
    const int row = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || row < 0 || row >= m_grid->rowCount())
        return;
    const QString distance = m_grid->item(row, 1)->text();
    const QString level = m_grid->item(row, 2)->text();
    m_filling = true;
    m_grid->insertRow(row + 1);
    m_filling = false;
    SetRowTexts(row + 1, distance, level);
    for (int r = row + 2; r < m_grid->rowCount(); ++r)
        SetRowTexts(r, m_grid->item(r, 1)->text(), m_grid->item(r, 2)->text());
    RefreshGraph();
}

void CDialogEditProfile::OnCellChanged(int row, int column)
{
    if (m_filling)
        return;
    // A distance typed beyond the section's end is cut back to its length: 150 in a section 120
    // long becomes "120.00". The flag is up because setText() raises cellChanged again.
    if (column == 1 && m_section) {
        QTableWidgetItem* cell = m_grid->item(row, 1);
        const double length = m_section->GetLength();
        if (cell && ReadDouble(cell->text()) > length) {
            m_filling = true;
            cell->setText(Format("%3.2lf", length));
            m_filling = false;
        }
    }
    RefreshGraph();
}

// Changes how the levels are drawn, not their numbers. The list is altered at once, so anything
// reading its mode sees the switch before OK.
void CDialogEditProfile::OnMode()
{
    if (m_list)
        m_list->mode = m_list->mode ? 0 : 1;
    RefreshGraph();
}

void CDialogEditProfile::OnLoadTemplate()
{
    SFileRequest request = TemplateRequest(false);
    const QStringList paths = ChooseFiles(this, request);
    if (paths.isEmpty())
        return;
    // Loading into a temporary section means that a file that fails to load leaves the table
    // alone. A loaded profile replaces the rows, but reaches the edited section through accept()
    // only.
    CSection loaded;
    if (loaded.LoadProfile(paths.front()) != 0)
        return;
    Fill(&loaded);
    RefreshGraph();
}

void CDialogEditProfile::OnSaveTemplate()
{
    // Built from the table, so edits not yet confirmed go into the template and the section itself
    // stays unchanged.
    CSection rows;
    for (const CProfilePoint& p : Rows())
        rows.AddProfilePoint(p.distance, p.level);
    SFileRequest request = TemplateRequest(true);
    const QStringList paths = ChooseFiles(this, request);
    if (paths.isEmpty())
        return;
    QString why;
    if (rows.SaveProfile(paths.front(), &why) == 0)
        QMessageBox::information(this, windowTitle(), QStringLiteral("Template Saved"));
    else
        TellFailure(this, QStringLiteral("Sections"),
                    QStringLiteral("The template could not be written to [%1]: %2. A file that was there is left as it "
                                   "was.").arg(paths.front(), why));
}

void CDialogEditProfile::accept()
{
    if (m_section) {
        // The old points are all replaced. Clearing them first loses nothing, because Rows() reads
        // the table and not the section. The mode chosen in the window simply stays on the list.
        m_section->RemoveAllProfilePoints();
        for (const CProfilePoint& p : Rows())
            m_section->AddProfilePoint(p.distance, p.level);
    }
    QDialog::accept();
}

// The section needs no undoing, since it has not been written to; only the mode has to go back.
void CDialogEditProfile::reject()
{
    if (m_list)
        m_list->mode = m_modeAtOpening;
    QDialog::reject();
}
