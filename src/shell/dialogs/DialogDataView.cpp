/*
 * Translates between the controls and three fields of the global settings: an item bit mask, a
 * font size and an interval. Each list row and combo entry carries its stored value as user data,
 * so Load and accept work from that data and not from texts or positions. Load runs once at the
 * end of construction; nothing is stored until accept, which then notifies the main window.
 */
#include "shell/dialogs/DialogDataView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

// Each entry has a single bit of its own, and the bits are what gets stored. Rows can therefore
// change places, as the two time entries show by standing before 4096, but a changed bit would
// give saved masks another meaning.
const CDialogDataView::Entry CDialogDataView::kEntries[16] = {
    {"Position - Geographic", 1},
    {"Position - Projected", 2},
    {"Height", 4},
    {"Depth - Lo Frequency", 8},
    {"Depth - Hi Frequency", 16},
    {"Tide", 32},
    {"Course", 64},
    {"Speed", 128},
    {"GPS Information", 256},
    {"Dilution Of Precision", 512},
    {"Navigation", 1024},
    {"Motion", 2048},
    {"Time (Local)", 0x20000},
    {"Time (UTC)", 0x40000},
    {"Sound Velocity", 4096},
    {"Recording", 8192},
};

CDialogDataView::CDialogDataView(CSurveyApp* app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("358"));
    setWindowTitle(QStringLiteral("Data View Options"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto* itemsLabel = new QLabel(QStringLiteral("Display Items"), this);
    m_items = new QListWidget(this);
    m_items->setObjectName(QStringLiteral("1096"));
    for (const Entry& e : kEntries) {
        auto* item = new QListWidgetItem(QString::fromLatin1(e.text), m_items);
        item->setData(Qt::UserRole, e.bit);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Qt draws the check box only once an item has a check state, so one is set here even
        // though Load sets it again.
        item->setCheckState(Qt::Unchecked);
    }
    auto* all = new QPushButton(style()->standardIcon(QStyle::SP_DialogYesButton), QStringLiteral("Select &All"), this);
    all->setObjectName(QStringLiteral("1097"));
    auto* none = new QPushButton(style()->standardIcon(QStyle::SP_DialogNoButton), QStringLiteral("Select &None"), this);
    none->setObjectName(QStringLiteral("1080"));
    connect(all, &QPushButton::clicked, this, [this]() { OnSelectAll(true); });
    connect(none, &QPushButton::clicked, this, [this]() { OnSelectAll(false); });

    auto* sizeLabel = new QLabel(QStringLiteral("Select Font Size:"), this);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("1053"));
    // Sizes are stored as ten times the number shown: the entry "6" holds 60 and "20" holds 200.
    for (int points = 6; points <= 20; ++points)
        m_size->addItem(QString::number(points), points * 10);
    auto* intervalLabel = new QLabel(QStringLiteral("Select Interval:"), this);
    m_interval = new QComboBox(this);
    m_interval->setObjectName(QStringLiteral("1015"));
    // Unlike the font sizes, these values are stored just as they are shown.
    for (int ms : {100, 250, 500, 1000, 2500})
        m_interval->addItem(QString::number(ms), ms);
    sizeLabel->setBuddy(m_size);
    intervalLabel->setBuddy(m_interval);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    buttons->button(QDialogButtonBox::Cancel)->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogDataView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogDataView::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(itemsLabel, 0, 0, 1, 2);
    grid->addWidget(m_items, 1, 0, 1, 2);
    grid->addWidget(all, 2, 0);
    grid->addWidget(none, 2, 1);
    grid->addWidget(sizeLabel, 3, 0);
    grid->addWidget(m_size, 3, 1);
    grid->addWidget(intervalLabel, 4, 0);
    grid->addWidget(m_interval, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Must come after the list and both combo boxes are filled, because Load looks the stored
    // values up among their entries.
    Load();
}

void CDialogDataView::Load()
{
    // Without a configuration the controls show the values of a default constructed record.
    CGlobalSettings globals;
    if (m_app && m_app->config)
        m_app->config->GetGlobals(globals);
    for (int i = 0; i < m_items->count(); ++i) {
        QListWidgetItem* item = m_items->item(i);
        // A stored mask of 5, for example, checks "Position - Geographic" (1) and "Height" (4).
        item->setCheckState((globals.dataViewItems & item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    // findData returns -1 for a size that is not offered, which leaves the box without a
    // selection; accept relies on this to recognise the case.
    m_size->setCurrentIndex(m_size->findData(globals.dataViewSize));
    m_interval->setCurrentIndex(m_interval->findData(globals.dataViewInterval));
}

void CDialogDataView::OnSelectAll(bool checked)
{
    // Only the check marks change, so Cancel still discards the result.
    for (int i = 0; i < m_items->count(); ++i)
        m_items->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CDialogDataView::accept()
{
    if (m_app && m_app->config) {
        // The record is read again before three of its fields are replaced, so the other global
        // settings are written back with their current values.
        CGlobalSettings globals;
        m_app->config->GetGlobals(globals);
        std::int32_t mask = 0;
        for (int i = 0; i < m_items->count(); ++i)
            if (m_items->item(i)->checkState() == Qt::Checked)
                mask |= m_items->item(i)->data(Qt::UserRole).toInt();
        globals.dataViewItems = mask;
        // A stored value that no entry offers stays as it is while no entry is chosen.
        if (m_size->currentIndex() >= 0)
            globals.dataViewSize = m_size->currentData().toInt();
        if (m_interval->currentIndex() >= 0)
            globals.dataViewInterval = m_interval->currentData().toInt();
        m_app->config->SetGlobals(globals);
        // Sent after SetGlobals, so that the new values are already in the configuration when the
        // window reacts.
        if (CMainFrame* frame = m_app->GetMainFrame())
            frame->OnUser(1114, 0);
    }
    QDialog::accept();
}
