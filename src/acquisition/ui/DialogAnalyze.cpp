/*
 * Lays out the records of one raw data file in a table, one record kind at a time. The state that
 * picks the kind is m_index: the previous and next steps move it within the column table, and
 * ShowKind then brings the title, the model and the two step buttons into line with it. The
 * constructor builds the widgets, fills in name and date once, and ends with the first showing.
 */
#include "acquisition/ui/DialogAnalyze.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/RawDataAnalyzeModel.h"
#include "acquisition/ui/RawDataColumns.h"
#include "geodesy/Cfg.h"

using namespace dlgtext;

CDialogAnalyze::CDialogAnalyze(CRawDataFile* file, const CCfg* cfg, QWidget* parent)
    : QDialog(parent), m_file(file), m_cfg(cfg)
{
    setWindowTitle(QStringLiteral("Analyze raw data file"));
    resize(760, 520);
    auto* top = new QVBoxLayout(this);

    auto* info = new QGridLayout;
    m_title = Named(new QLabel(QStringLiteral("N/A")), 1478);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    m_title->setFont(bold);
    m_name = Named(new QLabel(QStringLiteral("N/A")), 1544);
    m_date = Named(new QLabel(QStringLiteral("N/A")), 1636);
    info->addWidget(m_title, 0, 0, 2, 1);
    info->addWidget(new QLabel(QStringLiteral("File:")), 0, 1);
    info->addWidget(m_name, 0, 2);
    info->addWidget(new QLabel(QStringLiteral("Date:")), 1, 1);
    info->addWidget(m_date, 1, 2);
    info->setColumnStretch(0, 1);
    top->addLayout(info);

    // The view does not own its model, so the dialog is made the model's parent and deletes it.
    m_model = new CRawDataAnalyzeModel(cfg, this);
    m_grid = Named(new QTableView, 1300);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->hide();   // the time column is the fixed one
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    top->addWidget(m_grid, 1);

    auto* row = new QHBoxLayout;
    auto* reload = Named(new QPushButton(QStringLiteral("Reload")), 1420);
    m_prev = Named(new QPushButton(QStringLiteral("Prev Data")), 1303);
    m_next = Named(new QPushButton(QStringLiteral("Next Data")), 1304);
    auto* close = new QPushButton(QStringLiteral("Close"));
    row->addWidget(reload);
    row->addStretch(1);
    row->addWidget(m_prev);
    row->addWidget(m_next);
    row->addWidget(close);
    top->addLayout(row);
    connect(reload, &QPushButton::clicked, this, [this] { OnReload(); });
    connect(m_prev, &QPushButton::clicked, this, [this] { OnPrev(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    if (const CRawDataFile* shown = m_file.Get()) {
        m_name->setText(shown->name);
        const std::int64_t first = shown->GetFirstTime();
        // Without a positive first time, or without m_cfg, the date stays "N/A".
        if (first > 0 && m_cfg) {
            QString text;
            m_date->setText(m_cfg->FormatDateLong(first, text, false));
        }
    }
    // Has to come last: it writes to the title, the model and both step buttons.
    ShowKind();
}

void CDialogAnalyze::OnPrev()
{
    // The buttons are greyed at the ends, but this method is public, so it guards the lower end
    // itself.
    if (m_index > 0) {
        --m_index;
        ShowKind();
    }
}

void CDialogAnalyze::OnNext()
{
    // Valid kinds run from 0 to Count - 1; a step beyond that would read past the column table in
    // ShowKind.
    if (m_index < CRawDataColumns::Count - 1) {
        ++m_index;
        ShowKind();
    }
}

void CDialogAnalyze::OnReload()
{
    ShowKind();
}

void CDialogAnalyze::ShowKind()
{
    m_title->setText(QString::fromLatin1(CRawDataColumns::Table()[m_index].title).toUpper());
    // The watch is asked at each showing, so a file destroyed since the last one arrives here as
    // null.
    m_model->Show(m_file.Get(), m_index);
    m_prev->setEnabled(m_index > 0);
    m_next->setEnabled(m_index < CRawDataColumns::Count - 1);
}
