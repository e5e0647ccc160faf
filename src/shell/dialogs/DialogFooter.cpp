/*
 * Edits the footer settings kept in the configuration's printer record. The constructor builds the
 * controls and copies the record into them, and EnableRule greys out what the main check box
 * governs. AddPlaceholder runs CDialogPlaceHolders and appends its result to one of the five
 * lines. Nothing reaches the configuration before accept, so Cancel drops the edits. With a null
 * configuration the controls keep their initial state, and OK closes without storing.
 */
#include "shell/dialogs/DialogFooter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "shell/dialogs/DialogPlaceHolders.h"
#include "shell/preferences/PageHelpers.h"

CDialogFooter::CDialogFooter(CConfiguration* config, QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("CDialogFooter"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Map Footer Content"));
    auto check = [this](const char* id, const char* text) {
        auto* c = new QCheckBox(QLatin1String(text), this);
        c->setObjectName(QLatin1String(id));
        return c;
    };
    m_enabled = check("1193", "Show map footer on printing or exporting");
    m_unitsH = check("1266", "Show Horizontal Units");
    m_unitsV = check("1018", "Show Vertical Units");
    m_projection = check("1098", "Show Projection");
    m_date = check("1164", "Show Date");
    m_picker = new QDateEdit(QDate::currentDate(), this);
    m_picker->setObjectName(QStringLiteral("1238"));
    m_picker->setCalendarPopup(true);
    m_dateLabel = new QLabel(QStringLiteral("Sounding Date:"), this);

    auto* grid = new QGridLayout;
    // Both tables are indexed by line, so their order ties each edit and button to its row: index
    // 1 is "Line #2", edit 1078, button 1443. The button numbers do not ascend; sorting them would
    // swap names between rows.
    const char* lineIds[5] = {"1077", "1078", "1079", "1080", "1081"};
    const char* addIds[5] = {"1420", "1443", "1421", "1444", "1446"};
    for (int i = 0; i < 5; ++i) {
        m_labels[static_cast<size_t>(i)] = new QLabel(QStringLiteral("Line #%1 (Optional):").arg(i + 1), this);
        m_lines[static_cast<size_t>(i)] = new QLineEdit(this);
        m_lines[static_cast<size_t>(i)]->setObjectName(QLatin1String(lineIds[i]));
        m_add[static_cast<size_t>(i)] = new QPushButton(QStringLiteral("Add Placeholder..."), this);
        m_add[static_cast<size_t>(i)]->setObjectName(QLatin1String(addIds[i]));
        // Captures i by value because the loop variable is gone by the time a button is clicked.
        connect(m_add[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i]() { AddPlaceholder(i); });
        grid->addWidget(m_labels[static_cast<size_t>(i)], i, 0);
        grid->addWidget(m_lines[static_cast<size_t>(i)], i, 1);
        grid->addWidget(m_add[static_cast<size_t>(i)], i, 2);
    }
    m_lines[0]->setMinimumWidth(320);
    auto* flags = new QGridLayout;
    flags->addWidget(m_unitsH, 0, 0);
    flags->addWidget(m_unitsV, 0, 1);
    flags->addWidget(m_projection, 1, 0);
    flags->addWidget(m_date, 1, 1);
    flags->addWidget(m_dateLabel, 2, 0);
    flags->addWidget(m_picker, 2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogFooter::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_enabled, &QCheckBox::clicked, this, [this]() { EnableRule(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addLayout(grid);
    layout->addLayout(flags);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(prefs::ManualLink(QStringLiteral("map-footer"), QStringLiteral("1378"), this));
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    if (m_config) {
        CPrinterSettings s;
        m_config->GetPrinter(s);
        const QString comments[5] = {s.comment1, s.comment2, s.comment3, s.comment4, s.comment5};
        for (int i = 0; i < 5; ++i)
            m_lines[static_cast<size_t>(i)]->setText(comments[i]);
        m_enabled->setChecked(s.enabled != 0);
        m_unitsH->setChecked(s.plotUnitsH != 0);
        m_unitsV->setChecked(s.plotUnitsV != 0);
        m_projection->setChecked(s.plotProjection != 0);
        m_date->setChecked(s.plotDate != 0);
        // A date that is no calendar day, such as 0/0/0 in a record never filled in, is skipped,
        // and the picker keeps today's date from its construction.
        const QDate stored(s.dateYear, s.dateMonth, s.dateDay);
        if (stored.isValid())
            m_picker->setDate(stored);
    }
    // setChecked does not emit clicked, so the state just loaded has to be applied by hand.
    EnableRule();
}

// Disabling a control keeps its content. Lines and flags typed earlier come back when the box is
// ticked again, and accept stores them even while the footer is off.
void CDialogFooter::EnableRule()
{
    const bool on = m_enabled->isChecked();
    for (size_t i = 0; i < 5; ++i) {
        m_labels[i]->setEnabled(on);
        m_lines[i]->setEnabled(on);
        m_add[i]->setEnabled(on);
    }
    // The list type is spelled out because the pointers are of different widget classes, from
    // which no common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_picker, m_dateLabel, m_projection, m_unitsH, m_unitsV, m_date})
        w->setEnabled(on);
}

void CDialogFooter::AddPlaceholder(int line)
{
    // Guards the array access below: the method is public, so a caller may pass an index outside
    // the five lines.
    if (line < 0 || line > 4)
        return;
    CDialogPlaceHolders dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QLineEdit* edit = m_lines[static_cast<size_t>(line)];
    // Appends at the end whatever the cursor position: "Depth " with <%TIME%> chosen becomes
    // "Depth <%TIME%>".
    edit->setText(edit->text() + dialog.Result());
}

void CDialogFooter::accept()
{
    if (m_config) {
        CPrinterSettings s;
        // Reads the current record first, so that any field not set below keeps its value when the
        // whole record is written back.
        m_config->GetPrinter(s);
        s.enabled = m_enabled->isChecked() ? 1 : 0;
        s.plotUnitsH = m_unitsH->isChecked() ? 1 : 0;
        s.plotUnitsV = m_unitsV->isChecked() ? 1 : 0;
        s.plotProjection = m_projection->isChecked() ? 1 : 0;
        s.plotDate = m_date->isChecked() ? 1 : 0;
        const QDate d = m_picker->date();
        s.dateDay = d.day();
        s.dateMonth = d.month();
        s.dateYear = d.year();
        s.comment1 = m_lines[0]->text();
        s.comment2 = m_lines[1]->text();
        s.comment3 = m_lines[2]->text();
        s.comment4 = m_lines[3]->text();
        s.comment5 = m_lines[4]->text();
        m_config->SetPrinter(s);
    }
    QDialog::accept();
}
